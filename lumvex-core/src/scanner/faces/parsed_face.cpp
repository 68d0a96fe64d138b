#include "lumvex-core/scanner/faces/parsed_face.h"

#include <array>

namespace lumvex::scanner {

std::uint64_t ParsedFace::index_bytes() const {
  std::uint64_t n = names.index_bytes();
  if (cmap) n += cmap->index_bytes();
  if (fvar) n += fvar->capacity() * sizeof(sfnt::FvarAxis);
  return n;
}

std::optional<ParsedFace> parse_face(sfnt::ByteSource& source, const sfnt::Container& container, std::uint32_t index) {
  sfnt::BlockReader blocks(source, nullptr);
  const std::optional<std::uint64_t> offset = sfnt::face_directory_offset(blocks, container, index);
  if (!offset) return std::nullopt;
  return parse_face_at(blocks, *offset);
}

std::optional<ParsedFace> parse_face_at(sfnt::BlockReader& source, std::uint64_t directory_offset) {
  using sfnt::tag;
  const std::optional<sfnt::FaceDirectory> dir = sfnt::read_face_directory_at(source, directory_offset);
  if (!dir) return std::nullopt;

  struct Want {
    std::uint32_t tag;
    std::uint64_t limit;
    bool whole;  // larger tables count as absent
  };
  static constexpr std::array<Want, 7> kWanted{{
      {tag("maxp"), table_limit::kMaxp, false},
      {tag("OS/2"), table_limit::kOs2, false},
      {tag("post"), table_limit::kPost, false},
      {tag("fvar"), table_limit::kFvarFirst, false},
      {tag("name"), sfnt::kNameTableReach, false},
      {tag("cmap"), table_limit::kCmap, true},
      {tag("meta"), table_limit::kMeta, true},
  }};
  const std::uint64_t size = source.size();
  std::array<std::optional<sfnt::Range>, kWanted.size()> ranges;
  std::vector<sfnt::Range> to_load;
  for (std::size_t i = 0; i < kWanted.size(); ++i) {
    ranges[i] = sfnt::table_range(*dir, kWanted[i].tag, size);
    if (ranges[i] && kWanted[i].whole && ranges[i]->length > kWanted[i].limit) ranges[i].reset();
    if (ranges[i]) {
      ranges[i]->length = std::min(ranges[i]->length, kWanted[i].limit);
      to_load.push_back(*ranges[i]);
    }
  }
  if (!ranges[0] || !source.load(to_load)) return std::nullopt;
  auto table = [&](std::size_t i) -> std::optional<sfnt::Bytes> {
    sfnt::Bytes out;
    if (!ranges[i] || !source.view(ranges[i]->offset, ranges[i]->length, out)) return std::nullopt;
    return out;
  };

  ParsedFace face;
  const std::optional<sfnt::Bytes> maxp = table(0);
  const std::optional<std::uint16_t> glyphs = maxp ? sfnt::parse_maxp(*maxp) : std::nullopt;
  if (!glyphs) return std::nullopt;
  face.num_glyphs = *glyphs;
  if (auto t = table(1)) face.os2 = sfnt::parse_os2(*t);
  if (auto t = table(2)) face.post = sfnt::parse_post(*t);
  if (auto t = table(3)) {
    // The axis records may reach past the part read with the others.
    std::uint16_t axes_offset = 0, axis_count = 0, axis_size = 0;
    if (sfnt::read_u16(*t, 4, axes_offset) && sfnt::read_u16(*t, 8, axis_count) && sfnt::read_u16(*t, 10, axis_size)) {
      const std::uint64_t end = axes_offset + std::uint64_t{axis_count} * axis_size;
      const sfnt::TableRecord* r = dir->find(tag("fvar"));
      if (end > t->size() && end <= std::min<std::uint64_t>(r->length, table_limit::kFvar) &&
          !source.get(r->offset, end, *t)) {
        return std::nullopt;
      }
    }
    face.fvar = sfnt::parse_fvar(*t);
  }
  if (auto t = table(4)) face.names = sfnt::NameTable(*t);
  if (auto t = table(5)) face.cmap.emplace(*t);
  if (auto t = table(6)) face.meta = *t;
  face.storage = source.blocks();
  return face;
}

std::optional<std::string> lookup_name(const ParsedFace& face, std::uint16_t name_id, FileAllowance& allowance) {
  return face.names.lookup(name_id, allowance);
}

}  // namespace lumvex::scanner
