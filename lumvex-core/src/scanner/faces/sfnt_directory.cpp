#include "lumvex-core/scanner/faces/sfnt_directory.h"

#include <algorithm>

namespace lumvex::scanner::sfnt {

namespace {

bool is_sfnt_version(std::uint32_t v) { return v == 0x00010000u || v == tag("OTTO") || v == tag("true"); }

// Table records read together with a directory's header when it lies
// outside what is held: enough for any real font in one read.
constexpr std::uint64_t kLikelyTables = 40;

}  // namespace

Container read_container(BlockReader& source) {
  Container c;
  const std::uint64_t size = source.size();
  Bytes head;
  if (size >= 12 && source.get(0, 12, head)) {
    if (u32_at(head.data()) == kCollectionTag) {
      c.is_collection = true;
      const std::uint32_t count = u32_at(head.data() + 8);
      // The whole list of face offsets must lie within the data.
      const std::uint64_t list_end = 12 + 4 * std::uint64_t{count};
      c.faces_to_try = list_end <= size ? std::min(count, kMaxFacesPerFile) : 0;
      return c;
    }
  }
  c.faces_to_try = 1;
  return c;
}

Container read_container(ByteSource& source) {
  BlockReader blocks(source, nullptr);
  return read_container(blocks);
}

const TableRecord* FaceDirectory::find(std::uint32_t table_tag) const {
  for (const TableRecord& r : tables) {
    if (r.tag == table_tag) return &r;
  }
  return nullptr;
}

std::vector<std::uint32_t> face_directory_offsets(BlockReader& source, const Container& container) {
  std::vector<std::uint32_t> out;
  if (!container.is_collection) {
    if (container.faces_to_try > 0) out.push_back(0);
    return out;
  }
  Bytes list;
  if (container.faces_to_try == 0 || !source.get(12, 4 * std::uint64_t{container.faces_to_try}, list)) return out;
  out.resize(container.faces_to_try);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = u32_at(list.data() + 4 * i);
  return out;
}

std::optional<std::uint64_t> face_directory_offset(BlockReader& source, const Container& container,
                                                   std::uint32_t index) {
  if (!container.is_collection) {
    if (index != 0) return std::nullopt;
    return std::uint64_t{0};
  }
  Bytes entry;
  if (index >= container.faces_to_try || !source.get(12 + 4 * std::uint64_t{index}, 4, entry)) return std::nullopt;
  return std::uint64_t{u32_at(entry.data())};
}

std::optional<FaceDirectory> read_face_directory_at(BlockReader& source, std::uint64_t face_offset) {
  const std::uint64_t size = source.size();
  Bytes header;
  if (!source.view(face_offset, 12, header)) {
    // Outside what is held (a later face of a collection): read the header
    // and the records a real font has in one go.
    if (face_offset > size) return std::nullopt;
    if (!source.prefetch(Range{face_offset, std::min(size - face_offset, 12 + 16 * kLikelyTables)})) {
      return std::nullopt;
    }
  }
  FaceDirectory face;
  if (!source.get(face_offset, 12, header)) return std::nullopt;
  face.sfnt_version = u32_at(header.data());
  const std::uint16_t num_tables = u16_at(header.data() + 4);
  if (!is_sfnt_version(face.sfnt_version)) return std::nullopt;
  Bytes records;
  if (!source.get(face_offset + 12, 16 * std::uint64_t{num_tables}, records)) return std::nullopt;
  face.tables.resize(num_tables);
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::uint8_t* p = records.data() + 16 * i;
    face.tables[i] = TableRecord{u32_at(p), u32_at(p + 4), u32_at(p + 8), u32_at(p + 12)};
  }
  return face;
}

std::optional<Range> table_range(const FaceDirectory& face, std::uint32_t table_tag, std::uint64_t source_size,
                                 std::uint64_t limit) {
  const TableRecord* r = face.find(table_tag);
  if (r == nullptr || r->length > kMaxTableBytes) return std::nullopt;
  if (r->offset > source_size || r->length > source_size - r->offset) return std::nullopt;
  return Range{r->offset, std::min<std::uint64_t>(r->length, limit)};
}

}  // namespace lumvex::scanner::sfnt
