/*
 * Tests the way from a raw catalogue document to GoogleFontEntry values and from there to the JSON
 * text for the page. The documents are string literals passed to parse_catalog, so no file or
 * network is involved and the tests share no state. One group fixes which documents are refused
 * and with what message. The others fix guard stripping, field mapping, ordering, the variant sort
 * key and the written key order. The expected texts are compared literally, so a change of wording
 * or key order in the library shows up here.
 */
#include "lumvex-core/google_fonts/catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumvex-core/util/json.h"

namespace lumvex::google_fonts {
namespace {

// Reduces entries to their names in the order given, so a test can compare order alone.
std::vector<std::string> families_of(const std::vector<GoogleFontEntry>& entries) {
  std::vector<std::string> out;
  for (const GoogleFontEntry& e : entries) out.push_back(e.family);
  return out;
}

// One bad record fails the whole document: the second family in "family without name" lacks its
// key, and the valid first one is not returned either.
TEST(ParseCatalog, BadDocumentsFailWholeWithTheReadersMessage) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // display text without the position
  };
  // An absent popularity is accepted elsewhere in these tests, but an explicit null is an error
  // here, so the two must stay distinct. 4294967296 is 2^32, one past the largest unsigned 32-bit
  // value, and must be refused rather than wrap to 0. In "guard twice" the first guard is dropped
  // and the reader then meets the second one's bracket, hence "expected value". The last row lacks
  // tag, max and defaultValue together, and tag is the one named.
  const std::vector<Case> cases = {
      {"empty text", "", "Serialization error: EOF while parsing a value"},
      {"guard twice", ")]}'\n)]}'{\"familyMetadataList\":[]}", "Serialization error: expected value"},
      {"no family list", "{\"axisRegistry\":[]}", "Serialization error: missing field `familyMetadataList`"},
      {"family without name", "{\"familyMetadataList\":[{\"family\":\"A\"},{\"category\":\"x\"}]}",
       "Serialization error: missing field `family`"},
      {"null popularity", "{\"familyMetadataList\":[{\"family\":\"A\",\"popularity\":null}]}",
       "Serialization error: invalid type: null, expected u32"},
      {"negative popularity", "{\"familyMetadataList\":[{\"family\":\"A\",\"popularity\":-1}]}",
       "Serialization error: invalid value: integer `-1`, expected u32"},
      {"popularity past 32 bits", "{\"familyMetadataList\":[{\"family\":\"A\",\"popularity\":4294967296}]}",
       "Serialization error: invalid value: integer `4294967296`, expected u32"},
      {"duplicate key", "{\"familyMetadataList\":[{\"family\":\"A\",\"family\":\"B\"}]}",
       "Serialization error: duplicate field `family`"},
      {"null category", "{\"familyMetadataList\":[{\"family\":\"A\",\"category\":null}]}",
       "Serialization error: invalid type: null, expected a string"},
      {"document not an object", "[]", "Serialization error: invalid type: sequence, expected struct RawCatalog"},
      {"family not an object", "{\"familyMetadataList\":[1]}",
       "Serialization error: invalid type: integer `1`, expected struct RawFamily"},
      {"axis without max",
       "{\"familyMetadataList\":[{\"family\":\"A\",\"axes\":[{\"tag\":\"wght\",\"min\":1,\"defaultValue\":2}]}]}",
       "Serialization error: missing field `max`"},
      {"axis as string", "{\"familyMetadataList\":[{\"family\":\"A\",\"axes\":[\"wght\"]}]}",
       "Serialization error: invalid type: string \"wght\", expected struct RawAxis"},
      {"registry row without name", "{\"familyMetadataList\":[],\"axisRegistry\":[{\"tag\":\"wght\"}]}",
       "Serialization error: missing field `displayName`"},
      {"fonts as list", "{\"familyMetadataList\":[{\"family\":\"A\",\"fonts\":[\"400\"]}]}",
       "Serialization error: invalid type: sequence, expected a map"},
      {"text after the value", "{\"familyMetadataList\":[]} x", "Serialization error: trailing characters"},
      {"cut off", "{\"familyMetadataList\":[", "Serialization error: EOF while parsing"},
      // Fields are met in the document's order; a missing key shows only at the record's end.
      {"bad value before a missing name", "{\"familyMetadataList\":[{\"category\":5}]}",
       "Serialization error: invalid type: integer `5`, expected a string"},
      {"bad value before a repeated key",
       "{\"familyMetadataList\":[{\"popularity\":-1,\"family\":\"A\",\"family\":\"B\"}]}",
       "Serialization error: invalid value: integer `-1`, expected u32"},
      {"repeated key before a missing one", "{\"familyMetadataList\":[{\"subsets\":[],\"subsets\":[]}]}",
       "Serialization error: duplicate field `subsets`"},
      {"bad registry before bad families", "{\"axisRegistry\":[{\"tag\":1}],\"familyMetadataList\":5}",
       "Serialization error: invalid type: integer `1`, expected a string"},
      {"bad registry and no families", "{\"axisRegistry\":5}",
       "Serialization error: invalid type: integer `5`, expected a sequence"},
      {"axis value before its missing tag", "{\"familyMetadataList\":[{\"family\":\"A\",\"axes\":[{\"min\":\"x\"}]}]}",
       "Serialization error: invalid type: string \"x\", expected f32"},
      {"missing keys named in record order", "{\"familyMetadataList\":[{\"family\":\"A\",\"axes\":[{\"min\":1}]}]}",
       "Serialization error: missing field `tag`"},
  };
  // The trace puts the row's name into a failure message, since the rows share the same
  // assertions.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = parse_catalog(c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), CoreError::Kind::Serialization);
    const std::string shown = got.error().display();
    // A prefix match, because the display text goes on with the position. The next check asks only
    // that a position is there, which leaves the exact line and column free.
    EXPECT_TRUE(shown.starts_with(c.message)) << shown;
    EXPECT_NE(shown.find(" at line "), std::string::npos) << shown;
  }
}

