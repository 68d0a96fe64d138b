#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "lumvex-core/scanner/faces/byte_cursor.h"

namespace lumvex::scanner {
class FileAllowance;
}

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

// The most of a naming table any record or string can reach: 65,535
// records after the 6-byte header; strings start at most 65,535 + 65,535
// bytes in and are at most 65,535 long, which ends earlier. Bytes past this
// are never looked at, so only this much of a larger table is read.
inline constexpr std::uint64_t kNameTableReach = 6 + 12 * std::uint64_t{65535};

// The 'name' table of one face: its records in table order, indexed by name
// id once so that every lookup is a binary search. Each string is decoded at
// most once, whichever records and lookups share it, and lookups remember
// their answer.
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
  // Views the table's bytes, which must outlive it. Records that do not fit
  // in the table are left out; a string outside the table leaves its record
  // without text.
  explicit NameTable(Bytes table);
  // The same over bytes it keeps.
  explicit NameTable(std::vector<std::uint8_t> bytes);

  std::span<const Record> records() const { return records_; }

  // The record's text: only platform 0, and platform 3 with encoding 0 or 1,
  // carry one (UTF-16 big-endian); a malformed sequence gives none.
  std::optional<std::string> text(const Record& record) const;

  // The name the face gives for `name_id`: the first US-English Windows
  // record with a text, else the first record with a text, with NULs and
  // then white space trimmed from both ends; nothing when empty. Every byte
  // decoded the first time, kept or rejected, is taken off the allowance's
  // work, and a decoded text is held in its memory; nothing (and the
  // allowance exhausted) when either runs out.
  std::optional<std::string> lookup(std::uint16_t name_id, FileAllowance& allowance) const;
  // The same without a bound, for callers that read trusted data.
  std::optional<std::string> lookup(std::uint16_t name_id) const;

  // Whether any platform-3 record carries this language id.
  bool has_windows_language(std::uint16_t language_id) const;

  // Bytes held besides the table itself: records and indexes, and the
  // texts decoded so far.
  std::uint64_t index_bytes() const;
  std::uint64_t text_bytes() const { return text_bytes_; }

 private:
  enum class Decoded : std::uint8_t { Unknown, Invalid, Valid };
  // A text answer that is known: the string position of its text, or none.
  static constexpr std::uint32_t kNoText = UINT32_MAX;

  void index();
  // The string position (its text decoded and valid) of the record, kNoText
  // when it has none; nothing when the allowance ran out.
  std::optional<std::uint32_t> text_of(std::uint32_t record, FileAllowance* allowance) const;

  std::shared_ptr<const std::vector<std::uint8_t>> owned_;
  Bytes data_;
  std::vector<Record> records_;
  std::vector<std::uint32_t> by_name_id_;  // record positions, sorted by name id, then position
  std::vector<std::uint32_t> string_of_;   // per record: one position per distinct (offset, length)

  // What lookups have found out so far.
  mutable std::vector<Decoded> decoded_;                              // per string position
  mutable std::unordered_map<std::uint32_t, std::string> texts_;      // valid strings, by position
  mutable std::unordered_map<std::uint16_t, std::uint32_t> answers_;  // name id -> string position or kNoText
  mutable std::uint64_t text_bytes_ = 0;
};

}  // namespace lumvex::scanner::sfnt
