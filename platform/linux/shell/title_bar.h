#pragma once

// The pure decisions behind the windows' look: whether the program draws
// its own title bar, which window buttons go to which end of it, and the
// style sheet that tells the page the accent colour and the room the
// buttons take. No GTK here, so all of it is tested headless.

#include <optional>
#include <string>
#include <string_view>

namespace lumvex::linux_shell {

struct TitleBarFacts {
  bool overlay_requested = false;   // the window's configuration asks for an overlaid title bar
  bool decorated = true;            // the window has decorations at all
  bool composited = false;          // the screen has a compositor (client-side shadows and edges work)
  bool client_side_allowed = true;  // the desktop does not force server-side decorations (GTK_CSD=0)
};

// True when the program draws the title bar over the page itself; false
// keeps the window manager's own decorations.
[[nodiscard]] bool draws_own_title_bar(const TitleBarFacts& facts);

// The window buttons at each end, in GTK's decoration-layout words
// ("minimize,maximize" / "close").
struct ButtonLayout {
  std::string start;
  std::string end;
  friend bool operator==(const ButtonLayout&, const ButtonLayout&) = default;
};

// Splits the desktop's gtk-decoration-layout ("close:minimize,maximize";
// no colon: all at the start) into the buttons this window shows: only
// minimize, maximize and close, each when the window allows it, each once.
[[nodiscard]] ButtonLayout split_decoration_layout(std::string_view layout, bool minimizable, bool maximizable,
                                                   bool closable);

// The room the window's own buttons take at the start and end of the top
// band, in CSS pixels; both zero where the window manager decorates.
struct WindowButtonRoom {
  int start = 0;
  int end = 0;
};

struct PageStyle {
  std::optional<std::string> accent;               // "#rrggbb"
  std::optional<WindowButtonRoom> window_buttons;  // for a window that asked for an overlaid title bar
};

// A user style sheet for the page: ":root { --accent: #3584e4 !important;
// --window-buttons-start: 0px; --window-buttons-end: 104px; }" with what is
// known; empty when nothing is. The accent must be "#" and six hex digits,
// else it is left out.
[[nodiscard]] std::string page_style_sheet(const PageStyle& style);

}  // namespace lumvex::linux_shell
