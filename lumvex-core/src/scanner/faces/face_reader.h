#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/font.h"
#include "lumvex-core/scanner/faces/read_allowance.h"

namespace lumvex::scanner {

// One face of a font file as the operating system's font services describe
// it (on Linux: FreeType, platform/linux/freetype_faces.h).
struct DescribedFace {
  std::string family;  // faces without a family name are not described
  std::string style;   // "Regular" when the face names none
  std::optional<std::string> postscript_name;
  std::optional<std::string> display_name;  // the full name

  bool operator==(const DescribedFace&) const = default;
};

// The faces the operating system finds in a file, in face order; empty when
// it finds none. Called from several scan workers at once.
using DescribeFn = std::function<std::vector<DescribedFace>(const std::filesystem::path&)>;

// What the reader takes from the operating system; the platform code fills
// it in (platform/linux/system_fonts.h), tests give their own.
struct FaceSystem {
  // The system font folder: faces of files below it (compared component by
  // component) are the system's own and protected. Empty: no folder is.
  std::filesystem::path fonts_dir;
  // Asked when the table reader finds no face; empty: nobody is asked.
  DescribeFn describe;
};

// Reads every face of one font file: names, weight, width, flags, axes,
// scripts and sample text. Collections ("ttcf") give one face per readable
// entry, numbered by their position in the collection. When no face reads,
// `system.describe` is asked; a WOFF or WOFF2 file that nothing reads still
// gives one placeholder face named after its stem. Every face of a file in
// `system.fonts_dir` is protected. Fails with Io when the file cannot be
// opened or is not a regular file, and with FontParse ("Unsupported or
// corrupt font file") when nothing yields a face. Safe on hostile files:
// every read is bounds-checked, nothing is memory-mapped, only the parts of
// tables the reader needs are read (the head of the file and the tables of a
// face in a few calls), and both the work one file may cost and the memory
// it may hold are bounded, for names, axis names and every table alike
// (faces past either allowance are left out). `memory`, when given, is the
// scan's shared memory, which the reading waits for when it is short.
[[nodiscard]] Result<std::vector<models::Font>> parse_font_file(const std::filesystem::path& path,
                                                                models::FontSource source, const FaceSystem& system,
                                                                ScanMemory* memory = nullptr);

// Whether the file reads as a font: the table reader, or else
// `system.describe`, finds at least one face in it. Stricter than
// parse_font_file: no placeholder face counts, so a WOFF or WOFF2 file
// that nothing reads is not a font here. A file that cannot be opened as a
// regular file is not one either.
[[nodiscard]] bool reads_as_font(const std::filesystem::path& path, const FaceSystem& system);

// The record every face starts from (family empty, style "Regular", weight
// 400, width 5, scripts ["latin"], sample "Aa", active, not protected).
models::Font base_font(const std::filesystem::path& path, std::uint32_t face_index, models::FontSource source,
                       std::uint64_t file_size);

// Whether a file lies in the system font folder (an empty folder holds
// nothing).
bool in_system_fonts(const std::filesystem::path& path, const FaceSystem& system);

// The weight a style name suggests ("Extra Light" 200 … "Black" 900; 400
// when no weight word occurs).
std::uint16_t weight_from_style(std::string_view style);

// Whether a style name says italic or oblique.
bool is_italic_style(std::string_view style);

// The byte-level part of parse_font_file: every face the table reader can
// read from `data` (no operating-system fallback, no placeholder, nothing
// protected). `path`, `source` and `file_size` only fill the file-level
// fields of the faces.
std::vector<models::Font> read_faces(std::span<const std::uint8_t> data, const std::filesystem::path& path,
                                     models::FontSource source, std::uint64_t file_size);

}  // namespace lumvex::scanner
