// Collections and smart collections in the store.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lumvex-core/db/library_db.h"
#include "lumvex-core/db/testing/store_fixture.h"

namespace lumvex::db {
namespace {

using lumvex::testkit::TempDir;
using models::Collection;
using models::SmartCollection;
using models::SmartField;
using models::SmartOp;
using models::SmartRule;
using testkit::exec_store;
using testkit::open_store;
using testkit::query_store;

// Meant for literals known to be valid: the parse result is used without a check.
Uuid id(const char* text) { return Uuid::parse(text).value(); }

const Uuid A = id("00000000-0000-4000-8000-00000000000a");
const Uuid B = id("00000000-0000-4000-8000-00000000000b");
const Uuid C = id("00000000-0000-4000-8000-00000000000c");
const Uuid D = id("00000000-0000-4000-8000-00000000000d");

// Each call makes a new id, so two collections with the same name are still different rows. A test
// that needs the project flag sets it before inserting.
Collection collection(const char* name, std::vector<Uuid> members = {}) {
  return Collection{Uuid::v4(), name, std::move(members), false};
}

std::vector<std::string> names(const std::vector<Collection>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.name);
  return out;
}

TEST(Collections, SortOrderGrowsAndTiesGoByNameWithoutAsciiCase) {
  TempDir dir;
  auto db = open_store(dir);
  const auto first = collection("First");
  const auto second = collection("Second");
  ASSERT_TRUE(db.insert_collection(first));
  ASSERT_TRUE(db.insert_collection(second));
  // Removing the first row leaves the largest order at 2, so the next collection gets 3 and the
  // freed 1 is not used again.
  ASSERT_TRUE(db.delete_collection(first.id));
  const auto third = collection("Third");
  ASSERT_TRUE(db.insert_collection(third));
  // query_store joins columns with "|" and rows with ";", the form expected throughout these
  // tests.
  EXPECT_EQ(query_store(db, "SELECT name, sort_order FROM collections ORDER BY sort_order"), "Second|2;Third|3");

  // Equal sort orders list by name, ASCII case aside.
  auto beta = collection("Beta");
  beta.is_project = true;
  ASSERT_TRUE(db.insert_collection(beta));
  ASSERT_TRUE(db.insert_collection(collection("alpha")));
  // They were stored at 4 and 5; setting both to 9 makes the name decide. A plain byte comparison
  // would put "Beta" first, as capital letters sort before small ones.
  exec_store(db, "UPDATE collections SET sort_order = 9 WHERE name IN ('Beta', 'alpha')");
  auto list = db.collections();
  ASSERT_TRUE(list) << list.error().display();
  EXPECT_EQ(names(*list), (std::vector<std::string>{"Second", "Third", "alpha", "Beta"}));
  EXPECT_EQ((*list)[3].id, beta.id);
  EXPECT_TRUE((*list)[3].is_project);
  EXPECT_FALSE((*list)[2].is_project);
}

TEST(Collections, MembersTakeTheNextPositionsAndKeepTheirOwn) {
  TempDir dir;
  auto db = open_store(dir);
  const auto c = collection("Mine");
  ASSERT_TRUE(db.insert_collection(c));
  const std::vector<Uuid> ab = {A, B};
  const std::vector<Uuid> bc = {B, C};
  ASSERT_TRUE(db.add_to_collection(c.id, ab));
  // B is already a member, so its insert at 3 is ignored, yet the counter moves on and C lands at
  // 4.
  ASSERT_TRUE(db.add_to_collection(c.id, bc));
  EXPECT_EQ(query_store(db, "SELECT font_id, position FROM collection_fonts ORDER BY position"),
            A.to_string() + "|1;" + B.to_string() + "|2;" + C.to_string() + "|4");

  // An id given twice in one list goes in once, at its first place.
  const std::vector<Uuid> dad = {D, A, D};
  // D takes 5; A and the second D are tried at 6 and 7 and ignored, so D stays at 5.
  ASSERT_TRUE(db.add_to_collection(c.id, dad));
  EXPECT_EQ(query_store(db, "SELECT position FROM collection_fonts WHERE font_id = '" + D.to_string() + "'"), "5");

  auto list = db.collections();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].font_ids, (std::vector<Uuid>{A, B, C, D}));

  // The second id was never added. Removing it must neither fail nor stop B from being removed.
  const std::vector<Uuid> remove = {B, id("00000000-0000-4000-8000-0000000000ff")};
  ASSERT_TRUE(db.remove_from_collection(c.id, remove));
  list = db.collections();
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0].font_ids, (std::vector<Uuid>{A, C, D}));
}

