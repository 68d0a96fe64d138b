/*
 * Builds a ParsedFace by turning a face index into a directory offset, reading the table directory
 * there and loading tables by tag. One buffer serves the successive reads, so each table is parsed
 * or moved out before the next one arrives. A failed read of an optional table just leaves its
 * field at the default.
 */
#include "lumvex-core/scanner/faces/parsed_face.h"

namespace lumvex::scanner {

std::optional<ParsedFace> parse_face(sfnt::ByteSource& source, const sfnt::Container& container, std::uint32_t index) {
  const std::optional<std::uint64_t> offset = sfnt::face_directory_offset(source, container, index);
  if (!offset) return std::nullopt;
  return parse_face_at(source, *offset);
}

std::optional<ParsedFace> parse_face_at(sfnt::ByteSource& source, std::uint64_t directory_offset) {
  using sfnt::tag;
  const std::optional<sfnt::FaceDirectory> dir = sfnt::read_face_directory_at(source, directory_offset);
  if (!dir) return std::nullopt;

  std::vector<std::uint8_t> buf;
  ParsedFace face;
  // Read before the optional tables, so data without a usable glyph count is turned down early.
  if (!sfnt::read_table(source, *dir, tag("maxp"), buf)) return std::nullopt;
  const std::optional<std::uint16_t> glyphs = sfnt::parse_maxp(buf);
  if (!glyphs) return std::nullopt;
  face.num_glyphs = *glyphs;

  if (sfnt::read_table(source, *dir, tag("OS/2"), buf)) face.os2 = sfnt::parse_os2(buf);
  if (sfnt::read_table(source, *dir, tag("post"), buf)) face.post = sfnt::parse_post(buf);
  if (sfnt::read_table(source, *dir, tag("fvar"), buf)) face.fvar = sfnt::parse_fvar(buf);
  if (sfnt::read_table(source, *dir, tag("name"), buf)) face.names = sfnt::NameTable(std::move(buf));
  // Whether `buf` was moved from or still holds an earlier table's bytes, the next read starts
  // from an empty vector.
  buf.clear();
  if (sfnt::read_table(source, *dir, tag("cmap"), buf)) face.cmap.emplace(std::move(buf));
  buf.clear();
  if (sfnt::read_table(source, *dir, tag("meta"), buf)) face.meta = std::move(buf);
  return face;
}

std::optional<std::string> lookup_name(const ParsedFace& face, std::uint16_t name_id) {
  return face.names.lookup(name_id);
}

}  // namespace lumvex::scanner
