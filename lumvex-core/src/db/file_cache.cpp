// The file cache, the watched folders and the recorded activation states.

#include <type_traits>
#include <utility>

#include "lumvex-core/db/library_db.h"

namespace lumvex::db {
namespace {

// Rows written by another scanner version are filtered out here, so their files count as not
// cached although the rows are still in the table.
constexpr std::string_view LOAD_FILE_CACHE =
    "SELECT path, modified_ns, size, fonts_json FROM font_files WHERE scanner_version = ?1";
// A row with the same path is replaced whole, so of two equal paths in one list the later one
// stays.
constexpr std::string_view UPSERT_FILE =
    "INSERT OR REPLACE INTO font_files (path, modified_ns, size, fonts_json, scanner_version) "
    "VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* DELETE_ALL_FILES = "DELETE FROM font_files";
// A plain insert: two files whose stored paths are equal break the uniqueness of `path` and fail
// the whole write, where the upsert would keep the later.
constexpr std::string_view INSERT_FILE =
    "INSERT INTO font_files (path, modified_ns, size, fonts_json, scanner_version) VALUES (?1, ?2, ?3, ?4, ?5)";
// Compares the leading characters instead of using LIKE, which would treat % and _ in a folder
// name as wildcards and ignore ASCII case. The parameter must end in a slash: "/a/Fonts/" takes
// "/a/Fonts/x.otf" but leaves "/a/Fonts2/z.ttf".
constexpr std::string_view DELETE_FILES_UNDER = "DELETE FROM font_files WHERE substr(path, 1, length(?1)) = ?1";
constexpr std::string_view DELETE_FILE = "DELETE FROM font_files WHERE path = ?1";
constexpr std::string_view DELETE_OTHER_VERSIONS = "DELETE FROM font_files WHERE scanner_version != ?1";

// The path breaks ties between folders added at the same time, which keeps the order stable
// between calls.
constexpr std::string_view LIST_WATCHED_FOLDERS = "SELECT path FROM watched_folders ORDER BY added_at, path";
constexpr std::string_view LIST_WATCHED_BOOKMARKS =
    "SELECT path, bookmark FROM watched_folders ORDER BY added_at, path";
constexpr std::string_view SET_BOOKMARK = "UPDATE watched_folders SET bookmark = ?2 WHERE path = ?1";
// An existing row is left as it is, so adding a folder again keeps its added_at and its bookmark.
constexpr std::string_view INSERT_WATCHED_FOLDER = "INSERT OR IGNORE INTO watched_folders (path) VALUES (?1)";
constexpr std::string_view DELETE_WATCHED_FOLDER = "DELETE FROM watched_folders WHERE path = ?1";
// added_at is not set, so a moved folder keeps its place in the listing. If ?2 already has a row,
// the update is skipped without an error.
constexpr std::string_view MOVE_WATCHED_FOLDER =
    "UPDATE OR IGNORE watched_folders SET path = ?2, bookmark = ?3 WHERE path = ?1";

constexpr std::string_view LIST_ACTIVATION_STATES = "SELECT path, is_active FROM activation_state";
constexpr std::string_view SET_ACTIVATION_STATE =
    "INSERT OR REPLACE INTO activation_state (path, is_active) VALUES (?1, ?2)";

// Prepares a statement and binds one path parameter as ?1.
Result<Statement> prepare_with_path(const Connection& conn, std::string_view sql, const std::filesystem::path& path) {
  auto stmt = Statement::prepare(conn, sql);
  if (!stmt) return stmt;
  // Inserts and lookups must use this same text form, or they miss each other: "/srv//fonts" has
  // to find the row stored as "/srv/fonts".
  if (auto r = stmt->bind(1, stored_path_text(path)); !r) return fail(std::move(r.error()));
  return stmt;
}

// Writes each file with `sql` (an insert with the five columns) inside one
// transaction; nothing of the list stays when any step fails.
template <class Files>
Result<void> write_files(const Connection& conn, std::string_view sql, bool delete_first, const Files& files) {
  // An early return below leaves the transaction uncommitted, which undoes the rows already
  // written. update_files calls this with its own transaction open, so begin is also reached
  // inside another one.
  auto tx = Transaction::begin(conn);
  if (!tx) return fail(std::move(tx.error()));
  if (delete_first) {
    // Deleting inside the transaction means a later failure brings the old rows back.
    if (auto r = conn.exec(DELETE_ALL_FILES); !r) return r;
  }
  auto stmt = Statement::prepare(conn, sql);
  if (!stmt) return fail(std::move(stmt.error()));
  for (const auto& item : files) {
    // Lets one loop take lists of files and lists of pointers to files. The declared reference
    // return type matters: a deduced one would copy the file with all its faces.
    const scanner::ScannedFile& file = [&]() -> const scanner::ScannedFile& {
      if constexpr (std::is_pointer_v<std::decay_t<decltype(item)>>) {
        return *item;
      } else {
        return item;
      }
    }();
    // A face that cannot be written as JSON stops the whole list, not just its own file.
    auto json = models::fonts_to_json(file.fonts);
    if (!json) return fail(CoreError::serialization(std::move(json.error())));
    // The statement is reused for the whole list, and SQLite refuses new bindings on a statement
    // that has been run and not reset.
    stmt->reset();
    if (auto r = stmt->bind(1, stored_path_text(file.path)); !r) return r;
    if (auto r = stmt->bind(2, file.stamp.modified_ns); !r) return r;
    // Sizes are kept as signed 64-bit integers; the bits read back unchanged.
    if (auto r = stmt->bind(3, static_cast<std::int64_t>(file.stamp.size)); !r) return r;
    if (auto r = stmt->bind(4, std::string_view(*json)); !r) return r;
    if (auto r = stmt->bind(5, SCANNER_VERSION); !r) return r;
    if (auto r = stmt->run(); !r) return r;
  }
  return tx->commit();
}

// Runs a statement that changes rows and answers nothing.
Result<void> run_with_path(const Connection& conn, std::string_view sql, const std::filesystem::path& path) {
  auto stmt = prepare_with_path(conn, sql, path);
  if (!stmt) return fail(std::move(stmt.error()));
  return stmt->run();
}

}  // namespace

Result<scanner::FileCache> LibraryDb::load_file_cache() const {
  auto stmt = Statement::prepare(conn_, LOAD_FILE_CACHE);
  if (!stmt) return fail(std::move(stmt.error()));
  if (auto r = stmt->bind(1, SCANNER_VERSION); !r) return fail(std::move(r.error()));
  scanner::FileCache cache;
  for (;;) {
    auto row = stmt->step();
    // A failing step gives up the whole load, unlike an unreadable row, which costs one file.
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    // A row that cannot be read or parsed is skipped: its file counts as not
    // cached and is parsed again at the next scan.
    auto path = stmt->text(0);
    auto modified_ns = stmt->integer(1);
    auto size = stmt->integer(2);
    auto json = stmt->text(3);
    if (!path || !modified_ns || !size || !json) continue;
    auto fonts = models::fonts_from_json(*json);
    if (!fonts) continue;
    scanner::ScannedFile file;
    file.path = std::filesystem::path(std::move(*path));
    file.fonts = std::move(*fonts);
    file.stamp = scanner::FileStamp{*modified_ns, static_cast<std::uint64_t>(*size)};
    // The key is the normalised path, so callers must look files up in that form. If two rows
    // normalise to one key, the later row read wins.
    std::string key = paths::normalize(file.path);
    cache.insert_or_assign(std::move(key), std::move(file));
  }
  return cache;
}

// Rows of files not in the list stay untouched.
Result<void> LibraryDb::upsert_files(const std::vector<scanner::ScannedFile>& files) {
  return write_files(conn_, UPSERT_FILE, false, files);
}

// The list becomes the entire table, so an empty list empties it.
Result<void> LibraryDb::replace_file_cache(const std::vector<scanner::ScannedFile>& files) {
  return write_files(conn_, INSERT_FILE, true, files);
}

Result<void> LibraryDb::update_files(std::span<const scanner::ScannedFile* const> put,
                                     std::span<const scanner::ScannedFile* const> gone) {
  // Rows of other versions only remain after a version change, whose first
  // scan reads every file again and so writes.
  if (put.empty() && gone.empty()) return {};
  auto tx = Transaction::begin(conn_);
  if (!tx) return fail(std::move(tx.error()));
  // Rows no load answers (other scanner versions) leave as a replacement
  // would take them.
  auto others = Statement::prepare(conn_, DELETE_OTHER_VERSIONS);
  if (!others) return fail(std::move(others.error()));
  if (auto r = others->bind(1, SCANNER_VERSION); !r) return r;
  if (auto r = others->run(); !r) return r;
  // Deletions run before the writes, so a path in both lists ends up stored.
  if (!gone.empty()) {
    auto stmt = Statement::prepare(conn_, DELETE_FILE);
    if (!stmt) return fail(std::move(stmt.error()));
    for (const scanner::ScannedFile* file : gone) {
      stmt->reset();
      if (auto r = stmt->bind(1, stored_path_text(file->path)); !r) return r;
      if (auto r = stmt->run(); !r) return r;
    }
  }
  if (!put.empty()) {
    // On failure `tx` is dropped uncommitted, and the deletions above are undone along with the
    // writes.
    if (auto r = write_files(conn_, UPSERT_FILE, false, put); !r) return r;
  }
  return tx->commit();
}

Result<void> LibraryDb::remove_files_under(const std::filesystem::path& folder) {
  std::string prefix = stored_path_text(folder);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // Exactly one slash ends the prefix, whatever the caller passed: "/a/Fonts" and "/a/Fonts/" both
  // give "/a/Fonts/". The root is stripped to nothing and becomes "/", which matches every
  // absolute path. A row that equals the folder's own path does not match, as it lacks the slash.
  prefix += '/';
  auto stmt = Statement::prepare(conn_, DELETE_FILES_UNDER);
  if (!stmt) return fail(std::move(stmt.error()));
  // Binds the text directly: stored_path_text would take the closing slash off again, and
  // "/a/Fonts" would then match "/a/Fonts2" too.
  if (auto r = stmt->bind(1, std::string_view(prefix)); !r) return r;
  return stmt->run();
}

Result<std::vector<std::filesystem::path>> LibraryDb::watched_folders() const {
  auto stmt = Statement::prepare(conn_, LIST_WATCHED_FOLDERS);
  if (!stmt) return fail(std::move(stmt.error()));
  std::vector<std::filesystem::path> folders;
  for (;;) {
    // A failure while stepping fails the listing: a shortened list would make
    // the next scan drop the fonts of the folders left out.
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    auto path = stmt->text(0);
    // Only a row whose path is not readable text is passed over; the other folders are still
    // listed.
    if (!path) continue;
    folders.emplace_back(std::move(*path));
  }
  return folders;
}

Result<std::vector<WatchedFolderBookmark>> LibraryDb::watched_folder_bookmarks() const {
  auto stmt = Statement::prepare(conn_, LIST_WATCHED_BOOKMARKS);
  if (!stmt) return fail(std::move(stmt.error()));
  std::vector<WatchedFolderBookmark> folders;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    auto path = stmt->text(0);
    // There are two levels here. The outer one fails when the column holds something other than
    // bytes or NULL, and the row is skipped; the inner one is empty for NULL. A folder with a
    // damaged bookmark is therefore missing here but still listed by watched_folders.
    auto bookmark = stmt->optional_blob(1);
    if (!path || !bookmark) continue;
    folders.push_back(WatchedFolderBookmark{std::filesystem::path(std::move(*path)), std::move(*bookmark)});
  }
  return folders;
}

