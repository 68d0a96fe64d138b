#pragma once

// A small RAII layer over SQLite's C API: one connection, statements prepared
// per call with numbered parameters, typed column reads that report a type
// mismatch instead of converting, and a transaction guard.
//
// Every failure is captured as a DatabaseError at the moment it happens, so a
// later ROLLBACK (which overwrites the connection's error text) cannot change
// what is reported.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/error/core_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumvex::db {

class Connection {
 public:
  // Opens the file with the given sqlite3_open_v2 flags. A path holding a NUL
  // byte cannot be handed to SQLite and fails before anything is opened.
  [[nodiscard]] static Result<Connection> open(const std::filesystem::path& path, int flags);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs a batch of statements without parameters (schema scripts, pragmas).
  [[nodiscard]] Result<void> exec(const char* sql) const;

  [[nodiscard]] Result<void> set_busy_timeout(int milliseconds) const;

  // True while an explicit transaction is open on the connection.
  bool in_transaction() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;

  // The connection's current error, read right after the failing call.
  DatabaseError error_for(int result_code) const;

  // The raw handle, for diagnostics and tests that need SQLite hooks.
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// One prepared statement. Parameters are numbered from 1 ("?1"); columns from 0.
class Statement {
 public:
  [[nodiscard]] static Result<Statement> prepare(const Connection& conn, std::string_view sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  [[nodiscard]] Result<void> bind(int index, std::string_view text);
  [[nodiscard]] Result<void> bind(int index, std::int64_t value);
  [[nodiscard]] Result<void> bind_blob(int index, std::span<const std::uint8_t> bytes);
  [[nodiscard]] Result<void> bind_null(int index);

  // One step: true when a row is ready, false when the statement is done.
  [[nodiscard]] Result<bool> step();
  // Steps until the statement is done (rows, if any, are passed over).
  [[nodiscard]] Result<void> run();
  // Makes the statement ready to run again; bindings stay until rebound.
  void reset();

  // The first column of the first row as a signed 64-bit integer; no row or
  // a value of another type is a failure.
  [[nodiscard]] Result<std::int64_t> scalar_int();

  // Typed reads of the current row. A value of another storage class (or
  // text that is not UTF-8) is a type mismatch, never converted.
  [[nodiscard]] Result<std::string> text(int column) const;
  [[nodiscard]] Result<std::int64_t> integer(int column) const;
  // NULL gives nothing; a BLOB its bytes; anything else is a mismatch.
  [[nodiscard]] Result<std::optional<std::vector<std::uint8_t>>> optional_blob(int column) const;

 private:
  Statement(const Connection& conn, sqlite3_stmt* stmt) : conn_(&conn), stmt_(stmt) {}
  CoreError mismatch(int column, const char* wanted) const;

  const Connection* conn_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// A deferred transaction. Dropped before `commit` succeeded, it rolls back,
// but only while the connection is still inside a transaction (a failing
// statement may already have ended it). A failing ROLLBACK is ignored: the
// error that ended the work is the one answered.
//
// Begun while another transaction is open, it is a savepoint inside it: its
// commit keeps its changes for the outer transaction to commit or roll back,
// and dropping it undoes only its own. So an operation that is one
// transaction on its own joins a larger change made of several operations.
class Transaction {
 public:
  [[nodiscard]] static Result<Transaction> begin(const Connection& conn);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  [[nodiscard]] Result<void> commit();

 private:
  Transaction(const Connection& conn, bool nested) : conn_(&conn), nested_(nested) {}
  const Connection* conn_ = nullptr;
  bool nested_ = false;
  bool done_ = false;
};

// Ends an open transaction on the connection, ignoring any failure.
void rollback_if_open(const Connection& conn);

// Fails with "nul byte found in provided data at position: N" when the path
// holds a NUL byte, which would cut it short in every C call.
[[nodiscard]] Result<void> refuse_nul(const std::filesystem::path& path);

}  // namespace lumvex::db
