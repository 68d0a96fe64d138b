/*
 * Pins the exact wording of error texts: what display gives for the variants, which errors have a
 * source, how quote_path escapes different kinds of characters, and the shape of debug. The longer
 * tests run through a table of inputs and expected strings. The paths are only text here and no
 * file is opened. The operating-system messages come from the C library, so those expectations
 * need its English wording.
 */
#include "lumvex-core/error/core_error.h"

#include <gtest/gtest.h>

namespace lumvex {
namespace {

TEST(CoreErrorDisplay, EveryVariant) {
  struct Case {
    CoreError error;
    std::string text;
  };
  const Case cases[] = {
      {CoreError::io_errno("/Users/a/Library/Fonts/x.ttf", 2),
       "I/O error at \"/Users/a/Library/Fonts/x.ttf\": No such file or directory (os error 2)"},
      {CoreError::font_parse("/f/a.otf", "Unsupported or corrupt font file"),
       "Failed to parse font file \"/f/a.otf\": Unsupported or corrupt font file"},
      {CoreError::activation("/f/a.otf", "denied"), "Font activation failed for \"/f/a.otf\": denied"},
      {CoreError::database(DatabaseError{1, "no such table: fonts"}), "Database error: no such table: fonts"},
      {CoreError::serialization(json::Error::at("trailing characters", 1, 5)),
       "Serialization error: trailing characters at line 1 column 5"},
      {CoreError::serialization(json::Error::plain("path contains invalid UTF-8 characters")),
       "Serialization error: path contains invalid UTF-8 characters"},
      {CoreError::not_found("Collection \"x\" {}"), "Not found: Collection \"x\" {}"},
      {CoreError::network("timed out"), "Network error: timed out"},
      {CoreError::invalid_input("Collection name cannot be empty"), "Collection name cannot be empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

// An optional equals a string only when it holds a value, so the first three checks also prove
// that a source is present. The last three take samples of the kinds that answer nothing.
TEST(CoreErrorSource, OnlyWrappedErrorsHaveOne) {
  EXPECT_EQ(CoreError::io_errno("/x", 13).source(), "Permission denied (os error 13)");
  EXPECT_EQ(CoreError::database(DatabaseError{5, "database is locked"}).source(), "database is locked");
  EXPECT_EQ(CoreError::serialization(json::Error::plain("m")).source(), "m");
  EXPECT_FALSE(CoreError::font_parse("/x", "r").source().has_value());
  EXPECT_FALSE(CoreError::not_found("x").source().has_value());
  EXPECT_FALSE(CoreError::invalid_input("x").source().has_value());
}

// Rows come in contrasting pairs: "e" with a combining accent is escaped while the precomposed
// letter stays, and the no-break space is escaped while the plain one stays.
TEST(QuotePath, EscapesAsUsersShouldSeeThem) {
  struct Case {
    std::string bytes;
    std::string quoted;
  };
  // Some literals are split before a "b" because a hex escape takes in all hex digits that follow,
  // so "\xFEb" would be read as one number. The string with a NUL inside is given its length, 5,
  // or it would end after "nul".
  const Case cases[] = {
      {"/a/b.ttf", "\"/a/b.ttf\""},
      {"/a/it's \"x\\y\".ttf", "\"/a/it's \\\"x\\\\y\\\".ttf\""},
      {"tab\there\rcr\nnl", "\"tab\\there\\rcr\\nnl\""},
      {std::string("nul\0x", 5), "\"nul\\0x\""},
      {"e\xCC\x81", "\"e\\u{301}\""},  // combining acute accent
      {"\xC3\xA9", "\"\xC3\xA9\""},    // precomposed é unchanged
      {"a\xFF\xFE"
       "b",
       "\"a\\xFF\\xFEb\""},  // bytes that are not UTF-8
      {"\xE2\x82"
       "b",
       "\"\\xE2\\x82b\""},  // a truncated sequence
      {"a\xC2\xA0"
       "b",
       "\"a\\u{a0}b\""},                  // no-break space (Zs)
      {"a b", "\"a b\""},                 // the plain space stays
      {"\xE2\x80\x8B", "\"\\u{200b}\""},  // zero width space (Cf)
      {"\x7F", "\"\\u{7f}\""},            // DEL (Cc)
      {"\xEE\x80\x80", "\"\\u{e000}\""},  // private use (Co)
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "\"a\\u{2028}b\\u{2029}\""},                  // line and paragraph separators
      {"\xE3\x80\x80", "\"\\u{3000}\""},             // ideographic space (Zs)
      {"\xCD\xB8", "\"\\u{378}\""},                  // unassigned (Cn)
      {"\xF3\xA0\x80\x81", "\"\\u{e0001}\""},        // language tag (Cf)
      {"a\xE2\x83\x9D", "\"a\\u{20dd}\""},           // enclosing circle (Me, extends)
      {"\xE2\x80\x8C", "\"\\u{200c}\""},             // zero width non-joiner (extends)
      {"\x1B[0m", "\"\\u{1b}[0m\""},                 // escape (Cc)
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},          // U+FFFD is an ordinary character
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // emoji unchanged
      {"\xED\xA0\x80", "\"\\xED\\xA0\\x80\""},       // an encoded surrogate is three bad bytes
      {"\xF0\x9F\x98", "\"\\xF0\\x9F\\x98\""},       // a truncated four-byte sequence
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\"\xE6\x97\xA5\xE6\x9C\xAC\""},
  };
  // The expected text is added to the message to show which row failed.
  for (const Case& c : cases) EXPECT_EQ(quote_path(c.bytes), c.quoted) << c.quoted;
}

TEST(CoreErrorDebug, NamesVariantAndFields) {
  EXPECT_EQ(CoreError::font_parse("/a", "bad \"x\"").debug(), "FontParse { path: \"/a\", reason: \"bad \\\"x\\\"\" }");
  EXPECT_EQ(CoreError::not_found("c").debug(), "NotFound(\"c\")");
  // Checks only the beginning, since the rest holds the C library's message.
  EXPECT_NE(CoreError::io_errno("/a", 2).debug().find("Io { path: \"/a\""), std::string::npos);
}

}  // namespace
}  // namespace lumvex
