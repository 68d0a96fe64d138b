// The Google Fonts commands against a local HTTPS service: which list each
// catalogue call answers and keeps, the install-format readings, and a family
// installed, reinstalled and removed through the commands.
#include "app/commands/google_fonts_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/commands/args.h"
#include "app/commands/testing/command_rig.h"
#include "lumvex-core/activation/testing/fake_activator.h"
#include "lumvex-core/google_fonts/client.h"
#include "lumvex-core/google_fonts/download.h"
#include "lumvex-core/google_fonts/testing/test_server.h"
#include "lumvex-core/scanner/faces/testing/font_builder.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using activation::testkit::ActivatorOp;
using google_fonts::testkit::Reply;
using google_fonts::testkit::TestServer;
using testkit::CommandRig;
using testkit::field;
using testkit::parse_answer;
using testkit::RigOptions;
namespace lt = library::testkit;

// Builds a catalogue body as the service sends it, with the guard line before the JSON. The names
// A and B give a list of two objects with a comma between them; no names give an empty list, which
// is still valid JSON. Names are inserted unescaped, so they must hold no quotes or backslashes.
std::string catalog_of(std::initializer_list<std::string_view> families) {
  std::string doc = ")]}'\n{\"familyMetadataList\":[";
  bool first = true;
  for (std::string_view f : families) {
    if (!first) doc += ',';
    first = false;
    doc += "{\"family\":\"" + std::string(f) + "\"}";
  }
  return doc + "]}";
}

