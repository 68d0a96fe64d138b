/*
 * Turns the JSON arguments of shell calls into typed records, or into an error text at the first
 * thing that does not fit. parse_args yields the object; the read_ functions then pull fields from
 * it through the small typed readers, which all look keys up with field(). Errors travel as the
 * unexpected side of Parsed and are passed up unchanged, so the text names the key where reading
 * stopped. Menus are read recursively by MenuReader, which keeps one running entry count for the
 * whole tree.
 */
#include "platform/linux/shell/plugin_args.h"

#include "platform/linux/shell/wire.h"
#include "shell/menu.h"

namespace lumvex::linux_shell {

namespace {

std::string fail_text(std::string_view key, std::string_view command, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

// The result converts to any Parsed<T>, which lets readers with different value types return it
// directly.
std::unexpected<std::string> fail(std::string_view key, std::string_view command, std::string_view reason) {
  return std::unexpected(fail_text(key, command, reason));
}

// The key and command appear twice in the text: for key `id` and command `c` it reads "invalid
// args `id` for command `c`: command c missing required key id".
std::string missing(std::string_view key, std::string_view command) {
  return fail_text(key, command, "command " + std::string(command) + " missing required key " + std::string(key));
}

// Treats an explicit null like an absent key, which gives all the readers that rule. The pointer
// refers into args, so it must not outlive args or a change to it.
const Json* field(const Json& args, std::string_view key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return nullptr;
  return &*it;
}

// One element that is not a string fails the whole list. An empty list passes, so a caller that
// needs entries must check for that itself, as read_paths does.
Parsed<std::vector<std::string>> string_list(const Json& v, std::string_view key, std::string_view command) {
  if (!v.is_array()) return fail(key, command, "expected a list of texts");
  std::vector<std::string> out;
  for (const Json& e : v) {
    if (!e.is_string()) return fail(key, command, "expected a list of texts");
    out.push_back(e.get<std::string>());
  }
  return out;
}

// Reads one menu tree, with list() and one() calling each other for submenus. The count is a
// member so that it spans all levels, whereas depth is passed down and belongs to one branch. Use
// a fresh reader for each menu.
struct MenuReader {
  std::string_view command;
  std::size_t count = 0;

  Parsed<std::vector<MenuEntry>> list(const Json& items, int depth) {
    if (!items.is_array()) return fail("items", command, "expected a list of menu entries");
    // The top list has depth 1, so with a limit of 8 a list at depth 8 is read and a submenu
    // inside it, at depth 9, fails even when empty. This check also bounds the recursion.
    if (depth > kMaxMenuDepth) return fail("items", command, "menus nest too deeply");
    std::vector<MenuEntry> out;
    for (const Json& e : items) {
      // Separators and submenu headings count too. Entry 2000 is accepted and entry 2001 fails,
      // wherever in the tree it sits.
      if (++count > kMaxMenuEntries) return fail("items", command, "too many menu entries");
      auto entry = one(e, depth);
      if (!entry) return std::unexpected(entry.error());
      out.push_back(std::move(*entry));
    }
    return out;
  }

  Parsed<MenuEntry> one(const Json& e, int depth) {
    MenuEntry m;
    if (e.is_string() && e.get<std::string>() == "separator") {
      m.kind = MenuEntry::Kind::Separator;
      return m;
    }
    if (!e.is_object()) return fail("items", command, "a menu entry is \"separator\" or an object");
    auto text = required_string(e, "text", command);
    if (!text) return std::unexpected(text.error());
    m.text = std::move(*text);
    auto enabled = optional_bool(e, "enabled", command);
    if (!enabled) return std::unexpected(enabled.error());
    m.enabled = enabled->value_or(true);
    // A non-null "items" makes this a submenu, and the return below comes before "id", "checked"
    // and "accelerator" are read, so those keys are neither required nor checked here. With
    // "items" null the entry is read as an ordinary one.
    if (const Json* sub = field(e, "items")) {
      m.kind = MenuEntry::Kind::Submenu;
      auto items = list(*sub, depth + 1);
      if (!items) return std::unexpected(items.error());
      m.items = std::move(*items);
      return m;
    }
    auto id = required_string(e, "id", command);
    if (!id) return std::unexpected(id.error());
    m.id = std::move(*id);
    auto checked = optional_bool(e, "checked", command);
    if (!checked) return std::unexpected(checked.error());
    // This tests whether "checked" was given, not its value: false still makes a Check entry, just
    // an unticked one, while leaving the key out keeps the kind at Item.
    if (*checked) {
      m.kind = MenuEntry::Kind::Check;
      m.checked = **checked;
    }
    auto accel = optional_string(e, "accelerator", command);
    if (!accel) return std::unexpected(accel.error());
    // An accelerator is only shown beside the label; one that does not read
    // is left off rather than failing the menu.
    if (*accel) m.accelerator = shell::parse_accelerator(**accel);
    return m;
  }
};

}  // namespace

Parsed<Json> parse_args(std::string_view command, std::string_view body) {
  // A body that is empty or only whitespace would not parse as JSON, so it is turned into {}
  // first.
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
  // With exceptions switched off, a syntax error comes back as a discarded value, which the next
  // test handles together with arrays, numbers and other non-objects.
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    return std::unexpected("invalid args for command `" + std::string(command) + "`: expected a JSON object");
  }
  return j;
}

// Asks only that the key holds a string; an empty string passes.
Parsed<std::string> required_string(const Json& args, std::string_view key, std::string_view command) {
  const Json* v = field(args, key);
  if (v == nullptr) return std::unexpected(missing(key, command));
  if (!v->is_string()) return fail(key, command, "expected a string");
  return v->get<std::string>();
}

// Three outcomes: an error for a wrong type, an empty optional for an absent or null key,
// otherwise the text. Callers test the outer result first and the inner optional second.
Parsed<std::optional<std::string>> optional_string(const Json& args, std::string_view key,
                                                   std::string_view command) {
  const Json* v = field(args, key);
  if (v == nullptr) return std::optional<std::string>{};
  if (!v->is_string()) return fail(key, command, "expected a string");
  return std::optional<std::string>(v->get<std::string>());
}

Parsed<std::optional<bool>> optional_bool(const Json& args, std::string_view key, std::string_view command) {
  const Json* v = field(args, key);
  if (v == nullptr) return std::optional<bool>{};
  if (!v->is_boolean()) return fail(key, command, "expected a boolean");
  return std::optional<bool>(v->get<bool>());
}

Parsed<std::uint64_t> required_id(const Json& args, std::string_view key, std::string_view command) {
  const Json* v = field(args, key);
  if (v == nullptr) return std::unexpected(missing(key, command));
  // The parser stores non-negative integers as unsigned, so 3 passes while -1, 3.0 and "3" fail.
  if (!v->is_number_unsigned()) return fail(key, command, "expected a resource id");
  return v->get<std::uint64_t>();
}

Parsed<EmitArgs> read_emit(const Json& args, bool with_target, std::string_view command) {
  EmitArgs out;
  if (with_target) {
    const Json* t = field(args, "target");
    if (t == nullptr) return std::unexpected(missing("target", command));
    // The target is a label, or an object that carries one.
    const Json* label = t->is_object() ? field(*t, "label") : t;
    if (label == nullptr || !label->is_string()) return fail("target", command, "expected a window label");
    out.target = label->get<std::string>();
  }
  auto event = required_string(args, "event", command);
  if (!event) return std::unexpected(event.error());
  if (!valid_event_name(*event)) {
    return fail("event", command, "event names hold only letters, digits and - / : _ .");
  }
  out.event = std::move(*event);
  const Json* payload = field(args, "payload");
  // The payload is passed on as compact JSON text. The replace handler substitutes invalid UTF-8
  // instead of letting dump throw.
  out.payload_json = payload == nullptr ? "null" : payload->dump(-1, ' ', false, Json::error_handler_t::replace);
  return out;
}

// The four simple options are all read before any is stored, and a wrong type in one fails the
// call. Absent flags become false, while an absent title or path stays empty so that it can be
// told apart from an empty text.
Parsed<FileDialogArgs> read_file_dialog(const Json& args, std::string_view command) {
  FileDialogArgs out;
  auto directory = optional_bool(args, "directory", command);
  if (!directory) return std::unexpected(directory.error());
  auto multiple = optional_bool(args, "multiple", command);
  if (!multiple) return std::unexpected(multiple.error());
  auto title = optional_string(args, "title", command);
  if (!title) return std::unexpected(title.error());
  auto default_path = optional_string(args, "defaultPath", command);
  if (!default_path) return std::unexpected(default_path.error());
  out.directory = directory->value_or(false);
  out.multiple = multiple->value_or(false);
  out.title = std::move(*title);
  out.default_path = std::move(*default_path);
  if (const Json* filters = field(args, "filters")) {
    if (!filters->is_array()) return fail("filters", command, "expected a list of filters");
    for (const Json& f : *filters) {
      if (!f.is_object()) return fail("filters", command, "a filter is {name, extensions}");
      FileFilter filter;
      auto name = optional_string(f, "name", command);
      if (!name) return std::unexpected(name.error());
      filter.name = name->value_or("");
      const Json* ext = field(f, "extensions");
      // Each filter must have "extensions", though the list may be empty; "name" may be left out
      // and then becomes an empty text.
      if (ext == nullptr) return std::unexpected(missing("extensions", command));
      auto list = string_list(*ext, "extensions", command);
      if (!list) return std::unexpected(list.error());
      filter.extensions = std::move(*list);
      out.filters.push_back(std::move(filter));
    }
  }
  return out;
}

Parsed<MessageArgs> read_message(const Json& args, std::string_view command) {
  MessageArgs out;
  auto message = required_string(args, "message", command);
  if (!message) return std::unexpected(message.error());
  out.message = std::move(*message);
  auto title = optional_string(args, "title", command);
  if (!title) return std::unexpected(title.error());
  out.title = std::move(*title);
  auto kind = optional_string(args, "kind", command);
  if (!kind) return std::unexpected(kind.error());
  // An absent kind keeps the record's default, Info. A given one must match exactly, so "Warning"
  // with a capital is rejected.
  if (*kind) {
    if (**kind == "info") {
      out.kind = MessageArgs::Kind::Info;
    } else if (**kind == "warning") {
      out.kind = MessageArgs::Kind::Warning;
    } else if (**kind == "error") {
      out.kind = MessageArgs::Kind::Error;
    } else {
      return fail("kind", command, "expected \"info\", \"warning\" or \"error\"");
    }
  }
  auto ok = optional_string(args, "okLabel", command);
  if (!ok) return std::unexpected(ok.error());
  // Assigned only when given, to keep the default "OK". The cancel label has no default, so its
  // absence is handed on as an empty optional.
  if (*ok) out.ok_label = std::move(**ok);
  auto cancel = optional_string(args, "cancelLabel", command);
  if (!cancel) return std::unexpected(cancel.error());
  out.cancel_label = std::move(*cancel);
  return out;
}

Parsed<std::vector<std::string>> read_paths(const Json& args, std::string_view command, bool single_allowed) {
  // A non-null "paths" takes precedence: if it is empty or malformed the call fails, even when a
  // usable "path" is there too.
  if (const Json* paths = field(args, "paths")) {
    auto list = string_list(*paths, "paths", command);
    if (!list) return list;
    if (list->empty()) return fail("paths", command, "expected at least one path");
    return list;
  }
  if (single_allowed) {
    if (const Json* path = field(args, "path")) {
      if (!path->is_string()) return fail("path", command, "expected a string");
      return std::vector<std::string>{path->get<std::string>()};
    }
  }
  // Names "paths" even where a single "path" would have been accepted.
  return std::unexpected(missing("paths", command));
}

Parsed<std::vector<MenuEntry>> read_menu(const Json& args, std::string_view command) {
  const Json* items = field(args, "items");
  if (items == nullptr) return std::unexpected(missing("items", command));
  // A new reader for each call starts the entry count at zero.
  MenuReader reader{command};
  return reader.list(*items, 1);
}

}  // namespace lumvex::linux_shell
