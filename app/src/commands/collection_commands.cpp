/*
 * Answers the commands that create, change and delete collections and smart collections. Each
 * handler reads its arguments through a key table, then hands a piece of work to under_library,
 * which locks the library, runs the work and sends the reply. Creating answers the new record,
 * while the other changes answer the whole list of their kind. An argument failure is answered
 * before the lock is taken, so such a call does not touch the library.
 */
#include <utility>

#include "app/commands/args.h"
#include "app/commands/commands.h"

namespace lumvex::commands {

namespace {

// The order in a table fixes both which key is reported first when several are bad and the order
// of the values in the tuple. Handlers unpack that tuple by position, so a reordered table needs
// its structured bindings changed with it.
const auto kCreateCollectionArgs =
    std::tuple{args::required("name", json::read_string), args::optional("fontIds", args::read_uuid_list)};
const auto kRenameCollectionArgs = std::tuple{args::required("id", json::read_uuid), args::required("name", json::read_string)};
const auto kIdArgs = std::tuple{args::required("id", json::read_uuid)};
const auto kCollectionFontsArgs =
    std::tuple{args::required("id", json::read_uuid), args::required("fontIds", args::read_uuid_list)};
const auto kCreateSmartCollectionArgs =
    std::tuple{args::required("name", json::read_string), args::required("matchAll", json::read_bool),
               args::required("rules", models::smart_rules_from_json)};
// One key carries the whole record; its fields are checked by the record's own reader, so a
// missing one is reported under `collection`.
const auto kUpdateSmartCollectionArgs = std::tuple{args::required("collection", models::smart_collection_from_json)};

// Runs `work(Library&)` under one hold of the library lock and answers what
// it answers. A list answer is read in that same hold, so it holds this
// change and no other command's change can come between the two.
template <class T, class Work>
void under_library(shell::AppHandle& app, const shell::Reply& reply, Work work) {
  const std::shared_ptr<AppState> state = state_of(app);
  // The guard lives inside this lambda and is released when it returns, so the reply below is sent
  // without holding the library.
  Outcome<T> outcome = [&]() -> Outcome<T> {
    auto lib = state->lock();
    if (!lib) return failure(std::move(lib.error()));
    return work(**lib);
  }();
  answer_json(reply, outcome);
}

// Turns a library result into the outcome a command answers, with its error passed through err.
template <class T>
Outcome<T> or_text(Result<T> r) {
  if (!r) return failure(err(r.error()));
  return std::move(*r);
}

// A change, then the whole list of its kind, in one hold.
template <class Change>
Outcome<std::vector<models::Collection>> then_collections(library::Library& lib, Change change) {
  // A failed change returns before the list is read, so the caller gets the failure and not a list
  // that looks like success.
  if (Result<void> done = change(); !done) return failure(err(done.error()));
  return or_text(lib.collections());
}
template <class Change>
Outcome<std::vector<models::SmartCollection>> then_smart_collections(library::Library& lib, Change change) {
  if (Result<void> done = change(); !done) return failure(err(done.error()));
  return or_text(lib.smart_collections());
}

}  // namespace

void create_collection(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("create_collection", request.args, kCreateCollectionArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  // These names refer into `read`. The work below may capture them by reference because
  // under_library runs it before returning, while `read` still exists.
  auto& [name, ids] = *read;
  under_library<models::Collection>(app, request.reply, [&](library::Library& lib) {
    return or_text(lib.create_collection(name, ids));
  });
}

void rename_collection(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("rename_collection", request.args, kRenameCollectionArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  auto& [id, name] = *read;
  under_library<std::vector<models::Collection>>(app, request.reply, [&](library::Library& lib) {
    // The change is passed as a lambda so that then_collections can run it first and read the list
    // after it, both under the lock already held.
    return then_collections(lib, [&] { return lib.rename_collection(id, name); });
  });
}

void delete_collection(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("delete_collection", request.args, kIdArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  const Uuid id = std::get<0>(*read);
  under_library<std::vector<models::Collection>>(app, request.reply, [&](library::Library& lib) {
    // An id that names no collection is not a failure here; the answer is then the unchanged list.
    return then_collections(lib, [&] { return lib.delete_collection(id); });
  });
}

// Shares its key table with the removal below, but an unknown collection id fails here with the
// not-found text, while the removal answers the unchanged list.
void add_fonts_to_collection(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("add_fonts_to_collection", request.args, kCollectionFontsArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  auto& [id, ids] = *read;
  under_library<std::vector<models::Collection>>(app, request.reply, [&](library::Library& lib) {
    return then_collections(lib, [&] { return lib.add_to_collection(id, ids); });
  });
}

void remove_fonts_from_collection(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("remove_fonts_from_collection", request.args, kCollectionFontsArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  auto& [id, ids] = *read;
  under_library<std::vector<models::Collection>>(app, request.reply, [&](library::Library& lib) {
    return then_collections(lib, [&] { return lib.remove_from_collection(id, ids); });
  });
}

void create_smart_collection(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("create_smart_collection", request.args, kCreateSmartCollectionArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  auto& [name, match_all, rules] = *read;
  under_library<models::SmartCollection>(app, request.reply, [&](library::Library& lib) {
    // Moving out of a captured value is allowed because under_library calls the work at most once,
    // and not at all when the lock fails.
    return or_text(lib.create_smart_collection(name, match_all, std::move(rules)));
  });
}

void update_smart_collection(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("update_smart_collection", request.args, kUpdateSmartCollectionArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  models::SmartCollection collection = std::move(std::get<0>(*read));
  under_library<std::vector<models::SmartCollection>>(app, request.reply, [&](library::Library& lib) {
    // The record is moved inside the inner lambda, so then_smart_collections must go on calling
    // its change exactly once.
    return then_smart_collections(lib, [&] { return lib.update_smart_collection(std::move(collection)); });
  });
}

// Uses the same table as delete_collection. The table checks just that the id is a UUID; which
// kind of collection it is looked up among depends on the library call below.
void delete_smart_collection(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("delete_smart_collection", request.args, kIdArgs);
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  const Uuid id = std::get<0>(*read);
  under_library<std::vector<models::SmartCollection>>(app, request.reply, [&](library::Library& lib) {
    return then_smart_collections(lib, [&] { return lib.delete_smart_collection(id); });
  });
}

}  // namespace lumvex::commands
