// The collection and smart-collection commands through the base dispatcher.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/commands/testing/command_rig.h"
#include "lumvex-core/models/font.h"

namespace lumvex::commands {
namespace {

using testkit::CommandRig;
using testkit::field;
using testkit::ids_of;
using testkit::parse_answer;
namespace lt = library::testkit;

// The member ids of one answered collection, in the order the answer lists them, so comparisons
// also check the order.
std::vector<std::string> members(const json::Value& collection) {
  std::vector<std::string> out;
  for (const json::Value& id : field(collection, "font_ids").items()) out.push_back(id.as_string());
  return out;
}

// Walks two collections through creation, renaming, adding, removing and deletion, then repeats
// the changes with an id that names nothing. Each step depends on the state left by the one
// before.
TEST(CollectionCommands, CreateAnswersTheRecordAndChangesAnswerTheWholeList) {
  CommandRig rig;
  // Fresh random ids, not faces of any font file in the rig; collections still take them as
  // members.
  const std::string f1 = Uuid::v4().to_string(), f2 = Uuid::v4().to_string();
  // The spaces around the name are trimmed before it is stored, so "  Work  " comes back as
  // "Work".
  const json::Value work = parse_answer(rig.call("create_collection", R"({"name":"  Work  "})"));
  const std::string work_id = field(work, "id").as_string();
  EXPECT_EQ(field(work, "name").as_string(), "Work");
  EXPECT_FALSE(field(work, "is_project").as_bool());
  const json::Value play = parse_answer(rig.call("create_collection", R"({"name":"Play","fontIds":[")" + f1 + "\"]}"));
  const std::string play_id = field(play, "id").as_string();

  const json::Value renamed = parse_answer(rig.call("rename_collection", R"({"id":")" + work_id + R"(","name":"Job"})"));
  ASSERT_EQ(renamed.items().size(), 2u);
  // Both collections are answered, not just the renamed one, and in the order they were created.
  EXPECT_EQ(ids_of(renamed), (std::vector<std::string>{work_id, play_id})) << renamed.items().size();
  const json::Value added =
      parse_answer(rig.call("add_fonts_to_collection", R"({"id":")" + play_id + R"(","fontIds":[")" + f2 + "\"]}"));
  // Looked up by id so that the check does not depend on the collection's place in the list.
  const auto play_now = std::find_if(added.items().begin(), added.items().end(),
                                     [&](const json::Value& c) { return field(c, "id").as_string() == play_id; });
  // Must stop the test here, since the next line dereferences the iterator.
  ASSERT_NE(play_now, added.items().end());
  // f1 came with the creation and f2 was added later, so a new member goes after the existing
  // ones.
  EXPECT_EQ(members(*play_now), (std::vector<std::string>{f1, f2}));
  const json::Value removed = parse_answer(
      rig.call("remove_fonts_from_collection", R"({"id":")" + play_id + R"(","fontIds":[")" + f1 + "\"]}"));
  for (const json::Value& c : removed.items()) {
    if (field(c, "id").as_string() == play_id) {
      EXPECT_EQ(members(c), std::vector<std::string>{f2});
    }
  }
  const json::Value after_delete = parse_answer(rig.call("delete_collection", R"({"id":")" + work_id + "\"}"));
  EXPECT_EQ(ids_of(after_delete), std::vector<std::string>{play_id});

  // Ids that name nothing: deletes and removals answer the list unchanged,
  // renames and additions fail with the not-found text and change nothing.
  const std::string nobody = Uuid::v4().to_string();
  // Neither call changes anything, so both answer the same list text, whichever of the two is run
  // first.
  EXPECT_EQ(rig.call("delete_collection", R"({"id":")" + nobody + "\"}").text,
            rig.call("remove_fonts_from_collection", R"({"id":")" + nobody + R"(","fontIds":[]})").text);
  EXPECT_EQ(rig.call("rename_collection", R"({"id":")" + nobody + R"(","name":"X"})").text,
            "Not found: Collection " + nobody);
  EXPECT_EQ(rig.call("add_fonts_to_collection", R"({"id":")" + nobody + R"(","fontIds":[")" + f1 + "\"]}").text,
            "Not found: Collection " + nobody);
  // Three spaces trim to nothing, so the name counts as empty and no record is created.
  EXPECT_EQ(rig.call("create_collection", R"({"name":"   "})").text, "Collection name cannot be empty");
  // Deleting an unknown id serves as a way to read the list: Play alone remains after the failed
  // rename, addition and creation.
  EXPECT_EQ(ids_of(parse_answer(rig.call("delete_collection", R"({"id":")" + nobody + "\"}"))),
            std::vector<std::string>{play_id});
}

