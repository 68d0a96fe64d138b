/*
 * Pins the exact JSON text, error messages and file-name rules that the models promise to the rest
 * of the program. One sample face and its expected JSON carry the face tests: the text is what
 * writing must produce, what reading must turn back into an equal face, and the base from which
 * broken variants are cut. The face, its text and those variants therefore have to change
 * together. Rules, collections and snapshots are checked against literal text in the same way,
 * while the summary and the file-name rule are checked on small tables of cases.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lumvex-core/models/font.h"
#include "lumvex-core/models/font_files.h"
#include "lumvex-core/models/records.h"
#include "lumvex-core/util/json.h"

namespace lumvex::models {
namespace {

// Most fields get a value that differs from the default of Font, so a key lost in writing or
// reading shows up as a mismatch. The designer and license stay absent on purpose, to cover null.
Font sample_font() {
  Font f;
  f.path = "/Library/Fonts/Example.ttf";
  // The id is derived from the path, so the path has to be set first.
  f.id = face_id(f.path, 0);
  f.family = "Example";
  f.style = "Bold Italic";
  f.full_name = "Example Bold Italic";
  f.postscript_name = "Example-BoldItalic";
  f.version = "Version 1.0";
  f.weight = 700;
  f.width = 5;
  f.is_italic = true;
  f.glyph_count = 250;
  f.is_variable = true;
  // The fractional limits have no exact binary form. They must be written as 1.8 and 72.5 style
  // short decimals, not as the longer digits a float shows once widened to double, and whole
  // values such as 100 get no decimal point.
  f.axes = {Axis{"wght", "Weight", 100.0f, 400.0f, 900.0f}, Axis{"opsz", "Optical size", 1.8f, 12.0f, 72.5f}};
  f.scripts = {"latin", "greek"};
  f.sample_text = "Aa \"quoted\"";
  f.is_active = false;
  f.source = FontSource::GoogleFonts;
  f.file_size = 123456;
  return f;
}

// The id is the one face_id gives for this path and index 0. The tests for bad elements search
// this text for exact fragments, so rewording a key or value here means updating those fragments
// too.
constexpr const char* kSampleJson =
    R"({"id":"95d56e4a-2908-534c-800d-e7fedd29ecc5","path":"/Library/Fonts/Example.ttf","face_index":0,)"
    R"("family":"Example","style":"Bold Italic","full_name":"Example Bold Italic",)"
    R"("postscript_name":"Example-BoldItalic","version":"Version 1.0","designer":null,"weight":700,"width":5,)"
    R"("is_italic":true,"is_monospaced":false,"glyph_count":250,"is_variable":true,)"
    R"("axes":[{"tag":"wght","name":"Weight","min_value":100,"default_value":400,"max_value":900},)"
    R"({"tag":"opsz","name":"Optical size","min_value":1.8,"default_value":12,"max_value":72.5}],)"
    R"("scripts":["latin","greek"],"sample_text":"Aa \"quoted\"","is_active":false,"is_system_protected":false,)"
    R"("license":null,"source":"google_fonts","file_size":123456})";

TEST(FaceId, MatchesTheNameBasedIdentifier) {
  // UUID v5 (URL namespace) of "lumvex:/Library/Fonts/Example.ttf#0".
  EXPECT_EQ(face_id("/Library/Fonts/Example.ttf", 0).to_string(), "95d56e4a-2908-534c-800d-e7fedd29ecc5");
  // The face index is part of the hashed name, so two faces of one collection file get unrelated
  // ids.
  EXPECT_EQ(face_id("/Library/Fonts/Example.ttf", 1).to_string(), "c54ce779-ad8d-5dba-82f9-bebb16b50cc3");
  // Bad bytes are replaced per maximal subpart before hashing.
  EXPECT_EQ(face_id(std::filesystem::path("/a/\xFF\xFE"
                                          "b.ttf"),
                    0)
                .to_string(),
            "f6192a0e-90c8-5df7-b3ec-cf6b935c2e76");
  // E2 82 is a three-byte sequence cut short and counts as one bad subpart, giving one replacement
  // character, whereas FF FE above gives two. The literals are split because a hex escape would
  // otherwise take the following "b" as another digit.
  EXPECT_EQ(face_id(std::filesystem::path("/a/\xE2\x82"
                                          "b.ttf"),
                    0)
                .to_string(),
            "29875b0e-deb8-5787-a1b6-383494175542");
}

// Comparing the whole text fixes the key order, the null for absent optionals, the escaped quotes
// and the number format at once.
TEST(FontJson, WritesEveryKeyInOrder) { EXPECT_EQ(*json::to_string(sample_font()), kSampleJson); }

TEST(FontJson, RoundTripsAndKeepsAbsentOptionals) {
  const auto fonts = fonts_from_json(std::string("[") + kSampleJson + "]");
  ASSERT_TRUE(fonts.has_value()) << fonts.error().text();
  ASSERT_EQ(fonts->size(), 1u);
  // Equality is the defaulted member-wise one, so the axis floats must come back bit for bit equal
  // in value.
  EXPECT_EQ((*fonts)[0], sample_font());
  EXPECT_FALSE((*fonts)[0].designer.has_value());
  EXPECT_FALSE((*fonts)[0].license.has_value());
}

// A missing width becomes 5, the default of Font, and not zero. The unknown key with a nested
// object inside must be skipped as a whole without upsetting the keys around it.
TEST(FontJson, MissingOptionalKeysTakeDefaults) {
  const char* minimal =
      R"([{"id":"95d56e4a-2908-534c-800d-e7fedd29ecc5","path":"/p.ttf","family":"F","style":"S","weight":400,)"
      R"("glyph_count":3,"is_variable":false,"axes":[],"is_active":true,"is_system_protected":false,"source":"local",)"
      R"("extra":{"ignored":[1,2]}}])";
  const auto fonts = fonts_from_json(minimal);
  ASSERT_TRUE(fonts.has_value()) << fonts.error().text();
  const Font& f = (*fonts)[0];
  EXPECT_EQ(f.face_index, 0u);
  EXPECT_EQ(f.width, 5);
  EXPECT_EQ(f.full_name, "");
  EXPECT_TRUE(f.scripts.empty());
  EXPECT_EQ(f.sample_text, "");
  EXPECT_EQ(f.file_size, 0u);
  EXPECT_FALSE(f.is_italic);
  EXPECT_FALSE(f.postscript_name.has_value());
}

// Each altered face follows an intact one, which shows that faces already read are dropped when a
// later one fails.
TEST(FontJson, BadElementFailsTheWholeList) {
  const std::string good = kSampleJson;
  // Replaces the first occurrence of the fragment. A fragment that does not occur makes
  // std::string::replace throw, so a stale case cannot pass by testing unaltered text.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return "[" + good + "," + s + "]";
  };
  struct Case {
    std::string text;
    std::string message;
  };
  // The number cases sit outside their field's type: 70000 is above the u16 limit of 65535, and -1
  // is below the range of u32. They must be refused, not wrapped.
  const Case cases[] = {
      {with(R"("source":"google_fonts")", R"("source":"google")"),
       "unknown variant `google`, expected one of `local`, `system`, `google_fonts`"},
      {with(R"("source":"google_fonts")", R"("source":"Local")"),
       "unknown variant `Local`, expected one of `local`, `system`, `google_fonts`"},
      {with(R"("weight":700)", R"("weight":70000)"), "invalid value: integer `70000`, expected u16"},
      {with(R"("face_index":0)", R"("face_index":-1)"), "invalid value: integer `-1`, expected u32"},
      {with(R"("weight":700,)", ""), "missing field `weight`"},
      {with(R"("family":"Example")", R"("family":"Example","family":"X")"), "duplicate field `family`"},
      {with(R"("id":"95d56e4a-2908-534c-800d-e7fedd29ecc5")", R"("id":"zz")"), "UUID parsing failed: "},
      {with(R"("min_value":100,)", ""), "missing field `min_value`"},
      {with(R"("designer":null)", R"("designer":5)"), "invalid type: integer `5`, expected a string"},
      {"{}", "invalid type: map, expected a sequence"},
      {"[", "EOF while parsing a list"},
  };
  // Messages are compared by their beginning, which leaves room for further detail after it, such
  // as the reason a UUID was refused.
  for (const Case& c : cases) {
    const auto fonts = fonts_from_json(c.text);
    ASSERT_FALSE(fonts.has_value()) << c.message;
    EXPECT_TRUE(fonts.error().message.starts_with(c.message)) << fonts.error().text();
  }
}

TEST(FontJson, InvalidUtf8PathFailsTheList) {
  Font f = sample_font();
  f.path = std::filesystem::path("/bad\xFF.ttf");
  // Hashing accepts the bad path because it works on the replaced form, so the error expected
  // below comes from the writer.
  f.id = face_id(f.path, 0);
  const auto text = fonts_to_json({sample_font(), f});
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().text(), "path contains invalid UTF-8 characters");
}

Font face(std::string family, bool active, bool variable) {
  Font f;
  f.family = std::move(family);
  f.is_active = active;
  f.is_variable = variable;
  return f;
}

// Family names are counted by exact spelling: "Inter" and "inter" make two families here, although
// family_key would fold them into one.
TEST(Summary, CountsFacesFamiliesAndSavedMemory) {
  EXPECT_EQ(*json::to_string(LibrarySummary::from_fonts({})),
            R"({"total_fonts":0,"total_families":0,"active_fonts":0,"inactive_fonts":0,"variable_fonts":0,)"
            R"("estimated_memory_saved_mb":0})");
  const auto s = LibrarySummary::from_fonts({face("Inter", true, true), face("Inter", false, false),
                                             face("inter", false, true), face("Inter", false, false)});
  EXPECT_EQ(s.total_fonts, 4u);
  EXPECT_EQ(s.total_families, 2u);
  EXPECT_EQ(s.active_fonts, 1u);
  EXPECT_EQ(s.inactive_fonts, 3u);
  EXPECT_EQ(s.variable_fonts, 2u);
  // Three inactive faces at 0.45 each give 1.3499999 in single precision, and the text must show
  // that result unrounded. Including the closing brace in the search rules out further digits.
  EXPECT_NE(json::to_string(s)->find(R"("estimated_memory_saved_mb":1.3499999})"), std::string::npos);

  const auto one = LibrarySummary::from_fonts({face("A", false, false)});
  EXPECT_NE(json::to_string(one)->find(":0.45}"), std::string::npos);
  std::vector<Font> ten(10, face("A", false, false));
  EXPECT_NE(json::to_string(LibrarySummary::from_fonts(ten))->find(":4.5}"), std::string::npos);
}

TEST(RecordsJson, CollectionsAndSnapshot) {
  Collection c;
  c.id = *Uuid::parse("00000000-0000-4000-8000-000000000001");
  c.name = "Empty";
  EXPECT_EQ(*json::to_string(c),
            R"({"id":"00000000-0000-4000-8000-000000000001","name":"Empty","font_ids":[],"is_project":false})");

  SmartCollection sc;
  sc.id = *Uuid::parse("00000000-0000-4000-8000-000000000002");
  sc.name = "Bold";
  sc.match_all = false;
  sc.rules = {SmartRule{SmartField::GlyphCount, SmartOp::GreaterThan, "400"}};
  EXPECT_EQ(*json::to_string(sc), R"({"id":"00000000-0000-4000-8000-000000000002","name":"Bold","match_all":false,)"
                                  R"("rules":[{"field":"glyph_count","op":"greater_than","value":"400"}]})");

  LibrarySnapshot snap;
  snap.collections = {c};
  snap.watched_folders = {"/w"};
  EXPECT_EQ(
      *json::to_string(snap),
      R"({"fonts":[],"collections":[{"id":"00000000-0000-4000-8000-000000000001","name":"Empty","font_ids":[],)"
      R"("is_project":false}],"smart_collections":[],"watched_folders":["/w"],"summary":{"total_fonts":0,)"
      R"("total_families":0,"active_fonts":0,"inactive_fonts":0,"variable_fonts":0,"estimated_memory_saved_mb":0}})");
  // C3 starts a two-byte sequence that never ends. One such folder fails the whole snapshot
  // instead of being left out.
  snap.watched_folders.push_back(std::filesystem::path("/bad\xC3"));
  EXPECT_EQ(json::to_string(snap).error().text(), "path contains invalid UTF-8 characters");
}

TEST(RulesJson, ReadersAcceptExactTextsOnly) {
  const auto rules = smart_rules_from_json_text(
      R"([{"field":"family","op":"contains","value":"Inter","extra":1},{"field":"weight","op":"less_than","value":"400"}])");
  ASSERT_TRUE(rules.has_value());
  ASSERT_EQ(rules->size(), 2u);
  EXPECT_EQ((*rules)[1], (SmartRule{SmartField::Weight, SmartOp::LessThan, "400"}));
  EXPECT_EQ(
      *smart_rules_to_json(*rules),
      R"([{"field":"family","op":"contains","value":"Inter"},{"field":"weight","op":"less_than","value":"400"}])");
  // Reading accepts an empty rule list; refusing it is the task of clean_rules.
  EXPECT_TRUE(smart_rules_from_json_text("[]")->empty());

  struct Case {
    const char* text;
    const char* message;
  };
  // Field and operator names match by exact case, and the value must be a string even for numeric
  // fields such as weight.
  const Case cases[] = {
      {R"([{"field":"family","op":"equals","value":"x"}])",
       "unknown variant `equals`, expected one of `contains`, `not_contains`, `is`, `is_not`, `begins_with`, "
       "`ends_with`, `greater_than`, `less_than`"},
      {R"([{"field":"family","op":"Contains","value":"x"}])", "unknown variant `Contains`"},
      {R"([{"field":"Family","op":"is","value":"x"}])",
       "unknown variant `Family`, expected one of `family`, `style`, `postscript_name`, `designer`, `license`, "
       "`language`, `source`, `status`, `kind`, `format`, `weight`, `glyph_count`"},
      {R"([{"field":"weight","op":"is","value":400}])", "invalid type: integer `400`, expected a string"},
      {R"([{"field":"weight","op":"is","value":null}])", "invalid type: null, expected a string"},
      {R"([{"field":"weight","op":"is"}])", "missing field `value`"},
      {R"([{"field":"weight","field":"style","op":"is","value":"x"}])", "duplicate field `field`"},
      {R"([{"field":"weight","op":"is","value":"1"},3])", "invalid type: integer `3`, expected struct SmartRule"},
  };
  for (const Case& c : cases) {
    const auto r = smart_rules_from_json_text(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_TRUE(r.error().message.starts_with(c.message)) << r.error().message;
  }
}

TEST(RulesJson, SmartCollectionArgument) {
  auto doc = json::parse(R"({"id":"0A5C0C8E-4E7F-4B1A-9C3E-2F1D1B9E8A70","name":"N","match_all":true,"rules":[]})");
  const auto sc = smart_collection_from_json(*doc);
  ASSERT_TRUE(sc.has_value());
  // Upper-case hex digits are accepted in an id and come back in lower case.
  EXPECT_EQ(sc->id.to_string(), "0a5c0c8e-4e7f-4b1a-9c3e-2f1d1b9e8a70");

  auto missing = json::parse(R"({"id":"0a5c0c8e-4e7f-4b1a-9c3e-2f1d1b9e8a70","name":"N","rules":[]})");
  EXPECT_EQ(smart_collection_from_json(*missing).error().message, "missing field `match_all`");
  auto bad_id = json::parse(R"({"id":"nope","name":"N","match_all":true,"rules":[]})");
  EXPECT_TRUE(smart_collection_from_json(*bad_id).error().message.starts_with("UUID parsing failed: "));
}

TEST(SupportedFontFile, JudgesTheLastExtensionOfTheNameOnly) {
  // For "6x13.PCF.Z" the outer extension folds to "z", a compression, so the inner name "6x13.PCF"
  // is judged next and gives "pcf". "a.bdf.gz" fails at that second step. "..ttf" passes because
  // its last dot is not the first character, unlike ".ttf". The full-width T is valid UTF-8 but is
  // not folded, since folding covers ASCII letters alone.
  const std::map<std::string, bool> cases = {
      {"Sample.ttf", true},
      {"Sample.TTF", true},
      {"Sample.WoFF2", true},
      {"a.otf", true},
      {"a.ttc", true},
      {"a.OTC", true},
      {"a.woff", true},
      {"a.dfont", true},
      {"/x/y/z.Otf", true},
      {"..ttf", true},
      {"dir.ttf/Sample.otf", true},
      {"Sample.ttf.bak", false},
      {"Sample", false},
      {"Sample.pfb", true},
      {"a.PFA", true},
      {"NimbusSans-Regular.t1", true},
      {"a.cff", true},
      {"6x13.pcf", true},
      {"6x13.pcf.gz", true},
      {"6x13.PCF.Z", true},
      {"a.pcf.bz2", true},
      {"a.bdf.gz", false},
      {"a.bdf", true},
      {"a.otb", true},
      {"a.fon", true},
      {"a.fnt", true},
      {"a.pfr", true},
      {"a.afm", false},  // metrics beside a Type 1 font, not a font
      {"a.pfm", false},
      {"a.ttf.gz", false},
      {"a.gz", false},
      {".pcf.gz", false},  // the inner name starts with its only dot
      {"pcf.gz", false},
      {"a.tar.gz", false},
      {".ttf", false},
      {"/fonts/.otf", false},
      {"a.", false},
      {"a.tt", false},
      {"a.ttff", false},
      {"a.woff22", false},
      {"dir.ttf/readme", false},
      {"a.tt\xff", false},
      {"a.\xef\xbc\xb4TF", false},
      {"", false},
      // The last component, whatever separators and "." follow it.
      {"dir.ttf/", true},
      {"/x/a.OTF//", true},
      {"a.woff/.", true},
      {"a.ttc/./", true},
      {"a.ttf/..", false},
      {"/", false},
      {"/.", false},
      {".", false},
      {"..", false},
      {"/x/.otf/", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(is_supported_font_file(std::filesystem::path(name)), expected) << name;
  }
}

}  // namespace
}  // namespace lumvex::models
