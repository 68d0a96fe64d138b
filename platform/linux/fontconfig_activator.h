#pragma once

// The activator of the Linux build: fontconfig is the system font manager.
// See fontconfig_layer.h for how files are switched off (reject entries),
// registered (links in a program-owned folder) and listed (a fresh
// configuration per question).
//
// Every change rewrites the conf file and reads fontconfig's list back, and
// one list costs a whole configuration load. So a single operation is the
// bulk operation of one path, and the bulk operations work out every path's
// outcome in order against the list as the earlier paths leave it, then
// make one write and one read for the whole list (switching on files that
// need a new link takes one more of each).

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "lumvex-core/activation/activator.h"
#include "lumvex-core/error/core_error.h"
#include "platform/linux/desktop_fonts.h"
#include "platform/linux/fontconfig_layer.h"

namespace lumvex::platform {

class FontconfigActivator final : public activation::FontActivator {
 public:
  // The user's own locations, computed from the process environment.
  FontconfigActivator();
  // Given locations (tests: a private fontconfig configuration); the
  // desktop's fonts are those of /usr/share/fonts that configuration draws
  // the generic families with.
  explicit FontconfigActivator(FontconfigLocations locations);
  // Refusing to switch off the files of `desktop`, which the library shares
  // so that both go by one answer.
  FontconfigActivator(FontconfigLocations locations, std::shared_ptr<DesktopFonts> desktop);

  [[nodiscard]] Result<void> activate(const std::filesystem::path& path, bool session_only) override;
  [[nodiscard]] Result<void> deactivate(const std::filesystem::path& path) override;
  [[nodiscard]] Result<void> unregister(const std::filesystem::path& path) override;
  // Always present.
  std::optional<activation::PathSet> available_font_paths() override;
  // The conf file is the record: one that cannot be read is moved aside
  // (FontconfigLayer::set_aside_damaged_conf).
  bool keeps_editable_record() const override { return true; }
  [[nodiscard]] Result<std::optional<std::filesystem::path>> set_aside_damaged_record() override;
  // The files the conf file's reject entries reach; absent while it cannot
  // be read.
  std::optional<activation::PathSet> switched_off_paths() override;
  // Both hand back the listing they read to check the change, whenever they
  // read one.
  [[nodiscard]] activation::BulkOutcome activate_bulk(const std::vector<std::filesystem::path>& files,
                                                      bool session_only) override;
  [[nodiscard]] activation::BulkOutcome deactivate_bulk(const std::vector<std::filesystem::path>& files) override;

 private:
  // Removes the reject entries of each target (by its own path or a link's)
  // with one write. Answers per target whether its entries are gone (true
  // also when it had none) or why not.
  std::vector<Result<void>> enable(const std::vector<std::filesystem::path>& files,
                                   const std::vector<std::filesystem::path>& targets);

  [[nodiscard]] Result<void> check_file(const std::filesystem::path& path) const;

  // Without a known home folder the locations are empty: listing still
  // works (fontconfig's default configuration), every change fails.
  FontconfigLayer layer_;
  std::shared_ptr<DesktopFonts> desktop_;
};

// The failure reasons of the activator.
inline constexpr const char* kReasonMissingFile = "Font file does not exist";
inline constexpr const char* kReasonInvalidPath = "Invalid file path";
inline constexpr const char* kReasonUnreadable = "fontconfig could not read this font file";
inline constexpr const char* kReasonProtected = "System-protected Linux fonts cannot be deactivated";
inline constexpr const char* kReasonNotAvailable = "Linux did not make the font available";
inline constexpr const char* kReasonStillAvailable = "Linux did not make the font unavailable";
inline constexpr const char* kReasonSimilarName =
    "fontconfig cannot switch this file off without another font whose name differs only in case or blanks";
inline constexpr const char* kReasonNoHome = "No home folder is known for the fontconfig configuration";

}  // namespace lumvex::platform
