/*
 * Checks how a deactivation rule is read from JSON and written back, and which faces it selects
 * from a small in-memory library. The reader test sends texts through `read`, which folds the
 * written-back rule or the error message into one string, so good and bad input share a table. The
 * selection tests build faces with `face`, adjust their flags, and compare ids from
 * `faces_to_deactivate` and `preview_rule` in list order. No font file is needed, since the faces
 * are plain records.
 */
#include "vaq-engine/rules/rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vaq-engine/subset/testing/faces.h"

namespace lumvex::rules {
namespace {

using vaq_engine::testkit::face;

constexpr const char* kCollectionId = "6f1c1e2a-9d7b-4c4e-8a51-3d2f0b9e7c11";

// The parse result is dereferenced unchecked, so `text` must be a well-formed UUID; anything else
// is undefined behaviour rather than a test failure.
Uuid uuid(const char* text) { return *Uuid::parse(text); }

// The rule read from `text`, or the reader's message (checked to carry its place).
std::string read(const std::string& text) {
  auto doc = json::parse(text);
  // The prefix keeps a slip in a test's own JSON text apart from a message of the rule reader.
  if (!doc) return "parse: " + doc.error().text();
  auto rule = smart_rule_from_json(*doc);
  // Writing the rule back tests reader and writer together and shows the normal form: ignored keys
  // are gone and an upper-case UUID comes back in lower case.
  if (rule) return *json::to_string(*rule);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand
  // in a function that returns a string.
  EXPECT_TRUE(rule.error().has_position()) << rule.error().message;
  return rule.error().message;
}

TEST(SmartRuleReader, EveryFormWellAndMalformed) {
  const std::string id = kCollectionId;
  struct Case {
    std::string json;
    std::string expected;  // the rule written back, or the error message
  };
  // The order of keys varies on purpose: a variant's field may come before `kind`, so the reader
  // cannot depend on having seen the tag first. The `days` cases sit on both sides of the 32-bit
  // limits: 0 and 4294967295 are read, -1 and 4294967296 are refused.
  const std::vector<Case> cases{
      // Well-formed; keys other than `kind` and the variant's own field are ignored.
      {R"({"kind":"keep_only_google_fonts"})", R"({"kind":"keep_only_google_fonts"})"},
      {R"({"x":[1,{}],"kind":"keep_only_google_fonts","collection_id":5,"days":-1,"x":null})",
       R"({"kind":"keep_only_google_fonts"})"},
      {R"({"kind":"keep_only_project","collection_id":")" + id + R"("})",
       R"({"kind":"keep_only_project","collection_id":")" + id + R"("})"},
      {R"({"collection_id":"6F1C1E2A-9D7B-4C4E-8A51-3D2F0B9E7C11","days":"no","kind":"keep_only_project"})",
       R"({"kind":"keep_only_project","collection_id":")" + id + R"("})"},
      {R"({"kind":"unused_for_days","days":0})", R"({"kind":"unused_for_days","days":0})"},
      {R"({"days":4294967295,"kind":"unused_for_days","collection_id":[]})",
       R"({"kind":"unused_for_days","days":4294967295})"},

      // The rule as a whole.
      {R"("keep_only_google_fonts")",
       R"(invalid type: string "keep_only_google_fonts", expected internally tagged enum SmartRule)"},
      {"null", "invalid type: null, expected internally tagged enum SmartRule"},
      {"3", "invalid type: integer `3`, expected internally tagged enum SmartRule"},
      {R"(["keep_only_project"])", "invalid type: sequence, expected internally tagged enum SmartRule"},
      {"{}", "missing field `kind`, expected internally tagged enum SmartRule"},
      {R"({"Kind":"keep_only_google_fonts"})", "missing field `kind`, expected internally tagged enum SmartRule"},
      {R"({"kind":"keep_only_google_fonts","kind":"keep_only_google_fonts"})",
       "duplicate field `kind`, expected internally tagged enum SmartRule"},

      // The tag.
      {R"({"kind":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"kind":null})", "invalid type: null, expected variant identifier"},
      {R"({"kind":true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"kind":{"keep_only_project":{}}})", "invalid type: map, expected variant identifier"},
      {R"({"kind":"KeepOnlyProject"})",
       "unknown variant `KeepOnlyProject`, expected one of `keep_only_google_fonts`, `keep_only_project`, "
       "`unused_for_days`"},
      {R"({"kind":""})",
       "unknown variant ``, expected one of `keep_only_google_fonts`, `keep_only_project`, `unused_for_days`"},
      {R"({"kind":"keep_only_google_fonts "})",
       "unknown variant `keep_only_google_fonts `, expected one of `keep_only_google_fonts`, "
       "`keep_only_project`, `unused_for_days`"},

      // KeepOnlyProject's field.
      {R"({"kind":"keep_only_project"})",
       "missing field `collection_id`, expected struct variant SmartRule::KeepOnlyProject"},
      {R"({"kind":"keep_only_project","collectionId":")" + id + R"("})",
       "missing field `collection_id`, expected struct variant SmartRule::KeepOnlyProject"},
      {R"({"kind":"keep_only_project","collection_id":")" + id + R"(","collection_id":")" + id + R"("})",
       "duplicate field `collection_id`, expected struct variant SmartRule::KeepOnlyProject"},
      {R"({"kind":"keep_only_project","collection_id":null})",
       "invalid type: null, expected a UUID string in field `collection_id` of struct variant "
       "SmartRule::KeepOnlyProject"},
      {R"({"kind":"keep_only_project","collection_id":42})",
       "invalid type: integer `42`, expected a UUID string in field `collection_id` of struct variant "
       "SmartRule::KeepOnlyProject"},
      {R"({"kind":"keep_only_project","collection_id":"not-a-uuid"})",
       "UUID parsing failed: " + Uuid::parse("not-a-uuid").error() +
           " in field `collection_id` of struct variant SmartRule::KeepOnlyProject"},

      // UnusedForDays's field.
      {R"({"kind":"unused_for_days"})", "missing field `days`, expected struct variant SmartRule::UnusedForDays"},
      {R"({"kind":"unused_for_days","days":1,"days":2})",
       "duplicate field `days`, expected struct variant SmartRule::UnusedForDays"},
      {R"({"kind":"unused_for_days","days":-1})",
       "invalid value: integer `-1`, expected u32 in field `days` of struct variant SmartRule::UnusedForDays"},
      {R"({"kind":"unused_for_days","days":4294967296})",
       "invalid value: integer `4294967296`, expected u32 in field `days` of struct variant "
       "SmartRule::UnusedForDays"},
      {R"({"kind":"unused_for_days","days":1.5})",
       "invalid type: floating point `1.5`, expected u32 in field `days` of struct variant "
       "SmartRule::UnusedForDays"},
      {R"({"kind":"unused_for_days","days":"30"})",
       R"(invalid type: string "30", expected u32 in field `days` of struct variant SmartRule::UnusedForDays)"},
      {R"({"kind":"unused_for_days","days":null})",
       "invalid type: null, expected u32 in field `days` of struct variant SmartRule::UnusedForDays"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.json), c.expected) << c.json;
}

// A library with one face of every kind that matters to the rules.
struct Library {
  models::Font local = face("/l/Local.ttf", 0, "Local");
  models::Font google = face("/g/Google.ttf", 0, "Google");
  models::Font system_font = face("/s/System.ttf", 0, "System");        // source System, not protected
  models::Font protected_font = face("/p/Protected.ttf", 0, "Protected");
  models::Font inactive = face("/l/Inactive.ttf", 0, "Inactive");
  // The two paths differ as text but are equal when compared by component, since a doubled
  // separator adds no component. Comparing path strings would treat them as two files, and keeping
  // `pair_0` would no longer hold back `pair_1`.
  models::Font pair_0 = face("/l/Pair.ttc", 0, "Pair");                  // one file, two faces
  models::Font pair_1 = face("/l//Pair.ttc", 1, "Pair", "Bold");         // the same file, spelled apart
  // `mixed_plain` is a candidate, yet no rule may select it here: its file also holds an active
  // protected face, and switching the file off would take that face along.
  models::Font mixed_protected = face("/m/Mixed.ttc", 0, "Mixed");       // a protected face beside
  models::Font mixed_plain = face("/m/Mixed.ttc", 1, "Mixed", "Bold");   // a plain one
  // The reverse of the mixed file: an inactive neighbour does not hold a file back, so
  // `half_off_on` can still be selected.
  models::Font half_off_off = face("/h/Half.ttc", 0, "Half");            // an inactive face beside
  models::Font half_off_on = face("/h/Half.ttc", 1, "Half", "Bold");     // an active one

