/*
 * Answers character questions from ICU's property tables and trims UTF-8 views by a predicate on
 * characters. The public trimming functions hand their predicate to `trim_if` or `trim_start_if`,
 * which decode one character at a time and shrink the view while it matches. No bytes are copied,
 * so a result points into the caller's text and must not outlive it.
 */
#include "lumvex-core/util/unicode_text.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "lumvex-core/util/utf8.h"

namespace lumvex::text {

bool is_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0; }

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

CharClass char_class(char32_t c) {
  const std::uint32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  // `U_GC_L_MASK` includes Lm, so this test must precede the next; in the other order U+02B0 would
  // come out as Letter.
  if ((mask & U_GC_LM_MASK) != 0) return CharClass::ModifierLetter;
  if ((mask & U_GC_L_MASK) != 0) return CharClass::Letter;
  if ((mask & U_GC_M_MASK) != 0) return CharClass::Mark;
  if ((mask & U_GC_N_MASK) != 0) return CharClass::Number;
  if ((mask & U_GC_P_MASK) != 0) return CharClass::Punctuation;
  if ((mask & U_GC_S_MASK) != 0) return CharClass::Symbol;
  if ((mask & U_GC_Z_MASK) != 0) return CharClass::Separator;
  return CharClass::Other;
}

int specific_script(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN) {
    return -1;
  }
  return static_cast<int>(script);
}

namespace {

// The length of the last character of valid, non-empty UTF-8 text.
std::size_t last_char_length(std::string_view s) {
  // Counts back over continuation bytes (10xxxxxx): in "a\xC3\xA9" the byte A9 is one and C3 is
  // not, so n stops at 2.
  std::size_t n = 1;
  while (n < s.size() && n < 4 && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
  return n;
}

template <class Pred>
std::string_view trim_start_if(std::string_view s, Pred pred) {
  while (!s.empty()) {
    const utf8::Step st = utf8::decode(s, 0);
    if (!st.ok || !pred(st.code_point)) break;
    s.remove_prefix(st.length);
  }
  return s;
}

template <class Pred>
std::string_view trim_if(std::string_view s, Pred pred) {
  s = trim_start_if(s, pred);
  while (!s.empty()) {
    const std::size_t n = last_char_length(s);
    const utf8::Step st = utf8::decode(s, s.size() - n);
    // A length other than n means stray bytes at the end: for a blank followed by \x80, n is 2 but
    // the blank decodes with length 1, so both bytes stay.
    if (!st.ok || st.length != n || !pred(st.code_point)) break;
    s.remove_suffix(n);
  }
  return s;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) { return trim_if(text, is_white_space); }

std::string_view trim_leading_white_space(std::string_view text) { return trim_start_if(text, is_white_space); }

std::string_view trim_nul(std::string_view text) {
  return trim_if(text, [](char32_t c) { return c == 0; });
}

}  // namespace lumvex::text
