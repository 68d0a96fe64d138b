#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lumvex-core/models/font.h"

namespace lumvex::scanner {

// A folder to walk and the source its fonts start with.
struct FontFolder {
  std::filesystem::path path;
  models::FontSource source = models::FontSource::Local;

  bool operator==(const FontFolder&) const = default;
};

// A font file found by discovery and the source it was found with.
struct Candidate {
  std::filesystem::path path;
  models::FontSource source = models::FontSource::Local;

  bool operator==(const Candidate&) const = default;
};

// Canonical paths of the folders walked so far; each real folder is walked
// once per discovery, which also ends loops of symbolic links.
using VisitedFolders = std::unordered_set<std::string>;
// Paths of the files listed so far (exact text).
using SeenFiles = std::unordered_set<std::string>;

// ---- Standard font folders -------------------------------------------------

struct FontDirSources {
  std::optional<std::filesystem::path> home;
  // The folders the font configuration names, in its order. When empty, the
  // usual folders are taken instead (~/.local/share/fonts, ~/.fonts,
  // /usr/local/share/fonts, the system font folder).
  std::vector<std::filesystem::path> configured;
  // Folders that are never roots, nor is anything below them (the
  // activation layer's own folder of links).
  std::vector<std::filesystem::path> excluded;
  // The system font folder (on Linux /usr/share/fonts); empty: none.
  std::filesystem::path system_dir;
};

// The standard font folders: the user's folders (below the home folder)
// first, then /usr/local/share/fonts, then any other configured folder, then
// the folders of the system font folder. Everything is Local except what lies
// in the system font folder, which is System. Relative, non-UTF-8, excluded
// and repeated folders are left out. (The machine's sources come from the
// platform code: platform/linux/system_fonts.h.)
std::vector<FontFolder> default_font_directories(const FontDirSources& sources);

// ---- Names and the walk ----------------------------------------------------

// Walks `folder` depth first and appends (path, source) for every regular
// file with a supported name not yet in `seen`. Hidden entries (names starting
// with ".") and entries whose name is not valid UTF-8 are skipped with
// everything below them; sockets, FIFOs and devices are never listed;
// symbolic links are followed, files reached through one keep the link's
// path. Missing or unreadable folders and entries are skipped silently.
// Needs no stack per folder level and keeps no folder open while it descends.
void walk(const std::filesystem::path& folder, models::FontSource source, VisitedFolders& visited, SeenFiles& seen,
          std::vector<Candidate>& candidates);

// Gives discovered files their final source; folders are brought to normal
// form once, so that each file costs a few text comparisons.
class SourceTagger {
 public:
  // `system_dir` empty: no folder makes files System.
  SourceTagger(const std::vector<std::filesystem::path>& google_dirs, const std::filesystem::path& system_dir);
  // `normalized_path` in the form of paths::normalize.
  models::FontSource operator()(std::string_view normalized_path, models::FontSource found) const;
  // Whether `path` lies under `folder` (component-wise), both in normal form.
  static bool under(std::string_view path, std::string_view folder);

 private:
  std::vector<std::string> google_;
  std::string system_;
};

// The source a candidate ends up with: GoogleFonts below one of the Google
// Fonts folders (tried in order), else System below the system font folder
// (when there is one), else the source it was found with.
models::FontSource final_source(const std::filesystem::path& path, models::FontSource found,
                                const std::vector<std::filesystem::path>& google_dirs,
                                const std::filesystem::path& system_dir);

}  // namespace lumvex::scanner
