#pragma once

// The user's home folder: one rule for every module that needs it.

#include <filesystem>
#include <optional>
#include <string>

namespace lumvex::paths {

// Where the home folder may come from.
struct HomeSources {
  std::optional<std::string> user_database;  // the real user's entry in the password database
  std::optional<std::string> environment;    // HOME, when set
};

// HOME when it is an absolute path, else the password database's entry when
// that is. HOME comes first so that a program started with another HOME (a
// test, a sandbox) keeps to it; an empty or relative value counts as none,
// since a relative home would make every folder depend on the working folder.
std::optional<std::filesystem::path> user_home_dir(const HomeSources& sources);

// The running process's answers: HOME, and the entry of the real user id.
HomeSources machine_home_sources();

// user_home_dir(machine_home_sources()).
std::optional<std::filesystem::path> user_home_dir();

}  // namespace lumvex::paths
