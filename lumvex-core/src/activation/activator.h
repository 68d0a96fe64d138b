#pragma once

// The library's only road to the operating system's font manager.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "platform/linux/fontconfig_layer.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::activation {

// A set of font file paths; paths compare component by component and
// case-sensitively.
using PathSet = platform::PathSet;

// The interface to the system font manager. Every failure is
// CoreError::Activation with the caller's path and a reason.
class FontActivator {
 public:
  virtual ~FontActivator() = default;

  // Makes the file available to other applications, registering it when the
  // font manager does not list it. `session_only` chooses a registration for
  // the login session rather than a persistent one.
  virtual Result<void> activate(const std::filesystem::path& path, bool session_only) = 0;
  // Withdraws the file from other applications; it stays on disk.
  virtual Result<void> deactivate(const std::filesystem::path& path) = 0;
  // Removes the file's registrations (and its withdrawal).
  virtual Result<void> unregister(const std::filesystem::path& path) = 0;
  // The font files the font manager offers now; absent when it cannot tell.
  virtual std::optional<PathSet> available_font_paths() = 0;
  // `activate` for each path in order, stopping at the first failure, which
  // is answered; later paths are not touched.
  virtual Result<void> activate_bulk(const std::vector<std::filesystem::path>& paths, bool session_only);
  // `deactivate` for each path in order, stopping at the first failure.
  virtual Result<void> deactivate_bulk(const std::vector<std::filesystem::path>& paths);
};

// One face of a font file as the system font manager describes it.
struct DescribedFace {
  std::string family;                          // faces without a family name are not described
  std::string style;                           // "Regular" when the face names none
  std::optional<std::string> postscript_name;
  std::optional<std::string> display_name;     // the full name

  bool operator==(const DescribedFace&) const = default;
};

namespace macos {

// The system font manager's activator. On Linux the font manager is
// fontconfig; see platform/linux/fontconfig_layer.h for how files are
// switched off (reject entries), registered (links in a program-owned
// folder) and listed (a fresh configuration per question).
class CoreTextActivator final : public FontActivator {
 public:
  // The user's own locations, computed from the process environment.
  CoreTextActivator();
  // Given locations (tests: a private fontconfig configuration).
  explicit CoreTextActivator(platform::FontconfigLocations locations);

  Result<void> activate(const std::filesystem::path& path, bool session_only) override;
  Result<void> deactivate(const std::filesystem::path& path) override;
  Result<void> unregister(const std::filesystem::path& path) override;
  // Always present.
  std::optional<PathSet> available_font_paths() override;

 private:
  Result<void> set_enabled(const std::filesystem::path& path, bool enabled);

  Result<void> check_file(const std::filesystem::path& path) const;

  // Without a known home folder the locations are empty: listing still
  // works (fontconfig's default configuration), every change fails.
  platform::FontconfigLayer layer_;
};

// The faces FreeType finds in the file, in face order; faces without a
// family name are skipped. Every failure gives an empty list. Safe to call
// from several threads at once (one FreeType library per call).
std::vector<DescribedFace> describe_font_file(const std::filesystem::path& path);

// The failure reasons of this module.
inline constexpr const char* kReasonMissingFile = "Font file does not exist";
inline constexpr const char* kReasonInvalidPath = "Invalid file path";
inline constexpr const char* kReasonUnreadable = "fontconfig could not read this font file";
inline constexpr const char* kReasonProtected = "System-protected Linux fonts cannot be deactivated";
inline constexpr const char* kReasonNotAvailable = "Linux did not make the font available";
inline constexpr const char* kReasonStillAvailable = "Linux did not make the font unavailable";
inline constexpr const char* kReasonWildcard =
    "The path's wildcard characters would make fontconfig hide other fonts too";
inline constexpr const char* kReasonNoHome = "No home folder is known for the fontconfig configuration";

}  // namespace macos

using macos::CoreTextActivator;
using macos::describe_font_file;

}  // namespace lumvex::activation
