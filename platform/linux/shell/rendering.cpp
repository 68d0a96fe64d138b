#include "platform/linux/shell/rendering.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace lumvex::linux_shell {

namespace {

// Mesa's own software device carries this extension; a device of a
// graphics processor does not.
constexpr std::string_view kSoftwareDevice = "EGL_MESA_device_software";

bool has_extension(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const auto end = list.find(' ');
    if (list.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return false;
}

// Mesa's reading of a boolean environment variable.
bool truthy(const char* value) {
  if (value == nullptr) return false;
  const std::string_view v(value);
  return v == "1" || v == "y" || v == "yes" || v == "true";
}

}  // namespace

bool only_software_rendering(const std::optional<std::vector<std::string>>& device_extensions,
                             const char* always_software) {
  if (truthy(always_software)) return true;
  if (!device_extensions) return false;
  // No device at all: no GL to accelerate with either.
  return std::ranges::all_of(*device_extensions,
                             [](const std::string& extensions) { return has_extension(extensions, kSoftwareDevice); });
}

bool only_software_rendering() {
  std::optional<std::vector<std::string>> devices;
  // Device enumeration is a client extension: no display is opened, no
  // driver loaded.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (client != nullptr && has_extension(client, "EGL_EXT_device_enumeration") &&
      has_extension(client, "EGL_EXT_device_query")) {
    auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    std::array<EGLDeviceEXT, 32> found{};
    EGLint count = 0;
    if (query_devices != nullptr && query_string != nullptr &&
        query_devices(static_cast<EGLint>(found.size()), found.data(), &count) == EGL_TRUE) {
      devices.emplace();
      for (EGLint i = 0; i < count && i < static_cast<EGLint>(found.size()); ++i) {
        const char* extensions = query_string(found[static_cast<std::size_t>(i)], EGL_EXTENSIONS);
        devices->emplace_back(extensions != nullptr ? extensions : "");
      }
    }
  }
  return only_software_rendering(devices, std::getenv("LIBGL_ALWAYS_SOFTWARE"));
}

}  // namespace lumvex::linux_shell
