// Opening the store over the kinds of files it can meet, and the RAII layer.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumvex-core/db/library_db.h"
#include "lumvex-core/db/sqlite.h"
#include "lumvex-core/db/testing/store_fixture.h"

namespace lumvex::db {
namespace {

using lumvex::testkit::TempDir;
using testkit::query_file;
using testkit::RawDb;

// The tables of the current schema, declared in the test by hand.
constexpr const char* CURRENT_SCHEMA = R"sql(
CREATE TABLE font_files (path TEXT PRIMARY KEY, modified_ns INTEGER NOT NULL, size INTEGER NOT NULL,
  scanner_version INTEGER NOT NULL DEFAULT 0, fonts_json TEXT NOT NULL);
CREATE TABLE collections (id TEXT PRIMARY KEY, name TEXT NOT NULL, is_project INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0);
CREATE TABLE collection_fonts (collection_id TEXT NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  font_id TEXT NOT NULL, position INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (collection_id, font_id));
CREATE TABLE watched_folders (path TEXT PRIMARY KEY, added_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, bookmark BLOB);
CREATE TABLE activation_state (path TEXT PRIMARY KEY, is_active INTEGER NOT NULL);
CREATE TABLE smart_collections (id TEXT PRIMARY KEY, name TEXT NOT NULL, match_all INTEGER NOT NULL DEFAULT 1,
  rules_json TEXT NOT NULL, sort_order INTEGER NOT NULL DEFAULT 0);
)sql";

// The version-1 tables, as the first released schema wrote them.
constexpr const char* V1_SCHEMA = R"sql(
CREATE TABLE font_files (path TEXT PRIMARY KEY, modified_ns INTEGER NOT NULL, size INTEGER NOT NULL,
  scanner_version INTEGER NOT NULL DEFAULT 0, fonts_json TEXT NOT NULL);
CREATE TABLE collections (id TEXT PRIMARY KEY, name TEXT NOT NULL, is_project INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0);
CREATE TABLE collection_fonts (collection_id TEXT NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  font_id TEXT NOT NULL, position INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (collection_id, font_id));
CREATE TABLE watched_folders (path TEXT PRIMARY KEY, added_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE activation_state (path TEXT PRIMARY KEY, is_active INTEGER NOT NULL);
)sql";

// Appended to V1_SCHEMA this makes a version-2 file. Appended to ONLY_COLLECTIONS it is also what
// the failing later step must leave behind, because the step to version 2 is kept when the step to
// version 3 fails.
constexpr const char* V2_EXTRA = R"sql(
CREATE TABLE smart_collections (id TEXT PRIMARY KEY, name TEXT NOT NULL, match_all INTEGER NOT NULL DEFAULT 1,
  rules_json TEXT NOT NULL, sort_order INTEGER NOT NULL DEFAULT 0);
)sql";

// A broken version-1 file that lacks watched_folders.
constexpr const char* ONLY_COLLECTIONS =
    "CREATE TABLE collections (id TEXT PRIMARY KEY, name TEXT NOT NULL, is_project INTEGER NOT NULL DEFAULT 0, "
    "sort_order INTEGER NOT NULL DEFAULT 0);";

// Two of these names, collections and collection_fonts, come back in the current schema with other
// columns, so an open that kept existing tables would end up with title instead of name. The
// script sets no user_version, which leaves SQLite's default of 0. The rows make a replaced table
// (count 0) distinguishable from a surviving one ('Old').
constexpr const char* PRE_RELEASE = R"sql(
CREATE TABLE fonts (id TEXT PRIMARY KEY, path TEXT);
CREATE TABLE collections (id TEXT PRIMARY KEY, title TEXT);
CREATE TABLE collection_fonts (collection_id TEXT, font_id TEXT);
INSERT INTO fonts VALUES ('f', '/x.ttf');
INSERT INTO collections VALUES ('c', 'Old');
INSERT INTO collection_fonts VALUES ('c', 'f');
)sql";