// Covers the guard in add_members on both sides of the limit. Starting at INT64_MAX - 1, A would
// get INT64_MAX and B has no position left, so the call fails and A is rolled back with it.
TEST(Collections, APositionAtTheTopOfTheRangeEndsTheAddingThere) {
  struct Case {
    const char* label;
    std::int64_t stored;  // the largest position already stored
    std::vector<Uuid> added;
    bool ok;
    std::string members_after;  // font_id|position rows of the added ids
  };
  const std::string a = A.to_string(), b = B.to_string();
  const std::vector<Case> cases = {
      {"one below the top: the first would take it, the second fails, and neither stays",
       INT64_MAX - 1,
       {A, B},
       false,
       ""},
      {"at the top: nothing more goes in", INT64_MAX, {A}, false, ""},
      {"at the top with nothing to add", INT64_MAX, {}, true, ""},
      {"an ordinary position", 41, {A, B}, true, a + "|42;" + b + "|43"},
  };
  // Each case gets a store of its own, so a position near the limit cannot affect the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    auto db = open_store(dir);
    const auto coll = collection("Full");
    ASSERT_TRUE(db.insert_collection(coll));
    // Written directly to the table, because add_to_collection chooses positions itself. D only
    // carries the stored position and is left out of the check below.
    exec_store(db, "INSERT INTO collection_fonts VALUES ('" + coll.id.to_string() + "', '" + D.to_string() + "', " +
                       std::to_string(c.stored) + ")");
    auto r = db.add_to_collection(coll.id, c.added);
    EXPECT_EQ(r.has_value(), c.ok);
    // Only a failed result has an error to look at.
    if (!r) {
      EXPECT_EQ(r.error().kind(), CoreError::Kind::Database);
    }
    EXPECT_EQ(query_store(db, "SELECT font_id, position FROM collection_fonts WHERE font_id <> '" + D.to_string() +
                                  "' ORDER BY position"),
              c.members_after);
  }
}

TEST(Collections, CreatingWritesTheRowAndMembersTogether) {
  TempDir dir;
  auto db = open_store(dir);
  // The second A is ignored, so the stored members are A at 1 and B at 2.
  const auto made = collection("Made", {A, B, A});
  ASSERT_TRUE(db.insert_collection(made));
  auto list = db.collections();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0], (Collection{made.id, "Made", {A, B}, false}));

  // A member insert that fails leaves no collection behind.
  exec_store(db, "CREATE TRIGGER refuse BEFORE INSERT ON collection_fonts WHEN NEW.font_id = '" + C.to_string() +
                     "' BEGIN SELECT RAISE(ABORT, 'member refused'); END");
  // The trigger lets A in and refuses C, so the failure comes after the collection row and one
  // member have been written. Both have to be undone.
  auto r = db.insert_collection(collection("Broken", {A, C}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Database error: member refused");
  // A transaction left open here would also take in the statements that follow.
  EXPECT_FALSE(db.connection().in_transaction());
  EXPECT_EQ(query_store(db, "SELECT name FROM collections"), "Made");
  // These are the two members of "Made"; the A meant for "Broken" is gone.
  EXPECT_EQ(query_store(db, "SELECT count(*) FROM collection_fonts"), "2");

  // An id that exists already fails and leaves the first one untouched.
  r = db.insert_collection(Collection{made.id, "Again", {D}, true});
  ASSERT_FALSE(r);
  // The duplicate id fails at the collection row, before any member is tried, so D is not added to
  // the existing collection.
  EXPECT_EQ(r.error().display(), "Database error: UNIQUE constraint failed: collections.id");
  list = db.collections();
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<Collection>{{made.id, "Made", {A, B}, false}}));
}

