/*
 * Assembles font files in memory for tests, byte by byte and big-endian. Table functions each fill
 * a ByteWriter and return its bytes; SfntBuilder lays such tables out behind a directory, and the
 * collection functions wrap finished fonts and rebase their offsets. Sizes and offsets are
 * computed before the data they describe is written, so a layout change must be made in both
 * places. Most inputs are written as given, without validation, which lets a test describe odd
 * fonts, and the patch functions alter bytes afterwards.
 */
#include "lumvex-core/scanner/faces/testing/font_builder.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace lumvex::scanner::testkit {

ByteWriter& ByteWriter::u8(std::uint8_t v) {
  out_.push_back(v);
  return *this;
}
ByteWriter& ByteWriter::u16(std::uint16_t v) {
  out_.push_back(static_cast<std::uint8_t>(v >> 8));
  out_.push_back(static_cast<std::uint8_t>(v));
  return *this;
}
ByteWriter& ByteWriter::u32(std::uint32_t v) {
  u16(static_cast<std::uint16_t>(v >> 16));
  return u16(static_cast<std::uint16_t>(v));
}
// Writes signed 16.16 fixed point, rounded to the nearest step: -12.5 becomes -819200.
ByteWriter& ByteWriter::fixed(double v) { return i32(static_cast<std::int32_t>(std::lround(v * 65536.0))); }
// Exactly four bytes go out: a shorter tag is filled with spaces and a longer one is cut.
ByteWriter& ByteWriter::tag(std::string_view four) {
  for (std::size_t i = 0; i < 4; ++i) out_.push_back(i < four.size() ? static_cast<std::uint8_t>(four[i]) : ' ');
  return *this;
}
ByteWriter& ByteWriter::bytes(const Bytes& b) {
  out_.insert(out_.end(), b.begin(), b.end());
  return *this;
}
ByteWriter& ByteWriter::text(std::string_view raw) {
  out_.insert(out_.end(), raw.begin(), raw.end());
  return *this;
}
ByteWriter& ByteWriter::zeros(std::size_t n) {
  out_.insert(out_.end(), n, 0);
  return *this;
}
// Alignment counts from the start of this writer, so it matches file alignment only if the
// writer's bytes end up at a multiple of 4.
ByteWriter& ByteWriter::pad4() {
  while (out_.size() % 4 != 0) out_.push_back(0);
  return *this;
}

// Overwrites bytes in place and never grows the buffer; at() throws std::out_of_range when the
// position is past the end.
void patch_u16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<std::uint8_t>(v);
}
void patch_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  patch_u16(b, at, static_cast<std::uint16_t>(v >> 16));
  patch_u16(b, at + 2, static_cast<std::uint16_t>(v));
}
std::uint32_t get_u32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) | (std::uint32_t{b.at(at + 2)} << 8) |
         std::uint32_t{b.at(at + 3)};
}

namespace {

// Decodes well-formed UTF-8 (test input only).
std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte alone gives the sequence length, and each following byte adds six bits: C3 A9
    // gives (3 << 6) | 0x29 = U+00E9. A sequence cut off at the end throws from s.at().
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s.at(i + k)) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// Pads with spaces just as ByteWriter::tag does, so the result can be compared with a tag read
// back through get_u32.
std::uint32_t tag_value(std::string_view t) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | (i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0x20u);
  return v;
}

// Sums big-endian 32-bit words modulo 2^32, reading missing bytes of the last word as zero. The
// bytes 00 00 00 01 02 give 1 + 0x02000000 = 0x02000001, the same as if the padding were present.
std::uint32_t checksum(const Bytes& data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0u);
    sum += word;
  }
  return sum;
}

// Shared layout of formats 12 and 13: a 16-byte header, then 12 bytes per group. Groups keep the
// caller's order, so sorting is up to the caller.
Bytes groups_subtable(std::uint16_t format, const std::vector<CmapGroup>& groups) {
  ByteWriter w;
  w.u16(format).u16(0).u32(static_cast<std::uint32_t>(16 + 12 * groups.size())).u32(0);
  w.u32(static_cast<std::uint32_t>(groups.size()));
  for (const CmapGroup& g : groups) w.u32(g.start).u32(g.end).u32(g.glyph);
  return w.take();
}

