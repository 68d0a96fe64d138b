/*
 * Answers which character codes a font's 'cmap' table maps, by single lookup or by listing. The
 * constructor keeps the raw bytes and builds a list of subtable records, marking those that share
 * an offset. Lookups and listings then decode the bytes afresh on each call, choosing the decoder
 * by the format stored in the record. For the segmented formats a lookup takes the first segment
 * or group whose end reaches the code, and listings walk them in table order, so both rely on ends
 * being sorted.
 */
#include "lumvex-core/scanner/faces/cmap_table.h"

#include <algorithm>
#include <numeric>

namespace lumvex::scanner::sfnt {

namespace {

// ---- format 0: byte encoding table
bool f0_maps(Bytes d, std::uint32_t c) {
  std::uint8_t g = 0;
  return c < 256 && read_u8(d, 6 + std::uint64_t{c}, g) && g != 0;
}

// ---- format 2: high-byte mapping through table
constexpr std::uint64_t kF2SubHeaders = 6 + 512;

bool f2_maps(Bytes d, std::uint32_t c) {
  if (c > 0xFFFF) return false;
  const std::uint32_t high = c >> 8, low = c & 0xFF;
  std::uint16_t key = 0;
  if (high == 0) {
    // A key is eight times a sub-header index. A single-byte code needs index 0; any other index
    // marks the byte as the lead of a two-byte code. The branch below demands the opposite of the
    // high byte.
    if (!read_u16(d, 6 + 2 * std::uint64_t{low}, key) || key / 8 != 0) return false;
  } else {
    if (!read_u16(d, 6 + 2 * std::uint64_t{high}, key) || key / 8 == 0) return false;
  }
  const std::uint64_t sh = kF2SubHeaders + 8 * std::uint64_t{key / 8u};
  std::uint16_t first = 0, count = 0, delta = 0, range_offset = 0;
  if (!read_u16(d, sh, first) || !read_u16(d, sh + 2, count) || !read_u16(d, sh + 4, delta) ||
      !read_u16(d, sh + 6, range_offset)) {
    return false;
  }
  if (low < first || low >= std::uint32_t{first} + count) return false;
  std::uint16_t g = 0;
  // range_offset counts from its own position at sh + 6. With sh = 526, first = 0x40 and
  // range_offset = 6, low byte 0x40 reads its glyph at 538.
  if (!read_u16(d, sh + 6 + range_offset + 2 * std::uint64_t{low - first}, g) || g == 0) return false;
  // The sum wraps at 16 bits, so even a nonzero array entry can end up as glyph 0.
  return static_cast<std::uint16_t>(g + delta) != 0;
}

// ---- format 4: segment mapping to delta values
struct F4 {
  Bytes d;
  std::uint32_t segs = 0;
  bool ok = false;

  explicit F4(Bytes data) : d(data) {
    std::uint16_t x2 = 0;
    if (!read_u16(d, 6, x2)) return;
    segs = x2 / 2u;
    // Four arrays of two bytes per segment plus the two spare bytes: 3 segments need 26 bytes from
    // offset 14.
    ok = fits(d, 14, 8 * std::uint64_t{segs} + 2);
  }
  std::uint16_t end(std::uint32_t i) const { return u16_at(d.data() + 14 + 2 * i); }
  std::uint16_t start(std::uint32_t i) const { return u16_at(d.data() + 16 + 2 * segs + 2 * i); }
  std::uint16_t delta(std::uint32_t i) const { return u16_at(d.data() + 16 + 4 * segs + 2 * i); }
  std::uint64_t range_offset_pos(std::uint32_t i) const { return 16 + 6 * std::uint64_t{segs} + 2 * i; }
  std::uint16_t range_offset(std::uint32_t i) const { return u16_at(d.data() + range_offset_pos(i)); }

  // The glyph of c within segment i (start <= c <= end): 0 when none.
  std::uint16_t glyph(std::uint32_t i, std::uint32_t c) const {
    const std::uint16_t ro = range_offset(i);
    // Without a range offset the glyph is c + delta modulo 65536: delta 0xFFC0 turns 0x41 into
    // glyph 1.
    if (ro == 0) return static_cast<std::uint16_t>(c + delta(i));
    std::uint16_t g = 0;
    // The offset counts from the entry's own position and may lead anywhere, so this read is
    // checked although the arrays already were. A zero entry means no glyph and must return before
    // delta is added, or it would become a real one.
    if (!read_u16(d, range_offset_pos(i) + ro + 2 * std::uint64_t{c - start(i)}, g) || g == 0) return 0;
    return static_cast<std::uint16_t>(g + delta(i));
  }
};

bool f4_maps(Bytes d, std::uint32_t c) {
  const F4 t(d);
  if (!t.ok || c > 0xFFFF || t.segs == 0) return false;
  // First segment whose end is at or past c (ends are sorted).
  std::uint32_t lo = 0, hi = t.segs;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (t.end(mid) < c)
      lo = mid + 1;
    else
      hi = mid;
  }
  // lo == segs means c lies past the last end; a start above c means it falls in a gap between
  // segments.
  if (lo == t.segs || t.start(lo) > c) return false;
  return t.glyph(lo, c) != 0;
}

// ---- format 6: trimmed table mapping
bool f6_maps(Bytes d, std::uint32_t c) {
  std::uint16_t first = 0, count = 0, g = 0;
  if (!read_u16(d, 6, first) || !read_u16(d, 8, count)) return false;
  // The first test keeps c - first from wrapping, and comparing the difference avoids forming
  // first + count.
  if (c < first || c - first >= count) return false;
  return read_u16(d, 10 + 2 * std::uint64_t{c - first}, g) && g != 0;
}

// ---- format 10: trimmed array
bool f10_maps(Bytes d, std::uint32_t c) {
  std::uint32_t first = 0, count = 0;
  std::uint16_t g = 0;
  if (!read_u32(d, 12, first) || !read_u32(d, 16, count)) return false;
  if (c < first || c - first >= count) return false;
  return read_u16(d, 20 + 2 * std::uint64_t{c - first}, g) && g != 0;
}

// ---- formats 12 and 13: segmented coverage, many-to-one range mappings
struct Groups {
  Bytes d;
  std::uint32_t count = 0;
  bool ok = false;

