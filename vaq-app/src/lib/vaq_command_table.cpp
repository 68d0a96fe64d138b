/*
 * Pairs the name of each extended command with the function that runs it, and lends the table out
 * as a read-only view.
 */
#include <array>

#include "vaq-app/commands/vaq_commands.h"
#include "vaq-app/lib/vaq_handler.h"

namespace lumvex_vaq_app_lib {

namespace {
namespace commands = lumvex::vaq_commands;

// Names here need the "vaq_" prefix, since invoke_handler looks up any other name in the base
// table.
constexpr std::array kVaqCommands = {
    Command{"vaq_add_watched_folder", commands::vaq_add_watched_folder},
    Command{"vaq_remove_watched_folder", commands::vaq_remove_watched_folder},
    Command{"vaq_web_export", commands::vaq_web_export},
    Command{"vaq_export_report", commands::vaq_export_report},
    Command{"vaq_preview_rule", commands::vaq_preview_rule},
    Command{"vaq_apply_rule", commands::vaq_apply_rule},
};
}  // namespace

std::span<const Command> vaq_commands() { return kVaqCommands; }

}  // namespace lumvex_vaq_app_lib
