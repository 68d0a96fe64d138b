#pragma once

// The fontconfig layer: how Lumvex switches font files on and off for every
// fontconfig application of the user (GTK, Qt, browsers, office suites).
//
// - Which files are available is always read back from fontconfig: every call
//   loads a fresh private configuration and lists the file of every pattern
//   of its font set. The layer keeps no record of its own.
// - A file is switched off by a reject entry naming its exact path in one
//   program-owned conf file under $XDG_CONFIG_HOME/fontconfig/conf.d/ (see
//   `write_conf` for the two forms an entry takes).
// - A file outside fontconfig's folders is offered through a symbolic link
//   in a program-owned link folder, which the same conf file declares with
//   <dir>. Files listed through such a link map back to the link's target.
//
// Everything the layer touches is given to it in `FontconfigLocations`, so
// tests run against a temporary configuration and never touch the user's.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/util/paths.h"

namespace lumvex::platform {

// The XDG variables the default locations are computed from, and the home
// folder. Unset variables are absent. (The library's machine facts are
// library::Environment; this is only what fontconfig's rules read.)
struct XdgEnvironment {
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;

  // The running process's variables, with the home folder of
  // paths::user_home_dir() (HOME when absolute, else the password database).
  static XdgEnvironment of_process();
};

// File name of the program-owned conf file. fontconfig reads the files of a
// conf.d folder whose names begin with a digit and end in ".conf".
inline constexpr std::string_view kConfFileName = "80-lumvex.conf";

struct FontconfigLocations {
  // The program-owned conf file: $XDG_CONFIG_HOME/fontconfig/conf.d/80-lumvex.conf.
  std::filesystem::path conf_file;
  // The program-owned folder of links to registered files:
  // $XDG_DATA_HOME/lumvex/linked-fonts. No scan root may contain it.
  std::filesystem::path link_dir;
  // The fontconfig configuration every query loads. Absent: fontconfig's
  // default (FONTCONFIG_FILE when set, else the system's fonts.conf). Tests
  // give a private fonts.conf with its own <dir>, <cachedir> and an
  // <include> of the folder that holds `conf_file`.
  std::optional<std::filesystem::path> config_file;
};

// The default locations from the environment, following the XDG base
// directory rules that fontconfig itself applies: XDG_CONFIG_HOME (else
// HOME/.config) and XDG_DATA_HOME (else HOME/.local/share); a variable that
// is empty or not absolute counts as unset. Absent when neither the variable
// nor an absolute HOME gives a folder.
std::optional<FontconfigLocations> default_fontconfig_locations(const XdgEnvironment& env);

// The folders fontconfig's default configuration names (without their
// sub-folders), in its order; empty when the configuration cannot be loaded.
std::vector<std::filesystem::path> fontconfig_font_dirs();

using PathSet = paths::PathSet;

// One pattern of fontconfig's font set.
struct ListedFile {
  std::string listed;            // the file exactly as fontconfig lists it
  std::filesystem::path target;  // the same file, mapped through a program-owned link
};

// How a reject entry names its file. fontconfig's <glob> has two wildcards,
// `*` and `?`, and no way to quote them (`[` is an ordinary character): a
// path without them is written as a glob, which then matches that path
// alone, byte for byte. A path holding one is written as a pattern on the
// `file` element, which holds no wildcard but compares names as fontconfig
// compares strings: letter case (Unicode case folding) and blanks (U+0020)
// do not count.
enum class RejectForm { Glob, FilePattern };
RejectForm reject_form(std::string_view file);

// Whether the reject entry written for `file` also hides the font file
// listed as `other`: for a glob, when the two are the same bytes; for a
// file pattern, when they are equal but for case and blanks, compared by
// fontconfig's own string comparison.
bool reject_hides(std::string_view file, std::string_view other);

// The text of `text` as XML character data: &, <, >, quotes and tab, line
// feed and carriage return escaped. Absent when the text cannot appear in an
// XML document at all (ill-formed UTF-8, a control character, U+FFFE/U+FFFF).
std::optional<std::string> xml_escape(std::string_view text);

// Limits of the conf file's reader: a file or an entry larger than this, or
// elements nested deeper, is not one this program wrote.
inline constexpr std::size_t kMaxConfBytes = 32u << 20;
inline constexpr std::size_t kMaxConfEntryBytes = 64u << 10;
inline constexpr std::size_t kMaxConfDepth = 32;

// The prefix of the reason a change fails with while the conf file cannot
// be read (the reader's own reason follows); such a file is never written
// over.
inline constexpr std::string_view kConfUnreadable = "The fontconfig file of this program cannot be read: ";

// The paths the reject entries of a conf file's text name, in file order,
// read with an XML parser: the <glob> elements of
// <fontconfig><selectfont><rejectfont> and the <string> of each file pattern
// there (<pattern><patelt name="file">), whatever else the file holds
// (comments, other elements). Fails with a reason when the text is not
// well-formed XML, its root is not <fontconfig>, it declares entities, or it
// passes the limits above.
std::expected<std::vector<std::string>, std::string> read_reject_entries(std::string_view text);

// The text of the program's conf file: the link folder's <dir> (none when
// empty) and one reject entry for each path, in the given order, each in its
// `reject_form`. Fails with a reason when a path cannot be written as XML.
std::expected<std::string, std::string> conf_text(const std::filesystem::path& link_dir,
                                                  const std::vector<std::string>& files);

class FontconfigLayer {
 public:
  explicit FontconfigLayer(FontconfigLocations locations);

