// Collections and smart collections.

#include <limits>
#include <utility>

#include "lumvex-core/db/library_db.h"

namespace lumvex::db {
namespace {

// NOCASE folds ASCII letters only; it decides between rows with equal sort_order.
constexpr std::string_view LIST_COLLECTIONS =
    "SELECT id, name, is_project FROM collections ORDER BY sort_order, name COLLATE NOCASE";
constexpr std::string_view LIST_MEMBERS =
    "SELECT font_id FROM collection_fonts WHERE collection_id = ?1 ORDER BY position";
// Taken from the largest value rather than the row count, so deletions cause no repeats: with
// orders 1 and 2 and the first row deleted, the next is 3, where a count would give 2 again. An
// empty table gives 1.
constexpr std::string_view NEXT_COLLECTION_ORDER = "SELECT COALESCE(MAX(sort_order), 0) + 1 FROM collections";
constexpr std::string_view INSERT_COLLECTION =
    "INSERT INTO collections (id, name, is_project, sort_order) VALUES (?1, ?2, ?3, ?4)";
constexpr std::string_view RENAME_COLLECTION = "UPDATE collections SET name = ?2 WHERE id = ?1";
constexpr std::string_view DELETE_COLLECTION = "DELETE FROM collections WHERE id = ?1";
constexpr std::string_view COLLECTION_EXISTS = "SELECT 1 FROM collections WHERE id = ?1";
// An empty collection gives 0, so its first member is stored at position 1.
constexpr std::string_view LAST_POSITION =
    "SELECT COALESCE(MAX(position), 0) FROM collection_fonts WHERE collection_id = ?1";
// OR IGNORE drops a row that breaks a uniqueness rule without an error. An abort raised by a
// trigger or a foreign key failure is still reported.
constexpr std::string_view INSERT_MEMBER =
    "INSERT OR IGNORE INTO collection_fonts (collection_id, font_id, position) VALUES (?1, ?2, ?3)";
constexpr std::string_view DELETE_MEMBER = "DELETE FROM collection_fonts WHERE collection_id = ?1 AND font_id = ?2";

constexpr std::string_view LIST_SMART_COLLECTIONS =
    "SELECT id, name, match_all, rules_json FROM smart_collections ORDER BY sort_order, name COLLATE NOCASE";
constexpr std::string_view NEXT_SMART_ORDER = "SELECT COALESCE(MAX(sort_order), 0) + 1 FROM smart_collections";
constexpr std::string_view INSERT_SMART_COLLECTION =
    "INSERT INTO smart_collections (id, name, match_all, rules_json, sort_order) VALUES (?1, ?2, ?3, ?4, ?5)";
// sort_order is not set here, so an edited smart collection keeps its place in the list.
constexpr std::string_view UPDATE_SMART_COLLECTION =
    "UPDATE smart_collections SET name = ?2, match_all = ?3, rules_json = ?4 WHERE id = ?1";
constexpr std::string_view DELETE_SMART_COLLECTION = "DELETE FROM smart_collections WHERE id = ?1";

// Booleans are stored as 0 or 1; the listings read any nonzero integer as true.
std::int64_t flag(bool value) { return value ? 1 : 0; }

CoreError collection_not_found(const Uuid& id) { return CoreError::not_found("Collection " + id.to_string()); }

// Binds the id as ?1, so every statement passed in must use ?1 for the id. The caller binds any
// further parameters from ?2 on.
Result<Statement> prepare_with_id(const Connection& conn, std::string_view sql, const Uuid& id) {
  auto stmt = Statement::prepare(conn, sql);
  if (!stmt) return stmt;
  if (auto r = stmt->bind(1, std::string_view(id.to_string())); !r) return fail(std::move(r.error()));
  return stmt;
}

// Runs one of the two next-order queries. The value is only read, not reserved: it is taken once
// the caller's insert has stored it.
Result<std::int64_t> next_sort_order(const Connection& conn, std::string_view sql) {
  auto stmt = Statement::prepare(conn, sql);
  if (!stmt) return fail(std::move(stmt.error()));
  return stmt->scalar_int();
}

// Appends members after the collection's last position. The counter moves on
// for every id given, also when the face is already a member (that insert is
// ignored and the member keeps its place).
Result<void> add_members(const Connection& conn, const Uuid& id, std::span<const Uuid> font_ids) {
  {
    // Checked first so that a missing collection gives a not-found error, even when font_ids is
    // empty and no insert would run to show it.
    auto exists = prepare_with_id(conn, COLLECTION_EXISTS, id);
    if (!exists) return fail(std::move(exists.error()));
    auto row = exists->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return fail(collection_not_found(id));
  }
  std::int64_t position = 0;
  {
    auto last = prepare_with_id(conn, LAST_POSITION, id);
    if (!last) return fail(std::move(last.error()));
    auto value = last->scalar_int();
    if (!value) return fail(std::move(value.error()));
    position = *value;
  }
  // Prepared once for all members. The loop binds only ?2 and ?3 again, so it relies on reset
  // leaving the id bound as ?1.
  auto insert = prepare_with_id(conn, INSERT_MEMBER, id);
  if (!insert) return fail(std::move(insert.error()));
  for (const Uuid& font_id : font_ids) {
    // A stored position at the top of the range (only a damaged file holds
    // one) has no next position.
    if (position == std::numeric_limits<std::int64_t>::max()) {
      // Tested before the increment, since overflowing a signed integer is undefined behaviour.
      // Members inserted earlier in the loop are undone only by the caller's transaction, so
      // add_members has to run inside one.
      return fail(CoreError::database(DatabaseError{0, "collection member position out of range"}));
    }
    // With A at 1 and B at 2, adding B and C tries B at 3, which is ignored, and stores C at 4.
    // Gaps are harmless because positions are used only for ordering.
    ++position;
    // SQLite refuses to bind to a statement that has run and was not reset.
    insert->reset();
    if (auto r = insert->bind(2, std::string_view(font_id.to_string())); !r) return r;
    if (auto r = insert->bind(3, position); !r) return r;
    if (auto r = insert->run(); !r) return r;
  }
  return {};
}

// The members of one collection in position order. Rows that are not a face
// id are skipped; a failure while stepping fails the listing, so that a
// caller never takes a shortened member list for the whole one.
Result<std::vector<Uuid>> members(const Connection& conn, const Uuid& id) {
  auto stmt = prepare_with_id(conn, LIST_MEMBERS, id);
  if (!stmt) return fail(std::move(stmt.error()));
  std::vector<Uuid> ids;
  for (;;) {
    // A step has three outcomes: an error, a row, or false for the end of the rows.
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    auto text = stmt->text(0);
    if (!text) continue;
    auto font_id = Uuid::parse(*text);
    if (!font_id) continue;
    ids.push_back(*font_id);
  }
  return ids;
}

}  // namespace

// Works in two passes: the first reads all collection rows and ends its statement, the second runs
// one member query for each collection. A failure in either pass returns an error and no partial
// list.
Result<std::vector<models::Collection>> LibraryDb::collections() const {
  std::vector<models::Collection> list;
  {
    auto stmt = Statement::prepare(conn_, LIST_COLLECTIONS);
    if (!stmt) return fail(std::move(stmt.error()));
    for (;;) {
      auto row = stmt->step();
      if (!row) return fail(std::move(row.error()));
      if (!*row) break;
      // A row that cannot be read fails the whole listing.
      auto id_text = stmt->text(0);
      if (!id_text) return fail(std::move(id_text.error()));
      auto name = stmt->text(1);
      if (!name) return fail(std::move(name.error()));
      auto is_project = stmt->integer(2);
      if (!is_project) return fail(std::move(is_project.error()));
      auto id = Uuid::parse(*id_text);
      // Readable text that is not a UUID drops just this row, unlike a column that cannot be read.
      if (!id) continue;
      // The member list stays empty until the second pass fills it.
      list.push_back(models::Collection{*id, std::move(*name), {}, *is_project != 0});
    }
  }
  for (auto& collection : list) {
    auto ids = members(conn_, collection.id);
    if (!ids) return fail(std::move(ids.error()));
    collection.font_ids = std::move(*ids);
  }
  return list;
}

// The collection row goes in before the members, because add_members looks it up. Every early
// return leaves the transaction uncommitted, so an id already in use or a refused member changes
// nothing. Ids repeated in font_ids are stored once, at their first place.
Result<void> LibraryDb::insert_collection(const models::Collection& collection) {
  // The row and its members are written together: a failing member insert
  // must not leave an empty collection behind.
  auto tx = Transaction::begin(conn_);
  if (!tx) return fail(std::move(tx.error()));
  auto order = next_sort_order(conn_, NEXT_COLLECTION_ORDER);
  if (!order) return fail(std::move(order.error()));
  {
    auto stmt = prepare_with_id(conn_, INSERT_COLLECTION, collection.id);
    if (!stmt) return fail(std::move(stmt.error()));
    if (auto r = stmt->bind(2, std::string_view(collection.name)); !r) return r;
    if (auto r = stmt->bind(3, flag(collection.is_project)); !r) return r;
    if (auto r = stmt->bind(4, *order); !r) return r;
    if (auto r = stmt->run(); !r) return r;
  }
  if (auto r = add_members(conn_, collection.id, collection.font_ids); !r) return r;
  // The commit can fail too, so its result is the result of the whole insert.
  return tx->commit();
}

Result<void> LibraryDb::rename_collection(const Uuid& id, std::string_view name) {
  auto stmt = prepare_with_id(conn_, RENAME_COLLECTION, id);
  if (!stmt) return fail(std::move(stmt.error()));
  if (auto r = stmt->bind(2, name); !r) return r;
  if (auto r = stmt->run(); !r) return r;
  // SQLite counts the rows an UPDATE matches, even if the new value equals the old one, so
  // renaming to the same name is not taken for a missing collection. The count belongs to the
  // latest write on the connection and must be read before another one runs.
  if (conn_.changes() == 0) return fail(collection_not_found(id));
  return {};
}

Result<void> LibraryDb::delete_collection(const Uuid& id) {
  // The member rows go with it through the cascade (foreign keys are on).
  auto stmt = prepare_with_id(conn_, DELETE_COLLECTION, id);
  if (!stmt) return fail(std::move(stmt.error()));
  return stmt->run();
}

Result<void> LibraryDb::add_to_collection(const Uuid& id, std::span<const Uuid> font_ids) {
  // One row per member: together, so that a failure part-way leaves none.
  auto tx = Transaction::begin(conn_);
  if (!tx) return fail(std::move(tx.error()));
  if (auto r = add_members(conn_, id, font_ids); !r) return r;
  return tx->commit();
}

// Deletes one member at a time and does not renumber the rest: taking B from A at 1, B at 2 and C
// at 4 leaves 1 and 4. Ids that are not members, or a collection that does not exist, match no
// rows and still give success.
Result<void> LibraryDb::remove_from_collection(const Uuid& id, std::span<const Uuid> font_ids) {
  auto tx = Transaction::begin(conn_);
  if (!tx) return fail(std::move(tx.error()));
  {
    auto stmt = prepare_with_id(conn_, DELETE_MEMBER, id);
    if (!stmt) return fail(std::move(stmt.error()));
    // As in add_members, only the face id changes between runs; the collection id stays bound as
    // ?1.
    for (const Uuid& font_id : font_ids) {
      stmt->reset();
      if (auto r = stmt->bind(2, std::string_view(font_id.to_string())); !r) return r;
      if (auto r = stmt->run(); !r) return r;
    }
  }
  return tx->commit();
}

Result<std::vector<models::SmartCollection>> LibraryDb::smart_collections() const {
  auto stmt = Statement::prepare(conn_, LIST_SMART_COLLECTIONS);
  if (!stmt) return fail(std::move(stmt.error()));
  std::vector<models::SmartCollection> list;
  for (;;) {
    // Stepping failures fail the listing rather than shortening it.
    auto row = stmt->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) break;
    // Rows that cannot be read or parsed are left out (and stay in the table).
    auto id_text = stmt->text(0);
    auto name = stmt->text(1);
    auto match_all = stmt->integer(2);
    auto rules_json = stmt->text(3);
    // More lenient than collections(), where an unreadable column fails the listing: here one bad
    // column costs only its own row.
    if (!id_text || !name || !match_all || !rules_json) continue;
    auto id = Uuid::parse(*id_text);
    if (!id) continue;
    auto rules = models::smart_rules_from_json_text(*rules_json);
    if (!rules) continue;
    // The rules are checked first, so every entry in the result has a parsed id and parsed rules.
    list.push_back(models::SmartCollection{*id, std::move(*name), *match_all != 0, std::move(*rules)});
  }
  return list;
}

