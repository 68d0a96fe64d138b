#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/library/testing/library_rig.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::library {
namespace {

using testkit::FaceOptions;
using testkit::LibraryRig;
using testkit::make_file;

// Returns the keys in the cache's own order and does not sort them, so callers compare against
// lists in key order.
std::vector<std::string> cache_keys(const scanner::FileCache& cache) {
  std::vector<std::string> out;
  for (const auto& [key, file] : cache) out.push_back(key);
  return out;
}

// Reads through a store from the rig, not through the library, so it shows what was really
// written. A failed load is reported by the EXPECT and gives an empty list, since reading the
// value of a failed result is not allowed.
std::vector<std::string> stored_keys(const LibraryRig& rig) {
  auto loaded = rig.store().load_file_cache();
  EXPECT_TRUE(loaded.has_value());
  return loaded ? cache_keys(*loaded) : std::vector<std::string>{};
}

// Gives one entry per file, however many of its faces are listed. The sort is needed because faces
// are ordered by family, while the cache keys this is compared with are in path order.
std::vector<std::string> listed_files(const Library& lib) {
  std::vector<std::string> out;
  for (const models::Font& f : lib.fonts()) {
    // Normalised like the cache keys, or another spelling of the same path would count as a
    // difference.
    const std::string key = paths::normalize(std::string_view(f.path.native()));
    if (std::ranges::find(out, key) == out.end()) out.push_back(key);
  }
  std::ranges::sort(out);
  return out;
}

// A scan against stamps that found `files`: those whose stamp the stamps
// hold are named unchanged, the rest were read.
scanner::ScanChanges changes_against(const scanner::StampCache& stamps, std::vector<scanner::ScannedFile> files) {
  scanner::ScanChanges changes;
  for (scanner::ScannedFile& f : files) {
    std::string key = paths::normalize(std::string_view(f.path.native()));
    const auto it = stamps.find(key);
    if (it != stamps.end() && it->second.stamp == f.stamp) {
      changes.unchanged.push_back(std::move(key));
    } else {
      changes.read.push_back(std::move(f));
    }
  }
  return changes;
}

// Takes its argument by value, so the caller's list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::ranges::sort(v);
  return v;
}

