/*
 * Turns font face records into JSON and back, and derives the identifier of a face from its path
 * and index. Reading goes from text through json::parse to a list reader, which applies one field
 * table to each face and a nested one to each axis; an error anywhere is returned in place of the
 * whole list. Writing spells out the same keys by hand in the write_json overloads, so a new field
 * has to be added to the struct, its table and its writer. Both directions share the table of
 * source names.
 */
#include "lumvex-core/models/font.h"

#include <array>

#include "lumvex-core/util/json.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::models {

namespace {

// Indexed by the numeric value of FontSource, so the order must follow the enum: GoogleFonts is 2
// and kSourceNames[2] is "google_fonts". Stored JSON holds these texts, so renaming one makes data
// written before unreadable.
constexpr std::array<std::string_view, 3> kSourceNames = {"local", "system", "google_fonts"};

using json::field;
using json::kOptional;
using json::kRequired;

std::expected<FontSource, json::Error> read_source(const json::Value& v) {
  return json::read_enum_as<FontSource>(v, kSourceNames);
}

std::expected<std::filesystem::path, json::Error> read_path(const json::Value& v) {
  auto text = json::read_string(v);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::filesystem::path(std::move(*text));
}

// All five keys are required, so the zero defaults of Axis never stand in for a missing key: an
// axis without min_value fails the whole face list with "missing field `min_value`".
constexpr std::array<json::Field<Axis>, 5> kAxisFields{{
    field<&Axis::tag, json::read_string>("tag", kRequired),
    field<&Axis::name, json::read_string>("name", kRequired),
    field<&Axis::min_value, json::read_f32>("min_value", kRequired),
    field<&Axis::default_value, json::read_f32>("default_value", kRequired),
    field<&Axis::max_value, json::read_f32>("max_value", kRequired),
}};

std::expected<Axis, json::Error> read_axis(const json::Value& v) {
  return json::read_record(v, "struct Axis", kAxisFields);
}

std::expected<std::vector<Axis>, json::Error> read_axes(const json::Value& v) {
  return json::read_list<Axis>(v, read_axis);
}

// Optional fields keep the defaults of Font when absent.
constexpr std::array<json::Field<Font>, 23> kFontFields{{
    field<&Font::id, json::read_uuid>("id", kRequired),
    field<&Font::path, read_path>("path", kRequired),
    field<&Font::face_index, json::read_u32>("face_index", kOptional),
    field<&Font::family, json::read_string>("family", kRequired),
    field<&Font::style, json::read_string>("style", kRequired),
    field<&Font::full_name, json::read_string>("full_name", kOptional),
    field<&Font::postscript_name, json::read_optional_string>("postscript_name", kOptional),
    field<&Font::version, json::read_optional_string>("version", kOptional),
    field<&Font::designer, json::read_optional_string>("designer", kOptional),
    field<&Font::weight, json::read_u16>("weight", kRequired),
    field<&Font::width, json::read_u16>("width", kOptional),
    field<&Font::is_italic, json::read_bool>("is_italic", kOptional),
    field<&Font::is_monospaced, json::read_bool>("is_monospaced", kOptional),
    field<&Font::glyph_count, json::read_u16>("glyph_count", kRequired),
    field<&Font::is_variable, json::read_bool>("is_variable", kRequired),
    field<&Font::axes, read_axes>("axes", kRequired),
    field<&Font::scripts, json::read_string_list>("scripts", kOptional),
    field<&Font::sample_text, json::read_string>("sample_text", kOptional),
    field<&Font::is_active, json::read_bool>("is_active", kRequired),
    field<&Font::is_system_protected, json::read_bool>("is_system_protected", kRequired),
    field<&Font::license, json::read_optional_string>("license", kOptional),
    field<&Font::source, read_source>("source", kRequired),
    field<&Font::file_size, json::read_u64>("file_size", kOptional),
}};

std::expected<Font, json::Error> font_from_json(const json::Value& v) {
  return json::read_record(v, "struct Font", kFontFields);
}

}  // namespace

// A value outside the table, possible only through a cast, is written as "local" instead of
// reading past the array.
std::string_view to_json_text(FontSource source) {
  const auto i = static_cast<std::size_t>(source);
  return i < kSourceNames.size() ? kSourceNames[i] : kSourceNames[0];
}

// Depends on nothing but path and index, so the same face gets the same id on each run and a moved
// file gets a new one. Changing the prefix or the separator would change the ids of faces already
// stored.
Uuid face_id(const std::filesystem::path& path, std::uint32_t face_index) {
  std::string name = "lumvex:";
  // Invalid bytes are replaced here, so an id can be made even for a path that write_json refuses.
  name += utf8::lossy(path.native());
  name += '#';
  name += std::to_string(face_index);
  return Uuid::v5_url(name);
}

void write_json(json::Writer& w, const Axis& a) {
  w.begin_object();
  w.key("tag").string(a.tag);
  w.key("name").string(a.name);
  w.key("min_value").f32(a.min_value);
  w.key("default_value").f32(a.default_value);
  w.key("max_value").f32(a.max_value);
  w.end_object();
}

// The path is the one field whose write can fail. Nothing is returned here, so that error comes
// out of the call that finishes the text, such as fonts_to_json.
void write_json(json::Writer& w, const Font& f) {
  w.begin_object();
  w.key("id").uuid(f.id);
  w.key("path").path(f.path);
  w.key("face_index").unsigned_integer(f.face_index);
  w.key("family").string(f.family);
  w.key("style").string(f.style);
  w.key("full_name").string(f.full_name);
  w.key("postscript_name").optional_string(f.postscript_name);
  w.key("version").optional_string(f.version);
  w.key("designer").optional_string(f.designer);
  w.key("weight").unsigned_integer(f.weight);
  w.key("width").unsigned_integer(f.width);
  w.key("is_italic").boolean(f.is_italic);
  w.key("is_monospaced").boolean(f.is_monospaced);
  w.key("glyph_count").unsigned_integer(f.glyph_count);
  w.key("is_variable").boolean(f.is_variable);
  w.key("axes").begin_array();
  for (const Axis& a : f.axes) write_json(w, a);
  w.end_array();
  w.key("scripts").begin_array();
  for (const std::string& s : f.scripts) w.string(s);
  w.end_array();
  w.key("sample_text").string(f.sample_text);
  w.key("is_active").boolean(f.is_active);
  w.key("is_system_protected").boolean(f.is_system_protected);
  w.key("license").optional_string(f.license);
  w.key("source").string(to_json_text(f.source));
  w.key("file_size").unsigned_integer(f.file_size);
  w.end_object();
}

std::expected<std::string, json::Error> fonts_to_json(const std::vector<Font>& fonts) {
  return json::array_to_string(std::span<const Font>(fonts));
}

// Syntax errors and field errors leave through the same error type, and an empty array gives an
// empty vector, not an error.
std::expected<std::vector<Font>, json::Error> fonts_from_json(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return std::unexpected(std::move(doc.error()));
  return json::read_list<Font>(*doc, font_from_json);
}

}  // namespace lumvex::models
