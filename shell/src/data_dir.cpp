/*
 * Picks the base folder for application data and appends the identifier. Reading the environment
 * is kept apart from the choice, so the two-argument form depends only on the sources it is given.
 */
#include "shell/data_dir.h"

#include <cstdlib>

#include "lumvex-core/util/home.h"

namespace lumvex::shell {

namespace {

// The tests run in this order because front() needs a non-empty string. An empty or relative
// XDG_DATA_HOME thus falls through to the home folder, as an unset one does.
bool absolute(const std::optional<std::string>& v) { return v && !v->empty() && v->front() == '/'; }

}  // namespace

DataDirSources process_data_dir_sources() {
  DataDirSources s;
  if (const char* v = std::getenv("XDG_DATA_HOME")) s.xdg_data_home = std::string(v);
  const paths::HomeSources home = paths::machine_home_sources();
  s.home = home.environment;
  s.user_database = home.user_database;
  return s;
}

std::expected<std::filesystem::path, ShellError> app_data_dir(std::string_view identifier,
                                                              const DataDirSources& sources) {
  std::filesystem::path base;
  if (absolute(sources.xdg_data_home)) {
    base = *sources.xdg_data_home;
  } else if (auto home = paths::user_home_dir({.user_database = sources.user_database, .environment = sources.home})) {
    base = *home / ".local/share";
  } else {
    return std::unexpected(ShellError{std::string(kNoDataDir)});
  }
  return base / std::string(identifier);
}

std::expected<std::filesystem::path, ShellError> app_data_dir(std::string_view identifier) {
  return app_data_dir(identifier, process_data_dir_sources());
}

}  // namespace lumvex::shell