  // Faces not touched here rely on the record's defaults: active, unprotected and with a source
  // other than Google Fonts.
  Library() {
    google.source = models::FontSource::GoogleFonts;
    system_font.source = models::FontSource::System;
    protected_font.source = models::FontSource::System;
    protected_font.is_system_protected = true;
    inactive.is_active = false;
    mixed_protected.is_system_protected = true;
    half_off_off.is_active = false;
  }

  // This order is the order of every expected list below, because a selection follows the face
  // list. A new face added here also changes the expected ids and estimates of the cases that
  // select it.
  std::vector<models::Font> fonts() const {
    return {local, google, system_font, protected_font, inactive, pair_0, pair_1,
            mixed_protected, mixed_plain, half_off_off, half_off_on};
  }
};

SmartRule keep_project(const char* id) { return SmartRule{SmartRule::KeepOnlyProject{uuid(id)}}; }

TEST(PreviewRule, SelectionPerRule) {
  const Library lib;
  const std::vector<models::Font> fonts = lib.fonts();
  const Uuid project = uuid(kCollectionId);
  const char* other_id = "00000000-0000-4000-8000-000000000001";
  // Builds a collection whose members are the ids of the given faces, in the order given.
  auto collection = [](Uuid id, std::vector<models::Font> members) {
    models::Collection c{id, "Project", {}, true};
    for (const auto& f : members) c.font_ids.push_back(f.id);
    return c;
  };

  struct Case {
    const char* label;
    SmartRule rule;
    std::vector<models::Collection> collections;
    // Must be listed in the order of `Library::fonts()`, as the ids are compared as sequences, not
    // sets.
    std::vector<models::Font> expected;
    // Kept as text because the product is rounded to a 32-bit float: three faces give 1.3499999
    // and six give 2.6999998, while five give exactly 2.25.
    const char* estimate;  // as written in JSON
  };
  // In the Google Fonts case seven faces are candidates; `google` is kept and `mixed_plain` is
  // dropped for its protected neighbour, leaving five. In the first project case `pair_1` is
  // outside the project but shares a file with the kept `pair_0`, so it stays on. `half_off_off`
  // is a member there too, but being inactive it does not save `half_off_on`. The next case puts
  // another collection first, so taking the first collection without comparing ids would fail.
  const std::vector<Case> cases{
      {"keep only Google Fonts: every other active, unprotected face of a file that switches off whole",
       SmartRule{SmartRule::KeepOnlyGoogleFonts{}},
       {},
       {lib.local, lib.system_font, lib.pair_0, lib.pair_1, lib.half_off_on},
       "2.25"},
      {"keep only a project: faces outside it; a file with a kept face stays on whole",
       keep_project(kCollectionId),
       {collection(project, {lib.pair_0, lib.google, lib.half_off_off, lib.inactive})},
       {lib.local, lib.system_font, lib.half_off_on},
       "1.3499999"},
      {"keep only a project that holds both faces of a file",
       keep_project(kCollectionId),
       {collection(uuid(other_id), {}), collection(project, {lib.pair_0, lib.pair_1, lib.local, lib.google})},
       {lib.system_font, lib.half_off_on},
       "0.9"},
      {"keep only an empty project: every candidate",
       keep_project(kCollectionId),
       {collection(project, {})},
       {lib.local, lib.google, lib.system_font, lib.pair_0, lib.pair_1, lib.half_off_on},
       "2.6999998"},
      {"the first collection with the id counts",
       keep_project(kCollectionId),
       {collection(project, {lib.local, lib.google, lib.system_font, lib.pair_0, lib.pair_1}),
        collection(project, {})},
       {lib.half_off_on},
       "0.45"},
      {"keep only a project that does not exist: nothing", keep_project(other_id),
       {collection(project, {})}, {}, "0"},
      {"unused for days: nothing", SmartRule{SmartRule::UnusedForDays{30}}, {collection(project, {})}, {}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Uuid> ids;
    for (const auto& f : c.expected) ids.push_back(f.id);
    EXPECT_EQ(faces_to_deactivate(c.rule, fonts, c.collections), ids);

    // The preview must name the same faces as the direct selection, since applying a rule selects
    // anew instead of using the preview's list.
    const RulePreview preview = preview_rule(c.rule, fonts, c.collections);
    EXPECT_EQ(preview.fonts_to_deactivate, ids);
    std::string list;
    for (const Uuid& id : ids) list += (list.empty() ? "\"" : ",\"") + id.to_string() + "\"";
    // Comparing the whole text pins the key order and the digits of the estimate, which a
    // comparison of floats would not.
    EXPECT_EQ(*json::to_string(preview), R"({"fonts_to_deactivate":[)" + list +
                                             R"(],"estimated_additional_memory_saved_mb":)" + c.estimate + "}");
  }
}

TEST(PreviewRule, ProtectedAndInactiveFacesAreNeverSelected) {
  // Every face inactive or protected: whatever the rule, nothing.
  const Library lib;
  std::vector<models::Font> fonts = lib.fonts();
  // Even positions become inactive and odd ones protected, so no candidate is left whatever flags
  // a face had before.
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (i % 2 == 0) fonts[i].is_active = false;
    else fonts[i].is_system_protected = true;
  }
  // The collection must exist and be empty: the project rule would then select every candidate.
  // With an unknown id it selects nothing anyway, and the test would prove nothing.
  const std::vector<models::Collection> collections{{uuid(kCollectionId), "Empty", {}, true}};
  for (const SmartRule& rule : {SmartRule{SmartRule::KeepOnlyGoogleFonts{}}, keep_project(kCollectionId)}) {
    // A default preview has no ids and an estimate of 0, so this checks both.
    EXPECT_EQ(preview_rule(rule, fonts, collections), RulePreview{}) << *json::to_string(rule);
  }
}

TEST(PreviewRule, EstimateIsFourFacesTimesPointFourFive) {
  std::vector<models::Font> fonts;
  // Each face gets its own file, so none is dropped for sharing a file with a kept face.
  for (std::uint32_t i = 0; i < 4; ++i) fonts.push_back(face("/f/F" + std::to_string(i) + ".ttf", 0, "F"));
  const RulePreview p = preview_rule(SmartRule{SmartRule::KeepOnlyGoogleFonts{}}, fonts, {});
  EXPECT_EQ(p.fonts_to_deactivate.size(), 4u);
  EXPECT_FLOAT_EQ(p.estimated_additional_memory_saved_mb, 1.8f);
  // The closing brace is part of the search, so longer digits such as 1.8000001 would not match.
  EXPECT_NE(json::to_string(p)->find(R"("estimated_additional_memory_saved_mb":1.8})"), std::string::npos);

  // A face switched on after a preview is selected by the next selection.
  fonts.push_back(face("/f/Late.ttf", 0, "Late"));
  // While inactive, the fifth face is no candidate and the count stays at four; once active, it
  // comes last because it was appended last.
  fonts.back().is_active = false;
  EXPECT_EQ(faces_to_deactivate(SmartRule{SmartRule::KeepOnlyGoogleFonts{}}, fonts, {}).size(), 4u);
  fonts.back().is_active = true;
  EXPECT_EQ(faces_to_deactivate(SmartRule{SmartRule::KeepOnlyGoogleFonts{}}, fonts, {}).back(), fonts.back().id);
}

}  // namespace
}  // namespace lumvex::rules