// These rows have to load into both the version-1 and the current tables. The watched_folders
// insert therefore names its columns: the current table has a third one, bookmark, which is then
// left NULL.
constexpr const char* COLLECTION_ROWS = R"sql(
INSERT INTO collections VALUES ('0b8d5d58-8a1a-4f43-9a0f-4f6bfb9f0c11', 'Display', 0, 1);
INSERT INTO collection_fonts VALUES ('0b8d5d58-8a1a-4f43-9a0f-4f6bfb9f0c11', '5f0e6c53-9d7e-5e3b-8a41-2b9c1c2d3e4f', 1);
INSERT INTO watched_folders (path, added_at) VALUES ('/srv/fonts', '2024-01-02 03:04:05');
)sql";

// Every table with its columns (name, type, not-null, default, key), its
// foreign keys and its indexes: what two schemas must share to be the same.
std::string schema_signature(const std::filesystem::path& file) {
  return query_file(file,
                    "SELECT m.name, group_concat(c.name || ' ' || c.type || ' ' || c.\"notnull\" || ' ' || "
                    "coalesce(c.dflt_value, '-') || ' ' || c.pk, ', ') FROM sqlite_master m, "
                    "pragma_table_info(m.name) c WHERE m.type = 'table' GROUP BY m.name ORDER BY m.name") +
         " / " +
         query_file(file,
                    "SELECT m.name, f.\"table\", f.\"from\", f.\"to\", f.on_delete FROM sqlite_master m, "
                    "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY m.name") +
         " / " + query_file(file, "SELECT type, name, tbl_name FROM sqlite_master WHERE type <> 'table' ORDER BY name");
}

// Runs the expected SQL in a scratch database and signs that, so both sides of a comparison pass
// through the same queries and differences in SQL layout do not count.
std::string reference_signature(const TempDir& dir, const std::string& schema) {
  const auto file = dir / "reference.sqlite";
  // A reference left by an earlier call in the same folder would make the CREATE TABLE statements
  // fail. Removing a file that does not exist is no error.
  std::filesystem::remove(file);
  {
    // The block ends this connection before schema_signature reads the file.
    RawDb raw(file);
    raw.exec(schema);
  }
  return schema_signature(file);
}

// Binary mode keeps line ends untranslated, so the comparison is byte for byte. A file that cannot
// be opened reads as an empty string.
std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One row of the table below. Every member has a default, so a case names only what it needs, and
// what it leaves out has a meaning: no `error` means the open must succeed, and no `setup_sql`
// means no database is prepared beforehand.
struct OpenCase {
  std::string label{};
  std::string db{};                                          // relative to the temp folder
  // A case with `files` and no `setup_sql` is checked only for its error and for these bytes
  // staying the same.
  std::vector<std::pair<std::string, std::string>> files{};  // written before the open
  std::optional<std::string> setup_sql{};                    // run on `db` before the open
  // What the open answers.
  std::optional<CoreError::Kind> error{};
  // For "blocker/library.sqlite" this is "blocker": the error must name the file standing where a
  // folder is needed, not the database path.
  std::string error_text{};  // the display text; for Io the error's path, relative
  // What the file holds afterwards (not checked for a foreign or blocking file).
  std::optional<std::int64_t> version{};
  std::optional<std::string> schema{};                      // expected schema; none: unchanged by the open
  std::vector<std::pair<std::string, std::string>> rows{};  // query -> rows
};

