// The library and rescan commands, the poisoned library lock, the texts of
// blocking work that does not complete, and a dispatcher that never waits.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include "app/commands/testing/command_rig.h"
#include "app/commands/testing/steered_reader.h"
#include "lumvex-core/models/font.h"

namespace lumvex::commands {
namespace {

using namespace std::chrono_literals;
using testkit::CommandRig;
using testkit::field;
using testkit::parse_answer;
using testkit::RigOptions;
using testkit::SteeredReader;
using testkit::eventually;
namespace lt = library::testkit;

// Keeps the order of the answer and any duplicates, so comparing with a list checks sorting and
// face count as well as names.
std::vector<std::string> families_of(const shell::Answer& snapshot) {
  std::vector<std::string> out;
  for (const json::Value& f : field(parse_answer(snapshot), "fonts").items()) out.push_back(field(f, "family").as_string());
  return out;
}

// The default runtime has room for several blocking tasks, so a scan held at the reader's gate
// leaves the other commands free to run. The shutdown test passes a cap of 1 to get the opposite.
RigOptions with_reader(const SteeredReader& reader, shell::Runtime::Options runtime = {.workers = 4, .blocking_cap = 64}) {
  RigOptions o;
  o.scan = reader.options();
  o.runtime = runtime;
  return o;
}

TEST(LibraryCommands, SnapshotAndSummaryOfTheLibrary) {
  CommandRig empty;
  const json::Value summary = parse_answer(empty.call("get_library_summary"));
  for (const char* key : {"total_fonts", "total_families", "active_fonts", "inactive_fonts", "variable_fonts"}) {
    EXPECT_EQ(field(summary, key).as_uint(), 0u) << key;
  }
  EXPECT_EQ(field(summary, "estimated_memory_saved_mb").as_double(), 0.0);

  CommandRig rig(testkit::with_files([](const lt::LibraryRig& r) {
    // b.ttf is listed first and a.ttc carries two faces of one family. The expected list thus
    // shows Alpha ahead of Beta and one entry per face.
    return std::vector{lt::make_file(r.user_fonts / "b.ttf", {"Beta"}), lt::make_file(r.user_fonts / "a.ttc", {"Alpha", "Alpha"})};
  }));
  const shell::Answer snapshot = rig.call("load_library");
  EXPECT_EQ(families_of(snapshot), (std::vector<std::string>{"Alpha", "Alpha", "Beta"}));
  // This holds the library lock until the test ends. A library command called through the rig from
  // here on would wait for it forever, so the snapshot was fetched beforehand.
  auto lib = rig.state().lock();
  ASSERT_TRUE(lib.has_value());
  EXPECT_EQ(snapshot.text, json::to_string((*lib)->snapshot().value()).value()) << "the library's own snapshot, as JSON";
  const json::Value s = field(parse_answer(snapshot), "summary");
  // Two families but three active fonts: the two Alpha faces share a family and count separately
  // as fonts.
  EXPECT_EQ(field(s, "total_families").as_uint(), 2u);
  EXPECT_EQ(field(s, "active_fonts").as_uint(), 3u);
}

TEST(LibraryCommands, SecondRescanDuringTheFirstAnswersTheCurrentSnapshotAtOnce) {
  SteeredReader reader;
  // The gate must be closed before the rescan is sent, or the scan could run through before the
  // test looks at it.
  reader.gate();
  CommandRig rig(with_reader(reader));
  lumvex::testkit::write_file(rig.lib().user_fonts / "First.ttf", "not read by the real reader");

  shell::testkit::TestReply first = rig.send("rescan_library");
  // Once the reader has been entered, scan_once has taken its plan, released the library lock and
  // started the walk. The flag was set before that, so checking it next is not a race.
  ASSERT_TRUE(reader.wait_entered());
  EXPECT_TRUE(rig.state().scan_in_progress.load());

  // The library is not held while the scan runs: every other command, a
  // second rescan included, answers meanwhile.
  const shell::Answer second = rig.call("rescan_library");
  // This rescan finds the flag already set and returns current_snapshot without scanning, which is
  // why it can answer while the gate is closed.
  EXPECT_EQ(second.kind, shell::Answer::Kind::Json) << second.text;
  EXPECT_TRUE(families_of(second).empty()) << "the snapshot from before the running scan";
  EXPECT_EQ(rig.call("get_library_summary").kind, shell::Answer::Kind::Json);
  EXPECT_EQ(rig.call("set_fonts_active", R"({"fontIds":[],"active":true})").kind, shell::Answer::Kind::Json);
  EXPECT_EQ(rig.call("create_collection", R"({"name":"During"})").kind, shell::Answer::Kind::Json);
  // The early return comes before a ScanFlagGuard exists. If the second rescan cleared the flag, a
  // further one could start a scan beside the first.
  EXPECT_TRUE(rig.state().scan_in_progress.load()) << "the second rescan leaves the flag to the first";
  EXPECT_FALSE(first.answer().has_value());

  reader.release();
  const auto done = first.wait();
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(families_of(*done), std::vector<std::string>{"First"});
  // The guard is destroyed before rescan returns its result, so the flag is already down when the
  // answer arrives.
  EXPECT_FALSE(rig.state().scan_in_progress.load());
  EXPECT_EQ(reader.s->reads.load(), 1);

  // A third rescan scans again: the new file is read, the old one reused.
  lumvex::testkit::write_file(rig.lib().user_fonts / "Second.ttf", "x");
  const shell::Answer third = rig.call("rescan_library");
  EXPECT_EQ(families_of(third), (std::vector<std::string>{"First", "Second"}));
  // The count goes from 1 to 2, not 3: the stamp kept for First.ttf spares it a second read.
  EXPECT_EQ(reader.s->reads.load(), 2);
}

// A scan that fails as a whole makes scan_once throw instead of returning a failure, so the answer
// carries the text for a task that ended by an exception, not a plain library error.
TEST(LibraryCommands, ScanFailingAsAWholeAnswersThePanicTextAndChangesNothing) {
  SteeredReader reader;
  reader.s->explode = true;
  CommandRig rig(with_reader(reader));
  const auto file = rig.lib().user_fonts / "Broken.ttf";
  lumvex::testkit::write_file(file, "x");

  const shell::Answer failed = rig.call("rescan_library");
  ASSERT_EQ(failed.kind, shell::Answer::Kind::Failure);
  // The task number depends on what ran before, so only its form is matched and the message is
  // captured for an exact comparison.
  const std::regex form(R"re(task [0-9]+ panicked with message "(.*)")re");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(failed.text, m, form)) << failed.text;
  // Quotes within the message arrive escaped, so the path is expected between \" and \".
  EXPECT_EQ(m[1].str(),
            "Failed to parse font file \\\"" + file.string() + "\\\": the reader failed unexpectedly: reader exploded");
  // The guard also clears the flag while the exception unwinds. Were it left set, the last rescan
  // of this test would only return the old, empty snapshot.
  EXPECT_FALSE(rig.state().scan_in_progress.load());
  // The exception leaves scan_once before apply_scan, so nothing of the failed scan is stored.
  EXPECT_TRUE(families_of(rig.call("load_library")).empty());

