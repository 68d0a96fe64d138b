#include "lumvex-core/scanner/discovery/discovery.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "lumvex-core/models/font_files.h"
#include "lumvex-core/scanner/discovery/scan.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::scanner {

namespace fs = std::filesystem;
using models::FontSource;

std::vector<FontFolder> default_font_directories(const FontDirSources& sources) {
  std::vector<fs::path> configured = sources.configured;
  if (configured.empty()) {
    if (sources.home) {
      configured.push_back(*sources.home / ".local/share/fonts");
      configured.push_back(*sources.home / ".fonts");
    }
    configured.emplace_back("/usr/local/share/fonts");
    if (!sources.system_dir.empty()) configured.push_back(sources.system_dir);
  }

  const fs::path& system_dir = sources.system_dir;
  const fs::path local_dir("/usr/local/share/fonts");
  // 0: below the home folder, 1: /usr/local/share/fonts, 2: elsewhere, 3: system.
  auto group = [&](const fs::path& p) {
    if (!system_dir.empty() && paths::lies_under(p, system_dir)) return 3;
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
    const bool repeated = std::ranges::any_of(kept, [&](const auto& k) { return paths::equal(k.second.path, folder); });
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

namespace {

// An entry worth a look: a folder (or a link to one), or a regular file (or
// a link to one) with a font's name, stamped while its folder was open.
struct Entry {
  std::string name;
  bool is_folder = false;
  FileStamp stamp;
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
// resolved or listed, or was walked before. Hidden entries, names that are
// not UTF-8 (such a path cannot be stored or shown, nor anything below it),
// and everything that is neither a folder nor a regular font file are left
// out here. Links are followed with one stat relative to the open folder,
// which also gives a file's stamp: a plain folder costs no stat, a file one.
std::optional<Frame> open_folder(std::string path, VisitedFolders& visited) {
  auto real = canonical(path);
  if (!real || !visited.insert(std::move(*real)).second) return std::nullopt;
  std::unique_ptr<DIR, CloseDir> dir(::opendir(path.c_str()));
  if (!dir) return std::nullopt;
  const int fd = ::dirfd(dir.get());
  Frame frame{std::move(path), {}, 0};
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name.empty() || name.front() == '.' || !utf8::is_valid(name)) continue;
    switch (e->d_type) {
      case DT_DIR: frame.entries.push_back(Entry{std::string(name), true, {}}); continue;
      case DT_REG:
        if (!models::is_font_file_name(name)) continue;
        break;
      case DT_LNK:
      case DT_UNKNOWN: break;
      default: continue;  // sockets, FIFOs, devices: opening a FIFO would block
    }
    struct stat st {};
    if (fd < 0 || ::fstatat(fd, e->d_name, &st, 0) != 0) continue;  // gone, or a broken link
    if (S_ISDIR(st.st_mode)) {
      frame.entries.push_back(Entry{std::string(name), true, {}});
    } else if (S_ISREG(st.st_mode) && models::is_font_file_name(name)) {
      frame.entries.push_back(Entry{std::string(name), false, FileStamp::from_stat(st)});
    }
  }
  return frame;
}

// The walk itself; `found` receives the path and stamp of every new candidate.
template <class Found>
void walk_folder(const std::string& folder, VisitedFolders& visited, SeenFiles& seen, Found&& found) {
  // A NUL byte would make every system call below see a shorter path.
  if (folder.empty() || paths::has_nul(folder) || !utf8::is_valid(folder)) return;

  std::vector<Frame> stack;
  if (auto first = open_folder(paths::normalize(std::string_view(folder)), visited)) {
    stack.push_back(std::move(*first));
  }
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Entry& entry = top.entries[top.next++];
    std::string path = join(top.path, entry.name);
    if (entry.is_folder) {
      // `top` may move when the stack grows.
      if (auto sub = open_folder(std::move(path), visited)) stack.push_back(std::move(*sub));
      continue;
    }
    if (seen.insert(path).second) found(std::move(path), entry.stamp);
  }
}

}  // namespace

void walk(const fs::path& folder, FontSource source, VisitedFolders& visited, SeenFiles& seen,
          std::vector<Candidate>& candidates) {
  walk_folder(folder.native(), visited, seen, [&](std::string&& path, const FileStamp&) {
    candidates.push_back(Candidate{fs::path(std::move(path)), source});
  });
}

SourceTagger::SourceTagger(const std::vector<fs::path>& google_dirs, const fs::path& system_dir)
    : system_(system_dir.empty() ? std::string() : paths::normalize(system_dir)) {
  for (const fs::path& dir : google_dirs) {
    if (!dir.empty()) google_.push_back(paths::normalize(std::string_view(dir.native())));
  }
}

bool SourceTagger::under(std::string_view path, std::string_view folder) {
  // Both in normal form, so a prefix of whole components is a prefix of the
  // text that ends at a separator or at the end.
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/';
}

FontSource SourceTagger::operator()(std::string_view normalized_path, FontSource found) const {
  for (const std::string& dir : google_) {
    if (under(normalized_path, dir)) return FontSource::GoogleFonts;
  }
  if (!system_.empty() && under(normalized_path, system_)) return FontSource::System;
  return found;
}

FontSource final_source(const fs::path& path, FontSource found, const std::vector<fs::path>& google_dirs,
                        const fs::path& system_dir) {
  return SourceTagger(google_dirs, system_dir)(paths::normalize(std::string_view(path.native())), found);
}

namespace detail {

std::vector<FoundFile> discover(const ScanPlan& plan) {
  VisitedFolders visited;
  SeenFiles seen;
  std::vector<FoundFile> found;

  // An excluded folder counts as walked already, wherever a root reaches it.
  std::vector<std::string> excluded;
  for (const fs::path& dir : plan.excluded_dirs) {
    if (dir.empty() || paths::has_nul(dir.native())) continue;
    excluded.push_back(paths::normalize(std::string_view(dir.native())));
    if (auto real = canonical(dir.native())) visited.insert(std::move(*real));
  }

  for (const FontFolder& root : plan.roots) {
    walk_folder(root.path.native(), visited, seen, [&](std::string&& path, const FileStamp& stamp) {
      found.push_back(FoundFile{std::move(path), root.source, stamp});
    });
  }

  for (const fs::path& file : plan.extra_files) {
    std::string path = paths::normalize(std::string_view(file.native()));
    if (path.empty() || paths::has_nul(path) || !utf8::is_valid(path) || !models::is_supported_font_file(path))
      continue;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (std::ranges::any_of(excluded, [&](const std::string& dir) { return SourceTagger::under(path, dir); })) {
      continue;
    }
    if (seen.insert(path).second)
      found.push_back(FoundFile{std::move(path), FontSource::Local, FileStamp::from_stat(st)});
  }

  const SourceTagger tag(plan.google_dirs, plan.system.fonts_dir);
  for (FoundFile& f : found) f.source = tag(f.path, f.source);
  return found;
}

}  // namespace detail

std::vector<Candidate> ScanPlan::discover() const {
  std::vector<detail::FoundFile> found = detail::discover(*this);
  std::vector<Candidate> out;
  out.reserve(found.size());
  for (detail::FoundFile& f : found) out.push_back(Candidate{fs::path(std::move(f.path)), f.source});
  return out;
}

}  // namespace lumvex::scanner
