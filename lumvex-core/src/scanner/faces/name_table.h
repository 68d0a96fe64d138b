#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumvex::scanner::sfnt {

// The 'name' table of one face: its records in table order, indexed by name
// id once so that every lookup is a binary search.
class NameTable {
 public:
  struct Record {
    std::uint16_t platform_id = 0;
    std::uint16_t encoding_id = 0;
    std::uint16_t language_id = 0;
    std::uint16_t name_id = 0;
    std::uint32_t offset = 0;  // of the string, from the start of the table
    std::uint32_t length = 0;
  };

  NameTable() = default;
  // Takes the table's bytes. Records that do not fit in the table are left
  // out; a string outside the table leaves its record without text.
  explicit NameTable(std::vector<std::uint8_t> bytes);

  std::span<const Record> records() const { return records_; }

  // The record's text: only platform 0, and platform 3 with encoding 0 or 1,
  // carry one (UTF-16 big-endian); a malformed sequence gives none.
  std::optional<std::string> text(const Record& record) const;

  // The name the face gives for `name_id`: the first US-English Windows
  // record with a text, else the first record with a text, with NULs and
  // then white space trimmed from both ends; nothing when empty.
  std::optional<std::string> lookup(std::uint16_t name_id) const;

  // Whether any platform-3 record carries this language id.
  bool has_windows_language(std::uint16_t language_id) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<Record> records_;
  std::vector<std::uint32_t> by_name_id_;  // record positions, sorted by name id, then position
};

}  // namespace lumvex::scanner::sfnt
