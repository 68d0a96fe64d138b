/*
 * Reads the JSON arguments of plugin calls into typed values for the shell: emitted events, file
 * and message dialogs, paths, menus and menu positions. Each reader returns a value or an error
 * and stops at the first key that fails, so callers never see a half-filled struct. Top-level keys
 * come through Args, nested ones through member(), and read_as() runs a core JSON reader and
 * reports its failure under the key's name. Menus go through MenuReader, which recurses into
 * submenus and counts entries over the whole tree.
 */
#include "platform/linux/shell/plugin_args.h"

#include "lumvex-core/util/json_read.h"
#include "lumvex-core/util/json_writer.h"
#include "platform/linux/shell/wire.h"
#include "shell/menu.h"

namespace lumvex::linux_shell {

namespace {

using json::Value;

// The value of `key` in a nested object (a menu entry, a filter); nullptr
// when absent or null; a key given twice fails. Failures name `outer`, the
// call's key that holds the object.
Parsed<const Value*> member(const Args& args, const Value& object, std::string_view key, std::string_view outer) {
  auto reader = json::ObjectReader::of(object, "a map");
  if (!reader) return std::unexpected(args.fail(outer, reader.error().message));
  auto found = reader->find(key);
  if (!found) return std::unexpected(args.fail(outer, found.error().message));
  // Null counts as absent, so callers have one nullptr test for both; an error is reserved for an
  // object that cannot be read.
  return *found != nullptr && (*found)->is_null() ? nullptr : *found;
}

// Reads a present value with a core reader, naming `key` in the failure.
template <class F>
auto read_as(const Args& args, const Value& v, std::string_view key, F&& reader)
    -> Parsed<typename decltype(reader(v))::value_type> {
  auto got = reader(v);
  if (!got) return std::unexpected(args.fail(key, got.error().message));
  return std::move(*got);
}

Parsed<std::vector<std::string>> string_list(const Args& args, const Value& v, std::string_view key) {
  return read_as(args, v, key, json::read_string_list);
}

// Reads a menu tree, list() and one() calling each other for submenus. Use one reader for each
// menu, since the count is never reset.
struct MenuReader {
  const Args& args;
  // Entries met so far at every depth, separators included; the limit holds for the whole menu,
  // not for one list.
  std::size_t count = 0;

  Parsed<std::vector<MenuEntry>> list(const Value& items, int depth) {
    if (!items.is_array()) return std::unexpected(args.fail("items", "expected a list of menu entries"));
    // The top list is depth 1 and a submenu's list one more, so a list at kMaxMenuDepth is still
    // read and one below it fails. The test bounds the recursion.
    if (depth > kMaxMenuDepth) return std::unexpected(args.fail("items", "menus nest too deeply"));
    std::vector<MenuEntry> out;
    for (const Value& e : items.items()) {
      // Counted before the entry is read, so exactly kMaxMenuEntries pass and the next one fails.
      if (++count > kMaxMenuEntries) return std::unexpected(args.fail("items", "too many menu entries"));
      auto entry = one(e, depth);
      if (!entry) return std::unexpected(entry.error());
      out.push_back(std::move(*entry));
    }
    return out;
  }

  // An absent or null key gives an empty optional, not an error; failures name "items", the call's
  // key that holds the menu.
  Parsed<std::optional<std::string>> text(const Value& e, std::string_view key) {
    auto v = member(args, e, key, "items");
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr) return std::optional<std::string>();
    return read_as(args, **v, "items", json::read_optional_string);
  }

  // Keeps an absent flag apart from false, which one() needs for "checked".
  Parsed<std::optional<bool>> flag(const Value& e, std::string_view key) {
    auto v = member(args, e, key, "items");
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr) return std::optional<bool>();
    auto b = read_as(args, **v, "items", json::read_bool);
    if (!b) return std::unexpected(b.error());
    return std::optional<bool>(*b);
  }

  // As text(), but an absent or null key fails with the missing-key message.
  Parsed<std::string> required_text(const Value& e, std::string_view key) {
    auto got = text(e, key);
    if (!got) return std::unexpected(got.error());
    if (!*got) return std::unexpected(args.fail("items", shell::missing_key(args.command(), key)));
    return std::move(**got);
  }