// Writes the three binary search fields of a directory or a format 4 subtable, based on the
// largest power of two not above count. For 6 entries of 16 bytes that is 4, giving 64, 2 and 32.
// A count of zero gives three zeros.
void write_search_fields(ByteWriter& w, std::size_t count, std::size_t unit) {
  std::size_t pow2 = 1, log2 = 0;
  while (pow2 * 2 <= count) {
    pow2 *= 2;
    ++log2;
  }
  if (count == 0) pow2 = 0;
  w.u16(static_cast<std::uint16_t>(pow2 * unit))
      .u16(static_cast<std::uint16_t>(log2))
      .u16(static_cast<std::uint16_t>(count * unit - pow2 * unit));
}

}  // namespace

Bytes utf16be(std::string_view utf8) {
  ByteWriter w;
  for (char32_t c : decode_utf8(utf8)) {
    if (c >= 0x10000) {
      // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper and
      // lower ten bits give D83D DE00.
      c -= 0x10000;
      w.u16(static_cast<std::uint16_t>(0xD800 + (c >> 10))).u16(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      w.u16(static_cast<std::uint16_t>(c));
    }
  }
  return w.take();
}

NameRecord win_name(std::uint16_t name_id, std::string_view utf8, std::uint16_t language_id) {
  return NameRecord{3, 1, language_id, name_id, utf16be(utf8)};
}

// The bytes are stored unconverted, unlike in win_name, so the caller passes text already in the
// record's encoding.
NameRecord mac_name(std::uint16_t name_id, std::string_view raw) {
  return NameRecord{1, 0, 0, name_id, Bytes(raw.begin(), raw.end())};
}

// String offsets count from the storage area, not from the table start. With two records storage
// begins at 6 + 24 = 30 and the first string has offset 0. The second loop must keep the order of
// the first, or the offsets would point at the wrong strings.
Bytes name_table(const std::vector<NameRecord>& records) {
  ByteWriter w;
  const auto storage = static_cast<std::uint16_t>(6 + 12 * records.size());
  w.u16(0).u16(static_cast<std::uint16_t>(records.size())).u16(storage);
  std::size_t offset = 0;
  for (const NameRecord& r : records) {
    w.u16(r.platform_id).u16(r.encoding_id).u16(r.language_id).u16(r.name_id);
    w.u16(static_cast<std::uint16_t>(r.text.size())).u16(static_cast<std::uint16_t>(offset));
    offset += r.text.size();
  }
  for (const NameRecord& r : records) w.bytes(r.text);
  return w.take();
}

Bytes os2_table(std::uint16_t version, std::uint16_t weight_class, std::uint16_t width_class,
                std::uint16_t fs_selection) {
  ByteWriter w;
  w.u16(version).i16(500).u16(weight_class).u16(width_class);
  // Eight bytes are written so far; the padding puts fs_selection at byte 62. The table is 96
  // bytes long whatever version is passed.
  w.zeros(62 - w.size());
  w.u16(fs_selection);
  w.zeros(96 - w.size());
  return w.take();
}

Bytes post_table(double italic_angle, std::uint32_t is_fixed_pitch) {
  ByteWriter w;
  // Version 3.0 carries no glyph names, so the table ends after its 32-byte header.
  w.u32(0x00030000).fixed(italic_angle).i16(-100).i16(50).u32(is_fixed_pitch).zeros(16);
  return w.take();
}

Bytes maxp_table(std::uint16_t num_glyphs) {
  ByteWriter w;
  // Version 0.5 of this table holds just the glyph count, six bytes in all.
  w.u32(0x00005000).u16(num_glyphs);
  return w.take();
}

Bytes head_table() {
  ByteWriter w;
  // The checksum adjustment at byte 8 stays zero, and SfntBuilder::build does not fill it in. The
  // 1000 units per em land at byte 18.
  w.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5).u16(0).u16(1000);
  w.zeros(54 - w.size());
  return w.take();
}