// The documents differ only in what surrounds the same object. The fourth begins with a no-break
// space and an em space, so stripping that knows ASCII blanks alone would fail it. The last has
// white space after the value, which must not count as trailing characters.
TEST(ParseCatalog, GuardAndWhiteSpaceAreDroppedOnce) {
  const std::string doc = "{\"familyMetadataList\":[{\"family\":\"A\"}]}";
  for (const std::string& text : {doc, " \n\t" + doc, ")]}'" + doc, "\u00a0\u2003)]}'\n  " + doc, doc + " \n"}) {
    auto got = parse_catalog(text);
    ASSERT_TRUE(got.has_value()) << text;
    EXPECT_EQ(families_of(*got), std::vector<std::string>{"A"});
  }
  // Two blanks, the first guard and two more blanks go, and the second guard stays, so stripping
  // must not loop.
  EXPECT_EQ(strip_response_prefix("  )]}'  )]}'x"), ")]}'x");
  // Without the closing apostrophe the text is no guard and comes back unchanged, not cut partway.
  EXPECT_EQ(strip_response_prefix(")]}x"), ")]}x");
}

// The first half covers defaults and the second half the mapping of each key. The unknown key
// "extra" holds nested values and must be skipped as a whole, not refused.
TEST(ParseCatalog, FamilyWithOnlyANameGetsEmptyFieldsAndFullOneIsMovedOver) {
  auto bare = parse_catalog("{\"familyMetadataList\":[{\"family\":\"Solo\",\"extra\":{\"deep\":[1,null]}}]}");
  ASSERT_TRUE(bare.has_value());
  GoogleFontEntry expected_bare;
  expected_bare.family = "Solo";
  // Compares the whole entry, so a field that gets a value without a key in the document fails
  // here.
  EXPECT_EQ(*bare, std::vector<GoogleFontEntry>{expected_bare});

  // Holds several special cases at once: a repeated "700" under fonts, font values of mixed types,
  // a subset in two spellings, an axis missing from the registry and a registry tag listed twice.
  auto full = parse_catalog(R"({"familyMetadataList":[{"family":"Roboto","category":"Sans Serif",
    "subsets":["latin","menu","cyrillic","Menu"],"fonts":{"700i":{},"400":{"x":1},"700":null,"400i":0,"700":[]},
    "axes":[{"tag":"wdth","min":75,"max":100.5,"defaultValue":100},{"tag":"XOPQ","min":27,"max":175,"defaultValue":96}],
    "designers":["Christian Robertson"],"popularity":3,"trending":17,"dateAdded":"2013-01-09",
    "lastModified":"2024-01-01","primaryScript":"Latn","isNoto":true}],
    "axisRegistry":[{"tag":"wdth","displayName":"Breadth"},{"tag":"wght","displayName":"Weight"},
    {"tag":"wdth","displayName":"Width"}]})");
  ASSERT_TRUE(full.has_value()) << full.error().display();
  ASSERT_EQ(full->size(), 1u);
  const GoogleFontEntry& e = full->front();
  EXPECT_EQ(e.category, "Sans Serif");
  // The variants are the keys of "fonts" and their values do not matter. Sorted by (number,
  // italic) they run (400, false), (400, true), (700, false), (700, true). The repeated "700"
  // yields one variant, although a repeated key in a family record is an error.
  EXPECT_EQ(e.variants, (std::vector<std::string>{"400", "400i", "700", "700i"}));
  // The match on "menu" is case-sensitive, so "Menu" is kept, and the rest stay in document order.
  EXPECT_EQ(e.subsets, (std::vector<std::string>{"latin", "cyrillic", "Menu"}));
  // Axis takes its values as min, default, max, while the document gives min, max, default. For
  // "wdth" the later registry row wins, giving "Width" over "Breadth", and "XOPQ" has no row, so
  // its tag serves as the name.
  EXPECT_EQ(e.axes, (std::vector<models::Axis>{{"wdth", "Width", 75, 100, 100.5f}, {"XOPQ", "XOPQ", 27, 96, 175}}));
  EXPECT_EQ(e.designers, std::vector<std::string>{"Christian Robertson"});
  EXPECT_EQ(e.popularity, 3u);
  EXPECT_EQ(e.trending, 17u);
  EXPECT_EQ(e.date_added, "2013-01-09");
  EXPECT_EQ(e.last_modified, "2024-01-01");
  EXPECT_EQ(e.primary_script, "Latn");
  EXPECT_TRUE(e.is_noto);
  EXPECT_FALSE(e.is_installed || e.installed_elsewhere || e.in_library);
}

