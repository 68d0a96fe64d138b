/*
 * Checks the permission decision from both ends: the packaged list built from the real catalogue,
 * and small hand-made lists for cases the packaged data does not contain. The packaged list is
 * compared key by key with a hand-kept table of operations, so a change in the catalogue or in the
 * composition shows up here. The remaining tests follow the path of a call: the key is split, the
 * grants are found by key, labels and origin, and for open_url the arguments are read and the
 * address is tested against the scopes of those grants. Grants are pointers into the list, so each
 * test keeps its list alive while using them.
 */
#include "shell/context/permissions.h"

#include <gtest/gtest.h>

#include "lumvex-core/util/json_writer.h"

#include <set>

namespace lumvex::shell {
namespace {

// The allow-list as the page and the shell rely on it, group by group.
const std::map<std::string, std::vector<std::string>> kGrantedOperations = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "set_app_theme", "shell_version",
      "supports_multiple_windows", "version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory",
      "resolve_external_bin"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_templated",
      "set_icon_with_as_template", "set_menu", "set_native_icon", "set_show_menu_on_left_click",
      "set_show_menu_on_right_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible", "show_menu"}},
    {"webview",
     {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",
      "available_monitors",
      "close",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "scene_identifier",
      "set_focus",
      "set_title",
      "start_dragging",
      "theme",
      "title"}},
};

PermissionList packaged() {
  auto list = packaged_permission_list(packaged_permission_catalogue());
  // The streamed operand is evaluated only when the expectation fails, so `error()` is read only
  // when there is an error.
  EXPECT_TRUE(list.has_value()) << list.error();
  return std::move(*list);
}

