/*
 * Decodes fields at fixed offsets in raw table bytes. The first three parsers give nothing as soon
 * as one read fails, while parse_fvar checks its whole record array once and then reads through
 * plain pointers.
 */
#include "lumvex-core/scanner/faces/face_tables.h"

namespace lumvex::scanner::sfnt {

std::optional<Os2Info> parse_os2(Bytes t) {
  Os2Info o;
  if (!read_u16(t, 0, o.version) || !read_u16(t, 4, o.weight_class) || !read_u16(t, 6, o.width_class) ||
      !read_u16(t, 62, o.fs_selection)) {
    return std::nullopt;
  }
  return o;
}

std::optional<PostInfo> parse_post(Bytes t) {
  PostInfo p;
  if (!read_i32(t, 4, p.italic_angle_fixed) || !read_u32(t, 12, p.is_fixed_pitch)) return std::nullopt;
  return p;
}

std::optional<std::uint16_t> parse_maxp(Bytes t) {
  std::uint16_t n = 0;
  if (!read_u16(t, 4, n)) return std::nullopt;
  return n;
}

std::optional<std::vector<FvarAxis>> parse_fvar(Bytes t) {
  std::uint16_t major = 0, axes_offset = 0, axis_count = 0, axis_size = 0;
  if (!read_u16(t, 0, major) || !read_u16(t, 4, axes_offset) || !read_u16(t, 8, axis_count) ||
      !read_u16(t, 10, axis_size)) {
    return std::nullopt;
  }
  // The reads below reach byte 19 of a record, hence the minimum of 20. The product is 64-bit
  // because 65535 * 65535 would overflow int.
  if (major != 1 || axis_size < 20 || !fits(t, axes_offset, std::uint64_t{axis_count} * axis_size)) {
    return std::nullopt;
  }
  std::vector<FvarAxis> axes(axis_count);
  for (std::size_t i = 0; i < axis_count; ++i) {
    // Steps by the table's own axis_size, so extra bytes in longer records are skipped.
    const std::uint8_t* p = t.data() + axes_offset + i * axis_size;
    FvarAxis& a = axes[i];
    a.tag = u32_at(p);
    a.min_fixed = static_cast<std::int32_t>(u32_at(p + 4));
    a.default_fixed = static_cast<std::int32_t>(u32_at(p + 8));
    a.max_fixed = static_cast<std::int32_t>(u32_at(p + 12));
    a.flags = u16_at(p + 16);
    a.name_id = u16_at(p + 18);
  }
  return axes;
}

}  // namespace lumvex::scanner::sfnt
