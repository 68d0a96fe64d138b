/*
 * Builds the inputs of library tests and opens a Library over them inside a temporary folder.
 * Faces and files are plain records, so no font file has to exist, but watched folders must be
 * real directories because the bookmark service opens them. The rig writes cache and watched
 * folders to the store first and then hands that same connection to the Library. Settings of the
 * bookmark service live in one shared state, so they can still be changed once the library is
 * open.
 */
#include "lumvex-core/library/testing/library_rig.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace lumvex::library::testkit {

models::Font make_face(const std::filesystem::path& file, std::uint32_t index, std::string family,
                       const FaceOptions& options) {
  models::Font face{};
  face.id = models::face_id(file, index);
  face.path = file;
  face.face_index = index;
  // Must come before family is moved from on the next line, or the full name would lose its family
  // part.
  face.full_name = family + " " + options.style;
  face.family = std::move(family);
  face.style = options.style;
  face.weight = options.weight;
  face.width = options.width;
  face.is_italic = options.italic;
  face.is_system_protected = options.is_protected;
  face.source = options.source;
  face.file_size = 1000;
  return face;
}

scanner::ScannedFile make_file(const std::filesystem::path& file, const std::vector<std::string>& families,
                               const FaceOptions& options) {
  scanner::ScannedFile out;
  out.path = file;
  for (std::size_t i = 0; i < families.size(); ++i) {
    out.fonts.push_back(make_face(file, static_cast<std::uint32_t>(i), families[i], options));
  }
  // The second value equals the file_size that make_face writes, which keeps stamp and faces in
  // agreement.
  out.stamp = {1'700'000'000'000'000'000, 1000};
  return out;
}

void make_dir(const std::filesystem::path& dir) { std::filesystem::create_directories(dir); }

FakeBookmarks::FakeBookmarks() : state_(std::make_shared<State>()) {}

void FakeBookmarks::make_stale(const std::filesystem::path& folder, std::optional<std::filesystem::path> now_at) {
  // Without now_at the folder maps to itself: still reported stale, but resolving to the same
  // place.
  state_->stale[folder.string()] = now_at.value_or(folder);
}

void FakeBookmarks::make_unresolvable(const std::filesystem::path& folder) {
  state_->unresolvable.insert(folder.string());
}

void FakeBookmarks::set_can_create(bool can_create) { state_->can_create = can_create; }

std::vector<std::uint8_t> FakeBookmarks::bytes_for(const std::filesystem::path& folder) {
  const std::string text = "bm:" + folder.string();
  return {text.begin(), text.end()};
}

BookmarkService FakeBookmarks::service() const {
  BookmarkService s;
  // The lambdas hold their own reference to the state rather than `this`, so the service stays
  // usable after the FakeBookmarks object is gone and still sees later changes.
  std::shared_ptr<State> state = state_;
  s.create = [state](const std::filesystem::path& folder) -> std::optional<std::vector<std::uint8_t>> {
    if (!state->can_create) return std::nullopt;
    return bytes_for(folder);
  };
  s.resolve = [state](std::span<const std::uint8_t> bytes) -> std::optional<bookmarks::ResolvedBookmark> {
    const std::string text(bytes.begin(), bytes.end());
    if (!text.starts_with("bm:")) return std::nullopt;
    std::filesystem::path folder = text.substr(3);
    // Checked before the stale map, so a folder marked both ways does not resolve. Both lookups
    // use the folder named in the bytes: with /a stale and now at /b, "bm:/a" resolves to /b, and
    // marking /b unresolvable does not stop it.
    if (state->unresolvable.contains(folder.string())) return std::nullopt;
    bookmarks::ResolvedBookmark out;
    if (const auto it = state->stale.find(folder.string()); it != state->stale.end()) {
      out.stale = true;
      folder = it->second;
    }
    // O_PATH needs no read permission on the folder itself, and O_DIRECTORY makes a plain file
    // fail. A folder that was deleted or never created therefore resolves to nothing, even without
    // make_unresolvable.
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    out.path = folder;
    out.access = bookmarks::ScopedAccess::adopt(fd);
    return out;
  };
  return s;
}

// The paths are built from tmp, which works because tmp is declared first in the struct and so is
// initialised first. The data folder is not created here.
LibraryRig::LibraryRig()
    : home(tmp.path() / "home"),
      data_dir(tmp.path() / "home/.local/share/com.kirnalab.lumvex"),
      user_fonts(tmp.path() / "home/.local/share/fonts"),
      system_fonts(tmp.path() / "usr/share/fonts") {
  make_dir(home);
  make_dir(user_fonts);
  make_dir(system_fonts);
}

Environment LibraryRig::environment() const {
  Environment env;
  env.home = home;
  env.default_dirs = {{user_fonts, models::FontSource::Local}, {system_fonts, models::FontSource::System}};
  env.bookmarks = bookmarks.service();
  env.protected_files = protected_files;
  return env;
}

// Throws when the store cannot be opened, so tests can use the result without unwrapping it.
db::LibraryDb LibraryRig::store() const {
  auto db = db::LibraryDb::open(data_dir / "library.sqlite");
  if (!db) throw std::runtime_error(db.error().display());
  return std::move(*db);
}

Result<Library> LibraryRig::open(const std::vector<scanner::ScannedFile>& cached,
                                 const std::vector<std::filesystem::path>& watched) {
  auto db = db::LibraryDb::open(data_dir / "library.sqlite");
  if (!db) return fail(std::move(db.error()));
  // An empty list leaves the stored cache untouched, so opening the same rig again without
  // arguments keeps what an earlier run saved.
  if (!cached.empty()) {
    if (auto r = db->replace_file_cache(cached); !r) return fail(std::move(r.error()));
  }
  for (const std::filesystem::path& folder : watched) {
    if (auto r = db->insert_watched_folder(folder); !r) return fail(std::move(r.error()));
    // Takes the bytes directly instead of calling the service's create, so watched folders get a
    // bookmark even after set_can_create(false).
    const auto bytes = FakeBookmarks::bytes_for(folder);
    if (auto r = db->set_watched_folder_bookmark(folder, bytes); !r) return fail(std::move(r.error()));
  }
  std::unique_ptr<activation::FontActivator> fake = std::make_unique<activation::testkit::FakeActivator>(activator);
  if (one_call_per_path) fake = std::make_unique<activation::testkit::OneCallPerPath>(std::move(fake));
  // The environment is built at this point, so protected_files has to be set on the rig before
  // open() is called.
  return Library::with_parts(std::move(*db), std::move(fake), data_dir, environment());
}

}  // namespace lumvex::library::testkit