TEST(Collections, DeletingCascadesToItsMembersOnly) {
  TempDir dir;
  auto db = open_store(dir);
  const auto gone = collection("Gone", {A, B});
  // A belongs to both collections, so a delete that went by face instead of collection would show
  // up here.
  const auto kept = collection("Kept", {A});
  ASSERT_TRUE(db.insert_collection(gone));
  ASSERT_TRUE(db.insert_collection(kept));
  ASSERT_TRUE(db.delete_collection(gone.id));
  EXPECT_EQ(query_store(db, "SELECT collection_id, font_id FROM collection_fonts"),
            kept.id.to_string() + "|" + A.to_string());
}

// Adding and renaming need the collection to exist and report when it does not. Deleting and
// removing already have the wanted result, so they succeed.
TEST(Collections, MissingCollectionsAnswerNotFoundWhereTheyShould) {
  TempDir dir;
  auto db = open_store(dir);
  ASSERT_TRUE(db.insert_collection(collection("Other")));
  // Given partly in capitals, while the messages below expect small letters: ids are printed in
  // one form however they were written.
  const Uuid missing = id("ABCDEF01-2345-4678-9abc-def012345678");
  const std::string text = "Collection abcdef01-2345-4678-9abc-def012345678";
  const std::vector<Uuid> members = {A};

  auto added = db.add_to_collection(missing, members);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().kind(), CoreError::Kind::NotFound);
  EXPECT_EQ(added.error().display(), "Not found: " + text);
  // The existence check comes before the inserts, so no member row is left without a collection.
  EXPECT_EQ(query_store(db, "SELECT count(*) FROM collection_fonts"), "0");

  auto renamed = db.rename_collection(missing, "New");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(renamed.error().display(), "Not found: " + text);

  // Neither call has anything to delete, and the unrelated collection has to survive both.
  EXPECT_TRUE(db.delete_collection(missing));
  EXPECT_TRUE(db.remove_from_collection(missing, members));
  EXPECT_EQ(query_store(db, "SELECT name FROM collections"), "Other");
}

TEST(Collections, RenameChangesOnlyTheName) {
  TempDir dir;
  auto db = open_store(dir);
  const auto c = collection("Old", {A});
  ASSERT_TRUE(db.insert_collection(c));
  ASSERT_TRUE(db.rename_collection(c.id, "New"));
  // Renaming to the same name still finds the row.
  ASSERT_TRUE(db.rename_collection(c.id, "New"));
  auto list = db.collections();
  ASSERT_TRUE(list);
  // Compares whole collections, so a change to the id, members or project flag would fail as well.
  EXPECT_EQ(*list, (std::vector<Collection>{{c.id, "New", {A}, false}}));
}

TEST(Collections, BadRowsAreDroppedOrFailTheListingAsTheyMust) {
  TempDir dir;
  auto db = open_store(dir);
  const auto c = collection("Good");
  ASSERT_TRUE(db.insert_collection(c));
  const std::string cid = c.id.to_string();
  // One collection row has an id that is not a UUID. The good collection gets four members: plain
  // text at 1, a blob at 2, a UUID in braces at 3 and one in capitals at 4. The first two are
  // skipped; the others are valid spellings and are kept.
  exec_store(db,
             "INSERT INTO collections VALUES ('not-a-uuid', 'Dropped', 0, 5);"
             "INSERT INTO collection_fonts VALUES ('" +
                 cid +
                 "', 'not-a-uuid', 1);"
                 "INSERT INTO collection_fonts VALUES ('" +
                 cid +
                 "', x'00', 2);"
                 "INSERT INTO collection_fonts VALUES ('" +
                 cid + "', '{" + B.to_string() +
                 "}', 3);"
                 "INSERT INTO collection_fonts VALUES ('" +
                 cid + "', 'AAAAAAAA-0000-4000-8000-00000000000A', 4);");
  auto list = db.collections();
  ASSERT_TRUE(list) << list.error().display();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].font_ids, (std::vector<Uuid>{B, id("aaaaaaaa-0000-4000-8000-00000000000a")}));

  // A collection row that cannot be read fails the whole listing.
  exec_store(db, "INSERT INTO collections VALUES ('" + Uuid::v4().to_string() + "', x'41', 0, 6)");
  // The new row has a valid id but a blob as its name. The blob is not converted to text, so the
  // listing fails, where the row with the bad id was merely dropped.
  list = db.collections();
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().kind(), CoreError::Kind::Database);
}

