#pragma once

// The setup hook's work: resolve the data folder, open the library there and
// register the one AppState.

#include <expected>
#include <filesystem>
#include <string>

#include "lumvex-core/google_fonts/http.h"
#include "shell/data_dir.h"
#include "shell/shell.h"

namespace lumvex_app_lib {

// What setup takes from the machine.
struct SetupEnvironment {
  lumvex::shell::DataDirSources data_dir;
  // The Google Fonts service: the real one with the system's trust store.
  // Only the test programs point it elsewhere (a local HTTPS server), by
  // setting it before the builder takes this environment; nothing of the
  // process changes it.
  lumvex::google_fonts::ServiceSettings google_fonts;

  // The process's data-folder sources and the real service.
  [[nodiscard]] static SetupEnvironment of_process();
};

// The data folder is the per-user application data folder joined with the
// bundle identifier of the registered lumvex::shell::Identity (the page's
// data-folder call answers the same folder). On success an AppState holding
// the opened library is registered. Failures: the shell's text when the
// folder cannot be resolved, the CoreError text when Library::open fails.
[[nodiscard]] std::expected<void, std::string> setup(lumvex::shell::AppHandle& app, const SetupEnvironment& env);
[[nodiscard]] std::expected<void, std::string> setup(lumvex::shell::AppHandle& app);

}  // namespace lumvex_app_lib
