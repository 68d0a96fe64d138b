/*
 * Indexes the name records once at construction and decodes strings only on request. records_
 * keeps table order, while by_name_id_ holds indexes into it sorted by name id, which the binary
 * searches in lookup depend on.
 */
#include "lumvex-core/scanner/faces/name_table.h"

#include <algorithm>

#include "lumvex-core/scanner/faces/byte_cursor.h"
#include "lumvex-core/util/unicode_text.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::scanner::sfnt {

namespace {

bool has_unicode_text(const NameTable::Record& r) {
  return r.platform_id == 0 || (r.platform_id == 3 && (r.encoding_id == 0 || r.encoding_id == 1));
}

}  // namespace

NameTable::NameTable(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  const Bytes data(bytes_);
  std::uint16_t count = 0;
  std::uint16_t storage = 0;
  if (!read_u16(data, 2, count) || !read_u16(data, 4, storage)) return;
  // Caps count at the whole 12-byte records after the 6-byte header: 40 bytes hold (40 - 6) / 12 =
  // 2. The loop's unchecked reads rely on this.
  const std::uint64_t fitting = data.size() >= 6 ? (data.size() - 6) / 12 : 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, fitting));
  records_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = data.data() + 6 + 12 * i;
    Record& r = records_[i];
    r.platform_id = u16_at(p);
    r.encoding_id = u16_at(p + 2);
    r.language_id = u16_at(p + 4);
    r.name_id = u16_at(p + 6);
    r.length = u16_at(p + 8);
    // Summed in 32 bits, since two 16-bit offsets can exceed 65535.
    r.offset = std::uint32_t{storage} + u16_at(p + 10);
  }
  by_name_id_.resize(n);
  for (std::size_t i = 0; i < n; ++i) by_name_id_[i] = static_cast<std::uint32_t>(i);
  // Stability keeps table order among equal name ids, so lookup tries them in that order.
  std::stable_sort(by_name_id_.begin(), by_name_id_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return records_[a].name_id < records_[b].name_id; });
}

std::optional<std::string> NameTable::text(const Record& r) const {
  if (!has_unicode_text(r)) return std::nullopt;
  Bytes s;
  if (!slice(Bytes(bytes_), r.offset, r.length, s) || s.size() % 2 != 0) return std::nullopt;
  return utf8::from_utf16be(s);
}

std::optional<std::string> NameTable::lookup(std::uint16_t name_id) const {
  const auto first = std::partition_point(by_name_id_.begin(), by_name_id_.end(),
                                          [&](std::uint32_t i) { return records_[i].name_id < name_id; });
  // Starting at first leaves no smaller ids, so the equality test is partitioned as
  // partition_point requires.
  const auto last =
      std::partition_point(first, by_name_id_.end(), [&](std::uint32_t i) { return records_[i].name_id == name_id; });
  const std::pair range{first, last};
  std::optional<std::string> found;
  for (auto it = range.first; it != range.second && !found; ++it) {
    const Record& r = records_[*it];
    // US English is preferred; a record that fails to decode leaves found empty and the search
    // goes on.
    if (r.platform_id == 3 && (r.encoding_id == 0 || r.encoding_id == 1) &&
        r.language_id == language_id::kEnglishUnitedStates) {
      found = text(r);
    }
  }
  for (auto it = range.first; it != range.second && !found; ++it) found = text(records_[*it]);
  if (!found) return std::nullopt;
  // trimmed views found's storage, so a copy is returned. A name that trims to nothing ends the
  // lookup without trying further records.
  const std::string_view trimmed = text::trim_white_space(text::trim_nul(*found));
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool NameTable::has_windows_language(std::uint16_t language_id) const {
  return std::any_of(records_.begin(), records_.end(),
                     [&](const Record& r) { return r.platform_id == 3 && r.language_id == language_id; });
}

}  // namespace lumvex::scanner::sfnt
