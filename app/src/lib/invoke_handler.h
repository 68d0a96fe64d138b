#pragma once

#include "shell/shell.h"

namespace lumvex_app_lib {

// The base edition's dispatcher: starts the request's command as a detached
// task and answers true, or answers false when no base command has the name
// (exact, case-sensitive). Runs on the thread that delivers page calls and
// does nothing but the lookup and the start.
[[nodiscard]] bool invoke_handler(lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request);

}  // namespace lumvex_app_lib
