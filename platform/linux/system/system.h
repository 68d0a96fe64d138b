#pragma once

// The real machine, wired into the core: the factories the core declares
// (activation::system_activator, library::Library::open) are defined here,
// together with the machine facts they are made of. Only programs link this
// (and benchmarks and the platform's own tests); the core's tests give their
// own parts.

#include "lumvex-core/library/library.h"
#include "platform/linux/system_fonts.h"

namespace lumvex::platform {

// What the library takes from the running machine: the home folder,
// $XDG_DATA_HOME, the standard font folders, the fontconfig layer's link
// folder (never scanned), the face system and the real bookmarks.
library::Environment library_environment();

}  // namespace lumvex::platform
