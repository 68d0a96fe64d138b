#pragma once

// The application menu as a Linux user knows it. The menu model names an
// application submenu after the program (About, the program's own items,
// Quit, and items other systems keep there); a GNOME application with a
// menubar has no such menu and puts those items under File, Edit and Help.
// Labels carry GTK's access keys ("_File"). No GTK here, so all of it is
// tested headless.

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace lumvex::linux_shell {

// The menubar for `model`: when its first item is a submenu titled
// `product_name` (the application submenu), that submenu goes and its items
// are placed: About at the top of Help, Quit at the end of File, the
// program's own items (Settings…) at the end of Edit, Hide (every window
// minimised) in Window after Minimize; Services and Hide Others have no place
// here and go. File, Edit and Help are made when missing (File and Edit
// first, Help last). Every other submenu keeps its place and items. Every
// title and the text of every item of the program's own gets an access key:
// the usual one of a known title ("_File"), else the first letter not taken
// by another entry of the same menu; an underscore in a text is kept as a
// literal one.
[[nodiscard]] shell::Menu linux_menubar(const shell::Menu& model, std::string_view product_name);

// The label, with its access key, of a predefined item in this menubar
// ("_Quit", "_About Lumvex"); nothing for an item that has no place here.
[[nodiscard]] std::optional<std::string> predefined_label(shell::PredefinedItem item, std::string_view product_name);

// `text` with an access key at the first letter or digit whose lower case is
// not in `taken` (preferring the start of a word), which then takes it;
// no key when every one is taken. The model's texts are plain, so every
// underscore in them is a literal one and is doubled.
[[nodiscard]] std::string with_access_key(std::string_view text, std::string& taken);

}  // namespace lumvex::linux_shell
