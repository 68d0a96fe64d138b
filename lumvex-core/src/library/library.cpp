/*
 * Assembles the library and derives its face list from three sources: the store, the file cache in
 * memory and the activator. `with_parts` fills the cache from the store, settles the record of
 * switched-off files and then rebuilds. A rebuild flattens the cache into `fonts_`, applies the
 * desktop's protection and last the activation state, since the final filter needs both. Cache
 * changes go to the store first and leave the face list stale until the caller rebuilds. Paths are
 * compared through their normalised form, so spellings of one path meet in one entry.
 */
#include "lumvex-core/library/library.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "lumvex-core/library/sort_key.h"
#include "lumvex-core/library/text_rules.h"
#include "lumvex-core/util/json.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::library {

using scanner::FileCache;

namespace {

std::string key_of(const std::filesystem::path& path) { return paths::normalize(std::string_view(path.native())); }

}  // namespace

void write_json(json::Writer& w, const ActivationReport& report) {
  w.begin_object();
  w.key("fonts").begin_array();
  for (const models::Font& f : report.fonts) models::write_json(w, f);
  w.end_array();
  w.key("summary");
  models::write_json(w, report.summary);
  w.key("failures").begin_array();
  for (const std::string& text : report.failures) w.string(text);
  w.end_array();
  w.end_object();
}

BookmarkService BookmarkService::system() {
  BookmarkService s;
  s.create = [](const std::filesystem::path& folder) { return bookmarks::create(folder); };
  s.resolve = [](std::span<const std::uint8_t> bytes) { return bookmarks::resolve(bytes); };
  return s;
}

std::vector<std::filesystem::path> sibling_data_dirs(const Environment& env) {
  // Without a home folder the answer is empty even when `xdg_data_home` is set.
  if (!env.home) return {};
  const std::filesystem::path data_home = env.xdg_data_home ? *env.xdg_data_home : *env.home / ".local/share";
  return {data_home / kDirectBuildDataDir, *env.home / kSandboxedBuildDataDir};
}