TEST(ParseCatalog, EntriesOrderedByPopularityWithoutOneLast) {
  struct Case {
    std::vector<std::pair<std::string, unsigned>> families;  // in document order
    std::vector<std::string> expected;
  };
  // Equal positions keep document order, which needs a stable sort: A and B at 2 stay in that
  // order behind C at 1. In the third row B at 4294967295 stays between two families at 0, so the
  // largest position ranks level with having none.
  const std::vector<Case> cases = {
      {{{"A", 5}, {"B", 0}, {"C", 3}, {"D", 0}}, {"C", "A", "B", "D"}},
      {{{"A", 2}, {"B", 2}, {"C", 1}}, {"C", "A", "B"}},
      {{{"A", 0}, {"B", 4294967295u}, {"C", 0}}, {"A", "B", "C"}},
      {{}, {}},
  };
  // Builds the document by hand with an explicit popularity for each family, 0 included, so 0 is
  // read from the text here and is not the default.
  for (const Case& c : cases) {
    std::string doc = "{\"familyMetadataList\":[";
    for (std::size_t i = 0; i < c.families.size(); ++i) {
      if (i) doc += ',';
      doc += "{\"family\":\"" + c.families[i].first + "\",\"popularity\":" + std::to_string(c.families[i].second) + "}";
    }
    doc += "]}";
    auto got = parse_catalog(doc);
    ASSERT_TRUE(got.has_value()) << doc;
    EXPECT_EQ(families_of(*got), c.expected) << doc;
  }
}

TEST(VariantSortKey, Table) {
  struct Case {
    const char* key;
    std::uint32_t number;
    bool italic;
  };
  // Trailing "i" letters are all removed before the number is read: "300ii" gives 300 and italic.
  // "italic" ends in "c", so it is not italic, and its stem is no number, hence 400. A leading
  // plus and leading zeros are accepted, a minus is not. 4294967295 still fits, while 4294967296
  // overflows and falls back to 400. The last key is a digit outside ASCII and does not count as
  // one.
  const Case cases[] = {
      {"400", 400, false},        {"700i", 700, true},  {"regular", 400, false},  {"italic", 400, false},
      {"i", 400, true},           {"300ii", 300, true}, {"+300", 300, false},     {"-300", 400, false},
      {"", 400, false},           {"+", 400, false},    {"0100", 100, false},     {"4294967295i", 4294967295u, true},
      {"4294967296", 400, false}, {"1 00", 400, false}, {"\xd9\xa3", 400, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(variant_sort_key(c.key), std::make_pair(c.number, c.italic)) << c.key;
  }
}

TEST(GoogleFontEntryJson, KeysInDeclarationOrder) {
  GoogleFontEntry e;
  e.family = "Inter";
  e.category = "Sans";
  e.variants = {"400", "400i"};
  // These fractions are exact in binary floating point, so the expected text does not depend on
  // rounding.
  e.axes = {{"wght", "Weight", 100.5f, 400.25f, 900.75f}};
  e.subsets = {"latin"};
  e.designers = {"R"};
  e.popularity = 4294967295u;
  e.trending = 2;
  e.date_added = "d";
  e.last_modified = "m";
  e.primary_script = "";
  e.is_noto = false;
  // The four flags alternate from is_noto on, so swapping two neighbours in the writer changes the
  // text.
  e.is_installed = true;
  e.installed_elsewhere = false;
  e.in_library = true;
  auto text = json::to_string(e);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "{\"family\":\"Inter\",\"category\":\"Sans\",\"variants\":[\"400\",\"400i\"],"
            "\"axes\":[{\"tag\":\"wght\",\"name\":\"Weight\",\"min_value\":100.5,\"default_value\":400.25,"
            "\"max_value\":900.75}],\"subsets\":[\"latin\"],\"designers\":[\"R\"],\"popularity\":4294967295,"
            "\"trending\":2,\"date_added\":\"d\",\"last_modified\":\"m\",\"primary_script\":\"\","
            "\"is_noto\":false,\"is_installed\":true,\"installed_elsewhere\":false,\"in_library\":true}");

  // The byte 0xff cannot occur in UTF-8. The list as a whole must fail rather than carry a damaged
  // name.
  e.family = "bad \xff";
  EXPECT_FALSE(entries_to_json(std::span<const GoogleFontEntry>(&e, 1)).has_value());
}

}  // namespace
}  // namespace lumvex::google_fonts
