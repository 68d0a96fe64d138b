// Preview subsets of real Debian fonts, read at test time, and of damaged ones.
#include "app/commands/face_subset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/commands/testing/glyph_map.h"
#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::commands {
namespace {

const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> dejavu() {
  const std::string text = lumvex::testkit::read_file(kDejaVuSans);
  return {text.begin(), text.end()};
}

using testkit::maps;

TEST(SubsetFace, ADejaVuSubsetHoldsTheSampleGlyphsOnlyAndKeepsItsNames) {
  const std::vector<std::uint8_t> whole = dejavu();
  // A Latin pair, an accented letter, Cyrillic and an arrow; two characters
  // the face lacks (a CJK ideograph, an emoji) are left out, not failed.
  const auto cut = subset_face(whole, "Aaé Бб→漢😀");
  ASSERT_TRUE(cut.has_value()) << cut.error();
  EXPECT_LT(cut->size() * 20, whole.size()) << cut->size() << " of " << whole.size();
  EXPECT_EQ(maps(*cut, U"AaéБб→ "), std::vector<bool>(7, true));
  EXPECT_EQ(maps(*cut, U"ZzЖ漢"), std::vector<bool>(4, false));
  EXPECT_EQ(maps(whole, U"Zz"), std::vector<bool>(2, true));

  const auto back = scanner::read_faces(*cut, kDejaVuSans, models::FontSource::System, cut->size());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].family, "DejaVu Sans");
  EXPECT_EQ(back[0].style, "Book");
}

TEST(SubsetFace, DamagedFontsFailWithTheirText) {
  const std::vector<std::uint8_t> whole = dejavu();
  const std::vector<std::uint8_t> head(whole.begin(), whole.begin() + 2000);
  // An sfnt header whose one table lies far past the end of the file.
  const std::vector<std::uint8_t> past_end = {0,   1,   0, 0, 0, 1, 0,    16,   0,    0,    0, 0, 'c', 'm',
                                              'a', 'p', 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xf0, 0, 0, 1,   0};
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* text;
  } cases[] = {
      {"empty", {}, "the face cannot be subset: the font is empty"},
      {"not a font",
       {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
       "the face cannot be subset: not a font HarfBuzz can read"},
      {"cut short", head, "the face cannot be subset: the font has no glyphs"},
      {"table past the end", past_end, "the face cannot be subset: the font has no glyphs"},
  };
  for (const auto& c : cases) {
    const auto cut = subset_face(c.bytes, "Aa");
    ASSERT_FALSE(cut.has_value()) << c.what;
    EXPECT_EQ(cut.error(), c.text) << c.what;
  }
}

// Damaged copies of a real font: every answer is a font or a failure text,
// never a crash or a hang (run under the sanitizers by the test command).
TEST(SubsetFace, MutatedFontsNeverCrash) {
  const std::vector<std::uint8_t> whole = dejavu();
  std::mt19937 random(20270103);
  int made = 0;
  for (int round = 0; round < 150; ++round) {
    std::vector<std::uint8_t> bytes = whole;
    // Damage the table directory and the first tables most, where a bad
    // offset or length does the most harm.
    const std::size_t span = round % 3 == 0 ? bytes.size() : 4096;
    for (int n = 0; n < 1 + round % 16; ++n) bytes[random() % span] = static_cast<std::uint8_t>(random());
    if (round % 5 == 0) bytes.resize(random() % bytes.size());
    const auto cut = subset_face(bytes, "Hamburgefonstiv Бб→");
    if (cut) {
      EXPECT_FALSE(cut->empty());
      ++made;
    } else {
      EXPECT_EQ(cut.error().rfind("the face cannot be subset: ", 0), 0u) << cut.error();
    }
  }
  // Some copies are damaged only where the subset does not look.
  EXPECT_GT(made, 0);
}

TEST(SubsetText, ReadsOneToTheLimitOfCharacters) {
  const std::string limit(kMaxSubsetTextChars, 'a');
  std::string multi;
  for (std::size_t i = 0; i < kMaxSubsetTextChars; ++i) multi += "漢";
  const struct {
    std::string json;
    std::string read;  // empty: refused with `error`
    std::string error;
  } cases[] = {
      {"\"Aa\"", "Aa", ""},
      {"\"" + limit + "\"", limit, ""},
      // The limit counts characters, not bytes.
      {"\"" + multi + "\"", multi, ""},
      {"\"" + limit + "b\"", "", "text is longer than 256 characters"},
      {"\"" + multi + "漢\"", "", "text is longer than 256 characters"},
      {"\"\"", "", "text is empty"},
      {"7", "", "invalid type: integer `7`, expected a string"},
      {"null", "", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    const auto value = json::parse(c.json);
    ASSERT_TRUE(value.has_value()) << c.json;
    const auto read = read_subset_text(*value);
    if (c.read.empty()) {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    } else {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      EXPECT_EQ(*read, c.read);
    }
  }
}

}  // namespace
}  // namespace lumvex::commands
