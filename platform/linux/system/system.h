#pragma once

// The real machine, wired into the core: the factories the core declares
// (activation::system_activator, library::Library::open) are defined here,
// together with the machine facts they are made of. Only programs link this
// (and benchmarks and the platform's own tests); the core's tests give their
// own parts.

#include <memory>

#include "lumvex-core/library/library.h"
#include "platform/linux/desktop_fonts.h"
#include "platform/linux/system_fonts.h"

namespace lumvex::platform {

// What the library takes from the running machine: the home folder,
// $XDG_DATA_HOME, the standard font folders, the fontconfig layer's link
// folder (never scanned), the face system and the real bookmarks. The
// desktop's font files are left to `share_desktop_fonts`.
library::Environment library_environment();

// Makes `desktop` the library's answer to which files are protected, so that
// the library and an activator made over the same `desktop` go by one set,
// computed when the library opens and at every rescan.
void share_desktop_fonts(library::Environment& env, std::shared_ptr<DesktopFonts> desktop);

}  // namespace lumvex::platform
