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

// Whether the text is already what `normalize` makes of it: no repeated
// separator, no "." component after the first, no trailing separator (bar
// the root itself). Nearly every path met is, and is then taken as it stands.
bool is_normal(std::string_view path) {
  if (path.size() <= 1) return true;
  if (path.back() == '/' || path.ends_with("/.")) return false;
  return path.find("//") == std::string_view::npos && path.find("/./") == std::string_view::npos;
}

}  // namespace

std::string normalize(const std::filesystem::path& p) {
  const std::string_view path = p.native();
  if (is_normal(path)) return std::string(path);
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
  const std::string_view x = a.native(), y = b.native();
  if (x == y) return true;
  // Two texts in normal form are one path only when they are one text.
  if (is_normal(x) && is_normal(y)) return false;
  return components(x) == components(y);
}

bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::string_view p_text = path.native(), f_text = folder.native();
  if (!f_text.empty() && is_normal(p_text) && is_normal(f_text)) {
    // In normal form the folder's components are a prefix of the text that
    // ends where a component does.
    if (!p_text.starts_with(f_text)) return false;
    return p_text.size() == f_text.size() || f_text.back() == '/' || p_text[f_text.size()] == '/';
  }
  const auto p = components(path.native());
  const auto f = components(folder.native());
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
  const std::string_view text = p.native();
  if (is_normal(text)) return std::hash<std::string_view>{}(text);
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
