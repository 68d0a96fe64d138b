#include "app/commands/path_checks.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::commands {

namespace {

struct Identity {
  dev_t dev;
  ino_t ino;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity_of(const std::filesystem::path& p, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

// The path with every link and "." or ".." resolved, or nothing when it
// cannot be (it does not exist, a component is not readable).
std::optional<std::filesystem::path> resolved(const std::filesystem::path& p) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(p.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::filesystem::path(real.get());
}

// Whether `target` or one of its ancestors has the identity `of`.
bool on_ancestor_line(const std::filesystem::path& resolved_path, const Identity& of) {
  std::filesystem::path at = resolved_path;
  while (true) {
    if (identity_of(at, true) == of) return true;
    std::filesystem::path up = at.parent_path();
    if (up == at || up.empty()) return false;
    at = std::move(up);
  }
}

std::string data_dir_refusal(std::string_view path) {
  return "The program's own data folder cannot be written to: " + quote_path(path);
}

}  // namespace

Outcome<void> refuse_nul(std::string_view what, std::string_view text) {
  if (!paths::has_nul(text)) return {};
  return failure(std::string(what) + " contains a NUL character: " + quote_path(text));
}

bool lies_in_data_dir(const std::filesystem::path& resolved_path, const std::filesystem::path& data_dir) {
  const auto data = identity_of(data_dir, true);
  return data && on_ancestor_line(resolved_path, *data);
}

bool holds_data_dir(const std::filesystem::path& resolved_path, const std::filesystem::path& data_dir) {
  const auto folder = identity_of(resolved_path, true);
  const auto real_data = resolved(data_dir);
  return folder && real_data && on_ancestor_line(*real_data, *folder);
}

Outcome<void> check_write_path(const shell::AppHandle& app, const std::filesystem::path& data_dir,
                               std::string_view path) {
  if (auto ok = refuse_nul("The path", path); !ok) return ok;
  const std::filesystem::path target(path);
  if (!target.is_absolute()) return failure("The chosen path is not absolute: " + quote_path(path));
  if (!app.chosen_path_granted(path)) {
    return failure("Choose where to save the file in the save dialog: " + quote_path(path));
  }
  // The folder the file goes into, however it is reached.
  if (const auto folder = resolved(target.parent_path()); folder && lies_in_data_dir(*folder, data_dir)) {
    return failure(data_dir_refusal(path));
  }
  // The data folder itself, or a name linked to one of the store's files.
  if (const auto existing = identity_of(target, false)) {
    static constexpr std::array<std::string_view, 5> kStoreFiles = {"", "library.sqlite", "library.sqlite-wal",
                                                                    "library.sqlite-shm", "library.sqlite-journal"};
    for (const std::string_view name : kStoreFiles) {
      if (identity_of(name.empty() ? data_dir : data_dir / name, true) == existing) {
        return failure(data_dir_refusal(path));
      }
    }
  }
  return {};
}

}  // namespace lumvex::commands
