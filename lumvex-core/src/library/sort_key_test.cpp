/*
 * Checks the list order and the lower-casing that visible_sorted and family_key produce, using
 * faces built in memory. Each table row becomes a face whose tag travels in full_name, a field the
 * sort does not compare. After sorting, the tags alone show where every face went and which ones
 * were dropped. A second test pins family_key on its own, so a wrong key can be told apart from a
 * wrong comparison.
 */
#include "lumvex-core/library/sort_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumvex::library {
namespace {

// The defaults put rows level on everything but tag and family, so a case spells out just the
// fields that should decide its order.
struct FaceRow {
  std::string tag;
  std::string family;
  std::uint16_t width = 5;
  std::uint16_t weight = 400;
  bool italic = false;
  std::string style = "Regular";
};

struct Case {
  std::string name;
  std::vector<FaceRow> input;         // in file-cache order
  std::vector<std::string> expected;  // tags in list order
};

std::vector<std::string> sorted_tags(const std::vector<FaceRow>& rows) {
  std::vector<models::Font> faces;
  for (const FaceRow& s : rows) {
    models::Font f{};
    f.full_name = s.tag;
    f.family = s.family;
    f.width = s.width;
    f.weight = s.weight;
    f.is_italic = s.italic;
    f.style = s.style;
    faces.push_back(f);
  }
  std::vector<std::string> tags;
  for (const models::Font& f : visible_sorted(std::move(faces))) tags.push_back(f.full_name);
  return tags;
}

TEST(VisibleSorted, OrdersByFamilyKeyThenWidthWeightItalicStyle) {
  // Later sort fields are set against the expected order where a case needs it. The upright face
  // has style "Z" and the italic one "A", so comparing style before italic would reverse them. In
  // the sigma case the medial row is lighter, so equal keys would put it first.
  const std::vector<Case> cases = {
      {"case folds, prefix first",
       {{"black", "Arial Black"}, {"lower", "arial", 5, 400}, {"upper", "Arial", 5, 300}, {"ari", "Ari"}},
       {"ari", "upper", "lower", "black"}},
      {"condensed before normal whatever the weight",
       {{"normal-thin", "Fam", 5, 100}, {"cond-black", "Fam", 3, 900}},
       {"cond-black", "normal-thin"}},
      {"lighter weight first", {{"w400", "Fam", 5, 400}, {"w300", "Fam", 5, 300}}, {"w300", "w400"}},
      {"upright before italic",
       {{"italic", "Fam", 5, 400, true, "A"}, {"upright", "Fam", 5, 400, false, "Z"}},
       {"upright", "italic"}},
      {"style bytes, no folding",
       {{"lower", "Fam", 5, 400, false, "bold"}, {"upper", "Fam", 5, 400, false, "Bold"}},
       {"upper", "lower"}},
      {"ties keep cache order", {{"first", "Fam"}, {"second", "FAM"}, {"third", "fam"}}, {"first", "second", "third"}},
      // "ΟΣ" maps to "ος" (final sigma U+03C2), which sorts before the
      // literal "οσ" (U+03C3); a simple mapping would make them tie.
      {"greek final sigma",
       {{"medial", "\u03BF\u03C3", 5, 300}, {"final", "\u039F\u03A3", 5, 400}},
       {"final", "medial"}},
      // U+0130 maps to "i" + U+0307 under the full mapping.
      {"one character becomes two",
       {{"dotted", "\xC4\xB0Z"},
        {"combining",
         "i\xCC\x87"
         "a"}},
       {"combining", "dotted"}},
      {"hidden families leave, others stay",
       {{"hidden", ".SF NS Rounded"}, {"inner-dot", "SF .NS"}, {"empty", ""}},
       {"empty", "inner-dot"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sorted_tags(c.input), c.expected) << c.name;
  }
}

// Sigma is tested in both positions because its lower-case form depends on context: last in the
// word it gives U+03C2, before another letter U+03C3.
TEST(FamilyKey, FullLowerCaseMapping) {
  EXPECT_EQ(family_key("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2");  // final form
  EXPECT_EQ(family_key("\u03A3\u0391"), "\u03C3\u03B1");                          // not word-final: medial form
  EXPECT_EQ(family_key("\xC4\xB0"), "i\xCC\x87");
  EXPECT_EQ(family_key("Roboto MONO"), "roboto mono");
}

}  // namespace
}  // namespace lumvex::library