// Only the family is set and the other fields keep their defaults, so an entry stored through this
// helper starts without library flags.
std::vector<google_fonts::GoogleFontEntry> entries_of(std::initializer_list<std::string> families) {
  std::vector<google_fonts::GoogleFontEntry> out;
  for (const std::string& f : families) {
    google_fonts::GoogleFontEntry e;
    e.family = f;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<std::string> families(const std::vector<google_fonts::GoogleFontEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.family);
  return out;
}

// Counts only requests for the catalogue path, so font files and download lists fetched in the
// same test do not disturb the number.
std::size_t catalog_requests(const TestServer& server) {
  const auto seen = server.requests();
  return static_cast<std::size_t>(
      std::ranges::count_if(seen, [](const auto& r) { return r.path == google_fonts::kCatalogPath; }));
}

// Points the rig's client at the local server, which must therefore outlive the rig.
RigOptions served_by(const TestServer& server) {
  RigOptions o;
  o.google_fonts = server.settings();
  return o;
}

// --- The catalogue --------------------------------------------------------

enum class Memory { None, Current, Stale, DayOld };
// Fresh is written as a file one minute old and Stale as one two days old.
enum class CacheFile { None, Fresh, Stale };
// Fails is an HTTP 503, Unreadable is JSON cut off after a key, and Empty is a well-formed
// catalogue without families. The last two arrive with a successful status, so they test the
// reading and not the exchange.
enum class Service { Catalog, Fails, Unreadable, Empty };

// Each list source carries its own family name, Memory, File or Service, so the one name in the
// answer proves where the list came from. Every case gets a new server and a new rig, so neither a
// request count nor a stored copy carries over to the next one.
TEST(GetGoogleFonts, ListStaleFlagAndMemoryCopyForEveryKindOfCall) {
  struct Case {
    std::string name;
    bool cached_only;
    bool force;
    Memory memory;
    CacheFile file;
    Service service;
    // The answer: the one family of the list taken ("" for an empty list),
    // or the failure text.
    std::string answer;
    // Compared only when a list is answered; the failure cases set it to false without it being
    // checked.
    bool is_stale;
    // True asks for exactly one catalogue request, also when that request fails; false asks for
    // none.
    bool network;
    // The memory copy afterwards: its family ("" for none) and stale flag.
    std::string kept;
    // Has no effect when kept is empty, as there is then no copy to compare.
    bool kept_stale;
  };
  const std::string failed = "Network error: http status: 503";
  const std::vector<Case> cases = {
      // Cached-only calls never use the network, forced or not.
      {"cached-only: the memory copy", true, false, Memory::Current, CacheFile::Stale, Service::Catalog,
       "Memory", false, false, "Memory", false},
      {"cached-only: a stale memory copy", true, false, Memory::Stale, CacheFile::Fresh, Service::Catalog,
       "Memory", true, false, "Memory", true},
      {"cached-only: a memory copy a day old is stale", true, false, Memory::DayOld, CacheFile::None,
       Service::Catalog, "Memory", true, false, "Memory", true},
      {"cached-only: a fresh cache file", true, false, Memory::None, CacheFile::Fresh, Service::Catalog, "File",
       false, false, "File", false},
      {"cached-only: a stale cache file", true, false, Memory::None, CacheFile::Stale, Service::Catalog, "File",
       true, false, "File", true},
      {"cached-only: nothing at all", true, false, Memory::None, CacheFile::None, Service::Catalog, "", true,
       false, "", false},
      {"cached-only and forced: the cache file", true, true, Memory::None, CacheFile::Fresh, Service::Catalog,
       "File", false, false, "File", false},
      {"cached-only and forced: the memory copy", true, true, Memory::Current, CacheFile::None, Service::Catalog,
       "Memory", false, false, "Memory", false},
      // Plain and forced calls.
      {"plain: a current memory copy, no network", false, false, Memory::Current, CacheFile::None,
       Service::Catalog, "Memory", false, false, "Memory", false},
      {"plain: a stale memory copy is not reused", false, false, Memory::Stale, CacheFile::None, Service::Catalog,
       "Service", false, true, "Service", false},
      {"plain: a memory copy a day old is fetched again", false, false, Memory::DayOld, CacheFile::None,
       Service::Catalog, "Service", false, true, "Service", false},
      {"forced: the memory copy is passed over", false, true, Memory::Current, CacheFile::Fresh, Service::Catalog,
       "Service", false, true, "Service", false},
      {"plain: a fresh cache file, no network", false, false, Memory::None, CacheFile::Fresh, Service::Catalog,
       "File", false, false, "File", false},
      {"plain: a stale cache file is fetched again", false, false, Memory::None, CacheFile::Stale,
       Service::Catalog, "Service", false, true, "Service", false},
      {"plain: the service fails, a stale cache file answers as stale", false, false, Memory::None,
       CacheFile::Stale, Service::Fails, "File", true, true, "File", true},
      {"plain: after a stale fallback, the next call tries the network again", false, false, Memory::Stale,
       CacheFile::Stale, Service::Fails, "File", true, true, "File", true},
      {"forced: the service fails, a fresh cache file answers as fresh", false, true, Memory::None,
       CacheFile::Fresh, Service::Fails, "File", false, true, "File", false},
      {"plain: the service fails with nothing cached", false, false, Memory::None, CacheFile::None,
       Service::Fails, failed, false, true, "", false},
      {"forced: the service fails, the memory copy stays", false, true, Memory::Current, CacheFile::None,
       Service::Fails, failed, false, true, "Memory", false},
      {"plain: a day-old memory copy and a failing service", false, false, Memory::DayOld, CacheFile::None,
       Service::Fails, failed, false, true, "Memory", false},
      {"forced: an unreadable answer fails whatever is cached", false, true, Memory::None, CacheFile::Fresh,
       Service::Unreadable, "Serialization error: ", false, true, "", false},
      {"plain: an empty catalogue is answered, never kept", false, false, Memory::None, CacheFile::None,
       Service::Empty, "", false, true, "", false},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the rig, so it is destroyed after it and the client's address stays valid
    // for the rig's whole life.
    TestServer server;
    switch (c.service) {
      case Service::Catalog: server.on(std::string(google_fonts::kCatalogPath), Reply::of(catalog_of({"Service"}))); break;
      case Service::Fails: server.on(std::string(google_fonts::kCatalogPath), Reply::of("down", 503)); break;
      case Service::Unreadable: server.on(std::string(google_fonts::kCatalogPath), Reply::of("{\"familyMetadataList\":")); break;
      case Service::Empty: server.on(std::string(google_fonts::kCatalogPath), Reply::of(catalog_of({}))); break;
    }
    // A face of the library whose family matches one catalogue family by
    // its lower-case form.
    RigOptions options = served_by(server);
    // The library's face is named "service" in lower case, so only the entry "Service" can be
    // marked as in the library. Entries named Memory or File must stay unmarked.
    options.files = [](const lt::LibraryRig& r) { return std::vector{lt::make_file(r.user_fonts / "s.ttf", {"service"})}; };
    CommandRig rig(std::move(options));

    const fs::path cache = rig.lib().data_dir / google_fonts::kCacheFileName;
    if (c.file != CacheFile::None) {
      lumvex::testkit::write_file(cache, catalog_of({"File"}));
      // The offset is in seconds: -60 is a minute ago, and -2 * 86'400 is -172'800, two full days
      // ago.
      lumvex::testkit::set_mtime_from_now(cache, c.file == CacheFile::Fresh ? -60 : -2 * 86'400);
    }
    const auto now = CatalogClock::now();
    // At 25 hours the copy is just past the one-day limit. The Stale memory case uses the
    // one-minute date, so its flag alone makes it stale and the two causes are tested apart.
    const auto taken_at = c.memory == Memory::DayOld ? now - 25h : now - 1min;
    if (c.memory != Memory::None) {
      **rig.state().lock_catalog() = CatalogCache{entries_of({"Memory"}), c.memory == Memory::Stale, taken_at};
    }

    // With both flags this gives {"forceRefresh":true,"cachedOnly":true}, and with neither {}, so
    // a false flag is tested as an absent argument.
    std::string args = "{";
    if (c.force) args += "\"forceRefresh\":true";
    if (c.cached_only) args += std::string(c.force ? "," : "") + "\"cachedOnly\":true";
    args += "}";
    const shell::Answer a = rig.call("get_google_fonts", args);

    // Failure cases are told from list cases by their text: one ends with "error: " because the
    // parser's detail after it is left open, the others begin with "Network error". An empty
    // answer matches neither and goes on as an empty list.
    if (c.answer.ends_with("error: ") || c.answer.starts_with("Network error")) {
      ASSERT_EQ(a.kind, shell::Answer::Kind::Failure) << a.text;
      EXPECT_TRUE(a.text.starts_with(c.answer)) << a.text;
    } else {
      ASSERT_EQ(a.kind, shell::Answer::Kind::Json) << a.text;
      const json::Value v = parse_answer(a);
      const auto& entries = field(v, "entries").items();
      ASSERT_EQ(entries.size(), c.answer.empty() ? 0u : 1u);
      if (!c.answer.empty()) {
        EXPECT_EQ(field(entries[0], "family").as_string(), c.answer);
        // Only the service's entry has a family that the library holds, so this shows that the
        // flags were worked out for the list actually answered.
        EXPECT_EQ(field(entries[0], "in_library").as_bool(), c.answer == "Service") << "annotated for this answer";
      }
      EXPECT_EQ(field(v, "is_stale").as_bool(), c.is_stale);
      // Every list answered while the service fails is a saved copy that
      // stood in for the download, fresh or stale; no other answer says so.
      EXPECT_EQ(field(v, "download_failed").as_bool(), c.service == Service::Fails);
    }
    // The count is taken from the server itself, so a request whose result was thrown away would
    // still show.
    EXPECT_EQ(catalog_requests(server), c.network ? 1u : 0u);

    // The call has already answered, so holding the catalogue lock from here to the end of the
    // round blocks no command.
    auto kept = rig.state().lock_catalog();
    ASSERT_TRUE(kept.has_value());
    if (c.kept.empty()) {
      EXPECT_FALSE((*kept)->has_value());
      // There is no copy to look into, and the checks below would dereference an empty optional.
      continue;
    }
    ASSERT_TRUE((*kept)->has_value());
    // Three steps down: the lock's result, the guard inside it, and the optional that the guard
    // protects.
    const CatalogCache& copy = ***kept;
    EXPECT_EQ(families(copy.entries), std::vector<std::string>{c.kept});
    EXPECT_EQ(copy.is_stale, c.kept_stale);
    EXPECT_FALSE(copy.entries[0].in_library) << "kept as the client gave it";
    // A copy answered again keeps its date, so a day still ends it.
    if (c.kept == "Memory") {
      // Holds for the day-old cases too: if answering from memory renewed the date, a list in
      // steady use would not age out.
      EXPECT_EQ(copy.taken_at, taken_at);
    }
  }
}

// An exception that unwinds through a held guard poisons that lock, and later attempts to take it
// fail. The library is poisoned first, since the catalogue lock is taken earlier in the call and
// would otherwise hide the library's text.
TEST(GetGoogleFonts, PoisonedLocksAnswerTheirOwnTexts) {
  TestServer server;
  server.on(std::string(google_fonts::kCatalogPath), Reply::of(catalog_of({"Service"})));
  CommandRig rig(served_by(server));
  try {
    auto held = rig.state().lock();
    throw std::runtime_error("a body that fails holding the library");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(rig.call("get_google_fonts").text, kLibraryUnavailable);
  // The client is built under the library lock, so the call ends before it can reach the service.
  EXPECT_EQ(catalog_requests(server), 0u);

  try {
    auto held = rig.state().lock_catalog();
    throw std::runtime_error("a body that fails holding the catalogue");
  } catch (const std::runtime_error&) {
  }
  // Both locks are poisoned by now, yet the catalogue's text is answered because that lock is
  // taken first. The second round shows that a failed attempt does not clear the poisoning.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(rig.call("get_google_fonts", R"({"cachedOnly":true})").text, kCatalogUnavailable);
}

// --- Install formats ------------------------------------------------------

TEST(InstallFormat, ReadsTheTwoNamesInEitherFormAndNothingElse) {
  struct Case {
    std::string json;
    std::optional<InstallFormat> format;  // nothing: refused
  };
  // The refused forms fail at different checks: {} and the two-key object on the member count,
  // {"static":1} on the null that must follow the key, {"bold":null} on the name. The array, the
  // number and the boolean are neither a string nor an object.
  const std::vector<Case> cases = {
      {R"("variable")", InstallFormat::Variable},
      {R"("static")", InstallFormat::Static},
      {R"({"static":null})", InstallFormat::Static},
      {R"({"variable":null})", InstallFormat::Variable},
      {R"("Static")", std::nullopt},
      {R"("")", std::nullopt},
      {R"({"static":1})", std::nullopt},
      {R"({"bold":null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"static":null,"variable":null})", std::nullopt},
      {R"(["static"])", std::nullopt},
      {R"(1)", std::nullopt},
      {R"(true)", std::nullopt},
  };
  for (const Case& c : cases) {
    auto v = json::parse(c.json);
    ASSERT_TRUE(v.has_value()) << c.json;
    auto got = read_install_format(*v);
    if (c.format) {
      ASSERT_TRUE(got.has_value()) << c.json << ": " << got.error().message;
      EXPECT_EQ(*got, *c.format) << c.json;
    } else {
      EXPECT_FALSE(got.has_value()) << c.json;
    }
  }
  // The names are matched with their case, so the text repeats the value as it was written and
  // lists both accepted spellings.
  auto unknown = read_install_format(*json::parse(R"("Static")"));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message, "unknown variant `Static`, expected `variable` or `static`");
}

// --- Installs and removals -------------------------------------------------

// The service of one family: a catalogue naming it and a download list with
// two variable files at the top and two static ones in a subfolder, each a
// real font of that family.
struct FamilyService {
  TestServer server;
  std::string family = "Test Family";

  FamilyService() {
    server.on(std::string(google_fonts::kCatalogPath), Reply::of(catalog_of({"Test Family", "Other Family"})));
    // The list holds one inline text file and opens the array of downloadable files, which the
    // loop below fills and the last line of the constructor closes.
    std::string list = ")]}'\n{\"manifest\":{\"files\":[{\"filename\":\"OFL.txt\",\"contents\":\"licence\"}],\"fileRefs\":[";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"TestFamily[wght].ttf", "Regular"},
        {"TestFamily-Italic[wght].ttf", "Italic"},
        {"static/TestFamily-Regular.ttf", "Regular"},
        {"static/TestFamily-Bold.ttf", "Bold"},
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto& [name, style] = files[i];
      if (i) list += ',';
      // A file's path is its index in the list: 0 and 1 are the variable files, 2 and 3 the static
      // ones. The tests read the requests back by these numbers.
      const std::string url = "/files/" + std::to_string(i);
      list += "{\"filename\":\"" + name + "\",\"url\":\"" + server.url(url) + "\"}";
      // The font carries the family and style in its own tables, so the faces in a snapshot come
      // from reading the file and not from its name.
      scanner::testkit::BasicFace face;
      face.family = family;
      face.style = style;
      const scanner::testkit::Bytes bytes = scanner::testkit::basic_font(face);
      server.on(url, Reply::of(std::string(bytes.begin(), bytes.end())));
    }
    server.on(std::string(google_fonts::kDownloadListPath), Reply::of(list + "]}}"));
  }

  // Gives the indexes of the requested files in the order the server saw them. The prefix
  // "/files/" is seven characters long, so "/files/2" becomes "2".
  std::vector<std::string> downloaded_files() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
      if (r.path.starts_with("/files/")) out.push_back(r.path.substr(7));
    }
    return out;
  }
};