  reader.s->explode = false;
  EXPECT_EQ(families_of(rig.call("rescan_library")), std::vector<std::string>{"Broken"});
}

TEST(LibraryCommands, BlockingWorkNotStartedAtShutdownAnswersCancelled) {
  SteeredReader reader;
  reader.gate();
  // With a blocking cap of 1, the gated scan takes the only place and the next blocking task has
  // to queue.
  CommandRig rig(with_reader(reader, {.workers = 2, .blocking_cap = 1}));
  lumvex::testkit::write_file(rig.lib().user_fonts / "Slow.ttf", "x");

  shell::testkit::TestReply scan = rig.send("rescan_library");
  ASSERT_TRUE(reader.wait_entered());
  // The id need not belong to a font, as this work is cancelled before its body runs.
  shell::testkit::TestReply face = rig.send("read_font_face", R"({"fontId":"8c3a2c55-8f5f-4b6e-9a43-1f1f3a5b6c7d"})");
  // Shutdown may begin only once the task is really queued; otherwise the test would not be
  // exercising the cancelling of queued work.
  ASSERT_TRUE(eventually([&] { return rig.app().runtime().stats().blocking_queued == 1; }));

  // Shutdown waits for the running scan, and that scan waits for the gate this thread opens
  // further down. Called directly here, it would never return.
  std::thread stopper([&] { rig.app().runtime().shutdown(); });
  // The cancelled answer is awaited before the gate opens, which shows that queued work does not
  // have to wait for running work to finish.
  const auto cancelled = face.wait();
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_TRUE(std::regex_match(cancelled->text, std::regex("task [0-9]+ was cancelled"))) << cancelled->text;
  reader.release();
  stopper.join();
  const auto scanned = scan.answer();
  ASSERT_TRUE(scanned.has_value()) << "running work is finished and answered during shutdown";
  EXPECT_EQ(families_of(*scanned), std::vector<std::string>{"Slow"});
}

TEST(LibraryCommands, PoisonedLibraryFailsEveryLibraryCommandWhileEarlierFailuresKeepTheirTexts) {
  CommandRig rig(testkit::with_files(
      [](const lt::LibraryRig& r) { return std::vector{lt::make_file(r.user_fonts / "a.ttf", {"Alpha"})}; }));
  // The id of a face that exists, so the failures below come from the lock and not from an unknown
  // font.
  const std::string face = models::face_id(rig.lib().user_fonts / "a.ttf", 0).to_string();
  const std::string id = Uuid::v4().to_string();
  // A body that ends by an exception while it holds the library.
  rig.app().runtime().spawn([&] {
    // The exception destroys this hold while unwinding, and that is what poisons the library. The
    // body runs on a worker, hence the polling afterwards.
    auto lib = rig.state().lock();
    throw std::runtime_error("body failed");
  });
  ASSERT_TRUE(eventually([&] { return rig.state().library.poisoned(); }));

  // Each body carries the arguments its command requires, so the call gets past argument checks
  // and as far as the lock.
  const std::pair<const char*, std::string> calls[] = {
      {"load_library", "{}"},
      {"get_library_summary", "{}"},
      {"rescan_library", "{}"},
      {"set_fonts_active", R"({"fontIds":[")" + face + R"("],"active":false})"},
      {"read_font_face", R"({"fontId":")" + face + R"("})"},
      {"read_font_face_subset", R"({"fontId":")" + face + R"(","text":"Aa"})"},
      {"create_collection", R"({"name":"A"})"},
      {"rename_collection", R"({"id":")" + id + R"(","name":"B"})"},
      {"delete_collection", R"({"id":")" + id + R"("})"},
      {"add_fonts_to_collection", R"({"id":")" + id + R"(","fontIds":[]})"},
      {"remove_fonts_from_collection", R"({"id":")" + id + R"(","fontIds":[]})"},
      {"create_smart_collection", R"({"name":"S","matchAll":true,"rules":[{"field":"family","op":"is","value":"x"}]})"},
      {"update_smart_collection",
       R"({"collection":{"id":")" + id + R"(","name":"S","match_all":false,"rules":[{"field":"family","op":"is","value":"x"}]}})"},
      {"delete_smart_collection", R"({"id":")" + id + R"("})"},
  };
  // The second round shows that a failed call does not lift the poisoning.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, body] : calls) {
      const shell::Answer a = rig.call(name, body);
      EXPECT_EQ(a.kind, shell::Answer::Kind::Failure) << name;
      EXPECT_EQ(a.text, "Library is unavailable after an internal error") << name;
    }
  }
  // Here scan_once returns a failure at its first lock. The guard still clears the flag, and the
  // failed result ends the loop in rescan.
  EXPECT_FALSE(rig.state().scan_in_progress.load());
  EXPECT_TRUE(rig.activator().calls_of(activation::testkit::ActivatorOp::Deactivate).empty());
  // Unknown names, which are matched by case, and missing arguments are reported without needing
  // the library, so their texts stay the same when it is poisoned.
  EXPECT_EQ(rig.call("Load_Library").text, "Command Load_Library not found");
  EXPECT_EQ(rig.call("set_fonts_active", "{}").text,
            "invalid args `fontIds` for command `set_fonts_active`: command set_fonts_active missing required key fontIds");
  EXPECT_FALSE(rig.state().catalog_cache.poisoned()) << "the catalogue lock is a lock of its own";
}

