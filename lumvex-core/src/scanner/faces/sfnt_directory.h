#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumvex-core/scanner/faces/byte_source.h"

namespace lumvex::scanner::sfnt {

inline constexpr std::uint32_t kCollectionTag = tag("ttcf");

// What the first bytes of a file say about the faces in it.
// Limits that keep a hostile file from costing unbounded memory now that
// tables are read rather than mapped: no real font comes near either.
inline constexpr std::uint32_t kMaxFacesPerFile = 65536;    // faces tried in one collection
inline constexpr std::uint64_t kMaxTableBytes = 64u << 20;  // larger tables count as absent

struct Container {
  bool is_collection = false;
  // Faces worth trying: 1 for plain data, numFonts for a collection (at most
  // kMaxFacesPerFile), 0 when a collection claims no face or its list of
  // face offsets does not fit.
  std::uint32_t faces_to_try = 0;
};

Container read_container(ByteSource& source);

struct TableRecord {
  std::uint32_t tag = 0;
  std::uint32_t checksum = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

// The table directory of one face.
struct FaceDirectory {
  std::uint32_t sfnt_version = 0;
  std::vector<TableRecord> tables;

  // The first record with the tag, or nothing.
  const TableRecord* find(std::uint32_t table_tag) const;
};

// The directory of face `index`: for plain data only face 0, for a
// collection the entry at that position of its offset list. Nothing when the
// face's offset, its sfnt version (00 01 00 00, "OTTO" or "true") or its
// records do not read.
std::optional<FaceDirectory> read_face_directory(ByteSource& source, const Container& container, std::uint32_t index);

// Where the directory of face `index` starts: 0 for plain data (face 0 only),
// the entry of the offset list for a collection; nothing when there is no
// such face or its entry does not read.
std::optional<std::uint64_t> face_directory_offset(ByteSource& source, const Container& container, std::uint32_t index);

// The directory at `offset` (see read_face_directory).
std::optional<FaceDirectory> read_face_directory_at(ByteSource& source, std::uint64_t offset);

// The bytes of the face's table with this tag; false when the face has no
// such table, its bytes lie outside the source or it exceeds kMaxTableBytes.
bool read_table(ByteSource& source, const FaceDirectory& face, std::uint32_t table_tag, std::vector<std::uint8_t>& out);

}  // namespace lumvex::scanner::sfnt
