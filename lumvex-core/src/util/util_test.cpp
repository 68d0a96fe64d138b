/*
 * Checks the UTF-8 and UTF-16 helpers, the identifier's text forms, path comparison and the choice
 * of the home folder against fixed inputs. Larger sets of cases are tables run through one loop,
 * which names the failing input. The path tests also hold `equal`, `normalize` and `Hash` to one
 * another, because a `PathSet` finds a path only when equal paths hash alike. They work on text
 * alone, so the folders they name need not exist.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/util/home.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/utf8.h"
#include "lumvex-core/util/uuid.h"

namespace lumvex {
namespace {

TEST(Utf8Lossy, ReplacesMaximalSubparts) {
  EXPECT_EQ(utf8::lossy("abc"), "abc");
  EXPECT_EQ(utf8::lossy("\xFF\xFE"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // two stray bytes: two U+FFFD
  // E2 82 begins a three-byte character, so both bytes form one subpart; the x cannot continue it
  // and is kept.
  EXPECT_EQ(utf8::lossy("\xE2\x82x"), "\xEF\xBF\xBDx");            // truncated sequence: one
  EXPECT_EQ(utf8::lossy("\xF0\x9F\x98"), "\xEF\xBF\xBD");
  // After ED only 80 to 9F may follow, so A0 does not join it and each of the three bytes is
  // replaced alone.
  EXPECT_EQ(utf8::lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate: each byte
  EXPECT_EQ(utf8::lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
  // F4 8F BF BF is U+10FFFF, the last code point; a second byte of 90 after F4 already goes beyond
  // it.
  EXPECT_FALSE(utf8::is_valid("\xF4\x90\x80\x80"));                                // past U+10FFFF
  EXPECT_TRUE(utf8::is_valid("\xF4\x8F\xBF\xBF"));
}

TEST(Utf8Chars, CountsAndCutsScalarValues) {
  EXPECT_EQ(utf8::count_chars("a\xC3\xA9\xE6\x97\xA5"), 3u);
  // The cut counts characters, not bytes: two characters here are three bytes, and the two-byte
  // one stays whole.
  EXPECT_EQ(utf8::take_chars("a\xC3\xA9\xE6\x97\xA5", 2), "a\xC3\xA9");
  EXPECT_EQ(utf8::take_chars("ab", 5), "ab");
  EXPECT_EQ(utf8::take_chars("ab", 0), "");
}

TEST(UuidText, ParsesStandardFormsAndWritesLowerCase) {
  const std::string canonical = "95d56e4a-2908-534c-800d-e7fedd29ecc5";
  for (const std::string& text :
       {canonical, std::string("95D56E4A-2908-534C-800D-E7FEDD29ECC5"), std::string("95d56e4a2908534c800de7fedd29ecc5"),
        "{" + canonical + "}", "urn:uuid:" + canonical, "URN:UUID:" + canonical}) {
    auto u = Uuid::parse(text);
    ASSERT_TRUE(u.has_value()) << text;
    // Whatever form was read, the text written is the hyphenated lower-case one, so it can serve
    // as the single spelling of an identifier.
    EXPECT_EQ(u->to_string(), canonical);
  }
  // Near misses: a digit too few, a last character that is not hex, a wrong separator, a brace
  // left open, and wrappers around the wrong form or around nothing.
  for (const char* text : {"", "95d56e4a-2908-534c-800d-e7fedd29ecc", "95d56e4a-2908-534c-800d-e7fedd29eccz",
                           "95d56e4a+2908-534c-800d-e7fedd29ecc5", "{95d56e4a-2908-534c-800d-e7fedd29ecc5",
                           // braces and the URN prefix wrap only the hyphenated form
                           "{95d56e4a2908534c800de7fedd29ecc5}", "urn:uuid:95d56e4a2908534c800de7fedd29ecc5",
                           "urn:uuid:{95d56e4a-2908-534c-800d-e7fedd29ecc5}", "{}", "urn:uuid:"}) {
    EXPECT_FALSE(Uuid::parse(text).has_value()) << text;
  }
}

TEST(UuidRandom, IsVersion4AndDistinct) {
  const Uuid a = Uuid::v4();
  const Uuid b = Uuid::v4();
  EXPECT_NE(a, b);
  // The version is the high half of byte 6; the variant is the top two bits of byte 8, binary 10,
  // so that byte lies between 0x80 and 0xBF.
  EXPECT_EQ(a.bytes[6] >> 4, 4);
  EXPECT_EQ(a.bytes[8] & 0xC0, 0x80);
}

TEST(Paths, ComparesComponentWise) {
  EXPECT_EQ(paths::normalize("/a//b/./c/"), "/a/b/c");
  EXPECT_EQ(paths::normalize("/"), "/");
  EXPECT_EQ(paths::normalize("//"), "/");
  EXPECT_EQ(paths::normalize("./a/./b"), "./a/b");
  // ".." stays, since a may be a symbolic link and dropping "a/.." could then name another file.
  EXPECT_EQ(paths::normalize("a/../b"), "a/../b");
  EXPECT_TRUE(paths::equal("/a/b/", "/a//b"));
  EXPECT_FALSE(paths::equal("/a/b", "/a/B"));
  EXPECT_FALSE(paths::equal("/a/b", "a/b"));
  // The first text is hashed through `normalize` as a string, the second directly as a view; the
  // standard library gives both the same hash for the same characters.
  EXPECT_EQ(paths::Hash{}("/a//b/"), paths::Hash{}("/a/b"));
}

TEST(Paths, LiesUnderWholeComponents) {
  EXPECT_TRUE(paths::lies_under("/a/Google Fonts/x.ttf", "/a/Google Fonts"));
  EXPECT_TRUE(paths::lies_under("/a/Google Fonts", "/a/Google Fonts/"));
  // The folder's text is a prefix here, but the next character is a blank and not "/", so the
  // component differs.
  EXPECT_FALSE(paths::lies_under("/a/Google Fonts 2/x.ttf", "/a/Google Fonts"));
  EXPECT_TRUE(paths::lies_under("/usr/share/fonts/truetype/x.ttf", "/usr/share/fonts/"));
  EXPECT_FALSE(paths::lies_under("/usr/share/fonts2/x.ttf", "/usr/share/fonts"));
  EXPECT_FALSE(paths::lies_under("/usr", "/usr/share"));
  // The root ends in its own separator, so no further "/" is looked for after the prefix.
  EXPECT_TRUE(paths::lies_under("/x", "/"));
}

// Texts already in normal form are compared as they stand; every answer must
// be the component-wise one, whichever spelling each side has.
TEST(Paths, NormalAndOtherSpellingsGiveTheComponentWiseAnswers) {
  struct Case {
    const char* path;
    const char* folder;
    bool equal;
    bool under;
  };
  // The rows mix normal and other spellings to reach both the text comparison and the component
  // one. For "/" and "/." the dot is dropped after the root, while in "./a" it is the first
  // component and counts.
  const std::vector<Case> cases = {
      {"/a/b", "/a/b", true, true},
      {"/a/b", "/a//b/", true, true},
      {"/a/./b", "/a/b", true, true},
      {"/a/b/.", "/a/b", true, true},
      {"/a/bc", "/a/b", false, false},
      {"/a/b/c", "/a/b", false, true},
      {"/a/b/c", "/a/b/", false, true},
      {"/a//b/c", "/a/b", false, true},
      {"/a", "/", false, true},
      {"/", "//", true, true},
      {"/", "/.", true, true},
      {"a/b", "/a", false, false},
      {"/a/b", "a", false, false},
      {"./a", ".", false, true},
      {".a", ".", false, false},
      {"a/b", "a", false, true},
      {"a/b", "", false, true},  // no components: a prefix of every path
      {"", "", true, true},
      {"/a/b", "/a/b/c", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " | " + c.folder);
    EXPECT_EQ(paths::equal(c.path, c.folder), c.equal);
    EXPECT_EQ(paths::equal(c.folder, c.path), c.equal);
    // Checked one way only, as containment is not symmetric: "/a/b/c" lies under "/a/b", but not
    // the reverse.
    EXPECT_EQ(paths::lies_under(c.path, c.folder), c.under);
    EXPECT_EQ(paths::normalize(c.path) == paths::normalize(c.folder), c.equal);
    // Unequal paths may share a hash, so only equal rows are held to this.
    if (c.equal) {
      EXPECT_EQ(paths::Hash{}(c.path), paths::Hash{}(c.folder));
    }
  }
  const paths::PathSet set = {"/usr/share/fonts/x.ttf", "/opt//f/y.otf"};
  EXPECT_TRUE(set.contains("/usr/share//fonts/./x.ttf"));
  EXPECT_TRUE(set.contains("/opt/f/y.otf"));
  EXPECT_FALSE(set.contains("/opt/f/y.otf2"));
}

TEST(UserHomeDir, PrefersAnAbsoluteHomeVariableAndIgnoresEmptyOrRelativeValues) {
  struct Case {
    paths::HomeSources sources;
    std::optional<std::string> expected;
  };
  // {user database, HOME}: HOME when absolute, then the user database.
  const std::vector<Case> cases = {
      {{"/home/ann", "/elsewhere"}, "/elsewhere"},
      {{"/home/ann", ""}, "/home/ann"},
      {{"/home/ann", "relative/home"}, "/home/ann"},
      {{"/home/ann", std::nullopt}, "/home/ann"},
      {{"", "/env/home"}, "/env/home"},
      {{std::nullopt, "/env/home"}, "/env/home"},
      {{"relative/home", "/env/home"}, "/env/home"},
      {{"relative/home", std::nullopt}, std::nullopt},
      {{std::nullopt, ""}, std::nullopt},
      {{std::nullopt, "relative"}, std::nullopt},
      {{"", ""}, std::nullopt},
      {{std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto home = paths::user_home_dir(c.sources);
    ASSERT_EQ(home.has_value(), c.expected.has_value())
        << c.sources.user_database.value_or("(none)") << " / " << c.sources.environment.value_or("(none)");
    // The assertion above leaves the test on a mismatch, so `expected` has a value whenever `home`
    // does.
    if (home) {
      EXPECT_EQ(home->native(), *c.expected);
    }
  }
}

TEST(LastComponent, SkipsTrailingSeparatorsAndDotComponents) {
  // "a/b.ttf/./" loses "/" and then "/." before the last component is taken; "." alone has no
  // separator before it and stays.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b.ttf", "b.ttf"},
      {"a/b.ttf/", "b.ttf"},
      {"a/b.ttf/.", "b.ttf"},
      {"a/b.ttf/./", "b.ttf"},
      {"b.ttf", "b.ttf"},
      {"/", ""},
      {"", ""},
      {"/.", ""},
      {"a/..", ".."},
      {".", "."},
      {"//", ""},
  };
  for (const auto& [path, last] : cases) EXPECT_EQ(paths::last_component(path), last) << path;
}

TEST(Utf16, StrictFailsOnUnpairedSurrogatesAndLossyReplacesThem) {
  using B = std::vector<std::uint8_t>;
  // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
  EXPECT_EQ(utf8::from_utf16be(B{0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}), "A\U0001F600");
  EXPECT_EQ(utf8::from_utf16be_lossy(B{0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}), "A\U0001F600");
  // In turn: a low surrogate alone, a high one at the end, a high one before an ordinary letter,
  // and an odd length.
  for (const B& bad : {B{0xDC, 0x00}, B{0xD8, 0x3D}, B{0xD8, 0x3D, 0x00, 0x41}, B{0x00, 0x41, 0x00}}) {
    EXPECT_EQ(utf8::from_utf16be(bad), std::nullopt);
  }
  EXPECT_EQ(utf8::from_utf16be_lossy(B{0xDC, 0x00, 0x00, 0x41}), "\uFFFDA");
  // The unit after an unpaired high surrogate is still read on its own, so the A is not lost.
  EXPECT_EQ(utf8::from_utf16be_lossy(B{0xD8, 0x3D, 0x00, 0x41}), "\uFFFDA");
  EXPECT_EQ(utf8::from_utf16be_lossy(B{0x00, 0x41, 0xD8, 0x3D}), "A\uFFFD");
  EXPECT_EQ(utf8::from_utf16be_lossy(B{0x00, 0x41, 0x00}), "A");
}

}  // namespace
}  // namespace lumvex
