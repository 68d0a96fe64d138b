#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/util/folder_identity.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::library {

using scanner::FileCache;

namespace {

std::string key_of(const std::filesystem::path& path) { return paths::normalize(std::string_view(path.native())); }

}  // namespace

Result<void> Library::follow_moved_folders() {
  std::vector<std::pair<std::string, std::filesystem::path>> moved;
  for (const auto& [key, access] : watched_access_) {
    const auto now = bookmarks::current_path(access);
    if (now && !paths::equal(*now, key)) moved.emplace_back(key, *now);
  }
  for (const auto& [old_key, now] : moved) {
    if (unwatchable(now, now)) continue;
    const std::filesystem::path normal = paths::normalize(now);
    const auto bookmark = env_.bookmarks.create(normal);
    {
      auto tx = db_.begin_transaction();
      if (!tx) return fail(std::move(tx.error()));
      std::optional<std::span<const std::uint8_t>> bytes;
      if (bookmark) bytes = std::span<const std::uint8_t>(*bookmark);
      if (auto r = db_.move_watched_folder(old_key, normal, bytes); !r) return r;
      if (auto r = tx->commit(); !r) return r;
    }
    // The access goes with the folder (or ends, when its new path is
    // watched already and holds its own).
    auto node = watched_access_.extract(old_key);
    node.key() = normal.native();
    watched_access_.insert(std::move(node));

    // The files the user had switched on stay on at their new paths; the
    // registrations of the old paths, which lead nowhere now, go. Best
    // effort: a file that fails stays off, as a new file of the folder would.
    std::set<std::string> was_on;
    for (const models::Font& face : fonts_) {
      if (face.is_active && paths::lies_under(face.path, std::filesystem::path(old_key))) {
        was_on.insert(face.path.native());
      }
    }
    std::vector<std::filesystem::path> now_on;
    for (const std::string& file : was_on) {
      (void)activator_->unregister(file);
      now_on.push_back(normal / std::filesystem::path(file).lexically_relative(old_key));
    }
    if (!now_on.empty()) (void)activator_->activate_bulk(now_on, false);
  }
  return {};
}

Result<scanner::ScanPlan> Library::scan_plan() {
  if (auto followed = follow_moved_folders(); !followed) return fail(std::move(followed.error()));
  scanner::ScanPlan plan;
  for (const scanner::FontFolder& dir : env_.default_dirs) plan.roots.push_back(dir);
  plan.roots.push_back({google_fonts_dir(), models::FontSource::GoogleFonts});
  auto watched = db_.watched_folders();
  if (!watched) return fail(std::move(watched.error()));
  for (const std::filesystem::path& folder : *watched) plan.roots.push_back({folder, models::FontSource::Local});

  if (auto available = activator_->available_font_paths()) {
    plan.extra_files.reserve(available->size());
    // The answer is this plan's own: its paths are moved out, not copied,
    // and the emptied set is thrown away at once. (Taking them out one node
    // at a time would hash every path twice; the nodes hold the paths as
    // non-const objects, and nothing looks the set up once one is moved.)
    for (const std::filesystem::path& listed : *available) {
      std::filesystem::path& path = const_cast<std::filesystem::path&>(listed);
      // The searched text is ASCII, which the lossy reading of invalid
      // UTF-8 never touches: the bytes are searched as they stand.
      if (path.native().find("/PrivateFrameworks/") != std::string::npos) continue;
      plan.extra_files.push_back(std::move(path));
    }
    available.reset();
  }
  // The cache is in key order, and the keys below a folder are among those
  // that begin with its text: only those are looked at.
  for (const std::filesystem::path& dir : sibling_google_dirs_) {
    const std::string folder = key_of(dir);
    if (folder.empty()) continue;
    for (auto it = file_cache_.lower_bound(folder); it != file_cache_.end() && it->first.starts_with(folder); ++it) {
      if (scanner::SourceTagger::under(it->first, folder)) plan.extra_files.push_back(it->second.path);
    }
  }

  plan.google_dirs.push_back(google_fonts_dir());
  plan.excluded_dirs = env_.excluded_dirs;
  plan.system = env_.faces;
  for (const std::filesystem::path& dir : sibling_google_dirs_) plan.google_dirs.push_back(dir);

  // From here on, every change of the file cache is noted so that the merge
  // of this plan's scan can lay it over the scan's result.
  changes_ = ChangeRecord{};
  changes_.open = true;
  changes_.generation = ++scan_generation_;
  return plan;
}

scanner::FileCache Library::scan_cache() const {
  // Keyed by each file's path as recorded, which the store keeps in normal form.
  FileCache copy;
  for (const auto& [key, file] : file_cache_) copy.insert_or_assign(file.path.native(), file);
  return copy;
}

scanner::StampCache Library::scan_stamps() const { return scanner::stamps_of(file_cache_); }

