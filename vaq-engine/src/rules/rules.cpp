/*
 * Converts smart rules to and from JSON and works out which faces a rule would switch off. The
 * "kind" text picks the variant through one name table that serves both reading and writing. The
 * preview runs the selection and derives its memory estimate from the number of faces found.
 * Nothing here changes a face; the caller gets ids.
 */
#include "vaq-engine/rules/rules.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "lumvex-core/util/paths.h"

namespace lumvex::rules {

namespace {

// The order must match the alternatives of SmartRule's variant: writing indexes this table with
// variant.index(), and reading switches on the position found. A swap here would pair names with
// the wrong rules.
constexpr std::array<std::string_view, 3> kKinds = {"keep_only_google_fonts", "keep_only_project",
                                                     "unused_for_days"};
constexpr std::string_view kEnum = "internally tagged enum SmartRule";
constexpr std::string_view kKeepOnlyProject = "struct variant SmartRule::KeepOnlyProject";
constexpr std::string_view kUnusedForDays = "struct variant SmartRule::UnusedForDays";

std::unexpected<json::Error> err(json::Error e) { return std::unexpected<json::Error>(std::move(e)); }

// "missing field `k`" -> "missing field `k`, expected <what>".
json::Error expecting(json::Error e, std::string_view what) {
  e.message += ", expected ";
  e.message += what;
  return e;
}

// The one field of a struct variant, read with `read` (a reader of json.h);
// its failures name the field and the variant.
template <class T, class Read>
std::expected<T, json::Error> variant_field(const json::ObjectReader& object, std::string_view key,
                                            std::string_view variant, Read read) {
  // An absent field and a bad value are worded apart: without "days" the text ends in ", expected
  // struct variant SmartRule::UnusedForDays", while a bad one ends in " in field `days` of struct
  // variant SmartRule::UnusedForDays".
  auto field = object.require(key);
  if (!field) return err(expecting(std::move(field.error()), variant));
  auto value = read(**field);
  if (!value) {
    json::Error e = std::move(value.error());
    e.message += " in field `" + std::string(key) + "` of " + std::string(variant);
    return err(std::move(e));
  }
  return *value;
}

}  // namespace

std::expected<SmartRule, json::Error> smart_rule_from_json(const json::Value& v) {
  auto object = json::ObjectReader::of(v, kEnum);
  if (!object) return err(std::move(object.error()));
  auto kind = object->require("kind");
  if (!kind) return err(expecting(std::move(kind.error()), kEnum));
  if (!(*kind)->is_string()) return err((*kind)->invalid_type("variant identifier"));
  auto index = json::read_enum(**kind, kKinds);
  if (!index) return err(std::move(index.error()));

  switch (*index) {
    case 0:
      return SmartRule{SmartRule::KeepOnlyGoogleFonts{}};
    case 1: {
      auto id = variant_field<Uuid>(*object, "collection_id", kKeepOnlyProject, json::read_uuid);
      if (!id) return err(std::move(id.error()));
      return SmartRule{SmartRule::KeepOnlyProject{*id}};
    }
    default: {
      auto days = variant_field<std::uint32_t>(*object, "days", kUnusedForDays, json::read_u32);
      if (!days) return err(std::move(days.error()));
      return SmartRule{SmartRule::UnusedForDays{*days}};
    }
  }
}

void write_json(json::Writer& w, const SmartRule& rule) {
  w.begin_object();
  w.key("kind").string(kKinds[rule.variant.index()]);
  // KeepOnlyGoogleFonts matches neither branch, so its object holds "kind" alone.
  if (const auto* p = std::get_if<SmartRule::KeepOnlyProject>(&rule.variant)) {
    w.key("collection_id").uuid(p->collection_id);
  } else if (const auto* u = std::get_if<SmartRule::UnusedForDays>(&rule.variant)) {
    w.key("days").unsigned_integer(u->days);
  }
  w.end_object();
}

void write_json(json::Writer& w, const RulePreview& preview) {
  w.begin_object();
  w.key("fonts_to_deactivate").begin_array();
  for (const Uuid& id : preview.fonts_to_deactivate) w.uuid(id);
  w.end_array();
  w.key("estimated_additional_memory_saved_mb").f32(preview.estimated_additional_memory_saved_mb);
  w.end_object();
}

// Faces are judged one by one but dropped by file. The first pass marks the chosen faces and notes
// the files of active faces that stay; the second leaves out chosen faces in those files. If A and
// B are active in one file and the rule keeps A, B is not returned either. Ids come out in the
// order of fonts.
std::vector<Uuid> faces_to_deactivate(const SmartRule& rule, std::span<const models::Font> fonts,
                                      std::span<const models::Collection> collections) {
  std::function<bool(const models::Font&)> selects;
  // Declared outside the branches because selects refers to it and is called after they end.
  std::unordered_set<Uuid, UuidHash> kept_ids;
  if (std::holds_alternative<SmartRule::KeepOnlyGoogleFonts>(rule.variant)) {
    selects = [](const models::Font& f) { return f.source != models::FontSource::GoogleFonts; };
  } else if (const auto* project = std::get_if<SmartRule::KeepOnlyProject>(&rule.variant)) {
    const models::Collection* kept = nullptr;
    for (const models::Collection& c : collections) {
      if (c.id == project->collection_id) {
        kept = &c;
        break;
      }
    }
    // Without this return an unknown collection would act like an empty one, and every active,
    // unprotected face would be selected.
    if (kept == nullptr) return {};
    kept_ids.insert(kept->font_ids.begin(), kept->font_ids.end());
    selects = [&kept_ids](const models::Font& f) { return !kept_ids.contains(f.id); };
  } else {
    return {};  // UnusedForDays: no use of a face is recorded
  }

  std::vector<std::string> files(fonts.size());
  std::vector<bool> chosen(fonts.size());
  std::unordered_set<std::string> files_staying_on;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const models::Font& f = fonts[i];
    files[i] = paths::normalize(f.path);
    chosen[i] = f.is_active && !f.is_system_protected && selects(f);
    // Inactive faces do not hold a file back, but active protected ones do, as they are never
    // chosen.
    if (f.is_active && !chosen[i]) files_staying_on.insert(files[i]);
  }
  std::vector<Uuid> out;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (chosen[i] && !files_staying_on.contains(files[i])) out.push_back(fonts[i].id);
  }
  return out;
}

RulePreview preview_rule(const SmartRule& rule, std::span<const models::Font> fonts,
                         std::span<const models::Collection> collections) {
  RulePreview p;
  p.fonts_to_deactivate = faces_to_deactivate(rule, fonts, collections);
  // A flat 0.45 per face, whatever its size: three faces give about 1.35.
  p.estimated_additional_memory_saved_mb = static_cast<float>(p.fonts_to_deactivate.size()) * 0.45f;
  return p;
}

}  // namespace lumvex::rules
