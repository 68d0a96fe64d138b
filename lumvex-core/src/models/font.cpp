#include "lumvex-core/models/font.h"

#include <array>

#include "lumvex-core/util/json.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::models {

namespace {

constexpr std::array<std::string_view, 3> kSourceNames = {"local", "system", "google_fonts"};

template <class T>
std::unexpected<json::Error> err(T&& e) {
  return std::unexpected<json::Error>(std::forward<T>(e));
}

// Reads an optional key: absent gives `fallback`, present is read with `read`.
template <class T, class F>
std::expected<T, json::Error> read_or(const json::ObjectReader& r, std::string_view key, T fallback, F read) {
  auto v = r.find(key);
  if (!v) return err(v.error());
  if (*v == nullptr) return fallback;
  return read(**v);
}

template <class F>
auto read_required(const json::ObjectReader& r, std::string_view key, F read) -> decltype(read(r.value())) {
  auto v = r.require(key);
  if (!v) return err(v.error());
  return read(**v);
}

std::expected<Axis, json::Error> axis_from_json(const json::Value& v) {
  auto r = json::ObjectReader::of(v, "struct Axis");
  if (!r) return err(r.error());
  Axis a;
  auto tag = read_required(*r, "tag", json::read_string);
  if (!tag) return err(tag.error());
  auto name = read_required(*r, "name", json::read_string);
  if (!name) return err(name.error());
  auto min = read_required(*r, "min_value", json::read_f32);
  if (!min) return err(min.error());
  auto def = read_required(*r, "default_value", json::read_f32);
  if (!def) return err(def.error());
  auto max = read_required(*r, "max_value", json::read_f32);
  if (!max) return err(max.error());
  a.tag = std::move(*tag);
  a.name = std::move(*name);
  a.min_value = *min;
  a.default_value = *def;
  a.max_value = *max;
  return a;
}

std::expected<std::vector<Axis>, json::Error> axes_from_json(const json::Value& v) {
  return json::read_list<Axis>(v, axis_from_json);
}

std::expected<FontSource, json::Error> source_from_json(const json::Value& v) {
  auto i = json::read_enum(v, kSourceNames);
  if (!i) return err(i.error());
  return static_cast<FontSource>(*i);
}

std::expected<Font, json::Error> font_from_json(const json::Value& v) {
  auto r = json::ObjectReader::of(v, "struct Font");
  if (!r) return err(r.error());
  Font f;
#define LUMVEX_TAKE(target, expr)       \
  do {                                  \
    auto got = (expr);                  \
    if (!got) return err(got.error());  \
    target = std::move(*got);           \
  } while (0)
  LUMVEX_TAKE(f.id, read_required(*r, "id", json::read_uuid));
  std::string path;
  LUMVEX_TAKE(path, read_required(*r, "path", json::read_string));
  f.path = std::filesystem::path(std::move(path));
  LUMVEX_TAKE(f.face_index, read_or<std::uint32_t>(*r, "face_index", 0, json::read_u32));
  LUMVEX_TAKE(f.family, read_required(*r, "family", json::read_string));
  LUMVEX_TAKE(f.style, read_required(*r, "style", json::read_string));
  LUMVEX_TAKE(f.full_name, read_or<std::string>(*r, "full_name", std::string(), json::read_string));
  LUMVEX_TAKE(f.postscript_name,
              read_or<std::optional<std::string>>(*r, "postscript_name", std::nullopt, json::read_optional_string));
  LUMVEX_TAKE(f.version, read_or<std::optional<std::string>>(*r, "version", std::nullopt, json::read_optional_string));
  LUMVEX_TAKE(f.designer,
              read_or<std::optional<std::string>>(*r, "designer", std::nullopt, json::read_optional_string));
  LUMVEX_TAKE(f.weight, read_required(*r, "weight", json::read_u16));
  LUMVEX_TAKE(f.width, read_or<std::uint16_t>(*r, "width", 5, json::read_u16));
  LUMVEX_TAKE(f.is_italic, read_or<bool>(*r, "is_italic", false, json::read_bool));
  LUMVEX_TAKE(f.is_monospaced, read_or<bool>(*r, "is_monospaced", false, json::read_bool));
  LUMVEX_TAKE(f.glyph_count, read_required(*r, "glyph_count", json::read_u16));
  LUMVEX_TAKE(f.is_variable, read_required(*r, "is_variable", json::read_bool));
  LUMVEX_TAKE(f.axes, read_required(*r, "axes", axes_from_json));
  LUMVEX_TAKE(f.scripts, read_or<std::vector<std::string>>(*r, "scripts", {}, json::read_string_list));
  LUMVEX_TAKE(f.sample_text, read_or<std::string>(*r, "sample_text", std::string(), json::read_string));
  LUMVEX_TAKE(f.is_active, read_required(*r, "is_active", json::read_bool));
  LUMVEX_TAKE(f.is_system_protected, read_required(*r, "is_system_protected", json::read_bool));
  LUMVEX_TAKE(f.license, read_or<std::optional<std::string>>(*r, "license", std::nullopt, json::read_optional_string));
  LUMVEX_TAKE(f.source, read_required(*r, "source", source_from_json));
  LUMVEX_TAKE(f.file_size, read_or<std::uint64_t>(*r, "file_size", 0, json::read_u64));
#undef LUMVEX_TAKE
  return f;
}

}  // namespace

std::string_view to_json_text(FontSource source) {
  const auto i = static_cast<std::size_t>(source);
  return i < kSourceNames.size() ? kSourceNames[i] : kSourceNames[0];
}

Uuid face_id(const std::filesystem::path& path, std::uint32_t face_index) {
  std::string name = "lumvex:";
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

std::expected<std::vector<Font>, json::Error> fonts_from_json(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return err(doc.error());
  return json::read_list<Font>(*doc, font_from_json);
}

}  // namespace lumvex::models
