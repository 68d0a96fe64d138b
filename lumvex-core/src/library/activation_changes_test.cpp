#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/library/testing/library_rig.h"

namespace lumvex::library {
namespace {

using activation::testkit::ActivatorCall;
using activation::testkit::ActivatorOp;
using paths::PathSet;
using testkit::FaceOptions;
using testkit::LibraryRig;
using testkit::make_file;

// Files of the cases below, all under the rig's user font folder:
//   coll.ttc  five faces of family "Coll" (a collection)
//   one.ttf   "One"
//   two.ttf   "Two"
//   dup1.ttf, dup2.ttf  "Dup" each; dup3.ttf "Dup", mid.ttf "Mid"
//   sys1.ttf  four faces of the protected family "Sys"
//   sys2.ttf  the protected family "Other Sys"
struct World {
  // Declared before dir, which is initialised from it.
  LibraryRig rig;
  std::filesystem::path dir = rig.user_fonts;

  std::filesystem::path file(std::string_view name) const { return dir / name; }

  // Nine files with 16 faces in all: 5 in coll.ttc, 4 in sys1.ttf and one in each of the other
  // seven.
  std::vector<scanner::ScannedFile> files() const {
    FaceOptions protect;
    protect.is_protected = true;
    return {
        make_file(file("coll.ttc"), {"Coll", "Coll", "Coll", "Coll", "Coll"}),
        make_file(file("one.ttf"), {"One"}),
        make_file(file("two.ttf"), {"Two"}),
        make_file(file("dup1.ttf"), {"Dup"}),
        make_file(file("dup2.ttf"), {"Dup"}),
        make_file(file("dup3.ttf"), {"Dup"}),
        make_file(file("mid.ttf"), {"Mid"}),
        make_file(file("sys1.ttf"), {"Sys", "Sys", "Sys", "Sys"}, protect),
        make_file(file("sys2.ttf"), {"Other Sys"}, protect),
    };
  }
};

// A face id is worked out from file path and index, so tests can name a face without looking it up
// in the library. Index 0 suits the files with a single face.
Uuid id(const std::filesystem::path& file, std::uint32_t index = 0) { return models::face_id(file, index); }

// Texts such as "coll.ttc#2" leave the folder out, so reports from two separate rigs can be
// compared.
std::vector<std::string> ids_text(const std::vector<models::Font>& fonts) {
  std::vector<std::string> out;
  for (const models::Font& f : fonts) out.push_back(f.path.filename().string() + "#" + std::to_string(f.face_index));
  return out;
}

// Runs each row twice, in fresh Worlds: once through the bulk request and once with one call per
// file, and expects the same outcome.
TEST(SetActive, Cases) {
  struct Case {
    std::string name;
    std::vector<std::string> initially_active;  // file names; the rest start inactive
    std::vector<std::pair<std::string, std::uint32_t>> ids;
    bool active;
    // The reason appears in the expected failure after the family name: "gone" for dup1.ttf
    // becomes "Dup: gone".
    std::vector<std::pair<std::string, std::string>> failing;  // file name, reason of its failing call
    std::vector<std::string> expected_fonts;
    std::vector<std::string> expected_failures;
    // One entry per file, however many of its faces were asked for; failing calls are listed too,
    // refused files are not.
    std::vector<std::string> expected_calls;  // file names, in call order
  };
  const std::string all[] = {"coll.ttc", "one.ttf", "two.ttf",  "dup1.ttf", "dup2.ttf",
                             "dup3.ttf", "mid.ttf", "sys1.ttf", "sys2.ttf"};
  const std::vector<std::string> everything(std::begin(all), std::end(all));
  // Expected fonts and calls follow the library's face list, not the order of the ids: asking for
  // two.ttf and then one.ttf gives one.ttf first. Refusals follow it too, which is why "Other Sys"
  // (sys2.ttf) comes before "Sys" (sys1.ttf). Faces already in the wanted state make no target, so
  // "activate what is active" has an empty report. Only neighbouring equal failures merge: gone,
  // gone, gone becomes one text, while gone, unreadable, gone stays three.
  const std::vector<Case> cases = {
      {"empty id list", everything, {}, false, {}, {}, {}, {}},
      {"activate what is active", everything, {{"one.ttf", 0}, {"coll.ttc", 3}}, true, {}, {}, {}, {}},
      {"one protected family refused once",
       everything,
       {{"sys1.ttf", 0}, {"sys1.ttf", 1}, {"sys1.ttf", 2}, {"sys1.ttf", 3}},
       false,
       {},
       {},
       {"Sys is a protected system font"},
       {}},
      {"two protected families, refusals before failures",
       everything,
       {{"one.ttf", 0}, {"sys1.ttf", 0}, {"sys2.ttf", 0}},
       false,
       {{"one.ttf", "Font file does not exist"}},
       {"one.ttf#0"},
       {"Other Sys is a protected system font", "Sys is a protected system font", "One: Font file does not exist"},
       {"one.ttf"}},
      {"one call per collection file, all faces answered",
       everything,
       {{"coll.ttc", 2}},
       false,
       {},
       {"coll.ttc#0", "coll.ttc#1", "coll.ttc#2", "coll.ttc#3", "coll.ttc#4"},
       {},
       {"coll.ttc"}},
      {"a failing file is answered unchanged",
       everything,
       {{"two.ttf", 0}, {"one.ttf", 0}},
       false,
       {{"two.ttf", "Font file does not exist"}},
       {"one.ttf#0", "two.ttf#0"},
       {"Two: Font file does not exist"},
       {"one.ttf", "two.ttf"}},
      {"repeated ids count once",
       everything,
       {{"one.ttf", 0}, {"one.ttf", 0}, {"coll.ttc", 1}, {"coll.ttc", 1}},
       false,
       {},
       {"coll.ttc#0", "coll.ttc#1", "coll.ttc#2", "coll.ttc#3", "coll.ttc#4", "one.ttf#0"},
       {},
       {"coll.ttc", "one.ttf"}},
      {"neighbouring equal texts dropped",
       {"sys1.ttf", "sys2.ttf"},
       {{"dup1.ttf", 0}, {"dup2.ttf", 0}, {"dup3.ttf", 0}},
       true,
       {{"dup1.ttf", "gone"}, {"dup2.ttf", "gone"}, {"dup3.ttf", "gone"}},
       {"dup1.ttf#0", "dup2.ttf#0", "dup3.ttf#0"},
       {"Dup: gone"},
       {"dup1.ttf", "dup2.ttf", "dup3.ttf"}},
      {"equal texts apart stay",
       {"sys1.ttf", "sys2.ttf"},
       {{"dup3.ttf", 0}, {"dup2.ttf", 0}, {"dup1.ttf", 0}},
       true,
       {{"dup1.ttf", "gone"}, {"dup2.ttf", "unreadable"}, {"dup3.ttf", "gone"}},
       {"dup1.ttf#0", "dup2.ttf#0", "dup3.ttf#0"},
       {"Dup: gone", "Dup: unreadable", "Dup: gone"},
       {"dup1.ttf", "dup2.ttf", "dup3.ttf"}},
      {"activation of inactive files",
       {"sys1.ttf", "sys2.ttf"},
       {{"two.ttf", 0}, {"coll.ttc", 0}},
       true,
       {},
       {"coll.ttc#0", "coll.ttc#1", "coll.ttc#2", "coll.ttc#3", "coll.ttc#4", "two.ttf#0"},
       {},
       {"coll.ttc", "two.ttf"}},
  };

  for (const Case& c : cases) {
    World s;
    // Done before open(), so the library starts from these states. Each row has both sys files
    // active here, and the face count checked further down includes them.
    for (const std::string& name : c.initially_active) s.rig.activator.add_available(s.file(name));
    for (const auto& [name, reason] : c.failing) {
      // The failure is set for the operation this row uses; the other operation is left as it was.
      s.rig.activator.fail_on(c.active ? ActivatorOp::Activate : ActivatorOp::Deactivate, s.file(name), reason);
    }
    auto lib = s.rig.open(s.files());
    ASSERT_TRUE(lib.has_value()) << c.name << ": " << lib.error().display();
    // Taken before the change, for rows that must leave the library as it was.
    const auto summary_before = lib->summary();
    // Opening the library may already have asked the activator something; only calls made by
    // set_active should count below.
    s.rig.activator.clear_calls();

    std::vector<Uuid> ids;
    for (const auto& [name, index] : c.ids) ids.push_back(id(s.file(name), index));
    auto report = lib->set_active(ids, c.active);
    ASSERT_TRUE(report.has_value()) << c.name << ": " << report.error().display();

    EXPECT_EQ(ids_text(report->fonts), c.expected_fonts) << c.name;
    EXPECT_EQ(report->failures, c.expected_failures) << c.name;
    EXPECT_EQ(report->summary, lib->summary()) << c.name;

    std::vector<std::string> called;
    for (const ActivatorCall& call : s.rig.activator.calls()) {
      // These are questions, not changes: set_active asks what is available to learn whether the
      // activator can report at all.
      if (call.op == ActivatorOp::AvailableFontPaths) continue;
      EXPECT_EQ(call.op, c.active ? ActivatorOp::Activate : ActivatorOp::Deactivate) << c.name;
      // set_active passes false for this flag when it activates, so the change is meant to outlast
      // the session.
      EXPECT_FALSE(call.session_only) << c.name;
      called.push_back(call.path.filename().string());
    }
    EXPECT_EQ(called, c.expected_calls) << c.name;
    // All of it in one bulk request, and none without a target.
    const auto bulk = s.rig.activator.bulk_calls();
    // A row without expected calls must not even send an empty bulk request. ASSERT is used
    // because bulk[0] is read next.
    ASSERT_EQ(bulk.size(), c.expected_calls.empty() ? 0u : 1u) << c.name;
    if (!bulk.empty()) {
      std::vector<std::string> bulk_paths;
      for (const auto& p : bulk[0].paths) bulk_paths.push_back(p.filename().string());
      EXPECT_EQ(bulk_paths, c.expected_calls) << c.name;
    }

    // Every answered face is in the state the activator now reports, and the
    // face list agrees with it.
    for (const models::Font& f : report->fonts) {
      // A failed file keeps its old state: when switching one.ttf off fails, its face must still
      // be active in the report, in the activator and in the list.
      EXPECT_EQ(f.is_active, s.rig.activator.is_available(f.path)) << c.name << " " << f.path;
      ASSERT_NE(lib->font(f.id), nullptr);
      EXPECT_EQ(lib->font(f.id)->is_active, f.is_active) << c.name;
    }
    if (c.expected_calls.empty()) {
      EXPECT_EQ(lib->summary(), summary_before) << c.name;
    }
    // The list keeps its members: protected faces stay listed.
    EXPECT_EQ(lib->fonts().size(), 16u) << c.name;

    // One call per file instead of the bulk request: the same report, the
    // same calls and the same state left behind.
    World one;
    // Makes the rig pass on one call per path; the empty bulk_calls() checked below shows that
    // this path was really taken.
    one.rig.one_call_per_path = true;
    for (const std::string& name : c.initially_active) one.rig.activator.add_available(one.file(name));
    for (const auto& [name, reason] : c.failing) {
      one.rig.activator.fail_on(c.active ? ActivatorOp::Activate : ActivatorOp::Deactivate, one.file(name), reason);
    }
    auto one_lib = one.rig.open(one.files());
    ASSERT_TRUE(one_lib.has_value()) << c.name;
    one.rig.activator.clear_calls();
    std::vector<Uuid> one_ids;
    for (const auto& [name, index] : c.ids) one_ids.push_back(id(one.file(name), index));
    auto one_report = one_lib->set_active(one_ids, c.active);
    ASSERT_TRUE(one_report.has_value()) << c.name;
    EXPECT_TRUE(one.rig.activator.bulk_calls().empty()) << c.name;
    // The two Worlds are separate, so faces are compared by file name and index rather than by id.
    EXPECT_EQ(ids_text(one_report->fonts), ids_text(report->fonts)) << c.name;
    std::vector<bool> states, one_states;
    // The states line up by position, since the comparison above has shown both reports list the
    // same faces in the same order.
    for (const models::Font& f : report->fonts) states.push_back(f.is_active);
    for (const models::Font& f : one_report->fonts) one_states.push_back(f.is_active);
    EXPECT_EQ(one_states, states) << c.name;
    EXPECT_EQ(one_report->failures, report->failures) << c.name;
    EXPECT_EQ(one_report->summary, report->summary) << c.name;
    std::vector<std::string> one_called;
    for (const ActivatorCall& call : one.rig.activator.calls()) {
      if (call.op != ActivatorOp::AvailableFontPaths) one_called.push_back(call.path.filename().string());
    }
    EXPECT_EQ(one_called, called) << c.name;
    // Sets of file names compare what is left active without depending on order or folder.
    std::set<std::string> left, one_left;
    for (const auto& p : s.rig.activator.available()) left.insert(p.filename().string());
    for (const auto& p : one.rig.activator.available()) one_left.insert(p.filename().string());
    EXPECT_EQ(one_left, left) << c.name;
  }
}

// With an activator that keeps a record of its own that others can edit,
// the store mirrors that record at each opening and records every change;
// when the record is damaged, the next opening switches off again what the
// store holds (files gone since are passed over, refusals are told) and the
// snapshot says where the damaged record went. An activator without such a
// record leaves the store alone.
TEST(SetActive, AnEditableRecordIsMirroredInTheStoreAndRebuiltFromIt) {
  World s;
  for (const char* name : {"one.ttf", "two.ttf", "mid.ttf", "dup1.ttf"}) {
    std::ofstream(s.file(name)) << "font";
    s.rig.activator.add_available(s.file(name));
  }
  s.rig.activator.set_available({s.file("one.ttf"), s.file("mid.ttf"), s.file("dup1.ttf")});
  s.rig.activator.set_editable_record(PathSet{s.file("two.ttf")});  // switched off before the store kept states
  {
    auto store = s.rig.store();
    ASSERT_TRUE(store.set_activation_state(s.file("mid.ttf"), false).has_value());  // on again by hand since
  }
  auto states = [&] {
    auto got = s.rig.store().activation_states();
    EXPECT_TRUE(got.has_value());
    std::set<std::string> off;
    for (const auto& [path, active] : got.value_or(db::ActivationStates{})) {
      if (!active) off.insert(std::filesystem::path(path).filename().string());
    }
    return off;
  };
  {
    auto lib = s.rig.open(s.files());
    ASSERT_TRUE(lib.has_value()) << lib.error().display();
    EXPECT_EQ(states(), (std::set<std::string>{"two.ttf"}));
    EXPECT_EQ(lib->snapshot()->activation_recovery, std::nullopt);
    const std::vector<Uuid> ids = {id(s.file("one.ttf")), id(s.file("dup1.ttf"))};
    ASSERT_TRUE(lib->set_active(ids, false).has_value());
    EXPECT_EQ(states(), (std::set<std::string>{"dup1.ttf", "one.ttf", "two.ttf"}));
  }

  // Damaged: fontconfig then offers every file again.
  s.rig.activator.damage_record("/conf.d/80-lumvex.conf.damaged-1");
  for (const char* name : {"one.ttf", "two.ttf", "dup1.ttf"}) s.rig.activator.add_available(s.file(name));
  std::filesystem::remove(s.file("dup1.ttf"));
  s.rig.activator.fail_on(ActivatorOp::Deactivate, s.file("two.ttf"), "refused");
  auto lib = s.rig.open(s.files());
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  const auto recovery = lib->snapshot()->activation_recovery;
  ASSERT_TRUE(recovery.has_value());
  EXPECT_EQ(*recovery, (models::ActivationRecovery{"/conf.d/80-lumvex.conf.damaged-1", 1, {"two.ttf: refused"}}));
  EXPECT_FALSE(lib->font(id(s.file("one.ttf")))->is_active);
  EXPECT_TRUE(lib->font(id(s.file("two.ttf")))->is_active);
  EXPECT_EQ(s.rig.activator.switched_off_paths(), std::optional<PathSet>(PathSet{s.file("one.ttf")}));

  // Without such a record nothing is written to the store.
  World plain;
  plain.rig.activator.set_available({plain.file("one.ttf")});
  auto plain_lib = plain.rig.open(plain.files());
  ASSERT_TRUE(plain_lib.has_value());
  const Uuid one = id(plain.file("one.ttf"));
  ASSERT_TRUE(plain_lib->set_active(std::span<const Uuid>(&one, 1), false).has_value());
  auto plain_states = plain_lib->db().activation_states();
  ASSERT_TRUE(plain_states.has_value());
  EXPECT_TRUE(plain_states->empty());
}

// With an activator that cannot tell what is available, the change is
// recorded in the store, and an inactive protected face may be switched on.
TEST(SetActive, RecordsStatesWhenTheActivatorCannotReport) {
  World s;
  s.rig.activator.set_can_report(false);
  {
    // The block ends this store handle before the library is opened on the same rig.
    auto store = s.rig.store();
    // Only sys2.ttf gets a record. one.ttf has none and must count as active, or the later call to
    // switch it off would skip it and report no font.
    ASSERT_TRUE(store.set_activation_state(s.file("sys2.ttf"), false).has_value());
  }
  auto lib = s.rig.open(s.files());
  ASSERT_TRUE(lib.has_value());
  ASSERT_NE(lib->font(id(s.file("sys2.ttf"))), nullptr);  // listed although inactive and protected
  EXPECT_FALSE(lib->font(id(s.file("sys2.ttf")))->is_active);

  // Protection is checked only when switching off, so this request is not refused.
  auto on = lib->set_active(std::vector<Uuid>{id(s.file("sys2.ttf"))}, true);
  ASSERT_TRUE(on.has_value());
  EXPECT_TRUE(on->failures.empty());
  ASSERT_EQ(on->fonts.size(), 1u);
  // The activator cannot tell, so the new state must have come back from the store when set_active
  // refreshed its faces.
  EXPECT_TRUE(on->fonts[0].is_active);

  auto off = lib->set_active(std::vector<Uuid>{id(s.file("one.ttf"))}, false);
  ASSERT_TRUE(off.has_value());
  ASSERT_EQ(off->fonts.size(), 1u);
  EXPECT_FALSE(off->fonts[0].is_active);

  auto states = lib->db().activation_states();
  ASSERT_TRUE(states.has_value());
  // Two records and no more: the one for sys2.ttf has changed from false to true, one.ttf has
  // gained its own, and files that were not switched have none.
  EXPECT_EQ(*states, (db::ActivationStates{{db::stored_path_text(s.file("one.ttf")), false},
                                           {db::stored_path_text(s.file("sys2.ttf")), true}}));
}

// With an activator that cannot report, the new states of all switched
// files are recorded together after the one bulk call: a store failure on
// any of them records none and fails the whole call; the switches already
// made stay in effect.
TEST(SetActive, AStoreFailureWhileRecordingEndsTheCallAndRecordsNothing) {
  World s;
  s.rig.activator.set_can_report(false);
  // Made available so that the last check can tell that the activator really switched one.ttf off.
  for (const char* name : {"one.ttf", "two.ttf", "mid.ttf"}) s.rig.activator.add_available(s.file(name));
  auto lib = s.rig.open(s.files());
  ASSERT_TRUE(lib.has_value()) << lib.error().display();
  // The trigger refuses only the row for two.ttf, which is last in the bulk order. RAISE(ABORT)
  // undoes just the failing statement and leaves a surrounding transaction open, so rows accepted
  // earlier vanish only if the store rolls back itself.
  ASSERT_TRUE(lib->db()
                  .connection()
                  .exec(("CREATE TRIGGER refuse BEFORE INSERT ON activation_state WHEN NEW.path = '" +
                         db::stored_path_text(s.file("two.ttf")) + "' BEGIN SELECT RAISE(ABORT, 'state refused'); END")
                            .c_str())
                  .has_value());
  s.rig.activator.clear_calls();

  const std::vector<Uuid> ids = {id(s.file("one.ttf")), id(s.file("two.ttf")), id(s.file("mid.ttf"))};
  auto report = lib->set_active(ids, false);
  ASSERT_FALSE(report.has_value());
  EXPECT_EQ(report.error().display(), "Database error: state refused");
  // A transaction left open here would also catch later, unrelated writes on this connection.
  EXPECT_FALSE(lib->db().connection().in_transaction());
  auto states = lib->db().activation_states();
  ASSERT_TRUE(states.has_value());
  EXPECT_TRUE(states->empty()) << "no state is recorded when one cannot be";
  ASSERT_EQ(s.rig.activator.bulk_calls().size(), 1u);
  // The order is that of the face list (families Mid, One, Two), although the ids were given as
  // one, two, mid.
  EXPECT_EQ(s.rig.activator.bulk_calls()[0].paths,
            (std::vector<std::filesystem::path>{s.file("mid.ttf"), s.file("one.ttf"), s.file("two.ttf")}));
  // The failed recording does not switch the file back on.
  EXPECT_FALSE(s.rig.activator.is_available(s.file("one.ttf")));
}

}  // namespace
}  // namespace lumvex::library
