// Library changes that write several rows: a store failure at any point of
// one leaves the store and the library exactly as they were before it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/db/testing/store_fixture.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/library/testing/library_rig.h"

namespace lumvex::library {
namespace {

namespace fs = std::filesystem;
using testkit::LibraryRig;
using testkit::make_file;

// Ids of faces that need not exist: collections hold any face id.
Uuid face(const char* name) { return models::face_id(fs::path("/f") / name, 0); }

struct Change {
  std::string name;
  // Opens the library in the state before the change.
  std::function<Result<Library>(LibraryRig&)> open;
  std::function<Result<void>(LibraryRig&, Library&)> run;
  // What the change touches, read from the store's file on a connection of
  // its own (so only what was committed counts) and from the library.
  std::function<std::string(LibraryRig&, Library&)> state;
  // The change reads the store again after its one write (and fails when
  // that read does): a failure may then also leave the whole change.
  bool reads_after_writing = false;
};

// The rows of a query, the rig's temporary folder written as "<tmp>" so
// that two rigs in the same state read alike.
std::string rows(const LibraryRig& rig, std::string_view sql) {
  std::string out = db::testkit::query_file(rig.data_dir / "library.sqlite", sql);
  const std::string tmp = rig.tmp.path().native();
  for (std::size_t at = out.find(tmp); at != std::string::npos; at = out.find(tmp, at))
    out.replace(at, tmp.size(), "<tmp>");
  return out;
}

std::string families(const Library& lib) {
  std::string out;
  for (const models::Font& f : lib.fonts()) out += f.family + (f.is_active ? "+" : "-") + " ";
  return out;
}

std::vector<Change> changes() {
  std::vector<Change> out;
  const std::string members = "SELECT font_id, position FROM collection_fonts ORDER BY position";
  // The collection made when the library opens, for the change to name.
  auto made = std::make_shared<Uuid>();
  out.push_back({"add_to_collection",
                 [made](LibraryRig& rig) -> Result<Library> {
                   auto lib = rig.open();
                   if (!lib) return lib;
                   auto c = lib->create_collection("Set", std::vector<Uuid>{face("a")});
                   if (!c) return fail(c.error());
                   *made = c->id;
                   return lib;
                 },
                 [made](LibraryRig&, Library& lib) {
                   return lib.add_to_collection(*made, std::vector<Uuid>{face("b"), face("c"), face("d")});
                 },
                 [members](LibraryRig& rig, Library&) { return rows(rig, members); }});
  out.push_back({"remove_from_collection",
                 [made](LibraryRig& rig) -> Result<Library> {
                   auto lib = rig.open();
                   if (!lib) return lib;
                   const std::vector<Uuid> all = {face("a"), face("b"), face("c"), face("d")};
                   auto c = lib->create_collection("Set", all);
                   if (!c) return fail(c.error());
                   *made = c->id;
                   return lib;
                 },
                 [made](LibraryRig&, Library& lib) {
                   return lib.remove_from_collection(*made, std::vector<Uuid>{face("b"), face("c"), face("d")});
                 },
                 [members](LibraryRig& rig, Library&) { return rows(rig, members); }});
  out.push_back({"create_collection", [](LibraryRig& rig) { return rig.open(); },
                 [](LibraryRig&, Library& lib) -> Result<void> {
                   auto c = lib.create_collection("New", std::vector<Uuid>{face("a"), face("b"), face("c")});
                   if (!c) return fail(c.error());
                   return {};
                 },
                 [members](LibraryRig& rig, Library&) {
                   return rows(rig, "SELECT name FROM collections") + " / " + rows(rig, members);
                 }});

  // A watched folder with its files beside a file of the user's font folder;
  // with `inner_watched`, the folder inside it is watched too.
  auto open_watched = [](bool inner_watched) {
    return [inner_watched](LibraryRig& rig) {
      const fs::path w = rig.home / "W";
      testkit::make_dir(w / "inner");
      std::vector<fs::path> watched = {w};
      if (inner_watched) watched.push_back(w / "inner");
      return rig.open({make_file(w / "a.ttf", {"A"}), make_file(w / "b.ttf", {"B"}),
                       make_file(w / "inner/c.ttf", {"C"}), make_file(rig.user_fonts / "u.ttf", {"U"})},
                      watched);
    };
  };
  auto watched_state = [](LibraryRig& rig, Library& lib) {
    return rows(rig, "SELECT path FROM watched_folders ORDER BY path") + " / " +
           rows(rig, "SELECT path FROM font_files ORDER BY path") + " / " + families(lib) + " / " +
           (lib.has_watched_access(rig.home / "W") ? "access" : "no access");
  };
  auto remove_w = [](LibraryRig& rig, Library& lib) { return lib.remove_watched_folder(rig.home / "W"); };
  out.push_back({"remove_watched_folder with every file below it", open_watched(false), remove_w, watched_state});
  out.push_back({"remove_watched_folder keeping the files of a watched folder inside it", open_watched(true), remove_w,
                 watched_state});
  out.push_back(
      {"add_watched_folder with its bookmark",
       [](LibraryRig& rig) {
         testkit::make_dir(rig.home / "New");
         return rig.open();
       },
       [](LibraryRig& rig, Library& lib) { return lib.add_watched_folder(rig.home / "New"); },
       [](LibraryRig& rig, Library&) { return rows(rig, "SELECT path, bookmark IS NOT NULL FROM watched_folders"); }});
  out.push_back({"set_active recording the states of an activator that cannot tell",
                 [](LibraryRig& rig) {
                   rig.activator.set_can_report(false);
                   return rig.open({make_file(rig.user_fonts / "a.ttf", {"A"}),
                                    make_file(rig.user_fonts / "b.ttf", {"B"}),
                                    make_file(rig.user_fonts / "c.ttf", {"C"})});
                 },
                 [](LibraryRig&, Library& lib) -> Result<void> {
                   std::vector<Uuid> ids;
                   for (const models::Font& f : lib.fonts()) ids.push_back(f.id);
                   auto report = lib.set_active(ids, false);
                   if (!report) return fail(report.error());
                   return {};
                 },
                 [](LibraryRig& rig, Library&) {
                   return rows(rig, "SELECT path, is_active FROM activation_state ORDER BY path");
                 },
                 /*reads_after_writing=*/true});
  return out;
}

TEST(LibraryChanges, AStoreFailureAtAnyPointLeavesNothingHalfWritten) {
  for (const Change& change : changes()) {
    SCOPED_TRACE(change.name);
    std::string before, after;
    {
      LibraryRig rig;
      auto lib = change.open(rig);
      ASSERT_TRUE(lib.has_value()) << lib.error().display();
      before = change.state(rig, *lib);
      auto done = change.run(rig, *lib);
      ASSERT_TRUE(done.has_value()) << done.error().display();
      after = change.state(rig, *lib);
      ASSERT_NE(before, after) << "the change changes something";
    }
    // Fail the store at every point of the change in turn, until it runs
    // through: each statement refused before it runs, then each instruction
    // of every statement interrupted. A failure leaves everything as it was,
    // so the next point is tried on the same library.
    std::size_t failures = 0;
    for (const bool interrupting : {false, true}) {
      std::unique_ptr<LibraryRig> rig;
      std::optional<Library> lib;
      for (std::uint64_t n = 0;; ++n) {
        ASSERT_LT(n, 100'000u) << "never ran through";
        if (!lib) {
          rig = std::make_unique<LibraryRig>();
          auto opened = change.open(*rig);
          ASSERT_TRUE(opened.has_value()) << opened.error().display();
          lib.emplace(std::move(*opened));
        }
        Result<void> done;
        bool fired = false;
        if (interrupting) {
          db::testkit::InterruptOnce interrupt(lib->db(), n);
          done = change.run(*rig, *lib);
          fired = interrupt.fired();
        } else {
          db::testkit::RefuseOnce refuse(lib->db(), n);
          done = change.run(*rig, *lib);
          fired = refuse.fired();
        }
        const std::string where = (interrupting ? "interrupted at " : "refused at ") + std::to_string(n);
        if (!fired) {
          ASSERT_TRUE(done.has_value()) << done.error().display();
          EXPECT_EQ(change.state(*rig, *lib), after);
          break;
        }
        ASSERT_FALSE(done.has_value()) << where << " but reported success";
        EXPECT_EQ(done.error().kind(), CoreError::Kind::Database) << where;
        EXPECT_FALSE(lib->db().connection().in_transaction()) << where;
        const std::string state = change.state(*rig, *lib);
        if (change.reads_after_writing && state == after) {
          lib.reset();  // whole, but done: start again from the state before
          continue;
        }
        ASSERT_EQ(state, before) << where;
        ++failures;
      }
    }
    EXPECT_GT(failures, 1u);
  }
}

}  // namespace
}  // namespace lumvex::library
