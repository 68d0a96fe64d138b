#pragma once

// Adding and forgetting watched folders, for the extended edition's two
// commands. Both run their work on a blocking thread and hand `then` the
// whole library snapshot (on a worker thread) or one failure text.

#include <filesystem>
#include <functional>

#include "app/commands/app_state.h"
#include "app/commands/command_support.h"
#include "lumvex-core/models/records.h"
#include "shell/shell.h"

namespace lumvex::commands {

using SnapshotThen = std::function<void(Outcome<models::LibrarySnapshot>)>;

// Records the folder, then rescans so that the answer holds its faces. While
// another rescan runs, that one may have planned its folders before this
// folder was recorded: the answer is then the current snapshot at once, and
// the running rescan scans once more when it ends (rescan_requested).
void add_watched_folder(shell::AppHandle& app, std::filesystem::path path, SnapshotThen then);

// Forgets the folder (its files leave the library unless another root still
// covers them) and answers the snapshot taken under the same hold of the
// library lock.
void remove_watched_folder(shell::AppHandle& app, std::filesystem::path path, SnapshotThen then);

// The bodies, on the calling (blocking) thread.
[[nodiscard]] Outcome<models::LibrarySnapshot> add_watched_folder_now(AppState& state,
                                                                      const std::filesystem::path& path);
[[nodiscard]] Outcome<models::LibrarySnapshot> remove_watched_folder_now(AppState& state,
                                                                         const std::filesystem::path& path);

}  // namespace lumvex::commands
