/*
 * Manages fontconfig's view of fonts through two things on disk: a conf file that lists rejected
 * font files, and a folder of symbolic links that the same conf file declares as a font folder.
 * The conf file is replaced as a whole, so code that changes one part must first read the current
 * entries and pass them back, as add_links does. Reading goes through expat callbacks that share
 * one ConfWalk and stop at the first thing they refuse. Questions about installed fonts load a new
 * fontconfig configuration each time, and paths inside the link folder are turned back into the
 * files they point to.
 */
#include "platform/linux/fontconfig_layer.h"

#include <expat.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

#include "lumvex-core/util/fd.h"
#include "lumvex-core/util/home.h"
#include "lumvex-core/util/utf8.h"
#include "platform/linux/freetype_faces.h"

namespace lumvex::platform {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env_var(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// An unset, empty or relative value counts as no folder at all, so a bad XDG variable leads
// xdg_folder to the home fallback rather than to a path that depends on the working directory.
std::optional<fs::path> usable_folder(const std::optional<std::string>& value) {
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return fs::path(*value);
}

// The variable wins when it holds an absolute path; otherwise the folder is built from home. With
// the variable unset, home "/home/u" and below_home ".config", the result is "/home/u/.config".
std::optional<fs::path> xdg_folder(const std::optional<std::string>& variable, const std::optional<std::string>& home,
                                   const char* below_home) {
  if (auto v = usable_folder(variable)) return v;
  if (auto h = usable_folder(home)) return *h / below_home;
  return std::nullopt;
}

std::string errno_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// 64-bit FNV-1a: each byte is xored in before the multiplication, and unsigned overflow wraps by
// design. The result only names new links; existing links are found by where they point, not by
// recomputing this hash.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The extension of the file name when it is short and plain (letters and
// digits only), so that link names never need escaping.
std::string plain_extension(const fs::path& target) {
  const std::string ext = target.extension().native();
  // The size includes the dot, so one to eight characters may follow it: ".ttf" has size 4 and is
  // kept, while a lone "." or a longer extension is dropped and the link gets no extension.
  if (ext.size() < 2 || ext.size() > 9) return "";
  for (std::size_t i = 1; i < ext.size(); ++i) {
    const char c = ext[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return "";
  }
  return ext;
}

// Where a symbolic link points, made absolute against the link's folder.
std::optional<fs::path> link_target(const fs::path& link) {
  std::error_code ec;
  // A path that does not exist or cannot be examined is not a symlink either, so it ends here too.
  // The target itself is never looked at, so a dangling link still yields its path.
  if (!fs::is_symlink(fs::symlink_status(link, ec))) return std::nullopt;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return std::nullopt;
  // For a link "/d/links/x.ttf" that holds "../f.ttf", this gives "/d/links/../f.ttf", which is
  // then normalized so that it can be compared with other paths.
  if (target.is_relative()) target = link.parent_path() / target;
  return paths::normalize(target);
}

// Configurations loaded by `FontconfigLayer::list`, for `loads`.
std::atomic<std::uint64_t> g_loads{0};

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// What the reader of the conf file keeps while expat walks it: the path of
// open elements, the text of the entry being read, the entries so far.
struct ConfWalk {
  // Borrowed from read_reject_entries, which owns it; needed here so that a callback can stop the
  // parse.
  XML_Parser parser = nullptr;
  std::vector<std::string> open;  // element names, outermost first
  bool in_entry = false;          // inside an entry's <glob> or <string>
  std::string text;
  std::vector<std::string> entries;
  std::optional<std::string> refused;

  // The first reason is kept because expat may still deliver a callback after being stopped, such
  // as the end of an empty element. XML_FALSE makes the stop final, so XML_Parse returns an error
  // and the caller reports the reason instead.
  void stop(std::string reason) {
    if (!refused) refused = std::move(reason);
    XML_StopParser(parser, XML_FALSE);
  }

  // The name attribute of each open <patelt>.
  std::vector<std::string> patelt_name_stack;
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& w = *static_cast<ConfWalk*>(data);
  // Checked before the push, so the stack never holds more than kMaxConfDepth names.
  if (w.open.size() >= kMaxConfDepth) return w.stop("It nests too deeply");
  if (w.open.empty() && std::string_view(name) != "fontconfig") return w.stop("It is not a fontconfig file");
  // Entries must be plain text: a child element would split the path being collected into pieces
  // that no longer name one file.
  if (w.in_entry) return w.stop("An entry holds markup");
  // The name attribute of the innermost <patelt>, kept for its <string>.
  std::string patelt_name;
  if (std::string_view(name) == "patelt") {
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      if (std::string_view(a[0]) == "name") patelt_name = a[1];
    }
  }
  // The entries: fontconfig/selectfont/rejectfont/glob, and the <string> of
  // a file pattern: fontconfig/selectfont/rejectfont/pattern/patelt[name=file]/string.
  const bool entry = [&] {
    auto path_is = [&](std::initializer_list<std::string_view> names) {
      return w.open.size() == names.size() && std::equal(w.open.begin(), w.open.end(), names.begin());
    };
    if (std::string_view(name) == "glob") return path_is({"fontconfig", "selectfont", "rejectfont"});
    return std::string_view(name) == "string" &&
           path_is({"fontconfig", "selectfont", "rejectfont", "pattern", "patelt"}) && !w.patelt_name_stack.empty() &&
           w.patelt_name_stack.back() == "file";
  }();
  w.open.emplace_back(name);
  // A patelt without a name pushes an empty string, so that each start has its matching pop in
  // on_end.
  if (std::string_view(name) == "patelt") w.patelt_name_stack.push_back(std::move(patelt_name));
  if (entry) {
    w.in_entry = true;
    w.text.clear();
  }
}

void XMLCALL on_end(void* data, const XML_Char* name) {
  auto& w = *static_cast<ConfWalk*>(data);
  // Markup inside an entry is refused, so the element that ends while in_entry is set is the entry
  // itself. An entry with no text is kept as an empty string.
  if (w.in_entry) {
    w.entries.push_back(std::move(w.text));
    w.text.clear();
    w.in_entry = false;
  }
  if (std::string_view(name) == "patelt" && !w.patelt_name_stack.empty()) w.patelt_name_stack.pop_back();
  // The guard matters after a refusal: on_start may return before pushing, and expat can still
  // report the end of that element.
  if (!w.open.empty()) w.open.pop_back();
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
  auto& w = *static_cast<ConfWalk*>(data);
  if (!w.in_entry || length <= 0) return;
  // Expat may hand over one run of text in several calls, for instance around an escaped
  // character, so the pieces are appended and the limit applies to their sum. It is tested before
  // the append, so the buffer stays within the limit.
  if (w.text.size() + static_cast<std::size_t>(length) > kMaxConfEntryBytes) return w.stop("An entry is too long");
  w.text.append(text, static_cast<std::size_t>(length));
}

// An entity declared in the document could make a little text very large
// and this program never writes one: such a file is not ours as written.
void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                       const XML_Char*, const XML_Char*) {
  static_cast<ConfWalk*>(data)->stop("It declares entities");
}

}  // namespace

