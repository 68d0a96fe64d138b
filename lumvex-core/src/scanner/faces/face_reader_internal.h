#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/font.h"
#include "lumvex-core/scanner/faces/parsed_face.h"
#include "lumvex-core/scanner/faces/read_allowance.h"

namespace lumvex::scanner::detail {

// The work one file's faces may cost: bytes read from the file, bytes
// decoded from its names, bytes of the records built and steps of
// character-map lookups and listing, each counted as one. Real fonts,
// collections included, stay far below it; a hostile file whose faces all
// reuse one large table, whose names are long texts that turn out
// ill-formed, or whose many axes all name one long text, would otherwise
// cost unbounded time.
std::uint64_t work_budget(std::uint64_t file_size);

// The memory reading one file may hold at once: the blocks read, what is
// parsed from them and the records built. A real font holds well under
// 2 MiB (a collection of CJK faces about 1 MiB); the limit leaves room for
// a collection of the most faces tried, 65,536 records of a few hundred
// bytes each, and for one face whose tables are all at their limits.
inline constexpr std::uint64_t kFileMemoryLimit = std::uint64_t{48} << 20;

// What a read cost, for tests and benchmarks.
struct ReadStats {
  std::uint64_t reads = 0;       // calls to the source
  std::uint64_t bytes_read = 0;  // bytes those calls asked for
};

// Every face the table reader finds in the source, trying faces in order
// until the allowance is spent; the face that exhausts it and every later
// one are left out. Faces of a collection that share one table directory are
// read once.
std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size);
std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size, std::uint64_t work);
std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size,
                                          FileAllowance& allowance, ReadStats* stats = nullptr);

// One face built from its tables, its cost taken off the allowance's work
// and its record held in its memory; nothing when either runs out.
std::optional<models::Font> build_face(const ParsedFace& face, const std::filesystem::path& path, std::uint32_t index,
                                       models::FontSource source, std::uint64_t file_size, FileAllowance& allowance);

// The size a record counts for in work and memory.
std::uint64_t record_cost(const models::Font& font);

}  // namespace lumvex::scanner::detail
