// The test activator, and the shared bulk operations of the interface, which
// it does not override.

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
  std::unique_ptr<FontActivator> handed = std::make_unique<FakeActivator>(fake);

  ASSERT_TRUE(handed->activate(kA, true));
  ASSERT_TRUE(handed->activate(kB, false));
  ASSERT_TRUE(handed->deactivate("/fonts//a.ttf/"));  // path equality, not text equality
  EXPECT_FALSE(fake.is_available(kA));
  EXPECT_TRUE(fake.is_available(kB));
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

  ASSERT_TRUE(handed->unregister(kB));
  EXPECT_TRUE(fake.available().empty());
}

TEST(FakeActivatorTest, ConfiguredAnswers) {
  FakeActivator fake;
  fake.set_available({kA, kB});
  fake.set_can_report(false);
  EXPECT_EQ(fake.available_font_paths(), std::nullopt);
  ASSERT_TRUE(fake.deactivate(kA));
  EXPECT_FALSE(fake.is_available(kA)) << "the set is still kept while it cannot report";

  fake.set_can_report(true);
  fake.set_applies_changes(false);
  ASSERT_TRUE(fake.deactivate(kB));
  ASSERT_TRUE(fake.activate(kC, false));
  EXPECT_EQ(fake.available_font_paths(), std::optional<PathSet>(PathSet{kB}));
}

TEST(FakeActivatorTest, PerPathFailuresChangeNothing) {
  FakeActivator fake;
  fake.set_available({kA});
  fake.fail_on(ActivatorOp::Deactivate, kA, "Font file does not exist");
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
  EXPECT_EQ(fake.calls().size(), 3u) << "failed calls are logged too";

  fake.clear_failures();
  EXPECT_TRUE(fake.deactivate(kA));
}

TEST(FontActivatorBulkTest, StopsAtTheFirstFailureAndAnswersIt) {
  struct Case {
    bool activating;
    ActivatorOp op;
  };
  for (const Case c : {Case{true, ActivatorOp::Activate}, Case{false, ActivatorOp::Deactivate}}) {
    FakeActivator fake;
    fake.fail_on(c.op, kB, "broken");
    FontActivator& activator = fake;
    const std::vector<fs::path> all = {kA, kB, kC};
    const Result<void> r = c.activating ? activator.activate_bulk(all, true) : activator.deactivate_bulk(all);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), CoreError::activation(kB, "broken"));
    std::vector<fs::path> touched;
    for (const auto& call : fake.calls_of(c.op)) {
      touched.push_back(call.path);
      if (c.activating) {
        EXPECT_TRUE(call.session_only);
      }
    }
    EXPECT_EQ(touched, (std::vector<fs::path>{kA, kB})) << "paths after the failure are not touched";

    fake.clear_failures();
    EXPECT_TRUE(c.activating ? activator.activate_bulk(all, false) : activator.deactivate_bulk(all));
    EXPECT_TRUE(c.activating ? activator.activate_bulk({}, false) : activator.deactivate_bulk({}));
  }
}

}  // namespace
}  // namespace lumvex::activation::testkit