Result<void> Library::apply_scan(scanner::ScanChanges changes) {
  // Worked out first, written to the store, then made in place: what the
  // cache no longer holds and the files read anew. The entries of unchanged
  // files are neither copied nor moved.
  FileCache read;
  for (scanner::ScannedFile& file : changes.read) {
    std::string key = key_of(file.path);
    read.insert_or_assign(std::move(key), std::move(file));
  }
  // Files put meanwhile keep their entry as it stands; files of folders
  // dropped meanwhile were dropped from the cache then, and those read anew
  // stay out (as in the merge of a whole scan result).
  if (changes_.open) {
    for (const std::string& key : changes_.put) read.erase(key);
    for (const Removal& removal : changes_.removed) {
      std::erase_if(read, [&](const auto& entry) {
        return paths::lies_under(std::string_view(entry.first), std::string_view(removal.folder.native())) &&
               !paths::lies_under_any(entry.first, removal.covered_by);
      });
    }
  }
  // Views of keys that stay put from here on, sorted as the cache is: one
  // walk of both finds the cached keys none of them names.
  std::vector<std::string_view> found;
  found.reserve(changes.unchanged.size() + read.size() + (changes_.open ? changes_.put.size() : 0));
  found.insert(found.end(), changes.unchanged.begin(), changes.unchanged.end());
  for (const auto& [key, file] : read) found.push_back(key);
  if (changes_.open) found.insert(found.end(), changes_.put.begin(), changes_.put.end());
  std::ranges::sort(found);
  std::vector<std::string> gone;
  auto next = found.begin();
  for (const auto& [key, file] : file_cache_) {
    while (next != found.end() && *next < key) ++next;
    if (next == found.end() || *next != key) gone.push_back(key);
  }
  return store_and_rebuild(std::move(gone), std::move(read));
}

Result<void> Library::store_and_rebuild(std::vector<std::string> gone, FileCache read) {
  std::vector<const scanner::ScannedFile*> put, dropped;
  for (const auto& [key, file] : read) {
    const auto it = file_cache_.find(key);
    if (it == file_cache_.end() || !(it->second == file)) put.push_back(&file);
  }
  for (const std::string& key : gone) dropped.push_back(&file_cache_.at(key));
  if (auto stored = db_.update_files(put, dropped); !stored) return stored;

  const bool changed = !put.empty() || !dropped.empty();
  for (const std::string& key : gone) file_cache_.erase(key);
  for (auto& [key, file] : read) file_cache_.insert_or_assign(key, std::move(file));
  changes_ = ChangeRecord{};
  std::optional<paths::PathSet> protected_before = std::move(protected_files_);
  refresh_protected_files();
  if (!changed && protected_files_ == protected_before) return rebuild_unless_unchanged();
  return rebuild_fonts();
}

Result<void> Library::apply_scan(std::vector<scanner::ScannedFile> files) {
  FileCache merged;
  for (scanner::ScannedFile& file : files) {
    // Two spellings of one path would be one row of the store: the later wins.
    std::string key = key_of(file.path);
    merged.insert_or_assign(std::move(key), std::move(file));
  }

  if (changes_.open) {
    // Folders dropped while the scan ran stay dropped, except what was kept
    // because another root still covered it.
    for (const Removal& removal : changes_.removed) {
      std::erase_if(merged, [&](const auto& entry) {
        return paths::lies_under(std::string_view(entry.first), std::string_view(removal.folder.native())) &&
               !paths::lies_under_any(entry.first, removal.covered_by);
      });
    }
    // Files put into the cache meanwhile (an install) keep their entry, as it
    // stands now; one dropped again since is absent from the cache and stays
    // out.
    for (const std::string& key : changes_.put) {
      if (const auto it = file_cache_.find(key); it != file_cache_.end()) merged.insert_or_assign(key, it->second);
    }
  }

  // The store holds what the cache holds: only the difference is written.
  std::vector<std::string> gone;
  for (const auto& [key, file] : file_cache_) {
    if (!merged.contains(key)) gone.push_back(key);
  }
  return store_and_rebuild(std::move(gone), std::move(merged));
}

Result<void> Library::add_watched_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // A NUL byte would make the system see a shorter path than the one stored.
  const auto resolved =
      paths::has_nul(folder.native()) || !folder.is_absolute() ? std::nullopt : paths::resolve(folder);
  if (!resolved || !std::filesystem::is_directory(*resolved, ec)) {
    return fail(CoreError::invalid_input(utf8::lossy(folder.native()) + " is not a folder"));
  }
  if (auto refused = unwatchable(*resolved, folder)) return fail(std::move(*refused));
  // Stored, compared and bookmarked as the folder it really is: links and
  // "." or ".." resolved, so one folder is never watched twice under two names.
  const std::filesystem::path normal = paths::normalize(*resolved);
  // The folder and its bookmark are stored together: a folder recorded
  // without its bookmark would never get one (nothing adds it later).
  const auto bookmark = env_.bookmarks.create(normal);
  auto tx = db_.begin_transaction();
  if (!tx) return fail(std::move(tx.error()));
  if (auto recorded = db_.insert_watched_folder(normal); !recorded) return recorded;
  if (bookmark) {
    if (auto stored = db_.set_watched_folder_bookmark(normal, *bookmark); !stored) return stored;
  }
  if (auto committed = tx->commit(); !committed) return committed;
  // Held from now on, so a move of the folder is followed at the next scan.
  if (!watched_access_.contains(normal.native())) {
    if (bookmarks::ScopedAccess access = bookmarks::open_access(normal); access.held()) {
      watched_access_.emplace(normal.native(), std::move(access));
    }
  }
  return {};
}

