#include "lumvex-core/scanner/faces/script_coverage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/scanner/faces/testing/font_builder.h"
#include "lumvex-core/util/testing/temp_dir.h"
#include "lumvex-core/util/unicode_text.h"
#include "lumvex-core/util/utf8.h"

// Fixtures name only the parts they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace lumvex::scanner {
namespace {

namespace t = testkit;

// Parses bytes the way the reader does and answers face 0's tables.
ParsedFace parsed(const t::Bytes& font) {
  sfnt::MemorySource src(font);
  const sfnt::Container c = sfnt::read_container(src);
  std::optional<ParsedFace> face = parse_face(src, c, 0);
  EXPECT_TRUE(face.has_value());
  return face ? std::move(*face) : ParsedFace{};
}

struct FaceParts {
  std::u32string chars;
  std::vector<t::NameRecord> names;
  std::optional<t::Bytes> meta;
  std::uint16_t glyphs = 100;
  std::optional<t::Bytes> cmap;  // replaces the cmap made from `chars`
  bool no_cmap = false;
};

t::Bytes font_of(const FaceParts& p) {
  t::SfntBuilder b;
  if (!p.no_cmap) b.table("cmap", p.cmap ? *p.cmap : t::unicode_cmap(p.chars));
  b.table("maxp", t::maxp_table(p.glyphs));
  b.table("name", t::name_table(p.names));
  if (p.meta) b.table("meta", *p.meta);
  return b.build();
}

struct Outcome {
  std::vector<std::string> scripts;
  std::string sample;
};

Outcome outcome(const FaceParts& p) {
  const ParsedFace f = parsed(font_of(p));
  Outcome o;
  o.scripts = script_coverage(f);
  o.sample = sample_text(f, o.scripts, f.num_glyphs);
  return o;
}

// Probe characters of a script row by name.
std::u32string probes(std::string_view name) {
  for (const ScriptInfo& s : SCRIPTS) {
    if (s.name == name) return std::u32string(s.probes().begin(), s.probes().end());
  }
  ADD_FAILURE() << name;
  return {};
}

std::u32string probes(std::initializer_list<std::string_view> names) {
  std::u32string out;
  for (auto n : names) out += probes(n);
  return out;
}

TEST(ScriptCoverage, EveryProbeCharacterMustBeMapped) {
  EXPECT_EQ(outcome({U"Aaz"}).scripts, std::vector<std::string>{"latin"});
  EXPECT_EQ(outcome({U"Aaz\u0391"}).scripts, std::vector<std::string>{"latin"});  // ω missing
  EXPECT_TRUE(outcome({U"Aa"}).scripts.empty());                                  // z missing
  EXPECT_TRUE(outcome({.chars = U"", .no_cmap = true}).scripts.empty());

  // All 26 rows, in table order, whatever order the characters come in.
  std::u32string all;
  for (auto it = SCRIPTS.rbegin(); it != SCRIPTS.rend(); ++it)
    all += std::u32string(it->probes().begin(), it->probes().end());
  const Outcome o = outcome({all});
  ASSERT_EQ(o.scripts.size(), SCRIPTS.size());
  for (std::size_t i = 0; i < SCRIPTS.size(); ++i) EXPECT_EQ(o.scripts[i], SCRIPTS[i].name);
}

// The script rows as published: name, probe characters, sample, ISO tags.
struct ScriptRow {
  const char* name;
  std::u32string probes;
  std::string sample;
  std::vector<std::string> tags;
};

const std::vector<ScriptRow> kRows{
    {"latin", U"Aaz", "Aa", {"Latn"}},
    {"greek", U"\u0391\u03C9", "\u0391\u03B1", {"Grek"}},
    {"cyrillic", U"\u0414\u044F", "\u0411\u0431", {"Cyrl"}},
    {"arabic", U"\u0628\u0639", "\u0639", {"Arab"}},
    {"hebrew", U"\u05D0\u05E9", "\u05D0", {"Hebr"}},
    {"devanagari", U"\u0915\u0939", "\u0915", {"Deva"}},
    {"bengali", U"\u0995\u09B9", "\u0995", {"Beng"}},
    {"gurmukhi", U"\u0A15\u0A39", "\u0A15", {"Guru"}},
    {"gujarati", U"\u0A95\u0AB9", "\u0A95", {"Gujr"}},
    {"oriya", U"\u0B15", "\u0B15", {"Orya"}},
    {"tamil", U"\u0B95\u0BB9", "\u0B95", {"Taml"}},
    {"telugu", U"\u0C15\u0C39", "\u0C15", {"Telu"}},
    {"kannada", U"\u0C95\u0CB9", "\u0C95", {"Knda"}},
    {"malayalam", U"\u0D15\u0D39", "\u0D15", {"Mlym"}},
    {"sinhala", U"\u0D9A", "\u0D9A", {"Sinh"}},
    {"thai", U"\u0E01\u0E2E", "\u0E01", {"Thai"}},
    {"lao", U"\u0E81", "\u0E81", {"Laoo"}},
    {"khmer", U"\u1780", "\u1780", {"Khmr"}},
    {"myanmar", U"\u1000", "\u1000", {"Mymr"}},
    {"tibetan", U"\u0F40", "\u0F40", {"Tibt"}},
    {"georgian", U"\u10D0", "\u10D0", {"Geor"}},
    {"armenian", U"\u0531\u0561", "\u0531\u0561", {"Armn"}},
    {"ethiopic", U"\u12A0", "\u12A0", {"Ethi"}},
    {"kana", U"\u3042\u30A2", "\u3042", {"Jpan", "Hira", "Kana", "Hrkt"}},
    {"hangul", U"\uD55C\uAE00", "\uD55C", {"Kore", "Hang"}},
    {"han", U"\u6F22\u5B57\u4E2D", "\u6F22", {"Hani", "Hans", "Hant"}},
};

TEST(ScriptTable, EachRowIsCoveredByAllItsProbesAndNamedByItsTags) {
  ASSERT_EQ(SCRIPTS.size(), kRows.size());
  for (std::size_t r = 0; r < kRows.size(); ++r) {
    const ScriptRow& row = kRows[r];
    EXPECT_EQ(SCRIPTS[r].name, row.name);
    EXPECT_EQ(sample_for_script(row.name), row.sample) << row.name;
    // Alone, the row is covered and gives its own sample.
    const Outcome alone = outcome({row.probes});
    EXPECT_EQ(alone.scripts, std::vector<std::string>{row.name}) << row.name;
    EXPECT_EQ(alone.sample, row.sample) << row.name;
    // Every probe character is needed.
    for (std::size_t k = 0; k < row.probes.size(); ++k) {
      std::u32string missing = row.probes;
      missing.erase(k, 1);
      EXPECT_TRUE(outcome({missing}).scripts.empty()) << row.name << " without probe " << k;
    }
    // Beside Greek and two scripts without letter case, the first covered
    // row would decide; the design language names this row instead, through
    // each of its tags.
    const std::string name = row.name;
    const bool late = name == "tibetan" || name == "ethiopic";
    const std::u32string others = (name == "greek" ? std::u32string() : probes("greek")) +
                                  (late ? probes({"thai", "lao"}) : probes({"tibetan", "ethiopic"}));
    for (const std::string& tag : row.tags) {
      EXPECT_EQ(outcome({row.probes + others, {}, t::meta_dlng("xx-Yyyy, " + tag)}).sample, row.sample)
          << row.name << " " << tag;
    }
  }
}

struct SampleCase {
  const char* name;
  FaceParts parts;
  std::string sample;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class SampleText : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleText, FollowsTheRulesInOrder) { EXPECT_EQ(outcome(GetParam().parts).sample, GetParam().sample); }

const std::vector<t::NameRecord> kJapanese{t::win_name(1, "X", 0x0411)};
const std::vector<t::NameRecord> kChinesePrc{t::win_name(1, "X", 0x0804)};
const std::vector<t::NameRecord> kKorean{t::win_name(1, "X", 0x0412)};

INSTANTIATE_TEST_SUITE_P(
    Rules, SampleText,
    ::testing::Values(
        // Rule 1: design languages.
        SampleCase{"dlng_greek_only", {probes("greek"), {}, t::meta_dlng("Grek")}, "\u0391\u03B1"},
        SampleCase{"dlng_greek_with_latin", {probes({"latin", "greek"}), {}, t::meta_dlng("Grek")}, "Aa"},
        SampleCase{"dlng_tag_after_language",
                   {probes({"latin", "greek", "cyrillic"}), {}, t::meta_dlng("en-Latn, Cyrl")},
                   "Aa"},  // en passed over; Cyrl decides, bicameral with Latin covered
        SampleCase{"dlng_unicameral_entry",
                   {probes({"latin", "arabic", "hebrew"}), {}, t::meta_dlng(" Hebr ,Arab")},
                   "\u05D0"},
        SampleCase{"dlng_uncovered_entry_passed",
                   {probes({"latin", "arabic", "hebrew"}), {}, t::meta_dlng("Thai,Arab")},
                   "\u0639"},
        SampleCase{
            "dlng_lower_case_matches_nothing", {probes({"latin", "arabic", "hebrew"}), {}, t::meta_dlng("hebr")}, "Aa"},
        SampleCase{"dlng_japanese_tag", {probes({"kana", "han"}), {}, t::meta_dlng("Jpan")}, "\u3042"},
        // Rule 2: East Asian naming records.
        SampleCase{"name_japanese", {probes({"kana", "han"}), kJapanese}, "\u3042"},
        SampleCase{"name_chinese", {probes({"kana", "han"}), kChinesePrc}, "\u6F22"},
        SampleCase{"name_korean", {probes({"hangul", "han"}), kKorean}, "\uD55C"},
        // Rule 3: large glyph sets.
        SampleCase{"many_glyphs_kana", {probes({"latin", "kana", "han"}), {}, {}, 20000}, "\u3042"},
        SampleCase{"many_glyphs_hangul", {probes({"latin", "hangul", "han"}), {}, {}, 5001}, "\uD55C"},
        SampleCase{"exactly_5000_glyphs", {probes({"latin", "hangul", "han"}), {}, {}, 5000}, "Aa"},  // rule 5
        // Rule 4: one script without letter case.
        SampleCase{"latin_arabic", {probes({"latin", "arabic"})}, "\u0639"},
        SampleCase{"han_only_few_glyphs", {probes("han")}, "\u6F22"},
        // Rule 5.
        SampleCase{"latin_arabic_hebrew", {probes({"latin", "arabic", "hebrew"})}, "Aa"},
        SampleCase{"greek_cyrillic", {probes({"greek", "cyrillic"})}, "\u0391\u03B1"},
        SampleCase{"kana_han_no_names", {probes({"kana", "han"})}, "\u3042"},
        // Rule 6: characters of the character map.
        SampleCase{"stars", {U"\u2605\u2606"}, "\u2605\u2606"}, SampleCase{"digits_and_A", {U"0123456789A"}, "A"},
        SampleCase{"middle_dot", {U"\u00B7"}, "\u00B7"}, SampleCase{"digits_only", {U"0123456789"}, "01"},
        SampleCase{"alphabetic_above_basic_first", {U"bc\u05D0\u05D1\u05D2"}, "\u05D0\u05D1"},
        SampleCase{"marks_and_spaces_skipped", {U"\u0301\u00A0\u200B!\u2605"}, "\u2605"},
        SampleCase{"only_invisible", {U"\u0301\u200B"}, "Aa"},
        SampleCase{"astral_letters", {U"\U00010400\U00010401\U00010402"}, "\U00010400\U00010401"},
        // Letters of the face's own script: the one with the most letters.
        SampleCase{"most_letters_decide", {U"bcd\u05D0\u05D1"}, "bc"},
        SampleCase{"capitals_without_small_a", {U"ABC\u00B7"}, "AB"},  // "Aa" only when both are mapped
        SampleCase{"aa_without_z", {U"Aab"}, "Aa"},
        SampleCase{"shared_letters_never_own", {U"\u00B5\u02B9\u02BA\U0001E900\U0001E901"}, "\U0001E900\U0001E901"},
        SampleCase{"marks_before_letters", {U"\u1B00\u1B01\u1B02\u1B05\u1B06"}, "\u1B05\u1B06"},
        SampleCase{"marks_outside_the_invisible_list", {U"\u0AC3\u0A8B"}, "\u0A8B"},
        SampleCase{"tatweel_never", {U"\u0640\u0660\U00010F30"}, "\U00010F30"},
        SampleCase{"modifier_letters_last", {U"\U00016FE0\U00017000\U00017001"}, "\U00017000\U00017001"},
        SampleCase{"only_modifier_letters", {U"\U00016FE0"}, "\U00016FE0"},
        SampleCase{"only_shared_letters", {U"!\u00B5\u02B9"}, "\u00B5\u02B9"},
        // No letters at all: symbols before punctuation and numbers.
        SampleCase{"symbols_before_punctuation", {U"0\u0964\u2022\u00D7\u00F7"}, "\u00D7\u00F7"},
        SampleCase{"punctuation_before_ascii_digits", {U"01\u0964\u0965"}, "\u0964\u0965"},
        SampleCase{"only_tatweel", {U"\u0640"}, "Aa"},
        // Rule 7.
        SampleCase{"no_cmap", {.chars = U"", .no_cmap = true}, "Aa"}, SampleCase{"empty_cmap", {U""}, "Aa"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SampleText, DesignLanguageMapsAreWalkedWithLimits) {
  // Arabic and Greek: rule 4 gives the Arabic sample unless dlng decides.
  const std::u32string arabic_greek = probes({"arabic", "greek"});
  const t::Bytes dlng{'G', 'r', 'e', 'k'};
  std::vector<std::pair<std::string, t::Bytes>> m64(63, {"slng", t::Bytes{}});
  m64.emplace_back("dlng", dlng);
  EXPECT_EQ(outcome({arabic_greek, {}, t::meta_table(m64)}).sample, "\u0391\u03B1");
  std::vector<std::pair<std::string, t::Bytes>> m65(64, {"slng", t::Bytes{}});
  m65.emplace_back("dlng", dlng);
  EXPECT_EQ(outcome({arabic_greek, {}, t::meta_table(m65)}).sample, "\u0639");

  // A dlng map whose data runs past the table is passed over for a later one.
  t::Bytes meta = t::meta_table({{"dlng", t::Bytes{'A', 'r', 'a', 'b'}}, {"dlng", dlng}});
  t::patch_u32(meta, 16 + 8, 1000);
  EXPECT_EQ(outcome({arabic_greek, {}, meta}).sample, "\u0391\u03B1");

  // A map record that runs past the table ends the search.
  t::Bytes cut = t::meta_table({{"slng", t::Bytes{}}, {"dlng", dlng}});
  t::patch_u32(cut, 12, 40);  // claims 40 maps; record 3 is outside the table
  cut.resize(16 + 12 * 2 + 4);
  t::patch_u32(cut, 16 + 12 + 4, static_cast<std::uint32_t>(cut.size() - 4));
  EXPECT_EQ(outcome({arabic_greek, {}, cut}).sample, "\u0391\u03B1");  // found before the broken record
  t::Bytes broken = t::meta_table({{"slng", t::Bytes{}}, {"dlng", dlng}});
  broken.resize(16 + 12 + 6);  // second record cut short
  EXPECT_EQ(outcome({arabic_greek, {}, broken}).sample, "\u0639");
  // Shorter than 16 bytes: no design languages.
  EXPECT_EQ(outcome({arabic_greek, {}, t::Bytes(15, 0)}).sample, "\u0639");
}

TEST(SampleText, CharacterMapRuleReadsEveryUnicodeSubtableBeforeTheOthers) {
  // Shared punctuation, digits and the tatweel in the format-4 subtable, the
  // letters in the format-12 one (a script beyond the basic plane).
  const std::vector<t::CodeGlyph> shared{{0x20, 1}, {0x2D, 2}, {0x30, 3}, {0x0640, 4}, {0x0964, 5}, {0x25CC, 6}};
  const t::Bytes split = t::cmap_table({
      {0, 3, t::cmap_format4(shared)},
      {3, 1, t::cmap_format4(shared)},
      {3, 10, t::cmap_format12({{0x1E900, 0x1E943, 10}, {0x1E944, 0x1E94A, 80}, {0x1E950, 0x1E959, 90}})},
  });
  EXPECT_EQ(outcome({.chars = U"", .cmap = split}).sample, "\U0001E900\U0001E901");
  // The same letters split over two format-12 subtables (platform 0 and 3):
  // together they decide.
  const t::Bytes two = t::cmap_table({
      {0, 4, t::cmap_format12({{0x11003, 0x11003, 1}})},
      {3, 10, t::cmap_format12({{0x0964, 0x0965, 2}, {0x11005, 0x11010, 4}})},
  });
  EXPECT_EQ(outcome({.chars = U"", .cmap = two}).sample, "\U00011003\U00011005");
  // A format-12 subtable alone.
  const t::Bytes only12 = t::cmap_table({{3, 10, t::cmap_format12({{0x10330, 0x1034A, 1}})}});
  EXPECT_EQ(outcome({.chars = U"", .cmap = only12}).sample, "\U00010330\U00010331");

  // The Unicode subtables come before a symbol or legacy one, whatever the
  // order of the table; without any visible Unicode code the first other
  // subtable that maps one decides.
  const t::Bytes mixed = t::cmap_table({
      {1, 0, t::cmap_format0({{0x20, 1}, {0x09, 2}, {0x85, 3}})},
      {3, 0, t::cmap_format4({{0x2605, 1}})},
      {3, 1, t::cmap_format4({{0x2606, 1}})},
  });
  EXPECT_EQ(outcome({.chars = U"", .cmap = mixed}).sample, "\u2606");
  const t::Bytes legacy = t::cmap_table({
      {1, 0, t::cmap_format0({{0x20, 1}, {0x09, 2}, {0x85, 3}})},
      {3, 0, t::cmap_format4({{0x2605, 1}})},
      {3, 0, t::cmap_format4({{0x2606, 1}})},
      {3, 1, t::cmap_format4({{0x20, 1}})},
  });
  EXPECT_EQ(outcome({.chars = U"", .cmap = legacy}).sample, "\u2605");
  // U+FFFF of the closing format-4 segment is never a sample.
  const t::Bytes only_closing = t::cmap_table({{3, 1, t::cmap_format4({})}});
  EXPECT_EQ(outcome({.chars = U"", .cmap = only_closing}).sample, "Aa");
  // No letters, symbols, punctuation or digits anywhere: nothing else to show.
  const t::Bytes marks = t::cmap_table(
      {{3, 1, t::cmap_format4({{0x0300, 1}, {0x200B, 2}})}, {3, 10, t::cmap_format12({{0x1E944, 0x1E94A, 3}})}});
  EXPECT_EQ(outcome({.chars = U"", .cmap = marks}).sample, "Aa");

  // A corrupt group spanning every 32-bit code in a subtable that does not
  // count for coverage: the listing is clamped, and the letters weighed are
  // bounded; the script with the most of them among the first codes wins.
  const t::Bytes huge = t::cmap_table({{1, 0, t::cmap_format12({{0, 0xFFFFFFFF, 1}})}});
  const Outcome o = outcome({.chars = U"", .cmap = huge});
  EXPECT_TRUE(o.scripts.empty());
  EXPECT_EQ(o.sample, "\u3400\u3401");
  // The same group in a Unicode subtable covers every script; rule 5 decides.
  const t::Bytes huge_unicode = t::cmap_table({{3, 10, t::cmap_format12({{0, 0xFFFFFFFF, 1}})}});
  const Outcome all = outcome({.chars = U"", .cmap = huge_unicode});
  EXPECT_EQ(all.scripts.size(), SCRIPTS.size());
  EXPECT_EQ(all.sample, "Aa");
}

// Debian's fonts-noto-core, fonts-wqy-microhei and fonts-dejavu-core
// (scripts/debian-packages.txt), read as they are installed.
const std::filesystem::path kNoto = "/usr/share/fonts/truetype/noto";

struct RealSample {
  std::filesystem::path file;
  std::u32string sample;
};

// Faces of scripts outside the table: the sample is the first letters of the
// face's own script, found in whichever Unicode subtable holds them (most of
// these keep only shared punctuation, digits or the tatweel in the format-4
// subtable), never marks, punctuation or digits. Faces of table scripts keep
// their table sample.
const std::vector<RealSample> kRealSamples{
    // Outside the basic plane.
    {kNoto / "NotoSansBrahmi-Regular.ttf", U"\U00011003\U00011004"},
    {kNoto / "NotoSansAdlam-Regular.ttf", U"\U0001E900\U0001E901"},  // was the tatweel
    {kNoto / "NotoSansHanifiRohingya-Regular.ttf", U"\U00010D00\U00010D01"},
    {kNoto / "NotoSansManichaean-Regular.ttf", U"\U00010AC0\U00010AC1"},
    {kNoto / "NotoSansPsalterPahlavi-Regular.ttf", U"\U00010B80\U00010B81"},
    {kNoto / "NotoSansSogdian-Regular.ttf", U"\U00010F30\U00010F31"},
    {kNoto / "NotoSansKharoshthi-Regular.ttf", U"\U00010A00\U00010A10"},  // was a hyphen; vowel signs between
    {kNoto / "NotoSansSoraSompeng-Regular.ttf", U"\U000110D0\U000110D1"},
    {kNoto / "NotoSansKhudawadi-Regular.ttf", U"\U000112B0\U000112B1"},  // were dandas
    {kNoto / "NotoSansMahajani-Regular.ttf", U"\U00011150\U00011151"},
    {kNoto / "NotoSansTakri-Regular.ttf", U"\U00011680\U00011681"},
    {kNoto / "NotoSansTirhuta-Regular.ttf", U"\U00011480\U00011481"},
    {kNoto / "NotoSerifDogra-Regular.ttf", U"\U00011800\U00011801"},
    {kNoto / "NotoSansChakma-Regular.ttf", U"\U00011103\U00011104"},  // were Bengali digits
    {kNoto / "NotoSansKaithi-Regular.ttf", U"\U00011083\U00011084"},
    {kNoto / "NotoSansKhojki-Regular.ttf", U"\U00011200\U00011201"},
    {kNoto / "NotoSansMultani-Regular.ttf", U"\U00011280\U00011281"},
    {kNoto / "NotoSansGunjalaGondi-Regular.ttf", U"\U00011D60\U00011D61"},  // was ×÷
    {kNoto / "NotoSansMasaramGondi-Regular.ttf", U"\U00011D00\U00011D01"},
    {kNoto / "NotoSansNewa-Regular.ttf", U"\U00011400\U00011401"},       // was a middle dot
    {kNoto / "NotoSansCuneiform-Regular.ttf", U"\U00012000\U00012001"},  // were "Aa" it does not map
    {kNoto / "NotoSansGothic-Regular.ttf", U"\U00010330\U00010331"},
    {kNoto / "NotoSansLinearA-Regular.ttf", U"\U00010600\U00010601"},
    {kNoto / "NotoSansLinearB-Regular.ttf", U"\U00010000\U00010001"},
    {kNoto / "NotoSansOldItalic-Regular.ttf", U"\U00010300\U00010301"},
    {kNoto / "NotoSansOsage-Regular.ttf", U"\U000104B0\U000104B1"},
    {kNoto / "NotoSansPhoenician-Regular.ttf", U"\U00010900\U00010901"},
    {kNoto / "NotoSansShavian-Regular.ttf", U"\U00010450\U00010451"},
    {kNoto / "NotoSerifTangut-Regular.ttf", U"\U00017000\U00017001"},  // not its iteration mark
    {kNoto / "NotoSansNushu-Regular.ttf", U"\U0001B170\U0001B171"},
    // Letters of another script beside the face's own.
    {kNoto / "NotoSansGrantha-Regular.ttf", U"\U00011305\U00011306"},  // was Tamil
    {kNoto / "NotoSansElbasan-Regular.ttf", U"\U00010500\U00010501"},  // was Greek
    {kNoto / "NotoSansTaiViet-Regular.ttf", U"\uAA80\uAA81"},          // was Latin
    {kNoto / "NotoSerifKhojki-Regular.ttf", U"\U00011200\U00011201"},  // was Gujarati and a vowel sign
    {kNoto / "NotoSansSyriac-Regular.ttf", U"\u0710\u0712"},           // was a hamza and the tatweel
    {kNoto / "NotoSansMandaic-Regular.ttf", U"\u0840\u0841"},
    // Basic plane, letters after combining marks.
    {kNoto / "NotoSansBalinese-Regular.ttf", U"\u1B05\u1B06"},
    {kNoto / "NotoSansJavanese-Regular.ttf", U"\uA984\uA985"},
    {kNoto / "NotoSansSundanese-Regular.ttf", U"\u1B83\u1B84"},
    // Already right, unchanged.
    {kNoto / "NotoSans-Regular.ttf", U"Aa"},
    {kNoto / "NotoSerif-Regular.ttf", U"Aa"},
    {kNoto / "NotoSansArabic-Regular.ttf", U"\u0639"},
    {kNoto / "NotoNaskhArabic-Regular.ttf", U"\u0639"},
    {kNoto / "NotoSansHebrew-Regular.ttf", U"\u05D0"},
    {kNoto / "NotoSansThai-Regular.ttf", U"\u0E01"},
    {kNoto / "NotoSansLao-Regular.ttf", U"\u0E81"},
    {kNoto / "NotoSansDevanagari-Regular.ttf", U"\u0915"},
    {kNoto / "NotoSansTamil-Regular.ttf", U"\u0B95"},
    {kNoto / "NotoSansKhmer-Regular.ttf", U"\u1780"},
    {kNoto / "NotoSansMyanmar-Regular.ttf", U"\u1000"},
    {kNoto / "NotoSerifTibetan-Regular.ttf", U"\u0F40"},
    {kNoto / "NotoSansGeorgian-Regular.ttf", U"\u10D0"},
    {kNoto / "NotoSansArmenian-Regular.ttf", U"\u0531\u0561"},
    {kNoto / "NotoSansEthiopic-Regular.ttf", U"\u12A0"},
    {kNoto / "NotoSansNKo-Regular.ttf", U"\u07CA\u07CB"},
    {kNoto / "NotoSansCherokee-Regular.ttf", U"\u13A0\u13A1"},
    {kNoto / "NotoSansMongolian-Regular.ttf", U"\u1820\u1821"},
    {kNoto / "NotoSansTifinagh-Regular.ttf", U"\u2D30\u2D31"},
    {kNoto / "NotoSansDeseret-Regular.ttf", U"\U00010400\U00010401"},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", U"\u6F22"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", U"Aa"},
    // No letters at all: symbols.
    {kNoto / "NotoMusic-Regular.ttf", U"\u2669\u266A"},
    {kNoto / "NotoSansSymbols2-Regular.ttf", U"\u21AF\u21E6"},  // not the bullet before them
};

std::string utf8_of(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) utf8::append(out, c);
  return out;
}

TEST(SampleText, InstalledFacesShowLettersOfTheirOwnScript) {
  for (const RealSample& r : kRealSamples) {
    ASSERT_TRUE(std::filesystem::exists(r.file)) << r.file << ": install scripts/debian-packages.txt";
    const auto faces = parse_font_file(r.file, models::FontSource::System, FaceSystem{});
    ASSERT_TRUE(faces.has_value()) << r.file;
    ASSERT_FALSE(faces->empty()) << r.file;
    for (const models::Font& f : *faces) EXPECT_EQ(f.sample_text, utf8_of(r.sample)) << r.file.filename();
  }
}

// Every sample of every regular Noto face: characters the face maps, and
// letters unless the face has none (then symbols or numbers), never
// punctuation, ASCII digits, marks or the tatweel.
TEST(SampleText, EveryInstalledNotoSampleIsMappedAndNeverPunctuationOrAMark) {
  std::size_t faces = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(kNoto, ec)) {
    const std::string name = entry.path().filename().native();
    if (!name.ends_with("-Regular.ttf")) continue;
    const std::string bytes = lumvex::testkit::read_file(entry.path());
    const t::Bytes font(bytes.begin(), bytes.end());
    const ParsedFace face = parsed(font);
    ASSERT_TRUE(face.cmap.has_value()) << name;
    const std::vector<std::string> scripts = script_coverage(face);
    const std::string sample = sample_text(face, scripts, face.num_glyphs);
    ++faces;
    std::size_t at = 0;
    while (at < sample.size()) {
      const utf8::Step step = utf8::decode(sample, at);
      ASSERT_TRUE(step.ok) << name;
      at += step.length;
      const char32_t c = step.code_point;
      EXPECT_TRUE(face.cmap->maps(c)) << name << " U+" << std::hex << static_cast<unsigned>(c);
      const text::CharClass kind = text::char_class(c);
      EXPECT_TRUE(kind == text::CharClass::Letter || kind == text::CharClass::Symbol ||
                  (kind == text::CharClass::Number && c > 0x7F))
          << name << " U+" << std::hex << static_cast<unsigned>(c);
      EXPECT_NE(c, char32_t{0x0640}) << name;
    }
  }
  EXPECT_GT(faces, 150u) << kNoto << ": install fonts-noto-core";
}

