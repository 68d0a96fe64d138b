#include "app/lib/command_table.h"

namespace lumvex_app_lib {

// The Google Fonts commands join the base table here once they exist:
//   Command{"get_google_fonts", commands::get_google_fonts}, and the same for
//   install_google_font and uninstall_google_font.
// Until then their names are not found.
std::span<const Command> google_fonts_commands() { return {}; }

}  // namespace lumvex_app_lib
