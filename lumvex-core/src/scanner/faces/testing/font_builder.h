#pragma once

// Builds small font files byte by byte for tests and fuzz seeds: single
// tables, the table directory, the collection wrapper, and helpers to break
// them on purpose (patching fields, cutting bytes).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::scanner::testkit {

using Bytes = std::vector<std::uint8_t>;

// Appends big-endian numbers and raw bytes.
class ByteWriter {
 public:
  ByteWriter& u8(std::uint8_t v);
  ByteWriter& u16(std::uint16_t v);
  ByteWriter& u32(std::uint32_t v);
  ByteWriter& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  ByteWriter& fixed(double v);  // 16.16
  ByteWriter& tag(std::string_view four);
  ByteWriter& bytes(const Bytes& b);
  ByteWriter& text(std::string_view raw);
  ByteWriter& zeros(std::size_t n);
  ByteWriter& pad4();

  std::size_t size() const { return out_.size(); }
  const Bytes& data() const { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
};

// Overwrites a big-endian field of `b` in place.
void patch_u16(Bytes& b, std::size_t at, std::uint16_t v);
void patch_u32(Bytes& b, std::size_t at, std::uint32_t v);
std::uint32_t get_u32(const Bytes& b, std::size_t at);

// UTF-8 text as UTF-16 big-endian bytes.
Bytes utf16be(std::string_view utf8);

// ---- 'name'
struct NameRecord {
  std::uint16_t platform_id = 3;
  std::uint16_t encoding_id = 1;
  std::uint16_t language_id = 0x0409;
  std::uint16_t name_id = 0;
  Bytes text;
};
// A Windows Unicode record (US English unless told).
NameRecord win_name(std::uint16_t name_id, std::string_view utf8, std::uint16_t language_id = 0x0409);
// A Macintosh Roman record (English), bytes as given.
NameRecord mac_name(std::uint16_t name_id, std::string_view raw);
Bytes name_table(const std::vector<NameRecord>& records);

// ---- small tables
Bytes os2_table(std::uint16_t version, std::uint16_t weight_class, std::uint16_t width_class,
                std::uint16_t fs_selection);
Bytes post_table(double italic_angle, std::uint32_t is_fixed_pitch);
Bytes maxp_table(std::uint16_t num_glyphs);
Bytes head_table();

struct FvarAxisSpec {
  std::string tag;
  double min_value = 0, default_value = 0, max_value = 0;
  std::uint16_t flags = 0;
  std::uint16_t name_id = 256;
};
Bytes fvar_table(const std::vector<FvarAxisSpec>& axes, std::uint16_t axis_size = 20);

// ---- 'cmap'
struct CmapSubtableSpec {
  std::uint16_t platform_id = 3;
  std::uint16_t encoding_id = 1;
  Bytes data;  // a subtable built by one of the cmap_format* functions
};
// Subtables are stored in the given order; records with equal data share it.
Bytes cmap_table(const std::vector<CmapSubtableSpec>& subtables);

using CodeGlyph = std::pair<std::uint32_t, std::uint16_t>;  // character code, glyph id
Bytes cmap_format0(const std::vector<CodeGlyph>& map);
// Codes up to U+FFFF, one segment per run of consecutive codes, each with a
// glyph array (idRangeOffset), then the closing 0xFFFF segment (delta 1, so
// U+FFFF goes to glyph 0).
Bytes cmap_format4(const std::vector<CodeGlyph>& map);
struct Format4Segment {
  std::uint16_t start = 0, end = 0;
  std::int16_t delta = 0;  // used with range_offset 0
};
// Delta-only segments, exactly as given (no closing segment is added).
Bytes cmap_format4_segments(const std::vector<Format4Segment>& segments);
Bytes cmap_format6(std::uint16_t first_code, const std::vector<std::uint16_t>& glyphs);
Bytes cmap_format10(std::uint32_t first_code, const std::vector<std::uint16_t>& glyphs);
struct CmapGroup {
  std::uint32_t start = 0, end = 0, glyph = 0;
};
Bytes cmap_format12(const std::vector<CmapGroup>& groups);
Bytes cmap_format13(const std::vector<CmapGroup>& groups);
// A variation-sequence subtable with one default-UVS range.
Bytes cmap_format14();

// A Unicode 'cmap' mapping each character to glyphs 1, 2, …: a (3,1) format-4
// subtable for the BMP characters and, when any lies above it, a (3,10)
// format-12 subtable for all of them.
Bytes unicode_cmap(std::u32string_view chars);

// ---- 'meta'
Bytes meta_table(const std::vector<std::pair<std::string, Bytes>>& maps);
// A 'meta' table with one "dlng" map holding `languages`.
Bytes meta_dlng(std::string_view languages);

// ---- directory and collection
class SfntBuilder {
 public:
  SfntBuilder& version(std::uint32_t sfnt_version);  // default 0x00010000
  SfntBuilder& version(std::string_view four);       // "OTTO", "true", …
  // Tables keep the order they were added in.
  SfntBuilder& table(std::string_view tag, Bytes data);
  Bytes build() const;

 private:
  std::uint32_t version_ = 0x00010000;
  std::vector<std::pair<std::string, Bytes>> tables_;
};

// A "ttcf" collection of the given standalone fonts, their tables rebased.
Bytes collection(const std::vector<Bytes>& fonts);
// A "ttcf" collection of per_face.size() faces that share every table of the
// standalone font `font` except the one tagged `tag`, which face i takes
// from per_face[i] (a real font's tables stay shared, so the file stays small).
Bytes collection_sharing(const Bytes& font, std::string_view tag, const std::vector<Bytes>& per_face);
// A "ttcf" header claiming `num_fonts` with the given offsets (no faces).
Bytes collection_header(std::uint32_t num_fonts, const std::vector<std::uint32_t>& offsets);

// The position of the table record with the tag in the font's directory
// (the directory at `face_offset`), or nothing.
std::optional<std::size_t> table_record_at(const Bytes& font, std::string_view tag, std::size_t face_offset = 0);

// A face with the usual tables: 'name' (ids 1, 2, 4 and 6 when given),
// 'OS/2', 'post', 'maxp' and a Unicode 'cmap' of `chars`.
struct BasicFace {
  std::string family = "Test Sans";
  std::string style = "Regular";
  std::u32string chars = U"Aaz";
  std::uint16_t weight = 400;
  std::uint16_t width = 5;
  std::uint16_t fs_selection = 0x0040;
  double italic_angle = 0;
  std::uint32_t fixed_pitch = 0;
  std::uint16_t glyphs = 10;
};
Bytes basic_font(const BasicFace& face = {});

}  // namespace lumvex::scanner::testkit
