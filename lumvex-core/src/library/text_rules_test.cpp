/*
 * Pins the limits and error texts of the collection text rules. Inputs sit just around the limits
 * and use multi-byte letters, so counting bytes instead of characters would fail. Refusals are
 * checked by kind as well as by message.
 */
#include "lumvex-core/library/text_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "lumvex-core/util/utf8.h"

namespace lumvex::library {
namespace {

std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.append(unit);
  return out;
}

TEST(CleanName, TrimsThenCutsByCharacters) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string a119 = repeat("a", 119);
  // The fourth row shows the order of the two steps. Its input is 119 letters, a blank and "tail";
  // trimming finds nothing at the ends, the cut keeps 120 characters, and the blank is now last.
  // Trimming after the cut would give 119. The last row shows that white space inside a name is
  // left alone, even a no-break space.
  const std::vector<Case> cases = {
      {"  Display\t\n", "Display"},
      {"\u3000Display\u00A0", "Display"},  // Unicode white space, not only ASCII
      {repeat("x", 121), repeat("x", 120)},
      {a119 + " tail", a119 + " "},                    // the 120th character is a blank and stays
      {repeat("\u00E9", 130), repeat("\u00E9", 120)},  // 240 bytes, 120 letters
      {"In\u00A0between", "In\u00A0between"},
  };
  for (const Case& c : cases) {
    auto got = clean_name(c.input);
    ASSERT_TRUE(got.has_value()) << c.input;
    EXPECT_EQ(*got, c.expected) << c.input;
    EXPECT_LE(utf8::count_chars(*got), kMaxNameChars);
  }
}

TEST(CleanName, RefusesBlankNames) {
  // Covers no input at all, ASCII blanks and a Unicode space, which all end up empty after
  // trimming and take the same refusal.
  for (const std::string blank : {"", "   ", "\t\n\u2003"}) {
    auto got = clean_name(blank);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), CoreError::Kind::InvalidInput);
    EXPECT_EQ(got.error().display(), "Collection name cannot be empty");
  }
}

TEST(CleanRules, KeepsFieldOpOrderAndCutsValues) {
  using models::SmartField;
  using models::SmartOp;
  // One rule per outcome: trimmed to "400", blank but kept with an empty value, and cut from 250
  // letters to 200, which is 400 bytes of UTF-8.
  std::vector<models::SmartRule> rules = {
      {SmartField::Weight, SmartOp::GreaterThan, " 400 "},
      {SmartField::Family, SmartOp::Contains, "   "},
      {SmartField::Designer, SmartOp::BeginsWith, repeat("\u00FC", 250)},
  };
  auto got = clean_rules(rules);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 3u);
  EXPECT_EQ((*got)[0], (models::SmartRule{SmartField::Weight, SmartOp::GreaterThan, "400"}));
  EXPECT_EQ((*got)[1], (models::SmartRule{SmartField::Family, SmartOp::Contains, ""}));
  EXPECT_EQ((*got)[2].field, SmartField::Designer);
  EXPECT_EQ((*got)[2].op, SmartOp::BeginsWith);
  EXPECT_EQ((*got)[2].value, repeat("\u00FC", 200));

  auto empty = clean_rules({});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().text(), "A smart collection needs at least one rule");
  EXPECT_EQ(empty.error().kind(), CoreError::Kind::InvalidInput);
}

TEST(ShortReason, ActivationGivesReasonOthersTheirDisplay) {
  const CoreError activation = CoreError::activation("/x/a.ttf", "Font file does not exist");
  EXPECT_EQ(short_reason(activation), "Font file does not exist");
  // Makes sure the two texts really differ for an activation error; if they were equal, the check
  // above would pass whichever one short_reason returned.
  EXPECT_NE(activation.display(), short_reason(activation));

  const CoreError db = CoreError::database({1, "disk I/O error"});
  EXPECT_EQ(short_reason(db), db.display());
  const CoreError io = CoreError::io_errno("/x/a.ttf", 2);
  EXPECT_EQ(short_reason(io), io.display());
}

}  // namespace
}  // namespace lumvex::library
