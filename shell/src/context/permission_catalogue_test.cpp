/*
 * Compares the packaged catalogue with tables written out by hand: how many permissions an entry
 * holds, which operations its default set leads to, and how a permission's identifier spells the
 * operation it acts on. The first two tests build their own catalogue, so no state passes between
 * them. Default-set members are turned into operations in stored order and compared as vectors, so
 * a reordered set fails just as a missing member does. The last test needs no catalogue and checks
 * the mapping from keys to groups.
 */
#include "shell/context/permission_catalogue.h"

#include <gtest/gtest.h>

namespace lumvex::shell {
namespace {

// The operations a permission set admits, members resolved through their
// own entries' sets and permissions, in stored order.
std::vector<std::string> operations_of_set(const PermissionCatalogue& catalogue, const std::string& entry_key) {
  std::vector<std::string> ops;
  // The caller must have made sure that the entry exists and has a default set. Members are looked
  // up in the same entry, so this suits sets with bare member names; the members of "core" name
  // other entries and are compared as text instead.
  for (const auto& member : catalogue.entries.at(entry_key).default_set->permissions) {
    EXPECT_EQ(member.find(':'), std::string::npos) << member;
    // Only allowed operations are gathered, so a member that carries just a scope adds nothing.
    // That is why the opener row lists two operations although its set ends with
    // allow-default-urls.
    for (const auto& op : catalogue.entries.at(entry_key).permissions.at(member).commands_allow) ops.push_back(op);
  }
  return ops;
}

TEST(PermissionCatalogue, EntriesCountsAndDefaultSets) {
  const PermissionCatalogue catalogue = packaged_permission_catalogue();
  // The total is the sum of the rows below: 36 + 8 + 10 + 44 + 18 + 2 + 32 + 36 + 158 + 10 + 7 =
  // 361. A change to one entry needs both its row and this number changed.
  EXPECT_EQ(catalogue.permission_count(), 361u);

  struct Case {
    std::string key;
    std::size_t permissions;
    std::vector<std::string> default_ops;
  };
  const Case cases[] = {
      {"core:app", 36,
       {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener", "remove_listener",
        "supports_multiple_windows"}},
      {"core:event", 8, {"listen", "unlisten", "emit", "emit_to"}},
      {"core:image", 10, {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"core:menu", 44,
       {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
        "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
        "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
      {"core:path", 18,
       {"resolve_directory", "resolve_external_bin", "resolve", "normalize", "join", "dirname", "extname",
        "basename", "is_absolute"}},
      {"core:resources", 2, {"close"}},
      {"core:tray", 32,
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
        "set_temp_dir_path", "set_icon_templated", "set_native_icon", "set_show_menu_on_left_click",
        "set_show_menu_on_right_click", "show_menu", "set_icon_as_template", "set_icon_with_as_template"}},
      {"core:webview", 36, {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"core:window", 158,
       {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
        "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
        "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
        "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme",
        "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize"}},
      {"dialog", 10, {"message", "save", "open"}},
      {"opener", 7, {"open_url", "reveal_item_in_dir"}},  // and the default URL rules, which name no operation
  };
  // The one entry beyond the eleven rows is "core", which has no permissions of its own and is
  // checked after the loop.
  EXPECT_EQ(catalogue.entries.size(), std::size(cases) + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(catalogue.entries.contains(c.key));
    const CatalogueEntry& entry = catalogue.entries.at(c.key);
    EXPECT_EQ(entry.permissions.size(), c.permissions);
    // This must stop the test on failure, because the lines below dereference the default set.
    ASSERT_TRUE(entry.default_set.has_value());
    EXPECT_EQ(entry.default_set->identifier, "default");
    EXPECT_EQ(entry.default_set->description, "");
    EXPECT_TRUE(entry.sets.empty());
    EXPECT_EQ(operations_of_set(catalogue, c.key), c.default_ops);
  }

  const CatalogueEntry& core = catalogue.entries.at("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_EQ(core.default_set->permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(PermissionCatalogue, EveryPermissionActsOnOneOperationSaveTheExceptions) {
  const PermissionCatalogue catalogue = packaged_permission_catalogue();
  std::size_t scoped = 0;
  for (const auto& [key, entry] : catalogue.entries) {
    for (const auto& [id, permission] : entry.permissions) {
      SCOPED_TRACE(key + " " + id);
      EXPECT_EQ(permission.identifier, id);
      EXPECT_FALSE(permission.description || permission.platforms || permission.version);
      // Counted before the skip on the next line, since the skipped permission is the one expected
      // to have a scope.
      if (permission.scope) ++scoped;
      if (id == "allow-default-urls") continue;
      std::string op;
      if (id.starts_with("allow-")) {
        ASSERT_EQ(permission.commands_allow.size(), 1u);
        EXPECT_TRUE(permission.commands_deny.empty());
        op = permission.commands_allow[0];
      } else {
        ASSERT_TRUE(id.starts_with("deny-"));
        ASSERT_EQ(permission.commands_deny.size(), 1u);
        EXPECT_TRUE(permission.commands_allow.empty());
        op = permission.commands_deny[0];
      }
      // Cutting after the first dash removes either prefix: "allow-set-title" and "deny-set-title"
      // both leave "set-title", which the loop turns into "set_title".
      std::string named = id.substr(id.find('-') + 1);
      for (char& c : named) {
        if (c == '-') c = '_';
      }
      if (key == "dialog" && (named == "ask" || named == "confirm")) {
        EXPECT_EQ(op, "message");
      } else {
        EXPECT_EQ(op, named);
      }
      // Every allow has its deny.
      if (id.starts_with("allow-")) {
        // The 6 is the length of "allow-". The rule does not reach allow-default-urls, which was
        // skipped above and has no deny counterpart.
        EXPECT_TRUE(entry.permissions.contains("deny-" + id.substr(6)));
      }
    }
  }
  EXPECT_EQ(scoped, 1u);
  const Permission& urls = catalogue.entries.at("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.commands_allow.empty());
  EXPECT_TRUE(urls.commands_deny.empty());
  ASSERT_TRUE(urls.scope.has_value());
  EXPECT_EQ(urls.scope->allow.size(), 4u);
  EXPECT_TRUE(urls.scope->deny.empty());
  // The operations compared in the first test cannot show this member, because it allows no
  // operation, so its place at the end of the set is checked here.
  EXPECT_EQ(catalogue.entries.at("opener").default_set->permissions.back(), "allow-default-urls");
}

TEST(PermissionCatalogue, GroupOfCatalogueKey) {
  EXPECT_EQ(group_of_catalogue_key("core:window"), "window");
  EXPECT_EQ(group_of_catalogue_key("dialog"), "dialog");
  EXPECT_EQ(group_of_catalogue_key("core"), "");
}

}  // namespace
}  // namespace lumvex::shell
