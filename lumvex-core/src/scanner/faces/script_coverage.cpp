#include "lumvex-core/scanner/faces/script_coverage.h"

#include <algorithm>
#include <array>
#include <vector>

#include "lumvex-core/scanner/faces/code_set.h"
#include "lumvex-core/util/unicode_text.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::scanner {

// Row order carries meaning: it numbers the mask bits, orders the reported names and breaks ties
// when a sample is chosen. The counts must match the filled entries, because the unused places in
// the arrays hold zero or empty values that the spans have to leave out.
const std::array<ScriptInfo, kScriptCount> SCRIPTS = {{
    {"latin", {U'A', U'a', U'z'}, 3, "Aa", {"Latn"}, 1},
    {"greek", {0x0391, 0x03C9}, 2, "\u0391\u03B1", {"Grek"}, 1},
    {"cyrillic", {0x0414, 0x044F}, 2, "\u0411\u0431", {"Cyrl"}, 1},
    {"arabic", {0x0628, 0x0639}, 2, "\u0639", {"Arab"}, 1},
    {"hebrew", {0x05D0, 0x05E9}, 2, "\u05D0", {"Hebr"}, 1},
    {"devanagari", {0x0915, 0x0939}, 2, "\u0915", {"Deva"}, 1},
    {"bengali", {0x0995, 0x09B9}, 2, "\u0995", {"Beng"}, 1},
    {"gurmukhi", {0x0A15, 0x0A39}, 2, "\u0A15", {"Guru"}, 1},
    {"gujarati", {0x0A95, 0x0AB9}, 2, "\u0A95", {"Gujr"}, 1},
    {"oriya", {0x0B15}, 1, "\u0B15", {"Orya"}, 1},
    {"tamil", {0x0B95, 0x0BB9}, 2, "\u0B95", {"Taml"}, 1},
    {"telugu", {0x0C15, 0x0C39}, 2, "\u0C15", {"Telu"}, 1},
    {"kannada", {0x0C95, 0x0CB9}, 2, "\u0C95", {"Knda"}, 1},
    {"malayalam", {0x0D15, 0x0D39}, 2, "\u0D15", {"Mlym"}, 1},
    {"sinhala", {0x0D9A}, 1, "\u0D9A", {"Sinh"}, 1},
    {"thai", {0x0E01, 0x0E2E}, 2, "\u0E01", {"Thai"}, 1},
    {"lao", {0x0E81}, 1, "\u0E81", {"Laoo"}, 1},
    {"khmer", {0x1780}, 1, "\u1780", {"Khmr"}, 1},
    {"myanmar", {0x1000}, 1, "\u1000", {"Mymr"}, 1},
    {"tibetan", {0x0F40}, 1, "\u0F40", {"Tibt"}, 1},
    {"georgian", {0x10D0}, 1, "\u10D0", {"Geor"}, 1},
    {"armenian", {0x0531, 0x0561}, 2, "\u0531\u0561", {"Armn"}, 1},
    {"ethiopic", {0x12A0}, 1, "\u12A0", {"Ethi"}, 1},
    {"kana", {0x3042, 0x30A2}, 2, "\u3042", {"Jpan", "Hira", "Kana", "Hrkt"}, 4},
    {"hangul", {0xD55C, 0xAE00}, 2, "\uD55C", {"Kore", "Hang"}, 2},
    {"han", {0x6F22, 0x5B57, 0x4E2D}, 3, "\u6F22", {"Hani", "Hans", "Hant"}, 3},
}};

