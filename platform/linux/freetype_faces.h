#pragma once

// Face names as FreeType reads them from a font file.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/scanner/faces/face_reader.h"

namespace lumvex::platform {

// The names of one face, as UTF-8 text; a name the file does not carry is
// absent. For OpenType and TrueType faces the naming table is read (the
// typographic family and subfamily when present, else the family and
// subfamily names), preferring Windows English names, then other Windows,
// Unicode and Macintosh Roman names; other formats give FreeType's own names.
struct FaceNames {
  std::optional<std::string> family;
  std::optional<std::string> style;
  std::optional<std::string> postscript_name;
  std::optional<std::string> full_name;
};

// One entry per face of the file that FreeType opens, in face order. Any
// failure (missing file, not a regular file, not a font) gives an empty list.
// Each call has a FreeType library of its own, so calls may run at once.
std::vector<FaceNames> read_face_names(const std::filesystem::path& file);

// Whether FreeType opens the first face of the file. Only regular files are
// opened.
bool freetype_can_read(const std::filesystem::path& file);

// The face reader's description of a file that its own table reader cannot
// read (scanner::FaceSystem::describe): the faces of read_face_names that
// have a family name, their style "Regular" when they name none. Every
// failure gives an empty list; safe to call from several threads at once.
std::vector<scanner::DescribedFace> describe_with_freetype(const std::filesystem::path& file);

// The face reader's part of this system: /usr/share/fonts is the system font
// folder, and FreeType describes files the table reader cannot read.
scanner::FaceSystem face_system();

}  // namespace lumvex::platform