std::expected<std::vector<std::string>, std::string> read_reject_entries(std::string_view text) {
  if (text.size() > kMaxConfBytes) return std::unexpected(std::string("The file is too large"));
  // Naming the encoding here overrides whatever the document's own XML declaration says.
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                                       &XML_ParserFree);
  if (!parser) return std::unexpected(std::string("Out of memory"));
  ConfWalk walk;
  walk.parser = parser.get();
  XML_SetUserData(parser.get(), &walk);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  XML_SetEntityDeclHandler(parser.get(), on_entity);
  // The DOCTYPE names fontconfig's DTD; nothing outside the file is read.
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  // The whole text goes in as the final chunk, so a document that is cut short, or empty, is an
  // error and not an empty list.
  const XML_Status status = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
  // Comes before the status check because a stopped parse also returns an error status, whose
  // message would only say that parsing was aborted.
  if (walk.refused) return std::unexpected(*walk.refused);
  if (status != XML_STATUS_OK) {
    return std::unexpected(std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                           std::to_string(XML_GetCurrentLineNumber(parser.get())));
  }
  return std::move(walk.entries);
}

XdgEnvironment XdgEnvironment::of_process() {
  XdgEnvironment env;
  env.xdg_config_home = env_var("XDG_CONFIG_HOME");
  env.xdg_data_home = env_var("XDG_DATA_HOME");
  if (auto home = paths::user_home_dir()) env.home = home->native();
  return env;
}

