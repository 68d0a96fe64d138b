/*
 * Builds a Library out of real parts confined to a sandbox and a temporary home, with two helpers
 * for tests that use it. Opening goes in a fixed order: the database first, then the environment,
 * then the activator, and Library::with_parts takes ownership of all three. Tests then rescan the
 * opened library and look up the faces of a file by its path.
 */
#include "platform/linux/system/testing/system_rig.h"

#include <memory>

#include "lumvex-core/activation/testing/fake_activator.h"
#include "lumvex-core/util/paths.h"
#include "platform/linux/fontconfig_activator.h"
#include "platform/linux/system/system.h"

namespace lumvex::platform::testkit {

Result<library::Library> SystemRig::open() const {
  auto db = db::LibraryDb::open(data_dir() / "library.sqlite");
  if (!db) return std::unexpected(db.error());
  library::Environment env;
  env.home = home.path();
  env.xdg_data_home = home.path() / ".local/share";
  env.default_dirs = {scanner::FontFolder{sandbox.fonts_dir(), models::FontSource::Local},
                      scanner::FontFolder{sandbox.system_dir(), models::FontSource::System}};
  env.excluded_dirs = {sandbox.locations().link_dir};
  env.faces = face_system();
  env.faces.fonts_dir = sandbox.system_dir();
  env.bookmarks = library::BookmarkService::system();
  auto desktop = std::make_shared<DesktopFonts>(sandbox.locations(), sandbox.system_dir());
  // Has to come before `desktop` is moved into the activator below, since the pointer is empty
  // after that.
  share_desktop_fonts(env, desktop);
  std::unique_ptr<activation::FontActivator> activator =
      std::make_unique<FontconfigActivator>(sandbox.locations(), std::move(desktop));
  if (one_call_per_path) activator = std::make_unique<activation::testkit::OneCallPerPath>(std::move(activator));
  return library::Library::with_parts(std::move(*db), std::move(activator), data_dir(), std::move(env));
}

// Empty when no listed face has that path.
std::vector<const models::Font*> faces_of(const library::Library& library, const std::filesystem::path& file) {
  std::vector<const models::Font*> out;
  for (const models::Font& f : library.fonts()) {
    if (paths::equal(f.path, file)) out.push_back(&f);
  }
  return out;
}

Result<void> rescan(library::Library& library) {
  auto plan = library.scan_plan();
  if (!plan) return std::unexpected(plan.error());
  // A failed plan or scan returns early, so apply_scan only ever merges a completed scan.
  auto output = plan->scan(library.scan_cache());
  if (!output) return std::unexpected(output.error());
  return library.apply_scan(std::move(output->scanned_files));
}

}  // namespace lumvex::platform::testkit
