#pragma once

// The activator of the Linux build: fontconfig is the system font manager.
// See fontconfig_layer.h for how files are switched off (reject entries),
// registered (links in a program-owned folder) and listed (a fresh
// configuration per question).

#include <filesystem>
#include <optional>

#include "lumvex-core/activation/activator.h"
#include "lumvex-core/error/core_error.h"
#include "platform/linux/fontconfig_layer.h"

namespace lumvex::platform {

class FontconfigActivator final : public activation::FontActivator {
 public:
  // The user's own locations, computed from the process environment.
  FontconfigActivator();
  // Given locations (tests: a private fontconfig configuration).
  explicit FontconfigActivator(FontconfigLocations locations);

  [[nodiscard]] Result<void> activate(const std::filesystem::path& path, bool session_only) override;
  [[nodiscard]] Result<void> deactivate(const std::filesystem::path& path) override;
  [[nodiscard]] Result<void> unregister(const std::filesystem::path& path) override;
  // Always present.
  std::optional<activation::PathSet> available_font_paths() override;

 private:
  [[nodiscard]] Result<void> set_enabled(const std::filesystem::path& path, bool enabled);

  [[nodiscard]] Result<void> check_file(const std::filesystem::path& path) const;

  // Without a known home folder the locations are empty: listing still
  // works (fontconfig's default configuration), every change fails.
  FontconfigLayer layer_;
};

// The failure reasons of the activator.
inline constexpr const char* kReasonMissingFile = "Font file does not exist";
inline constexpr const char* kReasonInvalidPath = "Invalid file path";
inline constexpr const char* kReasonUnreadable = "fontconfig could not read this font file";
inline constexpr const char* kReasonProtected = "System-protected Linux fonts cannot be deactivated";
inline constexpr const char* kReasonNotAvailable = "Linux did not make the font available";
inline constexpr const char* kReasonStillAvailable = "Linux did not make the font unavailable";
inline constexpr const char* kReasonWildcard =
    "The path's wildcard characters would make fontconfig hide other fonts too";
inline constexpr const char* kReasonNoHome = "No home folder is known for the fontconfig configuration";

}  // namespace lumvex::platform
