#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumvex::utf8 {

// One step of decoding: either a well-formed character of `length` bytes, or
// an ill-formed part of `length` bytes (the maximal subpart of the Unicode
// standard, so that lossy decoding replaces exactly what it should).
struct Step {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool ok = false;
};

// Decodes at `pos`, which must be before the end of `bytes`.
Step decode(std::string_view bytes, std::size_t pos);

bool is_valid(std::string_view bytes);

// The text with one U+FFFD in place of every maximal ill-formed subpart.
std::string lossy(std::string_view bytes);

// Appends the UTF-8 form of a scalar value (surrogates and values past
// U+10FFFF become U+FFFD).
void append(std::string& out, char32_t code_point);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t count_chars(std::string_view text);

// The first `max_chars` scalar values of valid UTF-8 text.
std::string_view take_chars(std::string_view text, std::size_t max_chars);

// UTF-16 big-endian text (font naming records) as UTF-8. The strict form
// answers nothing for an odd length or an unpaired surrogate; the lossy form
// puts U+FFFD in place of each unpaired surrogate and ignores an odd last
// byte.
std::optional<std::string> from_utf16be(std::span<const std::uint8_t> bytes);
std::string from_utf16be_lossy(std::span<const std::uint8_t> bytes);

}  // namespace lumvex::utf8
