#include "lumvex-core/activation/activator.h"
#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/scanner/faces/face_reader_internal.h"

namespace lumvex::scanner {

// Kept apart from the reader itself so that programs which only read bytes
// (the fuzz targets, most tests) do not pull in the system font manager.
Result<std::vector<models::Font>> parse_font_file(const std::filesystem::path& path,
                                                  models::FontSource source) {
  static const detail::DescribeFn describe = &activation::macos::describe_font_file;
  return detail::parse_font_file_with(path, source, describe);
}

}  // namespace lumvex::scanner