// Values are text for every field, so the weight is the string "400" and not a number.
const std::vector<SmartRule> kRules = {{SmartField::Family, SmartOp::BeginsWith, "Inter"},
                                       {SmartField::Weight, SmartOp::GreaterThan, "400"}};

TEST(SmartCollections, StoredInOrderAndUpdatedInPlace) {
  TempDir dir;
  auto db = open_store(dir);
  const SmartCollection heavy{Uuid::v4(), "Heavy", false, kRules};
  // An empty rule list is valid and must come back empty, not be dropped as unreadable.
  const SmartCollection light{Uuid::v4(), "Light", true, {}};
  ASSERT_TRUE(db.insert_smart_collection(heavy));
  ASSERT_TRUE(db.insert_smart_collection(light));
  EXPECT_EQ(query_store(db, "SELECT name, match_all, sort_order FROM smart_collections ORDER BY sort_order"),
            "Heavy|0|1;Light|1|2");
  auto list = db.smart_collections();
  ASSERT_TRUE(list) << list.error().display();
  EXPECT_EQ(*list, (std::vector<SmartCollection>{heavy, light}));

  const SmartCollection changed{heavy.id, "Heavier", true, {{SmartField::Style, SmartOp::Is, "Bold"}}};
  // The update changes name, match flag and rules at once; the id is what links it to the stored
  // row.
  ASSERT_TRUE(db.update_smart_collection(changed));
  list = db.smart_collections();
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<SmartCollection>{changed, light}));  // the place is kept

  // No row has this id. The update has to say so instead of inserting it.
  const SmartCollection missing{id("00000000-0000-4000-8000-0000000000ee"), "X", true, kRules};
  auto r = db.update_smart_collection(missing);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::NotFound);
  EXPECT_EQ(r.error().display(), "Not found: Smart collection 00000000-0000-4000-8000-0000000000ee");

  ASSERT_TRUE(db.delete_smart_collection(light.id));
  // The id that just failed to update can be deleted without an error.
  ASSERT_TRUE(db.delete_smart_collection(missing.id));
  list = db.smart_collections();
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<SmartCollection>{changed}));
}

TEST(SmartCollections, UnreadableRowsAreLeftOutAndStayInTheTable) {
  TempDir dir;
  auto db = open_store(dir);
  const SmartCollection good{Uuid::v4(), "Good", true, kRules};
  ASSERT_TRUE(db.insert_smart_collection(good));
  const Uuid unknown_field = Uuid::v4();
  // Five rows, each bad in one way: an unknown field name, an id that is not a UUID, a rule
  // without an op, text where the match flag belongs, and a blob as the name. They have orders 2
  // to 6, after the good row at 1.
  exec_store(db, "INSERT INTO smart_collections VALUES ('" + unknown_field.to_string() +
                     "', 'Odd', 1, '[{\"field\":\"colour\",\"op\":\"is\",\"value\":\"red\"}]', 2);"
                     "INSERT INTO smart_collections VALUES ('not-a-uuid', 'NoId', 1, '[]', 3);"
                     "INSERT INTO smart_collections VALUES ('" +
                     Uuid::v4().to_string() +
                     "', 'NoOp', 1, '[{\"field\":\"family\",\"value\":\"x\"}]', 4);"
                     "INSERT INTO smart_collections VALUES ('" +
                     Uuid::v4().to_string() +
                     "', 'TextFlag', 'yes', '[]', 5);"
                     "INSERT INTO smart_collections VALUES ('" +
                     Uuid::v4().to_string() + "', x'41', 1, '[]', 6);");
  auto list = db.smart_collections();
  ASSERT_TRUE(list) << list.error().display();
  EXPECT_EQ(*list, (std::vector<SmartCollection>{good}));
  // The good row and the five bad ones: listing them must not delete anything.
  EXPECT_EQ(query_store(db, "SELECT count(*) FROM smart_collections"), "6");

  // Valid rules bring the odd one back.
  const SmartCollection fixed{unknown_field, "Odd", false, kRules};
  // The update finds its row by id alone, so a row the listing left out can still be repaired. Its
  // order is still 2, which puts it after "Good".
  ASSERT_TRUE(db.update_smart_collection(fixed));
  list = db.smart_collections();
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<SmartCollection>{good, fixed}));
}

}  // namespace
}  // namespace lumvex::db
