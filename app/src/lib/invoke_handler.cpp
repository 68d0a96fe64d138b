/*
 * Connects the shell's command calls to the base command table through dispatch.
 */
#include "app/lib/invoke_handler.h"

#include "app/lib/command_table.h"

namespace lumvex_app_lib {

bool invoke_handler(lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request) {
  return dispatch(base_commands(), app, request);
}

}  // namespace lumvex_app_lib
