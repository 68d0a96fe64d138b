#include "lumvex-core/models/font_files.h"

#include <algorithm>
#include <array>
#include <span>

#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::models {

namespace {

// The extension after the last dot of `name`, ASCII letters folded, when it
// is short and valid UTF-8; empty otherwise. A name that starts with its
// only dot has none. `rest` receives the name before that dot.
std::string_view folded_extension(std::string_view name, std::array<char, 8>& buffer, std::string_view* rest) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > buffer.size() || !utf8::is_valid(ext)) return {};
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i];
    buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (rest != nullptr) *rest = name.substr(0, dot);
  return {buffer.data(), ext.size()};
}

bool one_of(std::string_view ext, std::span<const std::string_view> names) {
  return std::ranges::find(names, ext) != names.end();
}

constexpr std::array<std::string_view, 17> kFontExtensions = {
    "ttf", "otf", "ttc", "otc", "woff", "woff2", "dfont",  // sfnt and its web wrappers
    "pfa", "pfb", "t1",  "cff",                            // PostScript Type 1 and bare CFF
    "pcf", "bdf", "otb", "fon", "fnt",  "pfr"};            // bitmap formats, Portable Font Resource
// PCF bitmap fonts are usually installed compressed; FreeType's PCF driver
// reads them through (its BDF driver does not).
constexpr std::array<std::string_view, 1> kCompressibleExtensions = {"pcf"};
constexpr std::array<std::string_view, 3> kCompressions = {"gz", "z", "bz2"};

}  // namespace

bool is_font_file_name(std::string_view name) {
  std::array<char, 8> buffer{};
  std::string_view rest;
  const std::string_view ext = folded_extension(name, buffer, &rest);
  if (ext.empty()) return false;
  if (one_of(ext, kFontExtensions)) return true;
  if (!one_of(ext, kCompressions)) return false;
  std::array<char, 8> inner_buffer{};
  return one_of(folded_extension(rest, inner_buffer, nullptr), kCompressibleExtensions);
}

bool is_supported_font_file(const std::filesystem::path& path) {
  return is_font_file_name(paths::last_component(path.native()));
}

}  // namespace lumvex::models
