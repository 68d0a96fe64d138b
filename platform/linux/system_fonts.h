#pragma once

// The machine's font folders as the core's scanner sees them (the face
// reader's part, face_system(), is in freetype_faces.h).

#include <vector>

#include "lumvex-core/scanner/discovery/discovery.h"
#include "lumvex-core/scanner/faces/face_reader.h"
#include "platform/linux/fontconfig_layer.h"
#include "platform/linux/freetype_faces.h"

namespace lumvex::platform {

// The machine's standard font folders: the user's home folder, fontconfig's
// configured folders, the system font folder, without the fontconfig layer's
// folder of links.
std::vector<scanner::FontFolder> standard_font_folders();

// The fontconfig layer's folder of links for this user (none without a home
// folder): no scan walks it, its files are found where they live.
std::vector<std::filesystem::path> link_folders(const XdgEnvironment& process);

}  // namespace lumvex::platform