namespace {

// These are positions in SCRIPTS and must change along with any row that is moved or inserted
// before them.
constexpr std::size_t kLatin = 0, kGreek = 1, kCyrillic = 2, kGeorgian = 20, kArmenian = 21, kKana = 23, kHangul = 24,
                      kHan = 25;

bool row_is_bicameral(std::size_t row) {
  return row == kLatin || row == kGreek || row == kCyrillic || row == kGeorgian || row == kArmenian;
}

bool covered(std::uint32_t mask, std::size_t row) { return ((mask >> row) & 1u) != 0; }

// Names that match no row add no bit, so a list of unknown names acts like an empty one.
std::uint32_t mask_of(std::span<const std::string> names) {
  std::uint32_t mask = 0;
  for (const std::string& n : names) {
    for (std::size_t r = 0; r < kScriptCount; ++r) {
      if (SCRIPTS[r].name == n) mask |= 1u << r;
    }
  }
  return mask;
}

// Rule 1: the first design-language entry of a covered script.
std::optional<std::string> from_design_languages(const ParsedFace& face, std::uint32_t mask, std::uint64_t& work) {
  if (!face.meta || face.meta->size() < 16) return std::nullopt;
  const sfnt::Bytes meta(*face.meta);
  std::uint32_t maps = 0;
  sfnt::read_u32(meta, 12, maps);
  sfnt::Bytes dlng;
  bool found = false;
  sfnt::Cursor records(meta, 16);
  for (std::uint32_t k = 0; k < std::min<std::uint32_t>(maps, 64) && !found; ++k) {
    std::uint32_t map_tag = 0, offset = 0, length = 0;
    sfnt::Bytes record;
    if (!records.bytes(12, record)) return std::nullopt;  // the whole record must lie within the table
    sfnt::Cursor fields(record);
    fields.u32(map_tag);
    fields.u32(offset);
    fields.u32(length);
    if (map_tag != sfnt::tag("dlng")) continue;
    found = sfnt::slice(meta, offset, length, dlng);
  }
  if (!found || !sfnt::spend(work, dlng.size())) return std::nullopt;

  const std::string text = utf8::lossy(std::string_view(reinterpret_cast<const char*>(dlng.data()), dlng.size()));
  std::string_view rest = text;
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string_view entry = text::trim_white_space(rest.substr(0, comma));
    entry = entry.substr(0, entry.find('-'));
    if (entry.size() == 4) {
      for (std::size_t r = 0; r < kScriptCount; ++r) {
        const auto tags = SCRIPTS[r].tags();
        if (std::find(tags.begin(), tags.end(), entry) == tags.end()) continue;
        if (!covered(mask, r)) continue;
        if (row_is_bicameral(r) && covered(mask, kLatin)) return std::string("Aa");
        return std::string(SCRIPTS[r].sample_text);
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

// Rule 2: East Asian languages among the naming records.
std::optional<std::string> from_name_languages(const ParsedFace& face, std::uint32_t mask) {
  const auto& names = face.names;
  // The order settles faces with several of these languages: Korean, then Japanese, then Chinese.
  // Each also needs its script covered, so a Japanese record without kana coverage decides
  // nothing.
  if (covered(mask, kHangul) && names.has_windows_language(sfnt::language_id::kKorean))
    return std::string(SCRIPTS[kHangul].sample_text);
  if (covered(mask, kKana) && names.has_windows_language(sfnt::language_id::kJapanese))
    return std::string(SCRIPTS[kKana].sample_text);
  if (covered(mask, kHan)) {
    namespace lang = sfnt::language_id;
    for (const std::uint16_t id : {lang::kChineseHongKong, lang::kChineseMacao, lang::kChinesePrc,
                                   lang::kChineseSingapore, lang::kChineseTaiwan}) {
      if (names.has_windows_language(id)) return std::string(SCRIPTS[kHan].sample_text);
    }
  }
  return std::nullopt;
}

// The Arabic tatweel: a letter by category, but alone it draws a dash.
constexpr char32_t kTatweel = 0x0640;

// At most this many codes are looked at when choosing: more than any real
// face without a covered script maps, few enough that a table mapping every
// code costs milliseconds.
constexpr std::size_t kMostCodesWeighed = 1u << 16;

// Up to two characters, in the order they came.
struct Pick {
  std::array<char32_t, 2> chars{};
  int taken = 0;

  void offer(char32_t c) {
    if (taken < 2) chars[static_cast<std::size_t>(taken++)] = c;
  }
  std::string text() const {
    std::string out;
    for (int k = 0; k < taken; ++k) utf8::append(out, chars[static_cast<std::size_t>(k)]);
    return out;
  }
};

// The letters of one script among the mapped codes.
struct ScriptLetters {
  int script = -1;
  std::size_t count = 0;
  Pick first;      // the first letters other than modifier letters
  Pick modifiers;  // iteration and length marks: only when there are no others

  std::string text() const { return first.taken > 0 ? first.text() : modifiers.text(); }
};

// Chooses the sample among the mapped codes. Letters of the face's own
// script (the one with the most mapped letters; "Aa" for Latin when both are
// mapped) come first; then letters no one script owns; a face without
// letters shows its symbols, then its other characters (as the character
// predicates order them). Marks, the tatweel and invisible characters never
// make a sample.
std::optional<std::string> sample_from_codes(const sfnt::CodeSet& codes) {
  std::vector<ScriptLetters> scripts;
  std::size_t last = 0;  // neighbouring codes mostly share a script
  Pick shared_letters, symbols, not_ascii, any;
  bool upper_a = false, lower_a = false;
  std::size_t weighed = 0;
  codes.for_each([&](char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == kTatweel || is_invisible_or_mark(c)) return true;
    const text::CharClass kind = text::char_class(c);
    if (kind == text::CharClass::Mark) return true;
    if (kind == text::CharClass::Letter || kind == text::CharClass::ModifierLetter) {
      upper_a = upper_a || c == U'A';
      lower_a = lower_a || c == U'a';
      const int script = text::specific_script(c);
      if (script < 0) {
        shared_letters.offer(c);
      } else {
        if (last >= scripts.size() || scripts[last].script != script) {
          last = 0;
          while (last < scripts.size() && scripts[last].script != script) ++last;
          if (last == scripts.size()) scripts.push_back(ScriptLetters{script, 0, {}, {}});
        }
        ScriptLetters& letters = scripts[last];
        ++letters.count;
        (kind == text::CharClass::Letter ? letters.first : letters.modifiers).offer(c);
      }
    } else {
      if (kind == text::CharClass::Symbol && c > 0x7F) symbols.offer(c);
      if (is_not_ascii_punct_or_digit(c)) not_ascii.offer(c);
      any.offer(c);
    }
    return ++weighed < kMostCodesWeighed;
  });

  // Most letters wins; of equal counts, the script met first.
  const ScriptLetters* own = nullptr;
  for (const ScriptLetters& s : scripts) {
    if (own == nullptr || s.count > own->count) own = &s;
  }
  if (own != nullptr) {
    if (own->script == text::specific_script(U'A') && upper_a && lower_a) return std::string("Aa");
    return own->text();
  }
  for (const Pick* p : {&shared_letters, &symbols, &not_ascii, &any}) {
    if (p->taken > 0) return p->text();
  }
  return std::nullopt;
}

// Rule 6: characters of the character map. Every Unicode subtable counts: a
// face of a script beyond the basic plane keeps its letters in a format-12
// subtable and only shared punctuation in its format-4 one. The other
// subtables (symbol and legacy encodings) are looked at only when the
// Unicode ones map nothing visible, the first of them that maps anything
// deciding.
std::optional<std::string> from_character_map(const ParsedFace& face, std::uint64_t& work) {
  if (!face.cmap) return std::nullopt;
  // One bitset per thread, reused: clearing costs only what the last face added.
  thread_local sfnt::CodeSet codes;
  codes.clear();
  // Work allowed for listing all subtables: ample for real tables, small
  // enough that a hostile table cannot stall a scan. What a listing cut
  // short has added is still mapped, so it still counts.
  const std::uint64_t allowed = std::min(std::uint64_t{1} << 24, work);
  std::uint64_t budget = allowed;
  auto visible_only = [] {
    codes.remove_range(0, 0x20);
    codes.remove_range(0x7F, 0x9F);
    return !codes.empty();
  };
  bool listed = false;
  for (const auto& sub : face.cmap->subtables()) {
    if (!sub.is_unicode || sub.repeats_earlier) continue;
    if (!face.cmap->list_codes(sub, codes, budget)) break;
  }
  listed = visible_only();
  if (!listed && budget > 0) {
    for (const auto& sub : face.cmap->subtables()) {
      // A repeated record lists what an earlier one listed.
      if (sub.is_unicode || sub.repeats_earlier) continue;
      const bool whole = face.cmap->list_codes(sub, codes, budget);
      listed = visible_only();
      if (listed || !whole) break;
    }
  }
  work -= allowed - budget;
  if (!listed) return std::nullopt;
  return sample_from_codes(codes);
}

}  // namespace

bool is_bicameral(std::string_view name) {
  for (std::size_t r = 0; r < kScriptCount; ++r) {
    if (SCRIPTS[r].name == name) return row_is_bicameral(r);
  }
  return false;
}

std::uint32_t script_mask(const ParsedFace& face) {
  std::uint64_t work = UINT64_MAX;
  return script_mask(face, work);
}

std::uint32_t script_mask(const ParsedFace& face, std::uint64_t& work) {
  if (!face.cmap) return 0;
  std::uint32_t mask = 0;
  for (std::size_t r = 0; r < kScriptCount && work > 0; ++r) {
    const auto probes = SCRIPTS[r].probes();
    if (std::all_of(probes.begin(), probes.end(), [&](char32_t c) { return face.cmap->maps(c, work); })) {
      mask |= 1u << r;
    }
  }
  return mask;
}

std::vector<std::string> script_coverage(const ParsedFace& face) {
  std::uint64_t work = UINT64_MAX;
  return script_coverage(face, work);
}

std::vector<std::string> script_coverage(const ParsedFace& face, std::uint64_t& work) {
  const std::uint32_t mask = script_mask(face, work);
  std::vector<std::string> names;
  for (std::size_t r = 0; r < kScriptCount; ++r) {
    if (covered(mask, r)) names.emplace_back(SCRIPTS[r].name);
  }
  return names;
}

std::string sample_text(const ParsedFace& face, std::span<const std::string> scripts, std::uint16_t glyph_count) {
  // Gives callers that keep no work count a fresh budget equal to the listing's own cap.
  std::uint64_t work = std::uint64_t{1} << 24;
  return sample_text(face, scripts, glyph_count, work);
}

std::string sample_text(const ParsedFace& face, std::span<const std::string> scripts, std::uint16_t glyph_count,
                        std::uint64_t& work) {
  const std::uint32_t mask = mask_of(scripts);
  if (auto s = from_design_languages(face, mask, work)) return *s;
  if (work == 0) return "Aa";
  if (auto s = from_name_languages(face, mask)) return *s;
  if (glyph_count > 5000) {
    for (const std::size_t r : {kKana, kHangul, kHan}) {
      if (covered(mask, r)) return std::string(SCRIPTS[r].sample_text);
    }
  }
  std::size_t unicameral = 0, last_unicameral = 0;
  for (std::size_t r = 0; r < kScriptCount; ++r) {
    if (covered(mask, r) && !row_is_bicameral(r)) {
      ++unicameral;
      last_unicameral = r;
    }
  }
  if (unicameral == 1) return std::string(SCRIPTS[last_unicameral].sample_text);
  if (mask != 0) {
    if (covered(mask, kLatin)) return "Aa";
    for (std::size_t r = 0; r < kScriptCount; ++r) {
      if (covered(mask, r)) return std::string(SCRIPTS[r].sample_text);
    }
  }
  if (mask == 0) {
    if (auto s = from_character_map(face, work)) return *s;
  }
  return "Aa";
}

// The match is exact and case-sensitive: "Latin" finds nothing.
std::optional<std::string_view> sample_for_script(std::string_view name) {
  for (const ScriptInfo& s : SCRIPTS) {
    if (s.name == name) return s.sample_text;
  }
  return std::nullopt;
}

bool is_alphabetic_above_basic(char32_t c) { return c >= 0x0370 && text::is_alphabetic(c); }
bool is_alphabetic_char(char32_t c) { return text::is_alphabetic(c); }
bool is_not_ascii_punct_or_digit(char32_t c) {
  const bool punct =
      (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
  const bool digit = c >= U'0' && c <= U'9';
  return !punct && !digit;
}
bool is_any_char(char32_t) { return true; }

std::optional<std::string> first_mapped_chars(const sfnt::CodeSet& codes, CharPredicate predicate) {
  std::string out;
  int taken = 0;
  codes.for_each([&](char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || is_invisible_or_mark(c) || !predicate(c)) return true;
    utf8::append(out, c);
    return ++taken < 2;
  });
  if (taken == 0) return std::nullopt;
  return out;
}

bool is_invisible_or_mark(char32_t c) {
  struct Range {
    char32_t lo, hi;
  };
  // Both ends are inclusive, and the gaps matter: U+0904 to U+0939 and U+0950 stay usable as
  // samples. White space such as U+3000 is not listed, as the final test catches it.
  static constexpr Range kRanges[] = {
      {0x0000, 0x001F}, {0x007F, 0x009F}, {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
      {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F}, {0x0951, 0x0957},
      {0x1AB0, 0x1AFF}, {0x1CD0, 0x1CFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F},
      {0x20D0, 0x20FF}, {0x25CC, 0x25CC}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
  };
  for (const Range& r : kRanges) {
    if (c >= r.lo && c <= r.hi) return true;
  }
  return text::is_white_space(c);
}

}  // namespace lumvex::scanner
