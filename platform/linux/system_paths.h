#pragma once

#include <string_view>

namespace lumvex::platform {

// The system font folder: faces below it have the source System, and the
// desktop's own fonts among them (desktop_fonts.h) are never switched off.
// Compared component-wise, so /usr/share/fonts2 is not inside it.
inline constexpr std::string_view kSystemFontsDir = "/usr/share/fonts";

}  // namespace lumvex::platform