TEST(ScanPlan, RootsExtraFilesAndGoogleDirs) {
  LibraryRig rig;
  const auto own_google = rig.data_dir / "Google Fonts";
  const auto sibling = rig.home / ".local/share/com.kirnalab.lumvex.direct/Google Fonts";
  const auto sandboxed = rig.home / ".var/app/com.kirnalab.lumvex/data/com.kirnalab.lumvex/Google Fonts";
  const auto available_local = rig.user_fonts / "a.ttf";
  const auto available_system = rig.system_fonts / "s.ttf";
  rig.activator.add_available(available_local);
  rig.activator.add_available(available_system);
  rig.activator.add_available("/opt/PrivateFrameworks/x.ttf");
  const auto sibling_file = sibling / "Lato/Lato-Regular.ttf";
  const auto sandboxed_file = sandboxed / "Lora/Lora-Regular.ttf";
  const auto own_file = own_google / "Roboto/Roboto-Regular.ttf";
  // Cached files beside the other builds' folders, whose paths begin with
  // the same text.
  const auto beside_space = sibling.parent_path() / "Google Fonts 2/Lato/Lato-Bold.ttf";
  const auto beside_dot = sibling.parent_path() / "Google Fonts.old/Lato/Lato-Thin.ttf";
  const auto beside_short = sandboxed.parent_path() / "Google Font/Lora/Lora-Bold.ttf";

  // Without watched folders: the standard folders, then the own Google
  // Fonts folder.
  auto lib =
      rig.open({make_file(sibling_file, {"Lato"}), make_file(own_file, {"Roboto"}), make_file(sandboxed_file, {"Lora"}),
                make_file(beside_space, {"Lato"}), make_file(beside_dot, {"Lato"}), make_file(beside_short, {"Lora"})});
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  auto plan = lib->scan_plan();
  ASSERT_TRUE(plan.has_value());
  const std::vector<scanner::FontFolder> defaults = {{rig.user_fonts, models::FontSource::Local},
                                                     {rig.system_fonts, models::FontSource::System},
                                                     {own_google, models::FontSource::GoogleFonts}};
  EXPECT_EQ(plan->roots, defaults);

  // The activator's files (its set's order), then the cached files of the
  // other builds' Google Fonts folders; nothing under PrivateFrameworks, not
  // the own Google Fonts file, which its root covers, nor files of folders
  // whose names only begin like theirs.
  ASSERT_EQ(plan->extra_files.size(), 4u);
  EXPECT_EQ(sorted({plan->extra_files[0].string(), plan->extra_files[1].string()}),
            sorted({available_local.string(), available_system.string()}));
  EXPECT_EQ(plan->extra_files[2], sibling_file);
  EXPECT_EQ(plan->extra_files[3], sandboxed_file);
  EXPECT_EQ(plan->google_dirs, (std::vector<std::filesystem::path>{own_google, sibling, sandboxed}));

  // Watched folders follow as local roots, in the store's order.
  const auto w1 = rig.tmp.path() / "watch-b";
  const auto w2 = rig.tmp.path() / "watch-a";
  testkit::make_dir(w1);
  testkit::make_dir(w2);
  ASSERT_TRUE(lib->add_watched_folder(w1).has_value());
  ASSERT_TRUE(lib->add_watched_folder(w2).has_value());
  auto order = lib->db().watched_folders();
  ASSERT_TRUE(order.has_value());
  auto with_watched = lib->scan_plan();
  ASSERT_TRUE(with_watched.has_value());
  std::vector<scanner::FontFolder> expected = defaults;
  for (const auto& folder : *order) expected.push_back({folder, models::FontSource::Local});
  EXPECT_EQ(with_watched->roots, expected);
  EXPECT_EQ(expected.size(), 5u);

  // Without an activator report there are no activator files.
  rig.activator.set_can_report(false);
  auto unreported = lib->scan_plan();
  ASSERT_TRUE(unreported.has_value());
  EXPECT_EQ(unreported->extra_files, (std::vector<std::filesystem::path>{sibling_file, sandboxed_file}));
}

// scan_cache keys its copy by each file's recorded path, and file_cache_ by the normalised one.
// Here both are the same text, so the path itself finds the entry.
TEST(ScanCache, IsACopyOfTheFileCache) {
  LibraryRig rig;
  const auto a = rig.user_fonts / "a.ttf";
  auto lib = rig.open({make_file(a, {"A"})});
  ASSERT_TRUE(lib.has_value());
  const scanner::FileCache copy = lib->scan_cache();
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy.at(a), lib->file_cache().begin()->second);
}

