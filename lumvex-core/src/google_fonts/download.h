#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumvex::google_fonts {

inline constexpr std::string_view kDownloadListPath = "/download/list";
inline constexpr std::uint64_t kDownloadListLimit = 16ull * 1024 * 1024;
inline constexpr std::uint64_t kFontFileLimit = 200ull * 1024 * 1024;

// Bounds of one family download as a whole, far above any real family (the
// largest ones have a few dozen files and some tens of megabytes), so that a
// hostile download list cannot fill the disk or keep a download going.
struct DownloadLimits {
  std::uint64_t max_files = 1000;                             // font files fetched
  std::uint64_t max_file_bytes = kFontFileLimit;              // one font file's body
  std::uint64_t max_total_bytes = 1024ull * 1024 * 1024;      // all font files together (1 GiB)
  std::chrono::milliseconds max_time{std::chrono::hours(1)};  // list and files, first request to last
};

// Whether a font file's first bytes are a font's signature: a TrueType or
// OpenType font (00 01 00 00, "true", "OTTO"), a collection ("ttcf") or a
// WOFF or WOFF2 font ("wOFF", "wOF2").
bool has_font_signature(std::string_view first_bytes);

// The folder name of a family: its letters, numbers, blanks, hyphens and low
// lines, trimmed; "Untitled" when nothing is left. Never ".", ".." or a name
// with a separator.
std::string family_dir_name(std::string_view family);

// The name under which a download list's `filename` is written: its last
// "/"-separated component, trailing separators and "." components aside.
// Nothing for an empty name, ".", "..", or a name holding a NUL byte. Decides both which references count as font files
// and the names written, so the two can never disagree.
std::optional<std::string> download_file_name(std::string_view list_filename);

}  // namespace lumvex::google_fonts
