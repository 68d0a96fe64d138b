#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumvex-core/activation/activator.h"
#include "lumvex-core/bookmarks/bookmarks.h"
#include "lumvex-core/db/library_db.h"
#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/font.h"
#include "lumvex-core/models/records.h"
#include "lumvex-core/scanner/discovery/discovery.h"
#include "lumvex-core/scanner/discovery/scan.h"
#include "lumvex-core/scanner/discovery/scan_types.h"
#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/uuid.h"

namespace lumvex::json {
class Writer;
}

namespace lumvex::google_fonts {
struct GoogleFontEntry;
class GoogleFontsClient;
}  // namespace lumvex::google_fonts

namespace lumvex::library {

// The answer of `Library::set_active`: the faces of every targeted file in
// their new state (face-list order), the summary of the whole list after the
// change, and one text per refusal or failed file.
struct ActivationReport {
  std::vector<models::Font> fonts;
  models::LibrarySummary summary;
  std::vector<std::string> failures;
};

// {"fonts":[…],"summary":{…},"failures":[…]}
void write_json(json::Writer& w, const ActivationReport& report);

// The data folders of this program's two Linux builds: the directly
// distributed build's under $XDG_DATA_HOME (by default the home folder's
// ".local/share"), the sandboxed build's under the home folder.
inline constexpr std::string_view kDirectBuildDataDir = "com.kirnalab.lumvex.direct";
inline constexpr std::string_view kSandboxedBuildDataDir = ".var/app/com.kirnalab.lumvex/data/com.kirnalab.lumvex";

// The folder, inside a data folder, that holds installed Google Fonts families.
inline constexpr std::string_view kGoogleFontsDirName = "Google Fonts";

// Making and resolving watched-folder bookmarks. The real service is the
// bookmarks module; tests hand in their own.
struct BookmarkService {
  std::function<std::optional<std::vector<std::uint8_t>>(const std::filesystem::path& folder)> create;
  std::function<std::optional<bookmarks::ResolvedBookmark>(std::span<const std::uint8_t> bytes)> resolve;

  static BookmarkService system();
};

// What the library takes from the machine besides its store and activator.
// The real machine's comes from the platform code
// (platform::library_environment(), platform/linux/system/system.h).
struct Environment {
  std::optional<std::filesystem::path> home;  // the user's home folder, when known
  // $XDG_DATA_HOME when set to an absolute path; the home folder's
  // ".local/share" stands in otherwise.
  std::optional<std::filesystem::path> xdg_data_home;
  std::vector<scanner::FontFolder> default_dirs;  // the standard font folders, in scan order
  // Folders no scan walks (the activation layer's own folder of links).
  std::vector<std::filesystem::path> excluded_dirs;
  // The face reader's part of the operating system: the system font folder
  // and the description of files the reader cannot read.
  scanner::FaceSystem faces;
  BookmarkService bookmarks;
  // The desktop's own font files, which are never switched off (on Linux
  // the files fontconfig draws the generic families with,
  // platform/linux/desktop_fonts.h). Asked when the library opens and at
  // every rescan; its answer decides the protection of every listed face.
  // Empty, or answering nothing (the system cannot tell): every face keeps
  // the protection the face reader gave it.
  std::function<std::optional<paths::PathSet>()> protected_files;
};

// The one library service of the process. It has no lock of its own: the
// application keeps it behind one mutex, and the store's connection is used by
// one thread at a time. Methods marked "shared" only read.
class Library {
 public:
  // Opens the store "library.sqlite" in `data_dir` and the library over it,
  // with the real machine's activator and environment. Defined by the
  // platform code the program links (platform/linux/system/), since only it
  // knows the machine; tests assemble a library with `with_parts`.
  [[nodiscard]] static Result<Library> open(const std::filesystem::path& data_dir);

  // Assembles the library from its parts: loads the file cache, computes the
  // sibling Google Fonts folders, resolves the watched folders' bookmarks
  // (storing fresh ones for stale bookmarks), checks the activator's own
  // record of switched-off files (`check_activation_record`: a damaged one
  // is rebuilt from the store and the snapshot tells of it) and rebuilds the
  // face list.
  [[nodiscard]] static Result<Library> with_parts(db::LibraryDb db,
                                                  std::unique_ptr<activation::FontActivator> activator,
                                                  std::filesystem::path data_dir, Environment env);

  Library(Library&&) noexcept;
  Library& operator=(Library&&) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  // --- Face list, snapshot, summary -------------------------------------

  // Recomputes the face list from the file cache (hidden families dropped,
  // sorted, protection from the desktop's font files when the environment
  // names them), refreshes activation, and drops inactive protected faces
  // when the activator can report availability.
  [[nodiscard]] Result<void> rebuild_fonts();
  // Sets `is_active` of every listed face from the activator's available
  // files, or from the recorded states when the activator cannot tell.
  [[nodiscard]] Result<void> refresh_activation_state();

