// The fontconfig-backed activator against a private fontconfig configuration
// holding real DejaVu files.

#include <gtest/gtest.h>

#include <fstream>

#include "activation/activator.h"
#include "platform/linux/testing/fontconfig_sandbox.h"

namespace lumvex::activation {
namespace {

namespace fs = std::filesystem;
using platform::testing::FontconfigSandbox;

// Each test gets a fresh fixture, so files, configuration and links made by one test don't reach
// the next.
class CoreTextActivatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(platform::testing::dejavu_font("DejaVuSans.ttf"))) {
      // A fatal failure in SetUp keeps the test body from running, so a missing font shows up as
      // this message and not as a chain of later errors.
      GTEST_FAIL() << "fonts-dejavu-core is not installed";
    }
  }

  PathSet available() {
    auto set = activator.available_font_paths();
    EXPECT_TRUE(set.has_value());
    // An absent answer has already failed the expectation above; the empty set lets the test go on
    // without reading an empty optional.
    return set.value_or(PathSet{});
  }

  // Turns a result into text, so that a failed comparison with "(success)" prints the activator's
  // own message. An error of a kind other than Activation also fails the test.
  static std::string reason(const Result<void>& r) {
    if (r) return "(success)";
    EXPECT_EQ(r.error().kind(), CoreError::Kind::Activation);
    return r.error().text();
  }

  std::size_t link_count() const {
    std::error_code ec;
    std::size_t n = 0;
    // The error_code forms don't throw: a link folder that can't be opened gives the end iterator
    // at once and counts as 0.
    for (fs::directory_iterator it(sandbox.locations().link_dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
  }

  FontconfigSandbox sandbox;
  // Must stay below sandbox: members are built in declaration order, and this one takes its
  // locations from the sandbox.
  CoreTextActivator activator{sandbox.locations()};
};

TEST_F(CoreTextActivatorTest, DisableHidesTheFileAndEnableBringsItBack) {
  const fs::path sans = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path serif = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSerif.ttf", "DejaVuSerif.ttf");
  ASSERT_TRUE(available().contains(sans));
  ASSERT_TRUE(available().contains(serif));

  ASSERT_EQ(reason(activator.deactivate(sans)), "(success)");
  EXPECT_FALSE(available().contains(sans));
  EXPECT_TRUE(available().contains(serif));
  EXPECT_NE(sandbox.conf_text().find("<glob>" + sans.native() + "</glob>"), std::string::npos);

  // A file fontconfig lists is switched on without a registration.
  ASSERT_EQ(reason(activator.activate(sans, false)), "(success)");
  EXPECT_TRUE(available().contains(sans));
  EXPECT_TRUE(available().contains(serif));
  EXPECT_EQ(sandbox.conf_text().find("<glob>"), std::string::npos);
  EXPECT_EQ(link_count(), 0u);
}

}  // namespace
}  // namespace lumvex::activation
