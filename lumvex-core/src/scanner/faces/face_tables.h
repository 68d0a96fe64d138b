#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumvex-core/scanner/faces/byte_cursor.h"

namespace lumvex::scanner::sfnt {

// The fields of the small tables the face reader uses. A table too short for
// the fields read from it counts as absent.

struct Os2Info {
  std::uint16_t version = 0;
  std::uint16_t weight_class = 0;
  std::uint16_t width_class = 0;
  std::uint16_t fs_selection = 0;
};
std::optional<Os2Info> parse_os2(Bytes table);

// Os2Info::fs_selection bits.
inline constexpr std::uint16_t kFsSelectionItalic = 0x0001;
inline constexpr std::uint16_t kFsSelectionRegular = 0x0040;
inline constexpr std::uint16_t kFsSelectionOblique = 0x0200;  // from version 4

struct PostInfo {
  std::int32_t italic_angle_fixed = 0;  // 16.16
  std::uint32_t is_fixed_pitch = 0;

  double italic_angle() const { return italic_angle_fixed / 65536.0; }
};
std::optional<PostInfo> parse_post(Bytes table);

// numGlyphs of 'maxp'.
std::optional<std::uint16_t> parse_maxp(Bytes table);

struct FvarAxis {
  std::uint32_t tag = 0;
  std::int32_t min_fixed = 0;
  std::int32_t default_fixed = 0;
  std::int32_t max_fixed = 0;
  std::uint16_t flags = 0;
  std::uint16_t name_id = 0;
};
// FvarAxis::flags: the axis is not meant to be shown.
inline constexpr std::uint16_t kHiddenAxis = 0x0001;

// The axis records in table order; nothing when the table is not a readable
// 'fvar' (major version 1, records of at least 20 bytes, all within the table).
std::optional<std::vector<FvarAxis>> parse_fvar(Bytes table);

}  // namespace lumvex::scanner::sfnt
