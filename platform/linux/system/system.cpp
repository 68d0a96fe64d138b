#include "platform/linux/system/system.h"

#include <memory>

#include "platform/linux/fontconfig_activator.h"
#include "platform/linux/fontconfig_layer.h"
#include "platform/linux/freetype_faces.h"
#include "platform/linux/system_paths.h"
#include "lumvex-core/util/home.h"

namespace lumvex::platform {

namespace {

// The fontconfig layer's link folder: its files are found where they live.
std::vector<std::filesystem::path> link_folders(const XdgEnvironment& process) {
  std::vector<std::filesystem::path> out;
  if (const auto locations = default_fontconfig_locations(process)) out.push_back(locations->link_dir);
  return out;
}

std::vector<scanner::FontFolder> font_folders(const std::optional<std::filesystem::path>& home,
                                              std::vector<std::filesystem::path> excluded) {
  return scanner::default_font_directories(scanner::FontDirSources{
      home, fontconfig_font_dirs(), std::move(excluded), std::filesystem::path(kSystemFontsDir)});
}

}  // namespace

scanner::FaceSystem face_system() {
  return scanner::FaceSystem{std::filesystem::path(kSystemFontsDir), &describe_with_freetype};
}

std::vector<scanner::FontFolder> standard_font_folders() {
  return font_folders(paths::user_home_dir(), link_folders(XdgEnvironment::of_process()));
}

library::Environment library_environment() {
  library::Environment env;
  env.home = paths::user_home_dir();
  const XdgEnvironment process = XdgEnvironment::of_process();
  if (process.xdg_data_home && !process.xdg_data_home->empty() && process.xdg_data_home->front() == '/') {
    env.xdg_data_home = std::filesystem::path(*process.xdg_data_home);
  }
  env.excluded_dirs = link_folders(process);
  env.default_dirs = font_folders(env.home, env.excluded_dirs);
  env.faces = face_system();
  env.bookmarks = library::BookmarkService::system();
  return env;
}

}  // namespace lumvex::platform

namespace lumvex::activation {

std::unique_ptr<FontActivator> system_activator() { return std::make_unique<platform::FontconfigActivator>(); }

}  // namespace lumvex::activation

namespace lumvex::library {

Result<Library> Library::open(const std::filesystem::path& data_dir) {
  auto db = db::LibraryDb::open(data_dir / "library.sqlite");
  if (!db) return fail(std::move(db.error()));
  return with_parts(std::move(*db), activation::system_activator(), data_dir, platform::library_environment());
}

}  // namespace lumvex::library
