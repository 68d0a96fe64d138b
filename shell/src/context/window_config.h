#pragma once

// A window as the shell is to create it: the packaged window `main`, or a
// window the page asks for with plugin:webview|create_webview_window.
// Sizes and positions are logical points. Some settings are carried as data
// although GTK 3 has no counterpart (a material behind a transparent window,
// window buttons moved to a given point, a hidden title); the GTK shell
// ignores those. An overlaid title bar it draws itself where the desktop
// lets a program decorate its own window, and otherwise keeps the window
// manager's decorations.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/util/json_value.h"

namespace lumvex::shell {

enum class TitleBarStyle { Visible, Transparent, Overlay };

struct LogicalPoint {
  double x = 0;
  double y = 0;
};

// A material the desktop draws behind a transparent window, where it has
// such materials (GTK 3 has none).
struct WindowEffects {
  std::vector<std::string> effects;  // "sidebar"
  std::string state;                 // "followsWindowActiveState"
  std::optional<double> radius;
  std::optional<std::string> color;
};

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // a packaged page, relative; may carry a query ("index.html?window=settings")
  std::string title;               // empty: the shell's own default
  int width = 800;
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  std::optional<int> max_width;
  std::optional<int> max_height;
  std::optional<LogicalPoint> position;  // none: the shell places the window

  bool create_at_start = true;  // the shell creates it when the event loop is ready
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool centered = false;
  bool focused = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool drag_drop_enabled = true;  // false: file drags reach the page as ordinary web drag events

  // The title bar: Overlay puts it over the page, which then reaches the
  // window's top edge and keeps room for the window buttons.
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  std::optional<WindowEffects> window_effects;
  // Where the window buttons are moved to (the close button's left edge, the
  // height of their strip); desktops that place the buttons themselves, as
  // GTK does after the desktop's layout, ignore it.
  std::optional<LogicalPoint> traffic_light_position;
};

// The options of plugin:webview|create_webview_window as a window to
// create now (`create_at_start` false). Reads a JSON object
//   {"label": "settings", "url": "index.html?window=settings",
//    "title": "General", "width": 640, "height": 560, "resizable": false,
//    "minimizable": false, "maximizable": false, "center": true, "focus": true}
// or the same keys nested as {"label": …, "options": {…}} (the nested object
// wins for keys present in both). Further keys read when present: minWidth,
// minHeight, maxWidth, maxHeight, x, y, closable, visible, decorations,
// alwaysOnTop. Any other key (transparent, windowEffects, titleBarStyle, …)
// is ignored: a page-made window gets the shell's defaults for it. Absent
// keys keep the defaults above.
//
// Fails, with a text naming the key, when `label` is missing or not
// 1 to 64 characters of [A-Za-z0-9-_/:]; when `url` is not a relative path
// inside the packaged page (no scheme, no "//" authority, no ".." segment;
// absent means "index.html"), since a window never shows another origin;
// when a size is not a finite number from 1 to 16384 (rounded to whole
// points); or when a switch is not a boolean. JSON null counts as absent.
[[nodiscard]] std::expected<WindowConfig, std::string> window_config_from_webview_options(
    const json::Value& options);
[[nodiscard]] std::expected<WindowConfig, std::string> window_config_from_webview_options(
    std::string_view options_json);

}  // namespace lumvex::shell
