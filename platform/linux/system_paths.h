#pragma once

#include <string_view>

namespace lumvex::platform {

// The protected system font folder: faces below it are the system's own and
// are never switched off. Compared component-wise, so /usr/share/fonts2 is
// not inside it.
inline constexpr std::string_view kSystemFontsDir = "/usr/share/fonts";

}  // namespace lumvex::platform