  const FontconfigLocations& locations() const { return locations_; }

  // Every file of the font set of a freshly loaded configuration, in the
  // set's order, one entry per pattern (a collection's faces repeat their
  // file). Absent when fontconfig cannot load the configuration.
  std::optional<std::vector<ListedFile>> list() const;

  // The targets of `list()`, without repeats; empty when nothing is listed.
  PathSet available() const;

  // How many configurations `list` has loaded in this process, over every
  // layer: the cost that switching many files at once keeps fixed.
  static std::uint64_t loads();

  // Whether the file's first face opens with FreeType, through which
  // fontconfig reads every font. A file that is not a regular file is never
  // opened.
  bool can_read(const std::filesystem::path& file) const;

  // The paths the conf file's reject entries name, in file order,
  // whichever their form (conf files written before the file patterns hold
  // globs only): `read_reject_entries` of its text. A missing conf file has
  // none; one that cannot be read or is not a regular file fails.
  [[nodiscard]] std::expected<std::vector<std::string>, std::string> rejected_files() const;

  // When the conf file exists but `rejected_files` cannot read it: moves it
  // aside in its folder, under its name followed by ".damaged-" and the
  // time (a name fontconfig does not read; an existing file is never
  // replaced), and writes an empty conf file (the link folder's <dir>
  // alone) in its place. Answers the damaged file's new path; absent when
  // the file reads or there is none. Fails, leaving the file where it is,
  // when it cannot be moved.
  [[nodiscard]] std::expected<std::optional<std::filesystem::path>, std::string> set_aside_damaged_conf() const;

  // Rewrites the conf file atomically (a temporary file in the same folder,
  // then rename) with the `conf_text` of the link folder and the paths. Fails with a reason
  // when a path cannot be written as XML or the file cannot be written.
  [[nodiscard]] std::expected<void, std::string> write_conf(const std::vector<std::string>& files) const;

  // The link of the link folder that points to `target`, if there is one.
  std::optional<std::filesystem::path> link_to(const std::filesystem::path& target) const;

  // Every symbolic link of the link folder by the normalised path of its
  // target; the first one met when several point to one target.
  std::map<std::string, std::filesystem::path> links() const;

  // Makes (or keeps) a link in the link folder to each target and then makes
  // sure the conf file declares the folder, with one write for them all.
  // One answer per target: its link, or the system's reason. When the conf
  // file cannot be written, the links made here are removed again and every
  // target fails with that reason.
  [[nodiscard]] std::vector<std::expected<std::filesystem::path, std::string>> add_links(
      const std::vector<std::filesystem::path>& targets) const;

  // add_links of one target.
  [[nodiscard]] std::expected<std::filesystem::path, std::string> add_link(const std::filesystem::path& target) const;

  // Removes every symbolic link of the link folder that points to `target`;
  // real files are never removed. Answers how many links went.
  std::size_t remove_links(const std::filesystem::path& target) const;

  // The target of `file` when it is a symbolic link inside the link folder,
  // else `file` itself.
  std::filesystem::path map_to_target(const std::filesystem::path& file) const;

 private:
  FontconfigLocations locations_;
};

}  // namespace lumvex::platform
