/*
 * Checks the face reader from single helpers up to whole files, mostly on fonts put together in
 * memory by the testkit builders. face_of and with_names cover one face at a time, while
 * repeated_face builds collections whose entries share tables or directories. read_costed runs a
 * read with an allowance of its own and reports work, peak memory and read calls, which the limit
 * tests compare with bounds worked out from the input. The file tests write to a temporary folder
 * and use FakeDescribe to see whether the system's description was asked. The last group needs the
 * DejaVu fonts installed.
 */
#include "lumvex-core/scanner/faces/face_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "lumvex-core/scanner/faces/face_reader_internal.h"
#include "lumvex-core/scanner/faces/testing/font_builder.h"
#include "lumvex-core/util/fd.h"

// Fixtures name only the parts they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumvex::scanner {
namespace {

namespace t = testkit;
using models::Font;
using models::FontSource;

// A describe function that records its calls and answers fixed faces.
struct FakeDescribe {
  // Read at call time, so a test may change it after handing out the function.
  std::vector<DescribedFace> answer;
  int calls = 0;
  DescribeFn fn() {
    // Captures this object, which therefore has to outlive the function it returns.
    return [this](const std::filesystem::path&) {
      ++calls;
      return answer;
    };
  }
};

Result<std::vector<Font>> parse(const std::filesystem::path& p, FakeDescribe& d) {
  // The empty folder means that nothing parsed through this helper is protected.
  return parse_font_file(p, FontSource::Local, FaceSystem{{}, d.fn()});
}

// Face 0 of bytes, which must read.
Font face_of(const t::Bytes& font, const std::filesystem::path& path = "/fonts/Stem Name.ttf") {
  // The default path has the stem "Stem Name", so that family in a test means that no usable name
  // was found.
  const std::vector<Font> faces = read_faces(font, path, FontSource::Local, font.size());
  EXPECT_EQ(faces.size(), 1u);
  // A blank record after a failed read lets the caller's checks fail in the ordinary way instead
  // of reading past an empty vector.
  return faces.empty() ? Font{} : faces[0];
}

t::Bytes with_names(const std::vector<t::NameRecord>& names) {
  // 'maxp' is there because a face without it does not read at all.
  return t::SfntBuilder().table("maxp", t::maxp_table(3)).table("name", t::name_table(names)).build();
}

TEST(BaseFont, StartsFromTheDefaults) {
  const Font f = base_font("/home/u/.fonts/A.ttf", 3, FontSource::GoogleFonts, 1234);
  EXPECT_EQ(f.id, models::face_id("/home/u/.fonts/A.ttf", 3));
  EXPECT_EQ(f.path, "/home/u/.fonts/A.ttf");
  EXPECT_EQ(f.face_index, 3u);
  EXPECT_EQ(f.family, "");
  EXPECT_EQ(f.style, "Regular");
  EXPECT_EQ(f.full_name, "");
  // Each optional counts as true when it holds a text, so this one line checks that all four are
  // absent.
  EXPECT_FALSE(f.postscript_name || f.version || f.designer || f.license);
  EXPECT_EQ(f.weight, 400);
  EXPECT_EQ(f.width, 5);
  EXPECT_FALSE(f.is_italic || f.is_monospaced || f.is_variable || f.is_system_protected);
  EXPECT_EQ(f.glyph_count, 0);
  EXPECT_TRUE(f.axes.empty());
  EXPECT_EQ(f.scripts, std::vector<std::string>{"latin"});
  EXPECT_EQ(f.sample_text, "Aa");
  EXPECT_TRUE(f.is_active);
  EXPECT_EQ(f.source, FontSource::GoogleFonts);
  EXPECT_EQ(f.file_size, 1234u);
}

TEST(SystemFonts, ProtectsWholeComponentsOfTheSystemFolder) {
  // A temporary tree stands in for the system font folder.
  lumvex::testkit::TempDir tmp;
  // A path inside the temporary tree, so the test needs no write access to the real font folder.
  const std::string sys = (tmp.path() / "usr/share/fonts").native();
  const FaceSystem system{sys, {}};
  const t::Bytes font = t::basic_font();
  auto is_protected = [&](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    lumvex::testkit::write_file(path, std::string_view(reinterpret_cast<const char*>(font.data()), font.size()));
    const auto faces = parse_font_file(path, FontSource::System, system);
    EXPECT_TRUE(faces.has_value() && faces->size() == 1) << path;
    return faces && !faces->empty() && (*faces)[0].is_system_protected;
  };
  EXPECT_TRUE(is_protected(sys + "/truetype/x.ttf"));
  // A doubled slash adds no component, so the file still lies below the folder.
  EXPECT_TRUE(is_protected(sys + "//truetype/y.ttf"));
  // "fonts2" begins with the same characters as "fonts" but is another component; a plain prefix
  // test on the text would protect it.
  EXPECT_FALSE(is_protected(sys + "2/x.ttf"));
  // Here the folder's whole path occurs in the middle of another path, which does not count as
  // lying under it.
  EXPECT_FALSE(is_protected((tmp.path() / "home").native() + sys + "/x.ttf"));
  // Without a system folder nothing is protected.
  EXPECT_FALSE(in_system_fonts(sys + "/truetype/x.ttf", FaceSystem{}));
  EXPECT_TRUE(in_system_fonts(sys + "/truetype/x.ttf", system));
}

TEST(StyleWords, WeightFromStyle) {
  // The cases cover spaces, hyphens, capitals and names with two weight words. "Bold Light" gives
  // 300 since "light" is looked for before "bold"; "Book", "Regular" and the empty name hold no
  // weight word and give 400.
  const std::pair<const char*, int> cases[] = {
      {"Extra Light", 200},
      {"Extra-Light", 200},
      {"UltraLight", 200},
      {"SemiBold Italic", 600},
      {"Demi Bold", 600},
      {"ExtraBold", 800},
      {"Ultra-Bold", 800},
      {"Thin", 100},
      {"Hairline", 100},
      {"Light", 300},
      {"Medium", 500},
      {"BOLD", 700},
      {"Black", 900},
      {"Heavy Oblique", 900},
      {"Book", 400},
      {"Regular", 400},
      {"", 400},
      {"Bold Light", 300},
      {"Condensed Black Oblique", 900},
  };
  for (const auto& [style, weight] : cases) EXPECT_EQ(weight_from_style(style), weight) << style;
}

TEST(StyleWords, ItalicStyle) {
  EXPECT_TRUE(is_italic_style("Bold Italic"));
  EXPECT_TRUE(is_italic_style("OBLIQUE"));
  // The word may sit inside a longer one.
  EXPECT_TRUE(is_italic_style("SemiboldItalic"));
  // Unlike the weight words, spaces are not removed here, so the split word does not match.
  EXPECT_FALSE(is_italic_style("Ital ic"));
  EXPECT_FALSE(is_italic_style("Regular"));
  EXPECT_FALSE(is_italic_style("Slanted"));
}

TEST(FaceNames, WindowsUsEnglishFirstThenAnyTextThenTheStem) {
  // The Macintosh record comes first in the table, and the Windows one still wins.
  EXPECT_EQ(face_of(with_names({t::mac_name(1, "Bar"), t::win_name(1, "Foo")})).family, "Foo");
  // 0x040C is French: with no US-English record, another language will do.
  EXPECT_EQ(face_of(with_names({t::win_name(1, "Fou", 0x040C)})).family, "Fou");
  // A Macintosh record alone gives no text, so the family falls back to the stem.
  EXPECT_EQ(face_of(with_names({t::mac_name(1, "Bar")})).family, "Stem Name");
  // Platform 0 records carry text; Windows symbol encoding 0 does too.
  EXPECT_EQ(face_of(with_names({t::NameRecord{0, 3, 0, 1, t::utf16be("Uni")}})).family, "Uni");
  EXPECT_EQ(face_of(with_names({t::NameRecord{3, 0, 0x0409, 1, t::utf16be("Sym")}})).family, "Sym");
  // Other Windows encodings carry none.
  EXPECT_EQ(face_of(with_names({t::NameRecord{3, 10, 0x0409, 1, t::utf16be("Wide")}})).family, "Stem Name");
  // The US-English record wins even after another language.
  EXPECT_EQ(face_of(with_names({t::win_name(1, "Fou", 0x040C), t::win_name(1, "Foo")})).family, "Foo");
  // A malformed UTF-16 record has no text: the next one is taken.
  t::NameRecord lone{3, 1, 0x0409, 1, t::Bytes{0xD8, 0x00, 0x00, 0x41}};
  // The first record holds a high surrogate followed by a plain letter, which is not valid UTF-16.
  EXPECT_EQ(face_of(with_names({lone, t::win_name(1, "Next", 0x0407)})).family, "Next");
  // Three bytes cannot be whole UTF-16 units, and with no other record the stem is used.
  t::NameRecord odd{3, 1, 0x0409, 1, t::Bytes{0x00, 0x41, 0x00}};
  EXPECT_EQ(face_of(with_names({odd})).family, "Stem Name");
  // Astral characters come through surrogate pairs.
  EXPECT_EQ(face_of(with_names({t::win_name(1, "A\U0001F600")})).family, "A\U0001F600");
}

TEST(FaceNames, TrimmingAndFallbacks) {
  // NULs first, then white space; an empty result is absent and the next
  // record of the same id is not tried.
  EXPECT_EQ(face_of(with_names({t::win_name(1, std::string("\0\0 Foo\u3000\0", 10))})).family, "Foo");
  // Name 16 is blank after trimming and so absent, which lets name 1 supply the family.
  EXPECT_EQ(face_of(with_names({t::win_name(16, "   "), t::win_name(1, "Family One")})).family, "Family One");
  // The first record of name 16 trims to nothing. "Later", a second record of that same id, is
  // passed over, and the lookup moves on to name 1.
  EXPECT_EQ(face_of(with_names({t::win_name(16, std::string("\0\0", 2)), t::win_name(16, "Later", 0x0407),
                                t::win_name(1, "One")}))
                .family,
            "One");
  // Both family names are blank, a line feed counting as white space, so the stem is left.
  EXPECT_EQ(face_of(with_names({t::win_name(16, " "), t::win_name(1, "\n")})).family, "Stem Name");
  // The byte 0xFF cannot occur in UTF-8, so the stem is refused and the fixed text takes over.
  const std::string bad_stem = std::string("/fonts/Bad\xFF") + ".ttf";
  EXPECT_EQ(face_of(with_names({}), bad_stem).family, "Unknown Family");

  const Font f =
      face_of(with_names({t::win_name(1, "Inter"), t::win_name(2, "Regular"), t::win_name(17, "Italic"),
                          t::win_name(6, "Inter-Italic"), t::win_name(5, "Version 4.0"), t::win_name(9, "Rasmus")}));
  // Name 17 outranks name 2, which says "Regular" here.
  EXPECT_EQ(f.style, "Italic");
  // There is no name 4, so the full name is joined from the family and style chosen above.
  EXPECT_EQ(f.full_name, "Inter Italic");
  EXPECT_EQ(f.postscript_name, "Inter-Italic");
  EXPECT_EQ(f.version, "Version 4.0");
  EXPECT_EQ(f.designer, "Rasmus");
  const Font plain = face_of(with_names({t::win_name(16, "Inter"), t::win_name(1, "Inter Display"),
                                         t::win_name(2, "Regular"), t::win_name(4, "Inter Display Regular")}));
  EXPECT_EQ(plain.family, "Inter");
  // Name 4 is taken as it stands, even though family and style would join to "Inter Regular".
  EXPECT_EQ(plain.full_name, "Inter Display Regular");
  EXPECT_FALSE(plain.postscript_name || plain.version || plain.designer || plain.license);
  // The style comes from the base record when the font names none.
  EXPECT_EQ(face_of(with_names({t::win_name(1, "Inter")})).full_name, "Inter Regular");
}

TEST(FaceNames, LicenceIsTrimmedAndCutAfter400Characters) {
  // 400 characters but 401 bytes, as "é" takes two: a limit counted in bytes would cut this text.
  const std::string body400 = "\u00E9" + std::string(399, 'x');
  // White space goes before the counting, so the three blanks around the text do not push it over
  // the limit.
  EXPECT_EQ(face_of(with_names({t::win_name(13, "  " + body400 + "\n")})).license, body400);
  const std::string body401 = body400 + "\u00FC";
  // The 401st character is dropped and the ellipsis stands in its place.
  EXPECT_EQ(face_of(with_names({t::win_name(13, body401)})).license, body400 + "\u2026");
  EXPECT_EQ(face_of(with_names({t::win_name(13, "  ")})).license, std::nullopt);
}

struct MetricsCase {
  const char* name;
  // No value leaves the table out of the font altogether, which differs from a table too short to
  // use.
  std::optional<t::Bytes> os2;
  std::optional<t::Bytes> post;
  int weight, width;
  bool italic, mono;
};
// Lets GoogleTest show the case by name in its messages instead of as raw bytes.
void PrintTo(const MetricsCase& c, std::ostream* os) { *os << c.name; }

class FaceMetrics : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(FaceMetrics, WeightWidthItalicAndPitch) {
  const MetricsCase& c = GetParam();
  t::SfntBuilder b;
  // Seven glyphs, which the last check of this test expects back.
  b.table("maxp", t::maxp_table(7));
  if (c.os2) b.table("OS/2", *c.os2);
  if (c.post) b.table("post", *c.post);
  const Font f = face_of(b.build());
  EXPECT_EQ(f.weight, c.weight);
  EXPECT_EQ(f.width, c.width);
  EXPECT_EQ(f.is_italic, c.italic);
  EXPECT_EQ(f.is_monospaced, c.mono);
  EXPECT_EQ(f.glyph_count, 7);
}

// The arguments of os2_table are version, weight, width and selection bits, those of post_table
// the slant angle and the fixed-pitch flag. The two oblique cases differ in version alone: bit
// 0x200 counts in version 4 and not in 3. Widths 0 and 12 both end as 5, while weights 0 and 950
// are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaceMetrics,
    ::testing::Values(MetricsCase{"plain", t::os2_table(4, 700, 3, 0x40), t::post_table(0, 0), 700, 3, false, false},
                      MetricsCase{"width_zero", t::os2_table(4, 400, 0, 0), {}, 400, 5, false, false},
                      MetricsCase{"width_twelve", t::os2_table(4, 400, 12, 0), {}, 400, 5, false, false},
                      MetricsCase{"weight_950_kept", t::os2_table(4, 950, 9, 0), {}, 950, 9, false, false},
                      MetricsCase{"weight_zero_kept", t::os2_table(4, 0, 1, 0), {}, 0, 1, false, false},
                      MetricsCase{"italic_bit", t::os2_table(1, 400, 5, 0x01), {}, 400, 5, true, false},
                      MetricsCase{"oblique_v3", t::os2_table(3, 400, 5, 0x200), {}, 400, 5, false, false},
                      MetricsCase{"oblique_v4", t::os2_table(4, 400, 5, 0x200), {}, 400, 5, true, false},
                      MetricsCase{"angle_with_os2", t::os2_table(2, 300, 5, 0), t::post_table(-9.5, 0), 300, 5, true,
                                  false},
                      MetricsCase{"angle_without_os2", {}, t::post_table(-12, 0), 400, 5, true, false},
                      MetricsCase{"no_tables", {}, {}, 400, 5, false, false},
                      MetricsCase{"fixed_pitch", {}, t::post_table(0, 1), 400, 5, false, true},
                      // Tables too short for their fields count as absent.
                      MetricsCase{"short_os2", t::Bytes(63, 1), {}, 400, 5, false, false},
                      MetricsCase{"short_post", {}, t::Bytes(15, 1), 400, 5, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FaceAxes, FromFvarInOrderSkippingHiddenAxes) {
  // Each axis lists tag, minimum, default, maximum, flags and name id. The four cover a plain
  // axis, a hidden one, one whose default lies below its minimum, and one whose default lies above
  // its maximum.
  const t::Bytes font =
      t::SfntBuilder()
          .table("fvar", t::fvar_table({{"wght", 100, 400, 900, 0, 256},
                                        {"HIDN", 0, 0, 1, 0x0001, 257},
                                        {"opsz", 14, 8, 32, 0, 300},  // default below min; no name 300
                                        {"\xE9xyz", 0, 1, 0.5, 0, 258}}))
          .table("maxp", t::maxp_table(1))
          .table("name", t::name_table({t::win_name(256, "Weight"), t::win_name(258, "Odd")}))
          .build();
  const Font f = face_of(font);
  EXPECT_TRUE(f.is_variable);
  ASSERT_EQ(f.axes.size(), 3u);
  EXPECT_EQ(f.axes[0], (models::Axis{"wght", "Weight", 100, 400, 900}));
  // The minimum of 14 is pulled down to the default of 8, and the missing name 300 is replaced by
  // the tag.
  EXPECT_EQ(f.axes[1], (models::Axis{"opsz", "opsz", 8, 8, 32}));
  // The tag byte 0xE9 comes out as the character "é", and the maximum of 0.5 is raised to the
  // default of 1.
  EXPECT_EQ(f.axes[2], (models::Axis{"\u00E9xyz", "Odd", 0, 1, 1}));

  const Font hidden_only = face_of(t::SfntBuilder()
                                       .table("fvar", t::fvar_table({{"wght", 1, 2, 3, 0x0001, 256}}))
                                       .table("maxp", t::maxp_table(1))
                                       .build());
  // Being variable depends on a readable 'fvar', not on having an axis to show.
  EXPECT_TRUE(hidden_only.is_variable);
  EXPECT_TRUE(hidden_only.axes.empty());

  // Unreadable fvar tables: not variable.
  t::Bytes v2 = t::fvar_table({{"wght", 1, 2, 3}});
  // The first field is the major version; 2 is not one the reader takes.
  t::patch_u16(v2, 0, 2);
  t::Bytes short_records = t::fvar_table({{"wght", 1, 2, 3}}, 20);
  // Byte 10 holds the record size, and 16 is less than the 20 bytes an axis record needs.
  t::patch_u16(short_records, 10, 16);
  t::Bytes too_many = t::fvar_table({{"wght", 1, 2, 3}});
  // Byte 8 holds the axis count: 65,535 are claimed and one is there.
  t::patch_u16(too_many, 8, 65535);
  for (const t::Bytes& fvar : {v2, short_records, too_many}) {
    const Font f2 = face_of(t::SfntBuilder().table("fvar", fvar).table("maxp", t::maxp_table(1)).build());
    EXPECT_FALSE(f2.is_variable);
    EXPECT_TRUE(f2.axes.empty());
  }
  // Records larger than 20 bytes are stepped over by their size.
  const Font wide = face_of(t::SfntBuilder()
                                .table("fvar", t::fvar_table({{"wght", 1, 2, 3}, {"wdth", 4, 5, 6}}, 24))
                                .table("maxp", t::maxp_table(1))
                                .build());
  // The records are 24 bytes apart. Stepping by 20 would start the second one four bytes early and
  // spoil its tag.
  ASSERT_EQ(wide.axes.size(), 2u);
  EXPECT_EQ(wide.axes[1].tag, "wdth");
}

TEST(FaceData, VersionsDirectoriesAndRequiredTables) {
  const t::Bytes tables = t::SfntBuilder().table("maxp", t::maxp_table(1)).build();
  for (const char* v : {"OTTO", "true"}) {
    t::Bytes f = tables;
    // Copies the version word out of a second font built for this tag, leaving the rest of the
    // bytes alone.
    t::patch_u32(f, 0, t::get_u32(t::SfntBuilder().version(v).build(), 0));
    EXPECT_EQ(read_faces(f, "/x.otf", FontSource::Local, 0).size(), 1u) << v;
  }
  // An old-style tag, a plausible number and zero: a version the reader does not take means no
  // face.
  for (std::uint32_t bad : {0x74797031u /* typ1 */, 0x00020000u, 0u}) {
    t::Bytes f = tables;
    t::patch_u32(f, 0, bad);
    EXPECT_TRUE(read_faces(f, "/x.otf", FontSource::Local, 0).empty());
  }
  // 'maxp' is required; the other tables are not.
  EXPECT_TRUE(
      read_faces(t::SfntBuilder().table("name", t::name_table({})).build(), "/x", FontSource::Local, 0).empty());
  // The glyph count ends at byte 6 of 'maxp', so five bytes are too few and the table counts as
  // absent.
  EXPECT_TRUE(read_faces(t::SfntBuilder().table("maxp", t::Bytes(5, 0)).build(), "/x", FontSource::Local, 0).empty());
  // A table outside the data counts as absent.
  t::Bytes out = with_names({t::win_name(1, "Named")});
  // Byte 8 of a table record is the table's offset, here moved far beyond the end of the data.
  t::patch_u32(out, *t::table_record_at(out, "name") + 8, 0xFFFFFF00u);
  EXPECT_EQ(face_of(out).family, "Stem Name");
  // A directory that runs past the data is no face.
  t::Bytes dir = tables;
  // Byte 4 of the font holds the table count. 200 records need 12 + 200 × 16 = 3,212 bytes, more
  // than this small font has.
  t::patch_u16(dir, 4, 200);
  EXPECT_TRUE(read_faces(dir, "/x", FontSource::Local, 0).empty());
}

TEST(FaceData, EveryTruncationOfAFontIsSafe) {
  // Latin and Greek letters, so that a damaged character map would show in the scripts as well.
  const t::Bytes full = t::basic_font({.family = "Cut", .chars = U"Aaz\u0391\u03C9"});
  const std::vector<Font> whole = read_faces(full, "/x.ttf", FontSource::Local, full.size());
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].family, "Cut");
  EXPECT_EQ(whole[0].scripts, (std::vector<std::string>{"latin", "greek"}));
  for (std::size_t n = 0; n < full.size(); ++n) {
    // Each prefix gets a buffer of its own, so a read past the cut leaves the allocation, where a
    // memory checker can notice it.
    const t::Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<Font> faces = read_faces(cut, "/x.ttf", FontSource::Local, n);
    ASSERT_LE(faces.size(), 1u);
    // Tables cut off count as absent, so a face read from a prefix only
    // keeps or loses fields; it never invents different ones.
    if (!faces.empty() && faces[0].family != "x") {
      // The stem "x" stands for a name table lost to the cut; any other family has to be the real
      // one.
      EXPECT_EQ(faces[0].family, "Cut");
    }
  }
}