// What a scan's result becomes when the library changed while it ran.
TEST(ApplyScan, LaysChangesMadeDuringTheScanOverItsResult) {
  struct Paths {
    std::filesystem::path user, watched, family_dir;
    std::filesystem::path in_user, in_watched, new_in_watched, installed;
  };
  struct Case {
    std::string name;
    bool plan;  // take a scan plan first
    std::function<void(Library&, const Paths&)> meanwhile;
    std::vector<std::string> expected;  // file names of the cache afterwards
  };
  const std::vector<Case> cases = {
      {"no plan: the result replaces the cache",
       false,
       [](Library&, const Paths&) {},
       {"installed.ttf", "u.ttf", "w.ttf", "w2.ttf"}},
      {"nothing happened meanwhile",
       true,
       [](Library&, const Paths&) {},
       {"installed.ttf", "u.ttf", "w.ttf", "w2.ttf"}},
      {"watched folder removed meanwhile",
       true,
       [](Library& lib, const Paths& p) { ASSERT_TRUE(lib.remove_watched_folder(p.watched).has_value()); },
       {"installed.ttf", "u.ttf"}},
      {"family uninstalled meanwhile",
       true,
       [](Library& lib, const Paths& p) { ASSERT_TRUE(lib.drop_files_under(p.family_dir).has_value()); },
       {"u.ttf", "w.ttf", "w2.ttf"}},
      {"family installed meanwhile",
       true,
       [](Library& lib, const Paths& p) {
         ASSERT_TRUE(lib.drop_files_under(p.family_dir).has_value());
         ASSERT_TRUE(lib.put_files({make_file(p.family_dir / "new.ttf", {"Fam"})}).has_value());
       },
       {"new.ttf", "u.ttf", "w.ttf", "w2.ttf"}},
      {"installed into a folder removed earlier",
       true,
       [](Library& lib, const Paths& p) {
         ASSERT_TRUE(lib.remove_watched_folder(p.watched).has_value());
         ASSERT_TRUE(lib.put_files({make_file(p.watched / "late.ttf", {"Late"})}).has_value());
       },
       {"installed.ttf", "late.ttf", "u.ttf"}},
      {"installed, then its folder removed",
       true,
       [](Library& lib, const Paths& p) {
         ASSERT_TRUE(lib.put_files({make_file(p.watched / "late.ttf", {"Late"})}).has_value());
         ASSERT_TRUE(lib.remove_watched_folder(p.watched).has_value());
       },
       {"installed.ttf", "u.ttf"}},
  };

  // Both forms of a scan result: the whole list, and the changes against
  // the stamps taken with the plan (a file whose stamp matched is only
  // named).
  for (const bool against_stamps : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(against_stamps ? "against stamps" : "whole result");
      LibraryRig rig;
      Paths p;
      p.user = rig.user_fonts;
      p.watched = rig.tmp.path() / "watched";
      p.family_dir = rig.data_dir / "Google Fonts/Fam";
      p.in_user = p.user / "u.ttf";
      p.in_watched = p.watched / "w.ttf";
      p.new_in_watched = p.watched / "w2.ttf";
      p.installed = p.family_dir / "installed.ttf";
      testkit::make_dir(p.watched);
      auto lib = rig.open({make_file(p.in_user, {"U"}), make_file(p.in_watched, {"W"}), make_file(p.installed, {"Fam"}),
                           make_file(rig.user_fonts / "gone.ttf", {"Gone"})},
                          {p.watched});
      ASSERT_TRUE(lib.has_value()) << c.name << ": " << lib.error().display();

      if (c.plan) {
        ASSERT_TRUE(lib->scan_plan().has_value());
      }
      const scanner::StampCache stamps = lib->scan_stamps();
      c.meanwhile(*lib, p);
      // What the scan found, from the folders as they were when it started
      // ("gone.ttf" has left the disk).
      std::vector<scanner::ScannedFile> found = {make_file(p.in_user, {"U"}), make_file(p.in_watched, {"W"}),
                                                 make_file(p.new_in_watched, {"W2"}), make_file(p.installed, {"Fam"})};
      if (against_stamps) {
        ASSERT_TRUE(lib->apply_scan(changes_against(stamps, std::move(found))).has_value()) << c.name;
      } else {
        ASSERT_TRUE(lib->apply_scan(std::move(found)).has_value()) << c.name;
      }

      std::vector<std::string> names;
      for (const auto& [key, file] : lib->file_cache()) names.push_back(file.path.filename().string());
      EXPECT_EQ(sorted(names), c.expected) << c.name;
      EXPECT_EQ(stored_keys(rig), cache_keys(lib->file_cache())) << c.name;
      EXPECT_EQ(listed_files(*lib), cache_keys(lib->file_cache())) << c.name;

      // The record ends with the merge: the next scan's result stands alone.
      if (against_stamps) {
        ASSERT_TRUE(lib->apply_scan(changes_against(lib->scan_stamps(), {make_file(p.in_user, {"U"})})).has_value());
      } else {
        ASSERT_TRUE(lib->apply_scan({make_file(p.in_user, {"U"})}).has_value());
      }
      EXPECT_EQ(cache_keys(lib->file_cache()), (std::vector<std::string>{p.in_user.string()})) << c.name;
    }
  }
}

