#pragma once

#include <string>
#include <string_view>

namespace lumvex::text {

// Unicode properties (ICU) and trimming by them, for every module.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);

// The major class of a character's general category (L, M, N, P, S, Z, C),
// modifier letters (Lm) apart from the other letters.
enum class CharClass { Letter, ModifierLetter, Mark, Number, Punctuation, Symbol, Separator, Other };
CharClass char_class(char32_t c);

// The script a character belongs to (its ICU script code), or -1 for
// characters that several scripts share (Common, Inherited) and unassigned
// ones.
int specific_script(char32_t c);

// Valid UTF-8 text without characters of the White_Space property at either
// end. Trimming stops at an ill-formed sequence.
std::string_view trim_white_space(std::string_view text);
// The same at the start only.
std::string_view trim_leading_white_space(std::string_view text);

// Valid UTF-8 text without U+0000 at either end.
std::string_view trim_nul(std::string_view text);

}  // namespace lumvex::text
