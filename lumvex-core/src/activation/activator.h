#pragma once

// The library's only road to the operating system's font manager. This is
// the interface; the system's implementation lives with the platform code
// (on Linux platform/linux/fontconfig_activator.h) and reaches the library
// through `system_activator()` where the library is opened.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::activation {

// A set of font file paths; paths compare component by component and
// case-sensitively.
using PathSet = paths::PathSet;

// The answer of a bulk operation: one outcome per path, in the order given,
// and the font files the font manager offers after the change when it read
// them back while making it (absent: it did not, and `available_font_paths`
// tells).
struct BulkOutcome {
  std::vector<Result<void>> results;
  std::optional<PathSet> available;
};

// The interface to the system font manager. Every failure is
// CoreError::Activation with the caller's path and a reason.
class FontActivator {
 public:
  virtual ~FontActivator() = default;

  // Makes the file available to other applications, registering it when the
  // font manager does not list it. `session_only` chooses a registration for
  // the login session rather than a persistent one.
  [[nodiscard]] virtual Result<void> activate(const std::filesystem::path& path, bool session_only) = 0;
  // Withdraws the file from other applications; it stays on disk.
  [[nodiscard]] virtual Result<void> deactivate(const std::filesystem::path& path) = 0;
  // Removes the file's registrations (and its withdrawal).
  [[nodiscard]] virtual Result<void> unregister(const std::filesystem::path& path) = 0;
  // The font files the font manager offers now; absent when it cannot tell.
  virtual std::optional<PathSet> available_font_paths() = 0;
  // Whether the font manager keeps its record of switched-off files in a
  // file of its own that others can edit (fontconfig's conf file). The
  // library then records every change in its store as well, to rebuild that
  // record when it is damaged (`set_aside_damaged_record`), and brings its
  // store in line with the record while it reads (`switched_off_paths`).
  // The default keeps none, and the two calls below answer nothing.
  virtual bool keeps_editable_record() const { return false; }
  // When that record cannot be read, moves the damaged file aside (it is
  // never deleted), starts an empty record in its place and answers where
  // the damaged file now is; the caller then switches off again what it has
  // recorded itself. Absent when the record reads or there is none. Fails
  // when the damaged file cannot be moved; it then stays as it is and no
  // change is written over it.
  [[nodiscard]] virtual Result<std::optional<std::filesystem::path>> set_aside_damaged_record() {
    return std::optional<std::filesystem::path>{};
  }
  // The files that record names as switched off; absent while it cannot be
  // read.
  virtual std::optional<PathSet> switched_off_paths() { return std::nullopt; }

  // Switches many files at once and answers one outcome per path, in the
  // order given: the outcome, and the state left behind, that calling
  // `activate` for each path in that order would give. A failure on one
  // path does not stop the others. The shared default is exactly that loop
  // (and reads no availability); a font manager whose every change is
  // costly overrides it to make one change for the whole list, and hands
  // back the availability it read to check the change, so that the caller
  // need not list the fonts once more.
  [[nodiscard]] virtual BulkOutcome activate_bulk(const std::vector<std::filesystem::path>& paths, bool session_only);
  // The same for `deactivate`.
  [[nodiscard]] virtual BulkOutcome deactivate_bulk(const std::vector<std::filesystem::path>& paths);
};

// The activator of the system font manager for the running user. Defined by
// the platform code the program links (platform/linux: a FontconfigActivator
// over the user's fontconfig configuration); tests make their own activators.
[[nodiscard]] std::unique_ptr<FontActivator> system_activator();

}  // namespace lumvex::activation
