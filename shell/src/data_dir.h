#pragma once

// The per-user application data folder: the one answer for the backend's
// setup (where the library lives) and the page's data-folder query, so the
// two can never name different folders.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace lumvex::shell {

// Where the data folder's base may come from.
struct DataDirSources {
  std::optional<std::string> xdg_data_home;  // XDG_DATA_HOME, when set
  std::optional<std::string> home;           // HOME, when set
  std::optional<std::string> user_database;  // the user's home in the password database
};

// The running process's answers.
[[nodiscard]] DataDirSources process_data_dir_sources();

// $XDG_DATA_HOME joined with `identifier`, or, when that variable is unset,
// empty or relative, the home folder's ".local/share" joined with it (the
// one home-folder rule, lumvex::paths::user_home_dir: HOME first, then the
// password database, as fontconfig and GLib resolve it). A relative home
// counts as none. Fails with kNoDataDir when no base is known.
[[nodiscard]] std::expected<std::filesystem::path, ShellError> app_data_dir(std::string_view identifier,
                                                                           const DataDirSources& sources);
[[nodiscard]] std::expected<std::filesystem::path, ShellError> app_data_dir(std::string_view identifier);

inline constexpr std::string_view kNoDataDir =
    "cannot resolve the application data folder: neither XDG_DATA_HOME nor a home folder is known";

}  // namespace lumvex::shell
