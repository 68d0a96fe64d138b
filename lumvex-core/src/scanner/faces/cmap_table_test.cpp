#include "lumvex-core/scanner/faces/cmap_table.h"

#include <gtest/gtest.h>

#include "lumvex-core/scanner/faces/testing/font_builder.h"

namespace lumvex::scanner::sfnt {
namespace {

namespace t = scanner::testkit;

std::vector<std::uint32_t> listed(const CmapTable& cmap, std::size_t sub = 0) {
  CodeSet set;
  std::uint64_t budget = 1u << 24;
  EXPECT_TRUE(cmap.list_codes(cmap.subtables()[sub], set, budget));
  std::vector<std::uint32_t> out;
  set.for_each([&](char32_t c) {
    out.push_back(c);
    return true;
  });
  return out;
}

struct FormatCase {
  const char* name;
  t::Bytes subtable;
  std::vector<std::uint32_t> mapped;    // exactly these codes are mapped and listed
  std::vector<std::uint32_t> unmapped;  // probes that must not be mapped
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class CmapFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CmapFormats, LookupAndListingAgreeAndSkipGlyphZero) {
  const FormatCase& c = GetParam();
  const CmapTable cmap(t::cmap_table({{0, 3, c.subtable}}));
  ASSERT_EQ(cmap.subtables().size(), 1u);
  for (std::uint32_t code : c.mapped) EXPECT_TRUE(cmap.maps(code)) << std::hex << code;
  for (std::uint32_t code : c.unmapped) EXPECT_FALSE(cmap.maps(code)) << std::hex << code;
  EXPECT_EQ(listed(cmap), c.mapped);
}

INSTANTIATE_TEST_SUITE_P(
    All, CmapFormats,
    ::testing::Values(
        FormatCase{"format0", t::cmap_format0({{0x41, 1}, {0x42, 0}, {0xE9, 7}}), {0x41, 0xE9}, {0x42, 0x100}},
        // The closing 0xFFFF segment maps U+FFFF to glyph 0: not mapped.
        FormatCase{"format4",
                   t::cmap_format4({{0x41, 3}, {0x42, 4}, {0x3042, 9}, {0x3043, 0}}),
                   {0x41, 0x42, 0x3042},
                   {0x40, 0x43, 0x3043, 0xFFFF, 0x10041}},
        // Delta segment: (0x61 + 0xFF9F) & 0xFFFF == 0, so U+0061 is glyph 0.
        FormatCase{"format4_delta",
                   t::cmap_format4_segments({{0x60, 0x62, static_cast<std::int16_t>(-0x61)}, {0xFFFF, 0xFFFF, 1}}),
                   {0x60, 0x62},
                   {0x61, 0xFFFF}},
        FormatCase{"format6", t::cmap_format6(0x30, {5, 0, 6}), {0x30, 0x32}, {0x2F, 0x31, 0x33}},
        FormatCase{"format10", t::cmap_format10(0x1F600, {1, 0, 2}), {0x1F600, 0x1F602}, {0x1F601, 0x1F603}},
        // Group starting at glyph 0: its first code is .notdef.
        FormatCase{"format12",
                   t::cmap_format12({{0x20, 0x22, 0}, {0x1F000, 0x1F001, 40}}),
                   {0x21, 0x22, 0x1F000, 0x1F001},
                   {0x20, 0x23, 0x1EFFF}},
        FormatCase{"format13",
                   t::cmap_format13({{0x100, 0x102, 5}, {0x200, 0x201, 0}}),
                   {0x100, 0x101, 0x102},
                   {0x200, 0x201, 0x103}},
        FormatCase{"format14", t::cmap_format14(), {}, {0x41, 0xFE00}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CmapTable, Format2MapsSingleAndDoubleByteCodes) {
  // Sub-header 0 maps single bytes 0x41..0x42; byte 0x81 leads to sub-header 1
  // which maps 0x8140..0x8141.
  t::ByteWriter w;
  w.u16(2).u16(0).u16(0);
  for (int b = 0; b < 256; ++b) w.u16(b == 0x81 ? 8 : 0);
  // sub-headers at 518: {first, count, delta, rangeOffset}; glyph array at 534.
  w.u16(0x41).u16(2).u16(0).u16(534 - (518 + 6));
  w.u16(0x40).u16(2).u16(0).u16(534 + 4 - (526 + 6));
  w.u16(11).u16(12).u16(21).u16(0);
  const CmapTable cmap(t::cmap_table({{3, 1, w.take()}}));
  EXPECT_TRUE(cmap.maps(0x41));
  EXPECT_TRUE(cmap.maps(0x8140));
  EXPECT_FALSE(cmap.maps(0x8141));  // glyph array entry 0
  EXPECT_FALSE(cmap.maps(0x81));    // a lead byte maps nothing by itself
  EXPECT_FALSE(cmap.maps(0x43));
  EXPECT_EQ(listed(cmap), (std::vector<std::uint32_t>{0x41, 0x42, 0x8140}));
}

TEST(CmapTable, OnlyUnicodeSubtablesCountAndTheFirstGlyphDecides) {
  const t::Bytes a_only = t::cmap_format4({{0x41, 1}});
  const t::Bytes b_only = t::cmap_format4({{0x42, 1}});
  const t::Bytes c_only = t::cmap_format12({{0x43, 0x43, 1}});
  const CmapTable cmap(t::cmap_table({
      {1, 0, a_only},   // Macintosh: never counts
      {3, 0, b_only},   // Windows symbol: never counts
      {3, 10, c_only},  // Windows UCS-4 in format 12: counts
      {0, 4, t::cmap_format4({{0x44, 1}})},
  }));
  EXPECT_FALSE(cmap.maps(0x41));
  EXPECT_FALSE(cmap.maps(0x42));
  EXPECT_TRUE(cmap.maps(0x43));
  EXPECT_TRUE(cmap.maps(0x44));
  // (3,10) in format 4 does not count.
  const CmapTable other(t::cmap_table({{3, 10, a_only}}));
  EXPECT_FALSE(other.maps(0x41));
  // A first subtable mapping to glyph 0 does not hide a later one.
  const CmapTable later(t::cmap_table({{3, 1, t::cmap_format4({{0x41, 0}})}, {0, 3, a_only}}));
  EXPECT_TRUE(later.maps(0x41));
}

TEST(CmapTable, UnreadableRecordsEndTheSubtableList) {
  t::Bytes table = t::cmap_table({{3, 1, t::cmap_format4({{0x41, 1}})}, {0, 3, t::cmap_format4({{0x42, 1}})}});
  // Second record points past the end of the table.
  t::patch_u32(table, 4 + 8 + 4, static_cast<std::uint32_t>(table.size()));
  EXPECT_EQ(CmapTable(table).subtables().size(), 1u);
  // numTables larger than the records present.
  t::patch_u16(table, 2, 500);
  EXPECT_EQ(CmapTable(table).subtables().size(), 1u);
  EXPECT_TRUE(CmapTable(table).maps(0x41));
  EXPECT_TRUE(CmapTable(t::Bytes{0, 0}).subtables().empty());
}

TEST(CmapTable, HostileGroupsAndSegmentsStayCheap) {
  // A group spanning every 32-bit code, repeated: listing is clamped to the
  // bitset and records codes past U+10FFFF only as a flag.
  std::vector<t::CmapGroup> groups(5000, t::CmapGroup{0, 0xFFFFFFFF, 1});
  const CmapTable cmap(t::cmap_table({{3, 10, t::cmap_format12(groups)}}));
  EXPECT_TRUE(cmap.maps(0x10FFFF));
  EXPECT_TRUE(cmap.maps(0xFFFFFFFF));
  CodeSet set;
  std::uint64_t budget = 1u << 24;
  ASSERT_TRUE(cmap.list_codes(cmap.subtables()[0], set, budget));
  EXPECT_TRUE(set.contains(0) && set.contains(0x10FFFF));
  EXPECT_TRUE(set.has_beyond());
  EXPECT_GT(budget, (1u << 24) - 100000u);

  // Overlapping full-range segments are walked once.
  std::vector<t::Format4Segment> segs(2000, t::Format4Segment{0, 0xFFFE, 1});
  const CmapTable f4(t::cmap_table({{3, 1, t::cmap_format4_segments(segs)}}));
  CodeSet s4;
  budget = 1u << 24;
  ASSERT_TRUE(f4.list_codes(f4.subtables()[0], s4, budget));
  EXPECT_TRUE(s4.contains(0xFFFE));
  EXPECT_FALSE(s4.contains(0xFFFF));  // (0xFFFF + 1) & 0xFFFF == 0: glyph 0
  EXPECT_GT(budget, (1u << 24) - 10000u);

  // An exhausted budget stops the listing.
  budget = 10;
  EXPECT_FALSE(cmap.list_codes(cmap.subtables()[0], set, budget));
}

TEST(CmapTable, TruncatedSubtablesMapNothing) {
  t::Bytes f12 = t::cmap_format12({{0x41, 0x5A, 1}});
  t::patch_u32(f12, 12, 1000);  // more groups than the bytes hold
  t::Bytes f4 = t::cmap_format4({{0x41, 1}});
  t::patch_u16(f4, 6, 2000);  // more segments than the bytes hold
  const CmapTable cmap(t::cmap_table({{3, 10, f12}, {3, 1, f4}}));
  EXPECT_FALSE(cmap.maps(0x41));
  CodeSet set;
  std::uint64_t budget = 1u << 24;
  EXPECT_TRUE(cmap.list_codes(cmap.subtables()[0], set, budget));
  EXPECT_TRUE(cmap.list_codes(cmap.subtables()[1], set, budget));
  EXPECT_TRUE(set.empty());
}

}  // namespace
}  // namespace lumvex::scanner::sfnt
