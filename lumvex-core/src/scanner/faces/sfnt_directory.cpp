/*
 * Turns the leading bytes of font data into faces and tables without loading the whole source. The
 * Container from read_container decides how a face index becomes an offset, and the directory read
 * at that offset gives the records that read_table searches before it fetches a table's bytes.
 * Nothing is kept between calls, so the caller holds the Container and FaceDirectory and passes
 * them back with the same source.
 */
#include "lumvex-core/scanner/faces/sfnt_directory.h"

#include <algorithm>

namespace lumvex::scanner::sfnt {

namespace {

bool is_sfnt_version(std::uint32_t v) { return v == 0x00010000u || v == tag("OTTO") || v == tag("true"); }

}  // namespace

Container read_container(ByteSource& source) {
  Container c;
  std::vector<std::uint8_t> head;
  const std::uint64_t size = source.size();
  // Data under 12 bytes, or a header that fails to read, is treated as one plain face, so the
  // failure shows later, when its directory is read.
  if (size >= 12 && source.read(0, 12, head)) {
    std::uint32_t first = 0;
    read_u32(head, 0, first);
    if (first == kCollectionTag) {
      c.is_collection = true;
      std::uint32_t count = 0;
      read_u32(head, 8, count);
      // The whole list of face offsets must lie within the data.
      const std::uint64_t list_end = 12 + 4 * std::uint64_t{count};
      // The sum is done in 64 bits because 0x40000000 faces would wrap to 12 in 32 bits and pass
      // this test. Three faces need 24 bytes.
      c.faces_to_try = list_end <= size ? std::min(count, kMaxFacesPerFile) : 0;
      return c;
    }
  }
  c.faces_to_try = 1;
  return c;
}

const TableRecord* FaceDirectory::find(std::uint32_t table_tag) const {
  for (const TableRecord& r : tables) {
    if (r.tag == table_tag) return &r;
  }
  return nullptr;
}

std::optional<std::uint64_t> face_directory_offset(ByteSource& source, const Container& container,
                                                   std::uint32_t index) {
  if (!container.is_collection) {
    if (index != 0) return std::nullopt;
    return std::uint64_t{0};
  }
  if (index >= container.faces_to_try) return std::nullopt;
  std::vector<std::uint8_t> buf;
  std::uint32_t off = 0;
  if (!source.read(12 + 4 * std::uint64_t{index}, 4, buf) || !read_u32(buf, 0, off)) return std::nullopt;
  return std::uint64_t{off};
}

std::optional<FaceDirectory> read_face_directory_at(ByteSource& source, std::uint64_t face_offset) {
  std::vector<std::uint8_t> buf;
  FaceDirectory face;
  std::uint16_t num_tables = 0;
  if (!source.read(face_offset, 12, buf) || !read_u32(buf, 0, face.sfnt_version) || !read_u16(buf, 4, num_tables) ||
      !is_sfnt_version(face.sfnt_version)) {
    return std::nullopt;
  }
  // The 16-bit count keeps this at or below 65535 * 16 = 1048560 bytes.
  const std::uint64_t records_size = 16 * std::uint64_t{num_tables};
  if (!source.read(face_offset + 12, records_size, buf)) return std::nullopt;
  face.tables.resize(num_tables);
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::uint8_t* p = buf.data() + 16 * i;
    face.tables[i] = TableRecord{u32_at(p), u32_at(p + 4), u32_at(p + 8), u32_at(p + 12)};
  }
  return face;
}

std::optional<FaceDirectory> read_face_directory(ByteSource& source, const Container& container, std::uint32_t index) {
  const std::optional<std::uint64_t> offset = face_directory_offset(source, container, index);
  if (!offset) return std::nullopt;
  return read_face_directory_at(source, *offset);
}

bool read_table(ByteSource& source, const FaceDirectory& face, std::uint32_t table_tag,
                std::vector<std::uint8_t>& out) {
  const TableRecord* r = face.find(table_tag);
  // The limit is tested before the read, so an oversized length never reaches the source.
  if (r == nullptr || r->length > kMaxTableBytes) return false;
  return source.read(r->offset, r->length, out);
}

}  // namespace lumvex::scanner::sfnt
