/*
 * Finds the entry point for a request's name and runs it in a task of its own. dispatch does the
 * lookup and hands a match to start_command, which takes the request over; the table it searches
 * is the caller's choice, and base_commands builds the one for the base edition.
 */
#include "app/lib/command_table.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "app/commands/commands.h"
#include "shell/runtime/runtime.h"

namespace lumvex_app_lib {

namespace {
namespace commands = lumvex::commands;

constexpr std::array kLibraryCommands = {
    Command{"load_library", commands::load_library},
    Command{"get_library_summary", commands::get_library_summary},
    Command{"rescan_library", commands::rescan_library},
    Command{"set_fonts_active", commands::set_fonts_active},
    Command{"read_font_face", commands::read_font_face},
    Command{"read_font_face_subset", commands::read_font_face_subset},
    Command{"create_collection", commands::create_collection},
    Command{"rename_collection", commands::rename_collection},
    Command{"delete_collection", commands::delete_collection},
    Command{"add_fonts_to_collection", commands::add_fonts_to_collection},
    Command{"remove_fonts_from_collection", commands::remove_fonts_from_collection},
    Command{"create_smart_collection", commands::create_smart_collection},
    Command{"update_smart_collection", commands::update_smart_collection},
    Command{"delete_smart_collection", commands::delete_smart_collection},
};
}  // namespace

const Command* find_command(std::span<const Command> table, std::string_view name) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
  // Points into the caller's table, so the result is valid only as long as that storage. The first
  // match wins: a name repeated later in the table is never reached.
  return it == table.end() ? nullptr : &*it;
}

// The task holds `app` by reference, so the handle must outlive it. The request is moved from
// here, and the caller must not read it afterwards; the lambda is mutable so that it can move the
// request on into the command.
void start_command(lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request, CommandFn command) {
  // Detached: nobody waits for the task. Should the runtime be shutting
  // down, the request is dropped with it and its reply answers that the
  // command ended without an answer.
  app.runtime().spawn([&app, command, req = std::move(request)]() mutable { command(app, std::move(req)); });
}

bool dispatch(std::span<const Command> table, lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request) {
  const Command* found = find_command(table, request.name);
  if (found == nullptr) return false;
  start_command(app, request, found->run);
  return true;
}

std::span<const Command> base_commands() {
  // Built once, on the first call, and not changed afterwards, so the spans and entry pointers
  // handed out stay valid.
  static const std::vector<Command> table = [] {
    std::vector<Command> all(kLibraryCommands.begin(), kLibraryCommands.end());
    const std::span<const Command> more = google_fonts_commands();
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }();
  return table;
}

}  // namespace lumvex_app_lib
