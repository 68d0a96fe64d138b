#pragma once

// Whether the machine renders GL on a graphics processor at all. Where the
// only GL is a software rasteriser (Mesa's llvmpipe: no graphics processor,
// a virtual machine without 3D, a headless X server), WebKit's composited
// mode draws every layer on the processor anyway, keeps a copy of each
// layer's tiles in the web process and is slower to scroll than drawing the
// page directly, so the views draw without compositing there. With a
// graphics processor WebKit's own choice stands.

#include <optional>
#include <string>
#include <vector>

namespace lumvex::linux_shell {

// The decision from what EGL reports: `device_extensions` holds each EGL
// device's extension string, none when EGL cannot list its devices (then
// nothing is known and WebKit's choice stands); `always_software` is
// LIBGL_ALWAYS_SOFTWARE's value, which makes Mesa rasterise in software
// whatever the devices are.
[[nodiscard]] bool only_software_rendering(const std::optional<std::vector<std::string>>& device_extensions,
                                           const char* always_software);

// The same, asked of the machine's EGL.
[[nodiscard]] bool only_software_rendering();

}  // namespace lumvex::linux_shell