TEST(Collections, FacesKeepTheirPositions) {
  const t::Bytes a = t::basic_font({.family = "Alpha"});
  const t::Bytes b = t::basic_font({.family = "Beta"});
  const t::Bytes c = t::basic_font({.family = "Gamma"});
  // The offsets begin at byte 12 and take four bytes each, so byte 16 holds the second face's.
  t::Bytes ttc = t::collection({a, b, c});
  // Damage the second face's sfnt version.
  t::patch_u32(ttc, t::get_u32(ttc, 16), 0x12345678);
  const std::vector<Font> faces = read_faces(ttc, "/c.ttc", FontSource::Local, ttc.size());
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].family, "Alpha");
  EXPECT_EQ(faces[0].face_index, 0u);
  EXPECT_EQ(faces[1].family, "Gamma");
  // The unreadable second entry leaves a gap in the numbers: the index is the place in the
  // collection, not in the result.
  EXPECT_EQ(faces[1].face_index, 2u);
  EXPECT_EQ(faces[1].id, models::face_id("/c.ttc", 2));
  EXPECT_NE(faces[0].id, faces[1].id);
}

TEST(Collections, HostileCountsAndTableSizesStayBounded) {
  // 70,000 entries pointing at one face: only the first 65,536 are tried.
  t::Bytes face = t::SfntBuilder().table("maxp", t::maxp_table(1)).build();
  const std::uint32_t n = 70000;
  // The face follows a header of 12 + 4 × 70,000 = 280,012 bytes.
  const std::uint32_t base = 12 + 4 * n;
  // Table offsets count from the start of the file, so the face's single table record has to move
  // by `base` once the header stands before it.
  t::patch_u32(face, 12 + 8, t::get_u32(face, 12 + 8) + base);
  t::Bytes ttc = t::collection_header(n, std::vector<std::uint32_t>(n, base));
  ttc.insert(ttc.end(), face.begin(), face.end());
  const std::vector<Font> faces = read_faces(ttc, "/many.ttc", FontSource::Local, ttc.size());
  ASSERT_EQ(faces.size(), 65536u);
  EXPECT_EQ(faces.back().face_index, 65535u);

  // A table claiming more than 64 MiB counts as absent, even when the file
  // (here sparse) is that long.
  lumvex::testkit::TempDir dir;
  t::Bytes font = with_names({t::win_name(1, "Named")});
  const std::size_t rec = *t::table_record_at(font, "name");
  // Byte 12 of the record is the length, set to one byte over 64 MiB.
  t::patch_u32(font, rec + 12, (64u << 20) + 1);
  const auto path = dir.write("Huge Name.ttf", font);
  // Long enough for the claimed table to lie inside the file, so that its length is the one thing
  // that can rule it out.
  std::filesystem::resize_file(path, 80u << 20);
  FakeDescribe none;
  auto read = parse_font_file(path, FontSource::Local, FaceSystem{{}, none.fn()});
  ASSERT_TRUE(read.has_value());
  // The name table was ignored, so the family is the stem of the file.
  EXPECT_EQ((*read)[0].family, "Huge Name");
  // Exactly 64 MiB still counts. The file is written and extended again so that the claim fits
  // inside it as before.
  t::patch_u32(font, rec + 12, 64u << 20);
  dir.write("Huge Name.ttf", font);
  std::filesystem::resize_file(path, 80u << 20);
  read = parse_font_file(path, FontSource::Local, FaceSystem{{}, none.fn()});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)[0].family, "Named");
}