// A single row is written, so there is no member step to undo. The rules are encoded before the
// insert is prepared; if that fails, the caller gets a serialization error and the table is
// unchanged.
Result<void> LibraryDb::insert_smart_collection(const models::SmartCollection& collection) {
  auto order = next_sort_order(conn_, NEXT_SMART_ORDER);
  if (!order) return fail(std::move(order.error()));
  auto rules_json = models::smart_rules_to_json(collection.rules);
  if (!rules_json) return fail(CoreError::serialization(std::move(rules_json.error())));
  auto stmt = prepare_with_id(conn_, INSERT_SMART_COLLECTION, collection.id);
  if (!stmt) return fail(std::move(stmt.error()));
  if (auto r = stmt->bind(2, std::string_view(collection.name)); !r) return r;
  if (auto r = stmt->bind(3, flag(collection.match_all)); !r) return r;
  if (auto r = stmt->bind(4, std::string_view(*rules_json)); !r) return r;
  if (auto r = stmt->bind(5, *order); !r) return r;
  return stmt->run();
}

// Replaces name, match flag and rules as a whole, so the caller must pass the complete collection
// and not only the changed parts.
Result<void> LibraryDb::update_smart_collection(const models::SmartCollection& collection) {
  auto rules_json = models::smart_rules_to_json(collection.rules);
  if (!rules_json) return fail(CoreError::serialization(std::move(rules_json.error())));
  auto stmt = prepare_with_id(conn_, UPDATE_SMART_COLLECTION, collection.id);
  if (!stmt) return fail(std::move(stmt.error()));
  if (auto r = stmt->bind(2, std::string_view(collection.name)); !r) return r;
  if (auto r = stmt->bind(3, flag(collection.match_all)); !r) return r;
  if (auto r = stmt->bind(4, std::string_view(*rules_json)); !r) return r;
  if (auto r = stmt->run(); !r) return r;
  // Zero matched rows means the id is unknown; an update with identical values still counts its
  // row.
  if (conn_.changes() == 0) {
    return fail(CoreError::not_found("Smart collection " + collection.id.to_string()));
  }
  return {};
}

// Succeeds for an unknown id as well, like delete_collection.
Result<void> LibraryDb::delete_smart_collection(const Uuid& id) {
  auto stmt = prepare_with_id(conn_, DELETE_SMART_COLLECTION, id);
  if (!stmt) return fail(std::move(stmt.error()));
  return stmt->run();
}

}  // namespace lumvex::db
