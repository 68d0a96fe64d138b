/*
 * Checks linux_menubar, predefined_label and with_access_key without a display, by comparing plain
 * text. A model is built by hand or from the default menu, laid out, and turned by the describe
 * overloads into one string per menubar entry, so a wrong place, order or access key shows as a
 * text difference. The key picker also gets a table of its own, where the keys already taken are
 * part of the input.
 */
#include "platform/linux/shell/menu_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/menu.h"

namespace lumvex::linux_shell {
namespace {

using V = std::vector<std::string>;

// One line per entry: a submenu as "<title>: entry | entry | …", a
// predefined item by its label here, "-" for a separator, the program's own
// items by their text.
std::string describe(const shell::MenuItem& i, std::string_view product) {
  // Submenus recurse through the same function, so nested ones print inside their parent's line;
  // an empty one prints as its title and colon alone.
  if (const auto* s = std::get_if<shell::Submenu>(&i.item)) {
    std::string out = s->title + ":";
    for (const shell::MenuItem& e : s->items) out += " " + describe(e, product) + " |";
    return out;
  }
  if (std::holds_alternative<shell::Separator>(i.item)) return "-";
  if (const auto* c = std::get_if<shell::CustomItem>(&i.item)) return c->text;
  // Any alternative but a predefined item would make std::get throw here. "(none)" keeps an item
  // without a label visible in the output.
  return predefined_label(std::get<shell::PredefinedItem>(i.item), product).value_or("(none)");
}

V describe(const shell::Menu& m) {
  V out;
  for (const shell::MenuItem& i : m.items) out.push_back(describe(i, "Lumvex"));
  return out;
}

shell::Menu with_settings(shell::Menu menu) {
  shell::CustomItem settings{"settings", "Settings\u2026", true, shell::parse_accelerator("CmdOrCtrl+,")};
  auto& app = std::get<shell::Submenu>(menu.items.front().item).items;
  // The first item must be a submenu with at least two entries. Settings goes to index 2 and its
  // separator to index 3, the slot right behind it.
  app.insert(app.begin() + 2, shell::MenuItem{settings});
  app.insert(app.begin() + 3, shell::MenuItem{shell::Separator{}});
  return menu;
}

TEST(LinuxMenubar, TheProgramsMenuIsPlacedAsGnomeApplicationsPlaceIt) {
  const shell::Menu bar = linux_menubar(with_settings(shell::Builder::default_menu("Lumvex")), "Lumvex");
  EXPECT_EQ(describe(bar), (V{
                               "_File: _Close Window | - | _Quit |",
                               "_Edit: _Undo | _Redo | - | Cu_t | _Copy | _Paste | Select _All | - | _Settings\u2026 |",
                               "_View: _Fullscreen |",
                               "_Window: Mi_nimize | Minimize A_ll Windows | _Maximize | - | _Close Window |",
                               "_Help: _About Lumvex |",
                           }));
  // Settings… keeps its id and shortcut.
  const auto& edit = std::get<shell::Submenu>(bar.items[1].item);
  const auto& settings = std::get<shell::CustomItem>(edit.items.back().item);
  EXPECT_EQ(settings.id, "settings");
  // ASSERT rather than EXPECT, since the next lines dereference the optional.
  ASSERT_TRUE(settings.accelerator);
  EXPECT_TRUE(settings.accelerator->primary);
  EXPECT_EQ(settings.accelerator->key, ",");
}

TEST(LinuxMenubar, MissingMenusAreMadeAndOtherMenusKeepTheirPlace) {
  using P = shell::PredefinedItem;
  shell::Menu model{{
      shell::MenuItem{shell::Submenu{"Lumvex", {{P::About}, {shell::Separator{}}, {P::Quit}}}},
      shell::MenuItem{shell::Submenu{"Fonts",
                                     {{shell::CustomItem{"a", "Activate", true, std::nullopt}},
                                      {shell::CustomItem{"b", "All_Off", true, std::nullopt}}}}},
  }};
  // "Fonts" gets its key on "o" because File holds "f". In "All_Off" the "a" belongs to Activate,
  // so the key falls on "O": the first two of the three underscores are the literal one doubled,
  // the third marks the key.
  EXPECT_EQ(describe(linux_menubar(model, "Lumvex")),
            (V{"_File: _Quit |", "_Edit:", "F_onts: _Activate | All___Off |", "_Help: _About Lumvex |"}));
  // A first submenu of another title is no application submenu.
  shell::Menu plain{{shell::MenuItem{shell::Submenu{"File", {{P::Quit}}}}}};
  // File is neither taken apart nor joined by Edit and Help; it just gets its key.
  EXPECT_EQ(describe(linux_menubar(plain, "Lumvex")), (V{"_File: _Quit |"}));
  EXPECT_TRUE(linux_menubar(shell::Menu{}, "Lumvex").items.empty());
}

TEST(WithAccessKey, Table) {
  const struct {
    const char* text;
    std::string taken;
    const char* want;
  } table[] = {
      {"Settings\u2026", "", "_Settings\u2026"},
      {"Show Info", "s", "Show _Info"},    // word starts first
      {"Show Info", "si", "S_how Info"},   // then any letter
      {"Sort", "sort", "Sort"},            // nothing free: no key
      {"snake_case", "", "_snake__case"},  // a literal underscore is kept
      {"_Own Key", "o", "__Own _Key"},     // underscores in the model's texts are literal
      {"2 Columns", "", "_2 Columns"},
      {"\u2026", "", "\u2026"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.text);
    // with_access_key adds the key it picks to its second argument, and the table is const, so
    // each row works on a copy.
    std::string taken = c.taken;
    EXPECT_EQ(with_access_key(c.text, taken), c.want);
  }
  std::string taken;
  EXPECT_EQ(with_access_key("Copy", taken), "_Copy");
  EXPECT_EQ(with_access_key("Cut", taken), "C_ut");  // the second entry gets another key
  EXPECT_EQ(taken, "cu");
}

TEST(PredefinedLabel, ServicesAndHideOthersHaveNoPlace) {
  EXPECT_EQ(predefined_label(shell::PredefinedItem::Services, "Lumvex"), std::nullopt);
  EXPECT_EQ(predefined_label(shell::PredefinedItem::HideOthers, "Lumvex"), std::nullopt);
  EXPECT_EQ(predefined_label(shell::PredefinedItem::About, "Other"), "_About Other");
}

}  // namespace
}  // namespace lumvex::linux_shell
