/*
 * Checks the text produced for using fonts on a web page: CSS @font-face rules, a fontFamily entry
 * for a Tailwind configuration, a unicode-range, font file names and the JSON forms. Expected text
 * is built by two small helpers and compared byte for byte, so a change of spacing, quoting or
 * order in the output fails here. The first test sends each face through both build_web_export and
 * generate_web_export_snippets, which must agree; the file name passed to the second comes from
 * web_font_file_names. Later tests cover lists of faces, name collisions, slugs, the fixed tables,
 * and JSON reading and writing.
 */
#include "vaq-engine/subset/web_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vaq-engine/subset/testing/faces.h"

namespace lumvex::subset {
namespace {

using vaq_engine::testkit::face;

// The eight lines of a rule with the given pieces.
std::string rule(std::string_view family_line, std::string_view src_line, std::string_view weight,
                 std::string_view style, std::string_view range) {
  // Pieces go in verbatim, so callers pass the family already quoted and escaped and the src
  // complete with its format(). No newline follows the closing brace, which lets the test with
  // several faces join rules with its own "\n\n". The std::string wrappers are needed because
  // std::string has no operator+ for a string_view before C++26.
  return std::string("@font-face {\n  font-family: ") + std::string(family_line) + ";\n  src: " +
         std::string(src_line) + ";\n  font-weight: " + std::string(weight) + ";\n  font-style: " +
         std::string(style) + ";\n  font-display: swap;\n  unicode-range: " + std::string(range) + ";\n}";
}

// The entry is the whole "key: [list]" text, already escaped for JavaScript; only the wrapper and
// the trailing comma are added here.
std::string snippet(std::string_view entry) {
  return "fontFamily: {\n  " + std::string(entry) + ",\n}";
}

// Spelled out rather than taken from unicode_range(), so that comparing the two in
// PresetsAndFormats proves something.
constexpr std::string_view kLatinBasic = "U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+2000-206F";

// Each case is one face with one format and one preset. File names follow
// slug(family)-slug(style).extension, so "Open Sans" with "Bold Italic" as Ttf gives
// open-sans-bold-italic.ttf, while the format() text uses the CSS name, truetype.
TEST(WebExportSnippets, BytesForOneFace) {
  struct Case {
    const char* label;
    models::Font face;
    WebFontFormat format;
    CharsetPreset preset;
    // The complete expected rule, compared whole and not searched for a part.
    std::string css;
    std::string config;
  };
  // Takes the face by value and returns the altered copy, so a case can set fields such as weight
  // or axes inside a single push_back expression.
  auto with = [](models::Font f, auto change) {
    change(f);
    return f;
  };
  std::vector<Case> cases;
  cases.push_back({"plain family, stored weight",
                   with(face("/f/Inter.ttf", 0, "Inter"), [](models::Font&) {}), WebFontFormat::Woff2,
                   CharsetPreset::LatinBasic,
                   rule("'Inter'", "url('./inter-regular.woff2') format('woff2')", "400", "normal", kLatinBasic),
                   snippet(R"('inter': ['"Inter"', 'sans-serif'])")});
  cases.push_back({"two words, italic, truetype",
                   with(face("/f/OpenSans-BoldItalic.ttf", 0, "Open Sans", "Bold Italic"),
                        [](models::Font& f) {
                          f.weight = 700;
                          f.is_italic = true;
                        }),
                   WebFontFormat::Ttf, CharsetPreset::Cyrillic,
                   rule("'Open Sans'", "url('./open-sans-bold-italic.ttf') format('truetype')", "700", "italic",
                        "U+0301, U+0400-045F, U+0490-0491, U+04B0-04B1, U+2116"),
                   snippet(R"('open-sans': ['"Open Sans"', 'sans-serif'])")});
  // The configuration key and the file name are derived differently. The key lowers ASCII letters
  // and turns each space into its own hyphen, so two spaces give "noto--sans" and the two-byte
  // accented capital stays as it is. The slug merges the run into one hyphen and drops the
  // accented letter at the end.
  cases.push_back({"key keeps double spaces and characters beyond ASCII, slug does not",
                   with(face("/f/x.otf", 0, "Noto  Sans JP \xC3\x89"), [](models::Font&) {}), WebFontFormat::Otf,
                   CharsetPreset::LatinExtended,
                   rule("'Noto  Sans JP \xC3\x89'", "url('./noto-sans-jp-regular.otf') format('opentype')", "400",
                        "normal", "U+0100-02BA, U+02BD-02C5, U+1E00-1EFF"),
                   snippet("'noto--sans-jp-\xC3\x89': ['\"Noto  Sans JP \xC3\x89\"', 'sans-serif']")});
  // The rule quotes the family with single quotes, so only the apostrophe needs a backslash. The
  // configuration nests two languages: a double-quoted CSS string inside a single-quoted
  // JavaScript one. CSS escaping comes first and turns "Best" into \"Best\"; JavaScript escaping
  // then doubles those backslashes and escapes the apostrophe. Reversing the two steps would give
  // different text.
  cases.push_back({"quotes: escaped for CSS in the rule, for CSS then JavaScript in the configuration",
                   with(face("/f/b.otf", 0, R"(Bob's "Best")"), [](models::Font&) {}), WebFontFormat::Otf,
                   CharsetPreset::Custom,
                   rule(R"('Bob\'s "Best"')", "url('./bob-s-best-regular.otf') format('opentype')", "400", "normal",
                        "U+0020-007E"),
                   snippet(R"('bob\'s-"best"': ['"Bob\'s \\"Best\\""', 'sans-serif'])")});
  // In CSS a line break inside a string is written as a hex escape, and the space after it ends
  // the escape: without it, \c before "Feed" would be read as \cF, since F is a hex digit. In the
  // list value these backslashes are then doubled for JavaScript. The key gets no CSS step, so it
  // has \n and \r, and the form feed stays a raw byte, which a JavaScript string may contain.
  cases.push_back({"backslash and line breaks",
                   with(face("/f/c.ttf", 0, "Back\\slash\nNew\rLine\fFeed"), [](models::Font&) {}),
                   WebFontFormat::Woff2, CharsetPreset::Custom,
                   rule(R"('Back\\slash\a New\d Line\c Feed')",
                        "url('./back-slash-new-line-feed-regular.woff2') format('woff2')", "400", "normal",
                        "U+0020-007E"),
                   snippet("'back\\\\slash\\nnew\\rline\ffeed': "
                           R"(['"Back\\\\slash\\a New\\d Line\\c Feed"', 'sans-serif'])")});
  cases.push_back({"JavaScript line separators",
                   with(face("/f/d.ttf", 0, "A\xE2\x80\xA8" "B\xE2\x80\xA9"), [](models::Font&) {}),
                   WebFontFormat::Woff2, CharsetPreset::Custom,
                   rule("'A\xE2\x80\xA8" "B\xE2\x80\xA9'", "url('./a-b-regular.woff2') format('woff2')", "400",
                        "normal", "U+0020-007E"),
                   snippet(R"('a\u2028b\u2029': ['"A\u2028B\u2029"', 'sans-serif'])")});
  // The axis is found by its tag and not by position: opsz stands first, yet the rule gets "100
  // 900", the lowest and highest wght values. The default of 400 is not written.
  cases.push_back({"variable face: the wght axis's range, whatever axis comes first",
                   with(face("/f/Inter-Var.ttf", 0, "Inter"),
                        [](models::Font& f) {
                          f.is_variable = true;
                          f.axes = {{"opsz", "Optical size", 14, 14, 32}, {"wght", "Weight", 100, 400, 900}};
                        }),
                   WebFontFormat::Ttf, CharsetPreset::Custom,
                   rule("'Inter'", "url('./inter-regular.ttf') format('truetype')", "100 900", "normal",
                        "U+0020-007E"),
                   snippet(R"('inter': ['"Inter"', 'sans-serif'])")});
  // 100.5 is exact in binary floating point, so it prints without stray digits, and the whole
  // number 1000 prints without a decimal part.
  cases.push_back({"variable face with a fractional axis end",
                   with(face("/f/v.ttf", 0, "V"),
                        [](models::Font& f) {
                          f.is_variable = true;
                          f.axes = {{"wght", "Weight", 100.5f, 400, 1000}};
                        }),
                   WebFontFormat::Ttf, CharsetPreset::Custom,
                   rule("'V'", "url('./v-regular.ttf') format('truetype')", "100.5 1000", "normal", "U+0020-007E"),
                   snippet(R"('v': ['"V"', 'sans-serif'])")});
  // A wdth range says nothing about weight, so font-weight falls back to f.weight, here 450, and
  // not to a range of 75 to 125.
  cases.push_back({"variable face without a wght axis: the stored weight",
                   with(face("/f/w.ttf", 0, "W"),
                        [](models::Font& f) {
                          f.weight = 450;
                          f.is_variable = true;
                          f.axes = {{"wdth", "Width", 75, 100, 125}};
                        }),
                   WebFontFormat::Ttf, CharsetPreset::Custom,
                   rule("'W'", "url('./w-regular.ttf') format('truetype')", "450", "normal", "U+0020-007E"),
                   snippet(R"('w': ['"W"', 'sans-serif'])")});
  // Equal ends collapse to the single value "500"; the text must not become "500 500".
  cases.push_back({"variable face whose wght axis has no range: the stored weight",
                   with(face("/f/r.ttf", 0, "R"),
                        [](models::Font& f) {
                          f.weight = 500;
                          f.is_variable = true;
                          f.axes = {{"wght", "Weight", 500, 500, 500}};
                        }),
                   WebFontFormat::Ttf, CharsetPreset::Custom,
                   rule("'R'", "url('./r-regular.ttf') format('truetype')", "500", "normal", "U+0020-007E"),
                   snippet(R"('r': ['"R"', 'sans-serif'])")});
  cases.push_back({"axes on a face not marked variable are not a range",
                   with(face("/f/s.ttf", 0, "S"),
                        [](models::Font& f) {
                          f.weight = 300;
                          f.axes = {{"wght", "Weight", 300, 300, 300}};
                        }),
                   WebFontFormat::Ttf, CharsetPreset::Custom,
                   rule("'S'", "url('./s-regular.ttf') format('truetype')", "300", "normal", "U+0020-007E"),
                   snippet(R"('s': ['"S"', 'sans-serif'])")});

  for (const Case& c : cases) {
    // Adds the case's label to any failure below, since all cases share the same expectation
    // lines.
    SCOPED_TRACE(c.label);
    const std::vector<models::Font> faces{c.face};
    const WebExport e = build_web_export(faces, c.format, c.preset);
    EXPECT_EQ(e.font_face_css, c.css);
    EXPECT_EQ(e.tailwind_config_snippet, c.config);
    EXPECT_EQ(e.unicode_range, unicode_range(c.preset));
    // The single-face function takes the file name from its caller. Index 0 is valid because faces
    // holds exactly one entry and the names come back in the order of the faces.
    const WebExportBundle b =
        generate_web_export_snippets(c.face, web_font_file_names(faces, c.format)[0], c.format, c.preset);
    EXPECT_EQ(b, (WebExportBundle{c.css, c.config, std::string(unicode_range(c.preset))}));
  }
}

// Two faces of one family and one of another give three rules in input order, separated by a blank
// line with none after the last. The configuration names only the first face's family, so Roboto
// has a rule but no entry.
TEST(WebExportSnippets, SeveralFacesGiveOneRuleEachAndTheFirstFamilysSnippet) {
  models::Font regular = face("/f/Inter.ttc", 0, "Inter");
  models::Font bold = face("/f/Inter.ttc", 1, "Inter", "Bold");
  bold.weight = 700;
  models::Font other = face("/f/Roboto.ttf", 0, "Roboto", "Italic");
  other.is_italic = true;
  const std::vector<models::Font> faces{regular, bold, other};

  const WebExport e = build_web_export(faces, WebFontFormat::Woff2, CharsetPreset::Custom);
  EXPECT_EQ(e.font_face_css,
            rule("'Inter'", "url('./inter-regular.woff2') format('woff2')", "400", "normal", "U+0020-007E") +
                "\n\n" +
                rule("'Inter'", "url('./inter-bold.woff2') format('woff2')", "700", "normal", "U+0020-007E") +
                "\n\n" +
                rule("'Roboto'", "url('./roboto-italic.woff2') format('woff2')", "400", "italic", "U+0020-007E"));
  EXPECT_EQ(e.tailwind_config_snippet, snippet(R"('inter': ['"Inter"', 'sans-serif'])"));
  EXPECT_EQ(e.unicode_range, "U+0020-007E");

  // With no faces there is no first family to name; the result equals a default WebExport even
  // though a preset was given.
  EXPECT_EQ(build_web_export({}, WebFontFormat::Woff2, CharsetPreset::Custom), WebExport{});
}

// A natural name is kept by the first face that has it, and later faces get a number.
TEST(WebExportSnippets, FileNamesOfDifferentFacesNeverCollide) {
  const models::Font inter_bold = face("/a/Inter-Bold.ttf", 0, "Inter", "Bold");
  const models::Font inter_dot_bold = face("/b/Inter.ttf", 0, "Inter.", "Bold");  // same slugs
  const models::Font inter_bold_2 = face("/c/x.ttf", 0, "Inter", "Bold 2");      // natural name ends in -2
  const models::Font copy_elsewhere = face("/d/Inter-Bold.ttf", 0, "Inter", "Bold");
  const models::Font empty_slugs_a = face("/e/a.ttf", 0, "\xE6\x97\xA5", "\xE6\x9C\xAC");
  const models::Font empty_slugs_b = face("/e/b.ttf", 0, "\xE8\xAA\x9E", "!");

  // The second face wants inter-bold, which is taken, and skips -2 because that is the natural
  // name of the third face, later in the list; it gets -3. So natural names have to be known
  // before numbers are given out. The repeated inter_bold reuses its first name, while the copy at
  // another path counts as a different face and gets -4. Two empty slugs leave just the joining
  // hyphen, hence "-" and then "--2".
  const std::vector<models::Font> faces{inter_bold, inter_dot_bold, inter_bold_2, inter_bold,
                                        copy_elsewhere, empty_slugs_a, empty_slugs_b};
  EXPECT_EQ(web_font_file_names(faces, WebFontFormat::Ttf),
            (std::vector<std::string>{"inter-bold.ttf", "inter-bold-3.ttf", "inter-bold-2.ttf", "inter-bold.ttf",
                                      "inter-bold-4.ttf", "-.ttf", "--2.ttf"}));

  // The names reach the rules.
  const WebExport e = build_web_export(faces, WebFontFormat::Ttf, CharsetPreset::Custom);
  EXPECT_NE(e.font_face_css.find("url('./inter-bold-3.ttf')"), std::string::npos);
  EXPECT_NE(e.font_face_css.find("url('./--2.ttf')"), std::string::npos);
}

TEST(Slug, FileNameForm) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Each run of bytes other than ASCII letters and digits becomes one hyphen, and none is left at
  // either end, so text without such characters gives an empty slug. In the accented "Unicode"
  // case the first letter vanishes and the third becomes the hyphen of "n-code". Bytes that are
  // not valid UTF-8 are treated the same way.
  for (const Case& c : std::vector<Case>{
           {"Open Sans", "open-sans"},
           {"Bold Italic", "bold-italic"},
           {"Noto Sans JP", "noto-sans-jp"},
           {"Noto  Sans JP", "noto-sans-jp"},
           {" --Source_Code (Pro) 3-- ", "source-code-pro-3"},
           {"\xC3\x9Cn\xC3\xAF" "code", "n-code"},
           {"\xE6\x97\xA5\xE6\x9C\xAC", ""},
           {"", ""},
           {"---", ""},
           {"\xFF" "A\xFE", "a"},
       }) {
    EXPECT_EQ(slug(c.in), c.out) << c.in;
  }
}

TEST(WebExportTables, PresetsAndFormats) {
  EXPECT_EQ(unicode_range(CharsetPreset::LatinBasic), kLatinBasic);
  // The gap between U+02BA and U+02BD is exactly the pair U+02BB-02BC listed in kLatinBasic.
  EXPECT_EQ(unicode_range(CharsetPreset::LatinExtended), "U+0100-02BA, U+02BD-02C5, U+1E00-1EFF");
  EXPECT_EQ(unicode_range(CharsetPreset::Cyrillic), "U+0301, U+0400-045F, U+0490-0491, U+04B0-04B1, U+2116");
  EXPECT_EQ(unicode_range(CharsetPreset::Custom), "U+0020-007E");
  EXPECT_EQ(file_extension(WebFontFormat::Woff2), "woff2");
  EXPECT_EQ(file_extension(WebFontFormat::Ttf), "ttf");
  EXPECT_EQ(file_extension(WebFontFormat::Otf), "otf");
  EXPECT_EQ(css_format_name(WebFontFormat::Woff2), "woff2");
  // The CSS name differs from the file extension for Ttf and Otf; only Woff2 uses the same word
  // for both.
  EXPECT_EQ(css_format_name(WebFontFormat::Ttf), "truetype");
  EXPECT_EQ(css_format_name(WebFontFormat::Otf), "opentype");
}

// Success is reported as the enumerator's number, so reordering either enum breaks these
// expectations even if the names still read correctly.
TEST(WebExportReaders, SnakeCaseNamesOnly) {
  struct Case {
    const char* json;
    std::string expected;  // the value's index, or the error text
  };
  auto preset = [](const char* text) -> std::string {
    auto v = json::parse(text);
    // The prefix keeps a syntax error from passing for an error of the reader itself.
    if (!v) return "parse: " + v.error().text();
    auto p = charset_preset_from_json(*v);
    return p ? std::to_string(static_cast<int>(*p)) : p.error().text();
  };
  auto format = [](const char* text) -> std::string {
    auto v = json::parse(text);
    if (!v) return "parse: " + v.error().text();
    auto f = web_font_format_from_json(*v);
    return f ? std::to_string(static_cast<int>(*f)) : f.error().text();
  };
  // Errors point at the last character of the value: "LatinBasic" with its quotes is 12 characters
  // long, hence column 12, and null ends at column 4. The reader receives an already parsed value,
  // so that value has to carry its position.
  for (const Case& c : std::vector<Case>{
           {R"("latin_basic")", "0"},
           {R"("latin_extended")", "1"},
           {R"("cyrillic")", "2"},
           {R"("custom")", "3"},
           {R"("LatinBasic")",
            "unknown variant `LatinBasic`, expected one of `latin_basic`, `latin_extended`, `cyrillic`, `custom` "
            "at line 1 column 12"},
           {"3", "invalid type: integer `3`, expected a string at line 1 column 1"},
           {"null", "invalid type: null, expected a string at line 1 column 4"},
       }) {
    EXPECT_EQ(preset(c.json), c.expected) << c.json;
  }
  // The CSS name truetype is refused; the accepted words match the file extensions.
  for (const Case& c : std::vector<Case>{
           {R"("woff2")", "0"},
           {R"("ttf")", "1"},
           {R"("otf")", "2"},
           {R"("truetype")", "unknown variant `truetype`, expected one of `woff2`, `ttf`, `otf` at line 1 column 10"},
           {R"(["ttf"])", "invalid type: sequence, expected a string at line 1 column 7"},
       }) {
    EXPECT_EQ(format(c.json), c.expected) << c.json;
  }
}

TEST(WebExportJson, KeysInOrderWithTextsEscapedForJson) {
  const WebExport e{"@font-face {\n  font-family: 'Bob\\'s';\n}", "fontFamily: {}", "U+0020-007E"};
  // The expected text is a raw literal, so \n there is a backslash and a letter, as JSON writes a
  // line break. The single backslash before the apostrophe in the CSS is doubled, and the
  // apostrophe itself needs no escape in JSON.
  EXPECT_EQ(*json::to_string(e),
            R"({"font_face_css":"@font-face {\n  font-family: 'Bob\\'s';\n}",)"
            R"("tailwind_config_snippet":"fontFamily: {}","unicode_range":"U+0020-007E"})");
}

}  // namespace
}  // namespace lumvex::subset
