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

// A face of the given file with its real face id and a few fields filled.
models::Font make_font(const std::filesystem::path& path, std::uint32_t index, std::string family);

// A LibraryDb on a new file in `dir`; fails the test when it cannot open.
LibraryDb open_store(const lumvex::testkit::TempDir& dir);

}  // namespace lumvex::db::testkit