std::optional<CoreError> Library::unwatchable(const std::filesystem::path& resolved,
                                              const std::filesystem::path& given) const {
  // The kernel's own folders hold no fonts and are endless to walk; the
  // data folder holds the program's own files, and a folder around it would
  // take them in with everything else.
  if (paths::is_pseudo_file_system(resolved)) {
    return CoreError::invalid_input(quote_path(given.native()) +
                                    " is a folder of the system (/proc, /sys or /dev), not a font folder");
  }
  const std::filesystem::path data_dir = paths::resolve(data_dir_).value_or(data_dir_);
  if (paths::lies_within(resolved, data_dir) || paths::lies_within(data_dir, resolved)) {
    return CoreError::invalid_input(quote_path(given.native()) +
                                    " is or holds the program's own data folder and cannot be watched");
  }
  return std::nullopt;
}

Result<void> Library::remove_watched_folder(const std::filesystem::path& folder) {
  std::filesystem::path normal = paths::normalize(folder);
  // Read the other folders first, so that a failure changes nothing.
  auto watched = db_.watched_folders();
  if (!watched) return fail(std::move(watched.error()));

  // A path that was not watched had no files of its own in the cache: nothing
  // else changes (an empty or unwatched path must not empty the library).
  const auto is_watched = [&](const std::filesystem::path& p) {
    return std::ranges::any_of(*watched, [&](const std::filesystem::path& w) { return paths::equal(w, p); });
  };
  // Folders are recorded resolved (older records as they were given): a
  // link or a dotted path names the recorded folder it leads to.
  if (!is_watched(normal) && !paths::has_nul(folder.native())) {
    if (const auto resolved = paths::resolve(folder); resolved && is_watched(*resolved)) {
      normal = paths::normalize(*resolved);
    }
  }
  const bool was_watched = is_watched(normal);
  std::vector<std::filesystem::path> covering = default_dir_paths();
  for (const std::filesystem::path& other : *watched) {
    if (!paths::equal(other, normal)) covering.push_back(other);
  }
  std::vector<std::string> dropped;
  bool kept_some = false;
  if (was_watched) {
    for (const auto& [key, file] : file_cache_) {
      if (!paths::lies_under(std::string_view(key), std::string_view(normal.native()))) continue;
      if (paths::lies_under_any(key, covering)) {
        kept_some = true;
      } else {
        dropped.push_back(key);
      }
    }
  }

  // The folder's row and its cached files go in one transaction: the store
  // never holds a forgotten folder's files, nor the folder without them.
  {
    auto tx = db_.begin_transaction();
    if (!tx) return fail(std::move(tx.error()));
    if (auto deleted = db_.delete_watched_folder(normal); !deleted) return deleted;
    if (!dropped.empty() && !kept_some) {
      if (auto removed = db_.remove_files_under(normal); !removed) return removed;
    } else if (!dropped.empty()) {
      // Some files below the folder stay: rewrite the whole cache without
      // the dropped ones.
      std::vector<scanner::ScannedFile> rows;
      rows.reserve(file_cache_.size() - dropped.size());
      std::size_t next = 0;
      for (const auto& [key, file] : file_cache_) {
        if (next < dropped.size() && dropped[next] == key) {
          ++next;  // `dropped` is in key order too
          continue;
        }
        rows.push_back(file);
      }
      if (auto stored = db_.replace_file_cache(rows); !stored) return stored;
    }
    if (auto committed = tx->commit(); !committed) return committed;
  }

  // Stored: now memory follows.
  watched_access_.erase(normal.native());  // ends the access
  if (!was_watched) return {};
  note_removed(normal, covering);
  if (dropped.empty()) return {};

  // A dropped file that was switched on through the library stays offered to
  // every application, and the next scan would find it again among the
  // available files: take its registrations back. Files of Google Fonts
  // folders belong to their installation, which stays.
  std::vector<std::filesystem::path> installations = sibling_google_dirs_;
  installations.push_back(google_fonts_dir());
  for (const std::string& key : dropped) {
    const bool installed = std::ranges::any_of(
        installations, [&](const std::filesystem::path& dir) { return paths::lies_under(key, dir); });
    if (!installed) (void)activator_->unregister(file_cache_.at(key).path);
    file_cache_.erase(key);
  }
  return rebuild_fonts();
}

}  // namespace lumvex::library
