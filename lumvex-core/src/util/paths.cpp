/*
 * Compares and hashes paths by their components, from the text alone: the file system is not
 * asked, and ".." and links are not resolved. Normalizing, equality and the folder test share one
 * splitter and so agree on which spellings mean the same path.
 */
#include "lumvex-core/util/paths.h"

#include <functional>
#include <vector>

namespace lumvex::paths {

namespace {

// Splits into components the way `normalize` sees them. The first element is
// "/" for an absolute path.
std::vector<std::string_view> components(std::string_view path) {
  // The views point into `path`, whose bytes must outlive the result.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    out.emplace_back("/");
    while (i < path.size() && path[i] == '/') ++i;
  }
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    // "./a" keeps its ".", but "/./a" drops it, because "/" already counts as the first component.
    const std::string_view part = path.substr(i, j - i);
    // "." is kept only as the very first component of a relative path.
    if (!(part == "." && !out.empty())) out.push_back(part);
    i = j;
    while (i < path.size() && path[i] == '/') ++i;
  }
  return out;
}

}  // namespace

std::string normalize(const std::filesystem::path& p) {
  const std::string_view path = p.native();
  const auto parts = components(path);
  std::string out;
  out.reserve(path.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (parts[k] == "/") {
      out += '/';
      continue;
    }
    if (!out.empty() && out.back() != '/') out += '/';
    out.append(parts[k]);
  }
  return out;
}

bool equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a.native()) == components(b.native());
}

bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto p = components(path.native());
  const auto f = components(folder.native());
  // Keeps p[k] below within bounds. An empty folder has no components and holds every path.
  if (f.size() > p.size()) return false;
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (p[k] != f[k]) return false;
  }
  return true;
}

bool lies_under_any(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders) {
  for (const std::filesystem::path& folder : folders) {
    if (lies_under(path, folder)) return true;
  }
  return false;
}

std::size_t Hash::operator()(const std::filesystem::path& p) const noexcept {
  // Equal paths must hash alike, so "/a//b" is hashed as "/a/b".
  return std::hash<std::string>{}(normalize(p));
}

std::string_view last_component(std::string_view path) {
  // Repeats because the endings can alternate: "a/b/./" becomes "a/b/.", then "a/b".
  for (;;) {
    if (path.ends_with('/')) {
      path.remove_suffix(1);
    } else if (path.ends_with("/.")) {
      path.remove_suffix(2);
    } else {
      break;
    }
  }
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace lumvex::paths
