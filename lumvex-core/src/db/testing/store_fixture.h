#pragma once

// Helpers for the store's tests: a private temporary folder, plain SQL on a
// database file through a connection of the test's own, and small faces.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include "lumvex-core/util/testing/temp_dir.h"

#include "lumvex-core/db/library_db.h"
#include "lumvex-core/models/font.h"

struct sqlite3;

namespace lumvex::db::testkit {

// A plain SQLite connection to a file, independent of the store's.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file);
  ~RawDb();
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs a batch of statements; a failure fails the current test.
  void exec(std::string_view sql);
  // The rows of a query as text: columns joined by "|", rows by ";"; NULL
  // as "NULL", a BLOB as x'hex', text and numbers as SQLite prints them.
  std::string query(std::string_view sql);

 private:
  sqlite3* db_ = nullptr;
};

// Runs `query` on the file through a short-lived RawDb.
std::string query_file(const std::filesystem::path& file, std::string_view sql);

// The rows of `sql` on the store's own connection, in the form of RawDb::query.
std::string query_store(const LibraryDb& db, std::string_view sql);
void exec_store(const LibraryDb& db, std::string_view sql);

// Makes every statement on the store's connection fail with SQLITE_INTERRUPT
// once SQLite's virtual machine has run `steps` more progress callbacks (one
// per instruction). Cleared when dropped.
class InterruptAfter {
 public:
  InterruptAfter(const LibraryDb& db, std::uint64_t steps);
  ~InterruptAfter();
  InterruptAfter(const InterruptAfter&) = delete;
  InterruptAfter& operator=(const InterruptAfter&) = delete;

  // True once an interrupt was delivered.
  bool fired() const { return fired_; }

 private:
  static int callback(void* self);
  sqlite3* db_;
  std::uint64_t left_;
  bool fired_ = false;
};

// Makes the store's connection refuse one statement: the one that asks
// SQLite's authorizer for its `allowed`+1-th permission from now on (every
// statement asks at least once when it is prepared, BEGIN, SAVEPOINT and
// COMMIT included). That statement fails before it runs; every other one
// runs as usual, so a caller's clean-up runs as it would after any failure.
// Cleared when dropped.
class RefuseOnce {
 public:
  RefuseOnce(const LibraryDb& db, std::uint64_t allowed);
  ~RefuseOnce();
  RefuseOnce(const RefuseOnce&) = delete;
  RefuseOnce& operator=(const RefuseOnce&) = delete;

  // True once the refusal was made.
  bool fired() const { return fired_; }

 private:
  static int callback(void* self, int action, const char*, const char*, const char*, const char*);
  sqlite3* db_;
  std::uint64_t left_;
  bool fired_ = false;
};

// Makes one statement on the store's connection fail with SQLITE_INTERRUPT
// while it runs: the one running when SQLite's virtual machine has made
// `steps` more progress callbacks (one per instruction). Every later
// statement runs as usual. COMMIT and RELEASE are never interrupted: SQLite
// checks for an interrupt once more after their last instruction and would
// report one for a transaction it has already committed, which no real
// failure does (RefuseOnce makes them fail). Cleared when dropped.
class InterruptOnce {
 public:
  InterruptOnce(const LibraryDb& db, std::uint64_t steps);
  ~InterruptOnce();
  InterruptOnce(const InterruptOnce&) = delete;
  InterruptOnce& operator=(const InterruptOnce&) = delete;

  bool fired() const { return fired_; }

 private:
  static int progress(void* self);
  static int trace(unsigned type, void* self, void* stmt, void* sql);
  sqlite3* db_;
  std::uint64_t left_;
  bool fired_ = false;
  bool finishing_ = false;  // a COMMIT or RELEASE is running
};

// A face of the given file with its real face id and a few fields filled.
models::Font make_font(const std::filesystem::path& path, std::uint32_t index, std::string family);

// A LibraryDb on a new file in `dir`; fails the test when it cannot open.
LibraryDb open_store(const lumvex::testkit::TempDir& dir);

}  // namespace lumvex::db::testkit
