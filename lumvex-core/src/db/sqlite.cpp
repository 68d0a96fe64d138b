/*
 * Wraps SQLite's C interface in owning types whose calls return a Result carrying SQLite's code
 * and message. A Connection owns the database handle; Statements are prepared on it, bound,
 * stepped and read by column, and Transactions guard a stretch of work on it. Statement and
 * Transaction hold a pointer to their Connection, so it must outlive them and must not be moved
 * while they are in use. Whether a transaction is open is asked of SQLite each time, since a
 * failing statement can end one by itself.
 */
#include "lumvex-core/db/sqlite.h"

#include <sqlite3.h>

#include <climits>
#include <utility>

#include "lumvex-core/util/utf8.h"

namespace lumvex::db {
namespace {

// Code 0 marks an error raised by this layer, where there is no SQLite result code to pass on.
CoreError store_error(std::string message) { return CoreError::database(DatabaseError{0, std::move(message)}); }

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

// ---- Connection ----

Result<void> refuse_nul(const std::filesystem::path& path) {
  // SQLite takes the path as a C string and would stop at the first NUL, opening "lib" for
  // "lib\0rary.sqlite". The reported position counts from zero.
  if (const auto nul = path.native().find('\0'); nul != std::string::npos) {
    return fail(store_error("nul byte found in provided data at position: " + std::to_string(nul)));
  }
  return {};
}

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
  const std::string& native = path.native();
  if (auto ok = refuse_nul(path); !ok) return fail(std::move(ok.error()));
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(native.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before `rc` is looked at, because SQLite usually hands one out even when
  // opening fails, and it must still be closed.
  Connection conn(raw);
  if (rc != SQLITE_OK) {
    // Without a handle, which happens when SQLite cannot allocate one, there is only the general
    // text for the code.
    if (raw == nullptr) return fail(CoreError::database(DatabaseError{rc, sqlite3_errstr(rc)}));
    return fail(CoreError::database(conn.error_for(rc)));
  }
  // From here on result codes carry the detail, such as SQLITE_CONSTRAINT_PRIMARYKEY in place of
  // SQLITE_CONSTRAINT.
  sqlite3_extended_result_codes(raw, 1);
  return conn;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // sqlite3_close_v2 accepts a handle that still has unfinalized statements and puts off the
    // real close until the last of them is finalized.
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  // Closing rolls back whatever transaction is still open.
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

// sqlite3_errmsg describes the latest call on the handle, so this has to run straight after the
// failure, before anything else uses the connection.
DatabaseError Connection::error_for(int result_code) const {
  const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : nullptr;
  return DatabaseError{result_code, message != nullptr ? message : sqlite3_errstr(result_code)};
}

// May run several statements and stops at the first that fails. Those before it stay in effect
// unless the caller wrapped them in a transaction.
Result<void> Connection::exec(const char* sql) const {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  // The message is copied into the error before its buffer is freed. Freeing a null message does
  // nothing.
  DatabaseError error{sqlite3_extended_errcode(db_), message != nullptr ? message : sqlite3_errstr(rc)};
  sqlite3_free(message);
  return fail(CoreError::database(std::move(error)));
}

Result<void> Connection::set_busy_timeout(int milliseconds) const {
  const int rc = sqlite3_busy_timeout(db_, milliseconds);
  if (rc != SQLITE_OK) return fail(CoreError::database(error_for(rc)));
  return {};
}

// Autocommit is off exactly while a BEGIN or an outermost SAVEPOINT is open.
bool Connection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

// ---- Statement ----

Result<Statement> Statement::prepare(const Connection& conn, std::string_view sql) {
  // The length is passed as an int. A larger size could turn negative, which SQLite reads as "up
  // to the first NUL".
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return fail(store_error("statement too long"));
  sqlite3_stmt* raw = nullptr;
  // The explicit length means the view needs no terminator. Only the first statement in the text
  // is compiled, as the null last argument discards the position of the rest.
  const int rc = sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return fail(CoreError::database(conn.error_for(rc)));
  }
  // SQLite reports success with no statement when the text is blank or only a comment.
  if (raw == nullptr) return fail(store_error("empty statement"));
  return Statement(conn, raw);
}

Statement::Statement(Statement&& other) noexcept : conn_(other.conn_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    conn_ = other.conn_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

Result<void> Statement::bind(int index, std::string_view text) {
  // SQLite binds NULL for a null pointer; an empty view is still empty text.
  const char* data = text.data() != nullptr ? text.data() : "";
  // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text during the call, so the
  // caller's buffer may go away before the step.
  const int rc = sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) return fail(CoreError::database(conn_->error_for(rc)));
  return {};
}

Result<void> Statement::bind(int index, std::int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) return fail(CoreError::database(conn_->error_for(rc)));
  return {};
}

Result<void> Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
  // An empty span still binds an empty BLOB, not NULL.
  static const std::uint8_t kEmpty = 0;
  const void* data = bytes.empty() ? &kEmpty : bytes.data();
  const int rc = sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) return fail(CoreError::database(conn_->error_for(rc)));
  return {};
}

