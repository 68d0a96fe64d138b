/*
 * Collects the home folder, fontconfig's folders, the link folder and the system folder, and
 * leaves it to the core's default_font_directories to make the scan list from them.
 */
#include "platform/linux/system_fonts.h"

#include "lumvex-core/util/home.h"
#include "platform/linux/system_paths.h"

namespace lumvex::platform {

std::vector<std::filesystem::path> link_folders(const XdgEnvironment& process) {
  std::vector<std::filesystem::path> out;
  // Without locations the answer is an empty list, not an error.
  if (const auto locations = default_fontconfig_locations(process)) out.push_back(locations->link_dir);
  return out;
}

std::vector<scanner::FontFolder> standard_font_folders() {
  return scanner::default_font_directories(scanner::FontDirSources{paths::user_home_dir(), fontconfig_font_dirs(),
                                                                   link_folders(XdgEnvironment::of_process()),
                                                                   std::filesystem::path(kSystemFontsDir)});
}

}  // namespace lumvex::platform
