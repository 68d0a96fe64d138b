#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumvex::paths {

// Paths are compared component by component: repeated separators, a trailing
// separator and "." components after the first do not make two paths differ.
// `normalize` gives the one text of that form ("/a//b/./c/" -> "/a/b/c"); the
// store keeps paths in this form.
std::string normalize(std::string_view path);
inline std::filesystem::path normalize(const std::filesystem::path& path) {
  return std::filesystem::path(normalize(std::string_view(path.native())));
}

bool equal(std::string_view a, std::string_view b);
inline bool equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  return equal(std::string_view(a.native()), std::string_view(b.native()));
}

// True when the folder's components are the first components of `path` (the
// folder itself included): "/a/Google Fonts" holds "/a/Google Fonts/x.ttf" but
// not "/a/Google Fonts 2/x.ttf".
bool lies_under(std::string_view path, std::string_view folder);
inline bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
  return lies_under(std::string_view(path.native()), std::string_view(folder.native()));
}

// A hash consistent with `equal`.
struct Hash {
  std::size_t operator()(const std::filesystem::path& p) const noexcept;
};
struct Equal {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept {
    return equal(a, b);
  }
};

}  // namespace lumvex::paths
