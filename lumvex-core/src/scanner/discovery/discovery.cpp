#include "lumvex-core/scanner/discovery/discovery.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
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
// a link to one) with a font's name. A link was stamped while its folder was
// open (the stat that told what it leads to); a plain file is stamped after
// the walk. Its name lies in the folder's one string of names.
struct Entry {
  std::uint32_t name_at = 0;
  std::uint32_t name_size = 0;
  bool is_folder = false;
  bool stamped = false;
  FileStamp stamp;
};

// One folder being walked: its path as the walk reached it and its entries,
// read completely before anything below it is opened.
struct Frame {
  std::string path;
  std::string names;
  std::vector<Entry> entries;
  std::size_t next = 0;
};

struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Whether an absolute path is in the form paths::normalize gives (no
// repeated separators, no "." components, no trailing separator), so that it
// can be looked up as it stands.
bool is_normal_absolute(std::string_view p) {
  if (p.empty() || p.front() != '/') return false;
  if (p.size() == 1) return true;
  if (p.back() == '/' || p.ends_with("/.")) return false;
  return p.find("//") == std::string_view::npos && p.find("/./") == std::string_view::npos;
}

bool is_new_folder(const struct stat& st, VisitedFolders& visited) {
  return visited.ids.insert({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}).second;
}

// The folder's entries when it is walked now; nothing when it cannot be
// listed, or was walked before (by identity or by path). Hidden entries,
// names that are not UTF-8 (such a path cannot be stored or shown, nor
// anything below it), and everything that is neither a folder nor a regular
// font file are left out here. Links (and entries of unknown type) are
// followed with one stat relative to the open folder, which also gives a
// file's stamp; a plain folder costs one stat of the open folder, a plain
// file none here: the folder's listing says what it is.
std::optional<Frame> open_folder(const std::string& path, VisitedFolders& visited) {
  if (visited.paths.contains(path)) return std::nullopt;
  std::unique_ptr<DIR, CloseDir> dir(::opendir(path.c_str()));
  if (!dir) return std::nullopt;
  const int fd = ::dirfd(dir.get());
  struct stat self {};
  if (fd < 0 || ::fstat(fd, &self) != 0 || !is_new_folder(self, visited)) return std::nullopt;
  visited.paths.insert(path);
  Frame frame{path, {}, {}, 0};
  auto add = [&](std::string_view name, bool is_folder, std::optional<FileStamp> stamp) {
    frame.entries.push_back(Entry{static_cast<std::uint32_t>(frame.names.size()),
                                  static_cast<std::uint32_t>(name.size()), is_folder, stamp.has_value(),
                                  stamp.value_or(FileStamp{})});
    frame.names.append(name);
  };
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name.empty() || name.front() == '.' || !utf8::is_valid(name)) continue;
    switch (e->d_type) {
      case DT_DIR: add(name, true, {}); continue;
      case DT_REG:
        if (models::is_font_file_name(name)) add(name, false, std::nullopt);
        continue;
      case DT_LNK:
      case DT_UNKNOWN: break;
      default: continue;  // sockets, FIFOs, devices: opening a FIFO would block
    }
    struct stat st {};
    if (::fstatat(fd, e->d_name, &st, 0) != 0) continue;  // gone, or a broken link
    if (S_ISDIR(st.st_mode)) {
      add(name, true, {});
    } else if (S_ISREG(st.st_mode) && models::is_font_file_name(name)) {
      add(name, false, FileStamp::from_stat(st));
    }
  }
  return frame;
}