Bytes fvar_table(const std::vector<FvarAxisSpec>& axes, std::uint16_t axis_size) {
  ByteWriter w;
  w.u16(1).u16(0).u16(16).u16(2).u16(static_cast<std::uint16_t>(axes.size())).u16(axis_size).u16(0).u16(0);
  for (const FvarAxisSpec& a : axes) {
    w.tag(a.tag).fixed(a.min_value).fixed(a.default_value).fixed(a.max_value).u16(a.flags).u16(a.name_id);
    // An axis record has 20 bytes of fields; a larger axis_size adds zeros to each one, so that
    // readers must step by the declared size. A smaller value changes only the header field.
    if (axis_size > 20) w.zeros(axis_size - 20u);
  }
  return w.take();
}

// Subtables with identical bytes are stored once and their records share an offset. Two records
// with equal data both point to 4 + 2 * 8 = 20.
Bytes cmap_table(const std::vector<CmapSubtableSpec>& subtables) {
  ByteWriter w;
  w.u16(0).u16(static_cast<std::uint16_t>(subtables.size()));
  std::vector<const Bytes*> stored;
  std::vector<std::uint32_t> offsets;
  std::uint32_t next = static_cast<std::uint32_t>(4 + 8 * subtables.size());
  std::vector<std::uint32_t> record_offsets;
  for (const CmapSubtableSpec& s : subtables) {
    std::size_t k = 0;
    while (k < stored.size() && *stored[k] != s.data) ++k;
    if (k == stored.size()) {
      // Pointers suffice here because the subtables outlive this call's use of them.
      stored.push_back(&s.data);
      offsets.push_back(next);
      next += static_cast<std::uint32_t>(s.data.size());
    }
    record_offsets.push_back(offsets[k]);
  }
  for (std::size_t i = 0; i < subtables.size(); ++i) {
    w.u16(subtables[i].platform_id).u16(subtables[i].encoding_id).u32(record_offsets[i]);
  }
  for (const Bytes* b : stored) w.bytes(*b);
  return w.take();
}

// Codes from 256 up are dropped, glyph ids keep only their low byte, and a later entry for the
// same code wins. The length is 6 header bytes plus 256 glyphs.
Bytes cmap_format0(const std::vector<CodeGlyph>& map) {
  Bytes glyphs(256, 0);
  for (const auto& [code, glyph] : map) {
    if (code < 256) glyphs[code] = static_cast<std::uint8_t>(glyph);
  }
  ByteWriter w;
  w.u16(0).u16(262).u16(0).bytes(glyphs);
  return w.take();
}

Bytes cmap_format4(const std::vector<CodeGlyph>& input) {
  std::vector<CodeGlyph> map;
  for (const auto& cg : input) {
    // 0xFFFF is left out because the closing segment written below already covers it.
    if (cg.first < 0xFFFF) map.push_back(cg);
  }
  // Runs form only between neighbours, so the codes must be sorted first; unique then keeps the
  // first entry for each code.
  std::sort(map.begin(), map.end());
  map.erase(std::unique(map.begin(), map.end(), [](auto& a, auto& b) { return a.first == b.first; }), map.end());
  struct Run {
    std::uint16_t start, end;
    std::vector<std::uint16_t> glyphs;
  };
  std::vector<Run> runs;
  for (const auto& [code, glyph] : map) {
    // Codes 65, 66 and 68 give two runs, 65-66 and 68. Glyph ids need not be consecutive, since
    // each run keeps its own list.
    if (!runs.empty() && runs.back().end + 1u == code) {
      runs.back().end = static_cast<std::uint16_t>(code);
      runs.back().glyphs.push_back(glyph);
    } else {
      runs.push_back({static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code), {glyph}});
    }
  }
  // One more segment than runs, for the closing 0xFFFF segment.
  const std::size_t segs = runs.size() + 1;
  ByteWriter w;
  w.u16(4).u16(0).u16(0).u16(static_cast<std::uint16_t>(2 * segs));
  write_search_fields(w, segs, 2);
  for (const Run& r : runs) w.u16(r.end);
  w.u16(0xFFFF).u16(0);
  for (const Run& r : runs) w.u16(r.start);
  w.u16(0xFFFF);
  // Zero deltas leave the ids in the glyph array unchanged. The closing segment has no array
  // entry, so its delta of 1 maps 0xFFFF to glyph 0 by 16-bit wraparound.
  for (std::size_t i = 0; i < runs.size(); ++i) w.u16(0);
  w.u16(1);
  // idRangeOffset i: from its own position to the run's first glyph entry.
  std::size_t glyph_pos = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The first term reaches the end of the offset array, the second skips the glyphs of earlier
    // runs. With runs of 2 and 1 codes and 3 segments, the offsets are 6 and 4 + 4 = 8.
    const std::size_t from_here = 2 * (segs - i) + 2 * glyph_pos;
    w.u16(static_cast<std::uint16_t>(from_here));
    glyph_pos += runs[i].glyphs.size();
  }
  w.u16(0);
  for (const Run& r : runs) {
    for (std::uint16_t g : r.glyphs) w.u16(g);
  }
  Bytes out = w.take();
  // The length is known only now, so the zero written at byte 2 is replaced; it is capped at what
  // the 16-bit field can hold.
  patch_u16(out, 2, static_cast<std::uint16_t>(std::min<std::size_t>(out.size(), 0xFFFF)));
  return out;
}

