/*
 * Runs the software rendering decision over a table of device lists and LIBGL_ALWAYS_SOFTWARE
 * values. The inputs are given by hand, so the result does not depend on the EGL of the machine
 * that runs the test.
 */
#include "platform/linux/shell/rendering.h"

#include <gtest/gtest.h>

namespace lumvex::linux_shell {
namespace {

using Devices = std::optional<std::vector<std::string>>;

TEST(OnlySoftwareRendering, Table) {
  // Both strings share a second extension, so only the software device's own name can tell them
  // apart.
  const std::string software = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
  const std::string gpu = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
  // A list counts as software only when each of its devices does: one graphics processor in {gpu,
  // software} is enough for false, until the variable overrules it.
  const struct {
    Devices devices;
    const char* always_software;
    bool want;
    const char* what;
  } cases[] = {
      {Devices{{software}}, nullptr, true, "Mesa's software device alone (no graphics processor)"},
      {Devices{{gpu, software}}, nullptr, false, "a graphics processor beside the software device"},
      {Devices{{gpu}}, nullptr, false, "a graphics processor's driver listing only its own device"},
      {Devices{{"EGL_MESA_device_softwareX", software}}, nullptr, false, "a longer name is another extension"},
      {Devices{{"EGL_EXT_device_drm EGL_MESA_device_software"}}, nullptr, true, "the name last in the list"},
      {Devices{std::vector<std::string>{}}, nullptr, true, "no device at all"},
      {std::nullopt, nullptr, false, "EGL cannot list devices: WebKit's choice stands"},
      {Devices{{gpu, software}}, "1", true, "LIBGL_ALWAYS_SOFTWARE=1"},
      {Devices{{gpu}}, "true", true, "LIBGL_ALWAYS_SOFTWARE=true"},
      {std::nullopt, "yes", true, "LIBGL_ALWAYS_SOFTWARE=yes without device listing"},
      {Devices{{gpu}}, "0", false, "LIBGL_ALWAYS_SOFTWARE=0"},
      {Devices{{gpu}}, "", false, "LIBGL_ALWAYS_SOFTWARE empty"},
  };
  // The row's text is printed with a failed expectation and tells which row broke.
  for (const auto& c : cases) EXPECT_EQ(only_software_rendering(c.devices, c.always_software), c.want) << c.what;
}

}  // namespace
}  // namespace lumvex::linux_shell
