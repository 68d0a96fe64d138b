// The file cache, watched folders and recorded activation states.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/db/library_db.h"
#include "lumvex-core/db/testing/store_fixture.h"

namespace lumvex::db {
namespace {

using lumvex::testkit::TempDir;
using testkit::exec_store;
using testkit::make_font;
using testkit::open_store;
using testkit::query_store;

// Builds a scanned file with one face per family, numbered by position, so {"Pair", "Pair Mono"}
// gives faces 0 and 1 of the same path. No families gives a file without faces, which is still a
// valid cache entry.
scanner::ScannedFile file_with(const std::string& path, std::vector<std::string> families, std::int64_t mtime,
                               std::uint64_t size) {
  scanner::ScannedFile f;
  f.path = path;
  for (std::uint32_t i = 0; i < families.size(); ++i) f.fonts.push_back(make_font(path, i, families[i]));
  f.stamp = scanner::FileStamp{mtime, size};
  return f;
}

TEST(FileCache, StoresAndLoadsFilesWithTheirFacesAndStamps) {
  TempDir dir;
  auto db = open_store(dir);
  const std::vector<scanner::ScannedFile> files = {
      file_with("/fonts/Pair.ttc", {"Pair", "Pair Mono"}, 1'700'000'000'123'456'789, 52'000),
      file_with("/fonts/Empty.ttf", {}, -5, 0),
      // Sizes are signed in the table; every bit must come back.
      file_with("/fonts/Huge.otf", {"Huge"}, 0, (std::uint64_t{1} << 63) + 7),
  };
  ASSERT_TRUE(db.upsert_files(files));
  // A file without faces is stored as an empty JSON array, not as NULL. The 6 is the scanner
  // version written with each row; query_store puts "|" between columns and ";" between rows.
  EXPECT_EQ(query_store(db, "SELECT fonts_json, scanner_version FROM font_files WHERE path = '/fonts/Empty.ttf'"),
            "[]|6");

  auto cache = db.load_file_cache();
  ASSERT_TRUE(cache) << cache.error().display();
  ASSERT_EQ(cache->size(), files.size());
  for (const auto& f : files) {
    SCOPED_TRACE(f.path);
    // These paths are already in normal form, so they equal the keys of the cache as they stand.
    ASSERT_TRUE(cache->contains(f.path.native()));
    EXPECT_EQ(cache->at(f.path.native()), f);
  }

  // An upsert replaces the row of the same path whole; of two equal paths in
  // one list the later wins.
  ASSERT_TRUE(db.upsert_files(
      {file_with("/fonts/Pair.ttc", {"First"}, 1, 1), file_with("/fonts//Pair.ttc", {"Second"}, 2, 2)}));
  cache = db.load_file_cache();
  ASSERT_TRUE(cache);
  // Still three: "/fonts//Pair.ttc" normalises to the path of the existing row, so neither of the
  // two files adds one.
  EXPECT_EQ(cache->size(), 3u);
  ASSERT_EQ(cache->at("/fonts/Pair.ttc").fonts.size(), 1u);
  EXPECT_EQ(cache->at("/fonts/Pair.ttc").fonts[0].family, "Second");
  EXPECT_EQ(cache->at("/fonts/Pair.ttc").stamp, (scanner::FileStamp{2, 2}));
}

// An update writes only the difference and leaves the rows a replacement
// with the same files leaves.
TEST(FileCache, UpdateEndsWhereReplaceEndsWritingOnlyTheDifference) {
  // The lists cover each kind of difference: a.ttf is unchanged, b.ttf has a new family and stamp,
  // c.ttf disappears and d.ttf is added.
  const std::vector<scanner::ScannedFile> old_files = {
      file_with("/f/a.ttf", {"A"}, 1, 1), file_with("/f/b.ttf", {"B"}, 1, 1), file_with("/f/c.ttf", {"C"}, 1, 1)};
  const std::vector<scanner::ScannedFile> new_files = {file_with("/f/a.ttf", {"A"}, 1, 1),
                                                       file_with("/f/b.ttf", {"B2"}, 2, 2),  // changed
                                                       file_with("/f/d.ttf", {"D"}, 1, 1)};  // new; c.ttf gone
  // Names the columns and sorts by path, so that two stores filled in a different order of writes
  // can be compared as text.
  const std::string rows = "SELECT path, modified_ns, size, fonts_json, scanner_version FROM font_files ORDER BY path";

  TempDir replaced_dir, updated_dir;
  auto replaced = open_store(replaced_dir);
  auto updated = open_store(updated_dir);
  // Both stores start from the same rows, including one of scanner version 5, so differences at
  // the end come from the two ways of writing. The raw insert is positional: scanner_version
  // stands before fonts_json in the table.
  for (auto* db : {&replaced, &updated}) {
    ASSERT_TRUE(db->upsert_files(old_files));
    exec_store(*db, "INSERT INTO font_files VALUES ('/old/v5.ttf', 1, 1, 5, '[]')");
  }
  ASSERT_TRUE(replaced.replace_file_cache(new_files));
  // A row the update has no reason to touch, marked behind its back.
  exec_store(updated, "UPDATE font_files SET fonts_json = '[]' WHERE path = '/f/a.ttf'");
  // Holds pointers to b.ttf and d.ttf only. The unchanged a.ttf is in neither list, as a caller
  // that has worked out the difference would leave it out.
  const std::vector<const scanner::ScannedFile*> put = {&new_files[1], &new_files[2]};
  const std::vector<const scanner::ScannedFile*> gone = {&old_files[2]};
  ASSERT_TRUE(updated.update_files(put, gone));
  // The mark has survived, so the update did not rewrite a.ttf; a rewrite would have put its face
  // back.
  EXPECT_EQ(query_store(updated, "SELECT fonts_json FROM font_files WHERE path = '/f/a.ttf'"), "[]");
  // Apart from the marked row, the rows of a replacement.
  exec_store(replaced, "UPDATE font_files SET fonts_json = '[]' WHERE path = '/f/a.ttf'");
  // This also covers the version 5 row, which neither list names: the replacement drops it with
  // the whole table, the update by its version.
  EXPECT_EQ(query_store(updated, rows), query_store(replaced, rows));
}

TEST(FileCache, PathsAreStoredNormalisedAndAsValidUtf8) {
  TempDir dir;
  auto db = open_store(dir);
  // The first path loses its double slash and its "." step. In the second, the two bytes that are
  // not UTF-8 each become the replacement character U+FFFD, three bytes long, which makes the six
  // bytes expected below.
  ASSERT_TRUE(db.upsert_files({file_with("/a//b/./x.ttf", {}, 1, 1), file_with("/a/\xff\xfe.ttf", {}, 1, 1)}));
  EXPECT_EQ(query_store(db, "SELECT path FROM font_files ORDER BY path"), "/a/b/x.ttf;/a/\xEF\xBF\xBD\xEF\xBF\xBD.ttf");
  auto cache = db.load_file_cache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->at("/a/b/x.ttf").path, "/a/b/x.ttf");
}

TEST(FileCache, ReplaceDropsEveryOldRowIncludingOtherScannerVersions) {
  TempDir dir;
  auto db = open_store(dir);
  ASSERT_TRUE(db.upsert_files({file_with("/old/a.ttf", {"A"}, 1, 1)}));
  // Inserted by hand, because writes through LibraryDb always carry the current scanner version.
  exec_store(db, "INSERT INTO font_files VALUES ('/old/v5.ttf', 1, 1, 5, '[]')");
  auto cache = db.load_file_cache();
  ASSERT_TRUE(cache);
  // The load hides the row while it is still in the table. The replacement below is what removes
  // it.
  EXPECT_FALSE(cache->contains("/old/v5.ttf"));
  EXPECT_TRUE(cache->contains("/old/a.ttf"));

  ASSERT_TRUE(db.replace_file_cache({file_with("/new/b.ttf", {"B"}, 3, 3)}));
  EXPECT_EQ(query_store(db, "SELECT path, scanner_version FROM font_files"), "/new/b.ttf|6");
  // An empty list is a valid replacement and must clear the table, not be taken as nothing to do.
  ASSERT_TRUE(db.replace_file_cache({}));
  EXPECT_EQ(query_store(db, "SELECT count(*) FROM font_files"), "0");
}

TEST(FileCache, AFailingWriteLeavesTheTableAsItWas) {
  // Each case fails after at least one good file has been written in the same call, so the table
  // can match its old content only if that write is undone too.
  scanner::ScannedFile unwritable = file_with("/fonts/c.ttf", {"C"}, 1, 1);
  unwritable.fonts[0].path = "/fonts/\xff.ttf";  // a face path that JSON cannot carry

  // `write` makes the failing call; `kind` and `display` pin down which error the caller gets, so
  // a case cannot pass by failing for another reason.
  struct Case {
    const char* label;
    std::function<Result<void>(LibraryDb&)> write;
    CoreError::Kind kind;
    std::string display;
  };
  const std::vector<Case> cases = {
      {"upsert with an unserialisable face after a good one",
       [&](LibraryDb& db) {
         return db.upsert_files({file_with("/fonts/a.ttf", {"New"}, 9, 9), unwritable});
       },
       CoreError::Kind::Serialization, "Serialization error: path contains invalid UTF-8 characters"},
      {"replace with an unserialisable face",
       [&](LibraryDb& db) {
         // By the time the second file fails, the old rows are deleted and z.ttf is inserted; both
         // must be undone.
         return db.replace_file_cache({file_with("/fonts/z.ttf", {}, 9, 9), unwritable});
       },
       CoreError::Kind::Serialization, "Serialization error: path contains invalid UTF-8 characters"},
      {"replace with two files of one path",
       [&](LibraryDb& db) {
         // The trailing slash is dropped when the path is stored, so both files have the path
         // "/fonts/z.ttf" and the second plain insert hits the unique column.
         return db.replace_file_cache({file_with("/fonts/z.ttf", {}, 9, 9), file_with("/fonts/z.ttf/", {}, 8, 8)});
       },
       CoreError::Kind::Database, "Database error: UNIQUE constraint failed: font_files.path"},
      {"upsert whose insert is refused by the database",
       [&](LibraryDb& db) {
         // RAISE(ABORT) undoes just the statement that fired the trigger. The new a.ttf row,
         // written by an earlier statement, goes away only because the transaction is rolled back.
         exec_store(db,
                    "CREATE TRIGGER refuse BEFORE INSERT ON font_files WHEN NEW.path = '/fonts/bad.ttf' "
                    "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
         return db.upsert_files({file_with("/fonts/a.ttf", {"New"}, 9, 9), file_with("/fonts/bad.ttf", {}, 1, 1)});
       },
       CoreError::Kind::Database, "Database error: refused by test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    auto db = open_store(dir);
    // The old a.ttf has other content than the one the upsert cases write, so a write that slipped
    // through would show in the comparison.
    ASSERT_TRUE(db.upsert_files({file_with("/fonts/a.ttf", {"Old"}, 1, 1), file_with("/fonts/b.ttf", {}, 2, 2)}));
    const std::string before = query_store(db, "SELECT * FROM font_files ORDER BY path");
    auto r = c.write(db);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().display(), c.display);
    // The failed write must also close its transaction. One left open would take later writes into
    // it, and they would stay uncommitted.
    EXPECT_FALSE(db.connection().in_transaction());
    EXPECT_EQ(query_store(db, "SELECT * FROM font_files ORDER BY path"), before);
  }
}

TEST(FileCache, UnreadableRowsAreSkippedAndTheRestLoads) {
  const std::vector<std::pair<const char*, const char*>> bad_rows = {
      {"fonts_json not JSON", "('/bad.ttf', 1, 1, 5, 'not json')"},
      {"fonts_json not an array of faces", "('/bad.ttf', 1, 1, 5, '{\"id\":1}')"},
      {"a face with an unknown source", "('/bad.ttf', 1, 1, 5, '[{\"source\":\"google\"}]')"},
      {"path stored as a BLOB", "(x'2f6261642e747466', 1, 1, 5, '[]')"},
      {"path that is not UTF-8 text", "(CAST(x'2fff' AS TEXT), 1, 1, 5, '[]')"},
      {"modified_ns stored as text", "('/bad.ttf', 'yesterday', 1, 5, '[]')"},
      {"size stored as a real", "('/bad.ttf', 1, 1.5, 5, '[]')"},
      {"fonts_json stored as a BLOB", "('/bad.ttf', 1, 1, 5, x'5b5d')"},
  };
  for (const auto& [label, values] : bad_rows) {
    SCOPED_TRACE(label);
    TempDir dir;
    auto db = open_store(dir);
    const auto good = file_with("/good.ttf", {"Good"}, 7, 70);
    ASSERT_TRUE(db.upsert_files({good}));
    exec_store(db, std::string("INSERT INTO font_files VALUES ") + values);
    auto cache = db.load_file_cache();
    ASSERT_TRUE(cache) << cache.error().display();
    ASSERT_EQ(cache->size(), 1u);
    EXPECT_EQ(cache->at("/good.ttf"), good);
  }
}

TEST(FileCache, RemoveFilesUnderTakesEveryDepthAndNothingBeside) {
  // Neighbours that a careless match would take as well: Fonts2 shares the leading letters, fonts
  // differs only in case, and the last row is a file with exactly the folder's path.
  const std::vector<std::string> rows = {"/Users/a/Fonts/x.otf", "/Users/a/Fonts/sub/y.ttf", "/Users/a/Fonts2/z.ttf",
                                         "/Users/a/fonts/w.ttf", "/Users/a/Fonts"};
  // Pairs the folder passed in with the rows left. The first three spell one folder differently
  // and must agree. "/Users/a/Font" is the start of a name but no parent of any row, so all five
  // rows stay; the root takes all of them.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/Users/a/Fonts/", "/Users/a/Fonts;/Users/a/Fonts2/z.ttf;/Users/a/fonts/w.ttf"},
      {"/Users/a/Fonts", "/Users/a/Fonts;/Users/a/Fonts2/z.ttf;/Users/a/fonts/w.ttf"},
      {"/Users//a/./Fonts//", "/Users/a/Fonts;/Users/a/Fonts2/z.ttf;/Users/a/fonts/w.ttf"},
      {"/Users/a/Fonts/sub", "/Users/a/Fonts;/Users/a/Fonts/x.otf;/Users/a/Fonts2/z.ttf;/Users/a/fonts/w.ttf"},
      {"/Users/a/Font",
       "/Users/a/Fonts;/Users/a/Fonts/sub/y.ttf;/Users/a/Fonts/x.otf;/Users/a/Fonts2/z.ttf;"
       "/Users/a/fonts/w.ttf"},
      {"/", ""},
  };
  for (const auto& [folder, remaining] : cases) {
    SCOPED_TRACE(folder);
    TempDir dir;
    auto db = open_store(dir);
    std::vector<scanner::ScannedFile> files;
    for (const auto& p : rows) files.push_back(file_with(p, {}, 1, 1));
    ASSERT_TRUE(db.replace_file_cache(files));
    ASSERT_TRUE(db.remove_files_under(folder));
    // Rows come back in byte order: "/" sorts before "2", so the files inside Fonts precede
    // Fonts2, and capital letters precede small ones.
    EXPECT_EQ(query_store(db, "SELECT path FROM font_files ORDER BY path"), remaining);
  }
}

TEST(WatchedFolders, ListedOldestFirstThenByPathBytes) {
  TempDir dir;
  auto db = open_store(dir);
  // /b/same goes in before /B/same, so the reversed order expected below cannot come from the
  // order of insertion.
  for (const char* p : {"/z/early", "/b/same", "/B/same", "/a/late"}) ASSERT_TRUE(db.insert_watched_folder(p));
  // Sets the times by hand, since rows inserted in quick succession could not be told apart
  // reliably. The ELSE branch gives the two "same" folders one time, which leaves the path to
  // decide.
  exec_store(db,
             "UPDATE watched_folders SET added_at = CASE path WHEN '/z/early' THEN '2024-01-01 00:00:00' "
             "WHEN '/a/late' THEN '2024-01-01 00:00:02' ELSE '2024-01-01 00:00:01' END");
  auto folders = db.watched_folders();
  ASSERT_TRUE(folders);
  // At the shared time /B/same comes first because "B" (0x42) is a smaller byte than "b" (0x62).
  EXPECT_EQ(*folders, (std::vector<std::filesystem::path>{"/z/early", "/B/same", "/b/same", "/a/late"}));
}

TEST(WatchedFolders, AMovedFolderKeepsItsRowUnlessItsNewPathHasOne) {
  TempDir dir;
  auto db = open_store(dir);
  ASSERT_TRUE(db.insert_watched_folder("/a/fonts"));
  ASSERT_TRUE(db.insert_watched_folder("/b/fonts"));
  ASSERT_TRUE(db.set_watched_folder_bookmark("/a/fonts", std::vector<std::uint8_t>{1}));
  // A time no insert made now could produce, so finding it later proves that the row was updated
  // and not deleted and made anew.
  exec_store(db, "UPDATE watched_folders SET added_at = '2020-05-05 05:05:05' WHERE path = '/a/fonts'");
  const std::vector<std::uint8_t> fresh = {7, 8};
  // Both paths are given in an untidy form: the old one must still find its row, and the new one
  // must be stored as "/c/moved".
  ASSERT_TRUE(db.move_watched_folder("/a/fonts/", "/c//moved", fresh));
  EXPECT_EQ(query_store(db, "SELECT path, added_at, bookmark FROM watched_folders WHERE path = '/c/moved'"),
            "/c/moved|2020-05-05 05:05:05|x'0708'");
  // Without a bookmark for the new place: none, rather than the old place's.
  ASSERT_TRUE(db.move_watched_folder("/c/moved", "/d/moved", std::nullopt));
  // Finds the row by its old time and not by its path, which shows at once that the time survived
  // the second move.
  EXPECT_EQ(query_store(db, "SELECT path, bookmark IS NULL FROM watched_folders WHERE added_at LIKE '2020%'"),
            "/d/moved|1");
  // Onto a folder watched already: one row is left, that folder's.
  ASSERT_TRUE(db.move_watched_folder("/d/moved", "/b/fonts", fresh));
  // /b/fonts never had a bookmark, so NULL here shows that its own row was kept and that `fresh`
  // was not written into it.
  EXPECT_EQ(query_store(db, "SELECT path, bookmark IS NULL FROM watched_folders"), "/b/fonts|1");
}

TEST(WatchedFolders, InsertingAgainKeepsTheRowAndBookmarksOnlyTouchWatchedFolders) {
  TempDir dir;
  auto db = open_store(dir);
  ASSERT_TRUE(db.insert_watched_folder("/srv/fonts/"));
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(db.set_watched_folder_bookmark("/srv//fonts", bytes));
  exec_store(db, "UPDATE watched_folders SET added_at = '2020-05-05 05:05:05'");
  // The same folder without the trailing slash. A second row, or a new added_at, would show in the
  // query that follows.
  ASSERT_TRUE(db.insert_watched_folder("/srv/fonts"));
  EXPECT_EQ(query_store(db, "SELECT path, added_at, bookmark FROM watched_folders"),
            "/srv/fonts|2020-05-05 05:05:05|x'010203'");

  // A bookmark for a folder that is not watched creates nothing.
  ASSERT_TRUE(db.set_watched_folder_bookmark("/elsewhere", bytes));
  // The call for /elsewhere succeeded, yet the count is unchanged.
  EXPECT_EQ(query_store(db, "SELECT count(*) FROM watched_folders"), "1");

  // An empty bookmark is stored as an empty BLOB, not as NULL.
  ASSERT_TRUE(db.insert_watched_folder("/srv/other"));
  // An empty span made this way has a null data pointer, which SQLite's blob binding stores as
  // NULL. The checks below make sure that "empty bookmark" and "no bookmark" stay distinct.
  ASSERT_TRUE(db.set_watched_folder_bookmark("/srv/other", {}));
  auto pairs = db.watched_folder_bookmarks();
  ASSERT_TRUE(pairs);
  ASSERT_EQ(pairs->size(), 2u);
  // /srv/fonts comes first because its time was set back to 2020 above; /srv/other was added
  // afterwards with its own time.
  EXPECT_EQ((*pairs)[0], (WatchedFolderBookmark{"/srv/fonts", bytes}));
  EXPECT_EQ((*pairs)[1].path, "/srv/other");
  ASSERT_TRUE((*pairs)[1].bookmark.has_value());
  EXPECT_TRUE((*pairs)[1].bookmark->empty());

  ASSERT_TRUE(db.delete_watched_folder("/srv/fonts/"));
  // Removing a folder that was never watched succeeds and leaves the other row alone.
  ASSERT_TRUE(db.delete_watched_folder("/never/watched"));
  EXPECT_EQ(query_store(db, "SELECT path FROM watched_folders"), "/srv/other");
}

TEST(WatchedFolders, UnreadableRowsAreSkipped) {
  TempDir dir;
  auto db = open_store(dir);
  // The rows cover a NULL bookmark, a proper one, a path stored as a BLOB and a bookmark stored as
  // text. They are inserted directly because the LibraryDb methods bind paths as text and
  // bookmarks as bytes.
  exec_store(db, R"sql(
    INSERT INTO watched_folders VALUES ('/ok/none', '2024-01-01 00:00:00', NULL);
    INSERT INTO watched_folders VALUES ('/ok/bytes', '2024-01-01 00:00:01', x'ff');
    INSERT INTO watched_folders VALUES (x'2f626c6f62', '2024-01-01 00:00:02', NULL);
    INSERT INTO watched_folders VALUES ('/bad/bookmark', '2024-01-01 00:00:03', 'text, not bytes');
  )sql");
  auto folders = db.watched_folders();
  ASSERT_TRUE(folders);
  // /bad/bookmark is listed: this query does not read the bookmark column, so damage there must
  // not make the folder disappear.
  EXPECT_EQ(*folders, (std::vector<std::filesystem::path>{"/ok/none", "/ok/bytes", "/bad/bookmark"}));
  auto pairs = db.watched_folder_bookmarks();
  ASSERT_TRUE(pairs);
  // Here the bookmark is read too, so /bad/bookmark is left out, while the NULL of /ok/none is a
  // normal answer and stays.
  EXPECT_EQ(*pairs, (std::vector<WatchedFolderBookmark>{{"/ok/none", std::nullopt},
                                                        {"/ok/bytes", std::vector<std::uint8_t>{0xff}}}));
}

TEST(ActivationStates, RecordedFlagsReadBackAndBadRowsAreSkipped) {
  TempDir dir;
  auto db = open_store(dir);
  ASSERT_TRUE(db.set_activation_state("/f/a.ttf", true));
  // The double slash normalises to the path used in the next call, so that call replaces this row.
  ASSERT_TRUE(db.set_activation_state("/f//b.ttf", true));
  ASSERT_TRUE(db.set_activation_state("/f/b.ttf", false));  // replaces the row above
  exec_store(db, R"sql(
    INSERT INTO activation_state VALUES ('/f/seven.ttf', 7);
    INSERT INTO activation_state VALUES ('/f/word.ttf', 'yes');
    INSERT INTO activation_state VALUES (x'2f66', 1);
  )sql");
  EXPECT_EQ(query_store(db, "SELECT path, is_active FROM activation_state WHERE path = '/f/b.ttf'"), "/f/b.ttf|0");
  auto states = db.activation_states();
  ASSERT_TRUE(states);
  // 7 reads as true because any nonzero number does. The text flag and the BLOB path are skipped
  // without failing the listing.
  EXPECT_EQ(*states, (ActivationStates{{"/f/a.ttf", true}, {"/f/b.ttf", false}, {"/f/seven.ttf", true}}));
}

// A failure while stepping through a listing must come back as a database
// error, never as a shorter list. Each listing is run with an interrupt after
// n virtual-machine steps, for growing n, until it runs through.
TEST(Listings, AFailureWhileSteppingIsAnErrorNotAShortList) {
  TempDir dir;
  auto db = open_store(dir);
  std::vector<scanner::ScannedFile> files;
  // Twelve entries per table give the interrupt many places to strike between the first row and
  // the last, where a shortened list could arise.
  for (int i = 0; i < 12; ++i) {
    const std::string name = "/f/" + std::to_string(i) + ".ttf";
    files.push_back(file_with(name, {"F"}, i, 1));
    ASSERT_TRUE(db.insert_watched_folder("/w/" + std::to_string(i)));
    ASSERT_TRUE(db.set_watched_folder_bookmark("/w/" + std::to_string(i), std::vector<std::uint8_t>{1}));
    ASSERT_TRUE(db.set_activation_state(name, i % 2 == 0));
  }
  ASSERT_TRUE(db.replace_file_cache(files));
  // One collection with twelve members: its listing is measured by the members, which could be cut
  // short while the collection itself still appears.
  models::Collection c{Uuid::v4(), "C", {}, false};
  for (int i = 0; i < 12; ++i) c.font_ids.push_back(Uuid::v4());
  ASSERT_TRUE(db.insert_collection(c));
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(db.insert_smart_collection(
        {Uuid::v4(), "S" + std::to_string(i), true, {{models::SmartField::Family, models::SmartOp::Contains, "x"}}}));
  }