// Writes segments exactly as given, with no sorting and no closing 0xFFFF segment added. The range
// offsets are zero, so a glyph is the code plus the segment's delta, modulo 65536.
Bytes cmap_format4_segments(const std::vector<Format4Segment>& segments) {
  const std::size_t segs = segments.size();
  ByteWriter w;
  w.u16(4).u16(static_cast<std::uint16_t>(16 + 8 * segs)).u16(0).u16(static_cast<std::uint16_t>(2 * segs));
  write_search_fields(w, segs, 2);
  for (const auto& s : segments) w.u16(s.end);
  w.u16(0);
  for (const auto& s : segments) w.u16(s.start);
  for (const auto& s : segments) w.i16(s.delta);
  for (std::size_t i = 0; i < segs; ++i) w.u16(0);
  return w.take();
}

// Glyph i belongs to first_code + i, so gaps in the codes need explicit zero entries.
Bytes cmap_format6(std::uint16_t first_code, const std::vector<std::uint16_t>& glyphs) {
  ByteWriter w;
  w.u16(6).u16(static_cast<std::uint16_t>(10 + 2 * glyphs.size())).u16(0).u16(first_code);
  w.u16(static_cast<std::uint16_t>(glyphs.size()));
  for (std::uint16_t g : glyphs) w.u16(g);
  return w.take();
}

Bytes cmap_format10(std::uint32_t first_code, const std::vector<std::uint16_t>& glyphs) {
  ByteWriter w;
  w.u16(10).u16(0).u32(static_cast<std::uint32_t>(20 + 2 * glyphs.size())).u32(0).u32(first_code);
  w.u32(static_cast<std::uint32_t>(glyphs.size()));
  for (std::uint16_t g : glyphs) w.u16(g);
  return w.take();
}

// The two formats differ in meaning, not layout: in format 12 glyph ids count up through a group,
// while in format 13 the whole group shares one glyph.
Bytes cmap_format12(const std::vector<CmapGroup>& groups) { return groups_subtable(12, groups); }
Bytes cmap_format13(const std::vector<CmapGroup>& groups) { return groups_subtable(13, groups); }

Bytes cmap_format14() {
  ByteWriter w;
  // The length is a 10-byte header, one 11-byte selector record and an 8-byte range table, so the
  // range table starts at 10 + 11 = 21.
  w.u16(14).u32(10 + 11 + 8).u32(1);
  w.u8(0x00).u8(0xFE).u8(0x00).u32(21).u32(0);  // selector U+FE00, default UVS at 21
  w.u32(1).u8(0).u8(0).u8(0x41).u8(25);         // U+0041 and the 25 after it
  return w.take();
}

// Glyph ids follow the position in chars, starting at 1 because glyph 0 means a missing character:
// "AB" maps A to 1 and B to 2.
Bytes unicode_cmap(std::u32string_view chars) {
  std::vector<CodeGlyph> bmp;
  std::vector<CmapGroup> all;
  bool astral = false;
  std::uint16_t glyph = 1;
  for (char32_t c : chars) {
    if (c <= 0xFFFF) bmp.emplace_back(c, glyph);
    all.push_back({c, c, glyph});
    astral = astral || c > 0xFFFF;
    ++glyph;
  }
  std::vector<CmapSubtableSpec> subs{{3, 1, cmap_format4(bmp)}};
  if (astral) {
    // Format 12 groups must be in ascending order and groups_subtable does not sort; cmap_format4
    // sorts its own input.
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.start < b.start; });
    subs.push_back({3, 10, cmap_format12(all)});
  }
  return cmap_table(subs);
}

