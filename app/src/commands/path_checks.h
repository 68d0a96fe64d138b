#pragma once

// Checks of the paths and names the page sends that end up as paths on
// this machine. The page is trusted today; these keep the backend from
// depending on that.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/command_support.h"
#include "app/commands/path_args.h"
#include "shell/shell.h"

namespace lumvex::commands {

// Refuses a text holding a NUL byte, which every system call would read as
// a shorter path than the one given:
//   "<what> contains a NUL character: "<text>""
// with `what` such as "The path" or "The family name", and the text quoted
// as error texts quote paths (the NUL shown as \0).
[[nodiscard]] Outcome<void> refuse_nul(std::string_view what, std::string_view text);

// Whether a command that writes a file may write it at `path`, which the
// page names. `data_dirs` are the program's data folders: its own first,
// then the other Linux build's, whose store is the user's too. Refused, in
// this order, each with its text:
//   a NUL byte            "The path contains a NUL character: "<path>""
//   not absolute          "The chosen path is not absolute: "<path>""
//   not chosen by the user in a save dialog of this run
//                         "Choose where to save the file in the save dialog: "<path>""
//   a data folder, anything inside one (through links or bind mounts too),
//   or one of a store's files wherever it is linked
//                         "The program's own data folder cannot be written to: "<path>""
// A folder that does not exist is left to the writer, which answers the
// system's own text for it. Blocking file I/O.
[[nodiscard]] Outcome<void> check_write_path(const shell::AppHandle& app,
                                             const std::vector<std::filesystem::path>& data_dirs,
                                             std::string_view path);

}  // namespace lumvex::commands