// A collection of `n` entries: all pointing at one copy of `face`, or
// (`own_directories`) each at its own copy of the face's directory, the
// copies sharing the tables.
t::Bytes repeated_face(const t::Bytes& face, std::uint32_t n, bool own_directories) {
  // The table count is stored high byte first at bytes 4 and 5.
  const std::size_t num_tables = (std::size_t{face[4]} << 8) | face[5];
  // A 12-byte header and 16 bytes for each table record.
  const std::size_t dir = 12 + 16 * num_tables;
  const std::size_t copies = own_directories ? n : 1;
  const std::size_t header = 12 + 4 * std::size_t{n};
  // The tables come once, behind all the directories, and every copy of the directory points at
  // them.
  const std::size_t tables_at = header + dir * copies;
  t::Bytes d(face.begin(), face.begin() + static_cast<std::ptrdiff_t>(dir));
  for (std::size_t i = 0; i < num_tables; ++i) {
    // Turns an offset within the single font into one within the collection. With two tables, six
    // entries and own directories, dir is 44, the header 36 and tables_at 36 + 6 × 44 = 300, so a
    // table at 44 moves to 300.
    t::patch_u32(d, 12 + 16 * i + 8, static_cast<std::uint32_t>(t::get_u32(d, 12 + 16 * i + 8) - dir + tables_at));
  }
  std::vector<std::uint32_t> offsets;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Without own directories each entry gets the same offset, which is what makes the reader
    // reuse its first record.
    offsets.push_back(static_cast<std::uint32_t>(header + (own_directories ? dir * i : 0)));
  }
  t::Bytes out = t::collection_header(n, offsets);
  for (std::size_t k = 0; k < copies; ++k) out.insert(out.end(), d.begin(), d.end());
  out.insert(out.end(), face.begin() + static_cast<std::ptrdiff_t>(dir), face.end());
  return out;
}