Bytes meta_table(const std::vector<std::pair<std::string, Bytes>>& maps) {
  ByteWriter w;
  w.u32(1).u32(0).u32(static_cast<std::uint32_t>(16 + 12 * maps.size())).u32(static_cast<std::uint32_t>(maps.size()));
  // Data offsets count from the start of the table, so with one map its data begins at 28. There
  // is no padding between maps.
  std::uint32_t offset = static_cast<std::uint32_t>(16 + 12 * maps.size());
  for (const auto& [t, data] : maps) {
    w.tag(t).u32(offset).u32(static_cast<std::uint32_t>(data.size()));
    offset += static_cast<std::uint32_t>(data.size());
  }
  for (const auto& m : maps) w.bytes(m.second);
  return w.take();
}

Bytes meta_dlng(std::string_view languages) {
  return meta_table({{"dlng", Bytes(languages.begin(), languages.end())}});
}

SfntBuilder& SfntBuilder::version(std::uint32_t v) {
  version_ = v;
  return *this;
}
SfntBuilder& SfntBuilder::version(std::string_view four) { return version(tag_value(four)); }
// Tables keep the order of these calls, and a repeated tag adds a second record instead of
// replacing the first.
SfntBuilder& SfntBuilder::table(std::string_view t, Bytes data) {
  tables_.emplace_back(std::string(t), std::move(data));
  return *this;
}

// Leaves the builder unchanged, so it can be called again after more tables are added.
Bytes SfntBuilder::build() const {
  ByteWriter w;
  w.u32(version_).u16(static_cast<std::uint16_t>(tables_.size()));
  write_search_fields(w, tables_.size(), 16);
  std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables_.size());
  for (const auto& [t, data] : tables_) {
    w.tag(t).u32(checksum(data)).u32(offset).u32(static_cast<std::uint32_t>(data.size()));
    // The record holds the true length, but the next offset advances by the padded one, matching
    // pad4 below. A lone 5-byte table sits at 28, and a following one would start 8 bytes after
    // it.
    offset += static_cast<std::uint32_t>((data.size() + 3) & ~std::size_t{3});
  }
  for (const auto& t : tables_) w.bytes(t.second).pad4();
  return w.take();
}

