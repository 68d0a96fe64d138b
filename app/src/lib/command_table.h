#pragma once

// Command tables: exact, case-sensitive names mapped to the entry points that
// run them. Starting a command moves the whole request into a new detached
// task on the runtime; the answer is sent later by that task.

#include <span>
#include <string_view>

#include "shell/shell.h"

namespace lumvex_app_lib {

using CommandFn = void (*)(lumvex::shell::AppHandle&, lumvex::shell::CommandRequest);

struct Command {
  std::string_view name;
  CommandFn run;
};

// The entry whose name equals `name` byte for byte, or null.
[[nodiscard]] const Command* find_command(std::span<const Command> table, std::string_view name);

// Moves the request into a new task that runs `command`. Returns at once.
void start_command(lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request, CommandFn command);

// Looks the request's name up in `table` and starts it: true when found;
// false leaves the request untouched for the shell to answer as not found.
[[nodiscard]] bool dispatch(std::span<const Command> table, lumvex::shell::AppHandle& app,
                            lumvex::shell::CommandRequest& request);

// The base edition's commands: the library, rescan, activation, face-bytes,
// collection and smart-collection commands, then google_fonts_commands().
[[nodiscard]] std::span<const Command> base_commands();

// Hook for the three Google Fonts commands (get_google_fonts,
// install_google_font, uninstall_google_font), defined in
// google_fonts_table.cpp; base_commands() appends them.
[[nodiscard]] std::span<const Command> google_fonts_commands();

}  // namespace lumvex_app_lib
