/*
 * Checks the names and rules a caller gives and hands the rest to the store in `db_`. Names go
 * through clean_name and smart rules through clean_rules before the store is asked to write, so
 * refused input changes no row. Both create methods make the id here and return the object they
 * built, not a row read back. Errors from the store reach the caller as they are.
 */
#include "lumvex-core/library/library.h"
#include "lumvex-core/library/text_rules.h"

namespace lumvex::library {

Result<std::vector<models::Collection>> Library::collections() const { return db_.collections(); }

Result<models::Collection> Library::create_collection(std::string_view name, std::span<const Uuid> font_ids) {
  auto cleaned = clean_name(name);
  if (!cleaned) return fail(std::move(cleaned.error()));
  models::Collection collection;
  collection.id = Uuid::v4();
  collection.name = std::move(*cleaned);
  // The ids are returned just as given, repeats included: {a, b, a} comes back as three ids, while
  // a later collections() lists a and b once.
  collection.font_ids.assign(font_ids.begin(), font_ids.end());
  collection.is_project = false;
  if (auto stored = db_.insert_collection(collection); !stored) return fail(std::move(stored.error()));
  return collection;
}

Result<void> Library::rename_collection(const Uuid& id, std::string_view name) {
  auto cleaned = clean_name(name);
  if (!cleaned) return fail(std::move(cleaned.error()));
  return db_.rename_collection(id, *cleaned);
}

Result<void> Library::delete_collection(const Uuid& id) { return db_.delete_collection(id); }

Result<void> Library::add_to_collection(const Uuid& id, std::span<const Uuid> font_ids) {
  // The ids are copied in their given order, so the caller's span need only stay valid during this
  // call.
  return db_.add_to_collection(id, std::vector<Uuid>(font_ids.begin(), font_ids.end()));
}

Result<void> Library::remove_from_collection(const Uuid& id, std::span<const Uuid> font_ids) {
  return db_.remove_from_collection(id, std::vector<Uuid>(font_ids.begin(), font_ids.end()));
}

Result<std::vector<models::SmartCollection>> Library::smart_collections() const { return db_.smart_collections(); }

Result<models::SmartCollection> Library::create_smart_collection(std::string_view name, bool match_all,
                                                                 std::vector<models::SmartRule> rules) {
  models::SmartCollection collection;
  collection.id = Uuid::v4();
  // The name is checked before the rules: an empty name with no rules
  // reports the name.
  auto cleaned = clean_name(name);
  if (!cleaned) return fail(std::move(cleaned.error()));
  // An empty rule list is refused, but a rule with a blank value stays, its value trimmed to an
  // empty string.
  auto cleaned_rules = clean_rules(std::move(rules));
  if (!cleaned_rules) return fail(std::move(cleaned_rules.error()));
  collection.name = std::move(*cleaned);
  collection.match_all = match_all;
  collection.rules = std::move(*cleaned_rules);
  if (auto stored = db_.insert_smart_collection(collection); !stored) return fail(std::move(stored.error()));
  return collection;
}

// Takes the collection by value and cleans that copy, so the caller's object keeps its untrimmed
// text. The id is not checked here: an unknown one is reported by the store, and only once name
// and rules have passed.
Result<void> Library::update_smart_collection(models::SmartCollection collection) {
  auto cleaned = clean_name(collection.name);
  if (!cleaned) return fail(std::move(cleaned.error()));
  auto cleaned_rules = clean_rules(std::move(collection.rules));
  if (!cleaned_rules) return fail(std::move(cleaned_rules.error()));
  collection.name = std::move(*cleaned);
  collection.rules = std::move(*cleaned_rules);
  return db_.update_smart_collection(collection);
}

Result<void> Library::delete_smart_collection(const Uuid& id) { return db_.delete_smart_collection(id); }

}  // namespace lumvex::library
