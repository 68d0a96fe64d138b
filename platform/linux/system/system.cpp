/*
 * Assembles the font library from its Linux parts. Library::open opens the database, works out the
 * fontconfig locations and creates one DesktopFonts object, which the environment's protection
 * callback and the activator then share. The environment itself is gathered separately from the
 * home folder, the XDG settings and fontconfig's font folders.
 */
#include "platform/linux/system/system.h"

#include <memory>

#include "lumvex-core/util/home.h"
#include "platform/linux/fontconfig_activator.h"
#include "platform/linux/fontconfig_layer.h"
#include "platform/linux/system_paths.h"

namespace lumvex::platform {

library::Environment library_environment() {
  library::Environment env;
  env.home = paths::user_home_dir();
  const XdgEnvironment process = XdgEnvironment::of_process();
  // Only an absolute path counts: an empty value or "data" leaves the field unset.
  if (process.xdg_data_home && !process.xdg_data_home->empty() && process.xdg_data_home->front() == '/') {
    env.xdg_data_home = std::filesystem::path(*process.xdg_data_home);
  }
  // Must be set before the default folders are computed, as that call reads it.
  env.excluded_dirs = link_folders(process);
  env.default_dirs = scanner::default_font_directories(scanner::FontDirSources{
      env.home, fontconfig_font_dirs(), env.excluded_dirs, std::filesystem::path(kSystemFontsDir)});
  env.faces = face_system();
  env.bookmarks = library::BookmarkService::system();
  return env;
}

void share_desktop_fonts(library::Environment& env, std::shared_ptr<DesktopFonts> desktop) {
  // The callback owns a share of the object, keeping it alive, and refreshes it on every call.
  env.protected_files = [desktop = std::move(desktop)] { return desktop->refresh(); };
}

}  // namespace lumvex::platform

namespace lumvex::activation {

std::unique_ptr<FontActivator> system_activator() { return std::make_unique<platform::FontconfigActivator>(); }

}  // namespace lumvex::activation

namespace lumvex::library {

Result<Library> Library::open(const std::filesystem::path& data_dir) {
  auto db = db::LibraryDb::open(data_dir / "library.sqlite");
  if (!db) return fail(std::move(db.error()));
  const platform::FontconfigLocations locations =
      platform::default_fontconfig_locations(platform::XdgEnvironment::of_process())
          .value_or(platform::FontconfigLocations{});
  auto desktop = std::make_shared<platform::DesktopFonts>(locations, std::filesystem::path(platform::kSystemFontsDir));
  library::Environment env = platform::library_environment();
  platform::share_desktop_fonts(env, desktop);
  // The pointer can be moved here because the callback already holds its own copy.
  return with_parts(std::move(*db), std::make_unique<platform::FontconfigActivator>(locations, std::move(desktop)),
                    data_dir, std::move(env));
}

}  // namespace lumvex::library