std::vector<Font> read_with_work(const t::Bytes& data, std::uint64_t work) {
  // `src` is made over `data`, which stays alive in the caller for the whole read.
  sfnt::MemorySource src(data);
  return detail::read_faces_from(src, "/w.ttc", FontSource::Local, data.size(), work);
}

TEST(Collections, FacesSharingADirectoryAreCopiesRenumbered) {
  const t::Bytes face = t::basic_font({.family = "Shared", .chars = U"Aaz\u0391\u03C9"});
  // With false the later faces are copies of the first record; with true each directory is parsed
  // by itself. Both ways have to give equal records.
  for (const bool own : {false, true}) {
    const t::Bytes ttc = repeated_face(face, 6, own);
    const std::vector<Font> faces = read_faces(ttc, "/s.ttc", FontSource::Local, ttc.size());
    ASSERT_EQ(faces.size(), 6u) << own;
    for (std::uint32_t i = 0; i < 6; ++i) {
      // Index and id are the two fields that may differ between the faces; the comparison covers
      // the rest of the record.
      Font expected = faces[0];
      expected.face_index = i;
      expected.id = models::face_id("/s.ttc", i);
      EXPECT_EQ(faces[i], expected) << i;
    }
    EXPECT_EQ(faces[5].family, "Shared");
    EXPECT_EQ(faces[5].scripts, (std::vector<std::string>{"latin", "greek"}));
  }
}

TEST(Collections, WorkPerFileIsBounded) {
  // Faces past the work allowed are left out, the earlier ones kept in
  // order; a face repeating an earlier directory costs as much as reading it.
  const t::Bytes face = t::basic_font({.family = "Costly"});
  // 50 entries on one directory here, and 50 directories of their own below, over the same tables.
  const t::Bytes shared = repeated_face(face, 50, false);
  const t::Bytes own = repeated_face(face, 50, true);
  EXPECT_EQ(read_with_work(shared, std::uint64_t{1} << 30).size(), 50u);
  // Room for roughly twenty faces, well short of the 50 entries.
  const std::uint64_t work = 20 * (face.size() + sizeof(Font));
  const std::vector<Font> some = read_with_work(shared, work);
  ASSERT_GT(some.size(), 0u);
  ASSERT_LT(some.size(), 50u);
  // The faces that were read are the first ones without a gap, as reading stops at the first that
  // does not fit.
  for (std::size_t i = 0; i < some.size(); ++i) EXPECT_EQ(some[i].face_index, i);
  // Equal counts show that a reused record is charged like a fresh read, so sharing a directory
  // does not get more faces through.
  EXPECT_EQ(read_with_work(own, work).size(), some.size());

  // The default allowance grows with the file and keeps real collections whole.
  EXPECT_GT(detail::work_budget(1u << 30), std::uint64_t{1} << 33);
  // 2,000 directories, each parsed by itself, fit in the allowance a file of this size gets by
  // default.
  const t::Bytes many = repeated_face(face, 2000, true);
  EXPECT_EQ(read_faces(many, "/m.ttc", FontSource::Local, many.size()).size(), 2000u);
}