Result<void> LibraryDb::set_watched_folder_bookmark(const std::filesystem::path& folder,
                                                    std::span<const std::uint8_t> bookmark) {
  // An update that matches no row still succeeds, so setting a bookmark for a folder that is not
  // watched reports no error and adds nothing.
  auto stmt = prepare_with_path(conn_, SET_BOOKMARK, folder);
  if (!stmt) return fail(std::move(stmt.error()));
  if (auto r = stmt->bind_blob(2, bookmark); !r) return r;
  return stmt->run();
}

Result<void> LibraryDb::insert_watched_folder(const std::filesystem::path& folder) {
  return run_with_path(conn_, INSERT_WATCHED_FOLDER, folder);
}

Result<void> LibraryDb::delete_watched_folder(const std::filesystem::path& folder) {
  return run_with_path(conn_, DELETE_WATCHED_FOLDER, folder);
}

Result<void> LibraryDb::move_watched_folder(const std::filesystem::path& from, const std::filesystem::path& to,
                                            std::optional<std::span<const std::uint8_t>> bookmark) {
  auto stmt = prepare_with_path(conn_, MOVE_WATCHED_FOLDER, from);
  if (!stmt) return fail(std::move(stmt.error()));
  if (auto r = stmt->bind(2, stored_path_text(to)); !r) return r;
  // Without a bookmark ?3 stays unbound, which SQLite reads as NULL. The row then loses the old
  // place's bookmark instead of carrying it to the new path.
  if (bookmark) {
    if (auto r = stmt->bind_blob(3, *bookmark); !r) return r;
  }
  if (auto r = stmt->run(); !r) return r;
  // Ignored when `to` has its own row already: then the old one goes.
  return run_with_path(conn_, DELETE_WATCHED_FOLDER, from);
}

