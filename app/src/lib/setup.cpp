/*
 * Opens the library and publishes it as application state in a chain where each step needs the one
 * before: identity, folder, library, AppState. The first failure ends the chain and is returned as
 * text.
 */
#include "app/lib/setup.h"

#include <memory>

#include "app/commands/app_state.h"
#include "app/commands/command_support.h"
#include "lumvex-core/library/library.h"
#include "shell/context/app_context.h"

namespace lumvex_app_lib {

namespace shell = lumvex::shell;

SetupEnvironment SetupEnvironment::of_process() {
  // google_fonts keeps its default value; only the data folder sources are filled in here.
  SetupEnvironment env;
  env.data_dir = shell::process_data_dir_sources();
  return env;
}

std::expected<void, std::string> setup(shell::AppHandle& app, const SetupEnvironment& env) {
  auto identity = app.state<shell::Identity>();
  if (!identity) return std::unexpected(std::string("the shell registered no application identity"));
  auto dir = shell::app_data_dir(identity->identifier, env.data_dir);
  if (!dir) return std::unexpected(dir.error().message);
  auto library = lumvex::library::Library::open(*dir);
  if (!library) return std::unexpected(lumvex::commands::err(library.error()));
  auto state = std::make_shared<lumvex::commands::AppState>(std::move(*library), env.google_fonts);
  // This refusal comes after the library was opened, so a repeated setup opens the folder again
  // before it fails.
  if (!app.manage(std::move(state))) return std::unexpected(std::string("the application state is registered already"));
  return {};
}

std::expected<void, std::string> setup(shell::AppHandle& app) { return setup(app, SetupEnvironment::of_process()); }

}  // namespace lumvex_app_lib
