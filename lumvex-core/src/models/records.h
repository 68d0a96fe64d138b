#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/models/font.h"

namespace lumvex::models {

struct Collection {
  Uuid id;
  std::string name;
  std::vector<Uuid> font_ids;
  bool is_project = false;

  bool operator==(const Collection&) const = default;
};

// Values are positions in the name table of records.cpp, so inserting or reordering enumerators
// needs the same change there.
enum class SmartField : std::uint8_t {
  Family,
  Style,
  PostscriptName,
  Designer,
  License,
  Language,
  Source,
  Status,
  Kind,
  Format,
  Weight,
  GlyphCount,
};

enum class SmartOp : std::uint8_t {
  Contains,
  NotContains,
  Is,
  IsNot,
  BeginsWith,
  EndsWith,
  GreaterThan,
  LessThan,
};

std::string_view to_json_text(SmartField field);
std::string_view to_json_text(SmartOp op);

// One condition of a smart collection. Evaluated by the page, never here.
struct SmartRule {
  SmartField field = SmartField::Family;
  SmartOp op = SmartOp::Contains;
  // Text for numeric fields too, such as "400" for Weight; a JSON number is refused on reading.
  std::string value;

  bool operator==(const SmartRule&) const = default;
};

struct SmartCollection {
  Uuid id;
  std::string name;
  bool match_all = true;
  std::vector<SmartRule> rules;

  bool operator==(const SmartCollection&) const = default;
};

struct LibrarySummary {
  std::uint64_t total_fonts = 0;
  std::uint64_t total_families = 0;
  std::uint64_t active_fonts = 0;
  std::uint64_t inactive_fonts = 0;
  std::uint64_t variable_fonts = 0;
  float estimated_memory_saved_mb = 0;

  // Family names are compared exactly, so a difference in case makes a separate family; an empty
  // list gives all zeros.
  static LibrarySummary from_fonts(const std::vector<Font>& fonts);

  bool operator==(const LibrarySummary&) const = default;
};

// What the library did when the font manager's own record of switched-off
// files could not be read: where the damaged file was kept, how many files
// it switched off again from the store's record, and a text for each it
// could not.
struct ActivationRecovery {
  std::filesystem::path kept_as;
  std::uint64_t switched_off = 0;
  std::vector<std::string> failures;

  bool operator==(const ActivationRecovery&) const = default;
};

struct LibrarySnapshot {
  std::vector<Font> fonts;
  std::vector<Collection> collections;
  std::vector<SmartCollection> smart_collections;
  std::vector<std::filesystem::path> watched_folders;
  LibrarySummary summary;
  // Present when the record was rebuilt while the library was open.
  std::optional<ActivationRecovery> activation_recovery;
};

void write_json(json::Writer& w, const Collection& c);
void write_json(json::Writer& w, const SmartRule& r);
void write_json(json::Writer& w, const SmartCollection& c);
void write_json(json::Writer& w, const LibrarySummary& s);
// {"kept_as":…,"switched_off":n,"failures":[…]}; kept_as as text, invalid
// UTF-8 replaced.
void write_json(json::Writer& w, const ActivationRecovery& r);
// The snapshot's fields; "activation_recovery" only when present.
void write_json(json::Writer& w, const LibrarySnapshot& s);

// Readers of the page's arguments (already parsed) and of the stored rules_json text.
[[nodiscard]] std::expected<SmartRule, json::Error> smart_rule_from_json(const json::Value& v);
[[nodiscard]] std::expected<std::vector<SmartRule>, json::Error> smart_rules_from_json(const json::Value& v);
[[nodiscard]] std::expected<std::vector<SmartRule>, json::Error> smart_rules_from_json_text(std::string_view text);
[[nodiscard]] std::expected<SmartCollection, json::Error> smart_collection_from_json(const json::Value& v);

// The rules_json column: a JSON array of rule objects in list order.
[[nodiscard]] std::expected<std::string, json::Error> smart_rules_to_json(const std::vector<SmartRule>& rules);

}  // namespace lumvex::models