  // Decides the kind by what the entry holds: the bare string "separator", an object with "items"
  // (a submenu), one with "checked" (a check item), else a plain item. A submenu returns before
  // "id", "checked" and "accelerator" are read, so it needs no id and those keys are ignored
  // there.
  Parsed<MenuEntry> one(const Value& e, int depth) {
    MenuEntry m;
    if (e.is_string() && e.as_string() == "separator") {
      m.kind = MenuEntry::Kind::Separator;
      return m;
    }
    if (!e.is_object()) return std::unexpected(args.fail("items", "a menu entry is \"separator\" or an object"));
    auto label = required_text(e, "text");
    if (!label) return std::unexpected(label.error());
    m.text = std::move(*label);
    auto enabled = flag(e, "enabled");
    if (!enabled) return std::unexpected(enabled.error());
    m.enabled = enabled->value_or(true);
    auto sub = member(args, e, "items", "items");
    if (!sub) return std::unexpected(sub.error());
    // An empty list still makes a submenu; an absent or null key does not.
    if (*sub != nullptr) {
      m.kind = MenuEntry::Kind::Submenu;
      auto items = list(**sub, depth + 1);
      if (!items) return std::unexpected(items.error());
      m.items = std::move(*items);
      return m;
    }
    auto id = required_text(e, "id");
    if (!id) return std::unexpected(id.error());
    m.id = std::move(*id);
    auto checked = flag(e, "checked");
    if (!checked) return std::unexpected(checked.error());
    // Presence decides the kind, the value only the tick: "checked": false is a check item without
    // its tick.
    if (*checked) {
      m.kind = MenuEntry::Kind::Check;
      m.checked = **checked;
    }
    auto accel = text(e, "accelerator");
    if (!accel) return std::unexpected(accel.error());
    // An accelerator is only shown beside the label; one that does not read
    // is left off rather than failing the menu.
    if (*accel) m.accelerator = shell::parse_accelerator(**accel);
    return m;
  }
};

}  // namespace

// The key must be there; args.require reports its absence, read_as a value that does not read as a
// string.
Parsed<std::string> required_string(const Args& args, std::string_view key) {
  auto v = args.require(key);
  if (!v) return std::unexpected(v.error());
  return read_as(args, **v, key, json::read_string);
}

Parsed<std::optional<std::string>> optional_string(const Args& args, std::string_view key) {
  auto v = args.present(key);
  if (!v) return std::unexpected(v.error());
  if (*v == nullptr) return std::optional<std::string>();
  return read_as(args, **v, key, json::read_optional_string);
}

// Absent stays distinct from false, so each caller picks its own default.
Parsed<std::optional<bool>> optional_bool(const Args& args, std::string_view key) {
  auto v = args.present(key);
  if (!v) return std::unexpected(v.error());
  if (*v == nullptr) return std::optional<bool>();
  auto b = read_as(args, **v, key, json::read_bool);
  if (!b) return std::unexpected(b.error());
  return std::optional<bool>(*b);
}

// For ids handed out as unsigned 64-bit numbers, such as those of stored menus.
Parsed<std::uint64_t> required_id(const Args& args, std::string_view key) {
  auto v = args.require(key);
  if (!v) return std::unexpected(v.error());
  return read_as(args, **v, key, json::read_u64);
}

// `with_target` says whether the call names a window; without it "target" is not read and the
// field keeps its default.
Parsed<EmitArgs> read_emit(const Args& args, bool with_target) {
  EmitArgs out;
  if (with_target) {
    auto t = args.require("target");
    if (!t) return std::unexpected(t.error());
    // The target is a label, or an object that carries one.
    const Value* label = *t;
    if (label->is_object()) {
      auto inner = member(args, *label, "label", "target");
      if (!inner) return std::unexpected(inner.error());
      label = *inner;
    }
    // Both "main" and {"label": "main"} end up as "main". An object without a label leaves nullptr
    // here and fails like a value of the wrong type.
    if (label == nullptr || !label->is_string()) return std::unexpected(args.fail("target", "expected a window label"));
    out.target = label->as_string();
  }
  auto event = required_string(args, "event");
  if (!event) return std::unexpected(event.error());
  if (!valid_event_name(*event)) {
    return std::unexpected(args.fail("event", "event names hold only letters, digits and - / : _ ."));
  }
  out.event = std::move(*event);
  auto payload = args.present("payload");
  if (!payload) return std::unexpected(payload.error());
  if (*payload == nullptr) {
    // payload_json is JSON text in every case, so a missing payload becomes the literal null.
    out.payload_json = "null";
  } else {
    // The reader's depth limit bounds this writer's recursion.
    json::Writer w;
    json::write_json(w, **payload);
    auto text = std::move(w).finish();
    if (!text) return std::unexpected(args.fail("payload", text.error().message));
    out.payload_json = std::move(*text);
  }
  return out;
}

Parsed<FileDialogArgs> read_file_dialog(const Args& args) {
  FileDialogArgs out;
  auto directory = optional_bool(args, "directory");
  if (!directory) return std::unexpected(directory.error());
  auto multiple = optional_bool(args, "multiple");
  if (!multiple) return std::unexpected(multiple.error());
  auto title = optional_string(args, "title");
  if (!title) return std::unexpected(title.error());
  auto default_path = optional_string(args, "defaultPath");
  if (!default_path) return std::unexpected(default_path.error());
  out.directory = directory->value_or(false);
  out.multiple = multiple->value_or(false);
  out.title = std::move(*title);
  out.default_path = std::move(*default_path);
  auto filters = args.present("filters");
  if (!filters) return std::unexpected(filters.error());
  if (*filters == nullptr) return out;
  if (!(*filters)->is_array()) return std::unexpected(args.fail("filters", "expected a list of filters"));
  for (const Value& f : (*filters)->items()) {
    if (!f.is_object()) return std::unexpected(args.fail("filters", "a filter is {name, extensions}"));
    FileFilter filter;
    auto name = member(args, f, "name", "filters");
    if (!name) return std::unexpected(name.error());
    // The name is optional, the extensions are not: a filter without them fails the call.
    if (*name != nullptr) {
      auto text = read_as(args, **name, "filters", json::read_string);
      if (!text) return std::unexpected(text.error());
      filter.name = std::move(*text);
    }
    auto ext = member(args, f, "extensions", "filters");
    if (!ext) return std::unexpected(ext.error());
    if (*ext == nullptr) return std::unexpected(args.fail("filters", shell::missing_key(args.command(), "extensions")));
    auto list = string_list(args, **ext, "filters");
    if (!list) return std::unexpected(list.error());
    filter.extensions = std::move(*list);
    out.filters.push_back(std::move(filter));
  }
  return out;
}

