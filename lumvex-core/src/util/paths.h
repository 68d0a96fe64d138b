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
// (Texts and paths both convert to std::filesystem::path; no copy of the
// bytes is made beyond that.)
std::string normalize(const std::filesystem::path& path);

bool equal(const std::filesystem::path& a, const std::filesystem::path& b);

// True when the folder's components are the first components of `path` (the
// folder itself included): "/a/Google Fonts" holds "/a/Google Fonts/x.ttf" but
// not "/a/Google Fonts 2/x.ttf".
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder);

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
