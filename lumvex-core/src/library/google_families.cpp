// The library's side of Google Fonts: which catalogue families are installed,
// what an install adds to the library, and how an installed family goes again.

#include <sys/stat.h>

#include <set>
#include <system_error>

#include "lumvex-core/google_fonts/catalog.h"
#include "lumvex-core/google_fonts/client.h"
#include "lumvex-core/google_fonts/download.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/library/sort_key.h"
#include "lumvex-core/library/text_rules.h"
#include "lumvex-core/models/font_files.h"
#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::library {

namespace fs = std::filesystem;

namespace {

// Unregisters every font file at the top of `dir` (a link to a folder is
// listed through, by the link's own path); failures are ignored.
void unregister_top_level_fonts(activation::FontActivator& activator, const fs::path& dir) {
  std::error_code ec;
  // A folder that cannot be opened, for instance one that does not exist, ends the function here
  // with nothing unregistered.
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  // Stepping with `increment(ec)` keeps a read error from throwing, as a range-based loop would.
  // The check at the top of the body sees the error of the step before it.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& entry = it->path();
    if (models::is_supported_font_file(entry)) (void)activator.unregister(entry);
  }
}

}  // namespace

google_fonts::GoogleFontsClient Library::google_fonts_client() const {
  google_fonts::GoogleFontsClient client(data_dir_);
  // The face reader, and the system's description after it, judge every
  // downloaded file before it is installed.
  client.reads_as_font = [faces = env_.faces](const fs::path& file) { return scanner::reads_as_font(file, faces); };
  return client;
}

// One pass over the listed faces gathers the family keys into three sets, so each catalogue entry
// then costs only lookups and at most one look at the disk.
void Library::annotate_catalog(std::vector<google_fonts::GoogleFontEntry>& entries) const {
  std::set<std::string, std::less<>> own;
  std::set<std::string, std::less<>> elsewhere;
  std::set<std::string, std::less<>> in_library;
  for (const models::Font& face : fonts_) {
    std::string key = family_key(face.family);
    if (face.source == models::FontSource::GoogleFonts) {
      (paths::lies_under_any(face.path, sibling_google_dirs_) ? elsewhere : own).insert(key);
    }
    in_library.insert(std::move(key));
  }
  const fs::path own_dir = google_fonts_dir();
  for (google_fonts::GoogleFontEntry& e : entries) {
    const std::string key = family_key(e.family);
    std::error_code ec;
    // The own folder is asked first, so a family installed both here and by the other build counts
    // as this library's. The folder on disk is enough even when no face of it is listed.
    if (own.contains(key) || fs::is_directory(own_dir / google_fonts::family_dir_name(e.family), ec)) {
      e.is_installed = true;
      e.installed_elsewhere = false;
    } else if (elsewhere.contains(key)) {
      e.is_installed = true;
      e.installed_elsewhere = true;
    } else {
      // Both flags are written in each branch, so an entry annotated before loses its old answer
      // once the family is gone.
      e.is_installed = false;
      e.installed_elsewhere = false;
    }
    e.in_library = in_library.contains(key);
  }
}

// A file that cannot be activated does not stop the install: its reason goes into the returned
// list and the file is still recorded. The result itself fails only when the store or the rebuild
// does.
Result<std::vector<std::string>> Library::finish_google_install(const std::vector<fs::path>& files) {
  std::vector<std::string> failures;
  std::vector<scanner::ScannedFile> scanned;
  for (const fs::path& path : files) {
    if (auto activated = activator_->activate(path, false); !activated) {
      failures.push_back(short_reason(activated.error()));
    }
    const std::optional<scanner::FileStamp> stamp = scanner::FileStamp::of(path);
    if (!stamp) continue;
    auto faces = scanner::parse_font_file(path, models::FontSource::GoogleFonts, env_.faces);
    // A file that gives no faces is stored with an empty list, so the cache still knows the file
    // and its stamp.
    scanned.push_back(scanner::ScannedFile{path, faces ? std::move(*faces) : std::vector<models::Font>{}, *stamp});
  }
  if (auto stored = put_files(std::move(scanned)); !stored) return fail(std::move(stored.error()));
  if (auto rebuilt = rebuild_fonts(); !rebuilt) return fail(std::move(rebuilt.error()));
  return failures;
}

// The fonts are unregistered while the folder can still be listed. `drop_files_under` leaves the
// face list alone, hence the rebuild at the end.
Result<void> Library::forget_google_family(const fs::path& family_dir) {
  unregister_top_level_fonts(*activator_, family_dir);
  if (auto dropped = drop_files_under(family_dir); !dropped) return dropped;
  return rebuild_fonts();
}

Result<void> Library::uninstall_google_font(std::string_view family) {
  const fs::path own_dir = google_fonts_dir();
  const fs::path dir = own_dir / google_fonts::family_dir_name(family);
  std::error_code ec;
  if (fs::is_directory(dir, ec) && paths::equal(dir.parent_path(), own_dir)) {
    unregister_top_level_fonts(*activator_, dir);
    // A family folder that is a link goes as a link; what it points to stays.
    struct stat st {};
    // `is_directory` above followed a link, so `lstat` is needed to look at the entry itself.
    const bool is_link = ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    std::error_code removed;
    if (is_link) {
      fs::remove(dir, removed);
    } else {
      fs::remove_all(dir, removed);
    }
    if (removed) return fail(CoreError::io_errno(dir, removed.value()));
    // The cached records go only after the removal from disk succeeded; after a failed removal the
    // family stays in the cache.
    if (auto dropped = drop_files_under(dir); !dropped) return dropped;
    return rebuild_fonts();
  }

  // Without an own folder, only copies in the sibling folders are left to act on. Their files are
  // switched off and not deleted.
  const std::string key = family_key(family);
  std::vector<Uuid> ids;
  for (const models::Font& face : fonts_) {
    if (face.source == models::FontSource::GoogleFonts && family_key(face.family) == key &&
        paths::lies_under_any(face.path, sibling_google_dirs_)) {
      ids.push_back(face.id);
    }
  }
  if (ids.empty()) return fail(CoreError::not_found(std::string(family) + " was not installed by Lumvex"));
  auto report = set_active(ids, false);
  if (!report) return fail(std::move(report.error()));
  // The result carries just the first refusal, though other files of the family may have been
  // switched off by then.
  if (!report->failures.empty()) return fail(CoreError::activation(own_dir, report->failures.front()));
  return {};
}

}  // namespace lumvex::library