TEST(FaceAxes, ManyAxesNamingOneLongTextAreRefused) {
  // 2,000 axes that all name one 30,000-character text would make a record
  // of 180 MB from a file of 100 KB: the face is not read. The same axes
  // with a short name read.
  std::vector<t::FvarAxisSpec> axes(2000, t::FvarAxisSpec{"wght", 1, 2, 3, 0, 256});
  std::string long_name;
  // Each character takes three bytes in UTF-8, so one copy of the name is 90,000 bytes and 2,000
  // axes would hold 180 MB.
  for (int i = 0; i < 30000; ++i) long_name += "\u6F22";
  const auto font_with = [&](const std::string& name) {
    return t::SfntBuilder()
        .table("fvar", t::fvar_table(axes))
        .table("maxp", t::maxp_table(1))
        .table("name", t::name_table({t::win_name(256, name)}))
        .build();
  };
  const t::Bytes hostile = font_with(long_name);
  // The axes are charged one at a time as they are built, so the face is given up long before the
  // record reaches that size.
  EXPECT_TRUE(read_faces(hostile, "/x.ttf", FontSource::Local, hostile.size()).empty());
  const Font fine = face_of(font_with("Weight"));
  // The same number of axes reads with a short name, so it is the size of the text and not the
  // count that is refused.
  ASSERT_EQ(fine.axes.size(), 2000u);
  EXPECT_EQ(fine.axes[1999].name, "Weight");
}

// A read of `data` with the default allowance for its size (or `work`),
// with what it cost.
struct Costed {
  std::vector<Font> faces;
  std::uint64_t work_spent = 0;
  std::uint64_t peak_held = 0;
  detail::ReadStats stats;
};

Costed read_costed(sfnt::ByteSource& src, std::uint64_t work = 0) {
  // 0 stands for the default budget, so this helper cannot be used to try an allowance of nothing.
  const std::uint64_t allowed = work != 0 ? work : detail::work_budget(src.size());
  // Made here rather than inside the reader, so that what is left and the peak can be looked at
  // afterwards.
  FileAllowance allowance(allowed, detail::kFileMemoryLimit);
  Costed c;
  c.faces = detail::read_faces_from(src, "/h.ttf", FontSource::Local, src.size(), allowance, &c.stats);
  // What the allowance has lost is what the read has cost.
  c.work_spent = allowed - allowance.work();
  c.peak_held = allowance.peak_held();
  return c;
}

Costed read_costed(const t::Bytes& data, std::uint64_t work = 0) {
  sfnt::MemorySource src(data);
  return read_costed(src, work);
}

TEST(HostileNames, IllFormedTextsSharedByManyRecordsAreDecodedOnce) {
  // 65,535 records, each a 64 KB text ending in a lone surrogate: a
  // 786 KB table. Decoding every record for every name looked up, once per
  // language pass, was 8 GB of work; the 16 distinct texts cost 1 MB.
  const t::Bytes names = t::name_flood({.name_ids = {16, 1, 17, 2, 4, 13, 6, 5, 9}});
  // A 6-byte header and 65,535 records of 12 bytes: 6 + 786,420. The texts have no room of their
  // own and overlap the records.
  ASSERT_EQ(names.size(), 786426u);
  const t::Bytes font = t::SfntBuilder().table("maxp", t::maxp_table(1)).table("name", names).build();
  const Costed c = read_costed(font);
  ASSERT_EQ(c.faces.size(), 1u);
  // The stem of the path read_costed passes, as none of the texts can be decoded.
  EXPECT_EQ(c.faces[0].family, "h");
  EXPECT_EQ(c.faces[0].style, "Regular");
  EXPECT_FALSE(c.faces[0].postscript_name || c.faces[0].version || c.faces[0].designer || c.faces[0].license);
  // The table is asked for and read (786 KB each), the texts decoded once.
  EXPECT_GE(c.work_spent, 16u * 65534u);
  // Twice the table, once each of the 16 texts at 65,534 bytes, and 64 KiB for everything else:
  // about 2.7 MB in all.
  EXPECT_LT(c.work_spent, 2 * names.size() + 16u * 65534u + (64u << 10));
}

TEST(HostileNames, TheSameTextsAsNamesOfSixteenAxes) {
  // The same records named by 16 variation axes: each axis looks its name
  // up, and an axis whose name has no text is named by its tag.
  std::vector<std::uint16_t> ids;
  std::vector<t::FvarAxisSpec> axes;
  for (std::uint16_t i = 0; i < 16; ++i) {
    // The ids 256 to 271, one for each axis.
    ids.push_back(static_cast<std::uint16_t>(256 + i));
    // Counting from 10 keeps the tags four characters long, "ax10" to "ax25".
    axes.push_back({"ax" + std::to_string(10 + i), 0, 1, 2, 0, static_cast<std::uint16_t>(256 + i)});
  }
  const t::Bytes names = t::name_flood({.name_ids = ids});
  const t::Bytes font =
      t::SfntBuilder().table("fvar", t::fvar_table(axes)).table("maxp", t::maxp_table(1)).table("name", names).build();
  const Costed c = read_costed(font);
  ASSERT_EQ(c.faces.size(), 1u);
  ASSERT_EQ(c.faces[0].axes.size(), 16u);
  for (const models::Axis& a : c.faces[0].axes) EXPECT_EQ(a.name, a.tag);
  // The same bound as for the ordinary names: sixteen more lookups do not decode the texts again.
  EXPECT_LT(c.work_spent, 2 * names.size() + 16u * 65534u + (64u << 10));
}

TEST(HostileNames, EveryDecodedByteCountsKeptOrRejected) {
  // 2,000 records of different ill-formed texts of 16,000 bytes under one
  // name id: each is decoded once (27 MB in all, though the language passes
  // meet every record twice), and what they cost counts although none is
  // kept.
  const t::Bytes names = t::name_flood({.records = 2000, .text_bytes = 16000, .distinct = 2000});
  const t::Bytes font = t::SfntBuilder().table("maxp", t::maxp_table(1)).table("name", names).build();
  // Parsed here as well, to count the records that carry a text instead of trusting the 2,000
  // asked for.
  const sfnt::NameTable table(names);
  const auto texts = std::ranges::count_if(table.records(), [](const auto& r) { return r.platform_id == 3; });
  ASSERT_GT(texts, 1500);  // the records under the texts' ends carry none
  const std::uint64_t decoded = static_cast<std::uint64_t>(texts) * 16000u;
  // 64 MiB is above the 32 MB that 2,000 texts of 16,000 bytes could cost at the very most.
  const Costed enough = read_costed(font, 64u << 20);
  ASSERT_EQ(enough.faces.size(), 1u);
  EXPECT_EQ(enough.faces[0].family, "h");
  // None of the texts ends up in the record, so this cost can only come from decoding what was
  // rejected.
  EXPECT_GE(enough.work_spent, decoded);
  EXPECT_LT(enough.work_spent, decoded + 2 * names.size() + (64u << 10));
  // An allowance the decoding alone passes leaves the face out, without
  // decoding past it.
  const Costed short_of_it = read_costed(font, decoded / 2);
  EXPECT_TRUE(short_of_it.faces.empty());
  // Spent to the last unit and not beyond.
  EXPECT_EQ(short_of_it.work_spent, decoded / 2);
  // The default allowance of a file this size covers it.
  EXPECT_EQ(read_costed(font).faces.size(), 1u);
}

