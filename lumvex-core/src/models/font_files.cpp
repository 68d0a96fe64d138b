/*
 * Decides from a name alone whether a file counts as a font, by matching its last extension
 * against a fixed list; the path form first cuts out the last component.
 */
#include "lumvex-core/models/font_files.h"

#include <algorithm>
#include <array>

#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::models {

bool is_font_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // No dot, or a name that starts with its only dot: no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  // The longest supported extension has five bytes, which is also the size of the buffer below; a
  // longer one must stop here or the loop would write past it.
  if (ext.empty() || ext.size() > 5 || !utf8::is_valid(ext)) return false;
  std::array<char, 5> lower{};
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view folded(lower.data(), ext.size());
  static constexpr std::array<std::string_view, 7> kSupported = {"ttf", "otf", "ttc", "otc", "woff", "woff2", "dfont"};
  return std::ranges::find(kSupported, folded) != kSupported.end();
}

bool is_supported_font_file(const std::filesystem::path& path) {
  return is_font_file_name(paths::last_component(path.native()));
}

}  // namespace lumvex::models
