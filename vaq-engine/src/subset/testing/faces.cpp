/*
 * Builds a font record in memory, its id computed from path and face index.
 */
#include "vaq-engine/subset/testing/faces.h"

namespace lumvex::vaq_engine::testkit {

models::Font face(const std::filesystem::path& file, std::uint32_t index, std::string family, std::string style) {
  models::Font f;
  f.id = models::face_id(file, index);
  f.path = file;
  f.face_index = index;
  // Must come before the moves below, which empty both strings.
  f.full_name = family + " " + style;
  f.family = std::move(family);
  f.style = std::move(style);
  f.sample_text = "Aa";
  f.file_size = 1000;
  return f;
}

}  // namespace lumvex::vaq_engine::testkit
