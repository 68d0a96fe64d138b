#pragma once

// Wildcard patterns for window and web-view labels and for opener URL rules,
// matched against the whole text: "*" matches any run of characters
// (including none and including "/"), "?" any one character, "[…]" one
// character of the class ("a-z" ranges, "!" or "^" first negates, "]" first
// is literal); every other character, "\" included, matches itself.
// Case-sensitive; "/" and a leading "." are not special. Characters are
// bytes, so "?" matches one byte of a multi-byte UTF-8 sequence.
//
// Hand-written: a dozen lines of matching, where fnmatch(3) would treat "/"
// and "\" specially unless flagged and depends on the locale.

#include <expected>
#include <string>
#include <string_view>

namespace lumvex::shell {

class WildcardPattern {
 public:
  // Answers the pattern, or a description of the fault for a class left
  // open ("[a-").
  [[nodiscard]] static std::expected<WildcardPattern, std::string> parse(std::string_view text);

  // Whether the whole of `text` matches. Linear in the product of the two
  // lengths at worst; never recursive.
  [[nodiscard]] bool matches(std::string_view text) const;

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  explicit WildcardPattern(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace lumvex::shell
