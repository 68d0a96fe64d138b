#pragma once

// Menu helpers shared by every shell: the accelerator reader. The menu model
// itself (Menu, MenuItem, Accelerator) and Builder::default_menu are in
// shell.h.

#include <optional>
#include <string_view>

#include "shell/shell.h"

namespace lumvex::shell {

// Reads an accelerator text: modifiers and one key joined by "+", for
// example "CmdOrCtrl+,", "Shift+CmdOrCtrl+Z", "Alt+F4". Modifiers, in any
// letter case: CmdOrCtrl, CommandOrControl, Cmd, Command, Ctrl, Control
// (all the primary modifier: Command on macOS, Control elsewhere), Shift,
// Alt, Option. The key is one character (a letter is kept in upper case) or
// a name: F1..F24, Space, Tab, Enter, Escape, Backspace, Delete, Insert,
// Home, End, PageUp, PageDown, Up, Down, Left, Right, Plus. Answers nothing
// for a text without a key, with two keys, with an unknown modifier or key,
// or with a modifier given twice.
[[nodiscard]] std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace lumvex::shell
