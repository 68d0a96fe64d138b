#pragma once

// The desktop's own fonts: the font files the desktop draws its text with,
// which Lumvex never switches off. On Linux these are not a folder but what
// fontconfig resolves the generic families to; every other font of the system
// font folder switches off and on like the user's own.

#include <array>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/linux/fontconfig_layer.h"

namespace lumvex::platform {

// The generic families the desktop asks fontconfig for.
inline constexpr std::array<std::string_view, 5> kDesktopFamilies = {"sans-serif", "serif", "monospace", "emoji",
                                                                     "system-ui"};

// The desktop's font files below `system_dir`: for each generic family the
// file fontconfig resolves it to, and every file of the families that file
// belongs to (bold, italic and other widths of the same family).
//
// The configuration is the one `locations.config_file` names (absent:
// fontconfig's default), loaded into a private FcConfig without the program's
// own conf file: its reject entries are cancelled and the files of its link
// folder take no part, so that switching fonts off or registering them here
// never moves the set. Absent when fontconfig cannot load the configuration
// or build its font list.
std::optional<PathSet> desktop_font_files(const FontconfigLocations& locations,
                                          const std::filesystem::path& system_dir);

// The desktop font files as last computed, shared by the activator (which
// refuses to switch them off) and the library (which marks their faces
// protected), so that both go by one answer. Safe to use from several
// threads.
class DesktopFonts {
 public:
  DesktopFonts(FontconfigLocations locations, std::filesystem::path system_dir);

  // Computes the set anew, keeps it and answers it (absent: fontconfig could
  // not tell).
  std::optional<PathSet> refresh();

  // Whether the file is one of the desktop's fonts, by the kept set (computed
  // first when it never was). When fontconfig could not tell, every file of
  // the system font folder is.
  bool protects(const std::filesystem::path& file);

  const std::filesystem::path& system_dir() const { return system_dir_; }

 private:
  FontconfigLocations locations_;
  std::filesystem::path system_dir_;
  std::mutex mutex_;
  bool computed_ = false;
  std::optional<PathSet> files_;
};

}  // namespace lumvex::platform
