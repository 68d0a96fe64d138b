#pragma once

// The base commands. Each entry point runs inside the command's own task on
// a worker thread: it reads its arguments, runs its body there or hands it to
// the blocking pool, and answers its request exactly once.

#include <string>

#include "app/commands/app_state.h"
#include "app/commands/command_support.h"
#include "lumvex-core/models/records.h"
#include "shell/shell.h"

namespace lumvex::commands {

// Library and rescan.
void load_library(shell::AppHandle& app, shell::CommandRequest request);
void get_library_summary(shell::AppHandle& app, shell::CommandRequest request);
void rescan_library(shell::AppHandle& app, shell::CommandRequest request);

// The rescan itself, on the calling (blocking) thread. While another rescan
// scans, answers the current snapshot at once. Otherwise takes the plan and a
// copy of the file cache under the library lock, scans without it, and
// stores the result and answers the snapshot under the lock again. The
// scan-in-progress flag it sets is cleared on every way out. A scan that
// fails as a whole throws, so the blocking routine answers it as work that
// did not complete.
[[nodiscard]] Outcome<models::LibrarySnapshot> rescan(AppState& state);

// Activation and face bytes.
void set_fonts_active(shell::AppHandle& app, shell::CommandRequest request);
void read_font_face(shell::AppHandle& app, shell::CommandRequest request);
// The glyphs of a short sample text cut out of one face (a preview that shows
// only those): `fontId` and `text` (1 to 256 characters), answered as raw
// bytes like read_font_face, through the blocking pool.
void read_font_face_subset(shell::AppHandle& app, shell::CommandRequest request);

// Collections and smart collections.
void create_collection(shell::AppHandle& app, shell::CommandRequest request);
void rename_collection(shell::AppHandle& app, shell::CommandRequest request);
void delete_collection(shell::AppHandle& app, shell::CommandRequest request);
void add_fonts_to_collection(shell::AppHandle& app, shell::CommandRequest request);
void remove_fonts_from_collection(shell::AppHandle& app, shell::CommandRequest request);
void create_smart_collection(shell::AppHandle& app, shell::CommandRequest request);
void update_smart_collection(shell::AppHandle& app, shell::CommandRequest request);
void delete_smart_collection(shell::AppHandle& app, shell::CommandRequest request);

}  // namespace lumvex::commands
