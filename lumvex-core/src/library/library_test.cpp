/*
 * Checks what a library holds once it is opened: the font list and lookup, activation state,
 * protection, sibling folders and watched-folder accesses, plus the JSON of an activation report.
 * A LibraryRig stands in for the surroundings, with its own folders, activator, bookmarks and
 * store. Its state has to be set before rig.open, because the open is what reads it. Tests that
 * need special rows write them through rig.store() first. Table tests that open libraries build a
 * new rig for every row, so nothing carries over between cases.
 */
#include "lumvex-core/library/library.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "lumvex-core/library/testing/library_rig.h"
#include "lumvex-core/util/json.h"

namespace lumvex::library {
namespace {

using activation::testkit::ActivatorOp;
using testkit::FaceOptions;
using testkit::LibraryRig;
using testkit::make_file;

// Keeps list order and duplicates, so comparing the result checks the sorting as well as the
// content.
std::vector<std::string> families_of(const std::vector<models::Font>& fonts) {
  std::vector<std::string> out;
  for (const models::Font& f : fonts) out.push_back(f.family);
  return out;
}

// Five faces go in and four are listed. ".SF NS Rounded" is hidden for its leading dot, while "SF
// .NS", with the dot further in, stays.
TEST(LibraryOpen, ListsSortedVisibleFacesAndCountsOnlyThose) {
  LibraryRig rig;
  const auto a = rig.user_fonts / "a.ttc";
  const auto b = rig.user_fonts / "b.ttf";
  rig.activator.add_available(a);
  rig.activator.add_available(b);
  auto lib = rig.open({make_file(a, {"arial", ".SF NS Rounded", "Arial Black"}), make_file(b, {"SF .NS", "Arial"})});
  ASSERT_TRUE(lib.has_value()) << lib.error().display();

  // The order ignores case: comparing raw bytes would put "Arial", "Arial Black" and "SF .NS"
  // before "arial".
  EXPECT_EQ(families_of(lib->fonts()), (std::vector<std::string>{"arial", "Arial", "Arial Black", "SF .NS"}));
  const auto snap = lib->snapshot();
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(families_of(snap->fonts), families_of(lib->fonts()));
  EXPECT_EQ(snap->summary.total_fonts, 4u);
  EXPECT_EQ(lib->summary(), snap->summary);
  EXPECT_TRUE(snap->collections.empty());
  EXPECT_TRUE(snap->watched_folders.empty());

  // Lookup: listed faces are found, a hidden face and an unknown id are not.
  const Uuid arial_black = models::face_id(a, 2);
  // Face ids come from the file path and the face's index, so index 2 of a.ttc is "Arial Black"
  // and index 1, used below, is the hidden face. The ASSERT stops the test before a null pointer
  // would be dereferenced.
  ASSERT_NE(lib->font(arial_black), nullptr);
  EXPECT_EQ(lib->font(arial_black)->family, "Arial Black");
  EXPECT_EQ(lib->font(models::face_id(a, 1)), nullptr);
  EXPECT_EQ(lib->font(Uuid{}), nullptr);
}

// Activation state of every face, and which protected faces stay listed,
// for the ways an activator can answer.
TEST(LibraryOpen, ActivationStateFollowsTheActivatorOrTheRecord) {
  // An empty a_record means no row is written, which differs from a row that says off. The vectors
  // listed and active run in parallel, both in list order.
  struct Case {
    std::string name;
    bool can_report;
    bool a_available;              // when it can report
    std::optional<bool> a_record;  // when it cannot
    std::vector<std::string> listed;
    std::vector<bool> active;
  };
  // With a report, a file missing from the set is inactive: the protected "System" face then
  // leaves the list, while the unprotected "Local" stays listed as off. Without a report, a file
  // with no record counts as active, so "System" stays, and one record of false switches off just
  // "Local".
  const std::vector<Case> cases = {
      {"reports an empty set", true, false, {}, {"Local"}, {false}},
      {"reports a set", true, true, {}, {"Local"}, {true}},
      {"cannot report, nothing recorded", false, false, {}, {"Local", "System"}, {true, true}},
      {"cannot report, one file recorded off", false, false, false, {"Local", "System"}, {false, true}},
  };
  for (const Case& c : cases) {
    LibraryRig rig;
    // The face list asks with another spelling of the path than the activator.
    const auto a = rig.user_fonts / "a.ttf";
    const auto sys = rig.system_fonts / "s.ttf";
    rig.activator.set_can_report(c.can_report);
    if (c.a_available) rig.activator.add_available(rig.user_fonts.string() + "//a.ttf");
    // The record has to be in the store before the library opens. The local store handle ends with
    // this block.
    if (c.a_record) {
      auto store = rig.store();
      ASSERT_TRUE(store.set_activation_state(a, *c.a_record).has_value());
    }
    FaceOptions protect;
    protect.is_protected = true;
    auto lib = rig.open({make_file(a, {"Local"}), make_file(sys, {"System"}, protect)});
    ASSERT_TRUE(lib.has_value()) << c.name << ": " << lib.error().display();
    EXPECT_EQ(families_of(lib->fonts()), c.listed) << c.name;
    std::vector<bool> active;
    for (const models::Font& f : lib->fonts()) active.push_back(f.is_active);
    EXPECT_EQ(active, c.active) << c.name;
  }
}

// The environment's desktop font files replace the protection the faces
// were read with; asked at open and at every scan merge, not at other
// rebuilds. Without an answer the faces' own protection holds.
TEST(LibraryOpen, DesktopFontFilesDecideProtection) {
  LibraryRig rig;
  const auto a = rig.system_fonts / "a.ttc";
  const auto b = rig.system_fonts / "b.ttf";
  const auto user = rig.user_fonts / "u.ttf";
  // All files start out available, because a protected face that is off would leave the list and
  // could not be checked.
  for (const auto& f : {a, b, user}) rig.activator.add_available(f);
  FaceOptions read_protected;
  read_protected.is_protected = true;  // as the reader marks the whole system folder
  const std::vector<scanner::ScannedFile> files = {make_file(a, {"A", "A Bold"}, read_protected),
                                                   make_file(b, {"B"}, read_protected), make_file(user, {"U"})};
  // Names b.ttf with a doubled slash, so the match depends on normalised paths. a.ttc is left out
  // and so loses the protection it was read with.
  std::optional<paths::PathSet> answer = paths::PathSet{rig.system_fonts.string() + "//b.ttf"};
  int asked = 0;
  // Captures by reference: assigning to answer later changes what the next question returns,
  // without installing a new callback.
  rig.protected_files = [&] {
    ++asked;
    return answer;
  };
  auto protected_families = [](const Library& lib) {
    std::vector<std::string> out;
    for (const models::Font& f : lib.fonts()) {
      if (f.is_system_protected) out.push_back(f.family);
    }
    return out;
  };

  auto lib = rig.open(files);
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(protected_families(*lib), std::vector<std::string>{"B"});
  // One request mixes a face that may be switched off with a protected one. The refusal of B
  // becomes an entry in failures, and the rest of the request still goes through.
  const std::vector<Uuid> ids = {models::face_id(a, 0), models::face_id(b, 0)};
  auto off = lib->set_active(ids, false);
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(off->failures, std::vector<std::string>{"B is a protected system font"});
  // A single call shows two things: b.ttf never reaches the activator, and a.ttc is switched off
  // once as a file, not once per face.
  EXPECT_EQ(rig.activator.calls_of(ActivatorOp::Deactivate).size(), 1u);
  ASSERT_EQ(off->fonts.size(), 2u);  // both faces of a.ttc, off and still listed
  // Index 1 was not in the request. It went off with index 0 because both faces share one file.
  EXPECT_FALSE(lib->font(models::face_id(a, 1))->is_active);

  // Another rebuild keeps the answer; a scan merge asks again.
  answer = paths::PathSet{user};
  // The answer now names u.ttf, but this rebuild must still work with the set fetched at open, so
  // B stays the protected one.
  ASSERT_TRUE(lib->rebuild_fonts().has_value());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(protected_families(*lib), std::vector<std::string>{"B"});
  // apply_scan takes its files by value, so the same list serves both merges. Its system faces
  // still carry is_protected = true, which the new answer overrides here.
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(protected_families(*lib), std::vector<std::string>{"U"});

  // No answer: the protection the faces were read with.
  answer.reset();
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  EXPECT_EQ(protected_families(*lib), std::vector<std::string>{"B"}) << "a.ttc, off and protected, leaves the list";
}

// There are two candidate folders, one per build, and the one that equals the data folder is left
// out. The result is compared as a vector, so the order, direct build first, is part of what is
// checked.
TEST(SiblingGoogleDirs, SkipsTheOwnDataFolder) {
  const std::filesystem::path home = "/home/u";
  const std::filesystem::path direct = "/home/u/.local/share/com.kirnalab.lumvex.direct";
  const std::filesystem::path sandboxed = "/home/u/.var/app/com.kirnalab.lumvex/data/com.kirnalab.lumvex";
  struct Case {
    std::string name;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> xdg_data_home;
    std::filesystem::path data_dir;
    std::vector<std::filesystem::path> expected;
  };
  // XDG_DATA_HOME moves just the direct candidate; the sandboxed one stays below the home folder.
  // In the last row the data folder is the direct build's usual place, but with /data set that
  // candidate is now /data/..., so nothing matches and both are returned. The rows with trailing
  // separators need the comparison to normalise paths.
  const std::vector<Case> cases = {
      {"no home folder", std::nullopt, std::nullopt, direct, {}},
      {"elsewhere: both", home, std::nullopt, "/srv/lumvex", {direct / "Google Fonts", sandboxed / "Google Fonts"}},
      {"direct build", home, std::nullopt, direct, {sandboxed / "Google Fonts"}},
      {"direct build, trailing separator", home, std::nullopt, direct.string() + "/", {sandboxed / "Google Fonts"}},
      {"sandboxed build", home, std::nullopt, sandboxed.string() + "//", {direct / "Google Fonts"}},
      {"XDG_DATA_HOME moves the direct build",
       home,
       "/data",
       "/data/com.kirnalab.lumvex.direct",
       {sandboxed / "Google Fonts"}},
      {"XDG_DATA_HOME, other data folder",
       home,
       "/data",
       direct,
       {"/data/com.kirnalab.lumvex.direct/Google Fonts", sandboxed / "Google Fonts"}},
  };
  for (const Case& c : cases) {
    Environment env;
    env.home = c.home;
    env.xdg_data_home = c.xdg_data_home;
    EXPECT_EQ(sibling_google_dirs(env, c.data_dir), c.expected) << c.name;
  }
}

// Scan plans and the removal of watched folders both read this list from the library, so it has to
// be filled by the open itself.
TEST(LibraryOpen, ComputesSiblingsFromTheInjectedHome) {
  LibraryRig rig;  // its data folder is neither build's
  auto lib = rig.open();
  ASSERT_TRUE(lib.has_value());
  EXPECT_EQ(lib->sibling_google_dirs(),
            (std::vector<std::filesystem::path>{
                rig.home / ".local/share/com.kirnalab.lumvex.direct/Google Fonts",
                rig.home / ".var/app/com.kirnalab.lumvex/data/com.kirnalab.lumvex/Google Fonts"}));
}

// Four folders are recorded, one for each state a bookmark can be in: it resolves, it is stale and
// resolves elsewhere, it cannot be resolved, or it has no bytes. None of these may make the open
// fail.
TEST(LibraryOpen, RestoresWatchedFolderAccessAndRenewsStaleBookmarks) {
  LibraryRig rig;
  const auto fresh = rig.tmp.path() / "fresh";
  const auto stale = rig.tmp.path() / "stale";
  const auto moved_to = rig.tmp.path() / "stale-renamed";
  const auto broken = rig.tmp.path() / "broken";
  const auto bare = rig.tmp.path() / "bare";
  for (const auto& d : {fresh, stale, moved_to, broken, bare}) testkit::make_dir(d);
  rig.bookmarks.make_stale(stale, moved_to);
  rig.bookmarks.make_unresolvable(broken);
  {
    // "bare" is inserted directly because folders passed to rig.open are recorded together with
    // bookmark bytes.
    auto store = rig.store();
    ASSERT_TRUE(store.insert_watched_folder(bare).has_value());  // recorded without bookmark bytes
  }

  auto lib = rig.open({}, {fresh, stale, broken});
  ASSERT_TRUE(lib.has_value()) << lib.error().display();

  EXPECT_TRUE(lib->has_watched_access(fresh));
  // The access is found under the recorded path, not under the place the bookmark resolved to, and
  // a trailing slash makes no difference.
  EXPECT_TRUE(lib->has_watched_access(stale.string() + "/"));
  EXPECT_FALSE(lib->has_watched_access(broken));
  EXPECT_FALSE(lib->has_watched_access(bare));

  // The stale bookmark is replaced under the recorded path by one made from
  // where it resolved to; the others keep their bytes. All stay watched.
  auto rows = lib->db().watched_folder_bookmarks();
  ASSERT_TRUE(rows.has_value());
  std::map<std::string, std::optional<std::vector<std::uint8_t>>> by_path;
  for (const auto& row : *rows) by_path[row.path.string()] = row.bookmark;
  // The size is checked before the lookups: operator[] adds an empty entry for a missing path,
  // which would let the check on "bare" pass without a row.
  ASSERT_EQ(by_path.size(), 4u);
  EXPECT_EQ(by_path[stale.string()], testkit::FakeBookmarks::bytes_for(moved_to));
  EXPECT_EQ(by_path[fresh.string()], testkit::FakeBookmarks::bytes_for(fresh));
  EXPECT_EQ(by_path[broken.string()], testkit::FakeBookmarks::bytes_for(broken));
  EXPECT_EQ(by_path[bare.string()], std::nullopt);

  // A stale bookmark that cannot be renewed keeps its old bytes and its access.
  LibraryRig rig2;
  // The second rig uses the folder of the first one, which exists until the test ends.
  testkit::make_dir(stale.string());
  rig2.bookmarks.make_stale(stale);
  rig2.bookmarks.set_can_create(false);
  auto lib2 = rig2.open({}, {stale});
  // Failing to make a new bookmark is no error for the open, unlike failing to store one, which
  // FailsWholeAndStopsTheAccessesItStarted covers.
  ASSERT_TRUE(lib2.has_value());
  EXPECT_TRUE(lib2->has_watched_access(stale));
  auto rows2 = lib2->db().watched_folder_bookmarks();
  ASSERT_TRUE(rows2.has_value());
  ASSERT_EQ(rows2->size(), 1u);
  EXPECT_EQ((*rows2)[0].bookmark, testkit::FakeBookmarks::bytes_for(stale));
}

// The folders whose handles this process holds open.
std::multiset<std::string> open_folders() {
  // A multiset, so that two handles on one folder count as 2. Targets of other handles, such as
  // files, are in it too; callers just count the paths they know.
  std::multiset<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // With an error code, a handle whose link cannot be read is skipped instead of throwing.
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec) out.insert(target.string());
  }
  return out;
}

