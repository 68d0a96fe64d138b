#include "scanner/discovery/discovery.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/linux/fontconfig_layer.h"
#include "platform/linux/system_paths.h"
#include "util/paths.h"
#include "util/utf8.h"

namespace lumvex::scanner {

namespace fs = std::filesystem;
using models::FontSource;

namespace {

bool usable_home(const std::optional<std::string>& home) {
  return home && !home->empty() && home->front() == '/';
}

}  // namespace

std::optional<fs::path> user_home_dir(const HomeSources& sources) {
  if (usable_home(sources.user_database)) return fs::path(*sources.user_database);
  if (usable_home(sources.environment)) return fs::path(*sources.environment);
  return std::nullopt;
}

HomeSources machine_home_sources() {
  HomeSources out;
  std::vector<char> buffer(4096, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    out.user_database = std::string(found->pw_dir);
  }
  if (const char* home = std::getenv("HOME")) out.environment = std::string(home);
  return out;
}

std::optional<fs::path> user_home_dir() { return user_home_dir(machine_home_sources()); }

std::vector<FontFolder> default_font_directories(const FontDirSources& sources) {
  std::vector<fs::path> configured = sources.configured;
  if (configured.empty()) {
    if (sources.home) {
      configured.push_back(*sources.home / ".local/share/fonts");
      configured.push_back(*sources.home / ".fonts");
    }
    configured.emplace_back("/usr/local/share/fonts");
    configured.emplace_back(platform::kSystemFontsDir);
  }

  const fs::path system_dir(platform::kSystemFontsDir);
  const fs::path local_dir("/usr/local/share/fonts");
  // 0: below the home folder, 1: /usr/local/share/fonts, 2: elsewhere, 3: system.
  auto group = [&](const fs::path& p) {
    if (paths::lies_under(p, system_dir)) return 3;
    if (sources.home && paths::lies_under(p, *sources.home)) return 0;
    if (paths::lies_under(p, local_dir)) return 1;
    return 2;
  };

  std::vector<std::pair<int, FontFolder>> kept;
  for (const fs::path& raw : configured) {
    const std::string& text = raw.native();
    if (text.empty() || text.front() != '/' || !utf8::is_valid(text)) continue;
    const fs::path folder = paths::normalize(raw);
    const bool excluded = std::ranges::any_of(
        sources.excluded, [&](const fs::path& ex) { return !ex.empty() && paths::lies_under(folder, ex); });
    if (excluded) continue;
    const bool repeated = std::ranges::any_of(
        kept, [&](const auto& k) { return paths::equal(k.second.path, folder); });
    if (repeated) continue;
    const int g = group(folder);
    kept.push_back({g, FontFolder{folder, g == 3 ? FontSource::System : FontSource::Local}});
  }
  std::ranges::stable_sort(kept, {}, &std::pair<int, FontFolder>::first);

  std::vector<FontFolder> out;
  out.reserve(kept.size());
  for (auto& k : kept) out.push_back(std::move(k.second));
  return out;
}

std::vector<FontFolder> default_font_directories() {
  FontDirSources sources{user_home_dir(), fontconfig_font_dirs(), {}};
  if (const auto layer = platform::default_fontconfig_locations(platform::Environment::of_process())) {
    sources.excluded.push_back(layer->link_dir);
  }
  return default_font_directories(sources);
}

namespace {

bool supported_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // No dot, or a name that starts with its only dot: no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.empty() || ext.size() > 5 || !utf8::is_valid(ext)) return false;
  std::array<char, 5> lower{};
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view folded(lower.data(), ext.size());
  static constexpr std::array<std::string_view, 7> kSupported = {"ttf", "otf", "ttc", "otc",
                                                                 "woff", "woff2", "dfont"};
  return std::ranges::find(kSupported, folded) != kSupported.end();
}

}  // namespace

bool is_supported_font_file(const fs::path& path) {
  const std::string_view text(path.native());
  const std::size_t slash = text.rfind('/');
  return supported_name(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

namespace {

struct Entry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// One folder being walked: its path as the walk reached it and its entries,
// read completely before anything below it is opened.
struct Frame {
  std::string path;
  std::vector<Entry> entries;
  std::size_t next = 0;
};

std::string join(std::string_view folder, std::string_view name) {
  std::string out;
  out.reserve(folder.size() + 1 + name.size());
  out.append(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name);
  return out;
}

struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};

std::optional<std::string> canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// The folder's entries when it is walked now; nothing when it cannot be
// resolved or listed, or was walked before.
std::optional<Frame> open_folder(std::string path, VisitedFolders& visited) {
  auto real = canonical(path);
  if (!real || !visited.insert(std::move(*real)).second) return std::nullopt;
  std::unique_ptr<DIR, CloseDir> dir(::opendir(path.c_str()));
  if (!dir) return std::nullopt;
  Frame frame{std::move(path), {}, 0};
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    frame.entries.push_back(Entry{std::string(name), e->d_type});
  }
  return frame;
}

unsigned char type_of(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return DT_DIR;
  if (S_ISREG(st.st_mode)) return DT_REG;
  if (S_ISLNK(st.st_mode)) return DT_LNK;
  return DT_UNKNOWN;  // sockets, FIFOs, devices: never candidates
}

}  // namespace

void walk(const fs::path& folder, FontSource source, VisitedFolders& visited, SeenFiles& seen,
          std::vector<Candidate>& candidates) {
  const std::string& root = folder.native();
  if (root.empty() || !utf8::is_valid(root)) return;

  std::vector<Frame> stack;
  if (auto first = open_folder(paths::normalize(std::string_view(root)), visited)) {
    stack.push_back(std::move(*first));
  }
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Entry& entry = top.entries[top.next++];
    const std::string& name = entry.name;
    // A path that is not UTF-8 cannot be stored or shown: leave it out, and
    // everything below it.
    if (name.empty() || name.front() == '.' || !utf8::is_valid(name)) continue;

    unsigned char type = entry.type;
    std::string path = join(top.path, name);
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      type = type_of(st);
    }
    if (type == DT_LNK) {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0) continue;  // broken link
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      // `top` may move when the stack grows.
      if (auto sub = open_folder(std::move(path), visited)) stack.push_back(std::move(*sub));
      continue;
    }
    if (type != DT_REG || !supported_name(name)) continue;
    if (seen.insert(path).second) candidates.push_back(Candidate{fs::path(std::move(path)), source});
  }
}

FontSource final_source(const fs::path& path, FontSource found, const std::vector<fs::path>& google_dirs) {
  for (const fs::path& dir : google_dirs) {
    if (!dir.empty() && paths::lies_under(path, dir)) return FontSource::GoogleFonts;
  }
  if (paths::lies_under(std::string_view(path.native()), platform::kSystemFontsDir)) return FontSource::System;
  return found;
}

}  // namespace lumvex::scanner