// Takes one smart collection through creation, update and deletion, with refused calls in between
// that must leave the list as it was.
TEST(CollectionCommands, SmartCollectionsCreateUpdateAndDelete) {
  CommandRig rig;
  const std::string rule = R"([{"field":"weight","op":"greater_than","value":" 500 "}])";
  const shell::Answer created = rig.call("create_smart_collection", R"({"name":"Heavy","matchAll":false,"rules":)" + rule + "}");
  const json::Value heavy = parse_answer(created);
  const std::string id = field(heavy, "id").as_string();
  EXPECT_FALSE(field(heavy, "match_all").as_bool());
  // The rule's value is trimmed as well: " 500 " was sent and "500" is stored.
  EXPECT_EQ(field(field(heavy, "rules").items()[0], "value").as_string(), "500");
  // The text has no "invalid args" prefix: an empty rule list reads well as an argument and is
  // refused afterwards.
  EXPECT_EQ(rig.call("create_smart_collection", R"({"name":"None","matchAll":true,"rules":[]})").text,
            "A smart collection needs at least one rule");

  // The record form spells the field `match_all`, unlike the `matchAll` argument of the create
  // command.
  const std::string updated_record =
      R"({"id":")" + id + R"(","name":"Bold ones","match_all":true,"rules":[{"field":"style","op":"contains","value":"Bold"}]})";
  const json::Value list = parse_answer(rig.call("update_smart_collection", "{\"collection\":" + updated_record + "}"));
  // A single entry also shows that the refused "None" collection was not stored.
  ASSERT_EQ(list.items().size(), 1u);
  EXPECT_EQ(field(list.items()[0], "name").as_string(), "Bold ones");
  EXPECT_TRUE(field(list.items()[0], "match_all").as_bool());

  const std::string nobody = Uuid::v4().to_string();
  // A complete record with one rule, so neither the argument reader nor the rule-count check
  // refuses it and the unknown id is what fails.
  const std::string stray =
      R"({"id":")" + nobody + R"(","name":"X","match_all":true,"rules":[{"field":"style","op":"is","value":"x"}]})";
  EXPECT_EQ(rig.call("update_smart_collection", "{\"collection\":" + stray + "}").text,
            "Not found: Smart collection " + nobody);
  EXPECT_EQ(ids_of(parse_answer(rig.call("delete_smart_collection", R"({"id":")" + nobody + "\"}"))),
            std::vector<std::string>{id});
  EXPECT_TRUE(parse_answer(rig.call("delete_smart_collection", R"({"id":")" + id + "\"}")).items().empty());
}

// Checks that a change and the reading of its list happen in one hold of the library lock. If the
// lock were released between them, another call's addition could slip in, and two answers could
// show the same state.
TEST(CollectionCommands, ConcurrentChangesEachAnswerTheirOwnChangeAndEveryOneBefore) {
  CommandRig rig;
  const std::string id = field(parse_answer(rig.call("create_collection", R"({"name":"Busy"})")), "id").as_string();
  constexpr int kCalls = 24;
  std::vector<std::string> faces;
  std::vector<shell::testkit::TestReply> replies;
  for (int i = 0; i < kCalls; ++i) faces.push_back(Uuid::v4().to_string());
  // All calls are sent before any reply is awaited, which gives them the chance to overlap.
  for (int i = 0; i < kCalls; ++i) {
    replies.push_back(
        rig.send("add_fonts_to_collection", R"({"id":")" + id + R"(","fontIds":[")" + faces[i] + "\"]}"));
  }
  std::vector<std::vector<std::string>> answered;
  for (int i = 0; i < kCalls; ++i) {
    const json::Value list = parse_answer(replies[i].wait().value());
    // The rig starts without collections, so "Busy" is the only one in each list.
    ASSERT_EQ(list.items().size(), 1u);
    std::vector<std::string> m = members(list.items()[0]);
    EXPECT_NE(std::find(m.begin(), m.end(), faces[i]), m.end()) << "answer " << i << " lacks its own change";
    answered.push_back(std::move(m));
  }
  // Read in the same hold as the change: the answers are the successive
  // states of one list, each the one before it with one member appended.
  std::sort(answered.begin(), answered.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
  // Calls may finish in a different order than they were sent, hence the sort by size. With 24
  // calls the sizes must then run 1, 2, 3 up to 24; a repeated or skipped size means that an
  // answer was read outside its own hold.
  for (std::size_t i = 0; i < answered.size(); ++i) {
    ASSERT_EQ(answered[i].size(), i + 1);
    if (i > 0) {
      // This form of std::equal reads as many elements from the second list as the first one has.
      // The size assertion above ensures they exist: at i = 3 the 3 earlier members are compared
      // with the first 3 of 4.
      EXPECT_TRUE(std::equal(answered[i - 1].begin(), answered[i - 1].end(), answered[i].begin()));
    }
  }
}

}  // namespace
}  // namespace lumvex::commands
