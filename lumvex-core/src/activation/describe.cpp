/*
 * Turns the names read from a font file's faces into DescribedFace values, keeping their order and
 * skipping faces without a family; when no names are read, the list is empty.
 */
#include "lumvex-core/activation/activator.h"
#include "platform/linux/freetype_faces.h"

namespace lumvex::activation::macos {

std::vector<DescribedFace> describe_font_file(const std::filesystem::path& path) {
  std::vector<DescribedFace> out;
  for (auto& names : platform::read_face_names(path)) {
    if (!names.family) continue;  // a face without a family name is not described
    DescribedFace face;
    face.family = std::move(*names.family);
    // Only a missing style gets a substitute.
    face.style = names.style ? std::move(*names.style) : std::string("Regular");
    face.postscript_name = std::move(names.postscript_name);
    face.display_name = std::move(names.full_name);
    out.push_back(std::move(face));
  }
  return out;
}

}  // namespace lumvex::activation::macos
