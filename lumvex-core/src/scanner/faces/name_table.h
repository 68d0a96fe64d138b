#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumvex::scanner::sfnt {

// The naming table's name ids the reader uses.
namespace name_id {
inline constexpr std::uint16_t kFamily = 1;
inline constexpr std::uint16_t kSubfamily = 2;
inline constexpr std::uint16_t kFullName = 4;
inline constexpr std::uint16_t kVersion = 5;
inline constexpr std::uint16_t kPostScriptName = 6;
inline constexpr std::uint16_t kDesigner = 9;
inline constexpr std::uint16_t kLicense = 13;
inline constexpr std::uint16_t kTypographicFamily = 16;
inline constexpr std::uint16_t kTypographicSubfamily = 17;
}  // namespace name_id

// Windows language ids of naming records.
namespace language_id {
inline constexpr std::uint16_t kEnglishUnitedStates = 0x0409;
inline constexpr std::uint16_t kJapanese = 0x0411;
inline constexpr std::uint16_t kKorean = 0x0412;
inline constexpr std::uint16_t kChineseTaiwan = 0x0404;
inline constexpr std::uint16_t kChinesePrc = 0x0804;
inline constexpr std::uint16_t kChineseHongKong = 0x0C04;
inline constexpr std::uint16_t kChineseSingapore = 0x1004;
inline constexpr std::uint16_t kChineseMacao = 0x1404;
}  // namespace language_id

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
