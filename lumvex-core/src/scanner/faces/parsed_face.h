#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/scanner/faces/byte_source.h"
#include "lumvex-core/scanner/faces/cmap_table.h"
#include "lumvex-core/scanner/faces/face_tables.h"
#include "lumvex-core/scanner/faces/name_table.h"
#include "lumvex-core/scanner/faces/sfnt_directory.h"

namespace lumvex::scanner {

// The tables of one face that the reader and the script rules look at. Only
// these tables are read from the file; each is optional except 'maxp',
// without which the data is not taken for a face.
struct ParsedFace {
  sfnt::NameTable names;
  std::optional<sfnt::Os2Info> os2;
  std::optional<sfnt::PostInfo> post;
  std::uint16_t num_glyphs = 0;
  std::optional<std::vector<sfnt::FvarAxis>> fvar;
  std::optional<sfnt::CmapTable> cmap;
  std::optional<std::vector<std::uint8_t>> meta;
};

// Reads face `index` of the source; nothing when it is not a readable face.
std::optional<ParsedFace> parse_face(sfnt::ByteSource& source, const sfnt::Container& container, std::uint32_t index);

// Reads the face whose table directory starts at `directory_offset`.
std::optional<ParsedFace> parse_face_at(sfnt::ByteSource& source, std::uint64_t directory_offset);

// The face's name for `name_id` (see NameTable::lookup).
std::optional<std::string> lookup_name(const ParsedFace& face, std::uint16_t name_id);

}  // namespace lumvex::scanner
