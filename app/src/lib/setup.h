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
  // The Google Fonts service. Tests point it at a local HTTPS server:
  // LUMVEX_TEST_GOOGLE_FONTS_URL (the base address) and
  // LUMVEX_TEST_GOOGLE_FONTS_CA (its CA file) are read only when the first
  // is set; otherwise the real service with the system's trust store.
  lumvex::google_fonts::ServiceSettings google_fonts;

  [[nodiscard]] static SetupEnvironment of_process();
};

inline constexpr std::string_view kTestGoogleFontsUrl = "LUMVEX_TEST_GOOGLE_FONTS_URL";
inline constexpr std::string_view kTestGoogleFontsCa = "LUMVEX_TEST_GOOGLE_FONTS_CA";

// The data folder is the per-user application data folder joined with the
// bundle identifier of the registered lumvex::shell::Identity (the page's
// data-folder call answers the same folder). On success an AppState holding
// the opened library is registered. Failures: the shell's text when the
// folder cannot be resolved, the CoreError text when Library::open fails.
[[nodiscard]] std::expected<void, std::string> setup(lumvex::shell::AppHandle& app, const SetupEnvironment& env);
[[nodiscard]] std::expected<void, std::string> setup(lumvex::shell::AppHandle& app);

}  // namespace lumvex_app_lib