sfnt::CodeSet code_set(std::initializer_list<char32_t> codes) {
  sfnt::CodeSet set;
  for (const char32_t c : codes) set.add(c);
  return set;
}

TEST(FirstMappedChars, TakesAtMostTwoVisibleOnesInCodeOrder) {
  const sfnt::CodeSet codes = code_set({U'1', U'b', U'\u05D0', U'c', U'\u05D1', U'\u05D2'});
  EXPECT_EQ(first_mapped_chars(codes, is_alphabetic_above_basic), "\u05D0\u05D1");
  EXPECT_EQ(first_mapped_chars(codes, is_alphabetic_char), "bc");
  EXPECT_EQ(first_mapped_chars(codes, is_any_char), "1b");
  const sfnt::CodeSet punct = code_set({U'!', U'5', U'@'});
  EXPECT_EQ(first_mapped_chars(punct, is_not_ascii_punct_or_digit), std::nullopt);
  EXPECT_EQ(first_mapped_chars(punct, is_any_char), "!5");
  EXPECT_EQ(first_mapped_chars(sfnt::CodeSet{}, is_any_char), std::nullopt);
  // Marks, white space and surrogates make no sample, whatever the predicate.
  EXPECT_EQ(first_mapped_chars(code_set({0x0300, 0x2000, 0xD800, U'x'}), is_any_char), "x");
}

