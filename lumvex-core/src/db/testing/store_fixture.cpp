/*
 * Gives the store's tests two ways into SQLite: plain SQL on a raw handle, and hooks that make a
 * statement on the store's own connection fail at a chosen point. The SQL helpers report failures
 * through ADD_FAILURE, so the test goes on after them. A hook registers its own address in its
 * constructor and unregisters in its destructor, so it must be destroyed before the store whose
 * handle it holds. SQLite keeps one progress handler per connection, so InterruptAfter and
 * InterruptOnce replace each other if both are set on one store.
 */
#include "lumvex-core/db/testing/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cctype>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace lumvex::db::testkit {
namespace {

// Runs only the first statement in `sql`, since the pointer to the rest is not asked for. Rows (1,
// NULL) and (2, x'0aff') come out as "1|NULL;2|x'0aff'"; no rows give an empty string.
std::string rows_of(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed because a string_view need not end in a NUL. On failure SQLite leaves
  // `stmt` null, so the early return has nothing to finalize.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "prepare failed: " << sqlite3_errmsg(db) << " in " << sql;
    return "<error>";
  }
  std::string out;
  bool first_row = true;
  int rc = 0;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!first_row) out += ';';
    first_row = false;
    const int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c) {
      if (c > 0) out += '|';
      // The type has to be read first: sqlite3_column_text may convert the value, after which its
      // type is no longer defined.
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL: out += "NULL"; break;
        case SQLITE_BLOB: {
          static const char* hex = "0123456789abcdef";
          const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, c));
          const int len = sqlite3_column_bytes(stmt, c);
          out += "x'";
          for (int i = 0; i < len; ++i) {
            // High four bits first, then the low four: 0xAF gives "af".
            out += hex[p[i] >> 4];
            out += hex[p[i] & 15];
          }
          out += "'";
          break;
        }
        default: {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          // Asked after sqlite3_column_text, the byte count is that of the converted text, so
          // numbers get their printed length and text with an inner NUL is kept whole.
          out.append(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
        }
      }
    }
  }
  if (rc != SQLITE_DONE) ADD_FAILURE() << "step failed: " << sqlite3_errmsg(db) << " in " << sql;
  sqlite3_finalize(stmt);
  return out;
}

void exec_on(sqlite3* db, std::string_view sql) {
  // sqlite3_exec reads up to a NUL, which a string_view does not promise, so it gets a copy.
  const std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << "exec failed: " << (message != nullptr ? message : "?") << " in " << sql;
  }
  // SQLite allocates the message, so it must be freed with its own function; null is accepted.
  sqlite3_free(message);
}

}  // namespace

RawDb::RawDb(const std::filesystem::path& file) {
  // A failed open usually still hands back a handle, which is why its message can be read here and
  // the destructor closes it in either case.
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
  }
}

RawDb::~RawDb() { sqlite3_close_v2(db_); }

void RawDb::exec(std::string_view sql) { exec_on(db_, sql); }

std::string RawDb::query(std::string_view sql) { return rows_of(db_, sql); }

// The temporary connection lives until the result string has been built, then closes.
std::string query_file(const std::filesystem::path& file, std::string_view sql) { return RawDb(file).query(sql); }

std::string query_store(const LibraryDb& db, std::string_view sql) { return rows_of(db.connection().handle(), sql); }

void exec_store(const LibraryDb& db, std::string_view sql) { exec_on(db.connection().handle(), sql); }

InterruptAfter::InterruptAfter(const LibraryDb& db, std::uint64_t steps) : db_(db.connection().handle()), left_(steps) {
  // An interval of 1 asks for the finest count SQLite offers; a nonzero answer from the callback
  // interrupts the running statement.
  sqlite3_progress_handler(db_, 1, &InterruptAfter::callback, this);
}

InterruptAfter::~InterruptAfter() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }

int InterruptAfter::callback(void* self) {
  auto* me = static_cast<InterruptAfter*>(self);
  // `left_` stays at 0 once used up, so later callbacks interrupt too. With 3 steps, three
  // callbacks pass and the fourth and those after it stop their statement.
  if (me->left_ == 0) {
    me->fired_ = true;
    return 1;
  }
  --me->left_;
  return 0;
}

RefuseOnce::RefuseOnce(const LibraryDb& db, std::uint64_t allowed) : db_(db.connection().handle()), left_(allowed) {
  sqlite3_set_authorizer(db_, &RefuseOnce::callback, this);
}

RefuseOnce::~RefuseOnce() { sqlite3_set_authorizer(db_, nullptr, nullptr); }

int RefuseOnce::callback(void* self, int, const char*, const char*, const char*, const char*) {
  auto* me = static_cast<RefuseOnce*>(self);
  // Must come before the count: `left_` is still 0 after the refusal, and without this test the
  // caller's ROLLBACK would be refused as well. With 2 allowed, the third request is denied and
  // the fourth passes.
  if (me->fired_) return SQLITE_OK;
  if (me->left_ == 0) {
    me->fired_ = true;
    return SQLITE_DENY;
  }
  --me->left_;
  return SQLITE_OK;
}

InterruptOnce::InterruptOnce(const LibraryDb& db, std::uint64_t steps) : db_(db.connection().handle()), left_(steps) {
  // The trace callback sees a statement as it starts and leaves `finishing_` for the progress
  // callback to read, so both hooks are needed.
  sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &InterruptOnce::trace, this);
  sqlite3_progress_handler(db_, 1, &InterruptOnce::progress, this);
}

InterruptOnce::~InterruptOnce() {
  sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  sqlite3_trace_v2(db_, 0, nullptr, nullptr);
}

int InterruptOnce::trace(unsigned, void* self, void* stmt, void*) {
  auto* me = static_cast<InterruptOnce*>(self);
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
  std::string_view text = sql != nullptr ? sql : "";
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  auto starts = [&](std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      // The words are given in capitals and the text is raised to match, so "commit" counts too.
      // The cast is needed because toupper is undefined for negative values.
      if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
  };
  // Set afresh at each traced statement, so the exemption ends when the next one starts.
  me->finishing_ = starts("COMMIT") || starts("RELEASE") || starts("END");
  return 0;
}

int InterruptOnce::progress(void* self) {
  auto* me = static_cast<InterruptOnce*>(self);
  // Returns before the countdown, so callbacks during a COMMIT use up no steps.
  if (me->fired_ || me->finishing_) return 0;
  if (me->left_ == 0) {
    me->fired_ = true;
    return 1;
  }
  --me->left_;
  return 0;
}

models::Font make_font(const std::filesystem::path& path, std::uint32_t index, std::string family) {
  models::Font f;
  f.id = models::face_id(path, index);
  f.path = path;
  f.face_index = index;
  f.family = std::move(family);
  f.style = "Regular";
  // Reads `f.family`, as the parameter has already been moved from.
  f.full_name = f.family + " Regular";
  f.scripts = {"latin"};
  f.file_size = 1234;
  return f;
}

LibraryDb open_store(const lumvex::testkit::TempDir& dir) {
  auto db = LibraryDb::open(dir / "library.sqlite");
  // There is no LibraryDb to return here, so it throws; GoogleTest reports the exception as a
  // failure of the test.
  if (!db) throw std::runtime_error("cannot open the store: " + db.error().display());
  return std::move(*db);
}

}  // namespace lumvex::db::testkit