  explicit Groups(Bytes data) : d(data) { ok = read_u32(d, 12, count) && fits(d, 16, 12 * std::uint64_t{count}); }
  std::uint32_t start(std::uint32_t i) const { return u32_at(d.data() + 16 + 12 * std::size_t{i}); }
  std::uint32_t end(std::uint32_t i) const { return u32_at(d.data() + 20 + 12 * std::size_t{i}); }
  std::uint32_t glyph(std::uint32_t i) const { return u32_at(d.data() + 24 + 12 * std::size_t{i}); }
};

bool groups_map(Bytes d, std::uint32_t c, bool many_to_one) {
  const Groups t(d);
  if (!t.ok || t.count == 0) return false;
  std::uint32_t lo = 0, hi = t.count;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (t.end(mid) < c)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == t.count || t.start(lo) > c) return false;
  // In format 13 the whole group shares one glyph; in format 12 the glyph rises with the code. The
  // sum is 64-bit because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and read as unmapped.
  const std::uint64_t g = many_to_one ? t.glyph(lo) : std::uint64_t{t.glyph(lo)} + (c - t.start(lo));
  return g != 0;
}

}  // namespace

CmapTable::CmapTable(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  const Bytes data(bytes_);
  std::uint16_t count = 0;
  if (!read_u16(data, 2, count)) return;
  subtables_.reserve(count);
  Cursor records(data, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    Subtable s;
    if (!records.u16(s.platform_id) || !records.u16(s.encoding_id) || !records.u32(s.offset) ||
        !read_u16(data, s.offset, s.format)) {
      break;
    }
    // Platform 3 encoding 10 depends on the format, so this can be decided only after the format
    // has been read.
    s.is_unicode = s.platform_id == 0 || (s.platform_id == 3 && s.encoding_id == 1) ||
                   (s.platform_id == 3 && s.encoding_id == 10 && (s.format == 12 || s.format == 13));
    subtables_.push_back(s);
  }
  // Records that point at the same bytes as an earlier one answer the same
  // lookups and listings; mark them so that hostile tables with thousands of
  // copies cost no more than one.
  std::vector<std::uint32_t> order(subtables_.size());
  std::iota(order.begin(), order.end(), 0u);
  // Only the index list is sorted; subtables_ stays in table order. Stability keeps equal offsets
  // in that order too, so the first of a run really is the earliest record.
  std::stable_sort(order.begin(), order.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return subtables_[a].offset < subtables_[b].offset; });
  for (std::size_t k = 0; k < order.size();) {
    std::size_t end = k;
    bool unicode_seen = false;
    while (end < order.size() && subtables_[order[end]].offset == subtables_[order[k]].offset) {
      Subtable& s = subtables_[order[end]];
      s.repeats_earlier = end != k;
      if (s.is_unicode) {
        // Only an earlier Unicode record makes this one redundant. With (1,0) and then (3,1) at
        // one offset, the second repeats the first but must still be consulted, since lookups
        // ignore the first.
        s.skip_for_coverage = unicode_seen;
        unicode_seen = true;
      }
      ++end;
    }
    k = end;
  }
}

Bytes CmapTable::data_of(const Subtable& sub) const {
  Bytes d;
  // The view runs to the end of the table, not to the subtable's own declared length. The min
  // keeps the subtraction from wrapping.
  slice(Bytes(bytes_), sub.offset, bytes_.size() - std::min<std::uint64_t>(sub.offset, bytes_.size()), d);
  return d;
}

bool CmapTable::maps(const Subtable& sub, std::uint32_t c) const {
  const Bytes d = data_of(sub);
  switch (sub.format) {
    case 0: return f0_maps(d, c);
    case 2: return f2_maps(d, c);
    case 4: return f4_maps(d, c);
    case 6: return f6_maps(d, c);
    case 10: return f10_maps(d, c);
    case 12: return groups_map(d, c, false);
    case 13: return groups_map(d, c, true);
    default: return false;
  }
}

