/*
 * Checks the application menu from its construction to the event that choosing Settings sends,
 * using a test application handle. Submenus are flattened into lists of short strings by describe,
 * so that a whole submenu can be compared at once and a mismatch prints readably. The last test
 * repeats the path through the builder's own menu factory and listener, to show that they are
 * wired up.
 */
#include "app/lib/menu.h"

#include <gtest/gtest.h>

#include "app/lib/builder.h"
#include "shell/context/app_context.h"
#include "shell/testing/test_app.h"

namespace lumvex_app_lib {
namespace {

namespace shell = lumvex::shell;
using shell::testkit::EmittedEvent;
using shell::testkit::TestAppHandle;

std::shared_ptr<shell::Identity> identity() {
  return std::make_shared<shell::Identity>(shell::Identity{"Lumvex", "1.0.0", "com.kirnalab.lumvex.direct"});
}

// One line per item of a submenu: predefined items by number, "-" for a
// separator, "custom <id>" for the program's own.
std::vector<std::string> describe(const shell::Submenu& s) {
  std::vector<std::string> out;
  for (const shell::MenuItem& i : s.items) {
    if (std::holds_alternative<shell::Separator>(i.item)) {
      out.push_back("-");
    } else if (const auto* c = std::get_if<shell::CustomItem>(&i.item)) {
      out.push_back("custom " + c->id);
    } else if (const auto* p = std::get_if<shell::PredefinedItem>(&i.item)) {
      out.push_back("predefined " + std::to_string(static_cast<int>(*p)));
    } else {
      out.push_back("submenu");
    }
  }
  return out;
}

// Must format exactly as the predefined branch of describe does, since the expected lists mix
// both.
std::string item(shell::PredefinedItem p) { return "predefined " + std::to_string(static_cast<int>(p)); }

TEST(BuildMenu, SettingsAtTwoAndSeparatorAtThreeOfTheApplicationSubmenu) {
  TestAppHandle app;
  // build_menu looks the identity up in the handle, so it has to be registered first.
  ASSERT_TRUE(app.manage(identity()));
  auto menu = build_menu(app);
  ASSERT_TRUE(menu) << menu.error().message;
  // Stops the test here on a wrong count, because the code below indexes items 0 to 5.
  ASSERT_EQ(menu->items.size(), 6u);
  const auto& first = std::get<shell::Submenu>(menu->items[0].item);
  EXPECT_EQ(first.title, "Lumvex");
  using P = shell::PredefinedItem;
  // Ten entries: the eight default ones, with the Settings item and its separator pushed in after
  // the first two.
  EXPECT_EQ(describe(first),
            (std::vector<std::string>{item(P::About), "-", "custom settings", "-", item(P::Services), "-", item(P::Hide),
                                      item(P::HideOthers), "-", item(P::Quit)}));
  const auto& settings = std::get<shell::CustomItem>(first.items[2].item);
  EXPECT_EQ(settings.text, "Settings\u2026");
  // The size counts UTF-8 bytes: 8 for the letters and 3 for the ellipsis character.
  EXPECT_EQ(settings.text.size(), 11u);
  EXPECT_TRUE(settings.enabled);
  ASSERT_TRUE(settings.accelerator);
  // CmdOrCtrl is parsed into the primary flag, and the comma after the plus sign becomes the key.
  EXPECT_TRUE(settings.accelerator->primary);
  EXPECT_FALSE(settings.accelerator->shift);
  EXPECT_FALSE(settings.accelerator->alt);
  EXPECT_EQ(settings.accelerator->key, ",");
  // The other submenus are the default ones, untouched.
  const shell::Menu plain = shell::Builder::default_menu("Lumvex");
  // Starts at 1 because submenu 0 is the one that was changed.
  for (std::size_t i = 1; i < 6; ++i) {
    EXPECT_EQ(describe(std::get<shell::Submenu>(menu->items[i].item)),
              describe(std::get<shell::Submenu>(plain.items[i].item)));
  }
}

TEST(BuildMenu, MenusWithoutAnApplicationSubmenu) {
  // An empty menu is a success, not an error, and comes back empty.
  EXPECT_TRUE(with_settings_item(shell::Menu{})->items.empty());
  // The first item is not a submenu, so the menu must come back with its single item.
  shell::Menu flat{{shell::MenuItem{shell::PredefinedItem::Quit}}};
  auto same = with_settings_item(flat);
  ASSERT_TRUE(same);
  ASSERT_EQ(same->items.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<shell::PredefinedItem>(same->items[0].item));
  // One item is below the minimum of two, so this is an error and not an unchanged menu.
  shell::Menu short_menu{{shell::MenuItem{shell::Submenu{"App", {shell::MenuItem{shell::PredefinedItem::Quit}}}}}};
  EXPECT_FALSE(with_settings_item(short_menu));
  // Without an identity there is no product name to build the default menu from.
  TestAppHandle no_identity;
  EXPECT_FALSE(build_menu(no_identity));
}

TEST(HandleMenuEvent, SettingsSendsOneOpenSettingsToMainOthersNothing) {
  TestAppHandle app;
  handle_menu_event(app, shell::MenuEvent{"settings"});
  EXPECT_EQ(app.events(),
            (std::vector<EmittedEvent>{{std::string("main"), "lumvex://open-settings", "null"}}));
  // Near misses on the id: other case, trailing space, missing letter, empty, and a different
  // word. The comparison is exact, so the event count stays at 1.
  for (const char* other : {"Settings", "settings ", "setting", "", "quit"}) {
    handle_menu_event(app, shell::MenuEvent{other});
  }
  EXPECT_EQ(app.events().size(), 1u);
  handle_menu_event(app, shell::MenuEvent{"settings"});  // chosen again: sent again
  EXPECT_EQ(app.events().size(), 2u);
}

TEST(HandleMenuEvent, NoMainWindowIsIgnored) {
  TestAppHandle app;
  // Here "settings" is a window's name, not the menu id; the list leaves out main, the window the
  // event is addressed to.
  app.set_windows({"settings"});
  handle_menu_event(app, shell::MenuEvent{"settings"});  // must neither throw nor send
  EXPECT_TRUE(app.events().empty());
}

TEST(Builder, BaseBuilderServicesMenuAndListener) {
  shell::Builder b = builder();
  EXPECT_TRUE(b.dialog_service);
  EXPECT_TRUE(b.opener_service);
  EXPECT_FALSE(b.invoke_handler);
  EXPECT_FALSE(b.setup);
  ASSERT_TRUE(b.menu);
  // The size is asserted because the listener is called by index below.
  ASSERT_EQ(b.menu_listeners.size(), 1u);
  TestAppHandle app;
  ASSERT_TRUE(app.manage(identity()));
  auto menu = b.menu(app);
  ASSERT_TRUE(menu);
  // Index 2 of the first submenu is where the Settings item belongs, so this shows that b.menu is
  // the customized factory.
  EXPECT_EQ(describe(std::get<shell::Submenu>(menu->items[0].item))[2], "custom settings");
  b.menu_listeners[0](app, shell::MenuEvent{"settings"});
  EXPECT_EQ(app.events().size(), 1u);
}

}  // namespace
}  // namespace lumvex_app_lib