Bytes collection(const std::vector<Bytes>& fonts) {
  ByteWriter w;
  w.tag("ttcf").u32(0x00010000).u32(static_cast<std::uint32_t>(fonts.size()));
  // The first font starts right after the offset list, at 20 for two fonts, and each later one at
  // the next multiple of 4.
  std::size_t at = 12 + 4 * fonts.size();
  std::vector<std::size_t> starts;
  for (const Bytes& f : fonts) {
    starts.push_back(at);
    w.u32(static_cast<std::uint32_t>(at));
    at += (f.size() + 3) & ~std::size_t{3};
  }
  Bytes out = w.take();
  for (std::size_t k = 0; k < fonts.size(); ++k) {
    Bytes f = fonts[k];
    if (f.size() >= 12) {
      const std::size_t n = (std::size_t{f[4]} << 8) | f[5];
      // Table offsets in a collection count from the start of the file, so each is moved by its
      // font's start. The loop stops at the last whole record, which lets a truncated font be
      // wrapped too.
      for (std::size_t i = 0; i < n && 12 + 16 * i + 16 <= f.size(); ++i) {
        const std::size_t rec = 12 + 16 * i;
        patch_u32(f, rec + 8, static_cast<std::uint32_t>(get_u32(f, rec + 8) + starts[k]));
      }
    }
    out.insert(out.end(), f.begin(), f.end());
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

// Builds a collection whose faces all point to one copy of the tables of font, except those with
// the given tag, which come from per_face. The input must be a complete font with offsets counted
// from its own start, as its tables are cut out through its directory.
Bytes collection_sharing(const Bytes& font, std::string_view tag, const std::vector<Bytes>& per_face) {
  const std::size_t num_tables = (std::size_t{font.at(4)} << 8) | font.at(5);
  const std::size_t dir_size = 12 + 16 * num_tables;
  const std::size_t header = 12 + 4 * per_face.size();
  // With 2 faces and 3 tables, the header takes 20 bytes and each directory 60, so data starts at
  // 140. This is a multiple of 4, so padding within data also aligns it in the file.
  const std::size_t data_at = header + dir_size * per_face.size();
  // The tables, placed after the header and every face's directory.
  ByteWriter data;
  std::vector<std::uint32_t> shared_offset(num_tables);
  for (std::size_t i = 0; i < num_tables; ++i) {
    const std::size_t rec = 12 + 16 * i;
    const std::uint32_t off = get_u32(font, rec + 8), len = get_u32(font, rec + 12);
    shared_offset[i] = static_cast<std::uint32_t>(data_at + data.size());
    data.bytes(Bytes(font.begin() + off, font.begin() + off + len)).pad4();
  }
  std::vector<std::uint32_t> own_offset;
  for (const Bytes& t : per_face) {
    own_offset.push_back(static_cast<std::uint32_t>(data_at + data.size()));
    data.bytes(t).pad4();
  }

  ByteWriter w;
  w.tag("ttcf").u32(0x00010000).u32(static_cast<std::uint32_t>(per_face.size()));
  for (std::size_t f = 0; f < per_face.size(); ++f) w.u32(static_cast<std::uint32_t>(header + dir_size * f));
  for (std::size_t f = 0; f < per_face.size(); ++f) {
    w.bytes(Bytes(font.begin(), font.begin() + 12));
    for (std::size_t i = 0; i < num_tables; ++i) {
      const std::size_t rec = 12 + 16 * i;
      // The same directory is repeated for each face; only the offset and length of the matching
      // table vary.
      const bool own = get_u32(font, rec) == tag_value(tag);
      w.u32(get_u32(font, rec)).u32(get_u32(font, rec + 4));
      w.u32(own ? own_offset[f] : shared_offset[i]);
      w.u32(own ? static_cast<std::uint32_t>(per_face[f].size()) : get_u32(font, rec + 12));
    }
  }
  w.bytes(data.data());
  return w.take();
}

// The count is written as given, whatever the number of offsets, so a test can make the two
// disagree.
Bytes collection_header(std::uint32_t num_fonts, const std::vector<std::uint32_t>& offsets) {
  ByteWriter w;
  w.tag("ttcf").u32(0x00010000).u32(num_fonts);
  for (std::uint32_t o : offsets) w.u32(o);
  return w.take();
}

// Returns the position of the directory record, not of the table: the table's offset field is 8
// bytes further on and its length 12, ready for patch_u32. For a collection, face_offset is where
// the face's directory starts.
std::optional<std::size_t> table_record_at(const Bytes& font, std::string_view t, std::size_t face_offset) {
  if (font.size() < face_offset + 12) return std::nullopt;
  const std::size_t n = (std::size_t{font[face_offset + 4]} << 8) | font[face_offset + 5];
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t rec = face_offset + 12 + 16 * i;
    if (rec + 16 > font.size()) break;
    if (get_u32(font, rec) == tag_value(t)) return rec;
  }
  return std::nullopt;
}

Bytes basic_font(const BasicFace& face) {
  std::vector<NameRecord> names;
  // An empty family leaves out both the family and the full name, so a test can build a font
  // without them.
  if (!face.family.empty()) names.push_back(win_name(1, face.family));
  if (!face.style.empty()) names.push_back(win_name(2, face.style));
  if (!face.family.empty()) names.push_back(win_name(4, face.family + " " + face.style));
  // The tables are added in ascending tag order, as a font directory expects, because build does
  // not sort them. The glyph count goes only into maxp and is not checked against chars.
  return SfntBuilder()
      .table("OS/2", os2_table(4, face.weight, face.width, face.fs_selection))
      .table("cmap", unicode_cmap(face.chars))
      .table("head", head_table())
      .table("maxp", maxp_table(face.glyphs))
      .table("name", name_table(names))
      .table("post", post_table(face.italic_angle, face.fixed_pitch))
      .build();
}

}  // namespace lumvex::scanner::testkit