Result<ActivationStates> LibraryDb::activation_states() const {
  auto stmt = Statement::prepare(conn_, LIST_ACTIVATION_STATES);
  if (!stmt) return fail(std::move(stmt.error()));
  ActivationStates states;
  for (;;) {
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    auto path = stmt->text(0);
    auto active = stmt->integer(1);
    if (!path || !active) continue;
    // Any nonzero integer counts as active, so a stored 7 reads as true.
    states.insert_or_assign(paths::normalize(std::filesystem::path(std::move(*path))), *active != 0);
  }
  return states;
}

Result<void> LibraryDb::set_activation_state(const std::filesystem::path& file, bool active) {
  auto stmt = prepare_with_path(conn_, SET_ACTIVATION_STATE, file);
  if (!stmt) return fail(std::move(stmt.error()));
  if (auto r = stmt->bind(2, std::int64_t{active ? 1 : 0}); !r) return r;
  return stmt->run();
}

Result<void> LibraryDb::set_activation_states(std::span<const std::filesystem::path> files, bool active) {
  if (files.empty()) return {};
  auto tx = Transaction::begin(conn_);
  if (!tx) return fail(std::move(tx.error()));
  {
    // The statement lives in this inner block and is gone before the commit. It is prepared once
    // and reset for each file.
    auto stmt = Statement::prepare(conn_, SET_ACTIVATION_STATE);
    if (!stmt) return fail(std::move(stmt.error()));
    for (const std::filesystem::path& file : files) {
      stmt->reset();
      if (auto r = stmt->bind(1, stored_path_text(file)); !r) return r;
      if (auto r = stmt->bind(2, std::int64_t{active ? 1 : 0}); !r) return r;
      if (auto r = stmt->run(); !r) return r;
    }
  }
  // The states are kept together or not at all: an early return above never gets here.
  return tx->commit();
}

}  // namespace lumvex::db
