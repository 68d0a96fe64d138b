/*
 * Takes the base application's shell builder and replaces its command handler and setup hook, the
 * hook keeping the environment for when the shell calls it.
 */
#include "vaq-app/lib/builder.h"

#include "app/lib/builder.h"
#include "app/lib/setup.h"
#include "vaq-app/lib/vaq_handler.h"

namespace lumvex_vaq_app_lib {

lumvex::shell::Builder builder(lumvex_app_lib::SetupEnvironment env) {
  lumvex::shell::Builder b = lumvex_app_lib::builder();
  b.invoke_handler = invoke_handler;
  b.setup = [env = std::move(env)](lumvex::shell::AppHandle& app) -> std::expected<void, std::string> {
    return lumvex_app_lib::setup(app, env);
  };
  return b;
}

}  // namespace lumvex_vaq_app_lib
