#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/util/json_error.h"
#include "lumvex-core/util/uuid.h"

namespace lumvex::json {
class Writer;
class Value;
}  // namespace lumvex::json

namespace lumvex::models {

// Where a face comes from.
enum class FontSource : std::uint8_t {
  Local = 0,
  System = 1,
  GoogleFonts = 2,
};

std::string_view to_json_text(FontSource source);  // "local", "system", "google_fonts"

// One variation axis of a face (or of a catalogue family).
struct Axis {
  std::string tag;
  std::string name;
  float min_value = 0;
  float default_value = 0;
  float max_value = 0;

  bool operator==(const Axis&) const = default;
};

// One face of one font file: the unit of the library. Copying a Font copies
// every field; no two records share storage.
struct Font {
  Uuid id;
  std::filesystem::path path;
  std::uint32_t face_index = 0;
  std::string family;
  std::string style;
  std::string full_name;
  std::optional<std::string> postscript_name;
  std::optional<std::string> version;
  std::optional<std::string> designer;
  std::uint16_t weight = 400;
  std::uint16_t width = 5;
  bool is_italic = false;
  bool is_monospaced = false;
  std::uint16_t glyph_count = 0;
  bool is_variable = false;
  std::vector<Axis> axes;
  std::vector<std::string> scripts;
  std::string sample_text;
  bool is_active = true;
  bool is_system_protected = false;
  std::optional<std::string> license;
  FontSource source = FontSource::Local;
  std::uint64_t file_size = 0;

  Font clone() const { return *this; }
  bool operator==(const Font&) const = default;
};

// The identifier of a face: UUID v5 (URL namespace) over
// "lumvex:" + path (lossy UTF-8) + "#" + face index.
Uuid face_id(const std::filesystem::path& path, std::uint32_t face_index);

// JSON writers. Writing fails only for a path that is not valid UTF-8
// ("path contains invalid UTF-8 characters").
void write_json(json::Writer& w, const Axis& axis);
void write_json(json::Writer& w, const Font& font);
[[nodiscard]] std::expected<std::string, json::Error> fonts_to_json(const std::vector<Font>& fonts);

// Reads a stored face list (the store's fonts_json column): all faces or an error.
[[nodiscard]] std::expected<std::vector<Font>, json::Error> fonts_from_json(std::string_view text);

}  // namespace lumvex::models