// "<family> <style> <source>" of every face of a snapshot, sorted.
std::vector<std::string> faces_of(const json::Value& snapshot) {
  std::vector<std::string> out;
  for (const json::Value& f : field(snapshot, "fonts").items()) {
    out.push_back(field(f, "family").as_string() + " " + field(f, "style").as_string() + " " +
                  field(f, "source").as_string());
  }
  // Sorted so that the comparisons do not depend on the order of faces in the snapshot.
  std::ranges::sort(out);
  return out;
}

// The three library marks of a catalogue entry, compared as one value; the defaulted operator lets
// a test expect all of them in one line.
struct Flags {
  bool is_installed;
  bool installed_elsewhere;
  bool in_library;
  bool operator==(const Flags&) const = default;
};

// Goes through the real command, so the first use fetches the catalogue and fills the memory copy,
// and later ones are answered from it with new flags.
Flags flags_of(CommandRig& rig, const std::string& family) {
  const json::Value v = parse_answer(rig.call("get_google_fonts"));
  for (const json::Value& e : field(v, "entries").items()) {
    if (field(e, "family").as_string() == family) {
      return {field(e, "is_installed").as_bool(), field(e, "installed_elsewhere").as_bool(),
              field(e, "in_library").as_bool()};
    }
  }
  // Records a failure without stopping the test; the all-false flags returned after it can equal
  // an expected value, so this message is what reveals the absent family.
  ADD_FAILURE() << family << " is not in the catalogue";
  return {};
}

