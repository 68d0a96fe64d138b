#include "shell/context/wildcard.h"

#include <optional>

namespace lumvex::shell {
namespace {

// The end of the class that opens at `open` (the index after its "]"), or
// nothing when it is left open.
std::optional<std::size_t> class_end(std::string_view pattern, std::size_t open) {
  std::size_t i = open + 1;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) ++i;
  if (i < pattern.size() && pattern[i] == ']') ++i;  // a "]" first is a member
  while (i < pattern.size() && pattern[i] != ']') ++i;
  if (i >= pattern.size()) return std::nullopt;
  return i + 1;
}

bool class_matches(std::string_view body, unsigned char c) {
  bool negated = false;
  std::size_t i = 0;
  if (i < body.size() && (body[i] == '!' || body[i] == '^')) {
    negated = true;
    ++i;
  }
  bool found = false;
  while (i < body.size()) {
    const auto low = static_cast<unsigned char>(body[i]);
    if (i + 2 < body.size() && body[i + 1] == '-') {  // a "-" first or last is a member
      const auto high = static_cast<unsigned char>(body[i + 2]);
      if (low <= c && c <= high) found = true;
      i += 3;
    } else {
      if (low == c) found = true;
      ++i;
    }
  }
  return found != negated;
}

// Matches one character at pattern[p]; answers the pattern index after the
// token, or nothing when the character does not match. Never called on "*".
std::optional<std::size_t> match_one(std::string_view pattern, std::size_t p, unsigned char c) {
  if (pattern[p] == '?') return p + 1;
  if (pattern[p] == '[') {
    const std::size_t end = *class_end(pattern, p);  // parse() saw every class closed
    if (!class_matches(pattern.substr(p + 1, end - p - 2), c)) return std::nullopt;
    return end;
  }
  if (static_cast<unsigned char>(pattern[p]) != c) return std::nullopt;
  return p + 1;
}

}  // namespace

std::expected<WildcardPattern, std::string> WildcardPattern::parse(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '[') {
      auto end = class_end(text, i);
      if (!end) return std::unexpected("pattern \"" + std::string(text) + "\": a class is not closed");
      i = *end;
    } else {
      ++i;
    }
  }
  return WildcardPattern(std::string(text));
}

bool WildcardPattern::matches(std::string_view text) const {
  // The usual greedy match with one back-up point: on a mismatch, the last
  // "*" takes one more character. Every token other than "*" consumes
  // exactly one character, which is what makes one back-up point enough.
  const std::string_view pattern = text_;
  std::size_t p = 0;
  std::size_t t = 0;
  std::optional<std::size_t> star_p;
  std::size_t star_t = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = ++p;
      star_t = t;
      continue;
    }
    if (p < pattern.size()) {
      if (auto next = match_one(pattern, p, static_cast<unsigned char>(text[t]))) {
        p = *next;
        ++t;
        continue;
      }
    }
    if (!star_p) return false;
    p = *star_p;
    t = ++star_t;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace lumvex::shell
