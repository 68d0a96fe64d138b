#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "lumvex-core/error/core_error.h"

namespace lumvex::scanner {

// The bytes of one face as a standalone font: an ordinary font file whole,
// a face of a collection ("ttcf") rebuilt from its own table directory and
// tables. Fails with Io when the file cannot be read, and with FontParse
// (e.g. "face index out of range", "table outside file") when the collection
// does not hold the face intact or the face would be too large to write.
[[nodiscard]] Result<std::vector<std::uint8_t>> extract_face_bytes(const std::filesystem::path& path,
                                                                   std::uint32_t face_index);

// The same over bytes already read; `path` only names the file in errors.
[[nodiscard]] Result<std::vector<std::uint8_t>> extract_face_from_bytes(std::span<const std::uint8_t> data,
                                                                        std::uint32_t face_index,
                                                                        const std::filesystem::path& path);

}  // namespace lumvex::scanner
