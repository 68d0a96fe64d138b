/*
 * Changes the set of watched folders and answers with the resulting library snapshot. The two
 * public functions hand their work to a blocking thread, where the _now bodies take the library
 * lock, so they can also be called directly.
 */
#include "app/commands/watched_folders.h"

#include <utility>

#include "app/commands/commands.h"

namespace lumvex::commands {

Outcome<models::LibrarySnapshot> add_watched_folder_now(AppState& state, const std::filesystem::path& path) {
  {
    // The inner scope gives the lock back before the rescan starts.
    auto lib = state.lock();
    if (!lib) return failure(std::move(lib.error()));
    if (auto added = (*lib)->add_watched_folder(path); !added) return failure(err(added.error()));
  }
  // Asked for after the folder is recorded: a rescan that plans from here on
  // covers it, and one already running sees the request when it ends.
  state.rescan_requested.store(true);
  return rescan(state);
}

Outcome<models::LibrarySnapshot> remove_watched_folder_now(AppState& state, const std::filesystem::path& path) {
  auto lib = state.lock();
  if (!lib) return failure(std::move(lib.error()));
  if (auto removed = (*lib)->remove_watched_folder(path); !removed) return failure(err(removed.error()));
  auto snapshot = (*lib)->snapshot();
  // The removal has already taken effect here; a failure now means only that no snapshot could be
  // taken.
  if (!snapshot) return failure(err(snapshot.error()));
  return std::move(*snapshot);
}

void add_watched_folder(shell::AppHandle& app, std::filesystem::path path, SnapshotThen then) {
  // The closure owns the path because the work runs on another thread.
  blocking<models::LibrarySnapshot>(
      app, [path = std::move(path)](AppState& state) { return add_watched_folder_now(state, path); },
      std::move(then));
}

void remove_watched_folder(shell::AppHandle& app, std::filesystem::path path, SnapshotThen then) {
  blocking<models::LibrarySnapshot>(
      app, [path = std::move(path)](AppState& state) { return remove_watched_folder_now(state, path); },
      std::move(then));
}

}  // namespace lumvex::commands