// Both paths normalise to one key, and insert_or_assign lets the second file replace the first.
TEST(ApplyScan, TwoSpellingsOfOnePathMakeOneFile) {
  LibraryRig rig;
  auto lib = rig.open();
  ASSERT_TRUE(lib.has_value());
  const std::string plain = (rig.user_fonts / "a.ttf").string();
  const std::string doubled = rig.user_fonts.string() + "//a.ttf";
  ASSERT_TRUE(lib->apply_scan({make_file(plain, {"First"}), make_file(doubled, {"Second"})}).has_value());
  ASSERT_EQ(lib->file_cache().size(), 1u);
  EXPECT_EQ(lib->file_cache().begin()->second.fonts.at(0).family, "Second");
  // The file that won was recorded with the doubled slash, yet its row loads under the plain path.
  EXPECT_EQ(stored_keys(rig), (std::vector<std::string>{plain}));
}

// A merge the store refuses changes nothing, in the store or in memory.
TEST(ApplyScan, AStoreFailureLeavesEverythingAsItWas) {
  LibraryRig rig;
  const auto a = rig.user_fonts / "a.ttf";
  rig.activator.add_available(a);
  auto lib = rig.open({make_file(a, {"A"})});
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  ASSERT_TRUE(lib->scan_plan().has_value());
  ASSERT_TRUE(lib->db()
                  .connection()
                  .exec("CREATE TRIGGER refuse BEFORE INSERT ON font_files BEGIN SELECT RAISE(ABORT, 'full'); END;")
                  .has_value());

  const std::vector<std::string> before = {a.string()};
  for (const bool against_stamps : {false, true}) {
    const std::vector<scanner::ScannedFile> found = {make_file(a, {"A"}), make_file(rig.user_fonts / "b.ttf", {"B"})};
    auto applied =
        against_stamps ? lib->apply_scan(changes_against(lib->scan_stamps(), found)) : lib->apply_scan(found);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().display(), "Database error: full");
    EXPECT_EQ(cache_keys(lib->file_cache()), before);
    EXPECT_EQ(stored_keys(rig), before);
    EXPECT_EQ(listed_files(*lib), before);
  }
}

// The own Google Fonts folder is no root that keeps a removed watched
// folder's files: they leave until a scan finds them through that root.
// A rescan that finds every file as it was (every start) writes nothing and
// keeps the list, but the list still follows the available files and the
// desktop's font files, both of which can change without any file changing.
TEST(ApplyScan, AnUnchangedScanStillFollowsAvailabilityAndProtection) {
  LibraryRig rig;
  const auto sys = rig.system_fonts / "s.ttf";
  const auto user = rig.user_fonts / "u.ttf";
  rig.activator.add_available(sys);
  rig.activator.add_available(user);
  FaceOptions read_protected;
  read_protected.is_protected = true;
  const std::vector<scanner::ScannedFile> files = {make_file(sys, {"S"}, read_protected), make_file(user, {"U"})};
  std::optional<paths::PathSet> desktop;  // no answer: the reader's protection holds
  rig.protected_files = [&] { return desktop; };
  auto lib = rig.open(files);
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  auto listed = [&] {
    std::vector<std::string> out;
    for (const models::Font& f : lib->fonts()) {
      out.push_back(f.family + (f.is_active ? "+" : "-") + (f.is_system_protected ? "p" : ""));
    }
    return out;
  };
  const std::vector<std::string> both{"S+p", "U+"};
  EXPECT_EQ(listed(), both);

  // Nothing changed: the same list, and the store's rows are not rewritten
  // (a row changed behind the library's back stays as it is).
  auto store = rig.store();
  ASSERT_TRUE(store.upsert_files({make_file(user, {"Changed behind"})}));
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  EXPECT_EQ(listed(), both);
  auto rows = store.load_file_cache();
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->at(user.string()).fonts.at(0).family, "Changed behind");

  // Switched off elsewhere: the user face is listed off, the protected one
  // leaves the list, and comes back once it is available again.
  rig.activator.set_available({});
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  EXPECT_EQ(listed(), std::vector<std::string>{"U-"});
  rig.activator.set_available({sys, user});
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  EXPECT_EQ(listed(), both);
  // As many available files as before, one of them another.
  rig.activator.set_available({sys, rig.user_fonts / "other.ttf"});
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  EXPECT_EQ(listed(), (std::vector<std::string>{"S+p", "U-"}));
  rig.activator.set_available({sys, user});
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  EXPECT_EQ(listed(), both);

  // The desktop's font files decide protection at every merge.
  desktop = paths::PathSet{user};
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  EXPECT_EQ(listed(), (std::vector<std::string>{"S+", "U+p"}));

  // Only a file that changed is written.
  std::vector<scanner::ScannedFile> changed = files;
  changed[0].stamp.size += 1;
  ASSERT_TRUE(lib->apply_scan(changed).has_value());
  rows = store.load_file_cache();
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->at(sys.string()).stamp, changed[0].stamp);
  EXPECT_EQ(rows->at(user.string()).fonts.at(0).family, "Changed behind");
}

