#pragma once

#include "app/lib/setup.h"
#include "shell/shell.h"

namespace lumvex_vaq_app_lib {

// The program's shell builder: the base application's, with the combined
// dispatcher as the command handler and the setup hook that runs
// lumvex_app_lib::setup over `env` (its error returned unchanged).
[[nodiscard]] lumvex::shell::Builder builder(
    lumvex_app_lib::SetupEnvironment env = lumvex_app_lib::SetupEnvironment::of_process());

}  // namespace lumvex_vaq_app_lib
