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

// How much of each table the reader holds. The naming table is read only as
// far as its records and strings can reach; the character map and the
// metadata table are needed whole and count as absent when larger than their
// limit, 'fvar' when its axis records lie past its limit. The largest such
// tables of the machine's fonts are far smaller (a 'cmap' of 257 KB in Noto
// Sans CJK, a 'name' of 16 KB in DejaVu; 'meta' and 'fvar' of a few hundred
// bytes), so every real font reads whole.
namespace table_limit {
inline constexpr std::uint64_t kCmap = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kMeta = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kFvar = std::uint64_t{1} << 20;
// Read of 'fvar' with the other tables; its axis records, when they reach
// further, are read on their own.
inline constexpr std::uint64_t kFvarFirst = std::uint64_t{64} << 10;
// The fixed fields read from the small tables.
inline constexpr std::uint64_t kMaxp = 6;
inline constexpr std::uint64_t kOs2 = 64;
inline constexpr std::uint64_t kPost = 16;
}  // namespace table_limit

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
  std::optional<sfnt::Bytes> meta;
  // The bytes the tables view.
  std::vector<sfnt::BlockReader::Block> storage;

  // Bytes held besides `storage` (records and indexes of the tables).
  std::uint64_t index_bytes() const;
};

// Reads face `index` of the source; nothing when it is not a readable face.
std::optional<ParsedFace> parse_face(sfnt::ByteSource& source, const sfnt::Container& container, std::uint32_t index);

// Reads the face whose table directory starts at `directory_offset`, every
// table it needs in one load. The blocks read stay in `source` (and the
// face's storage) until the caller drops them.
std::optional<ParsedFace> parse_face_at(sfnt::BlockReader& source, std::uint64_t directory_offset);

// The face's name for `name_id` (see NameTable::lookup).
std::optional<std::string> lookup_name(const ParsedFace& face, std::uint16_t name_id, FileAllowance& allowance);

}  // namespace lumvex::scanner