// A font whose table `tag` is the last one and is padded with zeros to
// `length` bytes.
t::Bytes with_last_table_padded(t::SfntBuilder builder, std::string_view tag, const t::Bytes& table,
                                std::uint64_t length) {
  t::Bytes font = builder.table(tag, table).build();
  const std::size_t rec = *t::table_record_at(font, tag);
  const std::uint32_t offset = t::get_u32(font, rec + 8);
  // The record claims the new length first; the resize below then supplies the bytes. This works
  // only while the table is the last one, or the claim would run over its neighbours.
  t::patch_u32(font, rec + 12, static_cast<std::uint32_t>(length));
  font.resize(offset + length, 0);
  return font;
}

struct LimitCase {
  const char* name;
  const char* tag;
  std::uint64_t length;
  bool read;  // whether the table counts
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class TableLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TableLimits, WholeTablesUpToTheirLimitCount) {
  const LimitCase& c = GetParam();
  // Kana and Han: the design languages make the sample Han; without them
  // it is the first covered script's, kana.
  const std::u32string chars = U"\u3042\u30A2\u6F22\u5B57\u4E2D";
  t::SfntBuilder b;
  b.table("maxp", t::maxp_table(1));
  // The table under test is left to with_last_table_padded, so it must not be added twice.
  if (std::string_view(c.tag) != "cmap") b.table("cmap", t::unicode_cmap(chars));
  if (std::string_view(c.tag) != "meta") b.table("meta", t::meta_dlng("Hani"));
  const t::Bytes table = std::string_view(c.tag) == "cmap" ? t::unicode_cmap(chars) : t::meta_dlng("Hani");
  const t::Bytes font = with_last_table_padded(b, c.tag, table, c.length);
  const Costed got = read_costed(font);
  // The face reads in each case: a table over its limit is treated as missing and does not spoil
  // the face.
  ASSERT_EQ(got.faces.size(), 1u);
  const Font& f = got.faces[0];
  if (std::string_view(c.tag) == "cmap") {
    // With the character map gone no script is covered and the list is empty, not the "latin" of
    // the base record.
    EXPECT_EQ(f.scripts, c.read ? (std::vector<std::string>{"kana", "han"}) : std::vector<std::string>{});
  } else {
    // Han when the design languages are read, kana when they are not.
    EXPECT_EQ(f.sample_text, c.read ? "\u6F22" : "\u3042");
  }
  // At most the table itself and 1 MiB besides, so the table is not held twice at its largest
  // size.
  EXPECT_LE(got.peak_held, c.length + (1u << 20));
}

