/*
 * Checks WildcardPattern through its public calls, `parse` and then `matches`. A table pairs
 * patterns with texts and the expected answer, a short list holds patterns that must fail to
 * parse, and a long text shows that several stars stay affordable.
 */
#include "shell/context/wildcard.h"

#include <gtest/gtest.h>

namespace lumvex::shell {
namespace {

TEST(WildcardPattern, MatchesTheWholeText) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // In "a*b" against "a/x/bc" the pattern is used up at the "b" while "c" is left, so the star
  // takes the "b" too; "c" then fails against "b" and the text ends with the pattern unfinished.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"main", "", false},
      {"", "", true},
      {"*", "", true},
      {"*", "anything/at/all", true},
      {"a*b", "ab", true},
      {"a*b", "a/x/b", true},
      {"a*b", "a/x/bc", false},
      {"a*b*c", "abxbxc", true},
      {"a*b*c", "abxbx", false},
      {"**", "x", true},
      {"?", "x", true},
      {"?", "", false},
      {"?", "xy", false},
      {"a?c", "a/c", true},
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "Bx", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "a", false},
      {"[^a]", "b", true},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {".*", ".hidden", true},
      {"*.js", ".js", true},
      {"a\\*", "a\\b", true},  // the backslash is an ordinary character
      {"a\\*", "a*", false},
      {"https://fonts.google.com/*", "https://fonts.google.com/", true},
      {"https://fonts.google.com/*", "https://fonts.google.com", false},
      {"https://fonts.google.com/*", "https://fonts.google.com/specimen/Inter", true},
      {"https://fonts.google.com/*", "HTTPS://fonts.google.com/specimen/Inter", false},
      {"*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    auto pattern = WildcardPattern::parse(c.pattern);
    // Stops here on a parse failure, since the next line reads the value inside `pattern`.
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ(pattern->matches(c.text), c.matches);
  }
}

TEST(WildcardPattern, AClassLeftOpenDoesNotParse) {
  // "[]" counts as open because a "]" in first place is a member, which leaves nothing to close
  // the class.
  for (const char* bad : {"[", "[a-", "x[!", "[]", "a[b"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(WildcardPattern::parse(bad).has_value());
  }
}

TEST(WildcardPattern, ManyStarsDoNotBacktrackExponentially) {
  // One back-up point: a long text costs at most length × pattern length.
  const std::string text(100'000, 'a');
  // The first three characters satisfy the three "a" tokens; after that the last star moves on one
  // character per mismatch with "b", so the other 99,997 cost one retry each.
  auto pattern = WildcardPattern::parse("*a*a*a*b");
  ASSERT_TRUE(pattern.has_value());
  EXPECT_FALSE(pattern->matches(text));
  EXPECT_TRUE(WildcardPattern::parse("*a*a*a*")->matches(text));
}

}  // namespace
}  // namespace lumvex::shell
