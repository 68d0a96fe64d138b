#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// Whether `path` lies under any of the folders.
bool lies_under_any(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders);

// A hash consistent with `equal`.
struct Hash {
  std::size_t operator()(const std::filesystem::path& p) const noexcept;
};
struct Equal {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const noexcept { return equal(a, b); }
};

// A set of paths compared component by component (and case-sensitively).
using PathSet = std::unordered_set<std::filesystem::path, Hash, Equal>;

// The last "/"-separated component of a path text; trailing separators and
// "." components are not part of it: "a/b.ttf/" and "a/b.ttf/." give
// "b.ttf", "/" and "" give "".
std::string_view last_component(std::string_view path);

// Whether the text holds a NUL byte. The system reads such a path as a
// shorter one, so it names no file of ours.
inline bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace lumvex::paths
