#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumvex::google_fonts {

inline constexpr std::string_view kDownloadListPath = "/download/list";
inline constexpr std::uint64_t kDownloadListLimit = 16ull * 1024 * 1024;
inline constexpr std::uint64_t kFontFileLimit = 200ull * 1024 * 1024;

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
