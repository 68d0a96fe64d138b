/*
 * Checks, row by row, that an accelerator parsed from the menu model's text becomes the expected
 * GTK string, and that GTK's own parser accepts that string.
 */
#include "platform/linux/shell/accel.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "shell/menu.h"

namespace lumvex::linux_shell {
namespace {

TEST(GtkAccelerator, Table) {
  const struct {
    const char* model;
    const char* gtk;
  } cases[] = {
      {"CmdOrCtrl+,", "<Primary>comma"},
      {"CmdOrCtrl+Shift+Z", "<Primary><Shift>z"},
      {"Alt+F4", "<Alt>F4"},
      {"CmdOrCtrl+1", "<Primary>1"},
      {"PageDown", "Page_Down"},
      {"Ctrl+Enter", "<Primary>Return"},
      {"Ctrl+Plus", "<Primary>plus"},
      {"Ctrl+/", "<Primary>slash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    auto parsed = shell::parse_accelerator(c.model);
    ASSERT_TRUE(parsed);
    auto gtk = gtk_accelerator(*parsed);
    ASSERT_TRUE(gtk);
    EXPECT_EQ(*gtk, c.gtk);
    // GTK reads it back as a real key.
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(gtk->c_str(), &key, &mods);
    // gtk_accelerator_parse sets the key to 0 for text it cannot read, so a misspelt key name
    // fails here.
    EXPECT_NE(key, 0u);
  }
}

}  // namespace
}  // namespace lumvex::linux_shell
