/*
 * Converts the library's records to JSON and reads smart rules and smart collections back, and
 * computes the counts of a library summary. The writers nest: a snapshot writes its collections,
 * smart collections and summary through their own write_json overloads into the same writer, in
 * list order. Reading runs the other way, from a collection through its rule list to a single
 * rule, driven by tables of fields. Both directions share the two name tables below, so the text
 * written for a field or an operator is the text looked up when reading.
 */
#include "lumvex-core/models/records.h"

#include <algorithm>
#include <array>
#include <functional>

#include "lumvex-core/util/json.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::models {

namespace {

// Indexed by the value of SmartField, so the order here must follow the enumerators. Inserting one
// in the middle without its name here would shift the names after it and change the meaning of
// stored rules.
constexpr std::array<std::string_view, 12> kFieldNames = {"family",  "style",    "postscript_name", "designer",
                                                          "license", "language", "source",          "status",
                                                          "kind",    "format",   "weight",          "glyph_count"};

// Same rule for SmartOp: position 3 is IsNot, hence "is_not".
constexpr std::array<std::string_view, 8> kOpNames = {"contains",    "not_contains", "is",           "is_not",
                                                      "begins_with", "ends_with",    "greater_than", "less_than"};

// The unexpected value converts to an expected of whatever result type the calling reader returns.
std::unexpected<json::Error> err(json::Error e) { return std::unexpected<json::Error>(std::move(e)); }

std::expected<SmartField, json::Error> read_field(const json::Value& v) {
  return json::read_enum_as<SmartField>(v, kFieldNames);
}
std::expected<SmartOp, json::Error> read_op(const json::Value& v) { return json::read_enum_as<SmartOp>(v, kOpNames); }
// Gives the collection table a reader for its nested list; the header's declaration lets it call a
// function defined further down.
std::expected<std::vector<SmartRule>, json::Error> read_rules(const json::Value& v) { return smart_rules_from_json(v); }

using json::field;
using json::kRequired;

constexpr std::array<json::Field<SmartRule>, 3> kRuleFields{{
    field<&SmartRule::field, read_field>("field", kRequired),
    field<&SmartRule::op, read_op>("op", kRequired),
    field<&SmartRule::value, json::read_string>("value", kRequired),
}};

// match_all is marked required too, although the struct has a default of true.
constexpr std::array<json::Field<SmartCollection>, 4> kCollectionFields{{
    field<&SmartCollection::id, json::read_uuid>("id", kRequired),
    field<&SmartCollection::name, json::read_string>("name", kRequired),
    field<&SmartCollection::match_all, json::read_bool>("match_all", kRequired),
    field<&SmartCollection::rules, read_rules>("rules", kRequired),
}};

}  // namespace

std::string_view to_json_text(SmartField field) {
  const auto i = static_cast<std::size_t>(field);
  // Weight has the value 10 and gives "weight"; a value of 12 or more, possible only through a
  // cast, falls back to "family" instead of reading past the table.
  return i < kFieldNames.size() ? kFieldNames[i] : kFieldNames[0];
}

std::string_view to_json_text(SmartOp op) {
  const auto i = static_cast<std::size_t>(op);
  return i < kOpNames.size() ? kOpNames[i] : kOpNames[0];
}

LibrarySummary LibrarySummary::from_fonts(const std::vector<Font>& fonts) {
  LibrarySummary s;
  s.total_fonts = fonts.size();
  // References let the sort rearrange the names without copying strings or touching the caller's
  // fonts.
  std::vector<std::reference_wrapper<const std::string>> families;
  families.reserve(fonts.size());
  for (const Font& f : fonts) {
    if (f.is_active) ++s.active_fonts;
    if (f.is_variable) ++s.variable_fonts;
    families.emplace_back(f.family);
  }
  s.inactive_fonts = s.total_fonts - s.active_fonts;
  // Sorting puts equal names side by side, which the count below depends on. The comparison is by
  // bytes, so "Inter" and "inter" are two families.
  std::sort(families.begin(), families.end(), [](const std::string& a, const std::string& b) { return a < b; });
  for (std::size_t i = 0; i < families.size(); ++i) {
    // Counts the first name of each run: B, A, B sorts to A, B, B and gives 2. An empty library
    // gives 0.
    if (i == 0 || families[i].get() != families[i - 1].get()) ++s.total_families;
  }
  // With 5 fonts of which 2 are active, 3 are inactive and the estimate is about 1.35.
  s.estimated_memory_saved_mb = static_cast<float>(s.inactive_fonts) * 0.45f;
  return s;
}