bool CmapTable::maps(std::uint32_t c) const {
  for (const Subtable& s : subtables_) {
    if (s.is_unicode && !s.skip_for_coverage && maps(s, c)) return true;
  }
  return false;
}

// Work is charged before it is done. A malformed subtable still returns true, because false is
// reserved for a spent budget. Codes are added to whatever out already holds.
bool CmapTable::list_codes(const Subtable& sub, CodeSet& out, std::uint64_t& budget) const {
  const Bytes d = data_of(sub);
  switch (sub.format) {
    case 0:
      if (!spend(budget, 256)) return false;
      for (std::uint32_t c = 0; c < 256; ++c) {
        if (f0_maps(d, c)) out.add(c);
      }
      return true;
    case 2:
      if (!spend(budget, 65536)) return false;
      for (std::uint32_t c = 0; c <= 0xFFFF; ++c) {
        if (f2_maps(d, c)) out.add(c);
      }
      return true;
    case 4: {
      const F4 t(d);
      if (!t.ok) return true;
      // Walk the segments in order; a code already passed by an earlier
      // segment is not walked again, so overlapping segments cost nothing.
      std::uint32_t next = 0;
      for (std::uint32_t i = 0; i < t.segs && next <= 0xFFFF; ++i) {
        if (!spend(budget, 1)) return false;
        const std::uint32_t s = t.start(i), e = t.end(i);
        const std::uint32_t lo = std::max(s, next);
        if (lo > e) continue;
        // May reach 0x10000, which ends the loop; a 16-bit variable would wrap to 0 and start
        // over.
        next = e + 1;
        if (t.range_offset(i) == 0) {
          // A range is filled by 64-bit words, so it costs about one step per 64 codes, while the
          // glyph array below costs one per code.
          if (!spend(budget, (e - lo) / 64 + 1)) return false;
          out.add_range(lo, e);
          // The one code for which c + delta wraps to 0: delta 0xFF9F gives 0x61.
          const std::uint32_t to_notdef = (0x10000u - t.delta(i)) & 0xFFFF;
          if (to_notdef >= lo && to_notdef <= e) out.remove(to_notdef);
        } else {
          if (!spend(budget, e - lo + 1)) return false;
          for (std::uint32_t c = lo; c <= e; ++c) {
            if (t.glyph(i, c) != 0) out.add(c);
          }
        }
      }
      return true;
    }
    case 6: {
      std::uint16_t first = 0, count = 0;
      if (!read_u16(d, 6, first) || !read_u16(d, 8, count)) return true;
      if (!spend(budget, count)) return false;
      for (std::uint32_t k = 0; k < count; ++k) {
        std::uint16_t g = 0;
        if (!read_u16(d, 10 + 2 * std::uint64_t{k}, g)) break;
        if (g != 0) out.add(std::uint64_t{first} + k);
      }
      return true;
    }
    case 10: {
      std::uint32_t first = 0, count = 0;
      if (!read_u32(d, 12, first) || !read_u32(d, 16, count)) return true;
      // Only the glyphs present in the table can map anything.
      const std::uint64_t present = std::min<std::uint64_t>(count, d.size() >= 20 ? (d.size() - 20) / 2 : 0);
      if (!spend(budget, present)) return false;
      for (std::uint64_t k = 0; k < present; ++k) {
        if (u16_at(d.data() + 20 + 2 * k) != 0) out.add(std::uint64_t{first} + k);
      }
      return true;
    }
    case 12:
    case 13: {
      const Groups t(d);
      if (!t.ok) return true;
      const bool many_to_one = sub.format == 13;
      // 64 bits wide, because a group ending at 0xFFFFFFFF makes next 0x100000000.
      std::uint64_t next = 0;
      for (std::uint32_t i = 0; i < t.count; ++i) {
        if (!spend(budget, 1)) return false;
        const std::uint64_t s = t.start(i), e = t.end(i);
        const std::uint64_t lo = std::max(s, next);
        if (lo > e) continue;
        next = e + 1;
        const std::uint32_t g = t.glyph(i);
        // next has already moved on, so a group mapping to glyph 0 still claims its codes, just as
        // a lookup stops at the first group that reaches them.
        if (many_to_one && g == 0) continue;
        // The charge is clamped like the set itself: a group from 0 to 0xFFFFFFFF costs 0x110000 /
        // 64 + 1 = 17409 steps, and one wholly past the limit costs nothing more.
        if (lo < CodeSet::kLimit && !spend(budget, (std::min<std::uint64_t>(e, CodeSet::kLimit) - lo) / 64 + 1)) {
          return false;
        }
        out.add_range(lo, e);
        // Glyph 0 falls on the group's first code only. If lo is past s, an earlier group has
        // already claimed that code, so it is left alone.
        if (!many_to_one && g == 0 && lo == s) out.remove(s);
      }
      return true;
    }
    default: return true;
  }
}

}  // namespace lumvex::scanner::sfnt
