// Feeds arbitrary bytes to face extraction; the first byte picks the face.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"
#include "lumvex-core/scanner/faces/face_extract.h"
#include "lumvex-core/scanner/faces/face_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The index byte must exist, and size - 1 would wrap around on empty input.
  if (size == 0) return 0;
  // Keeps the index in 0..7, so byte 10 asks for face 2; it may lie beyond the faces present.
  const std::uint32_t index = data[0] % 8;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  const auto out = lumvex::scanner::extract_face_from_bytes(file, index, "/fuzz/input.ttc");
  if (!out) {
    lumvex::fuzz::require(out.error().kind() == lumvex::CoreError::Kind::FontParse, "failures are FontParse");
    return 0;
  }
  // Only data starting with the collection tag is split; anything else must come back at full
  // length, whatever the index.
  const bool collection = file.size() >= 4 && file[0] == 't' && file[1] == 't' && file[2] == 'c' && file[3] == 'f';
  if (!collection) {
    lumvex::fuzz::require(out->size() == file.size(), "plain data answered whole");
    return 0;
  }
  lumvex::fuzz::require(out->size() % 4 == 0 && out->size() >= 12, "standalone face is padded");
  // A 100-byte collection may give at most 412 bytes.
  lumvex::fuzz::require(out->size() <= 4 * file.size() + 12, "output bounded by the file");
  for (const auto& f :
       lumvex::scanner::read_faces(*out, "/fuzz/face.ttf", lumvex::models::FontSource::Local, out->size())) {
    lumvex::fuzz::check_face(f);
  }
  return 0;
}