// A store written before paths were normalised may hold one folder under two
// spellings: one access is kept between them, the later one's.
TEST(LibraryOpen, EqualFolderPathsKeepTheLaterAccess) {
  LibraryRig rig;
  const auto folder = rig.tmp.path() / "watched";
  const auto first_target = rig.tmp.path() / "first";
  const auto second_target = rig.tmp.path() / "second";
  for (const auto& d : {folder, first_target, second_target}) testkit::make_dir(d);
  {
    auto store = rig.store();
    // Turns bookmark bytes into the digits of an SQL blob literal, high half first: the byte 0x2f
    // gives "2f".
    const auto hex = [](const std::filesystem::path& p) {
      std::string out;
      for (unsigned char ch : testkit::FakeBookmarks::bytes_for(p)) {
        const char* digits = "0123456789abcdef";
        out += digits[ch >> 4];
        out += digits[ch & 15];
      }
      return out;
    };
    // The rows differ in the trailing slash and in the bookmark's target. The target tells
    // afterwards which access was kept.
    const std::string sql = "INSERT INTO watched_folders (path, bookmark) VALUES ('" + folder.string() + "', X'" +
                            hex(first_target) + "'), ('" + folder.string() + "/', X'" + hex(second_target) + "');";
    ASSERT_TRUE(store.connection().exec(sql.c_str()).has_value());
  }
  auto lib = rig.open();
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  EXPECT_TRUE(lib->has_watched_access(folder));
  const auto held = open_folders();
  // Exactly one handle on the second target and none on the first: the replaced access was closed,
  // not merely forgotten.
  EXPECT_EQ(held.count(second_target.string()), 1u);
  EXPECT_EQ(held.count(first_target.string()), 0u);

  // Removing the folder ends its access.
  ASSERT_TRUE(lib->remove_watched_folder(folder).has_value());
  EXPECT_FALSE(lib->has_watched_access(folder));
  EXPECT_EQ(open_folders().count(second_target.string()), 0u);
}

