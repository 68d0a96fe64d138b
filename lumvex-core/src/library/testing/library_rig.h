#pragma once

// Test support for the library service: temporary folders, faces and files
// built in memory (no font files), a bookmark service that needs no real
// bookmarks, and a rig that opens a Library over all of it with the test
// activator.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "lumvex-core/util/testing/temp_dir.h"

#include "lumvex-core/activation/testing/fake_activator.h"
#include "lumvex-core/library/library.h"

namespace lumvex::library::testkit {

struct FaceOptions {
  std::uint16_t weight = 400;
  std::uint16_t width = 5;
  bool italic = false;
  std::string style = "Regular";
  bool is_protected = false;
  models::FontSource source = models::FontSource::Local;
};

// A face of `file` with the id the face reader would give it.
models::Font make_face(const std::filesystem::path& file, std::uint32_t index, std::string family,
                       const FaceOptions& options = {});
// A file whose faces are `families`, one face each, indexed from 0.
scanner::ScannedFile make_file(const std::filesystem::path& file, const std::vector<std::string>& families,
                               const FaceOptions& options = {});

// Creates the folder (and its parents).
void make_dir(const std::filesystem::path& dir);

// A bookmark service over plain bytes ("bm:" + folder path). Copies share
// their settings, so a test can keep steering after handing out `service()`.
class FakeBookmarks {
 public:
  FakeBookmarks();

  // Resolving the bookmark of `folder` answers `now_at` (default: the same
  // folder) and reports it stale.
  void make_stale(const std::filesystem::path& folder, std::optional<std::filesystem::path> now_at = {});
  // Bytes of `folder` no longer resolve.
  void make_unresolvable(const std::filesystem::path& folder);
  // false: `create` answers absent.
  void set_can_create(bool can_create);

  static std::vector<std::uint8_t> bytes_for(const std::filesystem::path& folder);

  BookmarkService service() const;

 private:
  struct State {
    std::map<std::string, std::filesystem::path> stale;  // folder -> where it resolves now
    std::set<std::string> unresolvable;
    bool can_create = true;
  };
  std::shared_ptr<State> state_;
};

// A library in a temporary folder: home folder, data folder, two standard
// font folders (a user one below the home folder, Local; a system one,
// System), the test activator and the fake bookmarks.
struct LibraryRig {
  lumvex::testkit::TempDir tmp;
  std::filesystem::path home;
  std::filesystem::path data_dir;
  std::filesystem::path user_fonts;    // home/.local/share/fonts
  std::filesystem::path system_fonts;  // <tmp>/usr/share/fonts
  activation::testkit::FakeActivator activator;
  FakeBookmarks bookmarks;
  // The environment's desktop font files (Environment::protected_files);
  // empty: none named, the faces keep their own protection.
  std::function<std::optional<paths::PathSet>()> protected_files;
  // true: the library gets the activator behind OneCallPerPath, so its bulk
  // operations are one single call per path.
  bool one_call_per_path = false;

  LibraryRig();

  Environment environment() const;
  // Stores `cached` as the file cache, records `watched` folders with their
  // bookmarks, then opens the library with a copy of the activator.
  [[nodiscard]] Result<Library> open(const std::vector<scanner::ScannedFile>& cached = {},
                                     const std::vector<std::filesystem::path>& watched = {});
  // Opens the store of the data folder on its own connection.
  db::LibraryDb store() const;
};

}  // namespace lumvex::library::testkit
