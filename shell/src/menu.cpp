/*
 * Builds the default menu as nested submenus of predefined items, and reads accelerator texts into
 * modifier flags plus one key. parse_accelerator cuts the text at each "+", tries each token as a
 * modifier and then hands it to read_key, which returns the key's one canonical spelling.
 */
#include "shell/menu.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace lumvex::shell {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which bytes above 0x7f would be where char is signed.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

MenuItem item(PredefinedItem p) { return MenuItem{p}; }
MenuItem separator() { return MenuItem{Separator{}}; }
MenuItem submenu(std::string title, std::vector<MenuItem> items) {
  return MenuItem{Submenu{std::move(title), std::move(items)}};
}

// Named keys in their one spelling; matched without regard to letter case.
constexpr std::array kNamedKeys = {
    "Space", "Tab",    "Enter",    "Escape", "Backspace", "Delete", "Insert", "Home",
    "End",   "PageUp", "PageDown", "Up",     "Down",      "Left",   "Right",  "Plus",
};

std::optional<std::string> read_key(std::string_view token) {
  if (token.size() == 1) {
    const auto c = static_cast<unsigned char>(token[0]);
    if (c < 0x21 || c > 0x7e) return std::nullopt;  // printable ASCII only
    return std::string(1, static_cast<char>(std::toupper(c)));
  }
  const std::string l = lower(token);
  // The table's spelling is returned, not the caller's: "pageup" gives "PageUp".
  for (const char* name : kNamedKeys) {
    if (lower(name) == l) return std::string(name);
  }
  // At most two digits follow the "f", so n stays below 100 and can't overflow. A lone "f" was
  // already taken as a letter key above.
  if (l.size() >= 2 && l.size() <= 3 && l[0] == 'f') {
    int n = 0;
    for (char c : l.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    // "f11" gives "F11"; "f0" and "f01" fail on the leading zero, and "f25" on the range.
    if (l[1] != '0' && n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return std::nullopt;
}

}  // namespace

Menu Builder::default_menu(std::string_view product_name) {
  using P = PredefinedItem;
  Menu menu;
  menu.items.push_back(
      submenu(std::string(product_name), {item(P::About), separator(), item(P::Services), separator(), item(P::Hide),
                                          item(P::HideOthers), separator(), item(P::Quit)}));
  menu.items.push_back(submenu("File", {item(P::CloseWindow)}));
  menu.items.push_back(submenu("Edit", {item(P::Undo), item(P::Redo), separator(), item(P::Cut), item(P::Copy),
                                        item(P::Paste), item(P::SelectAll)}));
  menu.items.push_back(submenu("View", {item(P::Fullscreen)}));
  menu.items.push_back(
      submenu("Window", {item(P::Minimize), item(P::ToggleMaximized), separator(), item(P::CloseWindow)}));
  menu.items.push_back(submenu("Help", {}));
  return menu;
}

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  bool have_key = false;
  bool alt_seen = false;
  std::size_t start = 0;
  // The inclusive bound makes a trailing "+" yield one more, empty token. In "CmdOrCtrl+" the plus
  // is at 9, start becomes 10, equal to the size, and the empty token is refused; so is an empty
  // text.
  while (start <= text.size()) {
    // "+" alone as the last token is the plus key ("Ctrl++" is not read:
    // the key is spelled "Plus").
    std::size_t end = text.find('+', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view token = text.substr(start, end - start);
    if (token.empty()) return std::nullopt;
    if (have_key) return std::nullopt;  // a second key, or a modifier after the key
    const std::string l = lower(token);
    if (l == "cmdorctrl" || l == "commandorcontrol" || l == "cmd" || l == "command" || l == "ctrl" || l == "control") {
      // All spellings share one flag, so "Ctrl+Control+A" counts as the primary given twice.
      if (out.primary) return std::nullopt;
      out.primary = true;
    } else if (l == "shift") {
      if (out.shift) return std::nullopt;
      out.shift = true;
    } else if (l == "alt" || l == "option") {
      if (alt_seen) return std::nullopt;
      alt_seen = out.alt = true;
    } else if (auto key = read_key(token)) {
      out.key = std::move(*key);
      have_key = true;
    } else {
      return std::nullopt;
    }
    start = end + 1;
  }
  if (!have_key) return std::nullopt;
  return out;
}

}  // namespace lumvex::shell