TEST(ApplyScan, AnUnchangedScanSeesOneAvailableFileSwappedAmongMany) {
  // Answers of one size that differ in a single path, wherever it falls
  // in the order the sets list their paths.
  LibraryRig rig;
  std::vector<scanner::ScannedFile> files;
  paths::PathSet all;
  for (int i = 0; i < 64; ++i) {
    const auto path = rig.user_fonts / ("f" + std::to_string(i) + ".ttf");
    files.push_back(make_file(path, {"F" + std::to_string(i)}));
    all.insert(path);
  }
  rig.activator.set_available(all);
  auto lib = rig.open(files);
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  const auto off_files = [&] {
    std::vector<std::string> out;
    for (const models::Font& f : lib->fonts()) {
      if (!f.is_active) out.push_back(f.family);
    }
    return out;
  };
  ASSERT_TRUE(lib->apply_scan(files).has_value());
  ASSERT_EQ(off_files(), std::vector<std::string>{});
  for (int swapped = 0; swapped < 64; ++swapped) {
    // Built as `all` was, so that both list the paths they share alike.
    paths::PathSet available;
    for (int i = 0; i < 64; ++i) available.insert(i == swapped ? rig.user_fonts / "elsewhere.ttf" : files[i].path);
    rig.activator.set_available(available);
    ASSERT_TRUE(lib->apply_scan(files).has_value());
    EXPECT_EQ(off_files(), std::vector<std::string>{"F" + std::to_string(swapped)}) << swapped;
    rig.activator.set_available(all);
    ASSERT_TRUE(lib->apply_scan(files).has_value());
    EXPECT_EQ(off_files(), std::vector<std::string>{}) << swapped;
  }
}

// The own Google Fonts folder is no root that keeps a removed watched
// folder's files: they leave until a scan finds them through that root.
TEST(RemoveWatchedFolder, InsideTheGoogleFontsFolderDropsItsFiles) {
  LibraryRig rig;
  const auto family = rig.data_dir / "Google Fonts/Fam";
  const auto other = rig.data_dir / "Google Fonts/Other/o.ttf";
  testkit::make_dir(family);
  // o.ttf lies beside the watched folder and not below it, so it shows that the removal stops at
  // the folder's edge.
  auto lib = rig.open({make_file(family / "f.ttf", {"Fam"}), make_file(other, {"Other"})}, {family});
  ASSERT_TRUE(lib.has_value()) << lib.error().display();

  // The only cached file below the folder is dropped and none is kept, so the store side goes
  // through remove_files_under.
  ASSERT_TRUE(lib->remove_watched_folder(family).has_value());
  const std::vector<std::string> left = {other.string()};
  EXPECT_EQ(cache_keys(lib->file_cache()), left);
  EXPECT_EQ(stored_keys(rig), left);
  EXPECT_EQ(listed_files(*lib), left);
}

