#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/font.h"

namespace lumvex::scanner {

// Reads every face of one font file: names, weight, width, flags, axes,
// scripts and sample text. Collections ("ttcf") give one face per readable
// entry, numbered by their position in the collection. When no face reads,
// the operating system's description of the file is asked; a WOFF or WOFF2
// file that nothing reads still gives one placeholder face named after its
// stem. Fails with Io when the file cannot be opened or is not a regular file,
// and with FontParse ("Unsupported or corrupt font file") when nothing yields
// a face. Safe on hostile files: every read is bounds-checked, nothing is
// memory-mapped, only the tables the reader needs are read, and the work
// one file may cost is bounded (faces past that allowance are left out).
Result<std::vector<models::Font>> parse_font_file(const std::filesystem::path& path,
                                                  models::FontSource source);

// The record every face starts from (family empty, style "Regular", weight
// 400, width 5, scripts ["latin"], sample "Aa", active, protected when the
// path lies in the system font folder).
models::Font base_font(const std::filesystem::path& path, std::uint32_t face_index,
                       models::FontSource source, std::uint64_t file_size);

// The weight a style name suggests ("Extra Light" 200 … "Black" 900; 400
// when no weight word occurs).
std::uint16_t weight_from_style(std::string_view style);

// Whether a style name says italic or oblique.
bool is_italic_style(std::string_view style);

// The byte-level part of parse_font_file: every face the table reader can
// read from `data` (no operating-system fallback, no placeholder). `path`,
// `source` and `file_size` only fill the file-level fields of the faces.
std::vector<models::Font> read_faces(std::span<const std::uint8_t> data,
                                     const std::filesystem::path& path,
                                     models::FontSource source, std::uint64_t file_size);

}  // namespace lumvex::scanner
