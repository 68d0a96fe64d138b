/*
 * Allocates size × size × 4 bytes, multiplied as size_t, for draw to fill.
 */
#include "shell/context/icon_mark.h"

namespace lumvex::shell::mark {

std::vector<std::uint8_t> render(std::uint32_t size) {
  std::vector<std::uint8_t> rgba(std::size_t{size} * size * 4);
  draw(size, rgba);
  return rgba;
}

}  // namespace lumvex::shell::mark