TEST(InstallGoogleFont, InstallReinstallAndRemoveThroughTheCommands) {
  FamilyService service;
  CommandRig rig(served_by(service.server));
  const fs::path dir = rig.lib().data_dir / "Google Fonts" / "Test Family";

  // This call also makes the one catalogue request that is counted further down.
  EXPECT_EQ(flags_of(rig, "Test Family"), (Flags{false, false, false}));

  // Format absent: the variable files at the top of the list.
  const json::Value installed = parse_answer(rig.call("install_google_font", R"({"family":"Test Family"})"));
  EXPECT_TRUE(field(installed, "failures").items().empty());
  EXPECT_EQ(faces_of(field(installed, "snapshot")),
            (std::vector<std::string>{"Test Family Italic google_fonts", "Test Family Regular google_fonts"}));
  // Files 2 and 3 lie in the static subfolder and must not even be requested for the default
  // format.
  EXPECT_EQ(service.downloaded_files(), (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(rig.activator().is_available(dir / "TestFamily[wght].ttf"));
  EXPECT_TRUE(rig.activator().is_available(dir / "TestFamily-Italic[wght].ttf"));
  // The second catalogue call comes from memory, flagged from the library now.
  EXPECT_EQ(flags_of(rig, "Test Family"), (Flags{true, false, true}));
  EXPECT_EQ(flags_of(rig, "Other Family"), (Flags{false, false, false}));
  // Three catalogue calls have been made by now and only the first went to the service.
  EXPECT_EQ(catalog_requests(service.server), 1u);

  // Reinstalling as static replaces the folder: the old files are
  // unregistered and their faces gone before the new ones arrive.
  rig.activator().clear_calls();
  const json::Value reinstalled =
      parse_answer(rig.call("install_google_font", R"({"family":"Test Family","format":"static"})"));
  EXPECT_EQ(faces_of(field(reinstalled, "snapshot")),
            (std::vector<std::string>{"Test Family Bold google_fonts", "Test Family Regular google_fonts"}));
  // Only calls made since the list was cleared are in here, so every unregistration seen belongs
  // to the reinstall.
  std::vector<fs::path> unregistered;
  for (const auto& call : rig.activator().calls_of(ActivatorOp::Unregister)) unregistered.push_back(call.path);
  // The order of the calls is left open. After sorting, the italic file comes first, because '-'
  // sorts before '['.
  std::ranges::sort(unregistered);
  EXPECT_EQ(unregistered, (std::vector<fs::path>{dir / "TestFamily-Italic[wght].ttf", dir / "TestFamily[wght].ttf"}));
  EXPECT_FALSE(rig.activator().is_available(dir / "TestFamily[wght].ttf"));
  // The static file lands directly in the family folder: its subfolder in the download list is not
  // part of the installed path.
  EXPECT_TRUE(rig.activator().is_available(dir / "TestFamily-Bold.ttf"));
  EXPECT_FALSE(fs::exists(dir / "TestFamily[wght].ttf"));

  // Removal: files unregistered, folder gone, faces gone, flags cleared.
  const json::Value removed = parse_answer(rig.call("uninstall_google_font", R"({"family":"Test Family"})"));
  EXPECT_TRUE(faces_of(removed).empty());
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_FALSE(rig.activator().is_available(dir / "TestFamily-Bold.ttf"));
  // The memory copy still lists the family, so it is found, but the flags follow the library,
  // which no longer holds it.
  EXPECT_EQ(flags_of(rig, "Test Family"), (Flags{false, false, false}));

  // A second removal finds nothing to remove and must say so, not answer with an unchanged
  // snapshot.
  const shell::Answer again = rig.call("uninstall_google_font", R"({"family":"Test Family"})");
  EXPECT_EQ(again.kind, shell::Answer::Kind::Failure);
  EXPECT_EQ(again.text, "Not found: Test Family was not installed by Lumvex");
}

// Four bytes of signature are not a font: every file the download keeps
// reads as one with the face reader, or the whole download fails and the
// installed family stays as it was.
TEST(InstallGoogleFont, AFileThatDoesNotReadAsAFontFailsTheDownloadAndKeepsTheInstalledFamily) {
  FamilyService service;
  CommandRig rig(served_by(service.server));
  const fs::path root = rig.lib().data_dir / "Google Fonts";
  const fs::path dir = root / "Test Family";
  ASSERT_EQ(rig.call("install_google_font", R"({"family":"Test Family"})").kind, shell::Answer::Kind::Json);
  // The bytes and the face list are saved before the first bad download, and each case is compared
  // with them. A case that damaged the installation would therefore also show in the cases after
  // it.
  const std::string regular = lumvex::testkit::read_file(dir / "TestFamily[wght].ttf");
  const std::string italic = lumvex::testkit::read_file(dir / "TestFamily-Italic[wght].ttf");
  const std::vector<std::string> installed_faces = faces_of(parse_answer(rig.call("load_library")));
  // Starts with the four bytes that mark an OpenType font with CFF outlines and continues as HTML,
  // so a check of the signature alone would accept it.
  const std::string page = "OTTO<!DOCTYPE html><html><body>Sign in to continue</body></html>";
  const std::string list_head = ")]}'\n{\"manifest\":{\"files\":[";
  // Closes the inline array opened by the list's head, so each case only supplies the entries
  // between the two. The references are the same for every case.
  const std::string refs =
      "],\"fileRefs\":[{\"filename\":\"TestFamily[wght].ttf\",\"url\":\"" + service.server.url("/files/0") +
      "\"},{\"filename\":\"TestFamily-Italic[wght].ttf\",\"url\":\"" + service.server.url("/files/1") + "\"}]}}";

  struct Case {
    std::string name;
    std::string inline_files;                // the list's inline entries
    std::optional<std::string> second_body;  // what /files/1 answers instead of its font
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"a page after a font's signature", R"({"filename":"OFL.txt","contents":"licence"})", page,
       "Network error: the answer for TestFamily-Italic[wght].ttf is not a font file"},
      {"a font's signature alone", "", std::string("OTTO") + std::string(8, '\0'),
       "Network error: the answer for TestFamily-Italic[wght].ttf is not a font file"},
      {"an inline page named like a font",
       R"({"filename":"OFL.txt","contents":"licence"},{"filename":"Page.ttf","contents":"OTTO<html></html>"})",
       std::nullopt, "Network error: the download list's Page.ttf is not a font file"},
      {"an inline text named like a font", R"({"filename":"static/Notes.woff2","contents":"notes"})", std::nullopt,
       "Network error: the download list's Notes.woff2 is not a font file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round registers its own answer for the list path again, so the cases can share one
    // server and one rig.
    service.server.on(std::string(google_fonts::kDownloadListPath), Reply::of(list_head + c.inline_files + refs));
    // Cases without a second body get the genuine italic font back here, which leaves the inline
    // file as the only reason for the download to fail.
    service.server.on("/files/1", Reply::of(c.second_body.value_or(italic)));
    rig.activator().clear_calls();
    const shell::Answer a = rig.call("install_google_font", R"({"family":"Test Family"})");
    EXPECT_EQ(a.kind, shell::Answer::Kind::Failure);
    EXPECT_EQ(a.text, c.failure);
    // The earlier installation, byte for byte, still registered and listed;
    // nothing of the download is left beside it.
    std::vector<std::string> names;
    // Lists the whole root, not just the family's folder, so a temporary folder left next to it
    // would make the comparison fail.
    for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Test Family"});
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename().string());
    std::ranges::sort(files);
    EXPECT_EQ(files, (std::vector<std::string>{"OFL.txt", "TestFamily-Italic[wght].ttf", "TestFamily[wght].ttf"}));
    EXPECT_EQ(lumvex::testkit::read_file(dir / "TestFamily[wght].ttf"), regular);
    EXPECT_EQ(lumvex::testkit::read_file(dir / "TestFamily-Italic[wght].ttf"), italic);
    // The library lets the old files go only just before the replacement, so no unregistration
    // means that the download failed before that step.
    EXPECT_TRUE(rig.activator().calls_of(ActivatorOp::Unregister).empty());
    EXPECT_TRUE(rig.activator().is_available(dir / "TestFamily-Italic[wght].ttf"));
    EXPECT_EQ(faces_of(parse_answer(rig.call("load_library"))), installed_faces);
  }
}

TEST(InstallGoogleFont, FilesThatFailToActivateAreReportedBesideTheSnapshot) {
  FamilyService service;
  CommandRig rig(served_by(service.server));
  const fs::path dir = rig.lib().data_dir / "Google Fonts" / "Test Family";
  // Only the italic file is made to fail, so the regular one shows that the rest of the install
  // still goes through.
  rig.activator().fail_on(ActivatorOp::Activate, dir / "TestFamily-Italic[wght].ttf", "Linux did not make the font available");

  // An explicit null for the format must read like an absent one and select the variable files.
  const shell::Answer a = rig.call("install_google_font", R"({"family":"Test Family","format":null})");
  const json::Value v = parse_answer(a);
  ASSERT_EQ(field(v, "failures").items().size(), 1u) << a.text;
  EXPECT_EQ(field(v, "failures").items()[0].as_string(), "Linux did not make the font available");
  // A file that cannot be switched on stays installed, and its failure is reported in an answer
  // that is otherwise a success.
  EXPECT_EQ(faces_of(field(v, "snapshot")).size(), 2u) << "both files are stored";
}

TEST(InstallGoogleFont, RefusalsTouchNeitherTheServiceNorTheLibrary) {
  FamilyService service;
  CommandRig rig(served_by(service.server));
  struct Case {
    std::string args;
    std::string text;
  };
  const std::vector<Case> cases = {
      {R"({"family":"Test Family","format":"Static"})",
       "invalid args `format` for command `install_google_font`: unknown variant `Static`, expected `variable` "
       "or `static`"},
      {R"({"format":"static"})",
       "invalid args `family` for command `install_google_font`: command install_google_font missing required key "
       "family"},
      {R"({"family":7})",
       "invalid args `family` for command `install_google_font`: invalid type: integer `7`, expected a string"},
      // The folder's name drops what it cannot hold; a NUL is refused outright.
      {R"({"family":"Test\u0000Family"})",
       args::failure_text("install_google_font", "family",
                          "a path or name cannot contain a NUL character: \"Test\\0Family\"")},
  };
  // The arguments are read before any work is handed to the blocking thread, so these calls must
  // end without touching the service.
  for (const Case& c : cases) {
    const shell::Answer a = rig.call("install_google_font", c.args);
    EXPECT_EQ(a.kind, shell::Answer::Kind::Failure) << c.args;
    // Compares only as many characters as the expected text has, so the actual message may go on
    // after it.
    EXPECT_EQ(a.text.substr(0, c.text.size()), c.text) << c.args;
  }
  EXPECT_TRUE(service.server.requests().empty());
  // The removal reads the family with the same path reader, so the text differs only in the
  // command's name.
  const shell::Answer uninstall = rig.call("uninstall_google_font", R"({"family":"Test\u0000Family"})");
  EXPECT_EQ(uninstall.text, args::failure_text("uninstall_google_font", "family",
                                               "a path or name cannot contain a NUL character: \"Test\\0Family\""));

  // A family the service does not know: the download list's failure.
  TestServer empty;
  // This server has no replies registered and answers 404. The arguments are valid here, so the
  // failure comes from the download and not from reading them.
  CommandRig other(served_by(empty));
  const shell::Answer missing = other.call("install_google_font", R"({"family":"Nope"})");
  EXPECT_EQ(missing.text, "Network error: http status: 404");
  // The failed download must not leave an empty family folder behind, which could later pass for
  // an installation.
  EXPECT_FALSE(fs::exists(other.lib().data_dir / "Google Fonts" / "Nope"));
  EXPECT_TRUE(faces_of(parse_answer(other.call("load_library"))).empty());
}

}  // namespace
}  // namespace lumvex::commands
