#pragma once

#include "shell/shell.h"

namespace lumvex_vaq_app_lib {

// The program's shell builder: the base application's, with the combined
// dispatcher as the command handler and the setup hook that runs
// lumvex_app_lib::setup (its error returned unchanged).
[[nodiscard]] lumvex::shell::Builder builder();

}  // namespace lumvex_vaq_app_lib