TEST(RemoveWatchedFolder, KeepsFilesAnotherRootStillCovers) {
  // The paths in removed and gone are relative because each case has a home folder of its own.
  struct Case {
    std::string name;
    std::string removed;  // relative to the rig's home folder
    bool watched;
    std::vector<std::string> gone;  // cached files dropped, relative to home
  };
  // Watched: Fonts, A, A/B, .local/share/fonts/sub (inside the standard
  // user font folder), .local (contains the standard user font folder).
  // Loose/x.ttf lies under no root (an activator's extra file).
  const std::vector<std::string> files = {
      "Fonts/f.ttf",  "A/a.ttf",    "A/B/b.ttf", ".local/share/fonts/sub/s.ttf", ".local/share/fonts/u.ttf",
      ".local/l.ttf", "Loose/x.ttf"};
  // For ".local/", the files below are l.ttf, s.ttf and u.ttf. The last two lie in the standard
  // font folder, so just l.ttf goes. Since some files stay, the library rewrites the whole cache,
  // as it does for "A"; for "Fonts" nothing stays and remove_files_under is enough.
  const std::vector<Case> cases = {
      {"elsewhere: its files go", "Fonts", true, {"Fonts/f.ttf"}},
      {"inside a standard folder: files stay", ".local/share/fonts/sub", true, {}},
      {"containing a standard folder: that folder's files stay", ".local/", true, {".local/l.ttf"}},
      {"containing another watched folder: its files stay", "A", true, {"A/a.ttf"}},
      {"not watched: nothing changes", "Loose", false, {}},
      {"not watched, holding everything: nothing changes", "", false, {}},
  };
  for (const Case& c : cases) {
    LibraryRig rig;
    std::vector<std::filesystem::path> watched;
    // Every case starts with the same five watched folders, which is where the counts 4 and 5 at
    // the end come from.
    for (const char* dir : {"Fonts", "A", "A/B", ".local/share/fonts/sub", ".local"}) {
      watched.push_back(rig.home / dir);
      testkit::make_dir(watched.back());
    }
    std::vector<scanner::ScannedFile> cached;
    for (const std::string& f : files) cached.push_back(make_file(rig.home / f, {"Face of " + f}));
    auto lib = rig.open(cached, watched);
    ASSERT_TRUE(lib.has_value()) << c.name << ": " << lib.error().display();
    // Joined as text, so ".local/" and the empty entry reach the library with their trailing slash
    // and test the normalising as well.
    const std::filesystem::path removed = rig.home.string() + "/" + c.removed;
    // Confirms the starting point: a watched folder has its access even when asked for with a
    // trailing slash, and the unwatched ones have none.
    EXPECT_EQ(lib->has_watched_access(removed), c.watched) << c.name;

    ASSERT_TRUE(lib->remove_watched_folder(removed).has_value()) << c.name;

    std::vector<std::string> expected;
    for (const std::string& f : files) {
      if (std::ranges::find(c.gone, f) == c.gone.end()) expected.push_back((rig.home / f).string());
    }
    // Cache keys come in path order, while the table lists the files by folder, so the expected
    // list has to be sorted.
    std::ranges::sort(expected);
    EXPECT_EQ(cache_keys(lib->file_cache()), expected) << c.name;
    EXPECT_EQ(stored_keys(rig), expected) << c.name;
    EXPECT_EQ(listed_files(*lib), expected) << c.name;
    EXPECT_FALSE(lib->has_watched_access(removed)) << c.name;
    auto left = lib->db().watched_folders();
    ASSERT_TRUE(left.has_value());
    // Just the named folder's row goes. Removing "A" leaves "A/B" watched, and an unwatched path
    // leaves all five rows.
    EXPECT_EQ(left->size(), c.watched ? 4u : 5u) << c.name;
  }
}

