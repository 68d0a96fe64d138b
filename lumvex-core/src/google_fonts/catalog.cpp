/*
 * Turns the Google Fonts catalogue from JSON text into ordered entries, and writes entries out as
 * JSON with keys of its own. Parsing has two stages: field tables read the document into Raw
 * structs shaped like the input, then parse_catalog moves their contents into GoogleFontEntry
 * values, looks up axis names and sorts. An error in the first stage ends the parse as a
 * Serialization error, so a caller gets the whole list or none of it.
 */
#include "lumvex-core/google_fonts/catalog.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <unordered_set>

#include "lumvex-core/util/json.h"
#include "lumvex-core/util/unicode_text.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::google_fonts {

namespace {

using json::Error;
using json::Value;

// A prefix that keeps a JSON response from running as a script. It is not JSON, so it has to be
// removed before parsing.
constexpr std::string_view kGuard = ")]}'";

using json::field;
using json::kOptional;
using json::kRequired;
using json::read_list;

struct RawRegistryAxis {
  std::string tag;
  std::string display_name;
};

// Each row ties a JSON key to a member and the function that reads it. The row count in the array
// type is written by hand and must change with the rows.
constexpr std::array<json::Field<RawRegistryAxis>, 2> kRegistryAxisFields{{
    field<&RawRegistryAxis::tag, json::read_string>("tag", kRequired),
    field<&RawRegistryAxis::display_name, json::read_string>("displayName", kRequired),
}};

std::expected<RawRegistryAxis, Error> read_registry_axis(const Value& v) {
  return json::read_record(v, "struct RawRegistryAxis", kRegistryAxisFields);
}

std::expected<std::vector<RawRegistryAxis>, Error> read_registry(const Value& v) {
  return read_list<RawRegistryAxis>(v, read_registry_axis);
}

struct RawAxis {
  std::string tag;
  float min = 0;
  float max = 0;
  float default_value = 0;
};

constexpr std::array<json::Field<RawAxis>, 4> kAxisFields{{
    field<&RawAxis::tag, json::read_string>("tag", kRequired),
    field<&RawAxis::min, json::read_f32>("min", kRequired),
    field<&RawAxis::max, json::read_f32>("max", kRequired),
    field<&RawAxis::default_value, json::read_f32>("defaultValue", kRequired),
}};

std::expected<RawAxis, Error> read_axis(const Value& v) { return json::read_record(v, "struct RawAxis", kAxisFields); }

std::expected<std::vector<RawAxis>, Error> read_axes(const Value& v) { return read_list<RawAxis>(v, read_axis); }

// The variant keys of "fonts"; the values are any JSON and are not used. A key
// repeated in the object names one variant.
std::expected<std::vector<std::string>, Error> read_variant_keys(const Value& v) {
  if (!v.is_object()) return std::unexpected(v.invalid_type("a map"));
  std::vector<std::string> keys;
  keys.reserve(v.members().size());
  // The views point at keys owned by `v`, which outlives this function; the returned list holds
  // copies.
  std::unordered_set<std::string_view> seen;
  for (const json::Member& m : v.members()) {
    // insert reports true only for a key not met before, so "400", "400i", "400" gives "400",
    // "400i" in order of first appearance.
    if (seen.insert(m.first).second) keys.push_back(m.first);
  }
  return keys;
}

// The starting values matter for the optional fields: a popularity that stays 0 is ranked last by
// parse_catalog.
struct RawFamily {
  std::string family;
  std::string category;
  std::vector<std::string> subsets;
  std::vector<std::string> fonts;
  std::vector<RawAxis> axes;
  std::vector<std::string> designers;
  std::uint32_t popularity = 0;
  std::uint32_t trending = 0;
  std::string date_added;
  std::string last_modified;
  std::string primary_script;
  bool is_noto = false;
};

// Only the family name is required, so the code after this has to cope with empty lists, empty
// texts and zero ranks.
constexpr std::array<json::Field<RawFamily>, 12> kFamilyFields{{
    field<&RawFamily::family, json::read_string>("family", kRequired),
    field<&RawFamily::category, json::read_string>("category", kOptional),
    field<&RawFamily::subsets, json::read_string_list>("subsets", kOptional),
    field<&RawFamily::fonts, read_variant_keys>("fonts", kOptional),
    field<&RawFamily::axes, read_axes>("axes", kOptional),
    field<&RawFamily::designers, json::read_string_list>("designers", kOptional),
    field<&RawFamily::popularity, json::read_u32>("popularity", kOptional),
    field<&RawFamily::trending, json::read_u32>("trending", kOptional),
    field<&RawFamily::date_added, json::read_string>("dateAdded", kOptional),
    field<&RawFamily::last_modified, json::read_string>("lastModified", kOptional),
    field<&RawFamily::primary_script, json::read_string>("primaryScript", kOptional),
    field<&RawFamily::is_noto, json::read_bool>("isNoto", kOptional),
}};

std::expected<RawFamily, Error> read_family(const Value& v) {
  return json::read_record(v, "struct RawFamily", kFamilyFields);
}

std::expected<std::vector<RawFamily>, Error> read_families(const Value& v) {
  return read_list<RawFamily>(v, read_family);
}

struct RawCatalog {
  std::vector<RawFamily> families;
  std::vector<RawRegistryAxis> registry;
};

// The registry can be optional because an axis whose tag is not found in it is named by the tag
// itself.
constexpr std::array<json::Field<RawCatalog>, 2> kCatalogFields{{
    field<&RawCatalog::families, read_families>("familyMetadataList", kRequired),
    field<&RawCatalog::registry, read_registry>("axisRegistry", kOptional),
}};

std::expected<RawCatalog, Error> read_catalog(const Value& v) {
  return json::read_record(v, "struct RawCatalog", kCatalogFields);
}

// Accepts decimal digits with one optional plus sign: "+400" gives 400, while "", "+", "-1" and
// "4x" give nothing. 4294967295 is the largest value accepted.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so `n` never passes 42949672959 and the 64-bit sum cannot
    // overflow, however long the text is.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace

// Trims twice: first so that the guard is at the very front where starts_with looks, then to drop
// the line break that may follow it. Text without a guard is only trimmed. The result is a view
// into the caller's text and is valid only as long as that text.
std::string_view strip_response_prefix(std::string_view text) {
  text = text::trim_leading_white_space(text);
  if (text.starts_with(kGuard)) text.remove_prefix(kGuard.size());
  return text::trim_leading_white_space(text);
}

// Pairs compare by weight first and then by the flag, with false before true, so upright comes
// before italic: "700", "400i", "400" sort as "400", "400i", "700". A key without a readable
// number counts as 400, so "regular" gives 400 upright and "i" gives 400 italic.
std::pair<std::uint32_t, bool> variant_sort_key(std::string_view key) {
  const bool italic = key.ends_with('i');
  std::string_view stem = key;
  while (stem.ends_with('i')) stem.remove_suffix(1);
  return {parse_u32(stem).value_or(400), italic};
}

Result<std::vector<GoogleFontEntry>> parse_catalog(std::string_view text) {
  auto doc = json::parse(strip_response_prefix(text));
  if (!doc) return fail(CoreError::serialization(doc.error()));
  auto raw = read_catalog(*doc);
  if (!raw) return fail(CoreError::serialization(raw.error()));

  std::map<std::string, std::string, std::less<>> axis_names;
  // If a tag is listed twice, the later name replaces the earlier one.
  for (RawRegistryAxis& a : raw->registry) axis_names[a.tag] = std::move(a.display_name);

  std::vector<GoogleFontEntry> entries;
  entries.reserve(raw->families.size());
  for (RawFamily& f : raw->families) {
    GoogleFontEntry e;
    e.family = std::move(f.family);
    e.category = std::move(f.category);
    e.variants = std::move(f.fonts);
    // A stable sort keeps variants with equal keys, such as "regular" and "400", in the order of
    // the document.
    std::stable_sort(e.variants.begin(), e.variants.end(), [](const std::string& a, const std::string& b) {
      return variant_sort_key(a) < variant_sort_key(b);
    });
    e.axes.reserve(f.axes.size());
    for (RawAxis& a : f.axes) {
      models::Axis axis;
      const auto named = axis_names.find(a.tag);
      // The tag is copied here as the fallback name, so this must come before the next line moves
      // it away. With "wght" registered as "Weight" the name is "Weight"; without an entry it is
      // "wght".
      axis.name = named != axis_names.end() ? named->second : a.tag;
      axis.tag = std::move(a.tag);
      axis.min_value = a.min;
      axis.default_value = a.default_value;
      axis.max_value = a.max;
      e.axes.push_back(std::move(axis));
    }
    for (std::string& s : f.subsets) {
      // "menu" is left out of the subsets: "menu", "latin" becomes just "latin".
      if (s != "menu") e.subsets.push_back(std::move(s));
    }
    e.designers = std::move(f.designers);
    e.popularity = f.popularity;
    e.trending = f.trending;
    e.date_added = std::move(f.date_added);
    e.last_modified = std::move(f.last_modified);
    e.primary_script = std::move(f.primary_script);
    e.is_noto = f.is_noto;
    // The installed and library flags are not set here, as the catalogue says nothing about this
    // machine; they keep the values a new entry starts with.
    entries.push_back(std::move(e));
  }
  // A popularity of 0 means no rank and is treated as the largest number, so 3, 0, 1 is ordered 1,
  // 3, 0 instead of putting the unranked family first.
  const auto rank = [](const GoogleFontEntry& e) {
    return e.popularity == 0 ? std::numeric_limits<std::uint32_t>::max() : e.popularity;
  };
  // Families of equal rank, the unranked ones included, keep their order from the document.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const GoogleFontEntry& a, const GoogleFontEntry& b) { return rank(a) < rank(b); });
  return entries;
}

namespace {

// An empty list is written as an empty array, so the key before it always has a value.
void write_strings(json::Writer& w, const std::vector<std::string>& list) {
  w.begin_array();
  for (const std::string& s : list) w.string(s);
  w.end_array();
}

}  // namespace

// Readers of this JSON depend on these key names, which differ from those parsed above:
// "dateAdded" comes in and "date_added" goes out. The output can therefore not be fed back to
// parse_catalog.
void write_json(json::Writer& w, const GoogleFontEntry& e) {
  w.begin_object();
  w.key("family").string(e.family);
  w.key("category").string(e.category);
  w.key("variants");
  write_strings(w, e.variants);
  w.key("axes").begin_array();
  for (const models::Axis& a : e.axes) models::write_json(w, a);
  w.end_array();
  w.key("subsets");
  write_strings(w, e.subsets);
  w.key("designers");
  write_strings(w, e.designers);
  w.key("popularity").unsigned_integer(e.popularity);
  w.key("trending").unsigned_integer(e.trending);
  w.key("date_added").string(e.date_added);
  w.key("last_modified").string(e.last_modified);
  w.key("primary_script").string(e.primary_script);
  w.key("is_noto").boolean(e.is_noto);
  w.key("is_installed").boolean(e.is_installed);
  w.key("installed_elsewhere").boolean(e.installed_elsewhere);
  w.key("in_library").boolean(e.in_library);
  w.end_object();
}

// Passes on a json::Error as it is, unlike parse_catalog, which wraps it in a CoreError; a caller
// that needs a Result has to wrap it.
std::expected<std::string, json::Error> entries_to_json(std::span<const GoogleFontEntry> entries) {
  return json::array_to_string(entries);
}

}  // namespace lumvex::google_fonts
