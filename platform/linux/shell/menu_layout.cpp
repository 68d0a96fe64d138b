/*
 * Rearranges a menu model whose first menu is named after the product into a Linux menu bar, then
 * gives the entries access keys. linux_menubar works on a copy: it spreads that first menu over
 * File, Edit, Help and Window, and calls mark last. mark writes underscores into titles, so every
 * lookup by plain title has to come before it. Keys are tracked per menu in a string of lower-case
 * characters that with_access_key reads and extends.
 */
#include "platform/linux/shell/menu_layout.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace lumvex::linux_shell {

namespace {

using shell::Menu;
using shell::MenuItem;
using shell::PredefinedItem;
using shell::Separator;
using shell::Submenu;

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The access key of a label already marked: the character after a single "_".
std::optional<char> marked_key(std::string_view label) {
  // A doubled underscore is a literal one and is skipped as a pair: "a__b_c" yields c. An
  // underscore at the very end marks nothing.
  for (std::size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '_') continue;
    if (label[i + 1] == '_') {
      ++i;
      continue;
    }
    return lower(label[i + 1]);
  }
  return std::nullopt;
}

// A usual top-level title and its fixed label. The label must begin with the underscore, since
// mark takes the character after it as the key.
struct KnownTitle {
  const char* title;
  const char* label;
};
constexpr KnownTitle kKnownTitles[] = {
    {"File", "_File"}, {"Edit", "_Edit"}, {"View", "_View"}, {"Window", "_Window"}, {"Help", "_Help"},
};

// The pointer leads into the vector, so inserting or erasing items makes it stale; callers look
// the menu up again after such changes.
Submenu* find(std::vector<MenuItem>& items, std::string_view title) {
  for (MenuItem& i : items) {
    if (auto* s = std::get_if<Submenu>(&i.item); s != nullptr && s->title == title) return s;
  }
  return nullptr;
}

void append_group(std::vector<MenuItem>& items, std::vector<MenuItem> group) {
  // An empty group adds no separator either, so no menu ends in a dangling line.
  if (group.empty()) return;
  if (!items.empty()) items.push_back(MenuItem{Separator{}});
  for (MenuItem& i : group) items.push_back(std::move(i));
}

// Access keys for one menu's entries, the fixed ones first so that the
// generated ones keep clear of them; submenus in turn.
void mark(std::vector<MenuItem>& items, std::string_view product_name, bool top_level) {
  // Local to this call, so a key may be used again in another menu or submenu.
  std::string taken;
  for (const MenuItem& i : items) {
    if (const auto* p = std::get_if<PredefinedItem>(&i.item)) {
      if (auto label = predefined_label(*p, product_name)) {
        if (auto key = marked_key(*label)) taken += *key;
      }
    } else if (const auto* s = std::get_if<Submenu>(&i.item); s != nullptr && top_level) {
      for (const KnownTitle& k : kKnownTitles) {
        if (s->title == k.title) taken += lower(k.label[1]);
      }
    }
  }
  for (MenuItem& i : items) {
    if (auto* s = std::get_if<Submenu>(&i.item)) {
      const KnownTitle* known = nullptr;
      for (const KnownTitle& k : kKnownTitles) {
        if (top_level && s->title == k.title) known = &k;
      }
      // Known titles keep their fixed label at the top level only. Beside File, a top-level
      // "Format" finds f reserved and becomes "F_ormat".
      s->title = known != nullptr ? std::string(known->label) : with_access_key(s->title, taken);
      mark(s->items, product_name, false);
    } else if (auto* c = std::get_if<shell::CustomItem>(&i.item)) {
      c->text = with_access_key(c->text, taken);
    }
  }
}

}  // namespace

