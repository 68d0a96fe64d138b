#pragma once

// The extended edition's commands (all named "vaq_…") and the combined
// dispatcher the shell is given.

#include <span>

#include "app/lib/command_table.h"
#include "shell/shell.h"

namespace lumvex_vaq_app_lib {

using lumvex_app_lib::Command;

// The extended table: vaq_add_watched_folder, vaq_remove_watched_folder,
// vaq_web_export, vaq_export_report, vaq_preview_rule, vaq_apply_rule, each
// entered in vaq_command_table.cpp as its command is written.
[[nodiscard]] std::span<const Command> vaq_commands();

// Starts the request's command from the extended table as a detached task:
// true when the table holds the name.
[[nodiscard]] bool vaq_handler(lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request);

// The combined dispatcher: a name whose first four bytes are "vaq_" is
// looked up in the extended table only, every other name in the base table
// only; exact, case-sensitive names. Answers whether the request was taken;
// the shell answers "Command <name> not found" otherwise.
[[nodiscard]] bool invoke_handler(lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request);

}  // namespace lumvex_vaq_app_lib