Result<void> Statement::bind_null(int index) {
  const int rc = sqlite3_bind_null(stmt_, index);
  if (rc != SQLITE_OK) return fail(CoreError::database(conn_->error_for(rc)));
  return {};
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(CoreError::database(conn_->error_for(rc)));
}

// Steps until the statement is done and discards any rows on the way.
Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return {};
  }
}

// The returned code is dropped because it only repeats the failure of the last step. Bound values
// survive a reset.
void Statement::reset() { sqlite3_reset(stmt_); }

// Leaves the statement on its row, so the read stays open until the statement is reset or
// destroyed.
Result<std::int64_t> Statement::scalar_int() {
  auto row = step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail(store_error("Query returned no rows"));
  return integer(0);
}

// For SELECT '12' AS n read as an integer this gives "Invalid column type Text at index: 0, name:
// n (expected Integer)".
CoreError Statement::mismatch(int column, const char* wanted) const {
  const char* name = sqlite3_column_name(stmt_, column);
  std::string message = "Invalid column type ";
  message += storage_class_name(sqlite3_column_type(stmt_, column));
  message += " at index: " + std::to_string(column) + ", name: " + (name != nullptr ? name : "?");
  message += " (expected ";
  message += wanted;
  message += ")";
  return store_error(std::move(message));
}

Result<std::string> Statement::text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return fail(mismatch(column, "Text"));
  // The text is fetched before its size, the order in which SQLite guarantees that the two belong
  // together. Using the size keeps embedded NULs.
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  std::string value = data != nullptr ? std::string(data, size) : std::string();
  // SQLite stores text without checking its encoding, so invalid bytes are caught here.
  if (!utf8::is_valid(value)) {
    const char* name = sqlite3_column_name(stmt_, column);
    return fail(store_error("Invalid UTF-8 text at index: " + std::to_string(column) +
                            ", name: " + (name != nullptr ? name : "?")));
  }
  return value;
}

Result<std::int64_t> Statement::integer(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) return fail(mismatch(column, "Integer"));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

Result<std::optional<std::vector<std::uint8_t>>> Statement::optional_blob(int column) const {
  const int type = sqlite3_column_type(stmt_, column);
  if (type == SQLITE_NULL) return std::optional<std::vector<std::uint8_t>>();
  if (type != SQLITE_BLOB) return fail(mismatch(column, "Blob or Null"));
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
  std::vector<std::uint8_t> bytes;
  // A zero-length blob comes back as a null pointer. It yields an empty vector, distinct from the
  // empty optional for NULL.
  if (data != nullptr) bytes.assign(data, data + size);
  return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

// ---- Transaction ----

void rollback_if_open(const Connection& conn) {
  if (conn.in_transaction()) {
    // A failing ROLLBACK is ignored; closing the connection would end it anyway.
    sqlite3_exec(conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

namespace {
// One name serves every depth: SQLite releases and rolls back to the most
// recent savepoint of a name.
constexpr const char* kSavepoint = "SAVEPOINT lumvex_nested";
constexpr const char* kRelease = "RELEASE lumvex_nested";
// ROLLBACK TO undoes the work but leaves the savepoint on the stack; the RELEASE then removes it.
constexpr const char* kRollbackToSavepoint = "ROLLBACK TO lumvex_nested; RELEASE lumvex_nested";
}  // namespace

// A connection already inside a transaction gets a savepoint instead of a BEGIN, which SQLite
// would refuse there. DEFERRED takes no lock yet, so a busy database shows up at the first read or
// write.
Result<Transaction> Transaction::begin(const Connection& conn) {
  const bool nested = conn.in_transaction();
  if (auto r = conn.exec(nested ? kSavepoint : "BEGIN DEFERRED"); !r) {
    // A BEGIN that reports a failure must not leave a transaction open that
    // no one would end. (A failed savepoint is ended by its outer
    // transaction, which the failure ends too.)
    if (!nested) rollback_if_open(conn);
    return fail(std::move(r.error()));
  }
  return Transaction(conn, nested);
}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), nested_(other.nested_), done_(other.done_) {}

Transaction::~Transaction() {
  // A moved-from guard has no connection and a committed one is done, so neither touches the
  // database.
  if (conn_ == nullptr || done_) return;
  if (!nested_) {
    rollback_if_open(*conn_);
  } else if (conn_->in_transaction()) {
    // Failures are ignored: the outer transaction still rolls back whole
    // when its own work fails.
    sqlite3_exec(conn_->handle(), kRollbackToSavepoint, nullptr, nullptr, nullptr);
  }
}

Result<void> Transaction::commit() {
  // A failing statement can end the whole transaction by itself (an
  // interrupt, a full disk); committing a savepoint of it then must fail
  // rather than let the outer work go on outside any transaction.
  if (nested_ && !conn_->in_transaction()) {
    return fail(store_error("the enclosing transaction ended before its part was done"));
  }
  if (auto r = conn_->exec(nested_ ? kRelease : "COMMIT"); !r) return fail(std::move(r.error()));
  // Set only on success, so after a failed COMMIT or RELEASE the destructor still rolls back. A
  // released savepoint merely joins the outer transaction and is undone if that one rolls back.
  done_ = true;
  return {};
}

}  // namespace lumvex::db
