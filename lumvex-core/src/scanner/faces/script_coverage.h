#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/scanner/faces/code_set.h"
#include "lumvex-core/scanner/faces/parsed_face.h"

namespace lumvex::scanner {

// One writing system: covered when every probe character is mapped.
struct ScriptInfo {
  std::string_view name;
  std::array<char32_t, 3> probe_chars;
  std::size_t probe_count;
  std::string_view sample_text;
  std::array<std::string_view, 4> iso_tags;
  std::size_t iso_tag_count;

  std::span<const char32_t> probes() const { return {probe_chars.data(), probe_count}; }
  std::span<const std::string_view> tags() const { return {iso_tags.data(), iso_tag_count}; }
};

inline constexpr std::size_t kScriptCount = 26;
extern const std::array<ScriptInfo, kScriptCount> SCRIPTS;

// The scripts with capital and small letters.
bool is_bicameral(std::string_view script_name);

// Covered scripts as a bit mask over SCRIPTS (bit i for row i).
std::uint32_t script_mask(const ParsedFace& face);

// The names of the covered scripts, in table order; empty without a 'cmap'.
std::vector<std::string> script_coverage(const ParsedFace& face);

// One or two characters to show the face with (design languages, East Asian
// naming records, large glyph sets, the scripts, then the mapped characters;
// "Aa" when nothing else decides).
std::string sample_text(const ParsedFace& face, std::span<const std::string> scripts, std::uint16_t glyph_count);

// The same, the listing of the character map spending no more than `work`
// steps (and at most 2^24); the steps it spent are taken off `work`.
std::string sample_text(const ParsedFace& face, std::span<const std::string> scripts, std::uint16_t glyph_count,
                        std::uint64_t& work);

// The sample of the script of that name, nothing for any other name.
std::optional<std::string_view> sample_for_script(std::string_view name);

// The character-map predicates of the sample rule, in the order they are tried.
bool is_alphabetic_above_basic(char32_t c);    // Alphabetic and U+0370 or above
bool is_alphabetic_char(char32_t c);           // Alphabetic
bool is_not_ascii_punct_or_digit(char32_t c);  // neither ASCII punctuation nor an ASCII digit
bool is_any_char(char32_t c);                  // always
using CharPredicate = bool (*)(char32_t);

// The first one or two mapped codes (in code order) that are visible and
// satisfy the predicate, as text; nothing when none does. Surrogates,
// invisible characters and marks never count.
std::optional<std::string> first_mapped_chars(const sfnt::CodeSet& codes, CharPredicate predicate);

// Control characters, white space, combining marks and other invisible
// characters that make no sample.
bool is_invisible_or_mark(char32_t c);

}  // namespace lumvex::scanner