// A dropped file that the library had switched on must stop being offered,
// or the next scan brings it back as an available file. Files kept by
// another root and the files of a Google Fonts installation stay registered.
TEST(RemoveWatchedFolder, UnregistersTheFilesItDrops) {
  LibraryRig rig;
  const auto a = rig.home / "A";
  const auto b = rig.home / "A/B";
  const auto family = rig.data_dir / "Google Fonts/Fam";
  for (const auto& dir : {a, b, family}) testkit::make_dir(dir);
  const auto dropped = a / "a.ttf";
  const auto kept = b / "b.ttf";
  const auto installed = family / "f.ttf";
  // All three files are registered at the start, so whatever is missing at the end was taken back
  // by the library.
  for (const auto& file : {dropped, kept, installed}) rig.activator.add_available(file);
  auto lib = rig.open({make_file(dropped, {"Dropped"}), make_file(kept, {"Kept"}), make_file(installed, {"Fam"})},
                      {a, b, family});
  ASSERT_TRUE(lib.has_value()) << lib.error().display();

  // b.ttf lies below this folder too, but the watched folder A/B covers it, so it is neither
  // dropped nor unregistered.
  ASSERT_TRUE(lib->remove_watched_folder(a).has_value());
  // f.ttf does leave the cache here, but it lies in the library's own Google Fonts folder, so its
  // registration is left alone.
  ASSERT_TRUE(lib->remove_watched_folder(family).has_value());

  using activation::testkit::ActivatorOp;
  std::vector<std::filesystem::path> unregistered;
  for (const auto& call : rig.activator.calls_of(ActivatorOp::Unregister)) unregistered.push_back(call.path);
  // The whole list of calls is compared, so an extra call for either of the other files would fail
  // the test even if the file were available again afterwards.
  EXPECT_EQ(unregistered, std::vector<std::filesystem::path>{dropped});
  EXPECT_FALSE(rig.activator.is_available(dropped));
  EXPECT_TRUE(rig.activator.is_available(kept));
  EXPECT_TRUE(rig.activator.is_available(installed));

  // The next plan no longer lists the dropped file among the available ones.
  auto plan = lib->scan_plan();
  ASSERT_TRUE(plan.has_value());
  // The dropped file lies under no remaining root either, so with the registration gone a scan of
  // this plan has no way back to it.
  EXPECT_EQ(std::ranges::find(plan->extra_files, dropped), plan->extra_files.end());
}

TEST(AddWatchedFolder, RecordsExistingFoldersOnly) {
  LibraryRig rig;
  auto lib = rig.open();
  ASSERT_TRUE(lib.has_value());
  const auto file = rig.tmp.path() / "file.ttf";
  std::ofstream(file) << "x";
  const std::vector<std::filesystem::path> refused = {file, rig.tmp.path() / "missing", "relative/dir", "",
                                                      rig.tmp.path().string() + std::string("\0/x", 3)};
  for (const auto& path : refused) {
    auto r = lib->add_watched_folder(path);
    ASSERT_FALSE(r.has_value()) << path;
    EXPECT_EQ(r.error().kind(), CoreError::Kind::InvalidInput);
    EXPECT_EQ(r.error().display(), utf8::lossy(path.native()) + " is not a folder");
  }
  auto none = lib->db().watched_folders();
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());

  // A folder is stored in normalised form; without a bookmark at first,
  // and adding it again stores the bookmark it now gets.
  const auto folder = rig.tmp.path() / "My Fonts";
  testkit::make_dir(folder);
  rig.bookmarks.set_can_create(false);
  ASSERT_TRUE(lib->add_watched_folder(folder.string() + "//").has_value());
  rig.bookmarks.set_can_create(true);
  ASSERT_TRUE(lib->add_watched_folder(folder).has_value());
  auto rows = lib->db().watched_folder_bookmarks();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].path, folder);
  EXPECT_EQ((*rows)[0].bookmark, testkit::FakeBookmarks::bytes_for(folder));
  // No scan, but an open handle of the folder, so that a move of it is
  // followed from now on.
  EXPECT_TRUE(lib->has_watched_access(folder));
  EXPECT_TRUE(lib->file_cache().empty());
}

}  // namespace
}  // namespace lumvex::library