// Each limit is tried at its exact value and one byte above, which pins down which side the
// boundary belongs to.
INSTANTIATE_TEST_SUITE_P(Cases, TableLimits,
                         ::testing::Values(LimitCase{"cmap_at_limit", "cmap", table_limit::kCmap, true},
                                           LimitCase{"cmap_past_limit", "cmap", table_limit::kCmap + 1, false},
                                           LimitCase{"meta_at_limit", "meta", table_limit::kMeta, true},
                                           LimitCase{"meta_past_limit", "meta", table_limit::kMeta + 1, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TableLimits, OnlyTheNeededPartOfOtherTablesIsRead) {
  // 'fvar' with its axes at the front of a 3 MiB table (its instances, say),
  // and 'post' of 2 MiB (glyph names): the axes and the fixed fields are read.
  t::Bytes fvar = t::fvar_table({{"wght", 100, 400, 900, 0, 256}});
  const t::Bytes font = with_last_table_padded(
      t::SfntBuilder().table("maxp", t::maxp_table(1)).table("post", t::post_table(-12, 1)), "fvar", fvar, 3u << 20);
  t::Bytes big_post = font;
  const std::size_t post = *t::table_record_at(big_post, "post");
  // Only the claimed length changes; the bytes of 'post' stay where they are, so its fixed fields
  // are still right.
  t::patch_u32(big_post, post + 12, 2u << 20);  // runs into the padding
  // The cast gives both entries the same pointer type, which the braced list needs.
  for (const t::Bytes* bytes : {&font, static_cast<const t::Bytes*>(&big_post)}) {
    const Costed got = read_costed(*bytes);
    ASSERT_EQ(got.faces.size(), 1u);
    EXPECT_TRUE(got.faces[0].is_variable);
    ASSERT_EQ(got.faces[0].axes.size(), 1u);
    EXPECT_TRUE(got.faces[0].is_italic && got.faces[0].is_monospaced);
    EXPECT_LT(got.peak_held, 1u << 20);
    // Less than either padded table, so neither was read whole.
    EXPECT_LT(got.stats.bytes_read, 1u << 20);
  }
  // Axis records must lie in the first MiB of 'fvar': 15 records of 65,535
  // bytes do, 17 do not.
  const auto axes_of = [](std::size_t n) {
    // 15 × 65,535 is 983,025, under the 1,048,576 bytes of a MiB; 17 × 65,535 is 1,114,095, over
    // it.
    const std::vector<t::FvarAxisSpec> axes(n, t::FvarAxisSpec{"wght", 1, 2, 3, 0, 256});
    const Costed got =
        read_costed(t::SfntBuilder().table("maxp", t::maxp_table(1)).table("fvar", t::fvar_table(axes, 65535)).build());
    EXPECT_EQ(got.faces.size(), 1u);
    // Nothing for a face that is not variable, which keeps it apart from a variable face without
    // axes.
    return got.faces.empty() || !got.faces[0].is_variable ? std::optional<std::size_t>{}
                                                          : std::optional{got.faces[0].axes.size()};
  };
  EXPECT_EQ(axes_of(15), 15u);
  // Too many records to fit make the whole table unreadable; the first fifteen are not kept.
  EXPECT_EQ(axes_of(17), std::nullopt);
}

TEST(FileMemory, AFileHoldsWhatItsFaceNeedsNotWhatItsTablesClaim) {
  // A 200 MB file whose 'name', 'cmap' and 'meta' each claim 64 MiB (all
  // reaching over the rest of the file) held 192 MiB; the names' reach is
  // 786 KB, and the others count as absent past their limits.
  lumvex::testkit::TempDir dir;
  t::Bytes font = t::SfntBuilder()
                      .table("cmap", t::unicode_cmap(U"Aaz"))
                      .table("maxp", t::maxp_table(1))
                      .table("meta", t::meta_dlng("Latn"))
                      .table("name", t::name_table({t::win_name(1, "Named")}))
                      .build();
  // Length fields only; the tables themselves stay small and valid.
  for (const char* tag : {"cmap", "meta", "name"}) t::patch_u32(font, *t::table_record_at(font, tag) + 12, 64u << 20);
  const auto path = dir.write("big.ttf", font);
  // Makes the file long enough for each claim of 64 MiB to lie inside it, without writing the
  // data.
  std::filesystem::resize_file(path, 200'000'000);
  const sys::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  sfnt::FileSource src(fd.get(), 200'000'000);
  const Costed got = read_costed(src);
  ASSERT_EQ(got.faces.size(), 1u);
  // Found although the table claims 64 MiB, since the name's record and text lie in the small part
  // that is read.
  EXPECT_EQ(got.faces[0].family, "Named");
  // The oversized character map counts as absent, so no script is found.
  EXPECT_TRUE(got.faces[0].scripts.empty());
  EXPECT_LT(got.peak_held, 1u << 20);
  EXPECT_LE(got.stats.reads, 2u);
  EXPECT_LT(got.stats.bytes_read, 1u << 20);
}

TEST(FileMemory, RecordsCountAgainstTheFileLimit) {
  // Every face of a collection that repeats one directory is a record held
  // in memory; past the file's limit the later faces are left out, the
  // earlier ones kept in order.
  const t::Bytes face = t::basic_font({.family = "Held"});
  const t::Bytes ttc = repeated_face(face, 5000, false);
  sfnt::MemorySource src(ttc);
  // A record costs sizeof(Font) and its texts on top, so fewer than 400 of the 5,000 can fit.
  const std::uint64_t limit = 400 * sizeof(Font);
  // The work is left at its default, so that the memory limit is the one put to the test.
  FileAllowance allowance(detail::work_budget(ttc.size()), limit);
  const std::vector<Font> faces = detail::read_faces_from(src, "/r.ttc", FontSource::Local, ttc.size(), allowance);
  ASSERT_GT(faces.size(), 100u);
  ASSERT_LT(faces.size(), 400u);
  for (std::size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(faces[i].face_index, i);
  // Charging before keeping means that the peak stays within the limit even at the face that was
  // refused.
  EXPECT_LE(allowance.peak_held(), limit);
}

struct LayoutCase {
  const char* name;
  t::Bytes font;
  std::uint64_t reads;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// A font laid out as font compilers write them: the small tables first, a
// large glyph table, then 'name' and 'post' at the end.
t::Bytes compiler_layout() {
  // The 300 KiB of glyph data push 'name' and 'post' far from the head of the file, so they need a
  // second read.
  return t::SfntBuilder()
      .table("OS/2", t::os2_table(4, 400, 5, 0x40))
      .table("cmap", t::unicode_cmap(U"Aaz"))
      .table("glyf", t::Bytes(300u << 10, 0x11))
      .table("maxp", t::maxp_table(3))
      .table("name", t::name_table({t::win_name(1, "Laid Out")}))
      .table("post", t::post_table(0, 0))
      .build();
}

class ReadCalls : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ReadCalls, HeadDirectoryAndTablesInAsFewReadsAsTheLayoutAllows) {
  const LayoutCase& c = GetParam();
  const Costed got = read_costed(c.font);
  ASSERT_FALSE(got.faces.empty());
  // An exact count: one read too many fails as much as one too few.
  EXPECT_EQ(got.stats.reads, c.reads);
  // What is read besides the head is what the faces need, give or take the
  // gaps between neighbouring tables.
  EXPECT_LT(got.stats.bytes_read, 64u << 10);
}

// In the first two cases the whole font is small enough to come with the first read, even with two
// faces in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCalls,
    ::testing::Values(LayoutCase{"small_font_one_read", t::basic_font(), 1},
                      LayoutCase{"collection_one_read",
                                 t::collection({t::basic_font({.family = "A"}), t::basic_font({.family = "B"})}), 1},
                      LayoutCase{"names_after_glyphs_two_reads", compiler_layout(), 2}),
    [](const auto& p) { return std::string(p.param.name); });

class FileReading : public ::testing::Test {
 protected:
  lumvex::testkit::TempDir dir;
  // GoogleTest makes a new fixture for each test, so the call count starts from 0.
  FakeDescribe describe;
};

TEST_F(FileReading, ReadsAFileWithItsSizeAndSource) {
  const t::Bytes bytes = t::basic_font({.family = "Filed", .style = "Bold", .weight = 700});
  const auto path = dir.write("f.ttf", bytes);
  auto faces = parse_font_file(path, FontSource::GoogleFonts, FaceSystem{{}, describe.fn()});
  ASSERT_TRUE(faces.has_value()) << faces.error().display();
  ASSERT_EQ(faces->size(), 1u);
  const Font& f = (*faces)[0];
  EXPECT_EQ(f.family, "Filed");
  EXPECT_EQ(f.style, "Bold");
  EXPECT_EQ(f.full_name, "Filed Bold");
  EXPECT_EQ(f.weight, 700);
  EXPECT_EQ(f.file_size, bytes.size());
  EXPECT_EQ(f.source, FontSource::GoogleFonts);
  EXPECT_EQ(f.path, path);
  // The table reader found a face, so the system was not asked.
  EXPECT_EQ(describe.calls, 0);
}

TEST_F(FileReading, CollectionsWithoutReadableFacesGoToTheDescription) {
  // The first face has no display name and the second no PostScript name, so both ways of getting
  // a full name are met.
  describe.answer = {DescribedFace{"Described", "Condensed Black Oblique", "Desc-CBO", std::nullopt},
                     DescribedFace{"Described", "Regular", std::nullopt, "Described Display"}};
  // Claims over four billion faces, with nothing but zeros behind the header for the offsets to
  // come from.
  t::Bytes huge = t::collection_header(0xFFFFFFFF, {});
  huge.resize(2048, 0);
  // The opposite case: a well-formed header that lists no face.
  t::Bytes none = t::collection_header(0, {});
  none.resize(64, 0);
  for (const auto& [name, bytes] : {std::pair{"huge.ttc", huge}, std::pair{"none.ttc", none}}) {
    // Both rounds share the fixture, so the count has to start again.
    describe.calls = 0;
    auto faces = parse(dir.write(name, bytes), describe);
    ASSERT_TRUE(faces.has_value()) << name;
    EXPECT_EQ(describe.calls, 1);
    ASSERT_EQ(faces->size(), 2u);
    const Font& f = (*faces)[0];
    EXPECT_EQ(f.family, "Described");
    EXPECT_EQ(f.style, "Condensed Black Oblique");
    EXPECT_EQ(f.full_name, "Described Condensed Black Oblique");
    EXPECT_EQ(f.postscript_name, "Desc-CBO");
    // Weight and slant are both taken from the style text: "black" gives 900 and "oblique" makes
    // it italic.
    EXPECT_EQ(f.weight, 900);
    EXPECT_TRUE(f.is_italic);
    // "Condensed" has no effect: no width is drawn from a described style.
    EXPECT_EQ(f.width, 5);
    EXPECT_EQ(f.glyph_count, 0);
    EXPECT_EQ(f.scripts, std::vector<std::string>{"latin"});
    EXPECT_EQ(f.sample_text, "Aa");
    EXPECT_EQ(f.file_size, bytes.size());
    EXPECT_EQ((*faces)[1].face_index, 1u);
    // The display name is used as given instead of family and style joined.
    EXPECT_EQ((*faces)[1].full_name, "Described Display");
    EXPECT_EQ((*faces)[1].weight, 400);
    EXPECT_FALSE((*faces)[1].is_italic);
  }
}

TEST_F(FileReading, ReadsAsAFontOnlyWhenTheReaderOrTheDescriptionFindsAFace) {
  const t::Bytes font = t::basic_font({.family = "Real"});
  const t::Bytes woff_junk{'w', 'O', 'F', '2', 0, 1, 0, 0};
  // Begins with a valid font version, but the next two bytes, "<!", read as 15,393 tables, whose
  // directory could not fit in the page.
  const std::string page = "OTTO<!DOCTYPE html><html></html>";
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::vector<DescribedFace> described;
    bool is_font;
  };
  const std::vector<Case> cases = {
      {"a font", dir.write("real.ttf", font), {}, true},
      {"a page after a signature", dir.write("page.ttf", page), {}, false},
      {"WOFF2 that nothing reads (no placeholder)", dir.write("junk.woff2", woff_junk), {}, false},
      {"the system describes it", dir.write("described.otf", page), {DescribedFace{"D", "Regular"}}, true},
      {"a folder", dir.path(), {}, false},
      {"missing", dir.path() / "none.ttf", {}, false},
  };
  for (const Case& c : cases) {
    // Set before each call, as the described faces belong to the case and not to the fixture.
    describe.answer = c.described;
    EXPECT_EQ(reads_as_font(c.path, FaceSystem{{}, describe.fn()}), c.is_font) << c.name;
  }
  // Without a description the table reader alone decides.
  EXPECT_FALSE(reads_as_font(dir.path() / "described.otf", FaceSystem{}));
  // The last case left the answer empty, so the face seen here can only be the placeholder that
  // reads_as_font refuses to count.
  EXPECT_TRUE(parse(dir.path() / "junk.woff2", describe).has_value()) << "the scan still lists it";
}

TEST_F(FileReading, WoffPlaceholderAndUnsupportedFiles) {
  const t::Bytes junk{'w', 'O', 'F', '2', 0, 1, 0, 0};
  // The second name shows that the extension is compared without regard to case.
  for (const char* name : {"Junk Face.woff2", "Junk Face.WOFF"}) {
    auto faces = parse(dir.write(name, junk), describe);
    ASSERT_TRUE(faces.has_value()) << name;
    ASSERT_EQ(faces->size(), 1u);
    EXPECT_EQ((*faces)[0].family, "Junk Face");
    EXPECT_EQ((*faces)[0].full_name, "Junk Face");
    EXPECT_EQ((*faces)[0].style, "Regular");
    EXPECT_EQ((*faces)[0].weight, 400);
  }
  auto bad_stem = parse(dir.write("\xFF\xFE.woff", junk), describe);
  ASSERT_TRUE(bad_stem.has_value());
  // A stem that is not UTF-8 cannot be the family, so the placeholder takes its fixed name.
  EXPECT_EQ((*bad_stem)[0].family, "Unknown Font");

  // The same bytes under another extension get no placeholder, and the read fails.
  const auto dfont = dir.write("Suitcase.dfont", junk);
  auto failed = parse(dfont, describe);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), CoreError::font_parse(dfont, "Unsupported or corrupt font file"));
  // One call for each of the four files: the description is asked before the placeholder is
  // considered.
  EXPECT_EQ(describe.calls, 4);
}