// Both folders must be known, since a conf file without a link folder, or the reverse, would be
// only half a setup. One absolute home path is enough for both.
std::optional<FontconfigLocations> default_fontconfig_locations(const XdgEnvironment& env) {
  const auto config_home = xdg_folder(env.xdg_config_home, env.home, ".config");
  const auto data_home = xdg_folder(env.xdg_data_home, env.home, ".local/share");
  if (!config_home || !data_home) return std::nullopt;
  FontconfigLocations loc;
  loc.conf_file = *config_home / "fontconfig" / "conf.d" / std::string(kConfFileName);
  loc.link_dir = *data_home / "lumvex" / "linked-fonts";
  return loc;
}

std::vector<fs::path> fontconfig_font_dirs() {
  std::vector<fs::path> out;
  // Loading the configuration alone reads the configuration files, not the
  // fonts, and leaves the process's current configuration alone.
  std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfig());
  if (!config) return out;
  // Declared after the configuration, so it is released first. The directory names are copied into
  // paths before either goes away.
  std::unique_ptr<FcStrList, decltype(&FcStrListDone)> dirs(FcConfigGetFontDirs(config.get()), &FcStrListDone);
  if (!dirs) return out;
  while (const FcChar8* dir = FcStrListNext(dirs.get())) out.emplace_back(reinterpret_cast<const char*>(dir));
  return out;
}

// In a glob entry, "*" and "?" are wildcards: "/f/A*.ttf" written as a glob would also reject
// "/f/Ab.ttf". Paths that contain them are written as file patterns, where the characters stand
// for themselves.
RejectForm reject_form(std::string_view file) {
  return file.find_first_of("*?") == std::string_view::npos ? RejectForm::Glob : RejectForm::FilePattern;
}

// Tells whether rejecting `file` also hides `other`; the form follows from `file` alone. As a
// glob, "/f/Ab.ttf" hides only that exact path. As a pattern, "/f/A b?.ttf" is compared as
// "/f/Ab?.ttf" without regard to case, so it also hides "/f/ab?.ttf".
bool reject_hides(std::string_view file, std::string_view other) {
  if (reject_form(file) == RejectForm::Glob) return file == other;
  // fontconfig matches a pattern's strings with its comparison that skips
  // blanks and folds case; without blanks, its public case-folding
  // comparison is the same walk.
  auto without_blanks = [](std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
      if (c != ' ') out += c;
    }
    return out;
  };
  const std::string a = without_blanks(file);
  const std::string b = without_blanks(other);
  // The C strings passed below would end at an embedded NUL and compare only the parts before it,
  // so such text is compared in full here.
  if (a.find('\0') != std::string::npos || b.find('\0') != std::string::npos) return a == b;
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), reinterpret_cast<const FcChar8*>(b.c_str())) ==
         0;
}

// Returns nothing when the text has no valid form in the file, so that the caller fails instead of
// writing a document that fontconfig or read_reject_entries could not parse.
std::optional<std::string> xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Step s = utf8::decode(text, i);
    if (!s.ok) return std::nullopt;
    const char32_t c = s.code_point;
    // XML 1.0 permits neither these two code points nor control characters other than tab, line
    // feed and carriage return, not even as character references.
    if (c == U'\uFFFE' || c == U'\uFFFF') return std::nullopt;
    if (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') return std::nullopt;
    switch (c) {
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      case U'"': out += "&quot;"; break;
      case U'\'': out += "&apos;"; break;
      // Character references, so that the XML reader's line-end and white
      // space handling leaves them as they are.
      case U'\t': out += "&#9;"; break;
      case U'\n': out += "&#10;"; break;
      case U'\r': out += "&#13;"; break;
      default: out.append(text.substr(i, s.length));
    }
    i += s.length;
  }
  return out;
}

