/*
 * Finds the folder in two stages: process_data_dir_sources takes a snapshot of the environment
 * and, if needed, the password database, and the two-argument app_data_dir picks a base from that
 * snapshot alone. The one-argument overload chains the two. Paths are only composed here; nothing
 * is created or looked up on disk.
 */
#include "shell/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace lumvex::shell {

namespace {

std::optional<std::string> env_var(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> passwd_home() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it knows no limit, so 4096 is the starting guess. Each ERANGE doubles
  // it: from 4096, the eighth and last try uses 524288 bytes.
  std::size_t size = hint > 0 ? static_cast<std::size_t>(hint) : 4096;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<char> buf(size, '\0');
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found);
    if (rc == ERANGE) {
      size *= 2;
      continue;
    }
    if (rc != 0 || found == nullptr || entry.pw_dir == nullptr) return std::nullopt;
    // pw_dir points into buf, which ends with this iteration, so the text is copied out.
    return std::string(entry.pw_dir);
  }
  return std::nullopt;
}

bool absolute(const std::optional<std::string>& v) { return v && !v->empty() && v->front() == '/'; }

}  // namespace

DataDirSources process_data_dir_sources() {
  DataDirSources s;
  s.xdg_data_home = env_var("XDG_DATA_HOME");
  s.home = env_var("HOME");
  // HOME outranks the database, so the lookup is made only when HOME cannot serve.
  if (!absolute(s.home)) s.user_database = passwd_home();
  return s;
}

std::expected<std::filesystem::path, ShellError> app_data_dir(std::string_view identifier,
                                                              const DataDirSources& sources) {
  std::filesystem::path base;
  if (absolute(sources.xdg_data_home)) {
    base = *sources.xdg_data_home;
  } else if (absolute(sources.home)) {
    base = std::filesystem::path(*sources.home) / ".local/share";
  } else if (absolute(sources.user_database)) {
    base = std::filesystem::path(*sources.user_database) / ".local/share";
  } else {
    return std::unexpected(ShellError{std::string(kNoDataDir)});
  }
  return base / std::string(identifier);
}

std::expected<std::filesystem::path, ShellError> app_data_dir(std::string_view identifier) {
  return app_data_dir(identifier, process_data_dir_sources());
}

}  // namespace lumvex::shell
