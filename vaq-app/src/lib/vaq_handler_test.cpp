// The combined dispatcher: which table a name is looked up in, exact names,
// and what "handled" means for the request.
#include "vaq-app/lib/vaq_handler.h"

#include <gtest/gtest.h>

#include "app/commands/testing/command_rig.h"

namespace lumvex_vaq_app_lib {
namespace {

using lumvex::commands::testkit::CommandRig;
using lumvex::commands::testkit::RigOptions;
namespace shell = lumvex::shell;

RigOptions combined() {
  RigOptions o;
  o.handler = invoke_handler;
  return o;
}

// Near misses must fail with the name quoted back unchanged, spaces included. "vaq_" and
// "vaq_load_library" are looked up in the extended table; "vaq" lacks the underscore and
// "vaQ_load_library" differs in case, so both go to the base table and miss there.
TEST(CombinedDispatcher, NamesMatchExactlyAndVaqNamesStayInTheExtendedTable) {
  CommandRig rig(combined());
  for (const char* name : {"vaq_", "vaq_load_library", "Load_Library", "LOAD_LIBRARY", "load_library ",
                           " load_library", "load_librar", "load_library_", "vaq", "vaQ_load_library", ""}) {
    const shell::Answer a = rig.call(name);
    EXPECT_EQ(a.kind, shell::Answer::Kind::Failure) << name;
    EXPECT_EQ(a.text, std::string("Command ") + name + " not found");
  }
  // A base name still reaches the base table through the combined dispatcher.
  EXPECT_EQ(rig.call("load_library").kind, shell::Answer::Kind::Json);
  EXPECT_EQ(rig.call("get_library_summary").kind, shell::Answer::Kind::Json);
}

// A refused request must keep its name, arguments and reply, because the shell still has to answer
// it; a taken one gives up its reply to the task.
TEST(CombinedDispatcher, TakenRequestsMoveIntoTheirTaskAndOthersAreLeftWhole) {
  CommandRig rig(combined());
  shell::testkit::TestReply refused_reply, taken_reply;
  shell::CommandRequest refused = shell::testkit::request("vaq_nothing", "{\"a\":1}", refused_reply);
  EXPECT_FALSE(invoke_handler(rig.app(), refused));
  EXPECT_EQ(refused.name, "vaq_nothing");
  EXPECT_EQ(std::get<shell::JsonArgs>(refused.args).text, "{\"a\":1}");
  // True here shows that the dispatcher neither used nor moved the reply.
  EXPECT_TRUE(refused.reply.send(shell::Answer::failure("the shell answers")));
  EXPECT_EQ(refused_reply.answer()->text, "the shell answers");

  shell::CommandRequest taken = shell::testkit::request("get_library_summary", "{}", taken_reply);
  EXPECT_TRUE(invoke_handler(rig.app(), taken));
  EXPECT_FALSE(taken.reply.send(shell::Answer::failure("x"))) << "the reply went with the request into its task";
  // The command runs in a detached task, so its answer has to be waited for, unlike the refused
  // one, which was sent on this thread.
  const auto answer = taken_reply.wait();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->kind, shell::Answer::Kind::Json) << answer->text;
  EXPECT_TRUE(taken_reply.defects().empty());
}

// "vaq_one" is a prefix of "vaq_one_more", so a lookup that compared only the beginning could pick
// the wrong entry. Comparing addresses shows that the result points into the caller's table and is
// not a copy.
TEST(CommandTable, LookupIsExactOverTheGivenTable) {
  const lumvex_app_lib::Command table[] = {
      {"vaq_one", [](shell::AppHandle&, shell::CommandRequest r) { r.reply.send(shell::Answer::json("1")); }},
      {"vaq_one_more", [](shell::AppHandle&, shell::CommandRequest r) { r.reply.send(shell::Answer::json("2")); }},
  };
  EXPECT_EQ(lumvex_app_lib::find_command(table, "vaq_one"), &table[0]);
  EXPECT_EQ(lumvex_app_lib::find_command(table, "vaq_one_more"), &table[1]);
  EXPECT_EQ(lumvex_app_lib::find_command(table, "vaq_on"), nullptr);
  EXPECT_EQ(lumvex_app_lib::find_command(table, "VAQ_ONE"), nullptr);

  // The table goes straight to dispatch, so the rig only supplies the app handle and its own
  // handler plays no part.
  CommandRig rig;
  shell::testkit::TestReply reply;
  shell::CommandRequest req = shell::testkit::request("vaq_one_more", "{}", reply);
  EXPECT_TRUE(lumvex_app_lib::dispatch(table, rig.app(), req));
  // The text "2" comes from the second entry alone, which proves that the longer name ran its own
  // function.
  EXPECT_EQ(reply.wait()->text, "2");
}

}  // namespace
}  // namespace lumvex_vaq_app_lib
