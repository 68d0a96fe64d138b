/*
 * Answers success or a refusal text for names and paths sent by the page, writing nothing itself.
 * check_write_path works from the text outwards: NUL and absoluteness first, then the application
 * handle's record of granted paths, and last the comparison with each data folder. The first
 * refusal ends the checks.
 */
#include "app/commands/path_checks.h"

#include <array>
#include <optional>
#include <string>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/util/folder_identity.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::commands {

namespace {

std::string data_dir_refusal(std::string_view path) {
  return "The program's own data folder cannot be written to: " + quote_path(path);
}

}  // namespace

Outcome<void> refuse_nul(std::string_view what, std::string_view text) {
  if (!paths::has_nul(text)) return {};
  return failure(std::string(what) + " contains a NUL character: " + quote_path(text));
}

Outcome<void> check_write_path(const shell::AppHandle& app, const std::vector<std::filesystem::path>& data_dirs,
                               std::string_view path) {
  if (auto ok = refuse_nul("The path", path); !ok) return ok;
  const std::filesystem::path target(path);
  if (!target.is_absolute()) return failure("The chosen path is not absolute: " + quote_path(path));
  // The grant is looked up by the text exactly as it was sent, not by the resolved folder used
  // below.
  if (!app.chosen_path_granted(path)) {
    return failure("Choose where to save the file in the save dialog: " + quote_path(path));
  }
  // The folder the file goes into, however it is reached.
  const auto folder = paths::resolve(target.parent_path());
  static constexpr std::array<std::string_view, 5> kStoreFiles = {"", "library.sqlite", "library.sqlite-wal",
                                                                  "library.sqlite-shm", "library.sqlite-journal"};
  for (const std::filesystem::path& data_dir : data_dirs) {
    // A parent that does not resolve skips only this containment test; the same_file comparisons
    // below still run for every data folder.
    if (folder && paths::lies_within(*folder, data_dir)) return failure(data_dir_refusal(path));
    // The data folder itself, or a name linked to one of the store's files.
    for (const std::string_view name : kStoreFiles) {
      if (paths::same_file(target, name.empty() ? data_dir : data_dir / name)) return failure(data_dir_refusal(path));
    }
  }
  return {};
}

}  // namespace lumvex::commands
