#include "lumvex-core/db/library_db.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

#include "lumvex-core/util/utf8.h"

namespace lumvex::db {
namespace {

// Version 0 (a new file, or one holding the never-used pre-release tables) to 1.
constexpr const char* SCRIPT_V1 =
    "BEGIN;"
    "DROP TABLE IF EXISTS collection_fonts;"
    "DROP TABLE IF EXISTS collections;"
    "DROP TABLE IF EXISTS fonts;"
    "CREATE TABLE IF NOT EXISTS font_files ("
    " path TEXT PRIMARY KEY,"
    " modified_ns INTEGER NOT NULL,"
    " size INTEGER NOT NULL,"
    " scanner_version INTEGER NOT NULL DEFAULT 0,"
    " fonts_json TEXT NOT NULL"
    ");"
    "CREATE TABLE IF NOT EXISTS collections ("
    " id TEXT PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " is_project INTEGER NOT NULL DEFAULT 0,"
    " sort_order INTEGER NOT NULL DEFAULT 0"
    ");"
    "CREATE TABLE IF NOT EXISTS collection_fonts ("
    " collection_id TEXT NOT NULL REFERENCES collections(id) ON DELETE CASCADE,"
    " font_id TEXT NOT NULL,"
    " position INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (collection_id, font_id)"
    ");"
    "CREATE TABLE IF NOT EXISTS watched_folders ("
    " path TEXT PRIMARY KEY,"
    " added_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"
    ");"
    "CREATE TABLE IF NOT EXISTS activation_state ("
    " path TEXT PRIMARY KEY,"
    " is_active INTEGER NOT NULL"
    ");"
    "PRAGMA user_version = 1;"
    "COMMIT;";

// Version 1 to 2: smart collections.
constexpr const char* SCRIPT_V2 =
    "BEGIN;"
    "CREATE TABLE IF NOT EXISTS smart_collections ("
    " id TEXT PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " match_all INTEGER NOT NULL DEFAULT 1,"
    " rules_json TEXT NOT NULL,"
    " sort_order INTEGER NOT NULL DEFAULT 0"
    ");"
    "PRAGMA user_version = 2;"
    "COMMIT;";

// Version 2 to 3: the bookmark column of watched_folders. Not a transaction;
// when the version write fails after the column was added, the next open
// finds the column and only writes the version.
constexpr std::string_view HAS_BOOKMARK_COLUMN =
    "SELECT 1 FROM pragma_table_info('watched_folders') WHERE name = 'bookmark'";
constexpr const char* ADD_BOOKMARK_COLUMN = "ALTER TABLE watched_folders ADD COLUMN bookmark BLOB;";
constexpr const char* SET_VERSION_3 = "PRAGMA user_version = 3;";

constexpr const char* CONNECTION_SETTINGS = "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;";
constexpr std::string_view READ_VERSION = "PRAGMA user_version";

constexpr int OPEN_FLAGS = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(OPEN_FLAGS == 0x8046);

constexpr int BUSY_TIMEOUT_MS = 5000;

// Runs one migration script. A script that fails part-way leaves its
// transaction open; it is rolled back here, after its error was taken.
Result<void> run_script(const Connection& conn, const char* script) {
  auto r = conn.exec(script);
  if (!r) rollback_if_open(conn);
  return r;
}

Result<void> bookmark_column_step(const Connection& conn) {
  bool has_column = false;
  {
    auto stmt = Statement::prepare(conn, HAS_BOOKMARK_COLUMN);
    if (!stmt) return fail(std::move(stmt.error()));
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    has_column = *row;
  }
  if (!has_column) {
    if (auto r = conn.exec(ADD_BOOKMARK_COLUMN); !r) return r;
  }
  return conn.exec(SET_VERSION_3);
}

Result<std::int64_t> read_version(const Connection& conn) {
  auto stmt = Statement::prepare(conn, READ_VERSION);
  if (!stmt) return fail(std::move(stmt.error()));
  return stmt->scalar_int();
}

}  // namespace

std::string stored_path_text(const std::filesystem::path& path) { return utf8::lossy(paths::normalize(path)); }

Result<Transaction> LibraryDb::begin_transaction() const { return Transaction::begin(conn_); }

Result<LibraryDb> LibraryDb::open(const std::filesystem::path& path) {
  // A NUL byte would cut the path short in every C call below, folder
  // creation included; such a path is refused before anything is touched.
  if (auto ok = refuse_nul(path); !ok) return fail(std::move(ok.error()));
  const std::filesystem::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail(CoreError::io(parent, IoError::from_errno(ec.value())));
  }
  auto conn = Connection::open(path, OPEN_FLAGS);
  if (!conn) return fail(std::move(conn.error()));
  if (auto r = conn->set_busy_timeout(BUSY_TIMEOUT_MS); !r) return fail(std::move(r.error()));
  return init(std::move(*conn));
}

Result<LibraryDb> LibraryDb::init(Connection conn) {
  if (auto r = conn.exec(CONNECTION_SETTINGS); !r) return fail(std::move(r.error()));
  auto version = read_version(conn);
  if (!version) return fail(std::move(version.error()));
  const std::int64_t v = *version;
  if (v <= 2) {
    if (v <= 0) {
      if (auto r = run_script(conn, SCRIPT_V1); !r) return fail(std::move(r.error()));
    }
    if (v <= 1) {
      if (auto r = run_script(conn, SCRIPT_V2); !r) return fail(std::move(r.error()));
    }
    if (auto r = bookmark_column_step(conn); !r) return fail(std::move(r.error()));
  }
  // Any version above 2, including later ones, is used unchanged.
  return LibraryDb(std::move(conn));
}

}  // namespace lumvex::db
