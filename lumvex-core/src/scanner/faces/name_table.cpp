#include "lumvex-core/scanner/faces/name_table.h"

#include <algorithm>
#include <numeric>

#include "lumvex-core/scanner/faces/read_allowance.h"
#include "lumvex-core/util/unicode_text.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::scanner::sfnt {

namespace {

bool has_unicode_text(const NameTable::Record& r) {
  return r.platform_id == 0 || (r.platform_id == 3 && (r.encoding_id == 0 || r.encoding_id == 1));
}

bool is_windows_us_english(const NameTable::Record& r) {
  return r.platform_id == 3 && (r.encoding_id == 0 || r.encoding_id == 1) &&
         r.language_id == language_id::kEnglishUnitedStates;
}

}  // namespace

NameTable::NameTable(Bytes table) : data_(table) { index(); }

NameTable::NameTable(std::vector<std::uint8_t> bytes)
    : owned_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))), data_(*owned_) {
  index();
}

void NameTable::index() {
  std::uint16_t count = 0;
  std::uint16_t storage = 0;
  if (!read_u16(data_, 2, count) || !read_u16(data_, 4, storage)) return;
  const std::uint64_t fitting = data_.size() >= 6 ? (data_.size() - 6) / 12 : 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, fitting));
  records_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = data_.data() + 6 + 12 * i;
    Record& r = records_[i];
    r.platform_id = u16_at(p);
    r.encoding_id = u16_at(p + 2);
    r.language_id = u16_at(p + 4);
    r.name_id = u16_at(p + 6);
    r.length = u16_at(p + 8);
    r.offset = std::uint32_t{storage} + u16_at(p + 10);
  }
  by_name_id_.resize(n);
  std::iota(by_name_id_.begin(), by_name_id_.end(), 0u);
  std::stable_sort(by_name_id_.begin(), by_name_id_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return records_[a].name_id < records_[b].name_id; });

  // Records naming the same bytes share one string, decoded at most once.
  std::vector<std::uint32_t> by_bytes(n);
  std::iota(by_bytes.begin(), by_bytes.end(), 0u);
  auto key = [this](std::uint32_t i) { return std::pair{records_[i].offset, records_[i].length}; };
  std::sort(by_bytes.begin(), by_bytes.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  string_of_.resize(n);
  std::uint32_t strings = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && key(by_bytes[k]) != key(by_bytes[k - 1])) ++strings;
    string_of_[by_bytes[k]] = strings;
  }
  decoded_.assign(n == 0 ? 0 : strings + 1, Decoded::Unknown);
}

std::uint64_t NameTable::index_bytes() const {
  return records_.capacity() * sizeof(Record) + (by_name_id_.capacity() + string_of_.capacity()) * 4 +
         decoded_.capacity();
}

std::optional<std::string> NameTable::text(const Record& r) const {
  if (!has_unicode_text(r)) return std::nullopt;
  Bytes s;
  if (!slice(data_, r.offset, r.length, s) || s.size() % 2 != 0) return std::nullopt;
  return utf8::from_utf16be(s);
}

std::optional<std::uint32_t> NameTable::text_of(std::uint32_t i, FileAllowance* allowance) const {
  const Record& r = records_[i];
  if (!has_unicode_text(r)) return kNoText;
  const std::uint32_t s = string_of_[i];
  switch (decoded_[s]) {
    case Decoded::Invalid: return kNoText;
    case Decoded::Valid: return s;
    case Decoded::Unknown: break;
  }
  Bytes bytes;
  if (!slice(data_, r.offset, r.length, bytes) || bytes.size() % 2 != 0) {
    decoded_[s] = Decoded::Invalid;
    return kNoText;
  }
  // Charged before decoding: a text that turns out ill-formed costs as much.
  if (allowance != nullptr && !allowance->spend(bytes.size())) return std::nullopt;
  std::optional<std::string> text = utf8::from_utf16be(bytes);
  if (!text) {
    decoded_[s] = Decoded::Invalid;
    return kNoText;
  }
  // Only the trimmed text is ever answered; trimming it once here keeps a
  // long text of white space that many lookups meet from being trimmed again.
  std::string trimmed(text::trim_white_space(text::trim_nul(*text)));
  if (allowance != nullptr && !allowance->hold(trimmed.size())) return std::nullopt;
  decoded_[s] = Decoded::Valid;
  text_bytes_ += trimmed.size();
  texts_.emplace(s, std::move(trimmed));
  return s;
}

std::optional<std::string> NameTable::lookup(std::uint16_t name_id, FileAllowance& allowance) const {
  const auto known = answers_.find(name_id);
  std::uint32_t found = kNoText;
  if (known != answers_.end()) {
    found = known->second;
  } else {
    const auto first = std::partition_point(by_name_id_.begin(), by_name_id_.end(),
                                            [&](std::uint32_t i) { return records_[i].name_id < name_id; });
    const auto last =
        std::partition_point(first, by_name_id_.end(), [&](std::uint32_t i) { return records_[i].name_id == name_id; });
    for (int pass = 0; pass < 2 && found == kNoText; ++pass) {
      for (auto it = first; it != last; ++it) {
        // The second pass takes any language; the US-English records it
        // meets again were decoded by the first.
        if (pass == 0 && !is_windows_us_english(records_[*it])) continue;
        const std::optional<std::uint32_t> s = text_of(*it, &allowance);
        if (!s) return std::nullopt;
        if (*s != kNoText) {
          found = *s;
          break;
        }
      }
    }
    answers_.emplace(name_id, found);
  }
  // An empty text is absent: the next record is not tried.
  if (found == kNoText || texts_.at(found).empty()) return std::nullopt;
  return texts_.at(found);
}

std::optional<std::string> NameTable::lookup(std::uint16_t name_id) const {
  FileAllowance unbounded(UINT64_MAX, UINT64_MAX);
  return lookup(name_id, unbounded);
}

bool NameTable::has_windows_language(std::uint16_t language_id) const {
  return std::any_of(records_.begin(), records_.end(),
                     [&](const Record& r) { return r.platform_id == 3 && r.language_id == language_id; });
}

}  // namespace lumvex::scanner::sfnt
