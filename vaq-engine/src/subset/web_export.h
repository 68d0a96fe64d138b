#pragma once

// Web-font snippets: one @font-face rule per face, a font-family entry for a
// utility-class style sheet configuration, and the unicode-range of a
// character-set preset. Pure text building over copies of the library's
// faces: nothing here touches the library, a file or the network, and no
// font is converted or subset. Each rule names its font file by a relative
// file name derived from the family and style; providing files of those names
// is the user's affair.
//
// Used by the `vaq_web_export` command, which reads its arguments with the
// readers below, copies the faces under the library lock, refuses an empty
// list with "Choose a font family to export." and answers
// `build_web_export(faces, format, preset)` written with `write_json`.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/models/font.h"
#include "lumvex-core/util/json.h"

namespace lumvex::subset {

// The character sets offered, each with one fixed unicode-range text.
// Travels as "latin_basic", "latin_extended", "cyrillic", "custom".
enum class CharsetPreset : std::uint8_t { LatinBasic, LatinExtended, Cyrillic, Custom };

// The web-font formats offered. Travels as "woff2", "ttf", "otf".
enum class WebFontFormat : std::uint8_t { Woff2, Ttf, Otf };

// "U+0000-00FF, U+0131, ...": the preset's range text. `Custom` takes no
// ranges from the caller and always answers "U+0020-007E".
[[nodiscard]] std::string_view unicode_range(CharsetPreset preset);
// "woff2", "ttf", "otf".
[[nodiscard]] std::string_view file_extension(WebFontFormat format);
// The name inside the CSS format() function: "woff2", "truetype", "opentype".
[[nodiscard]] std::string_view css_format_name(WebFontFormat format);

// Command argument readers: the snake-case name, or the strict reader's
// "unknown variant `x`, expected one of `a`, `b`, ..." / "invalid type: ...,
// expected a string", at the value's place.
[[nodiscard]] std::expected<CharsetPreset, json::Error> charset_preset_from_json(const json::Value& v);
[[nodiscard]] std::expected<WebFontFormat, json::Error> web_font_format_from_json(const json::Value& v);

// The snippets of one face.
struct WebExportBundle {
  std::string font_face_css;            // the face's @font-face rule
  std::string tailwind_config_snippet;  // the fontFamily entry of the face's family
  std::string unicode_range;            // the preset's range text

  bool operator==(const WebExportBundle&) const = default;
};

// What `vaq_web_export` answers; JSON keys in this order.
struct WebExport {
  std::string font_face_css;            // the rules of every exported face, an empty line between two
  std::string tailwind_config_snippet;  // the first face's snippet
  std::string unicode_range;            // the first face's range text

  bool operator==(const WebExport&) const = default;
};

void write_json(json::Writer& w, const WebExport& e);

// The file-name form of a family or style name: ASCII letters lowered, ASCII
// digits kept, every run of other characters (spaces, punctuation, anything
// beyond ASCII) one "-", no "-" at either end. May be empty.
// "Open Sans" -> "open-sans", "Noto  Sans JP" -> "noto-sans-jp".
// (The command layer's `commands::slug` is this function.)
[[nodiscard]] std::string slug(std::string_view text);

// The rule and snippet of one face. Eight lines for the rule and three for the
// snippet, joined by single line feeds, no line feed after the last:
//
//   @font-face {
//     font-family: '<family>';
//     src: url('./<file_name>') format('<css format name>');
//     font-weight: <weight>;
//     font-style: italic|normal;
//     font-display: swap;
//     unicode-range: <range text>;
//   }
//
//   fontFamily: {
//     '<key>': ['"<family>"', 'sans-serif'],
//   }
//
// The key is the family with ASCII capitals lowered and every space made a
// "-" (not the slug). The weight is the stored weight class, or for a
// variable face with a `wght` axis that axis's range ("100 900"). The family
// and key are escaped for the quoted string they sit in: a backslash and the
// enclosing quote get a backslash, line breaks are written as escapes (CSS
// "\a ", "\d ", "\c "; JavaScript "\n", "\r", "\u2028", "\u2029"). Inside the
// configuration the family is a double-quoted CSS name inside a single-quoted
// JavaScript string, so it is escaped for CSS first and the result for
// JavaScript. Names without those characters are written unchanged.
// `file_name` is written as given. Cannot fail.
[[nodiscard]] WebExportBundle generate_web_export_snippets(const models::Font& face, std::string_view file_name,
                                                           WebFontFormat format, CharsetPreset preset);

// The file name of each face, in order: slug(family) + "-" + slug(style) +
// "." + extension. A face listed twice keeps one name; when different faces
// would share a name, the first keeps it and each later one gets "-2", "-3",
// ... before the extension, choosing a number that no other face's name uses.
[[nodiscard]] std::vector<std::string> web_font_file_names(std::span<const models::Font> faces,
                                                           WebFontFormat format);

// The whole export of the faces in order: their rules joined by two line
// feeds, the first face's snippet and range. Every face gets its name from
// `web_font_file_names`. With no faces all three texts are empty (the command
// refuses that case before calling).
[[nodiscard]] WebExport build_web_export(std::span<const models::Font> faces, WebFontFormat format,
                                         CharsetPreset preset);

}  // namespace lumvex::subset
