#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/linux/shell/gtk_shell.h"

namespace lumvex::linux_shell {
namespace {

TEST(StartupFailure, WithoutADisplayNothingIsShown) {
  // A headless start (a service, CI): the failure stays on stderr and the
  // program ends at once instead of waiting for a dialog no one sees.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(show_startup_failure("Lumvex Could Not Start", "Lumvex could not start", "the store failed"));
}

}  // namespace
}  // namespace lumvex::linux_shell
