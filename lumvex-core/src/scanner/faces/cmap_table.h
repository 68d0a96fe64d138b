#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lumvex-core/scanner/faces/byte_cursor.h"
#include "lumvex-core/scanner/faces/code_set.h"

namespace lumvex::scanner::sfnt {

// The 'cmap' table: its subtables in table order. A character mapped to
// glyph 0 (.notdef) is not mapped, both in lookups and in code listings.
// Formats 0, 2, 4, 6, 10, 12 and 13 map characters; 8, 14 and unknown
// formats map none.
class CmapTable {
 public:
  struct Subtable {
    std::uint16_t platform_id = 0;
    std::uint16_t encoding_id = 0;
    std::uint16_t format = 0;
    std::uint32_t offset = 0;      // from the start of the table
    bool is_unicode = false;       // counts when deciding whether a character is mapped
    bool repeats_earlier = false;  // an earlier record points at the same bytes
    // A Unicode record repeating an earlier Unicode record: its answers are
    // already known, so lookups pass over it.
    bool skip_for_coverage = false;
  };

  CmapTable() = default;
  // Takes the table's bytes. The subtable list ends at the first encoding
  // record, or subtable format, that does not lie within the table.
  explicit CmapTable(std::vector<std::uint8_t> bytes);

  std::span<const Subtable> subtables() const { return subtables_; }

  // Whether the subtable maps `code` to a glyph other than 0.
  bool maps(const Subtable& sub, std::uint32_t code) const;

  // Whether a character is mapped for coverage: the first Unicode subtable
  // (platform 0; platform 3 encoding 1; platform 3 encoding 10 in format 12
  // or 13) that gives a glyph decides.
  bool maps(std::uint32_t code) const;

  // Adds every code the subtable maps to `out`. `budget` is a count of work
  // steps shared by successive calls; false (and a partial listing) once it
  // runs out, so that hostile tables stay cheap.
  bool list_codes(const Subtable& sub, CodeSet& out, std::uint64_t& budget) const;

 private:
  Bytes data_of(const Subtable& sub) const;

  std::vector<std::uint8_t> bytes_;
  std::vector<Subtable> subtables_;
};

}  // namespace lumvex::scanner::sfnt