FontconfigLayer::FontconfigLayer(FontconfigLocations locations) : locations_(std::move(locations)) {}

// Shared by all instances. The count rises before the configuration is created, so failed attempts
// are included.
std::uint64_t FontconfigLayer::loads() { return g_loads.load(); }

// Returns nothing when fontconfig fails, as opposed to an empty list when it knows no fonts. A
// file with several faces can appear more than once, because fontconfig keeps a pattern for each
// face.
std::optional<std::vector<ListedFile>> FontconfigLayer::list() const {
  // A configuration of our own for every question: fontconfig's current
  // configuration would not see changes made since it was loaded.
  ++g_loads;
  std::unique_ptr<FcConfig, ConfigDeleter> config(FcConfigCreate());
  if (!config) return std::nullopt;
  const FcChar8* file = nullptr;
  if (locations_.config_file) file = reinterpret_cast<const FcChar8*>(locations_.config_file->c_str());
  // A null file name makes fontconfig use its default configuration file. Parsing has to come
  // before building, since it supplies the folders that FcConfigBuildFonts scans.
  if (!FcConfigParseAndLoad(config.get(), file, FcTrue)) return std::nullopt;
  if (!FcConfigBuildFonts(config.get())) return std::nullopt;

  // The link folder as written and as resolved, since fontconfig may list
  // the files of a <dir> under either.
  std::vector<fs::path> link_dirs;
  if (!locations_.link_dir.empty()) {
    link_dirs.push_back(locations_.link_dir);
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(locations_.link_dir, ec);
    if (!ec && !paths::equal(canon, locations_.link_dir)) link_dirs.push_back(std::move(canon));
  }

  std::vector<ListedFile> out;
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    // The set still belongs to the configuration, so it is not destroyed here, and a null set just
    // means that this kind has no fonts.
    FcFontSet* set = FcConfigGetFonts(config.get(), which);
    if (set == nullptr) continue;
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* value = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &value) != FcResultMatch || value == nullptr) continue;
      ListedFile entry;
      entry.listed = reinterpret_cast<const char*>(value);
      const fs::path listed(entry.listed);
      // By default a font is its own target; only a symlink directly inside the link folder is
      // replaced by the file it points to.
      entry.target = listed;
      for (const auto& dir : link_dirs) {
        if (paths::equal(listed.parent_path(), dir)) {
          if (auto target = link_target(listed)) entry.target = std::move(*target);
          break;
        }
      }
      out.push_back(std::move(entry));
    }
  }
  return out;
}

// Gives targets rather than link paths, so a linked font appears under its real location. A failed
// listing yields an empty set; callers that must tell the two apart need list().
PathSet FontconfigLayer::available() const {
  PathSet out;
  if (auto listed = list()) {
    for (auto& e : *listed) out.insert(std::move(e.target));
  }
  return out;
}

bool FontconfigLayer::can_read(const fs::path& file) const { return freetype_can_read(file); }

