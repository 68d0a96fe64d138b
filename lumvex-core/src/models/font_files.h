#pragma once

// Which files are font files: one rule for discovery, which walks folders,
// and for the Google Fonts download, which picks the files of a family.

#include <filesystem>
#include <string_view>

namespace lumvex::models {

// Whether the last extension of a file name (ASCII letters folded) names a
// format FreeType reads, so that fontconfig may list the file: ttf, otf,
// ttc, otc, woff, woff2, dfont; the PostScript forms pfa, pfb, t1, cff; the
// bitmap forms pcf, bdf, otb, fon, fnt and pfr; and pcf followed by gz, Z
// or bz2 (compressed bitmap fonts). A name that starts with its only
// dot has no extension.
bool is_font_file_name(std::string_view name);

// is_font_file_name of the path's last component (paths::last_component).
// Looks at the name only.
bool is_supported_font_file(const std::filesystem::path& path);

}  // namespace lumvex::models
