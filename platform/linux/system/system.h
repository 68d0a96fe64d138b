#pragma once

// The real machine, wired into the core: the factories the core declares
// (activation::system_activator, library::Library::open) are defined here,
// together with the machine facts they are made of. Only programs link this
// (and benchmarks and the platform's own tests); the core's tests give their
// own parts.

#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/scanner/discovery/discovery.h"
#include "lumvex-core/scanner/faces/face_reader.h"

namespace lumvex::platform {

// The face reader's part of this system: /usr/share/fonts is the system font
// folder, and FreeType describes files the table reader cannot read.
scanner::FaceSystem face_system();

// The machine's standard font folders: the user's home folder, fontconfig's
// configured folders, the system font folder, without the fontconfig layer's
// folder of links.
std::vector<scanner::FontFolder> standard_font_folders();

// What the library takes from the running machine: the home folder,
// $XDG_DATA_HOME, the standard font folders, the fontconfig layer's link
// folder (never scanned), the face system and the real bookmarks.
library::Environment library_environment();

}  // namespace lumvex::platform