// A missing conf file, or no known location for one, means nothing is rejected. Every other
// failure is an error, so that a caller does not mistake an unreadable list for an empty one and
// overwrite it.
std::expected<std::vector<std::string>, std::string> FontconfigLayer::rejected_files() const {
  if (locations_.conf_file.empty()) return std::vector<std::string>{};
  // Opened without following a FIFO's wait; anything but a regular file
  // cannot be this program's conf file.
  sys::UniqueFd fd(::open(locations_.conf_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    if (errno == ENOENT) return std::vector<std::string>{};
    return std::unexpected("Could not read " + locations_.conf_file.native() + ": " + errno_text(errno));
  }
  struct stat st {};
  // Type and size are taken from the open descriptor, so they describe the very file that is read
  // even if the path is replaced meanwhile. The size is checked before the buffer is allocated.
  if (::fstat(fd.get(), &st) != 0) return std::unexpected("Could not read the file: " + errno_text(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("Not a regular file"));
  if (st.st_size > static_cast<off_t>(kMaxConfBytes)) return std::unexpected(std::string("The file is too large"));
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected("Could not read the file: " + errno_text(errno));
    // The file may have shrunk since fstat; the buffer is then cut to the bytes that did arrive.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return read_reject_entries(text);
}

// Returns an empty optional when there is nothing to set aside, the new path when the file was
// moved, and an error otherwise. Any failure of rejected_files counts as damage, including a conf
// path that is not a regular file.
std::expected<std::optional<fs::path>, std::string> FontconfigLayer::set_aside_damaged_conf() const {
  if (locations_.conf_file.empty()) return std::optional<fs::path>{};
  struct stat st {};
  if (::lstat(locations_.conf_file.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::optional<fs::path>{};
    return std::unexpected("Could not look at " + locations_.conf_file.native() + ": " + errno_text(errno));
  }
  if (rejected_files()) return std::optional<fs::path>{};

  char stamp[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (::gmtime_r(&now, &utc) == nullptr || std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc) == 0) {
    // Falls back to plain seconds when the time cannot be broken down or formatted.
    std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(now));
  }
  // With this suffix the name no longer ends in ".conf", which fontconfig requires of files in
  // conf.d, so the kept copy is not loaded.
  const std::string base = locations_.conf_file.native() + ".damaged-" + stamp;
  std::optional<fs::path> kept;
  for (int n = 0; n < 1000 && !kept; ++n) {
    const std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
    // RENAME_NOREPLACE makes the test for a free name and the move one step, so an earlier kept
    // copy is not overwritten. If the base name is taken, the next tries end in "-1", "-2" and so
    // on.
    if (::renameat2(AT_FDCWD, locations_.conf_file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
      kept = fs::path(candidate);
    } else if (errno != EEXIST) {
      return std::unexpected("Could not move the damaged " + locations_.conf_file.native() +
                             " aside: " + errno_text(errno));
    }
  }
  if (!kept) return std::unexpected(std::string("No free name for the damaged fontconfig file"));
  // A new conf file with no rejections keeps the link folder declared, so linked fonts stay
  // visible. If this write fails, the damaged file has already been moved and the error is
  // returned.
  if (auto w = write_conf({}); !w) return std::unexpected(w.error());
  return kept;
}

// The element paths written here must match the ones on_start accepts, or entries would be lost
// the next time the file is read and rewritten. A single path that cannot be escaped fails the
// whole text, so no entry is dropped silently.
std::expected<std::string, std::string> conf_text(const fs::path& link_dir, const std::vector<std::string>& files) {
  const auto dir_text = xml_escape(link_dir.native());
  if (!dir_text)
    return std::unexpected(std::string("The link folder's path cannot be written to fontconfig's configuration"));

  std::string text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<!-- Written by Lumvex, which rewrites it whenever fonts are switched on or off there:\n"
      "     the folder of links to fonts it offers from elsewhere, and the fonts it switched off. -->\n"
      "<fontconfig>\n";
  // An empty link folder is left out, as is an empty selectfont block below.
  if (!link_dir.empty()) text += "  <dir>" + *dir_text + "</dir>\n";
  if (!files.empty()) {
    text += "  <selectfont>\n    <rejectfont>\n";
    for (const auto& f : files) {
      const auto escaped = xml_escape(f);
      if (!escaped) return std::unexpected(std::string("Invalid file path"));
      if (reject_form(f) == RejectForm::Glob) {
        text += "      <glob>" + *escaped + "</glob>\n";
      } else {
        text += "      <pattern><patelt name=\"file\"><string>" + *escaped + "</string></patelt></pattern>\n";
      }
    }
    text += "    </rejectfont>\n  </selectfont>\n";
  }
  text += "</fontconfig>\n";
  return text;
}

// Replaces the entire list with `files`; entries that should survive must be among them. The text
// is built before anything on disk is touched, so an invalid path leaves the old file in place.
std::expected<void, std::string> FontconfigLayer::write_conf(const std::vector<std::string>& files) const {
  if (locations_.conf_file.empty()) return std::unexpected(std::string("No fontconfig configuration folder is known"));
  auto written = conf_text(locations_.link_dir, files);
  if (!written) return std::unexpected(written.error());
  const std::string& text = *written;

  const fs::path folder = locations_.conf_file.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Could not create " + folder.native() + ": " + ec.message());

  // A name fontconfig does not read (it reads names that begin with a digit).
  std::string tmpl = (folder / ("." + locations_.conf_file.filename().native() + ".XXXXXX")).native();
  // The temporary file sits in the same folder as the conf file, because rename can replace a file
  // atomically only within one filesystem. mkstemp fills in the final name, which the cleanup and
  // the rename then use.
  sys::UniqueFd fd(mkstemp(tmpl.data()));
  if (!fd.valid()) return std::unexpected("Could not write fontconfig's configuration: " + errno_text(errno));
  // Takes the error code as an argument because closing and unlinking may change errno.
  auto fail_with = [&](int code) {
    fd.reset();
    unlink(tmpl.c_str());
    return std::unexpected("Could not write fontconfig's configuration: " + errno_text(code));
  };
  if (const int err = sys::write_all(fd.get(), text); err != 0) return fail_with(err);
  // mkstemp creates the file readable by its owner alone, hence the new mode. Flushing before the
  // rename keeps a crash from leaving the final name on a file whose contents never reached the
  // disk.
  if (fchmod(fd.get(), 0644) != 0 || fsync(fd.get()) != 0) return fail_with(errno);
  if (const int err = fd.close(); err != 0) return fail_with(err);
  if (rename(tmpl.c_str(), locations_.conf_file.c_str()) != 0) {
    const int code = errno;
    unlink(tmpl.c_str());
    return std::unexpected("Could not write fontconfig's configuration: " + errno_text(code));
  }
  return {};
}

fs::path FontconfigLayer::map_to_target(const fs::path& file) const {
  // The folder is compared as written first; the resolved form is worked out only when that fails,
  // since fontconfig may report either. A file outside the folder, or one inside it that is no
  // symlink, is returned unchanged.
  if (locations_.link_dir.empty() || !paths::equal(file.parent_path(), locations_.link_dir)) {
    std::error_code ec;
    const fs::path canon = locations_.link_dir.empty() ? fs::path() : fs::weakly_canonical(locations_.link_dir, ec);
    if (canon.empty() || ec || !paths::equal(file.parent_path(), canon)) return file;
  }
  if (auto target = link_target(file)) return *target;
  return file;
}

// Maps each target to its link, skipping entries that are not symlinks. When two links share a
// target, the first one met is kept, and directory order is unspecified. A read error ends the
// walk with what was found so far.
std::map<std::string, fs::path> FontconfigLayer::links() const {
  std::map<std::string, fs::path> out;
  if (locations_.link_dir.empty()) return out;
  std::error_code ec;
  fs::directory_iterator it(locations_.link_dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path link = it->path();
    if (const auto points_to = link_target(link)) out.emplace(points_to->native(), link);
  }
  return out;
}

std::optional<fs::path> FontconfigLayer::link_to(const fs::path& target) const {
  const auto all = links();
  const auto it = all.find(paths::normalize(target));
  if (it == all.end()) return std::nullopt;
  return it->second;
}

// Gives one answer per target, in the same order. The conf file is read and rewritten once for the
// whole batch, after the links exist, and a failure there undoes the batch.
std::vector<std::expected<fs::path, std::string>> FontconfigLayer::add_links(
    const std::vector<fs::path>& targets) const {
  using Answer = std::expected<fs::path, std::string>;
  if (locations_.link_dir.empty()) {
    return std::vector<Answer>(targets.size(), std::unexpected(std::string("No folder for registered fonts is known")));
  }
  std::map<std::string, fs::path> known = links();
  std::vector<Answer> out;
  out.reserve(targets.size());
  std::vector<fs::path> made;
  bool folder_ready = false;
  for (const fs::path& target : targets) {
    const fs::path absolute_target = paths::normalize(target);
    // Covers links from earlier calls and from earlier in this batch, so a target given twice gets
    // the same link both times.
    if (const auto it = known.find(absolute_target.native()); it != known.end()) {
      out.emplace_back(it->second);
      continue;
    }
    if (!folder_ready) {
      std::error_code ec;
      fs::create_directories(locations_.link_dir, ec);
      if (ec) {
        out.emplace_back(std::unexpected("Could not create " + locations_.link_dir.native() + ": " + ec.message()));
        continue;
      }
      // Set only on success, so after a failure the next target tries to create the folder again.
      folder_ready = true;
    }
    std::string hex;
    const std::uint64_t h = fnv1a(absolute_target.native());
    // Takes four bits at a time from the top: i = 0 shifts by 60 and i = 15 by 0. Leading zeros
    // are kept, so the name part always has 16 digits.
    for (int i = 0; i < 16; ++i) hex += "0123456789abcdef"[(h >> (60 - 4 * i)) & 0xF];
    const std::string ext = plain_extension(absolute_target);
    // Names collide only by hash; then the next free suffix is taken.
    std::optional<Answer> answer;
    for (int n = 0; n < 1000 && !answer; ++n) {
      const std::string name = hex + (n == 0 ? "" : "-" + std::to_string(n)) + ext;
      const fs::path candidate = locations_.link_dir / name;
      if (symlink(absolute_target.c_str(), candidate.c_str()) == 0) {
        answer = candidate;
        // Only links created by this call are recorded, so undoing the batch leaves older ones in
        // place.
        made.push_back(candidate);
        known.emplace(absolute_target.native(), candidate);
      } else if (errno != EEXIST) {
        answer = std::unexpected(errno_text(errno));
      }
    }
    out.push_back(answer.value_or(std::unexpected(std::string("No free name in the folder of registered fonts"))));
  }
  // The conf file declares the link folder; rewriting keeps its entries.
  const bool any_linked = std::ranges::any_of(out, [](const Answer& a) { return a.has_value(); });
  // Links that already existed count too, so adding one again also restores the folder's
  // declaration in the conf file. With no link at all, the conf file is left untouched.
  if (!any_linked) return out;
  auto entries = rejected_files();
  // Without the current entries a rewrite would switch rejected fonts back on, so the new links
  // are removed and every target gets the error, even those that already had a link.
  if (!entries) {
    for (const fs::path& link : made) unlink(link.c_str());
    return std::vector<Answer>(targets.size(), std::unexpected(std::string(kConfUnreadable) + entries.error()));
  }
  if (auto w = write_conf(*entries); !w) {
    for (const fs::path& link : made) unlink(link.c_str());
    return std::vector<Answer>(targets.size(), std::unexpected(w.error()));
  }
  return out;
}

std::expected<fs::path, std::string> FontconfigLayer::add_link(const fs::path& target) const {
  return add_links({target}).front();
}

// Removes every link that points to the target and returns how many went. The conf file is not
// changed, so the folder stays declared.
std::size_t FontconfigLayer::remove_links(const fs::path& target) const {
  if (locations_.link_dir.empty()) return 0;
  // Links are gathered first and removed afterwards, because whether a running directory walk
  // notices deletions is unspecified.
  std::vector<fs::path> doomed;
  std::error_code ec;
  fs::directory_iterator it(locations_.link_dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path link = it->path();
    const auto points_to = link_target(link);  // absent for real files, which stay
    if (points_to && paths::equal(*points_to, target)) doomed.push_back(link);
  }
  std::size_t removed = 0;
  for (const auto& link : doomed) {
    struct stat st {};
    // Checked again right before: only a symbolic link is ever removed.
    if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && unlink(link.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace lumvex::platform
