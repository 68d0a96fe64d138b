#pragma once

#include "shell/shell.h"

namespace lumvex_app_lib {

// The base application's shell builder: the dialog and opener services,
// build_menu as the menu factory and handle_menu_event as a menu listener.
// No command handler and no setup hook (the extended edition's builder adds
// both).
[[nodiscard]] lumvex::shell::Builder builder();

}  // namespace lumvex_app_lib
