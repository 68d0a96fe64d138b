// The test activator, and the shared bulk operations of the interface.

#include "lumvex-core/activation/testing/fake_activator.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumvex::activation::testkit {
namespace {

namespace fs = std::filesystem;

const fs::path kA = "/fonts/a.ttf";
const fs::path kB = "/fonts/b.ttf";
const fs::path kC = "/fonts/c.ttf";

TEST(FakeActivatorTest, TracksAvailabilityAndLogsThroughEveryCopy) {
  FakeActivator fake;
  // The copy points at the same state as `fake`, so calls made through the interface pointer can
  // be checked on `fake` below.
  std::unique_ptr<FontActivator> handed = std::make_unique<FakeActivator>(fake);

  ASSERT_TRUE(handed->activate(kA, true));
  ASSERT_TRUE(handed->activate(kB, false));
  ASSERT_TRUE(handed->deactivate("/fonts//a.ttf/"));  // path equality, not text equality
  EXPECT_FALSE(fake.is_available(kA));
  EXPECT_TRUE(fake.is_available(kB));
  // This query is logged too and becomes the fourth expected call, while `is_available` above
  // leaves no trace in the log.
  EXPECT_EQ(handed->available_font_paths(), std::optional<PathSet>(PathSet{kB}));

  const std::vector<ActivatorCall> expected = {
      {ActivatorOp::Activate, kA, true},
      {ActivatorOp::Activate, kB, false},
      {ActivatorOp::Deactivate, "/fonts//a.ttf/", false},
      {ActivatorOp::AvailableFontPaths, {}, false},
  };
  EXPECT_EQ(fake.calls(), expected);
  EXPECT_EQ(fake.calls_of(ActivatorOp::Activate).size(), 2u);
  fake.clear_calls();
  EXPECT_TRUE(fake.calls().empty());

  // Clearing the logs left the available set alone, so it still held kB here and this call is what
  // empties it.
  ASSERT_TRUE(handed->unregister(kB));
  EXPECT_TRUE(fake.available().empty());
}

TEST(FakeActivatorTest, ConfiguredAnswers) {
  FakeActivator fake;
  fake.set_available({kA, kB});
  fake.set_can_report(false);
  EXPECT_EQ(fake.available_font_paths(), std::nullopt);
  // Reporting is off, but the change still applies: {a, b} becomes {b}, which the final check of
  // this test relies on.
  ASSERT_TRUE(fake.deactivate(kA));
  EXPECT_FALSE(fake.is_available(kA)) << "the set is still kept while it cannot report";

  fake.set_can_report(true);
  fake.set_applies_changes(false);
  ASSERT_TRUE(fake.deactivate(kB));
  ASSERT_TRUE(fake.activate(kC, false));
  // With changes switched off both calls succeed without effect, so kB is still listed and kC was
  // never added.
  EXPECT_EQ(fake.available_font_paths(), std::optional<PathSet>(PathSet{kB}));
}

TEST(FakeActivatorTest, PerPathFailuresChangeNothing) {
  FakeActivator fake;
  fake.set_available({kA});
  fake.fail_on(ActivatorOp::Deactivate, kA, "Font file does not exist");
  // This overload stores the error as given, so the caller gets `not_found` back; the text
  // overload above wraps its reason in an activation error carrying the path.
  fake.fail_on(ActivatorOp::Activate, kB, CoreError::not_found("gone"));

  const auto d = fake.deactivate(kA);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), CoreError::activation(kA, "Font file does not exist"));
  EXPECT_TRUE(fake.is_available(kA));
  const auto a = fake.activate(kB, false);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), CoreError::not_found("gone"));
  EXPECT_FALSE(fake.is_available(kB));
  EXPECT_TRUE(fake.activate(kA, false)) << "a failure belongs to one operation";
  // The three are the failed deactivate of kA, the failed activate of kB and the successful
  // activate of kA.
  EXPECT_EQ(fake.calls().size(), 3u) << "failed calls are logged too";

  fake.clear_failures();
  EXPECT_TRUE(fake.deactivate(kA));
}

// The interface's own bulk operations (kept by OneCallPerPath) and the test
// activator's: every path is handled, in order, a failure stopping nothing,
// with one outcome per path.
TEST(FontActivatorBulkTest, EveryPathIsHandledAndAnsweredInOrder) {
  struct Case {
    bool activating;
    ActivatorOp op;
    bool interface_default;
  };
  // Two operations times two implementations: the first pair runs the interface's loop, the second
  // the fake's overrides.
  for (const Case c : {Case{true, ActivatorOp::Activate, true}, Case{false, ActivatorOp::Deactivate, true},
                       Case{true, ActivatorOp::Activate, false}, Case{false, ActivatorOp::Deactivate, false}}) {
    SCOPED_TRACE(std::string(c.activating ? "activate" : "deactivate") + (c.interface_default ? " default" : " fake"));
    FakeActivator fake;
    // Deactivation needs files to remove, so it starts from all three; activation starts from the
    // empty set.
    if (!c.activating) fake.set_available({kA, kB, kC});
    fake.fail_on(c.op, kB, "broken");
    std::unique_ptr<FontActivator> activator;
    if (c.interface_default) {
      // The wrapper does not override the bulk calls, so the interface's loop runs and reaches the
      // fake one path at a time.
      activator = std::make_unique<OneCallPerPath>(std::make_unique<FakeActivator>(fake));
    } else {
      activator = std::make_unique<FakeActivator>(fake);
    }
    const std::vector<fs::path> all = {kA, kB, kC};
    const BulkOutcome outcome = c.activating ? activator->activate_bulk(all, true) : activator->deactivate_bulk(all);
    const std::vector<Result<void>>& r = outcome.results;
    // Stops the test on a wrong size, since the checks below index r[0] to r[2].
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[0]);
    EXPECT_EQ(r[1], fail(CoreError::activation(kB, "broken")));
    EXPECT_TRUE(r[2]) << "a path after a failure is still handled";
    // Only kB fails. Activating from nothing adds a and c; deactivating from {a, b, c} removes a
    // and c and leaves b.
    const PathSet left = c.activating ? PathSet{kA, kC} : PathSet{kB};
    EXPECT_EQ(fake.available(), left);
    // The interface's loop reads no availability; the fake hands back what it left.
    EXPECT_EQ(outcome.available, c.interface_default ? std::nullopt : std::optional<PathSet>(left));

    std::vector<fs::path> touched;
    for (const auto& call : fake.calls_of(c.op)) {
      touched.push_back(call.path);
      // Activation was asked for with true and deactivation is logged with false, so the expected
      // flag equals `activating`.
      EXPECT_EQ(call.session_only, c.activating);
    }
    EXPECT_EQ(touched, all);
    const std::vector<BulkCall> expected_bulk =
        c.interface_default ? std::vector<BulkCall>{} : std::vector<BulkCall>{{c.op, all, c.activating}};
    EXPECT_EQ(fake.bulk_calls(), expected_bulk);

    // An empty list gives no outcomes. This comes last because on the fake it logs another bulk
    // request, which would upset the comparison above.
    EXPECT_TRUE((c.activating ? activator->activate_bulk({}, false) : activator->deactivate_bulk({})).results.empty());
  }
}

}  // namespace
}  // namespace lumvex::activation::testkit