// Changing what the packaged page may call means changing `kGrantedOperations` as well. Comparing
// whole sets catches an operation granted by accident as well as one that was lost.
TEST(PackagedPermissionList, HoldsExactlyTheGrantedKeysWithOneLocalGrantEach) {
  const PermissionList list = packaged();
  std::set<std::string> expected;
  for (const auto& [group, ops] : kGrantedOperations) {
    for (const auto& op : ops) expected.insert("plugin:" + group + "|" + op);
  }
  // Guards the table itself: the set would silently swallow a name listed twice in a group, and
  // the count would drop to 107. The groups add up as 9 + 3 + 4 + 5 + 22 + 2 + 9 + 1 + 16 + 5 +
  // 32.
  ASSERT_EQ(expected.size(), 108u);

  std::set<std::string> actual;
  for (const auto& [key, grants] : list.allowed()) actual.insert(key);
  EXPECT_EQ(actual, expected);

  for (const auto& [key, grants] : list.allowed()) {
    SCOPED_TRACE(key);
    // Stops the test before `front()` could be called on an empty vector. A second grant for a key
    // would also fail here, even if it were identical to the first.
    ASSERT_EQ(grants.size(), 1u);
    const PermissionGrant& grant = grants.front();
    EXPECT_TRUE(grant.caller_origin.local);
    EXPECT_FALSE(grant.caller_origin.url_pattern.has_value());
    ASSERT_EQ(grant.window_patterns.size(), 2u);
    EXPECT_EQ(grant.window_patterns[0].text(), "main");
    EXPECT_EQ(grant.window_patterns[1].text(), "settings");
    // With no web-view pattern to match, the window label alone decides for each packaged grant.
    EXPECT_TRUE(grant.webview_patterns.empty());
    // The scope number ties the grant to an entry of `scopes()`. Only open_url reads one, so a
    // number on another key would have no rule behind it.
    if (key == "plugin:opener|open_url") {
      EXPECT_EQ(grant.scope_number, std::optional<std::uint64_t>(1));
    } else {
      EXPECT_FALSE(grant.scope_number.has_value());
    }
  }

  EXPECT_TRUE(list.denied().empty());
  EXPECT_FALSE(list.checks_own_commands());
  ASSERT_EQ(list.scopes().size(), 1u);
  // `at` throws when the number is absent, so this also proves that the single scope has the
  // number 1 that the open_url grant carries.
  const OperationScope& scope = list.scopes().at(1);
  ASSERT_EQ(scope.allow.size(), 1u);
  json::Writer w;
  json::write_json(w, scope.allow[0]);
  // Comparing the written JSON pins the whole rule: an additional member or another pattern would
  // change the text.
  EXPECT_EQ(std::move(w).finish(), R"({"url":"https://fonts.google.com/*"})");
  EXPECT_TRUE(scope.deny.empty());
}

// Runs each case through `check` and then `admit`, so the two must agree on every row.
TEST(PermissionCheck, GrantedKeysOnlyForTheTwoWindowsOfThePackagedPage) {
  const PermissionList list = packaged();
  const auto local = CallerOrigin::local();
  // An address that scope 1 lets the shell open. It still gets no access as a caller: the scope
  // limits what may be opened and says nothing about which page may call.
  const auto remote = CallerOrigin::remote("https://fonts.google.com/specimen/Inter");
  struct Case {
    const char* name;
    std::string key;
    std::string window;
    const CallerOrigin* origin;
    bool admitted;
  };
  // Labels and keys are compared as whole, case-sensitive text. "main2" fails because the pattern
  // "main" is used up while "2" is still left, and there is no "*" to take it.
  const Case cases[] = {
      {"granted from main", "plugin:window|set_title", "main", &local, true},
      {"granted from settings", "plugin:window|set_title", "settings", &local, true},
      {"other label", "plugin:window|set_title", "preview", &local, false},
      {"label differs in case", "plugin:window|set_title", "Main", &local, false},
      {"label with a suffix", "plugin:window|set_title", "main2", &local, false},
      {"empty label", "plugin:window|set_title", "", &local, false},
      {"remote page", "plugin:window|set_title", "main", &remote, false},
      {"maximize not granted", "plugin:window|maximize", "main", &local, false},
      {"set_size not granted", "plugin:window|set_size", "settings", &local, false},
      {"hide not granted", "plugin:window|hide", "main", &local, false},
      {"exit not granted", "plugin:app|exit", "main", &local, false},
      {"open_path not granted", "plugin:opener|open_path", "main", &local, false},
      {"webview create not granted", "plugin:webview|create_webview", "main", &local, false},
      {"unknown group", "plugin:fs|read_file", "main", &local, false},
      {"key differs in case", "plugin:window|Set_Title", "main", &local, false},
      {"close from settings", "plugin:window|close", "settings", &local, true},
      {"create settings window", "plugin:webview|create_webview_window", "main", &local, true},
      {"open_url", "plugin:opener|open_url", "main", &local, true},
      {"dialog message", "plugin:dialog|message", "settings", &local, true},
      {"default-set member", "plugin:tray|set_visible", "main", &local, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same text serves as window and web-view label. Since the packaged grants have no
    // web-view patterns, the second argument cannot change the result.
    const auto grants = list.check(c.key, c.window, c.window, *c.origin);
    EXPECT_EQ(grants.has_value(), c.admitted);
    if (grants) {
      ASSERT_EQ(grants->size(), 1u);
      // Compares addresses, not contents: the answer must point at the grant stored in `list` and
      // not at a copy.
      EXPECT_EQ((*grants)[0], &list.allowed().at(c.key).front());
    }
    const auto admitted = list.admit(c.key, c.window, c.window, *c.origin);
    if (c.admitted) {
      ASSERT_TRUE(admitted.has_value());
      EXPECT_FALSE(admitted->own_command);
      // `group` and `operation` are views into `c.key`, which lives as long as the table. Joining
      // them again must give back the exact key.
      EXPECT_EQ("plugin:" + std::string(admitted->group) + "|" + std::string(admitted->operation), c.key);
    } else {
      ASSERT_FALSE(admitted.has_value());
      EXPECT_EQ(admitted.error(), "Command " + c.key + " not allowed by ACL");
    }
  }
}

TEST(PermissionCheck, WebviewPatternsComeBeforeWindowPatternsAndOriginsNeverCross) {
  auto pattern = [](std::string_view text) { return *WildcardPattern::parse(text); };
  // `caller_origin` keeps its default, so this grant is for local pages.
  PermissionGrant by_webview;
  by_webview.webview_patterns = {pattern("preview-*")};
  by_webview.window_patterns = {pattern("main")};
  PermissionGrant remote;
  remote.caller_origin = GrantOrigin{false, pattern("https://example.org/*")};
  // "*" matches any window label, so for this grant the origin alone decides.
  remote.window_patterns = {pattern("*")};
  PermissionGrant denied_remote;
  // Has no window or web-view patterns: a denial is matched by origin alone.
  denied_remote.caller_origin = GrantOrigin{false, pattern("https://bad.example/*")};
  PermissionMap allowed{{"plugin:window|title", {by_webview, remote}}};
  PermissionMap denied{{"plugin:window|title", {denied_remote}}};
  // Both maps are copied into the list, so later comparisons take addresses from `list.allowed()`
  // and not from `allowed`.
  const PermissionList list(allowed, denied, {}, false);
  const std::string key = "plugin:window|title";

  // The web-view label admits in a window the window patterns do not name.
  auto grants = list.check(key, "other", "preview-1", CallerOrigin::local());
  ASSERT_TRUE(grants.has_value());
  // The remote grant's "*" would match the window "other", but its origin does not admit a local
  // page, so one grant remains.
  EXPECT_EQ(grants->size(), 1u);
  // Failing the web-view patterns, the window label decides.
  EXPECT_TRUE(list.check(key, "main", "x", CallerOrigin::local()).has_value());
  // "x" does not match "preview-*" and "other" does not match "main", so neither way in is left.
  EXPECT_FALSE(list.check(key, "other", "x", CallerOrigin::local()).has_value());
  // A remote grant admits only remote pages its pattern names; a local one
  // never admits a remote page.
  grants = list.check(key, "other", "x", CallerOrigin::remote("https://example.org/a"));
  ASSERT_TRUE(grants.has_value());
  // Index 1 is the remote grant, second in the order in which the vector was filled.
  EXPECT_EQ((*grants)[0], &list.allowed().at(key)[1]);
  EXPECT_FALSE(list.check(key, "main", "x", CallerOrigin::remote("https://example.com/a")).has_value());
  // A matching denial refuses even where a grant admits; it does not apply
  // to other origins.
  EXPECT_FALSE(list.check(key, "main", "x", CallerOrigin::remote("https://bad.example/p")).has_value());
  EXPECT_TRUE(list.check(key, "main", "x", CallerOrigin::local()).has_value());
}

TEST(PermissionAdmit, OwnCommandsRunFromAnyWindowOfThePackagedPageOnly) {
  const PermissionList list = packaged();
  for (std::string_view window : {"main", "settings", "anything"}) {
    auto admitted = list.admit("load_library", window, window, CallerOrigin::local());
    ASSERT_TRUE(admitted.has_value());
    EXPECT_TRUE(admitted->own_command);
    // Own commands are admitted without looking up a key, so there are no grants to hand on.
    EXPECT_TRUE(admitted->grants.empty());
  }
  // A command name the dispatcher does not know is still its to refuse.
  EXPECT_TRUE(list.admit("no_such_command", "main", "main", CallerOrigin::local()).has_value());
  auto remote = list.admit("set_fonts_active", "main", "main", CallerOrigin::remote("https://evil.example/"));
  ASSERT_FALSE(remote.has_value());
  EXPECT_EQ(remote.error(), "Command set_fonts_active not allowed by ACL");
}

TEST(OpenUrlScope, OnlyTheGoogleFontsWebsiteOverHttpsWithoutAnApplication) {
  const PermissionList list = packaged();
  const auto grants = list.check("plugin:opener|open_url", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(grants.has_value());
  struct Case {
    std::string url;
    std::optional<std::string> with;
    bool admitted;
  };
  const Case cases[] = {
      {"https://fonts.google.com/specimen/Inter", std::nullopt, true},
      {"https://fonts.google.com/specimen/Noto Sans JP", std::nullopt, true},
      {"https://fonts.google.com/specimen/A/b?c=d#e", std::nullopt, true},
      {"https://fonts.google.com/", std::nullopt, true},
      {"https://fonts.google.com", std::nullopt, false},
      {"http://fonts.google.com/specimen/Inter", std::nullopt, false},
      {"https://fonts.google.com.evil.example/specimen/Inter", std::nullopt, false},
      {"https://fonts.google.community/", std::nullopt, false},
      {"https://evil.example/https://fonts.google.com/", std::nullopt, false},
      {"HTTPS://fonts.google.com/specimen/Inter", std::nullopt, false},
      {"https://FONTS.GOOGLE.COM/specimen/Inter", std::nullopt, false},
      {"mailto:someone@example.org", std::nullopt, false},
      {"tel:+4912345", std::nullopt, false},
      {"", std::nullopt, false},
      {"https://fonts.google.com/specimen/Inter", "firefox", false},
      {"https://fonts.google.com/specimen/Inter", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + (c.with ? " with " + *c.with : ""));
    const auto result = list.check_open_url(*grants, c.url, c.with);
    EXPECT_EQ(result.has_value(), c.admitted);
    if (!result) {
      EXPECT_EQ(result.error(), "Not allowed to open url " + c.url);
    }
  }
  // Grants without a scope admit no URL at all.
  const auto plain = list.check("plugin:opener|reveal_item_in_dir", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(plain.has_value());
  // This grant has no scope number, so no allow rule is found and the address is refused, although
  // scope 1 would allow it.
  EXPECT_FALSE(list.check_open_url(*plain, "https://fonts.google.com/", std::nullopt).has_value());
}

TEST(OpenUrlScope, ADenyRuleWins) {
  PermissionGrant grant;
  grant.window_patterns = {*WildcardPattern::parse("main")};
  // Any number works as long as the same one keys the scope map below.
  grant.scope_number = 7;
  OperationScope scope;
  auto rule = [](const char* url) { return json::Value::object({{"url", json::Value::string(url)}}); };
  // The plain string is not an object with a `url`, so it can match nothing, and it must not stop
  // the valid rule beside it from working.
  scope.allow = {rule("https://*"), json::Value::string("not a rule")};
  scope.deny = {rule("https://*.evil.example/*")};
  const PermissionList list({{"plugin:opener|open_url", {grant}}}, {}, {{7, scope}}, false);
  const auto grants = list.check("plugin:opener|open_url", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(grants.has_value());
  EXPECT_TRUE(list.check_open_url(*grants, "https://example.org/", std::nullopt).has_value());
  EXPECT_FALSE(list.check_open_url(*grants, "https://a.evil.example/x", std::nullopt).has_value());
}

TEST(OpenUrlArgsReader, ReadsUrlAndOptionalApplication) {
  const std::string key = "plugin:opener|open_url";
  // The key is passed along because the failure texts name the command.
  auto read = [&](std::string_view body) { return parse_open_url_args(CallArgs(key, body)); };
  auto args = read(R"({"url": "https://fonts.google.com/", "with": null})");
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(args->url, "https://fonts.google.com/");
  EXPECT_FALSE(args->with.has_value());
  args = read(R"({"url": "u", "with": "firefox"})");
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(args->with, std::optional<std::string>("firefox"));
  // Nesting far deeper than any real call. The reader has to give up at a fixed depth instead of
  // following every bracket.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The texts are compared in full because the page receives them. An empty body and an array both
  // count as having no `url`, and a repeated `url` is refused instead of letting one value win. In
  // the last row 18 characters come before the brackets, so column 146 is the 128th bracket.
  const struct {
    std::string body;
    std::string error;
  } bad[] = {
      {"",
       "invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url missing required key "
       "url"},
      {"[]",
       "invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url missing required key "
       "url"},
      {R"({"url": 3})",
       "invalid args `url` for command `plugin:opener|open_url`: invalid type: integer `3`, expected a string"},
      {R"({"url": "u", "with": 1})",
       "invalid args `with` for command `plugin:opener|open_url`: invalid type: integer `1`, expected a string"},
      {R"({"url": "a", "url": "b"})",
       "invalid args `url` for command `plugin:opener|open_url`: duplicate field `url`"},
      {"{", "invalid args `url` for command `plugin:opener|open_url`: EOF while parsing an object at line 1 column 1"},
      {R"({"url": "u", "x": )" + deep + "}",
       "invalid args `url` for command `plugin:opener|open_url`: recursion limit exceeded at line 1 column 146"},
  };
  for (const auto& c : bad) {
    // The last body is over 200000 characters long, so the trace shows only its start.
    SCOPED_TRACE(c.body.substr(0, 40));
    auto got = read(c.body);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
  }
}

TEST(PluginKey, SplitsAtTheFirstBar) {
  auto key = split_plugin_key("plugin:window|set_title");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->group, "window");
  EXPECT_EQ(key->operation, "set_title");
  key = split_plugin_key("plugin:a|b|c");
  ASSERT_TRUE(key.has_value());
  // Later bars stay in the operation: "plugin:a|b|c" gives group "a" and operation "b|c".
  EXPECT_EQ(key->operation, "b|c");
  EXPECT_FALSE(split_plugin_key("load_library").has_value());
  EXPECT_FALSE(split_plugin_key("plugin:window").has_value());
  // The prefix is case-sensitive, so "Plugin:" does not make a plugin key.
  EXPECT_FALSE(split_plugin_key("Plugin:window|close").has_value());
}

}  // namespace
}  // namespace lumvex::shell
