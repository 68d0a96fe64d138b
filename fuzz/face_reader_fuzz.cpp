// Feeds arbitrary bytes to the face reader's table parser.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"
#include "lumvex-core/scanner/faces/face_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto faces = lumvex::scanner::read_faces(bytes, "/fuzz/input.ttf", lumvex::models::FontSource::Local, size);
  std::uint32_t last = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    lumvex::fuzz::check_face(faces[i]);
    // Indices must rise strictly but may have gaps: 0, 2 passes and 1, 1 aborts. The first face is
    // exempt because its index may be 0, which equals the starting value of `last`.
    lumvex::fuzz::require(i == 0 || faces[i].face_index > last, "faces in collection order");
    last = faces[i].face_index;
  }
  return 0;
}
