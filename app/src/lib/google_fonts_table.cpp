/*
 * Keeps the Google Fonts command entries in a table of their own, which base_commands copies
 * behind the library entries.
 */
#include <array>

#include "app/commands/google_fonts_commands.h"
#include "app/lib/command_table.h"

namespace lumvex_app_lib {

namespace {
namespace commands = lumvex::commands;

constexpr std::array kGoogleFontsCommands = {
    Command{"get_google_fonts", commands::get_google_fonts},
    Command{"install_google_font", commands::install_google_font},
    Command{"uninstall_google_font", commands::uninstall_google_font},
};
}  // namespace

// The array has static storage, so the span never dangles.
std::span<const Command> google_fonts_commands() { return kGoogleFontsCommands; }

}  // namespace lumvex_app_lib