std::vector<std::filesystem::path> sibling_google_dirs(const Environment& env, const std::filesystem::path& data_dir) {
  std::vector<std::filesystem::path> out;
  for (const std::filesystem::path& dir : sibling_data_dirs(env)) {
    // Leaving out the running library's own data folder keeps its families from counting as
    // installed elsewhere. With `data_dir` equal to the direct build's folder, only the sandboxed
    // build's remains.
    if (paths::equal(dir, data_dir)) continue;
    out.push_back(dir / kGoogleFontsDirName);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Opening.

Library::Library(db::LibraryDb db, std::unique_ptr<activation::FontActivator> activator, std::filesystem::path data_dir,
                 Environment env, FileCache cache, std::vector<std::filesystem::path> siblings)
    : db_(std::move(db)),
      activator_(std::move(activator)),
      data_dir_(std::move(data_dir)),
      file_cache_(std::move(cache)),
      sibling_google_dirs_(std::move(siblings)),
      env_(std::move(env)) {}

Library::Library(Library&&) noexcept = default;
Library& Library::operator=(Library&&) noexcept = default;
Library::~Library() = default;

Result<Library> Library::with_parts(db::LibraryDb db, std::unique_ptr<activation::FontActivator> activator,
                                    std::filesystem::path data_dir, Environment env) {
  auto loaded = db.load_file_cache();
  if (!loaded) return fail(std::move(loaded.error()));
  FileCache cache;
  for (auto& entry : *loaded) {
    scanner::ScannedFile& file = entry.second;
    std::string key = key_of(file.path);
    cache.insert_or_assign(std::move(key), std::move(file));
  }

  // This must be computed before the next statement, which moves `env` and `data_dir` away.
  std::vector<std::filesystem::path> siblings = library::sibling_google_dirs(env, data_dir);
  Library lib(std::move(db), std::move(activator), std::move(data_dir), std::move(env), std::move(cache),
              std::move(siblings));

  auto recorded = lib.db_.watched_folder_bookmarks();
  if (!recorded) return fail(std::move(recorded.error()));
  for (const auto& [folder, bytes] : *recorded) {
    if (!bytes) continue;  // watched, but no access
    auto resolved = lib.env_.bookmarks.resolve(std::span<const std::uint8_t>(bytes->data(), bytes->size()));
    // A bookmark that no longer resolves is no error: the folder stays watched in the store, but
    // `has_watched_access` answers false for it.
    if (!resolved) continue;
    if (resolved->stale) {
      if (auto fresh = lib.env_.bookmarks.create(resolved->path)) {
        // On failure `resolved` and every access held so far end with `lib`.
        auto stored = lib.db_.set_watched_folder_bookmark(folder, *fresh);
        if (!stored) return fail(std::move(stored.error()));
      }
    }
    std::string key = key_of(folder);
    // `emplace` leaves an existing entry alone, so without this erase the earlier access would
    // stay.
    lib.watched_access_.erase(key);  // an equal path seen earlier: the later one wins
    lib.watched_access_.emplace(std::move(key), std::move(resolved->access));
  }

  // This runs before the rebuild because a recovery switches files off, and the rebuild asks the
  // activator which files are available.
  if (auto checked = lib.check_activation_record(true); !checked) return fail(std::move(checked.error()));
  lib.refresh_protected_files();
  if (auto rebuilt = lib.rebuild_fonts(); !rebuilt) return fail(std::move(rebuilt.error()));
  return lib;
}

// State flows in one of two directions. After a damaged record was set aside, the store's states
// are applied to the activator; with a readable record and `mirror` set, the activator's states
// are written to the store.
Result<void> Library::check_activation_record(bool mirror) {
  if (!activator_->keeps_editable_record()) return {};
  auto kept = activator_->set_aside_damaged_record();
  // A record that cannot be moved stays as it is; every change then fails
  // with the activator's reason, and nothing here can do better.
  if (!kept) return {};
  if (*kept) {
    auto states = db_.activation_states();
    if (!states) return fail(std::move(states.error()));
    std::vector<std::filesystem::path> off;
    for (const auto& [path, active] : *states) {
      std::error_code ec;
      // A file gone since has nothing to switch off.
      if (!active && std::filesystem::exists(path, ec)) off.emplace_back(path);
    }
    // Sorting gives the bulk call and the failure texts path order, whatever order the store
    // answers in.
    std::ranges::sort(off);
    models::ActivationRecovery recovery;
    recovery.kept_as = std::move(**kept);
    if (!off.empty()) {
      const activation::BulkOutcome outcome = activator_->deactivate_bulk(off);
      for (std::size_t i = 0; i < off.size(); ++i) {
        // Outcomes are matched to files by position. With three files and only two results, the
        // third counts as a failure with the fixed text below.
        if (i < outcome.results.size() && outcome.results[i]) {
          ++recovery.switched_off;
        } else {
          const std::string reason = i < outcome.results.size() ? short_reason(outcome.results[i].error())
                                                                : "The font manager gave no answer for this file";
          recovery.failures.push_back(utf8::lossy(paths::last_component(off[i].native())) + ": " + reason);
        }
      }
    }
    activation_recovery_ = std::move(recovery);
    // Returning here skips the mirroring, so files that could not be switched off again keep their
    // "off" state in the store.
    return {};
  }
  if (!mirror) return {};
  const auto switched_off = activator_->switched_off_paths();
  if (!switched_off) return {};
  auto states = db_.activation_states();
  if (!states) return fail(std::move(states.error()));
  std::unordered_map<std::string, bool> recorded;
  for (const auto& [path, active] : *states) recorded.insert_or_assign(key_of(std::filesystem::path(path)), active);
  std::vector<std::filesystem::path> now_off, now_on;
  for (const auto& path : *switched_off) {
    const auto it = recorded.find(key_of(path));
    // A file without a record counts as on, so a switched-off file the store does not know has to
    // be written too.
    if (it == recorded.end() || it->second) now_off.push_back(path);
  }
  for (const auto& [path, active] : *states) {
    // If the store has A off and B on while the activator lists only B as switched off, `now_off`
    // becomes B and `now_on` becomes A.
    if (!active && !switched_off->contains(std::filesystem::path(path))) now_on.emplace_back(path);
  }
  if (auto r = db_.set_activation_states(now_off, false); !r) return r;
  return db_.set_activation_states(now_on, true);
}

bool Library::has_watched_access(const std::filesystem::path& folder) const {
  return watched_access_.contains(key_of(folder));
}

// ---------------------------------------------------------------------------
// Face list.

Result<void> Library::rebuild_fonts() { return rebuild_with(activator_->available_font_paths()); }

Result<void> Library::rebuild_with(std::optional<activation::PathSet> available) {
  // Cleared first, so that a rebuild failing halfway leaves no set behind and the next
  // `rebuild_unless_unchanged` does the full work.
  rebuilt_with_.reset();
  std::vector<models::Font> all;
  std::size_t count = 0;
  for (const auto& entry : file_cache_) count += entry.second.fonts.size();
  all.reserve(count);
  for (const auto& [key, file] : file_cache_) {
    for (const models::Font& face : file.fonts) all.push_back(face);
  }
  fonts_ = visible_sorted(std::move(all));
  if (protected_files_) {
    // The cached faces carry the reader's protection (the whole system font
    // folder); the desktop's font files replace it.
    for (models::Font& f : fonts_) f.is_system_protected = protected_files_->contains(f.path);
  }
  // `is_active` has to be current before the filter below reads it.
  if (auto refreshed = apply_availability(available); !refreshed) return refreshed;
  if (available) {
    // Only an activator that reports availability lets protected faces be dropped. With states
    // from the store, inactive ones stay listed.
    std::erase_if(fonts_, [](const models::Font& f) { return !f.is_active && f.is_system_protected; });
    rebuilt_with_ = std::move(available);
  }
  return {};
}

Result<void> Library::rebuild_unless_unchanged() {
  auto available = activator_->available_font_paths();
  // The same files, the same protection (the callers' part) and the same
  // available files give the same list. Both sets hold each path once as
  // the paths compare, so sets of one size are the same when one holds every
  // path of the other; spellings of one path count as one, as they do for
  // the faces' state.
  //
  // Two answers built alike list their paths in one order: while the texts
  // match pair by pair, each path of one is known to be in the other
  // without hashing it; from the first pair that differs on, the paths are
  // looked up.
  const auto same = [](const activation::PathSet& a, const activation::PathSet& b) {
    // Equal sizes also keep `mismatch` below in bounds, as it is given no end for `b`.
    if (a.size() != b.size()) return false;
    const auto same_text = [](const auto& x, const auto& y) { return x.native() == y.native(); };
    // For a, b, c against a, c, b the texts part at the second path, so only b and c are looked
    // up.
    const auto first_other = std::mismatch(a.begin(), a.end(), b.begin(), same_text).first;
    return std::all_of(first_other, a.end(), [&b](const auto& path) { return b.contains(path); });
  };
  // When the activator cannot tell, or no set was kept, there is nothing to compare and the list
  // is rebuilt.
  if (available && rebuilt_with_ && same(*available, *rebuilt_with_)) return {};
  return rebuild_with(std::move(available));
}

Result<void> Library::refresh_activation_state() {
  // The list no longer follows from the last rebuild's available files alone.
  rebuilt_with_.reset();
  return apply_availability(activator_->available_font_paths());
}

// The two sources treat an unmentioned file differently: one missing from `available` is inactive,
// one missing from the store's states is active.
Result<void> Library::apply_availability(const std::optional<activation::PathSet>& available) {
  if (available) {
    std::unordered_set<std::string> keys;
    keys.reserve(available->size());
    for (const auto& path : *available) keys.insert(key_of(path));
    for (models::Font& f : fonts_) f.is_active = keys.contains(key_of(f.path));
    return {};
  }
  auto states = db_.activation_states();
  if (!states) return fail(std::move(states.error()));
  std::unordered_map<std::string, bool> recorded;
  for (const auto& [path, active] : *states) recorded.insert_or_assign(key_of(std::filesystem::path(path)), active);
  for (models::Font& f : fonts_) {
    const auto it = recorded.find(key_of(f.path));
    f.is_active = it == recorded.end() || it->second;
  }
  return {};
}

Result<models::LibrarySnapshot> Library::snapshot() const {
  models::LibrarySnapshot snap;
  snap.fonts = fonts_;
  auto collections = db_.collections();
  if (!collections) return fail(std::move(collections.error()));
  auto smart = db_.smart_collections();
  if (!smart) return fail(std::move(smart.error()));
  auto watched = db_.watched_folders();
  if (!watched) return fail(std::move(watched.error()));
  snap.collections = std::move(*collections);
  snap.smart_collections = std::move(*smart);
  snap.watched_folders = std::move(*watched);
  // Counted from the copy in the snapshot, so the summary and the faces handed out agree.
  snap.summary = models::LibrarySummary::from_fonts(snap.fonts);
  snap.activation_recovery = activation_recovery_;
  return snap;
}

models::LibrarySummary Library::summary() const { return models::LibrarySummary::from_fonts(fonts_); }

const models::Font* Library::font(const Uuid& id) const {
  for (const models::Font& f : fonts_) {
    // The pointer leads into `fonts_` and must not be kept across a rebuild, which replaces that
    // list.
    if (f.id == id) return &f;
  }
  return nullptr;
}

void Library::refresh_protected_files() {
  // With no function set, or no answer from it, the member becomes empty and the next rebuild
  // keeps the face reader's protection.
  protected_files_ = env_.protected_files ? env_.protected_files() : std::nullopt;
}

// ---------------------------------------------------------------------------
// Change record between a scan plan and its merge.

void Library::note_put(const std::string& key) {
  // With no scan under way there is nothing to lay changes over, so they are not collected.
  if (changes_.open) changes_.put.push_back(key);
}

void Library::note_removed(std::filesystem::path folder, std::vector<std::filesystem::path> covered_by) {
  if (changes_.open) changes_.removed.push_back({std::move(folder), std::move(covered_by)});
}

std::vector<std::filesystem::path> Library::default_dir_paths() const {
  std::vector<std::filesystem::path> out;
  for (const scanner::FontFolder& dir : env_.default_dirs) out.push_back(dir.path);
  return out;
}

Result<void> Library::put_files(std::vector<scanner::ScannedFile> files) {
  if (auto stored = db_.upsert_files(files); !stored) return stored;
  for (scanner::ScannedFile& file : files) {
    std::string key = key_of(file.path);
    // Noted before the key is moved into the cache on the next line. If `files` names one path
    // twice, the later entry replaces the earlier in memory.
    note_put(key);
    file_cache_.insert_or_assign(std::move(key), std::move(file));
  }
  return {};
}

Result<void> Library::drop_files_under(const std::filesystem::path& folder) {
  if (auto removed = db_.remove_files_under(folder); !removed) return removed;
  const std::string key = key_of(folder);
  std::erase_if(file_cache_, [&](const auto& entry) { return paths::lies_under(entry.first, key); });
  // Noted even when no cached entry matched, since a running scan may have found files there. The
  // empty list means no other folder keeps files below this one.
  note_removed(std::filesystem::path(key), {});
  return {};
}

}  // namespace lumvex::library