// The walk itself; `found` receives the path (valid only during the call)
// of every file and its stamp, or null when it is yet to be taken. No path
// comes twice: every folder path is walked at most once, and a folder lists
// each name once.
template <class Found>
void walk_folder(const std::string& folder, VisitedFolders& visited, Found&& found) {
  // A NUL byte would make every system call below see a shorter path.
  if (folder.empty() || paths::has_nul(folder) || !utf8::is_valid(folder)) return;

  std::vector<Frame> stack;
  if (auto first = open_folder(paths::normalize(std::string_view(folder)), visited)) {
    stack.push_back(std::move(*first));
  }
  std::string path;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    const Entry entry = top.entries[top.next++];
    path.assign(top.path);
    if (path.empty() || path.back() != '/') path += '/';
    path.append(top.names, entry.name_at, entry.name_size);
    if (entry.is_folder) {
      // `top` may move when the stack grows.
      if (auto sub = open_folder(path, visited)) stack.push_back(std::move(*sub));
      continue;
    }
    found(std::string_view(path), entry.stamped ? &entry.stamp : nullptr);
  }
}

}  // namespace

void walk(const fs::path& folder, FontSource source, VisitedFolders& visited, SeenFiles& seen,
          std::vector<Candidate>& candidates) {
  walk_folder(folder.native(), visited, [&](std::string_view path, const FileStamp*) {
    if (seen.insert(std::string(path)).second) candidates.push_back(Candidate{fs::path(path), source});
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

namespace {

enum : char { kPending, kStamped, kGone };

// Files listed by the walk, handed to the stamping threads together.
struct Batch {
  std::vector<FoundFile> files;
  std::vector<char> state;  // per file: still to stat, stamped, or gone
};

// The batches the walk has listed and no thread has taken yet. Closed once
// the walk has ended (or left early), so that every thread finds its end.
class BatchQueue {
 public:
  void push(Batch* batch) {
    {
      const std::lock_guard hold(lock_);
      waiting_.push_back(batch);
    }
    ready_.notify_one();
  }
  void close() {
    {
      const std::lock_guard hold(lock_);
      closed_ = true;
    }
    ready_.notify_all();
  }
  // The next batch; null once the queue is closed and empty.
  Batch* pop() {
    std::unique_lock hold(lock_);
    ready_.wait(hold, [&] { return closed_ || !waiting_.empty(); });
    if (waiting_.empty()) return nullptr;
    Batch* batch = waiting_.front();
    waiting_.pop_front();
    return batch;
  }

 private:
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<Batch*> waiting_;
  bool closed_ = false;
};

}  // namespace

std::vector<FoundFile> discover(const ScanPlan& plan, std::optional<unsigned> processors,
                                const UnchangedFn& unchanged) {
  VisitedFolders visited;

  // An excluded folder counts as walked already, wherever a root reaches it.
  std::vector<std::string> excluded;
  for (const fs::path& dir : plan.excluded_dirs) {
    if (dir.empty() || paths::has_nul(dir.native())) continue;
    excluded.push_back(paths::normalize(std::string_view(dir.native())));
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) is_new_folder(st, visited);
  }

  // The stat of a listed file (what is gone by then, or no regular file, is
  // dropped at the end), its final source and the caller's check. Each file
  // is finished by one thread only.
  const SourceTagger tag(plan.google_dirs, plan.system.fonts_dir);
  auto finish = [&](std::span<FoundFile> files, std::span<char> states) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      FoundFile& f = files[i];
      if (states[i] == kPending) {
        struct stat st {};
        if (::stat(f.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
          states[i] = kGone;
          continue;
        }
        f.stamp = FileStamp::from_stat(st);
        states[i] = kStamped;
      }
      f.source = tag(f.path, f.source);
      if (unchanged) f.unchanged = unchanged(f);
    }
  };
  const std::optional<unsigned> procs = processors ? processors : available_processors();

  // The walked files go to the stamping threads a batch at a time while the
  // walk goes on; a thread is started for every kStampFilesPerWorker files
  // listed (this one is the first), up to the processors. Only this thread
  // touches `batches` itself; a batch's paths stay as they are once it is
  // handed over, and the other fields of its files are the stamping
  // threads' until all are joined.
  std::vector<std::unique_ptr<Batch>> batches;
  std::size_t listed = 0;
  BatchQueue queue;
  std::mutex failure_lock;
  std::exception_ptr failure;
  auto drain = [&] {
    while (Batch* batch = queue.pop()) {
      try {
        finish(batch->files, batch->state);
      } catch (...) {
        const std::lock_guard hold(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::jthread> threads;
  // Closes the queue before the threads are joined, however this is left.
  struct Closer {
    BatchQueue& queue;
    ~Closer() { queue.close(); }
  } closer{queue};
  auto hand_over = [&] {
    if (batches.empty() || batches.back()->files.empty()) return;
    queue.push(batches.back().get());
    const unsigned wanted = stamp_worker_count(listed, procs);
    while (threads.size() + 1 < wanted) {
      try {
        threads.emplace_back(drain);
      } catch (const std::system_error&) {
        break;  // the threads started and this one share the rest
      }
    }
  };
  for (const FontFolder& root : plan.roots) {
    walk_folder(root.path.native(), visited, [&](std::string_view path, const FileStamp* stamp) {
      if (batches.empty() || batches.back()->files.size() == kStampChunk) {
        hand_over();
        batches.push_back(std::make_unique<Batch>());
        batches.back()->files.reserve(kStampChunk);
        batches.back()->state.reserve(kStampChunk);
      }
      Batch& batch = *batches.back();
      batch.files.push_back(FoundFile{std::string(path), root.source, stamp != nullptr ? *stamp : FileStamp{}});
      batch.state.push_back(stamp != nullptr ? kStamped : kPending);
      ++listed;
    });
  }
  hand_over();
  queue.close();

  // The extra files not walked, looked for while the walked ones are
  // finished on the other threads.
  std::vector<FoundFile> extra;
  if (!plan.extra_files.empty()) {
    // The walks list no path twice; an extra file may repeat one of them (the
    // font manager's list names most files the folders hold) or an earlier
    // extra file, and is looked up before anything else is done with it.
    // A set of views of the walked paths answers that in about half the time
    // sorting them took (long paths with long common beginnings); extra
    // files added are kept apart (`extra` has room for all of them, so their
    // paths stay where they are).
    extra.reserve(plan.extra_files.size());
    std::unordered_set<std::string_view> walked;
    walked.reserve(listed);
    for (const auto& batch : batches) {
      for (const FoundFile& f : batch->files) walked.insert(f.path);
    }
    std::unordered_set<std::string_view> added;
    auto seen = [&](std::string_view p) { return walked.contains(p) || added.contains(p); };
    for (const fs::path& file : plan.extra_files) {
      const std::string_view raw = file.native();
      // Most are listed already, and in normal form: passed over at once.
      if (is_normal_absolute(raw) && seen(raw)) continue;
      std::string path = paths::normalize(file);
      if (path.empty() || paths::has_nul(path) || !utf8::is_valid(path) ||
          !models::is_font_file_name(paths::last_component(path)))
        continue;
      if (seen(path)) continue;
      if (std::ranges::any_of(excluded, [&](const std::string& dir) { return SourceTagger::under(path, dir); })) {
        continue;
      }
      extra.push_back(FoundFile{std::move(path), FontSource::Local, {}});
      added.insert(extra.back().path);
    }
  }
  drain();
  for (std::jthread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);

  std::vector<char> extra_state(extra.size(), kPending);
  for_each_chunk(
      extra.size(), kStampChunk, stamp_worker_count(extra.size(), procs), [&](std::size_t begin, std::size_t end) {
        finish(std::span(extra).subspan(begin, end - begin), std::span(extra_state).subspan(begin, end - begin));
      });

  std::vector<FoundFile> found;
  found.reserve(listed + extra.size());
  auto keep = [&](std::vector<FoundFile>& files, const std::vector<char>& state) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (state[i] != kGone) found.push_back(std::move(files[i]));
    }
  };
  for (const auto& batch : batches) keep(batch->files, batch->state);
  keep(extra, extra_state);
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
