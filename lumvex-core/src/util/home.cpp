/*
 * Finds the user's home folder by gathering two candidates, HOME and the password database entry,
 * then taking the first that is a non-empty absolute path. Gathering is kept apart from choosing,
 * so the choice can also run on values a caller supplies. When neither candidate qualifies the
 * result is nullopt.
 */
#include "lumvex-core/util/home.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace lumvex::paths {

namespace {

bool usable(const std::optional<std::string>& home) { return home && !home->empty() && home->front() == '/'; }

// The real user's home folder; the buffer grows until the entry fits.
std::optional<std::string> home_from_passwd() {
  // sysconf answers -1 when it has no limit to report; 4096 is the starting size then.
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t size = hint > 0 ? static_cast<std::size_t>(hint) : 4096;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<char> buffer(size, '\0');
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE) {
      size *= 2;
      continue;
    }
    if (rc != 0 || found == nullptr || entry.pw_dir == nullptr) return std::nullopt;
    // pw_dir points into buffer, which ends with this iteration, so the text is copied out.
    return std::string(entry.pw_dir);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> user_home_dir(const HomeSources& sources) {
  if (usable(sources.environment)) return std::filesystem::path(*sources.environment);
  if (usable(sources.user_database)) return std::filesystem::path(*sources.user_database);
  return std::nullopt;
}

HomeSources machine_home_sources() {
  HomeSources out;
  out.user_database = home_from_passwd();
  if (const char* home = std::getenv("HOME")) out.environment = std::string(home);
  return out;
}

std::optional<std::filesystem::path> user_home_dir() { return user_home_dir(machine_home_sources()); }

}  // namespace lumvex::paths