void write_json(json::Writer& w, const Collection& c) {
  w.begin_object();
  w.key("id").uuid(c.id);
  w.key("name").string(c.name);
  w.key("font_ids").begin_array();
  for (const Uuid& id : c.font_ids) w.uuid(id);
  w.end_array();
  w.key("is_project").boolean(c.is_project);
  w.end_object();
}

// The keys must match those in kRuleFields, or rules written here could not be read back.
void write_json(json::Writer& w, const SmartRule& r) {
  w.begin_object();
  w.key("field").string(to_json_text(r.field));
  w.key("op").string(to_json_text(r.op));
  w.key("value").string(r.value);
  w.end_object();
}

// These keys are paired with kCollectionFields in the same way.
void write_json(json::Writer& w, const SmartCollection& c) {
  w.begin_object();
  w.key("id").uuid(c.id);
  w.key("name").string(c.name);
  w.key("match_all").boolean(c.match_all);
  w.key("rules").begin_array();
  for (const SmartRule& r : c.rules) write_json(w, r);
  w.end_array();
  w.end_object();
}

void write_json(json::Writer& w, const LibrarySummary& s) {
  w.begin_object();
  w.key("total_fonts").unsigned_integer(s.total_fonts);
  w.key("total_families").unsigned_integer(s.total_families);
  w.key("active_fonts").unsigned_integer(s.active_fonts);
  w.key("inactive_fonts").unsigned_integer(s.inactive_fonts);
  w.key("variable_fonts").unsigned_integer(s.variable_fonts);
  w.key("estimated_memory_saved_mb").f32(s.estimated_memory_saved_mb);
  w.end_object();
}

void write_json(json::Writer& w, const ActivationRecovery& r) {
  w.begin_object();
  // Shown to the user, never used as a path: a name that is not UTF-8 must
  // not cost the whole snapshot.
  w.key("kept_as").string(utf8::lossy(r.kept_as.native()));
  w.key("switched_off").unsigned_integer(r.switched_off);
  w.key("failures").begin_array();
  for (const std::string& text : r.failures) w.string(text);
  w.end_array();
  w.end_object();
}

void write_json(json::Writer& w, const LibrarySnapshot& s) {
  w.begin_object();
  w.key("fonts").begin_array();
  for (const Font& f : s.fonts) write_json(w, f);
  w.end_array();
  w.key("collections").begin_array();
  for (const Collection& c : s.collections) write_json(w, c);
  w.end_array();
  w.key("smart_collections").begin_array();
  for (const SmartCollection& c : s.smart_collections) write_json(w, c);
  w.end_array();
  w.key("watched_folders").begin_array();
  for (const auto& p : s.watched_folders) w.path(p);
  w.end_array();
  // The nested call writes a whole object, which becomes the value of this key.
  w.key("summary");
  write_json(w, s.summary);
  // The key is written inside the condition as well, since a key without a value would break the
  // JSON.
  if (s.activation_recovery) {
    w.key("activation_recovery");
    write_json(w, *s.activation_recovery);
  }
  w.end_object();
}

std::expected<SmartRule, json::Error> smart_rule_from_json(const json::Value& v) {
  return json::read_record(v, "struct SmartRule", kRuleFields);
}

std::expected<std::vector<SmartRule>, json::Error> smart_rules_from_json(const json::Value& v) {
  return json::read_list<SmartRule>(v, smart_rule_from_json);
}

std::expected<std::vector<SmartRule>, json::Error> smart_rules_from_json_text(std::string_view text) {
  auto doc = json::parse(text);
  // Text that does not parse ends here with the parser's error, before any rule is read.
  if (!doc) return err(doc.error());
  // The rules own their strings, so the result does not depend on the parsed document, which is
  // destroyed on return.
  return smart_rules_from_json(*doc);
}

std::expected<SmartCollection, json::Error> smart_collection_from_json(const json::Value& v) {
  return json::read_record(v, "struct SmartCollection", kCollectionFields);
}

std::expected<std::string, json::Error> smart_rules_to_json(const std::vector<SmartRule>& rules) {
  return json::array_to_string(std::span<const SmartRule>(rules));
}

}  // namespace lumvex::models