std::optional<std::string> predefined_label(PredefinedItem item, std::string_view product_name) {
  switch (item) {
    case PredefinedItem::About: return "_About " + std::string(product_name);
    case PredefinedItem::Quit: return "_Quit";
    case PredefinedItem::CloseWindow: return "_Close Window";
    case PredefinedItem::Undo: return "_Undo";
    case PredefinedItem::Redo: return "_Redo";
    case PredefinedItem::Cut: return "Cu_t";
    case PredefinedItem::Copy: return "_Copy";
    case PredefinedItem::Paste: return "_Paste";
    case PredefinedItem::SelectAll: return "Select _All";
    case PredefinedItem::Fullscreen: return "_Fullscreen";
    case PredefinedItem::Minimize: return "Mi_nimize";
    case PredefinedItem::ToggleMaximized: return "_Maximize";
    case PredefinedItem::Hide: return "Minimize A_ll Windows";
    case PredefinedItem::Services:
    case PredefinedItem::HideOthers: return std::nullopt;
  }
  return std::nullopt;
}

// Tries the starts of words first, then any letter or digit. With f taken, "Find File" has no free
// word start, so the second pass picks i and gives "F_ind File". If every candidate is taken, the
// text comes back without a key and `taken` is unchanged.
std::string with_access_key(std::string_view text, std::string& taken) {
  std::string escaped;
  std::optional<std::size_t> key;  // index into `text`
  for (int pass = 0; pass < 2 && !key; ++pass) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool word_start = i == 0 || !alnum(text[i - 1]);
      if (!alnum(text[i]) || (pass == 0 && !word_start)) continue;
      if (taken.find(lower(text[i])) != std::string::npos) continue;
      key = i;
      break;
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (key && i == *key) escaped += '_';
    escaped += text[i];
    // Doubled so that GTK shows an underscore of the text instead of reading it as a mark.
    if (text[i] == '_') escaped += '_';
  }
  if (key) taken += lower(text[*key]);
  return escaped;
}

Menu linux_menubar(const Menu& model, std::string_view product_name) {
  Menu out = model;
  auto& top = out.items;
  if (!top.empty()) {
    const auto* app = std::get_if<Submenu>(&top.front().item);
    if (app != nullptr && app->title == product_name) {
      std::vector<MenuItem> about, quit, own, hide;
      // Copies the entries out, as erasing the menu below destroys them. Its separators and other
      // predefined items are not carried over.
      for (const MenuItem& i : app->items) {
        if (const auto* p = std::get_if<PredefinedItem>(&i.item)) {
          if (*p == PredefinedItem::About) about.push_back(i);
          if (*p == PredefinedItem::Quit) quit.push_back(i);
          if (*p == PredefinedItem::Hide) hide.push_back(i);
        } else if (std::holds_alternative<shell::CustomItem>(i.item) || std::holds_alternative<Submenu>(i.item)) {
          own.push_back(i);
        }
      }
      top.erase(top.begin());
      if (find(top, "File") == nullptr) top.insert(top.begin(), MenuItem{Submenu{"File", {}}});
      if (find(top, "Edit") == nullptr) {
        // The search cannot fail: File was inserted just above if it was missing. Edit goes right
        // after it.
        auto file = std::ranges::find_if(top, [](const MenuItem& i) {
          const auto* s = std::get_if<Submenu>(&i.item);
          return s != nullptr && s->title == "File";
        });
        top.insert(file + 1, MenuItem{Submenu{"Edit", {}}});
      }
      if (!about.empty() && find(top, "Help") == nullptr) top.push_back(MenuItem{Submenu{"Help", {}}});
      append_group(find(top, "File")->items, std::move(quit));
      append_group(find(top, "Edit")->items, std::move(own));
      if (Submenu* help = find(top, "Help"); help != nullptr && !about.empty()) {
        // About goes first, with the entries Help already had after a separator.
        std::vector<MenuItem> rest = std::move(help->items);
        help->items = std::move(about);
        append_group(help->items, std::move(rest));
      }
      if (Submenu* window = find(top, "Window"); window != nullptr && !hide.empty()) {
        auto minimize = std::ranges::find_if(window->items, [](const MenuItem& i) {
          const auto* p = std::get_if<PredefinedItem>(&i.item);
          return p != nullptr && *p == PredefinedItem::Minimize;
        });
        // Goes right after Minimize, or to the top of the menu when there is none. Without a
        // Window menu the item is left out.
        window->items.insert(minimize == window->items.end() ? window->items.begin() : minimize + 1, hide.front());
      }
    }
  }
  mark(top, product_name, true);
  return out;
}

}  // namespace lumvex::linux_shell
