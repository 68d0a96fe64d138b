/*
 * Exercises the collection calls of a Library, each test on a rig of its own. What a call returns
 * and what a later listing reads are checked apart, because the two may differ. Refusals are
 * compared by their exact text. Results are asserted to hold a value before they are dereferenced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/library/testing/library_rig.h"

namespace lumvex::library {
namespace {

using models::SmartField;
using models::SmartOp;
using models::SmartRule;
using testkit::LibraryRig;

// The repeated id separates the two answers: the returned object is the one built by the call, the
// listing is what the store kept.
TEST(Collections, CreateCleansTheNameAndAnswersWhatWasGiven) {
  LibraryRig rig;
  auto lib = rig.open();
  ASSERT_TRUE(lib.has_value());
  // An id is computed from a path and a face index. No font file is written, since a collection
  // takes ids of faces the library does not hold.
  const Uuid a = models::face_id("/f/a.ttf", 0);
  const Uuid b = models::face_id("/f/b.ttf", 0);

  auto made = lib->create_collection("  Display \t", std::vector<Uuid>{a, b, a});
  ASSERT_TRUE(made.has_value()) << made.error().display();
  EXPECT_EQ(made->name, "Display");
  EXPECT_EQ(made->font_ids, (std::vector<Uuid>{a, b, a}));  // as given
  EXPECT_FALSE(made->is_project);

  auto listed = lib->collections();
  ASSERT_TRUE(listed.has_value());
  // A fatal check, because the lines below index the first entry.
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id, made->id);
  EXPECT_EQ((*listed)[0].name, "Display");
  EXPECT_EQ((*listed)[0].font_ids, (std::vector<Uuid>{a, b}));  // stored once

  // A second collection gets another id; renaming cleans the name too.
  auto other = lib->create_collection("Other", {});
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->id, made->id);
  ASSERT_TRUE(lib->rename_collection(made->id, "  Headlines ").has_value());
  auto renamed = lib->collections();
  ASSERT_TRUE(renamed.has_value());
  // The renamed collection is expected first. It was made before the other, and "Headlines" also
  // sorts before "Other", so either order gives the same entry.
  EXPECT_EQ((*renamed)[0].name, "Headlines");
}

TEST(Collections, BlankNamesAreRefusedBeforeAnythingIsStored) {
  LibraryRig rig;
  auto lib = rig.open();
  ASSERT_TRUE(lib.has_value());
  auto made = lib->create_collection("Keep", {});
  ASSERT_TRUE(made.has_value());

  const std::vector<SmartRule> rules = {{SmartField::Family, SmartOp::Contains, "Sans"}};
  // Refusals are gathered under a label rather than asserted on the spot. A call that wrongly
  // succeeds makes the count fall short of four, and the label names the call whose error differs.
  std::vector<std::pair<std::string, CoreError>> refusals;
  if (auto r = lib->create_collection(" \t ", {}); !r) refusals.emplace_back("create", r.error());
  if (auto r = lib->rename_collection(made->id, "   "); !r) refusals.emplace_back("rename", r.error());
  // An empty name with an empty rule list reports the name.
  if (auto r = lib->create_smart_collection("  ", true, {}); !r) refusals.emplace_back("create smart", r.error());
  // The rules are valid here, so only the name can be at fault. The id belongs to a plain
  // collection, yet the answer is InvalidInput and not NotFound, because the name is checked
  // before the store looks for the id.
  if (auto r = lib->update_smart_collection({made->id, "", true, rules}); !r) {
    refusals.emplace_back("update smart", r.error());
  }
  ASSERT_EQ(refusals.size(), 4u);
  for (const auto& [what, error] : refusals) {
    EXPECT_EQ(error.kind(), CoreError::Kind::InvalidInput) << what;
    EXPECT_EQ(error.display(), "Collection name cannot be empty") << what;
  }
  // Reading back shows that neither refused create added a row and that the refused rename left
  // "Keep" alone.
  auto listed = lib->collections();
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "Keep");
  auto smart = lib->smart_collections();
  ASSERT_TRUE(smart.has_value());
  EXPECT_TRUE(smart->empty());
}

TEST(SmartCollections, RulesAreCheckedAndCleaned) {
  LibraryRig rig;
  auto lib = rig.open();
  ASSERT_TRUE(lib.has_value());

  // The name is valid, so the refusal comes from the empty rule list alone.
  auto refused = lib->create_smart_collection("Empty", true, {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "A smart collection needs at least one rule");
  auto none = lib->smart_collections();
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());

  // The second rule has only spaces as its value. It is kept with an empty value, which shows that
  // a blank value does not count as a missing rule.
  auto made = lib->create_smart_collection(
      " Serifs ", false,
      {{SmartField::Family, SmartOp::Contains, "  Serif "}, {SmartField::Designer, SmartOp::Is, "  "}});
  ASSERT_TRUE(made.has_value()) << made.error().display();
  const std::vector<SmartRule> cleaned = {{SmartField::Family, SmartOp::Contains, "Serif"},
                                          {SmartField::Designer, SmartOp::Is, ""}};
  EXPECT_EQ(made->name, "Serifs");
  EXPECT_FALSE(made->match_all);
  EXPECT_EQ(made->rules, cleaned);
  auto listed = lib->smart_collections();
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1u);
  // Compares the whole object, so the stored smart collection must equal the one returned, id and
  // cleaned rules included.
  EXPECT_EQ((*listed)[0], *made);

  // Updating cleans the same way; emptied rules are refused and nothing changes.
  models::SmartCollection changed = *made;
  // The copy keeps the id of `made`, which is how the update finds the row to change.
  changed.name = "Serif faces  ";
  changed.match_all = true;
  changed.rules = {{SmartField::Weight, SmartOp::GreaterThan, " 500 "}};
  ASSERT_TRUE(lib->update_smart_collection(changed).has_value());
  // Differs from `changed` only in having no rules, so the listing below must still show the one
  // rule of the update that succeeded.
  models::SmartCollection emptied = changed;
  emptied.rules.clear();
  auto refused_update = lib->update_smart_collection(emptied);
  ASSERT_FALSE(refused_update.has_value());
  EXPECT_EQ(refused_update.error().display(), "A smart collection needs at least one rule");
  auto after = lib->smart_collections();
  ASSERT_TRUE(after.has_value());
  ASSERT_EQ(after->size(), 1u);
  EXPECT_EQ((*after)[0].name, "Serif faces");
  EXPECT_TRUE((*after)[0].match_all);
  EXPECT_EQ((*after)[0].rules, (std::vector<SmartRule>{{SmartField::Weight, SmartOp::GreaterThan, "500"}}));

  // A smart collection that no longer exists: the store's not-found text,
  // after the checks have passed.
  ASSERT_TRUE(lib->delete_smart_collection(made->id).has_value());
  // `changed` passes both cleaning steps as it did before, so this call gets as far as the store,
  // which no longer has the id.
  auto missing = lib->update_smart_collection(changed);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), CoreError::Kind::NotFound);
  EXPECT_EQ(missing.error().display(), "Not found: Smart collection " + made->id.to_string());
}

TEST(Collections, MembershipPassesThroughToTheStore) {
  LibraryRig rig;
  auto lib = rig.open();
  ASSERT_TRUE(lib.has_value());
  const Uuid a = models::face_id("/f/a.ttf", 0);
  const Uuid b = models::face_id("/f/b.ttf", 0);
  const Uuid c = models::face_id("/f/c.ttf", 0);
  auto made = lib->create_collection("Set", std::vector<Uuid>{a});
  ASSERT_TRUE(made.has_value());
  // Added ids go after the ones already there: {a} becomes {a, b, c}, and taking a out leaves {b,
  // c} in that order.
  ASSERT_TRUE(lib->add_to_collection(made->id, std::vector<Uuid>{b, c}).has_value());
  ASSERT_TRUE(lib->remove_from_collection(made->id, std::vector<Uuid>{a}).has_value());
  auto listed = lib->collections();
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ((*listed)[0].font_ids, (std::vector<Uuid>{b, c}));

  // A fresh random id that no collection was given.
  const Uuid missing = Uuid::v4();
  auto refused = lib->add_to_collection(missing, std::vector<Uuid>{a});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "Not found: Collection " + missing.to_string());

  // The collection still holds b and c; members do not stop it from being deleted.
  ASSERT_TRUE(lib->delete_collection(made->id).has_value());
  auto gone = lib->collections();
  ASSERT_TRUE(gone.has_value());
  EXPECT_TRUE(gone->empty());
}

}  // namespace
}  // namespace lumvex::library
