/*
 * Builds the application menu and reacts to its Settings item. build_menu passes the default menu
 * through with_settings_item, and the id given to the item there is the constant that
 * handle_menu_event compares with.
 */
#include "app/lib/menu.h"

#include <string>

#include "shell/context/app_context.h"
#include "shell/menu.h"

namespace lumvex_app_lib {

namespace shell = lumvex::shell;

std::expected<shell::Menu, shell::ShellError> with_settings_item(shell::Menu menu) {
  // Checked first because front() on an empty list is undefined.
  if (menu.items.empty()) return menu;
  auto* app_menu = std::get_if<shell::Submenu>(&menu.items.front().item);
  if (app_menu == nullptr) return menu;
  // Inserting at index 2 needs at least two items before it.
  if (app_menu->items.size() < 2) {
    return std::unexpected(shell::ShellError{"the application submenu has " + std::to_string(app_menu->items.size()) +
                                             " items; the Settings item goes at position 2"});
  }
  shell::CustomItem settings;
  settings.id = std::string(kSettingsItemId);
  settings.text = std::string(kSettingsItemText);
  settings.enabled = true;
  settings.accelerator = shell::parse_accelerator(kSettingsAccelerator);
  auto& items = app_menu->items;
  // With About and a separator in front, Settings lands at 2, its separator at 3, and the item
  // formerly at 2 moves to 4.
  items.insert(items.begin() + 2, shell::MenuItem{std::move(settings)});
  items.insert(items.begin() + 3, shell::MenuItem{shell::Separator{}});
  return menu;
}

std::expected<shell::Menu, shell::ShellError> build_menu(shell::AppHandle& app) {
  auto identity = app.state<shell::Identity>();
  if (!identity) return std::unexpected(shell::ShellError{"the shell registered no application identity"});
  return with_settings_item(shell::Builder::default_menu(identity->product_name));
}

void handle_menu_event(shell::AppHandle& app, const shell::MenuEvent& event) {
  if (event.id != kSettingsItemId) return;
  (void)app.emit_to("main", kOpenSettingsEvent, "null");
}

}  // namespace lumvex_app_lib
