#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lumvex-core/db/sqlite.h"
#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/records.h"
#include "lumvex-core/scanner/discovery/scan_types.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/uuid.h"

namespace lumvex::db {

// The schema version the store brings every database to (SQLite's user_version).
inline constexpr std::int64_t SCHEMA_VERSION = 3;

// Written into every file-cache row; rows of any other value are not loaded.
inline constexpr std::int64_t SCANNER_VERSION = 6;

// The recorded active flag per font file, keyed like scanner::FileCache.
using ActivationStates = std::map<std::string, bool>;

// A watched folder with the bookmark bytes stored beside it, if any.
struct WatchedFolderBookmark {
  std::filesystem::path path;
  std::optional<std::vector<std::uint8_t>> bookmark;

  bool operator==(const WatchedFolderBookmark&) const = default;
};

// The library's SQLite store: one connection to library.sqlite.
//
// The connection is opened without SQLite's own mutex: it may be used from
// any thread, but by one at a time. The library's owner serialises all use.
//
// Paths enter the store normalised (component-wise, see paths::normalize) and
// as UTF-8 text with every ill-formed sequence replaced by U+FFFD, so the SQL
// text comparisons agree with the library's in-memory comparisons.
class LibraryDb {
 public:
  // Opens (creating when missing) the database file, creating its parent
  // folders first, and brings it to the current schema.
  [[nodiscard]] static Result<LibraryDb> open(const std::filesystem::path& path);
  // Applies the connection settings and the migration steps to an open
  // connection. On failure the connection is closed.
  [[nodiscard]] static Result<LibraryDb> init(Connection conn);

  LibraryDb(LibraryDb&&) noexcept = default;
  LibraryDb& operator=(LibraryDb&&) noexcept = default;

  // Opens a transaction that every operation called until its commit joins:
  // a change made of several operations is stored whole or, when the
  // transaction is dropped uncommitted, not at all. Every operation that
  // writes several rows is one transaction by itself as well.
  [[nodiscard]] Result<Transaction> begin_transaction() const;

  // ---- File cache ----
  [[nodiscard]] Result<scanner::FileCache> load_file_cache() const;
  // One transaction; a row of the same path is replaced whole.
  [[nodiscard]] Result<void> upsert_files(const std::vector<scanner::ScannedFile>& files);
  // One transaction: every row goes, then the given files are inserted.
  [[nodiscard]] Result<void> replace_file_cache(const std::vector<scanner::ScannedFile>& files);
  // One transaction that brings the rows from the cache the store holds now
  // to that cache without `gone` and with `put` (a row of the same path
  // replaced whole), dropping the rows of other scanner versions as well:
  // the rows replace_file_cache would leave, writing only the difference.
  // With nothing to put or drop nothing is done, so a scan that changed
  // nothing serialises nothing.
  [[nodiscard]] Result<void> update_files(std::span<const scanner::ScannedFile* const> put,
                                          std::span<const scanner::ScannedFile* const> gone);
  // Drops the rows of every file at any depth below the folder.
  [[nodiscard]] Result<void> remove_files_under(const std::filesystem::path& folder);

  // ---- Watched folders ----
  // Oldest first; folders added in the same second by path text.
  [[nodiscard]] Result<std::vector<std::filesystem::path>> watched_folders() const;
  [[nodiscard]] Result<std::vector<WatchedFolderBookmark>> watched_folder_bookmarks() const;
  [[nodiscard]] Result<void> set_watched_folder_bookmark(const std::filesystem::path& folder,
                                                         std::span<const std::uint8_t> bookmark);
  [[nodiscard]] Result<void> insert_watched_folder(const std::filesystem::path& folder);
  [[nodiscard]] Result<void> delete_watched_folder(const std::filesystem::path& folder);
  // The folder's row takes the new path and bookmark (none: no bookmark),
  // keeping when it was added; when the new path is watched already, the
  // old row goes. Callers wrap it in a transaction with what goes with it.
  [[nodiscard]] Result<void> move_watched_folder(const std::filesystem::path& from, const std::filesystem::path& to,
                                                 std::optional<std::span<const std::uint8_t>> bookmark);

  // ---- Activation states (only for an activator that cannot report) ----
  [[nodiscard]] Result<ActivationStates> activation_states() const;
  [[nodiscard]] Result<void> set_activation_state(const std::filesystem::path& file, bool active);
  // The same flag for every file, in one transaction.
  [[nodiscard]] Result<void> set_activation_states(std::span<const std::filesystem::path> files, bool active);

  // ---- Collections ----
  [[nodiscard]] Result<std::vector<models::Collection>> collections() const;
  // The row and its members in one transaction: a failure leaves nothing.
  [[nodiscard]] Result<void> insert_collection(const models::Collection& collection);
  [[nodiscard]] Result<void> rename_collection(const Uuid& id, std::string_view name);
  [[nodiscard]] Result<void> delete_collection(const Uuid& id);
  // Both in one transaction: a failure leaves the members as they were.
  [[nodiscard]] Result<void> add_to_collection(const Uuid& id, std::span<const Uuid> font_ids);
  [[nodiscard]] Result<void> remove_from_collection(const Uuid& id, std::span<const Uuid> font_ids);

  // ---- Smart collections ----
  [[nodiscard]] Result<std::vector<models::SmartCollection>> smart_collections() const;
  [[nodiscard]] Result<void> insert_smart_collection(const models::SmartCollection& collection);
  [[nodiscard]] Result<void> update_smart_collection(const models::SmartCollection& collection);
  [[nodiscard]] Result<void> delete_smart_collection(const Uuid& id);

  // The underlying connection (tests install SQLite hooks through it).
  const Connection& connection() const { return conn_; }

 private:
  explicit LibraryDb(Connection conn) : conn_(std::move(conn)) {}
  Connection conn_;
};

// The text under which a path is stored: normalised, ill-formed UTF-8 replaced.
std::string stored_path_text(const std::filesystem::path& path);

}  // namespace lumvex::db