// A failing open keeps nothing: the error comes back as the store gave it
// and every folder access started so far is stopped again.
TEST(LibraryOpen, FailsWholeAndStopsTheAccessesItStarted) {
  struct Case {
    std::string name;
    bool can_report;
    std::string sql;  // run on the store before the open
    std::string error;
  };
  // The trigger refuses the update that stores the renewed bookmark. The other row sets can_report
  // to false because the recorded states matter when the activator gives no answer.
  const std::vector<Case> cases = {
      {"a renewed bookmark cannot be stored", true,
       "CREATE TRIGGER refuse BEFORE UPDATE ON watched_folders BEGIN SELECT RAISE(ABORT, 'refused'); END;",
       "Database error: refused"},
      {"the recorded states cannot be read", false, "DROP TABLE activation_state;",
       "Database error: no such table: activation_state"},
  };
  for (const Case& c : cases) {
    LibraryRig rig;
    const auto fresh = rig.tmp.path() / "fresh";
    const auto stale = rig.tmp.path() / "stale";
    testkit::make_dir(fresh);
    testkit::make_dir(stale);
    // "fresh" gives an access that starts without trouble, "stale" one whose bookmark the open
    // tries to renew. Both must be closed again.
    rig.bookmarks.make_stale(stale);
    rig.activator.set_can_report(c.can_report);
    {
      auto store = rig.store();
      for (const auto& folder : {fresh, stale}) {
        ASSERT_TRUE(store.insert_watched_folder(folder).has_value());
        ASSERT_TRUE(store.set_watched_folder_bookmark(folder, testkit::FakeBookmarks::bytes_for(folder)).has_value());
      }
      // Runs after the rows are written, so that the trigger cannot interfere with the setup.
      ASSERT_TRUE(store.connection().exec(c.sql.c_str()).has_value()) << c.name;
    }
    auto lib = rig.open();
    ASSERT_FALSE(lib.has_value()) << c.name;
    EXPECT_EQ(lib.error().display(), c.error) << c.name;
    // No library exists at this point, so a handle still found on either folder would be a leaked
    // one.
    const auto held = open_folders();
    EXPECT_EQ(held.count(fresh.string()), 0u) << c.name;
    EXPECT_EQ(held.count(stale.string()), 0u) << c.name;
  }
}

