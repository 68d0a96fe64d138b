/*
 * Checks the default menu's layout by flattening each level into strings, and parse_accelerator
 * through a table of accepted and refused texts. describe handles one level only, so the tests
 * step into each submenu with sub.
 */
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumvex::shell {
namespace {

// One line per item: "About", "-", "Submenu File", custom items as "id".
std::vector<std::string> describe(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const MenuItem& i : items) {
    if (const auto* s = std::get_if<Submenu>(&i.item)) {
      out.push_back("Submenu " + s->title);
    } else if (std::holds_alternative<Separator>(i.item)) {
      out.push_back("-");
    } else if (const auto* c = std::get_if<CustomItem>(&i.item)) {
      out.push_back("custom " + c->id);
    } else {
      // The enumerator's value is the index, so this table must follow the declaration order of
      // PredefinedItem, and a new enumerator needs its name here too.
      static const char* names[] = {"About",       "Services",  "Hide",       "HideOthers", "Quit",
                                    "CloseWindow", "Undo",      "Redo",       "Cut",        "Copy",
                                    "Paste",       "SelectAll", "Fullscreen", "Minimize",   "ToggleMaximized"};
      out.push_back(names[static_cast<int>(std::get<PredefinedItem>(i.item))]);
    }
  }
  return out;
}

// The result refers into m, so the menu must outlive it. A missing index or an item that is not a
// submenu throws, which fails the test.
const Submenu& sub(const Menu& m, std::size_t i) { return std::get<Submenu>(m.items.at(i).item); }

TEST(DefaultMenu, SubmenusAndItemsInOrder) {
  const Menu m = Builder::default_menu("Lumvex");
  using V = std::vector<std::string>;
  EXPECT_EQ(describe(m.items),
            (V{"Submenu Lumvex", "Submenu File", "Submenu Edit", "Submenu View", "Submenu Window", "Submenu Help"}));
  EXPECT_EQ(describe(sub(m, 0).items), (V{"About", "-", "Services", "-", "Hide", "HideOthers", "-", "Quit"}));
  EXPECT_EQ(describe(sub(m, 1).items), (V{"CloseWindow"}));
  EXPECT_EQ(describe(sub(m, 2).items), (V{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "SelectAll"}));
  EXPECT_EQ(describe(sub(m, 3).items), (V{"Fullscreen"}));
  EXPECT_EQ(describe(sub(m, 4).items), (V{"Minimize", "ToggleMaximized", "-", "CloseWindow"}));
  EXPECT_TRUE(sub(m, 5).items.empty());
}

TEST(DefaultMenu, ApplicationSubmenuIsTitledWithTheProductName) {
  // The menu is a temporary that lives until the comparison is done, so the reference from sub is
  // still valid there.
  EXPECT_EQ(sub(Builder::default_menu("Other Name"), 0).title, "Other Name");
}

// For a refused text only ok is compared; the flags and key in those rows are fillers.
struct AccelCase {
  const char* text;
  bool ok;
  bool primary, shift, alt;
  const char* key;
};

TEST(ParseAccelerator, Table) {
  // Accepted rows also pin the spelling of the key: "z" becomes "Z" and "pageup" becomes "PageUp".
  // Among the refused, "Ctrl+\xc3\xa9" has a two-byte key token, which is neither a single
  // printable ASCII character nor a known name.
  const AccelCase cases[] = {
      {"CmdOrCtrl+,", true, true, false, false, ","},
      {"cmdorctrl+,", true, true, false, false, ","},
      {"CommandOrControl+Shift+z", true, true, true, false, "Z"},
      {"Ctrl+Alt+F11", true, true, false, true, "F11"},
      {"Option+pageup", true, false, false, true, "PageUp"},
      {"Shift+Plus", true, false, true, false, "Plus"},
      {"F24", true, false, false, false, "F24"},
      {"a", true, false, false, false, "A"},
      {"", false, false, false, false, ""},
      {"CmdOrCtrl", false, false, false, false, ""},    // no key
      {"CmdOrCtrl+", false, false, false, false, ""},   // empty key
      {"CmdOrCtrl++", false, false, false, false, ""},  // plus is spelled Plus
      {"+,", false, false, false, false, ""},
      {"A+B", false, false, false, false, ""},             // two keys
      {",+Ctrl", false, false, false, false, ""},          // modifier after the key
      {"Ctrl+Control+A", false, false, false, false, ""},  // the primary twice
      {"Shift+Shift+A", false, false, false, false, ""},
      {"Super+A", false, false, false, false, ""},  // unknown modifier
      {"Ctrl+F25", false, false, false, false, ""},
      {"Ctrl+F0", false, false, false, false, ""},
      {"Ctrl+F01", false, false, false, false, ""},
      {"Ctrl+Banana", false, false, false, false, ""},
      {"Ctrl+ ", false, false, false, false, ""},         // space is spelled Space
      {"Ctrl+\xc3\xa9", false, false, false, false, ""},  // two bytes of one character
  };
  for (const AccelCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto a = parse_accelerator(c.text);
    // Asserted rather than expected, so a wrong verdict ends the test before a is dereferenced.
    ASSERT_EQ(a.has_value(), c.ok);
    if (!a) continue;
    EXPECT_EQ(a->primary, c.primary);
    EXPECT_EQ(a->shift, c.shift);
    EXPECT_EQ(a->alt, c.alt);
    EXPECT_EQ(a->key, c.key);
  }
}

}  // namespace
}  // namespace lumvex::shell
