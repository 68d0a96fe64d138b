/*
 * Builds the packaged catalogue in memory from the operation names written here. group_entry turns
 * a group's operations into allow and deny permissions plus a default set;
 * packaged_permission_catalogue calls it group by group and then adds by hand what does not follow
 * that pattern: the set of sets under "core", the dialog aliases and the opener's URL rules.
 * packaged_permission_list looks up these identifiers to compose its grants, so renaming an
 * operation changes both its identifiers and its command key.
 */
#include "shell/context/permission_catalogue.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace lumvex::shell {
namespace {

using Ops = std::initializer_list<std::string_view>;

// "set_title" → "set-title".
std::string kebab(std::string_view operation) {
  // Only identifiers take hyphens. The command lists keep the underscores, because command keys
  // are built from them.
  std::string out(operation);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

void add_permission(CatalogueEntry& entry, std::string identifier, std::vector<std::string> allow,
                    std::vector<std::string> deny, std::optional<ScopeEntries> scope = std::nullopt) {
  Permission permission;
  // Copied, since the same string is moved into the map key below. That emplace leaves an existing
  // entry alone, so a second permission under one identifier would be dropped without notice.
  permission.identifier = identifier;
  permission.commands_allow = std::move(allow);
  permission.commands_deny = std::move(deny);
  permission.scope = std::move(scope);
  entry.permissions.emplace(std::move(identifier), std::move(permission));
}

// One entry with allow-X and deny-X for every operation, and the default set
// of allow-X for the operations in `defaults`, in that order.
CatalogueEntry group_entry(std::span<const std::string_view> operations, Ops defaults) {
  CatalogueEntry entry;
  for (std::string_view op : operations) {
    add_permission(entry, "allow-" + kebab(op), {std::string(op)}, {});
    add_permission(entry, "deny-" + kebab(op), {}, {std::string(op)});
  }
  PermissionSet set{"default", "", {}};
  // Members are stored without their entry key ("allow-listen", not "core:event:allow-listen");
  // the composer in permissions.cpp puts the key in front of a member that has no colon. A default
  // must also appear in `operations`, or composing the set fails with an unknown permission.
  for (std::string_view op : defaults) set.permissions.push_back("allow-" + kebab(op));
  entry.default_set = std::move(set);
  return entry;
}

// Lets both arguments be written as brace lists, while the overload above also takes the vector
// built for core:window. The span views the list's own storage, which lives until the call
// returns.
CatalogueEntry group_entry(Ops operations, Ops defaults) {
  return group_entry(std::span<const std::string_view>(operations.begin(), operations.size()), defaults);
}

}  // namespace

std::size_t PermissionCatalogue::permission_count() const {
  std::size_t count = 0;
  // Default sets are not counted, only the permissions themselves.
  for (const auto& [key, entry] : entries) count += entry.permissions.size();
  return count;
}

std::string group_of_catalogue_key(std::string_view catalogue_key) {
  // "core" has no colon, so without this line it would fall through and come back as "core". A key
  // such as "core:window" loses its first five characters.
  if (catalogue_key == "core") return {};
  if (catalogue_key.starts_with("core:")) return std::string(catalogue_key.substr(5));
  return std::string(catalogue_key);
}

PermissionCatalogue packaged_permission_catalogue() {
  PermissionCatalogue catalogue;
  auto& entries = catalogue.entries;

  // The core groups. Operations the default sets leave out are refused
  // unless granted one by one.
  entries["core:app"] = group_entry(
      {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener", "remove_listener",
       "supports_multiple_windows", "set_app_theme", "exit", "restart", "app_show", "app_hide",
       "default_window_icon", "fetch_data_store_identifiers", "remove_data_store", "set_dock_visibility",
       "set_activation_policy"},
      {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener", "remove_listener",
       "supports_multiple_windows"});
  entries["core:event"] = group_entry({"listen", "unlisten", "emit", "emit_to"},
                                      {"listen", "unlisten", "emit", "emit_to"});
  entries["core:image"] = group_entry({"new", "from_bytes", "from_path", "rgba", "size"},
                                      {"new", "from_bytes", "from_path", "rgba", "size"});
  // Named so that one list can serve as both arguments: the default set takes in every operation
  // of the group. Path and tray below do the same.
  const Ops menu = {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                    "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
                    "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
                    "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"};
  entries["core:menu"] = group_entry(menu, menu);
  const Ops path = {"resolve_directory", "resolve_external_bin", "resolve", "normalize", "join",
                    "dirname", "extname", "basename", "is_absolute"};
  entries["core:path"] = group_entry(path, path);
  entries["core:resources"] = group_entry({"close"}, {"close"});
  const Ops tray = {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                    "set_visible", "set_temp_dir_path", "set_icon_templated", "set_native_icon",
                    "set_show_menu_on_left_click", "set_show_menu_on_right_click", "show_menu",
                    "set_icon_as_template", "set_icon_with_as_template"};
  entries["core:tray"] = group_entry(tray, tray);
  entries["core:webview"] = group_entry(
      {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools", "create_webview",
       "create_webview_window", "print", "reparent", "set_webview_auto_resize", "set_webview_background_color",
       "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
       "webview_hide", "webview_show", "clear_all_browsing_data"},
      {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"});
  const Ops window_defaults = {
      "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
      "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
      "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title",
      "current_monitor", "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
      "theme", "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"};
  // Starting from the defaults ensures that each of them gets its allow permission. The 28
  // defaults and the 51 operations appended below make 79, hence 158 permissions.
  std::vector<std::string_view> window_ops(window_defaults);
  for (std::string_view op :
       {"close", "set_focus", "set_title", "start_dragging", "center", "create", "destroy", "hide", "show",
        "maximize", "unmaximize", "minimize", "unminimize", "toggle_maximize", "request_user_attention",
        "set_always_on_bottom", "set_always_on_top", "set_background_color", "set_badge_count",
        "set_badge_label", "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
        "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects", "set_enabled",
        "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
        "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
        "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
        "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title_bar_style",
        "set_visible_on_all_workspaces", "start_resize_dragging", "set_traffic_light_position"}) {
    window_ops.push_back(op);
  }
  entries["core:window"] = group_entry(window_ops, window_defaults);

  // "core" holds no permission of its own, only the set of the nine groups'
  // default sets.
  {
    CatalogueEntry core;
    PermissionSet set{"default", "", {}};
    for (std::string_view group : {"path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"}) {
      // These members carry a full key, so the composer follows them as they stand:
      // "core:path:default" leads to the default set of entry "core:path".
      set.permissions.push_back("core:" + std::string(group) + ":default");
    }
    core.default_set = std::move(set);
    entries["core"] = std::move(core);
  }

  // The dialog service: ask and confirm are message dialogs.
  {
    CatalogueEntry dialog = group_entry({"message", "save", "open"}, {"message", "save", "open"});
    // group_entry has already filled the default set, so these four stay out of it;
    // "dialog:default" reaches `message` through allow-message.
    add_permission(dialog, "allow-ask", {"message"}, {});
    add_permission(dialog, "allow-confirm", {"message"}, {});
    add_permission(dialog, "deny-ask", {}, {"message"});
    add_permission(dialog, "deny-confirm", {}, {"message"});
    entries["dialog"] = std::move(dialog);
  }

  // The opener. Its default set would admit mail, telephone and any web
  // address; the packaged list grants open_url with a narrower scope instead.
  {
    CatalogueEntry opener = group_entry({"open_url", "reveal_item_in_dir", "open_path"},
                                        {"open_url", "reveal_item_in_dir"});
    ScopeEntries urls;
    for (std::string_view rule : {"mailto:*", "tel:*", "http://*", "https://*"}) {
      // Each rule has the one-key form {"url": pattern} that rule_url in permissions.cpp reads.
      urls.allow.push_back(json::Value::object({{"url", json::Value::string(std::string(rule))}}));
    }
    add_permission(opener, "allow-default-urls", {}, {}, std::move(urls));
    // group_entry has set default_set, so it can be dereferenced here. The identifier is appended
    // by hand because that function lists allow-X names only.
    opener.default_set->permissions.push_back("allow-default-urls");
    entries["opener"] = std::move(opener);
  }
  return catalogue;
}

}  // namespace lumvex::shell