// Lookup walks the list in order: of two faces with one id (which ids built
// from path and index never are), the first listed answers.
TEST(LibraryFont, AnswersTheFirstListedFaceOfAnId) {
  LibraryRig rig;
  auto later = make_file(rig.user_fonts / "a.ttf", {"Beta"});
  auto first = make_file(rig.user_fonts / "b.ttf", {"Alpha"});
  // Gives both faces one id. "Beta" is passed in first but "Alpha" sorts first, so the test tells
  // list order from input order.
  later.fonts[0].id = first.fonts[0].id;
  auto lib = rig.open({later, first});
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  const models::Font* found = lib->font(first.fonts[0].id);
  ASSERT_NE(found, nullptr);
  // Compares addresses: font() hands out a pointer into the library's own list, not to a copy.
  EXPECT_EQ(found, &lib->fonts().front());
  EXPECT_EQ(found->family, "Alpha");
}

// Searches the raw text instead of parsing it, because a parsed object would no longer show the
// order of the keys.
TEST(ActivationReportJson, WritesTheThreeKeysInOrder) {
  LibraryRig rig;
  ActivationReport report;
  report.fonts.push_back(testkit::make_face(rig.user_fonts / "a.ttf", 0, "A"));
  report.summary = models::LibrarySummary::from_fonts(report.fonts);
  report.failures = {"A: Font file does not exist"};
  auto text = json::to_string(report);
  ASSERT_TRUE(text.has_value());
  const auto fonts_at = text->find("\"fonts\":[{");
  const auto summary_at = text->find(",\"summary\":{\"total_fonts\":1");
  const auto failures_at = text->find(",\"failures\":[\"A: Font file does not exist\"]}");
  // Position 1 means directly after the opening brace, so "fonts" is the first key.
  EXPECT_EQ(fonts_at, 1u) << *text;
  // Needed for the last check to mean anything: npos is the largest value and would pass the "less
  // than" comparison.
  EXPECT_NE(summary_at, std::string::npos) << *text;
  // The searched text includes the closing brace and must sit at the very end, so "failures" is
  // the last key.
  EXPECT_EQ(failures_at, text->size() - std::string(",\"failures\":[\"A: Font file does not exist\"]}").size());
  EXPECT_LT(fonts_at, summary_at);
}

}  // namespace
}  // namespace lumvex::library