TEST_F(FileReading, EmptyFilesGoOnToTheFallbacks) {
  const auto empty = dir.write("empty.ttf", std::string_view());
  // An empty file is an ordinary file that opens well, so it ends as a parse error and not an Io
  // one.
  auto failed = parse(empty, describe);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), CoreError::Kind::FontParse);
  EXPECT_EQ(describe.calls, 1);
  auto placeholder = parse(dir.write("empty.woff2", std::string_view()), describe);
  ASSERT_TRUE(placeholder.has_value());
  // The extension alone is enough for the placeholder, even without a single byte to read.
  EXPECT_EQ((*placeholder)[0].family, "empty");
}

TEST_F(FileReading, MissingFilesDirectoriesAndFifosAreIoErrors) {
  auto missing = parse(dir.path() / "none.ttf", describe);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), CoreError::io_errno(dir.path() / "none.ttf", ENOENT));

  // The name ends in ".ttf", so the refusal rests on the kind of file and not on its extension.
  std::filesystem::create_directory(dir.path() / "folder.ttf");
  auto folder = parse(dir.path() / "folder.ttf", describe);
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().kind(), CoreError::Kind::Io);

  // Opening a FIFO for reading without a writer would block; it must not.
  const auto fifo = dir.path() / "pipe.ttf";
  // Nobody opens the other end, so a blocking open would hang the test here instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto piped = parse(fifo, describe);
  ASSERT_FALSE(piped.has_value());
  EXPECT_EQ(piped.error().kind(), CoreError::Kind::Io);
  // An Io error returns before the fallbacks, so the description was not asked for any of the
  // three.
  EXPECT_EQ(describe.calls, 0);
}

// Debian's fonts-dejavu-core.
const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

TEST(RealFonts, DejaVuSans) {
  // A missing package makes the test fail instead of being skipped.
  ASSERT_TRUE(std::filesystem::exists(kDejaVu / "DejaVuSans.ttf")) << "fonts-dejavu-core is not installed";
  // No describe function is given, so the result comes from the table reader alone.
  auto faces = parse_font_file(kDejaVu / "DejaVuSans.ttf", FontSource::System, FaceSystem{"/usr/share/fonts", {}});
  ASSERT_TRUE(faces.has_value()) << faces.error().display();
  ASSERT_EQ(faces->size(), 1u);
  const Font& f = (*faces)[0];
  EXPECT_EQ(f.family, "DejaVu Sans");
  EXPECT_EQ(f.style, "Book");
  EXPECT_EQ(f.full_name, "DejaVu Sans");
  EXPECT_EQ(f.postscript_name, "DejaVuSans");
  EXPECT_EQ(f.glyph_count, 6253);
  // "Book" is no weight word; the number comes from the font's own tables.
  EXPECT_EQ(f.weight, 400);
  EXPECT_FALSE(f.is_italic);
  EXPECT_FALSE(f.is_monospaced);
  EXPECT_FALSE(f.is_variable);
  EXPECT_TRUE(f.is_system_protected);
  EXPECT_EQ(f.file_size, std::filesystem::file_size(kDejaVu / "DejaVuSans.ttf"));
  for (const char* s : {"latin", "greek", "cyrillic", "arabic", "hebrew", "georgian", "armenian"}) {
    EXPECT_NE(std::find(f.scripts.begin(), f.scripts.end(), s), f.scripts.end()) << s;
  }
  // Latin heads the list, and the sample text checked below is the Latin one.
  EXPECT_EQ(f.scripts.front(), "latin");
  EXPECT_EQ(std::find(f.scripts.begin(), f.scripts.end(), "han"), f.scripts.end());
  EXPECT_EQ(f.sample_text, "Aa");
}

TEST(RealFonts, JunkThatTheSystemCannotDescribeEitherFails) {
  lumvex::testkit::TempDir dir;
  // The bytes spell "ZZZZ" where the font version should be, and ".ttf" brings no placeholder.
  const auto path = dir.write("junk.ttf", t::Bytes(300, 0x5A));
  auto r = parse_font_file(path, FontSource::Local, FaceSystem{});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), CoreError::font_parse(path, "Unsupported or corrupt font file"));
}

TEST(RealFonts, DejaVuSansMonoOblique) {
  const auto path = kDejaVu / "DejaVuSansMono-Oblique.ttf";
  ASSERT_TRUE(std::filesystem::exists(path)) << "fonts-dejavu-core is not installed";
  // With an empty FaceSystem the slant and the fixed pitch must come from the tables, not from a
  // described style name.
  auto faces = parse_font_file(path, FontSource::System, FaceSystem{});
  ASSERT_TRUE(faces.has_value()) << faces.error().display();
  ASSERT_EQ(faces->size(), 1u);
  EXPECT_EQ((*faces)[0].family, "DejaVu Sans Mono");
  EXPECT_EQ((*faces)[0].style, "Oblique");
  EXPECT_TRUE((*faces)[0].is_monospaced);
  EXPECT_TRUE((*faces)[0].is_italic);
}

}  // namespace
}  // namespace lumvex::scanner
