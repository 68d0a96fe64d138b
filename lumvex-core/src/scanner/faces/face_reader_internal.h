#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/font.h"
#include "lumvex-core/scanner/faces/parsed_face.h"

namespace lumvex::scanner::detail {

// The work one file's faces may cost: bytes read from the file, bytes of
// the records built and steps of character-map listing, each counted as one.
// Real fonts, collections included, stay far below it; a hostile file whose
// faces all reuse one large table, or whose many axes all name one long
// text, would otherwise cost unbounded time and memory.
std::uint64_t work_budget(std::uint64_t file_size);

// Every face the table reader finds in the source, trying faces in order
// until `work` is spent; the face that exhausts it and every later one are
// left out. Faces of a collection that share one table directory are read
// once.
std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size);
std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size, std::uint64_t work);

// One face built from its tables, its cost taken off `work`; nothing when
// the record would cost more than is left (`work` is then 0).
std::optional<models::Font> build_face(const ParsedFace& face, const std::filesystem::path& path, std::uint32_t index,
                                       models::FontSource source, std::uint64_t file_size, std::uint64_t& work);

}  // namespace lumvex::scanner::detail
