#pragma once

// The application menu: the shell's default menu with the program's one item
// of its own, "Settings…", and what choosing it does. The menu is the
// platform-neutral model; each shell places the application submenu's items
// where its desktop keeps them (the Linux shell: Settings… under Edit).

#include <expected>
#include <string_view>

#include "shell/shell.h"

namespace lumvex_app_lib {

inline constexpr std::string_view kSettingsItemId = "settings";
inline constexpr std::string_view kSettingsItemText = "Settings\u2026";
inline constexpr std::string_view kSettingsAccelerator = "CmdOrCtrl+,";
inline constexpr std::string_view kOpenSettingsEvent = "lumvex://open-settings";

// The default menu for the product name the shell registered (a
// lumvex::shell::Identity state), with "Settings…" inserted at index 2 and a
// separator at index 3 of its first submenu. A menu whose first item is not
// a submenu is answered unchanged. Fails when no identity is registered or
// the first submenu is too short to take the item.
[[nodiscard]] std::expected<lumvex::shell::Menu, lumvex::shell::ShellError> build_menu(lumvex::shell::AppHandle& app);

// Inserts the settings item and its separator into `menu` as build_menu does.
[[nodiscard]] std::expected<lumvex::shell::Menu, lumvex::shell::ShellError> with_settings_item(
    lumvex::shell::Menu menu);

// "settings" sends "lumvex://open-settings" with payload null to the window
// `main`; a failure to send (no such window) is dropped. Other ids do
// nothing.
void handle_menu_event(lumvex::shell::AppHandle& app, const lumvex::shell::MenuEvent& event);

}  // namespace lumvex_app_lib