// Each case lays down a starting file, opens the store over it and closes it again, then compares
// the answer and the file on disk through separate raw connections. Together the cases pin down
// that an older file is brought to version 3, that a newer one keeps its version and schema, and
// that a failing step undoes itself but not the steps before it.
TEST(LibraryDbOpen, BringsEveryStartingFileToTheRightState) {
  const std::vector<OpenCase> cases = {
      {.label = "missing folders and file",
       .db = "data/lumvex/library.sqlite",
       .version = 3,
       .schema = CURRENT_SCHEMA,
       .rows = {{"SELECT count(*) FROM font_files", "0"}, {"SELECT count(*) FROM watched_folders", "0"}}},
      {.label = "version 0 with pre-release tables",
       .db = "library.sqlite",
       .setup_sql = PRE_RELEASE,
       .version = 3,
       .schema = CURRENT_SCHEMA,
       .rows = {{"SELECT count(*) FROM collections", "0"}, {"SELECT count(*) FROM collection_fonts", "0"}}},
      {.label = "negative version is taken as 0",
       .db = "library.sqlite",
       .setup_sql = std::string(PRE_RELEASE) + "PRAGMA user_version = -7;",
       .version = 3,
       .schema = CURRENT_SCHEMA,
       .rows = {{"SELECT count(*) FROM collections", "0"}}},
      {.label = "version 1 keeps its rows and gains the rest",
       .db = "library.sqlite",
       .setup_sql = std::string(V1_SCHEMA) + COLLECTION_ROWS + "PRAGMA user_version = 1;",
       .version = 3,
       .schema = CURRENT_SCHEMA,
       .rows = {{"SELECT id, name, is_project, sort_order FROM collections",
                 "0b8d5d58-8a1a-4f43-9a0f-4f6bfb9f0c11|Display|0|1"},
                {"SELECT font_id, position FROM collection_fonts", "5f0e6c53-9d7e-5e3b-8a41-2b9c1c2d3e4f|1"},
                {"SELECT path, added_at, bookmark FROM watched_folders", "/srv/fonts|2024-01-02 03:04:05|NULL"}}},
      {.label = "version 2 without the bookmark column",
       .db = "library.sqlite",
       .setup_sql = std::string(V1_SCHEMA) + V2_EXTRA + COLLECTION_ROWS +
                    "INSERT INTO smart_collections VALUES ('s', 'Bold', 0, '[]', 4); PRAGMA user_version = 2;",
       .version = 3,
       .schema = CURRENT_SCHEMA,
       .rows = {{"SELECT path, bookmark FROM watched_folders", "/srv/fonts|NULL"},
                {"SELECT id, name, match_all, rules_json, sort_order FROM smart_collections", "s|Bold|0|[]|4"}}},
      {.label = "version 2 that already has the bookmark column",
       .db = "library.sqlite",
       .setup_sql = std::string(CURRENT_SCHEMA) +
                    "INSERT INTO watched_folders VALUES ('/srv/fonts', '2024-01-02 03:04:05', x'0102');"
                    "PRAGMA user_version = 2;",
       .version = 3,
       .schema = CURRENT_SCHEMA,
       .rows = {{"SELECT path, bookmark FROM watched_folders", "/srv/fonts|x'0102'"}}},
      {.label = "version 3 is left as it is",
       .db = "library.sqlite",
       .setup_sql = std::string(CURRENT_SCHEMA) + COLLECTION_ROWS + "PRAGMA user_version = 3;",
       .version = 3,
       .schema = CURRENT_SCHEMA,
       .rows = {{"SELECT name FROM collections", "Display"},
                {"SELECT path, bookmark FROM watched_folders", "/srv/fonts|NULL"}}},
      {.label = "a later version is used unchanged",
       .db = "library.sqlite",
       .setup_sql = "CREATE TABLE future (x TEXT); INSERT INTO future VALUES ('kept'); PRAGMA user_version = 4;",
       .version = 4,
       .rows = {{"SELECT x FROM future", "kept"}}},
      {.label = "a failing first script rolls back, pre-release rows survive",
       .db = "library.sqlite",
       // An index already owns the name of the first table the script creates.
       .setup_sql = std::string(PRE_RELEASE) + "CREATE TABLE other (x); CREATE INDEX font_files ON other (x);",
       .error = CoreError::Kind::Database,
       .error_text = "Database error: there is already an index named font_files",
       .version = 0,
       .rows = {{"SELECT title FROM collections", "Old"}, {"SELECT count(*) FROM fonts", "1"}}},
      {.label = "a failing later step keeps the steps before it",
       .db = "library.sqlite",
       // No watched_folders table: the bookmark column cannot be added.
       .setup_sql = std::string(ONLY_COLLECTIONS) + "PRAGMA user_version = 1;",
       .error = CoreError::Kind::Database,
       .error_text = "Database error: no such table: watched_folders",
       .version = 2,
       .schema = std::string(ONLY_COLLECTIONS) + V2_EXTRA},
      {.label = "a file that is not a database",
       .db = "library.sqlite",
       .files = {{"library.sqlite", std::string(4096, 'z')}},
       .error = CoreError::Kind::Database,
       .error_text = "Database error: file is not a database"},
      {.label = "a parent that is a regular file",
       .db = "blocker/library.sqlite",
       .files = {{"blocker", "not a folder"}},
       .error = CoreError::Kind::Io,
       .error_text = "blocker"},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A new folder for each case lets nearly all of them use the name library.sqlite without
    // meeting one another's files.
    TempDir dir;
    for (const auto& [name, bytes] : c.files) {
      // The temporary stream is flushed and closed at the end of this statement, so the bytes are
      // on disk before the open.
      std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    const auto file = dir / c.db;
    // The raw connection is a temporary too, so it is gone before the store opens the same file.
    if (c.setup_sql) RawDb(file).exec(*c.setup_sql);
    const std::string before_bytes = std::filesystem::exists(file) ? read_bytes(file) : std::string();
    // Taken before the open, since it is the expectation for cases that prepare a database but
    // name no `schema`, such as the version 4 file and the first script that rolls back.
    const std::string before_schema = c.setup_sql ? schema_signature(file) : std::string();

    // The error is copied out because `db` ends with the block below.
    std::optional<CoreError> error;
    {
      auto db = LibraryDb::open(file);
      if (!db) error = db.error();
    }  // closed here, so the raw reads below see the committed file

    // The ASSERT checks guard the dereferences that follow. A failed one returns from the whole
    // test, so the remaining cases do not run; a failed EXPECT lets the loop go on.
    if (c.error) {
      ASSERT_TRUE(error.has_value()) << "the open succeeded";
      EXPECT_EQ(error->kind(), *c.error) << error->display();
      // An Io error is checked by its path, and other kinds by the full display text, which
      // includes SQLite's own message.
      if (*c.error == CoreError::Kind::Io) {
        EXPECT_EQ(error->path(), dir / c.error_text);
      } else {
        EXPECT_EQ(error->display(), c.error_text);
      }
    } else {
      ASSERT_FALSE(error.has_value()) << error->display();
    }

    if (!c.files.empty() && !c.setup_sql) {
      // A foreign or blocking file is never changed.
      for (const auto& [name, bytes] : c.files) EXPECT_EQ(read_bytes(dir / name), bytes) << name;
      // Neither a file full of 'z' nor a path below a regular file can be queried, so the SQL
      // checks are skipped.
      continue;
    }
    // Any case that gets this far must state a version, also when its open fails: 0 after the
    // first script rolls back, 2 when only the step to version 3 fails.
    ASSERT_TRUE(c.version.has_value());
    EXPECT_EQ(query_file(file, "PRAGMA user_version"), std::to_string(*c.version));
    // A named schema is compared with a freshly built reference. Without one, the structure must
    // equal the snapshot taken before the open.
    if (c.schema) {
      EXPECT_EQ(schema_signature(file), reference_signature(dir, *c.schema));
    } else if (c.setup_sql) {
      EXPECT_EQ(schema_signature(file), before_schema);
    }
    // The expected text has columns joined by '|', with NULL and blobs written as SQL literals,
    // for example "/srv/fonts|x'0102'".
    for (const auto& [sql, expected] : c.rows) EXPECT_EQ(query_file(file, sql), expected) << sql;
    if (!c.error) {
      // WAL mode is stored in the database file, so a separate connection can see that the open
      // switched it on. Failed opens are not held to this.
      EXPECT_EQ(query_file(file, "PRAGMA journal_mode"), "wal");
    }
  }
}

// The first open builds the schema and the second meets a file already at version 3, where no step
// may run again.
TEST(LibraryDbOpen, ASecondOpenChangesNothing) {
  TempDir dir;
  const auto file = dir / "library.sqlite";
  { ASSERT_TRUE(LibraryDb::open(file)); }
  // Rows go in between the two opens, so a table that was dropped and rebuilt with the same
  // columns would still show up, as lost rows.
  RawDb(file).exec(COLLECTION_ROWS);
  const std::string schema = schema_signature(file);
  const std::string rows =
      query_file(file, "SELECT * FROM collections") + query_file(file, "SELECT * FROM watched_folders");
  { ASSERT_TRUE(LibraryDb::open(file)); }
  EXPECT_EQ(schema_signature(file), schema);
  EXPECT_EQ(query_file(file, "SELECT * FROM collections") + query_file(file, "SELECT * FROM watched_folders"), rows);
  EXPECT_EQ(query_file(file, "PRAGMA user_version"), "3");
}

// The second path has its NUL in a folder name. If folders were made before the path was checked,
// "sub" would appear and the emptiness check would fail.
TEST(LibraryDbOpen, APathWithANulByteIsRefusedBeforeAnythingIsCreated) {
  using namespace std::string_literals;
  TempDir dir;
  // The `s` suffix keeps the characters after the NUL. Without it the std::string would be built
  // from a C string and stop there, leaving just "lib" for the first path.
  for (const std::string& tail : {"lib\0rary.sqlite"s, "sub\0dir/library.sqlite"s}) {
    SCOPED_TRACE(tail);
    auto db = LibraryDb::open(std::filesystem::path(dir.path().native() + "/" + tail));
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().kind(), CoreError::Kind::Database);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// foreign_keys and busy_timeout belong to a connection and are not stored in the file, so they are
// read through the store's own connection. A separate raw connection would report its own
// settings.
TEST(LibraryDbOpen, ConnectionRunsWithForeignKeysAndWithoutSqliteMutex) {
  TempDir dir;
  auto db = testkit::open_store(dir);
  EXPECT_EQ(testkit::query_store(db, "PRAGMA foreign_keys"), "1");
  // Another connection's lock is waited for up to five seconds.
  EXPECT_EQ(testkit::query_store(db, "PRAGMA busy_timeout"), "5000");
  // No-mutex mode: SQLite hands out no connection mutex.
  EXPECT_EQ(sqlite3_db_mutex(db.connection().handle()), nullptr);
}

// ---- The RAII layer ----

struct ReadCase {
  const char* value;  // SQL literal
  // The three flags say which of text(0), integer(0) and optional_blob(0) must return a value for
  // this literal. At most one is true in a case.
  bool text_ok;
  bool integer_ok;
  // Also true for NULL: optional_blob then succeeds with an empty optional, while text and integer
  // report an error.
  bool blob_ok;
};

// SQLite's column functions would convert freely, turning the text '12' into the number 12. The
// typed reads look at the storage class first, so '12' is readable only as text and 1.5 by none of
// the three.
TEST(Statement, TypedReadsReportMismatchesInsteadOfConverting) {
  TempDir dir;
  auto conn = Connection::open(dir / "t.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn);
  const std::vector<ReadCase> cases = {
      {"'abc'", true, false, false},
      {"'12'", true, false, false},
      {"12", false, true, false},
      {"1.5", false, false, false},
      {"x'00ff'", false, false, true},
      {"NULL", false, false, true},
      {"CAST(x'ff' AS TEXT)", false, false, false},  // text that is not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto stmt = Statement::prepare(*conn, std::string("SELECT ") + c.value);
    ASSERT_TRUE(stmt);
    auto row = stmt->step();
    // The outer result says that the step did not fail, the inner bool that it produced a row.
    ASSERT_TRUE(row && *row);
    // All three reads can share one row because each checks the storage class before fetching, so
    // a mismatched read converts nothing under the next one.
    const auto text = stmt->text(0);
    const auto integer = stmt->integer(0);
    const auto blob = stmt->optional_blob(0);
    EXPECT_EQ(text.has_value(), c.text_ok);
    EXPECT_EQ(integer.has_value(), c.integer_ok);
    EXPECT_EQ(blob.has_value(), c.blob_ok);
    // error() may be asked only of a failed result, so a successful read contributes a null
    // pointer that the loop skips.
    for (const CoreError* e :
         {text ? nullptr : &text.error(), integer ? nullptr : &integer.error(), blob ? nullptr : &blob.error()}) {
      if (e != nullptr) {
        EXPECT_EQ(e->kind(), CoreError::Kind::Database);
      }
    }
  }
  // With the kinds settled above, this row checks the values themselves. Each fallback differs
  // from the expected value, so a read that fails cannot pass by accident.
  auto stmt = Statement::prepare(*conn, "SELECT 'abc', 12, x'00ff', NULL");
  ASSERT_TRUE(stmt && stmt->step().value_or(false));
  EXPECT_EQ(stmt->text(0).value_or(""), "abc");
  EXPECT_EQ(stmt->integer(1).value_or(0), 12);
  EXPECT_EQ(stmt->optional_blob(2).value_or(std::nullopt), (std::vector<std::uint8_t>{0x00, 0xff}));
  // The fallback is a non-empty vector because the expected answer is itself an empty optional.
  EXPECT_EQ(stmt->optional_blob(3).value_or(std::vector<std::uint8_t>{1}), std::nullopt);
}

// typeof and length together tell an empty value from NULL: empty text gives "text" and 0, while
// NULL gives "null" and, through coalesce, -1.
TEST(Statement, BindsTextAndBlobsAsThemselvesEvenWhenEmpty) {
  TempDir dir;
  auto conn = Connection::open(dir / "t.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn);
  struct Case {
    const char* label;
    std::function<Result<void>(Statement&)> bind;
    const char* type;
    // Characters for text and bytes for a blob; -1 stands for NULL.
    std::int64_t length;
  };
  const std::vector<Case> cases = {
      {"an empty view without storage", [](Statement& s) { return s.bind(1, std::string_view()); }, "text", 0},
      {"an empty string", [](Statement& s) { return s.bind(1, std::string_view("")); }, "text", 0},
      {"text", [](Statement& s) { return s.bind(1, std::string_view("ab")); }, "text", 2},
      {"an empty span", [](Statement& s) { return s.bind_blob(1, {}); }, "blob", 0},
      {"bytes",
       [](Statement& s) {
         // The vector is gone by the time the statement is stepped, so this case also relies on
         // the bind having copied the bytes.
         return s.bind_blob(1, std::vector<std::uint8_t>{0, 1, 2});
       },
       "blob", 3},
      {"null", [](Statement& s) { return s.bind_null(1); }, "null", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Both uses of ?1 refer to the same parameter, so a single bind fills them.
    auto stmt = Statement::prepare(*conn, "SELECT typeof(?1), coalesce(length(?1), -1)");
    ASSERT_TRUE(stmt);
    ASSERT_TRUE(c.bind(*stmt));
    ASSERT_TRUE(stmt->step().value_or(false));
    EXPECT_EQ(stmt->text(0).value_or("?"), c.type);
    // The fallback is -2 because -1 is a real expectation in the NULL case.
    EXPECT_EQ(stmt->integer(1).value_or(-2), c.length);
  }
}

// scalar_int reads the first column of the first row. The cases cover the lowest 64-bit value, an
// extra column that is ignored, a query without rows, and text and real values that look like
// integers but are refused.
TEST(Statement, ScalarReadNeedsAnIntegerRow) {
  TempDir dir;
  auto conn = Connection::open(dir / "t.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn);
  const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
      {"SELECT -9223372036854775808", INT64_MIN},
      {"SELECT 3, 4", 3},
      {"SELECT 1 WHERE 0", std::nullopt},
      {"SELECT '3'", std::nullopt},
      {"SELECT 2.0", std::nullopt},
  };
  for (const auto& [sql, expected] : cases) {
    SCOPED_TRACE(sql);
    auto stmt = Statement::prepare(*conn, sql);
    ASSERT_TRUE(stmt);
    auto value = stmt->scalar_int();
    if (expected) {
      // No case expects 0, so an error that falls back to it is noticed.
      EXPECT_EQ(value.value_or(0), *expected);
    } else {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error().kind(), CoreError::Kind::Database);
    }
  }
}

// The parts share one table and build on each other: the count starts at 1, becomes 2 after the
// only successful commit, and must stay 2 through both failures.
TEST(Transaction, RollsBackWhenDroppedAndKeepsTheFirstError) {
  TempDir dir;
  auto conn = Connection::open(dir / "t.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (k INTEGER PRIMARY KEY); INSERT INTO t VALUES (1);"));

  // A fresh statement is prepared for each call and finalized before it returns, so no unfinished
  // read lingers on the connection. A failure gives -1, which no check expects.
  auto count = [&] {
    auto stmt = Statement::prepare(*conn, "SELECT count(*) FROM t");
    return stmt ? stmt->scalar_int().value_or(-1) : -1;
  };

  {  // dropped without commit
    auto tx = Transaction::begin(*conn);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(conn->exec("INSERT INTO t VALUES (2)"));
    EXPECT_TRUE(conn->in_transaction());
  }
  EXPECT_FALSE(conn->in_transaction());
  EXPECT_EQ(count(), 1);

  {  // committed
    auto tx = Transaction::begin(*conn);
    ASSERT_TRUE(tx);
    // Key 2 can be inserted again only because the dropped transaction took its first insertion
    // back.
    ASSERT_TRUE(conn->exec("INSERT INTO t VALUES (2)"));
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(count(), 2);

  // A failing statement's text survives the rollback that follows it.
  std::optional<CoreError> error;
  {
    auto tx = Transaction::begin(*conn);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(conn->exec("INSERT INTO t VALUES (3)"));
    // Key 1 exists already. SQLite undoes just this failing statement and keeps the transaction
    // open, so the row with key 3 goes away only when the guard rolls back.
    auto r = conn->exec("INSERT INTO t VALUES (1)");
    ASSERT_FALSE(r);
    // Copied before the block ends, because the rollback is a further call on the same connection
    // and could replace the message there.
    error = r.error();
  }
  EXPECT_EQ(error->display(), "Database error: UNIQUE constraint failed: t.k");
  // The extended code tells a primary key clash from other constraint failures, which the basic
  // SQLITE_CONSTRAINT would not.
  EXPECT_EQ(error->database_error().code, SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_EQ(count(), 2);

  // A COMMIT that fails leaves the transaction open; the guard ends it.
  ASSERT_TRUE(
      conn->exec("PRAGMA foreign_keys = ON;"
                 "CREATE TABLE child (k INTEGER REFERENCES t(k) DEFERRABLE INITIALLY DEFERRED);"));
  {
    auto tx = Transaction::begin(*conn);
    ASSERT_TRUE(tx);
    // No row of t has key 99, but the constraint is deferred, so the insert succeeds and the
    // violation surfaces only at COMMIT.
    ASSERT_TRUE(conn->exec("INSERT INTO t VALUES (4); INSERT INTO child VALUES (99)"));
    auto r = tx->commit();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), "Database error: FOREIGN KEY constraint failed");
    EXPECT_TRUE(conn->in_transaction());
  }
  EXPECT_FALSE(conn->in_transaction());
  // Key 4 was valid by itself, yet it is rolled back together with the orphaned child row.
  EXPECT_EQ(count(), 2);
}

}  // namespace
}  // namespace lumvex::db
