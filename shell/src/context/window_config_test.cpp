/*
 * Drives window_config_from_webview_options from JSON text, and in the last test from a built
 * json::Value, through accepted forms, defaults, refusals and page paths. Refusals are checked by
 * the key quoted in the error text, so the backticks that the error texts put around a key are
 * part of what is tested.
 */
#include "shell/context/window_config.h"

#include <gtest/gtest.h>

namespace lumvex::shell {
namespace {

TEST(WebviewWindowOptions, TheSettingsWindowThePageAsksFor) {
  // The three forms differ only in where the keys stand: all outside, label outside with the rest
  // nested, or all nested. They must give the same config, which shows that both passes write to
  // one result.
  const char* forms[] = {
      R"({"label": "settings", "url": "index.html?window=settings", "title": "General", "width": 640,
          "height": 560, "resizable": false, "minimizable": false, "maximizable": false, "center": true,
          "focus": true})",
      R"({"label": "settings", "options": {"url": "index.html?window=settings", "title": "General",
          "width": 640, "height": 560, "resizable": false, "minimizable": false, "maximizable": false,
          "center": true, "focus": true}})",
      // As the page's bridge sends it.
      R"({"options": {"label": "settings", "url": "index.html?window=settings", "title": "General",
          "width": 640, "height": 560, "resizable": false, "minimizable": false, "maximizable": false,
          "center": true, "focus": true}})",
  };
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    auto config = window_config_from_webview_options(std::string_view(form));
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->label, "settings");
    EXPECT_EQ(config->url, "index.html?window=settings");
    EXPECT_EQ(config->title, "General");
    EXPECT_EQ(config->width, 640);
    EXPECT_EQ(config->height, 560);
    EXPECT_FALSE(config->resizable);
    EXPECT_FALSE(config->minimizable);
    EXPECT_FALSE(config->maximizable);
    EXPECT_TRUE(config->centered);
    EXPECT_TRUE(config->focused);
    // The struct defaults to true; a window asked for by a page is to be created at once, so the
    // conversion turns it off.
    EXPECT_FALSE(config->create_at_start);
    // Everything else is the shell's default: an opaque window with a
    // normal title bar that keeps the shell's file-drop handling.
    EXPECT_TRUE(config->closable && config->decorations && config->visible);
    EXPECT_FALSE(config->transparent);
    EXPECT_TRUE(config->drag_drop_enabled);
    EXPECT_EQ(config->title_bar_style, TitleBarStyle::Visible);
    EXPECT_FALSE(config->hidden_title);
    EXPECT_FALSE(config->window_effects || config->traffic_light_position);
    EXPECT_FALSE(config->min_width || config->min_height || config->position);
  }
}

// The look keys in the first input are never looked up, so even their types don't matter and the
// defaults stay. The null title counts as absent and leaves the empty default.
TEST(WebviewWindowOptions, DefaultsAndTheMacOnlyLookIgnored) {
  auto config = window_config_from_webview_options(std::string_view(
      R"({"label": "w", "transparent": true, "titleBarStyle": "Overlay", "hiddenTitle": true,
          "dragDropEnabled": false, "windowEffects": {"effects": ["sidebar"]}, "title": null})"));
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(config->url, "index.html");
  EXPECT_EQ(config->title, "");
  EXPECT_EQ(config->width, 800);
  EXPECT_EQ(config->height, 600);
  EXPECT_TRUE(config->resizable && config->minimizable && config->maximizable && config->focused);
  EXPECT_FALSE(config->centered);
  EXPECT_FALSE(config->transparent);
  EXPECT_TRUE(config->drag_drop_enabled);
  EXPECT_EQ(config->title_bar_style, TitleBarStyle::Visible);

  // Sizes are rounded, 640.6 to 641, while coordinates stay doubles, so y keeps its 20.5.
  config = window_config_from_webview_options(
      std::string_view(R"({"label": "w", "width": 640.6, "minWidth": 300, "x": 10, "y": 20.5})"));
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(config->width, 641);
  EXPECT_EQ(config->min_width, std::optional<int>(300));
  ASSERT_TRUE(config->position.has_value());
  EXPECT_EQ(config->position->y, 20.5);
}

// Each case breaks one rule, and the error must quote the key at fault. That isn't always a key in
// the input: {"x": 5} names y, the missing half of the pair, and {} names label.
TEST(WebviewWindowOptions, RefusedOptionsNameTheirKey) {
  struct Case {
    const char* json;
    const char* key;
  };
  // The raw strings leave escapes to the JSON parser, so "a\\b" reaches the url check with a
  // single backslash.
  const Case cases[] = {
      {R"({})", "label"},
      {R"({"label": ""})", "label"},
      {R"({"label": "a b"})", "label"},
      {R"({"label": 3})", "label"},
      {R"({"label": "w", "url": "https://evil.example/"})", "url"},
      {R"({"label": "w", "url": "javascript:void 0"})", "url"},
      {R"({"label": "w", "url": "file:///etc/passwd"})", "url"},
      {R"({"label": "w", "url": "//evil.example/x"})", "url"},
      {R"({"label": "w", "url": "../secret"})", "url"},
      {R"({"label": "w", "url": "a/../../b"})", "url"},
      {R"({"label": "w", "url": "a\\b"})", "url"},
      {R"({"label": "w", "url": ""})", "url"},
      {R"({"label": "w", "width": 0})", "width"},
      {R"({"label": "w", "width": -5})", "width"},
      {R"({"label": "w", "height": 1e9})", "height"},
      {R"({"label": "w", "height": "560"})", "height"},
      {R"({"label": "w", "resizable": "no"})", "resizable"},
      {R"({"label": "w", "center": 1})", "center"},
      {R"({"label": "w", "x": 5})", "y"},
      {R"({"label": "w", "options": []})", "options"},
      // A key given twice is refused rather than the last one taken.
      {R"({"label": "w", "label": "main"})", "label"},
      {R"({"label": "w", "options": {"url": "index.html", "url": "https://evil.example/"}})", "url"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto config = window_config_from_webview_options(std::string_view(c.json));
    ASSERT_FALSE(config.has_value());
    EXPECT_NE(config.error().find(std::string("`") + c.key + "`"), std::string::npos) << config.error();
  }
  // These two fail before any key is read, so only the failure is checked: "[1]" parses but is not
  // an object, and "{" does not parse.
  EXPECT_FALSE(window_config_from_webview_options(std::string_view("[1]")).has_value());
  EXPECT_FALSE(window_config_from_webview_options(std::string_view("{")).has_value());
}

TEST(WebviewWindowOptions, PagePathsThatStayInsideThePackage) {
  // The edges of the url rules: a single leading slash only makes an empty first segment, and a
  // colon is no scheme once a "/" or "?" comes before it, as in "a/b:c?x=1:2".
  for (const char* url : {"index.html", "/index.html", "index.html?window=settings", "a/b.html#x", "a/b:c?x=1:2"}) {
    SCOPED_TRACE(url);
    const auto options = json::Value::object({{"label", json::Value::string("w")}, {"url", json::Value::string(url)}});
    EXPECT_TRUE(window_config_from_webview_options(options).has_value());
  }
}

}  // namespace
}  // namespace lumvex::shell
