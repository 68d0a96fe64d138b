#include "lumvex-core/scanner/faces/script_coverage.h"

#include <gtest/gtest.h>

#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/scanner/faces/testing/font_builder.h"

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

TEST(SampleText, CharacterMapRuleTakesTheFirstSubtableWithVisibleCodes) {
  // First subtable maps only U+0020 and control codes; the second decides.
  const t::Bytes cmap = t::cmap_table({
      {1, 0, t::cmap_format0({{0x20, 1}, {0x09, 2}, {0x85, 3}})},
      {3, 0, t::cmap_format4({{0x2605, 1}})},
      {3, 1, t::cmap_format4({{0x2606, 1}})},
  });
  EXPECT_EQ(outcome({.chars = U"", .cmap = cmap}).sample, "\u2605");
  // U+FFFF of the closing format-4 segment is never a sample.
  const t::Bytes only_closing = t::cmap_table({{3, 1, t::cmap_format4({})}});
  EXPECT_EQ(outcome({.chars = U"", .cmap = only_closing}).sample, "Aa");
  // A corrupt group spanning every 32-bit code in a subtable that does not
  // count for coverage: the listing is clamped, the first letters win.
  const t::Bytes huge = t::cmap_table({{1, 0, t::cmap_format12({{0, 0xFFFFFFFF, 1}})}});
  const Outcome o = outcome({.chars = U"", .cmap = huge});
  EXPECT_TRUE(o.scripts.empty());
  EXPECT_EQ(o.sample, "\u0370\u0371");
  // The same group in a Unicode subtable covers every script; rule 5 decides.
  const t::Bytes huge_unicode = t::cmap_table({{3, 10, t::cmap_format12({{0, 0xFFFFFFFF, 1}})}});
  const Outcome all = outcome({.chars = U"", .cmap = huge_unicode});
  EXPECT_EQ(all.scripts.size(), SCRIPTS.size());
  EXPECT_EQ(all.sample, "Aa");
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