TEST(InvisibleOrMark, CoversControlsWhiteSpaceAndTheListedRanges) {
  for (char32_t c :
       {0x00,   0x1F,   0x7F,   0x9F,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x200A, 0x2028, 0x202F, 0x205F, 0x3000,
        0x0300, 0x036F, 0x0489, 0x05BD, 0x0670, 0x0903, 0x0957, 0x1AB0, 0x20FF, 0x25CC, 0xFE0F, 0xFE2F, 0xFEFF}) {
    EXPECT_TRUE(is_invisible_or_mark(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x21, 0x41, 0xA1, 0x0370, 0x05BE, 0x0904, 0x0950, 0x25CB, 0x2605, 0xFE30, 0x1F600}) {
    EXPECT_FALSE(is_invisible_or_mark(c)) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(SampleForScript, AnswersOnlyKnownNames) {
  EXPECT_EQ(sample_for_script("armenian"), "\u0531\u0561");
  EXPECT_EQ(sample_for_script("han"), "\u6F22");
  EXPECT_EQ(sample_for_script("Latin"), std::nullopt);
  EXPECT_EQ(sample_for_script("klingon"), std::nullopt);
  EXPECT_TRUE(is_bicameral("georgian"));
  EXPECT_FALSE(is_bicameral("thai"));
}

}  // namespace
}  // namespace lumvex::scanner
