#pragma once

// Deactivation rules: switch off many faces at once so that only the Google
// Fonts families, or only the faces of one collection, stay active. A rule
// lives for one command; its evaluation is a pure function of the library's
// face list and collections. (Not the condition of a smart collection,
// models::SmartRule, which the page evaluates.)
//
// Used by two commands: `vaq_preview_rule` reads its `rule` argument with
// `smart_rule_from_json` and answers `preview_rule(...)` written with
// `write_json`; `vaq_apply_rule` reads the rule the same way and, under one
// hold of the library lock, passes `faces_to_deactivate(...)` of the current
// faces and collections to Library::set_active(ids, false). Apply selects
// again instead of taking the list the preview showed.

#include <cstdint>
#include <expected>
#include <span>
#include <variant>
#include <vector>

#include "lumvex-core/models/font.h"
#include "lumvex-core/models/records.h"
#include "lumvex-core/util/json.h"
#include "lumvex-core/util/uuid.h"

namespace lumvex::rules {

// One deactivation rule. Travels as a JSON object whose key `kind` names the
// variant, its fields beside `kind`:
//   {"kind":"keep_only_google_fonts"}
//   {"kind":"keep_only_project","collection_id":"<uuid>"}
//   {"kind":"unused_for_days","days":<0..4294967295>}
struct SmartRule {
  // Keeps the faces whose source is Google Fonts.
  struct KeepOnlyGoogleFonts {
    bool operator==(const KeepOnlyGoogleFonts&) const = default;
  };
  // Keeps the faces of one collection; a collection that does not exist
  // keeps everything.
  struct KeepOnlyProject {
    Uuid collection_id;
    bool operator==(const KeepOnlyProject&) const = default;
  };
  // Selects nothing: the library records no use of a face. `days` is read
  // and kept for the page's sake only.
  struct UnusedForDays {
    std::uint32_t days = 0;
    bool operator==(const UnusedForDays&) const = default;
  };

  std::variant<KeepOnlyGoogleFonts, KeepOnlyProject, UnusedForDays> variant;

  bool operator==(const SmartRule&) const = default;
};

// Reads a rule with the strict reader. Keys other than `kind` and the
// variant's own field are ignored; `kind` or the variant's field given twice
// is refused. Failures, each at its value's place:
//   not an object   "invalid type: <value>, expected internally tagged enum SmartRule"
//   no `kind`       "missing field `kind`, expected internally tagged enum SmartRule"
//   `kind` twice    "duplicate field `kind`, expected internally tagged enum SmartRule"
//   `kind` not text "invalid type: <value>, expected variant identifier"
//   other `kind`    "unknown variant `x`, expected one of `keep_only_google_fonts`,
//                    `keep_only_project`, `unused_for_days`"
//   field missing   "missing field `collection_id`, expected struct variant SmartRule::KeepOnlyProject"
//   field twice     "duplicate field `days`, expected struct variant SmartRule::UnusedForDays"
//   bad field value the reader's message (not a UUID string, UUID parsing failed,
//                   not a u32) followed by " in field `days` of struct variant
//                   SmartRule::UnusedForDays" (or `collection_id` of ...KeepOnlyProject)
[[nodiscard]] std::expected<SmartRule, json::Error> smart_rule_from_json(const json::Value& v);

// The JSON form above.
void write_json(json::Writer& w, const SmartRule& rule);

// What a rule would switch off. JSON keys in this order.
struct RulePreview {
  std::vector<Uuid> fonts_to_deactivate;             // in the face list's order
  float estimated_additional_memory_saved_mb = 0;    // 0.45 per face, in 32-bit floats

  bool operator==(const RulePreview&) const = default;
};

// {"fonts_to_deactivate":["<uuid>",...],"estimated_additional_memory_saved_mb":1.8}
// The estimate is written as the shortest text that reads back as the same
// float (0.45, not 0.449999988).
void write_json(json::Writer& w, const RulePreview& preview);

// The faces the rule switches off, in the order of `fonts` (the library's
// face list):
// 1. Candidates are the faces that are active and not system-protected;
//    inactive and protected faces are never selected.
// 2. The rule selects among the candidates: KeepOnlyGoogleFonts every face
//    whose source is not Google Fonts; KeepOnlyProject, when a collection
//    with that id is in `collections` (the first one), every face whose id is
//    not among its members, and no face at all when none is; UnusedForDays no
//    face.
// 3. Activation switches whole files, so a selected face is dropped when its
//    file (paths compared component by component) also holds an active face
//    that is not selected: a face the rule keeps, or a protected face. A
//    rule never switches off a face it keeps.
[[nodiscard]] std::vector<Uuid> faces_to_deactivate(const SmartRule& rule, std::span<const models::Font> fonts,
                                                    std::span<const models::Collection> collections);

// `faces_to_deactivate` with its memory estimate: the count times 0.45,
// computed in 32-bit floating point. Reads nothing else; cannot fail.
[[nodiscard]] RulePreview preview_rule(const SmartRule& rule, std::span<const models::Font> fonts,
                                       std::span<const models::Collection> collections);

}  // namespace lumvex::rules