TEST(Dispatch, ASlowBodyNeverDelaysTheDispatchOfAnotherCommand) {
  // Two workers against ten library commands: if dispatch itself needed a free worker, the unknown
  // command at the end would get no answer.
  CommandRig rig(RigOptions{.files = {}, .runtime = {.workers = 2, .blocking_cap = 8}, .scan = {}, .google_fonts = {}, .handler = {}});
  std::vector<shell::testkit::TestReply> replies;
  {
    // Every library command now waits for this hold; both workers end up
    // waiting inside their bodies.
    auto held = rig.state().lock();
    ASSERT_TRUE(held.has_value());
    // The sends run on another thread so that this one can keep the library held and put a time
    // limit on them.
    auto dispatched = std::async(std::launch::async, [&] {
      for (int i = 0; i < 10; ++i) replies.push_back(rig.send(i % 2 ? "load_library" : "get_library_summary"));
      return rig.send("no_such_command").wait(5s);
    });
    ASSERT_EQ(dispatched.wait_for(10s), std::future_status::ready) << "dispatch waited for the library";
    // get() also hands replies back: the other thread has finished appending to it before it is
    // read below.
    const auto not_found = dispatched.get();
    ASSERT_TRUE(not_found.has_value());
    EXPECT_EQ(not_found->text, "Command no_such_command not found");
    // Gives the workers time to produce an answer if some body did not wait for the lock.
    std::this_thread::sleep_for(20ms);
    for (const auto& r : replies) EXPECT_FALSE(r.answer().has_value());
  }
  // The hold ended with the block above, so the waiting bodies can now finish, and all ten must
  // succeed.
  for (const auto& r : replies) {
    const auto a = r.wait();
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->kind, shell::Answer::Kind::Json) << a->text;
  }
}

}  // namespace
}  // namespace lumvex::commands