Parsed<MessageArgs> read_message(const Args& args) {
  MessageArgs out;
  auto message = required_string(args, "message");
  if (!message) return std::unexpected(message.error());
  out.message = std::move(*message);
  auto title = optional_string(args, "title");
  if (!title) return std::unexpected(title.error());
  out.title = std::move(*title);
  auto kind = optional_string(args, "kind");
  if (!kind) return std::unexpected(kind.error());
  // Without a kind the struct's default stays; a string other than these three is an error rather
  // than a fallback.
  if (*kind) {
    if (**kind == "info") {
      out.kind = MessageArgs::Kind::Info;
    } else if (**kind == "warning") {
      out.kind = MessageArgs::Kind::Warning;
    } else if (**kind == "error") {
      out.kind = MessageArgs::Kind::Error;
    } else {
      return std::unexpected(args.fail("kind", "expected \"info\", \"warning\" or \"error\""));
    }
  }
  auto ok = optional_string(args, "okLabel");
  if (!ok) return std::unexpected(ok.error());
  // A missing OK label leaves the default in place, while a missing cancel label is passed on as
  // missing.
  if (*ok) out.ok_label = std::move(**ok);
  auto cancel = optional_string(args, "cancelLabel");
  if (!cancel) return std::unexpected(cancel.error());
  out.cancel_label = std::move(*cancel);
  return out;
}

// Gives at least one path or fails. "paths" wins when present, and "path" is then not even looked
// at; "path" alone counts only with `single_allowed`.
Parsed<std::vector<std::string>> read_paths(const Args& args, bool single_allowed) {
  auto paths = args.present("paths");
  if (!paths) return std::unexpected(paths.error());
  if (*paths != nullptr) {
    auto list = string_list(args, **paths, "paths");
    if (!list) return list;
    if (list->empty()) return std::unexpected(args.fail("paths", "expected at least one path"));
    return list;
  }
  if (single_allowed) {
    auto path = optional_string(args, "path");
    if (!path) return std::unexpected(path.error());
    if (*path) return std::vector<std::string>{std::move(**path)};
  }
  return std::unexpected(args.fail("paths", shell::missing_key(args.command(), "paths")));
}

Parsed<std::vector<MenuEntry>> read_menu(const Args& args) {
  auto items = args.require("items");
  if (!items) return std::unexpected(items.error());
  // A fresh reader starts the entry count at zero.
  MenuReader reader{args};
  return reader.list(**items, 1);
}

Parsed<std::optional<MenuPosition>> read_menu_position(const Args& args) {
  auto at = args.present("at");
  if (!at) return std::unexpected(at.error());
  // No position is a valid answer: the caller then picks the place itself.
  if (*at == nullptr) return std::optional<MenuPosition>();
  MenuPosition out;
  auto logical = member(args, **at, "Logical", "at");
  if (!logical) return std::unexpected(logical.error());
  auto physical = member(args, **at, "Physical", "at");
  if (!physical) return std::unexpected(physical.error());
  // Equal means both given or both missing, and either is an error; exactly one must be there.
  if ((*logical == nullptr) == (*physical == nullptr)) {
    return std::unexpected(args.fail("at", "expected {\"Logical\": {x, y}} or {\"Physical\": {x, y}}"));
  }
  out.physical = *physical != nullptr;
  const Value& point = out.physical ? **physical : **logical;
  // One body serves both coordinates, `field` pointing at the member of `out` to fill.
  for (auto [key, field] : {std::pair{"x", &out.x}, std::pair{"y", &out.y}}) {
    auto v = member(args, point, key, "at");
    if (!v) return std::unexpected(v.error());
    if (*v == nullptr) return std::unexpected(args.fail("at", shell::missing_key(args.command(), key)));
    auto n = read_as(args, **v, "at", json::read_f64);
    if (!n) return std::unexpected(n.error());
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. The limits themselves are accepted.
    if (!(*n >= -kMaxMenuCoordinate && *n <= kMaxMenuCoordinate)) {
      return std::unexpected(args.fail("at", "a coordinate out of range"));
    }
    *field = *n;
  }
  return std::optional<MenuPosition>(out);
}

}  // namespace lumvex::linux_shell
