#pragma once

#include <string>
#include <string_view>

namespace lumvex::scanner::text {

// Unicode properties used by the face reader.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);

// Valid UTF-8 text without characters of the White_Space property at either end.
std::string_view trim_white_space(std::string_view text);

// Valid UTF-8 text without U+0000 at either end.
std::string_view trim_nul(std::string_view text);

}  // namespace lumvex::scanner::text