  // Each listing answers how many entries it found.
  struct Listing {
    // `label` names the listing in a failure message, `expected` is the full count after an
    // undisturbed run, and `run` reduces differing result types to a count or an error.
    const char* label;
    std::size_t expected;
    std::function<Result<std::size_t>()> run;
  };
  const std::vector<Listing> listings = {
      {"load_file_cache", 12,
       [&]() -> Result<std::size_t> {
         auto r = db.load_file_cache();
         if (!r) return fail(r.error());
         return r->size();
       }},
      {"watched_folders", 12,
       [&]() -> Result<std::size_t> {
         auto r = db.watched_folders();
         if (!r) return fail(r.error());
         return r->size();
       }},
      {"watched_folder_bookmarks", 12,
       [&]() -> Result<std::size_t> {
         auto r = db.watched_folder_bookmarks();
         if (!r) return fail(r.error());
         return r->size();
       }},
      {"activation_states", 12,
       [&]() -> Result<std::size_t> {
         auto r = db.activation_states();
         if (!r) return fail(r.error());
         return r->size();
       }},
      {"collections (members)", 12,
       [&]() -> Result<std::size_t> {
         auto r = db.collections();
         if (!r) return fail(r.error());
         // Anything but exactly one collection counts as 0, which cannot equal the expected 12.
         return r->size() == 1 ? (*r)[0].font_ids.size() : 0;
       }},
      {"smart_collections", 6,
       [&]() -> Result<std::size_t> {
         auto r = db.smart_collections();
         if (!r) return fail(r.error());
         return r->size();
       }},
  };
  for (const auto& listing : listings) {
    SCOPED_TRACE(listing.label);
    std::size_t failures = 0;
    // Starts with an interrupt after 0 steps and allows one more each round, so the break point
    // moves through the whole listing. The loop has no end condition of its own; it stops at the
    // first run that the interrupt did not reach.
    for (std::uint64_t n = 0;; ++n) {
      // Bounds the loop, so a listing that keeps being interrupted fails the test instead of
      // hanging it.
      ASSERT_LT(n, 100'000u) << "never ran through";
      // Made anew inside the loop, so each run has its own limit and the previous one has ended.
      testkit::InterruptAfter interrupt(db, n);
      auto r = listing.run();
      // Not fired means the listing needed no more than the allowed steps, so this run has to be
      // complete and correct.
      if (!interrupt.fired()) {
        ASSERT_TRUE(r) << r.error().display();
        EXPECT_EQ(*r, listing.expected);
        break;
      }
      ASSERT_FALSE(r) << "interrupted after " << n << " steps but answered " << *r << " entries";
      EXPECT_EQ(r.error().kind(), CoreError::Kind::Database);
      // The code confirms that the injected interrupt caused the error and that it reached the
      // caller unchanged.
      EXPECT_EQ(r.error().database_error().code, SQLITE_INTERRUPT);
      ++failures;
    }
    // Without at least one interrupted run the loop would have shown nothing about failures, so
    // that must not pass.
    EXPECT_GT(failures, 0u);
  }
}

}  // namespace
}  // namespace lumvex::db