  [[nodiscard]] Result<models::LibrarySnapshot> snapshot() const;  // shared
  models::LibrarySummary summary() const;                          // shared
  // The first listed face with this id, or null.
  const models::Font* font(const Uuid& id) const;  // shared

  const std::vector<models::Font>& fonts() const { return fonts_; }
  // Every font file the library knows (see scanner::FileCache).
  const scanner::FileCache& file_cache() const { return file_cache_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  const std::vector<std::filesystem::path>& sibling_google_dirs() const { return sibling_google_dirs_; }
  activation::FontActivator& activator() { return *activator_; }
  db::LibraryDb& db() { return db_; }
  // Whether a watched folder (any spelling of its path) holds an open access.
  bool has_watched_access(const std::filesystem::path& folder) const;

  // --- Activation -------------------------------------------------------

  // Switches the files of the given faces on or off with one bulk call of
  // the activator for all of them (one outcome per file); refuses protected
  // faces when switching off. The new state of every switched file is
  // recorded in the store when the activator cannot report, and also when
  // it keeps a record of its own that others can edit: the store's then
  // rebuilds that one when it is damaged, which is checked first.
  [[nodiscard]] Result<ActivationReport> set_active(std::span<const Uuid> ids, bool active);

  // --- Collections and smart collections -------------------------------

  [[nodiscard]] Result<std::vector<models::Collection>> collections() const;  // shared
  [[nodiscard]] Result<models::Collection> create_collection(std::string_view name, std::span<const Uuid> font_ids);
  [[nodiscard]] Result<void> rename_collection(const Uuid& id, std::string_view name);
  [[nodiscard]] Result<void> delete_collection(const Uuid& id);
  [[nodiscard]] Result<void> add_to_collection(const Uuid& id, std::span<const Uuid> font_ids);
  [[nodiscard]] Result<void> remove_from_collection(const Uuid& id, std::span<const Uuid> font_ids);

  [[nodiscard]] Result<std::vector<models::SmartCollection>> smart_collections() const;  // shared
  [[nodiscard]] Result<models::SmartCollection> create_smart_collection(std::string_view name, bool match_all,
                                                                        std::vector<models::SmartRule> rules);
  [[nodiscard]] Result<void> update_smart_collection(models::SmartCollection collection);
  [[nodiscard]] Result<void> delete_smart_collection(const Uuid& id);

  // --- Scans and watched folders ----------------------------------------

  // What a rescan covers: the standard folders, the own Google Fonts folder
  // and the watched folders as roots (a watched folder moved on its file
  // system while the program runs is first followed: its open handle tells
  // where it is now, and its record and bookmark take the new path); the activator's available files and
  // the cached files of the other builds' Google Fonts folders as extra
  // files. Opens the change record that `apply_scan` lays over the result.
  [[nodiscard]] Result<scanner::ScanPlan> scan_plan();
  // A copy of the file cache for the scan to reuse unchanged files from.
  scanner::FileCache scan_cache() const;  // shared
  // The stamps of the file cache, for ScanPlan::scan_changes: what a rescan
  // compares, without a copy of every record.
  scanner::StampCache scan_stamps() const;  // shared
  // Takes a finished scan's files as the new file cache (store first, then
  // memory), with every change made since `scan_plan` laid over them:
  // files put into the cache meanwhile keep their current entry, files of
  // folders dropped meanwhile stay dropped. Then asks the environment for
  // the desktop's font files again and rebuilds.
  [[nodiscard]] Result<void> apply_scan(std::vector<scanner::ScannedFile> files);
  // The same for a scan against stamps: a file named unchanged keeps the
  // entry the cache holds, which stays where it is; only the files read
  // anew and those gone are stored.
  [[nodiscard]] Result<void> apply_scan(scanner::ScanChanges changes);

  // Records an existing folder and its bookmark, and holds an open handle of
  // it. The folder is stored, compared and bookmarked by its resolved path
  // (links, "." and ".." resolved). Refused with InvalidInput: a path that
  // is not absolute or no folder ("<path> is not a folder"), a folder of
  // /proc, /sys or /dev or another kernel file system (""<path>" is a folder
  // of the system (/proc, /sys or /dev), not a font folder"), the data
  // folder, a folder inside it or one that holds it (""<path>" is or holds
  // the program's own data folder and cannot be watched"). Neither scans
  // nor rebuilds.
  [[nodiscard]] Result<void> add_watched_folder(const std::filesystem::path& folder);
  // Forgets a watched folder, ends its access and drops its cached files,
  // except those another watched folder or a standard font folder still
  // covers; the dropped files outside the Google Fonts folders are
  // unregistered.
  [[nodiscard]] Result<void> remove_watched_folder(const std::filesystem::path& folder);

  // --- Google Fonts families (google_families.cpp) -----------------------

  // The own Google Fonts folder: the data folder joined with "Google Fonts".
  std::filesystem::path google_fonts_dir() const { return data_dir_ / kGoogleFontsDirName; }
  google_fonts::GoogleFontsClient google_fonts_client() const;
  void annotate_catalog(std::vector<google_fonts::GoogleFontEntry>& entries) const;
  [[nodiscard]] Result<std::vector<std::string>> finish_google_install(const std::vector<std::filesystem::path>& files);
  [[nodiscard]] Result<void> uninstall_google_font(std::string_view family);

  // Reinstalling a family (google_families.cpp): unregisters the font files
  // at the top of an installed family folder and forgets every cached file
  // below it, then rebuilds. The download calls it, through its
  // BeforeReplace hook and under the library lock, while the old files still
  // exist and just before the folder is replaced.
  [[nodiscard]] Result<void> forget_google_family(const std::filesystem::path& family_dir);

  // Cache changes for operations outside a scan (installs and removals of
  // Google Fonts families). Each writes the store first and leaves memory
  // unchanged when that fails; each is noted in the open change record so a
  // running scan does not undo it. Neither rebuilds the face list.
  [[nodiscard]] Result<void> put_files(std::vector<scanner::ScannedFile> files);     // LibraryDb::upsert_files
  [[nodiscard]] Result<void> drop_files_under(const std::filesystem::path& folder);  // LibraryDb::remove_files_under

 private:
  // A folder whose cached files were dropped while a scan ran. Files below it
  // that also lie under one of `covered_by` were kept, and are kept again.
  struct Removal {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> covered_by;
  };
  // Changes of the file cache since the last scan plan.
  struct ChangeRecord {
    bool open = false;
    std::uint64_t generation = 0;  // the plan's
    std::vector<std::string> put;  // normalised paths put into the cache
    std::vector<Removal> removed;
  };

  Library(db::LibraryDb db, std::unique_ptr<activation::FontActivator> activator, std::filesystem::path data_dir,
          Environment env, scanner::FileCache cache, std::vector<std::filesystem::path> siblings);

  // Asks the environment for the desktop's font files.
  void refresh_protected_files();
  // rebuild_fonts with the activator's answer already asked for.
  [[nodiscard]] Result<void> rebuild_with(std::optional<activation::PathSet> available);
  // Stores the merge's difference: `gone` and `read` are keyed in normal
  // form, `read` already free of what the change record overrides.
  [[nodiscard]] Result<void> store_and_rebuild(std::vector<std::string> gone, scanner::FileCache read);
  // After a merge that changed neither the file cache nor the protection:
  // rebuilds only when the available files differ from the last rebuild's.
  [[nodiscard]] Result<void> rebuild_unless_unchanged();
  // Sets `is_active` of every listed face from `available`, or from the
  // recorded states when it is absent.
  [[nodiscard]] Result<void> apply_availability(const std::optional<activation::PathSet>& available);
  // When the activator's own record of switched-off files cannot be read,
  // has it set aside and switches off again the files the store records as
  // off, noting what it did for the snapshot. `mirror`: when the record
  // reads, the store's states are brought in line with it (at opening, so
  // that the store holds what a damaged record would lose, also for files
  // switched off before the store kept states for such an activator).
  [[nodiscard]] Result<void> check_activation_record(bool mirror);
  // Follows every watched folder whose open handle now reads another path
  // (see scan_plan); a new place that could not be watched is not taken.
  [[nodiscard]] Result<void> follow_moved_folders();
  // Why the resolved folder cannot be watched, as add_watched_folder says
  // it of `given`; nothing when it can.
  std::optional<CoreError> unwatchable(const std::filesystem::path& resolved, const std::filesystem::path& given) const;
  void note_put(const std::string& key);
  void note_removed(std::filesystem::path folder, std::vector<std::filesystem::path> covered_by);
  std::vector<std::filesystem::path> default_dir_paths() const;

  db::LibraryDb db_;
  std::unique_ptr<activation::FontActivator> activator_;
  std::filesystem::path data_dir_;
  scanner::FileCache file_cache_;
  std::vector<models::Font> fonts_;
  // Keyed by the normalised folder path.
  std::map<std::string, bookmarks::ScopedAccess> watched_access_;
  std::vector<std::filesystem::path> sibling_google_dirs_;
  Environment env_;
  // The environment's last answer; absent: the faces' own protection holds.
  std::optional<paths::PathSet> protected_files_;
  std::uint64_t scan_generation_ = 0;
  ChangeRecord changes_;
  // The available files the face list was last rebuilt with, while nothing
  // else has changed the list since; absent otherwise.
  std::optional<activation::PathSet> rebuilt_with_;
  std::optional<models::ActivationRecovery> activation_recovery_;
};

// The data folders of the two builds, in order (direct, sandboxed); empty
// without a home folder.
std::vector<std::filesystem::path> sibling_data_dirs(const Environment& env);
// Their "Google Fonts" folders, leaving out the one whose data folder equals
// `data_dir` as a path.
std::vector<std::filesystem::path> sibling_google_dirs(const Environment& env, const std::filesystem::path& data_dir);

}  // namespace lumvex::library
