#include "vaq-engine/subset/web_export.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace lumvex::subset {

namespace {

constexpr std::array<std::string_view, 4> kPresetNames = {"latin_basic", "latin_extended", "cyrillic", "custom"};
constexpr std::array<std::string_view, 4> kRanges = {
    "U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+2000-206F",
    "U+0100-02BA, U+02BD-02C5, U+1E00-1EFF",
    "U+0301, U+0400-045F, U+0490-0491, U+04B0-04B1, U+2116",
    "U+0020-007E",
};

constexpr std::array<std::string_view, 3> kFormatNames = {"woff2", "ttf", "otf"};
constexpr std::array<std::string_view, 3> kCssFormatNames = {"woff2", "truetype", "opentype"};

template <std::size_t N>
std::string_view pick(const std::array<std::string_view, N>& table, std::size_t i) {
  return i < N ? table[i] : table[0];
}

// A CSS string: the quote and backslash escaped, and the three CSS line
// breaks as hex escapes. The space after each hex escape ends it, so a
// following hex digit is not read as part of it.
std::string css_string(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == quote) {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\a ";
    } else if (c == '\r') {
      out += "\\d ";
    } else if (c == '\f') {
      out += "\\c ";
    } else {
      out += c;
    }
  }
  return out;
}

// A JavaScript string: the quote and backslash escaped, and the four line
// terminators (LF, CR, U+2028, U+2029) as escapes.
std::string js_string(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' || c == quote) {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (text.substr(i, 3) == "\xE2\x80\xA8") {
      out += "\\u2028";
      i += 2;
    } else if (text.substr(i, 3) == "\xE2\x80\xA9") {
      out += "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string config_key(std::string_view family) {
  std::string key(family);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    else if (c == ' ') c = '-';
  }
  return key;
}

// The shortest fixed-point text that reads back as the same float: 100, 100.5.
std::string weight_number(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// "100 900" for a variable face's usable weight range, else the stored
// weight class. A broken axis (not finite, or an empty range) falls back to
// the weight class.
std::string css_weight(const models::Font& face) {
  if (face.is_variable) {
    for (const models::Axis& a : face.axes) {
      if (a.tag != "wght") continue;
      if (std::isfinite(a.min_value) && std::isfinite(a.max_value) && a.min_value < a.max_value) {
        return weight_number(a.min_value) + " " + weight_number(a.max_value);
      }
      break;
    }
  }
  return std::to_string(face.weight);
}

std::string file_stem(const models::Font& face) { return slug(face.family) + "-" + slug(face.style); }

}  // namespace

std::string_view unicode_range(CharsetPreset preset) { return pick(kRanges, static_cast<std::size_t>(preset)); }

std::string_view file_extension(WebFontFormat format) { return pick(kFormatNames, static_cast<std::size_t>(format)); }

std::string_view css_format_name(WebFontFormat format) {
  return pick(kCssFormatNames, static_cast<std::size_t>(format));
}

std::expected<CharsetPreset, json::Error> charset_preset_from_json(const json::Value& v) {
  auto i = json::read_enum(v, kPresetNames);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<CharsetPreset>(*i);
}

std::expected<WebFontFormat, json::Error> web_font_format_from_json(const json::Value& v) {
  auto i = json::read_enum(v, kFormatNames);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<WebFontFormat>(*i);
}

void write_json(json::Writer& w, const WebExport& e) {
  w.begin_object();
  w.key("font_face_css").string(e.font_face_css);
  w.key("tailwind_config_snippet").string(e.tailwind_config_snippet);
  w.key("unicode_range").string(e.unicode_range);
  w.end_object();
}

std::string slug(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Bytes rather than characters: every byte of a character beyond ASCII is
  // itself beyond ASCII, and a run of them gives one "-" either way.
  for (const char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else if (out.empty() || out.back() != '-') {
      out += '-';
    }
  }
  const std::size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  const std::size_t last = out.find_last_not_of('-');
  return out.substr(first, last - first + 1);
}

WebExportBundle generate_web_export_snippets(const models::Font& face, std::string_view file_name,
                                             WebFontFormat format, CharsetPreset preset) {
  const std::string_view range = unicode_range(preset);
  WebExportBundle b;
  b.font_face_css = "@font-face {\n"
                    "  font-family: '" + css_string(face.family, '\'') + "';\n"
                    "  src: url('./" + std::string(file_name) + "') format('" +
                    std::string(css_format_name(format)) + "');\n"
                    "  font-weight: " + css_weight(face) + ";\n"
                    "  font-style: " + (face.is_italic ? "italic" : "normal") + ";\n"
                    "  font-display: swap;\n"
                    "  unicode-range: " + std::string(range) + ";\n"
                    "}";
  b.tailwind_config_snippet = "fontFamily: {\n"
                              "  '" + js_string(config_key(face.family), '\'') + "': ['\"" +
                              js_string(css_string(face.family, '"'), '\'') + "\"', 'sans-serif'],\n"
                              "}";
  b.unicode_range = std::string(range);
  return b;
}

std::vector<std::string> web_font_file_names(std::span<const models::Font> faces, WebFontFormat format) {
  const std::string_view extension = file_extension(format);
  std::vector<std::string> names(faces.size());
  std::unordered_map<Uuid, std::size_t, UuidHash> first_of_id;  // face id -> index of its first listing
  std::unordered_set<std::string> used;
  std::vector<std::size_t> renamed;  // first listings whose natural name an earlier face took

  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!first_of_id.try_emplace(faces[i].id, i).second) continue;
    std::string name = file_stem(faces[i]) + "." + std::string(extension);
    if (used.insert(name).second) {
      names[i] = std::move(name);
    } else {
      renamed.push_back(i);
    }
  }
  // Numbered names are chosen only once every natural name is taken, so a
  // face whose own name happens to end in "-2" keeps it.
  for (const std::size_t i : renamed) {
    const std::string stem = file_stem(faces[i]);
    for (std::uint64_t n = 2;; ++n) {
      std::string name = stem + "-" + std::to_string(n) + "." + std::string(extension);
      if (used.insert(name).second) {
        names[i] = std::move(name);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const std::size_t first = first_of_id.at(faces[i].id);
    if (first != i) names[i] = names[first];
  }
  return names;
}

WebExport build_web_export(std::span<const models::Font> faces, WebFontFormat format, CharsetPreset preset) {
  WebExport out;
  const std::vector<std::string> names = web_font_file_names(faces, format);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    WebExportBundle b = generate_web_export_snippets(faces[i], names[i], format, preset);
    if (i == 0) {
      out.tailwind_config_snippet = std::move(b.tailwind_config_snippet);
      out.unicode_range = std::move(b.unicode_range);
    } else {
      out.font_face_css += "\n\n";
    }
    out.font_face_css += b.font_face_css;
  }
  return out;
}

}  // namespace lumvex::subset
