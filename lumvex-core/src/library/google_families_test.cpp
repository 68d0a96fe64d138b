/*
 * Exercises the part of Library that handles Google Fonts families: marking catalogue entries,
 * finishing an install, uninstalling, and forgetting a family before it is replaced. A test lays
 * out files under the rig's folders, opens a library over a prepared file cache, and calls one
 * operation. It then compares what that operation left on disk, in the activator's recorded calls,
 * in the store and in the library's memory. These can disagree, above all after a failure, so they
 * are checked separately. The bytes on disk are mostly dummies; the faces come from the prepared
 * cache or from placeholder faces.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "lumvex-core/google_fonts/catalog.h"
#include "lumvex-core/google_fonts/client.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/library/testing/library_rig.h"

namespace lumvex::library {
namespace {

namespace fs = std::filesystem;
using activation::testkit::ActivatorOp;
using testkit::FaceOptions;
using testkit::LibraryRig;
using testkit::make_file;

// Marks a prepared face as coming from Google Fonts. Lying in the Google Fonts folder is not
// enough: the "Stray" file below lacks this mark and does not count as installed.
const FaceOptions kGoogle{.source = models::FontSource::GoogleFonts};

// An output stream does not create missing folders, so they are made first. The stream is a
// temporary that closes at the end of its statement, so the bytes are written out before the
// caller goes on.
void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

google_fonts::GoogleFontEntry entry(std::string family) {
  google_fonts::GoogleFontEntry e;
  e.family = std::move(family);
  return e;
}

// Keeps the order and any duplicates of the face list, so comparing the result checks both.
std::vector<fs::path> paths_of(const std::vector<models::Font>& fonts) {
  std::vector<fs::path> out;
  for (const auto& f : fonts) out.push_back(f.path);
  return out;
}

// own() is the Google Fonts folder of the library under test; sibling() is the one
// sibling_google_dirs() derives for the direct build from the home folder when no XDG data folder
// is set. A family found only in the second is installed elsewhere. GoogleTest builds a new
// fixture for each test, so no rig state carries over.
class GoogleFamiliesTest : public ::testing::Test {
 protected:
  fs::path own() const { return rig.data_dir / "Google Fonts"; }
  fs::path sibling() const { return rig.home / ".local/share/com.kirnalab.lumvex.direct/Google Fonts"; }
  Library open(const std::vector<scanner::ScannedFile>& cached = {}) {
    auto lib = rig.open(cached);
    // Throws because the ASSERT macros return without a value and so cannot be used in a function
    // that returns one; GoogleTest reports the exception as a failure of the test.
    if (!lib) throw std::runtime_error(lib.error().display());
    return std::move(*lib);
  }
  // Counts what the store holds, not the library's copy in memory, so a test can tell whether both
  // were changed.
  std::size_t stored_under(const fs::path& dir) const {
    auto cache = rig.store().load_file_cache();
    if (!cache) throw std::runtime_error(cache.error().display());
    std::size_t n = 0;
    for (const auto& [key, file] : *cache) n += paths::lies_under(file.path, dir) ? 1 : 0;
    return n;
  }

  LibraryRig rig;
};

TEST_F(GoogleFamiliesTest, AnnotateMarksOwnOtherBuildAndLibraryFamilies) {
  // Three folders without cached files of their own: a family folder alone must be enough to count
  // as installed. Lora also has a cached face in the sibling folder.
  fs::create_directories(own() / "Empty Family");
  fs::create_directories(own() / "Lora");
  fs::create_directories(own() / "M 1p");
  // A plain file where a family folder would be; it must not count as an installed family.
  write_bytes(own() / "Not A Folder", "file");
  Library lib = open({
      make_file(rig.user_fonts / "roboto.ttf", {"roboto"}),
      make_file(own() / "Inter" / "Inter.ttf", {"Inter"}, kGoogle),
      make_file(sibling() / "Lato" / "Lato.ttf", {"LATO"}, kGoogle),
      make_file(sibling() / "Lora" / "Lora.ttf", {"Lora"}, kGoogle),
      make_file(rig.user_fonts / "sisyphus.ttf", {"ΣΊΣΥΦΟΣ"}), make_file(rig.user_fonts / "strasse.ttf", {"STRASSE"}),
      make_file(own() / "Stray" / "Stray.ttf", {"Local Looking"}),  // not marked as a Google face
  });
  struct Case {
    const char* family;
    bool installed, elsewhere, in_library;
  };
  // Lato is known only from the sibling folder, so it is elsewhere; Lora is there too, but its own
  // folder wins. "M+ 1p" has to find the folder "M 1p", so the plus sign is dropped from folder
  // names. The Greek pair must match although one spelling ends in ς and the other in Σ, while
  // "Straße" must not match "STRASSE": full case folding, which turns ß into ss, would break that
  // row.
  const Case cases[] = {
      {"Roboto", false, false, true},
      {"Inter", true, false, true},
      {"Lato", true, true, true},
      {"Lora", true, false, true},
      {"Empty Family", true, false, false},
      {"M+ 1p", true, false, false},
      {"Σίσυφος", false, false, true},
      {"Straße", false, false, false},
      {"Not A Folder", false, false, false},
      {"Local Looking", false, false, true},
      {"Unknown", false, false, false},
  };
  std::vector<google_fonts::GoogleFontEntry> entries;
  for (const Case& c : cases) {
    auto e = entry(c.family);
    // Starting from true shows that a false result was really written and is not just the default.
    e.is_installed = e.installed_elsewhere = e.in_library = true;  // always overwritten
    // A field the annotation has no business with; it must come back unchanged.
    e.popularity = 7;
    entries.push_back(std::move(e));
  }
  lib.annotate_catalog(entries);
  // Checked first because the loop uses the entry's index to read the table; extra entries would
  // run past its end.
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.family);
    EXPECT_EQ(entries[i].family, c.family);
    EXPECT_EQ(entries[i].popularity, 7u);
    EXPECT_EQ(entries[i].is_installed, c.installed);
    EXPECT_EQ(entries[i].installed_elsewhere, c.elsewhere);
    EXPECT_EQ(entries[i].in_library, c.in_library);
  }
}

TEST_F(GoogleFamiliesTest, ClientIsBoundToTheDataFolder) {
  Library lib = open();
  EXPECT_EQ(lib.google_fonts_client().data_dir, rig.data_dir);
  EXPECT_EQ(lib.google_fonts_client().cache_file(), rig.data_dir / "google-fonts-metadata.json");
  EXPECT_EQ(lib.google_fonts_dir(), own());
}

// Three files take three paths: one gets a placeholder face named after the file, one is cached
// without a face, and one cannot be stamped and is not cached.
TEST_F(GoogleFamiliesTest, InstallActivatesStoresAndListsEveryFileItCanStamp) {
  Library lib = open();
  const fs::path placeholder = own() / "Lobster" / "Lobster-Regular.woff2";  // unreadable: a placeholder face
  const fs::path broken = own() / "Lobster" / "Broken.ttf";                  // unreadable: no face
  const fs::path gone = own() / "Lobster" / "Gone.ttf";                      // deleted before its stamp
  write_bytes(placeholder, "not really woff2");
  write_bytes(broken, "not a font");
  rig.activator.fail_on(ActivatorOp::Activate, broken, "fontconfig could not read this font file");
  rig.activator.fail_on(ActivatorOp::Activate, gone, "Font file does not exist");

  // Activation failures of single files come back as texts inside a successful result, here in the
  // order of the files given. One refusal does not stop the others, hence three calls below.
  auto failures = lib.finish_google_install({placeholder, broken, gone});
  ASSERT_TRUE(failures.has_value()) << failures.error().display();
  EXPECT_EQ(*failures,
            (std::vector<std::string>{"fontconfig could not read this font file", "Font file does not exist"}));
  const auto activations = rig.activator.calls_of(ActivatorOp::Activate);
  ASSERT_EQ(activations.size(), 3u);
  for (const auto& call : activations) EXPECT_FALSE(call.session_only);

  // Being cached depends on the stamp and not on activation: the broken file was refused by the
  // activator and is still remembered.
  EXPECT_TRUE(lib.file_cache().contains(paths::normalize(placeholder.string())));
  EXPECT_TRUE(lib.file_cache().contains(paths::normalize(broken.string())));
  EXPECT_FALSE(lib.file_cache().contains(paths::normalize(gone.string())));
  EXPECT_EQ(stored_under(own()), 2u);
  ASSERT_EQ(lib.fonts().size(), 1u);
  EXPECT_EQ(lib.fonts()[0].family, "Lobster-Regular");
  EXPECT_EQ(lib.fonts()[0].source, models::FontSource::GoogleFonts);
  EXPECT_TRUE(lib.fonts()[0].is_active);

  // The placeholder's family is "Lobster-Regular", so "Lobster" is installed through its folder
  // but has no listed face. "lobster-regular" has no folder and is found through the face,
  // ignoring case.
  std::vector<google_fonts::GoogleFontEntry> entries{entry("Lobster"), entry("lobster-regular")};
  lib.annotate_catalog(entries);
  EXPECT_TRUE(entries[0].is_installed);  // its folder exists
  EXPECT_FALSE(entries[0].in_library);
  EXPECT_TRUE(entries[1].is_installed && entries[1].in_library && !entries[1].installed_elsewhere);
}

// A store failure is answered; the files stay activated and the library's
// cache and list are as they were.
TEST_F(GoogleFamiliesTest, InstallThatCannotBeStoredChangesNoCache) {
  const fs::path before = own() / "Inter" / "Inter.ttf";
  const fs::path added = own() / "Lobster" / "Lobster.ttf";
  write_bytes(added, "not a font");
  rig.activator.add_available(before);
  Library lib = open({make_file(before, {"Inter"}, kGoogle)});
  // From here on the store refuses each insert into font_files, so the install fails at its store
  // write and not while the library opens.
  ASSERT_TRUE(lib.db()
                  .connection()
                  .exec("CREATE TRIGGER refuse BEFORE INSERT ON font_files BEGIN SELECT RAISE(ABORT, 'full'); END;")
                  .has_value());

  auto failures = lib.finish_google_install({added});
  ASSERT_FALSE(failures.has_value());
  EXPECT_EQ(failures.error().display(), "Database error: full");
  // The file was activated before the store write, and the failure does not take that back.
  EXPECT_TRUE(rig.activator.is_available(added));
  ASSERT_EQ(lib.file_cache().size(), 1u);
  EXPECT_TRUE(lib.file_cache().contains(paths::normalize(before.string())));
  EXPECT_EQ(paths_of(lib.fonts()), std::vector<fs::path>{before});
  EXPECT_EQ(stored_under(own() / "Lobster"), 0u);
}

TEST_F(GoogleFamiliesTest, UninstallRemovesTheOwnFolderAndEverythingKnownOfIt) {
  const fs::path a = own() / "Lobster" / "Lobster.ttf";
  const fs::path b = own() / "Lobster" / "Lobster-Bold.OTF";
  const fs::path licence = own() / "Lobster" / "OFL.txt";
  // The name starts with "Lobster", so a plain prefix comparison of paths would wrongly remove
  // this family as well.
  const fs::path neighbour = own() / "Lobster Two" / "LobsterTwo.ttf";
  for (const fs::path& p : {a, b, licence, neighbour}) write_bytes(p, "x");
  Library lib = open({make_file(a, {"Lobster"}, kGoogle), make_file(b, {"Lobster"}, kGoogle),
                      make_file(neighbour, {"Lobster Two"}, kGoogle)});
  ASSERT_EQ(lib.fonts().size(), 3u);

  ASSERT_TRUE(lib.uninstall_google_font("Lobster").has_value());
  std::vector<fs::path> unregistered;
  for (const auto& call : rig.activator.calls_of(ActivatorOp::Unregister)) unregistered.push_back(call.path);
  // The order of the calls is not part of the check. After sorting, the bold file comes first,
  // since '-' sorts before '.'; its upper-case extension still counts as a font, while the licence
  // text is not unregistered.
  std::sort(unregistered.begin(), unregistered.end());
  EXPECT_EQ(unregistered, (std::vector<fs::path>{b, a}));
  EXPECT_FALSE(fs::exists(own() / "Lobster"));
  EXPECT_EQ(paths_of(lib.fonts()), std::vector<fs::path>{neighbour});
  EXPECT_EQ(lib.file_cache().size(), 1u);
  EXPECT_EQ(stored_under(own() / "Lobster"), 0u);
  EXPECT_EQ(stored_under(own() / "Lobster Two"), 1u);

  // Not installed anywhere any more.
  const auto again = lib.uninstall_google_font("Lobster");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().display(), "Not found: Lobster was not installed by Lumvex");
}

TEST_F(GoogleFamiliesTest, UninstallTakesALinkedFamilyFolderAsALink) {
  const fs::path target = rig.tmp.path() / "elsewhere";
  write_bytes(target / "Keep.ttf", "keep");
  fs::create_directories(own());
  fs::create_directory_symlink(target, own() / "Roboto");
  const fs::path via_link = own() / "Roboto" / "Keep.ttf";
  Library lib = open({make_file(via_link, {"Roboto"}, kGoogle)});

  ASSERT_TRUE(lib.uninstall_google_font("Roboto").has_value());
  // symlink_status looks at the link itself. A plain exists() follows it and would also answer
  // false for a link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(own() / "Roboto")));
  EXPECT_TRUE(fs::exists(target / "Keep.ttf"));
  ASSERT_EQ(rig.activator.calls_of(ActivatorOp::Unregister).size(), 1u);
  // The file is unregistered under the path through the link, as it was cached, and not under the
  // target's path.
  EXPECT_EQ(rig.activator.calls_of(ActivatorOp::Unregister)[0].path, via_link);
  EXPECT_TRUE(lib.fonts().empty());
  EXPECT_EQ(stored_under(own()), 0u);
}

TEST_F(GoogleFamiliesTest, UninstallOfAnotherBuildsFamilyOnlySwitchesItOff) {
  const fs::path lato = sibling() / "Lato" / "Lato-Regular.ttf";
  const fs::path lato_bold = sibling() / "Lato" / "Lato-Bold.ttf";
  const fs::path local_lato = rig.user_fonts / "Lato-Local.ttf";
  for (const fs::path& p : {lato, lato_bold, local_lato}) {
    write_bytes(p, "x");
    rig.activator.add_available(p);
  }
  Library lib = open(
      {make_file(lato, {"Lato"}, kGoogle), make_file(lato_bold, {"Lato"}, kGoogle), make_file(local_lato, {"Lato"})});

  // The family is matched ignoring case. Only the two Google faces in the sibling folder are
  // switched off; the local face of the same family stays available, and all three stay listed.
  ASSERT_TRUE(lib.uninstall_google_font("LATO").has_value());
  std::vector<fs::path> off;
  for (const auto& call : rig.activator.calls_of(ActivatorOp::Deactivate)) off.push_back(call.path);
  std::sort(off.begin(), off.end());
  EXPECT_EQ(off, (std::vector<fs::path>{lato_bold, lato}));
  EXPECT_TRUE(rig.activator.is_available(local_lato));
  EXPECT_TRUE(fs::exists(lato) && fs::exists(lato_bold));
  EXPECT_EQ(lib.fonts().size(), 3u);

  // A failure to switch off is answered with the first failure text.
  rig.activator.add_available(lato);
  ASSERT_TRUE(lib.refresh_activation_state().has_value());
  rig.activator.fail_on(ActivatorOp::Deactivate, lato, "Linux did not make the font unavailable");
  const auto failed = lib.uninstall_google_font("Lato");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().display(), "Font activation failed for " + quote_path(own().native()) +
                                          ": Lato: Linux did not make the font unavailable");
}

TEST_F(GoogleFamiliesTest, ForgettingAFamilyBeforeItIsReplacedLeavesNothingOfTheOldFiles) {
  const fs::path kept = own() / "Inter" / "Inter.woff2";
  const fs::path dropped = own() / "Inter" / "Inter-Old.woff2";
  write_bytes(kept, "v1");
  write_bytes(dropped, "v1");
  Library lib = open();
  ASSERT_TRUE(lib.finish_google_install({kept, dropped}).has_value());
  ASSERT_EQ(lib.fonts().size(), 2u);

  // What the download's hook does while the old folder still exists.
  ASSERT_TRUE(lib.forget_google_family(own() / "Inter").has_value());
  std::vector<fs::path> unregistered;
  for (const auto& call : rig.activator.calls_of(ActivatorOp::Unregister)) unregistered.push_back(call.path);
  std::sort(unregistered.begin(), unregistered.end());
  EXPECT_EQ(unregistered, (std::vector<fs::path>{dropped, kept}));
  EXPECT_FALSE(rig.activator.is_available(dropped));
  EXPECT_TRUE(lib.fonts().empty());
  EXPECT_EQ(stored_under(own() / "Inter"), 0u);

  // The new installation has only one of the files.
  fs::remove(dropped);
  write_bytes(kept, "v2");
  ASSERT_TRUE(lib.finish_google_install({kept}).has_value());
  EXPECT_EQ(paths_of(lib.fonts()), std::vector<fs::path>{kept});
  EXPECT_EQ(stored_under(own() / "Inter"), 1u);
  EXPECT_TRUE(rig.activator.is_available(kept));
}

}  // namespace
}  // namespace lumvex::library
