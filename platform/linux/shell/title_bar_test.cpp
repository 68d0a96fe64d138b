/*
 * Checks the title bar decisions and the readers of the desktop's colour scheme and accent. Inputs
 * are plain values and GVariants built in place, so no window and no running portal is needed.
 * Layouts go through a table that names the failing row by its layout string.
 */
#include "platform/linux/shell/title_bar.h"

#include <gtest/gtest.h>

#include "platform/linux/shell/appearance.h"

namespace lumvex::linux_shell {
namespace {

// The facts are filled by position: overlay requested, decorated, composited, client side allowed.
// A new order of the struct's fields would change what these rows test without a compile error.
TEST(DrawsOwnTitleBar, OnlyWhenAskedDecoratedCompositedAndAllowed) {
  EXPECT_TRUE(draws_own_title_bar({true, true, true, true}));
  EXPECT_FALSE(draws_own_title_bar({false, true, true, true}));  // a normal window (settings)
  EXPECT_FALSE(draws_own_title_bar({true, false, true, true}));  // no decorations at all
  EXPECT_FALSE(draws_own_title_bar({true, true, false, true}));  // no compositor: the window manager's
  EXPECT_FALSE(draws_own_title_bar({true, true, true, false}));  // GTK_CSD=0
}

TEST(SplitDecorationLayout, Table) {
  const struct {
    const char* layout;
    bool min, max, close;
    ButtonLayout want;
  } cases[] = {
      {"menu:minimize,maximize,close", true, true, true, {"", "minimize,maximize,close"}},  // GTK's default
      {"appmenu:close", true, true, true, {"", "close"}},                                   // GNOME's default
      {"close,minimize,maximize:", true, true, true, {"close,minimize,maximize", ""}},
      {"close,maximize,minimize", true, true, true, {"close,maximize,minimize", ""}},  // no colon: all at the start
      {"icon,close:spacer,minimize", true, true, true, {"close", "minimize"}},
      {"close:close,maximize", true, true, true, {"close", "maximize"}},  // each once
      {"minimize,maximize:close", false, false, true, {"", "close"}},     // what the window allows
      {"minimize,maximize:close", true, true, false, {"minimize,maximize", ""}},
      {"", true, true, true, {"", ""}},
      {":", true, true, true, {"", ""}},
      {"bogus,,close:", true, true, true, {"close", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(split_decoration_layout(c.layout, c.min, c.max, c.close), c.want);
  }
}

TEST(PageStyleSheet, AccentAndButtonRoom) {
  EXPECT_EQ(page_style_sheet({}), "");
  EXPECT_EQ(page_style_sheet({std::string("#3584e4"), std::nullopt}), ":root { --accent: #3584e4 !important; }");
  EXPECT_EQ(page_style_sheet({std::nullopt, WindowButtonRoom{0, 104}}),
            ":root { --window-buttons-start: 0px; --window-buttons-end: 104px; }");
  // Upper-case digits pass unchanged, and a negative room of -3 is raised to 0.
  EXPECT_EQ(page_style_sheet({std::string("#ABCDEF"), WindowButtonRoom{-3, 0}}),
            ":root { --accent: #ABCDEF !important; --window-buttons-start: 0px; --window-buttons-end: 0px; }");
  // Only a colour reaches the page, never other text.
  for (const char* bad : {"red", "#12345", "#1234567", "#12345g", "#123456; } * { display: none"}) {
    SCOPED_TRACE(bad);
    // The samples fail by length, by a missing "#" or by the digit "g". The last one would close
    // the :root block and open a rule of its own.
    EXPECT_EQ(page_style_sheet({std::string(bad), std::nullopt}), "");
  }
}

// An empty result means the desktop states no preference, which is different from light or from
// black; apply_theme then falls back to its initial value.
TEST(PortalValues, ColorSchemeAndAccent) {
  auto scheme = [](GVariant* v) {
    // A new GVariant has a floating reference. Sinking it makes the reference the lambda's own, so
    // the unref below frees the value.
    g_variant_ref_sink(v);
    auto out = portal_color_scheme(v);
    g_variant_unref(v);
    return out;
  };
  EXPECT_EQ(scheme(g_variant_new_uint32(1)), std::optional<bool>(true));
  EXPECT_EQ(scheme(g_variant_new_uint32(2)), std::optional<bool>(false));
  EXPECT_EQ(scheme(g_variant_new_uint32(0)), std::nullopt);
  EXPECT_EQ(scheme(g_variant_new_uint32(7)), std::nullopt);
  // The type counts as well as the number: a signed 1 is not read as dark.
  EXPECT_EQ(scheme(g_variant_new_int32(1)), std::nullopt);
  // Read answers the value inside one more variant.
  EXPECT_EQ(scheme(g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(1)))), std::optional<bool>(true));

  auto accent = [](GVariant* v) {
    g_variant_ref_sink(v);
    auto out = portal_accent_color(v);
    g_variant_unref(v);
    return out;
  };
  // 0.2 * 255 is 51, and 0.5 * 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(accent(g_variant_new("(ddd)", 0.2, 0.5, 1.0)), (std::optional<Rgb>(Rgb{51, 128, 255})));
  EXPECT_EQ(accent(g_variant_new_variant(g_variant_new("(ddd)", 0.0, 0.0, 0.0))), (std::optional<Rgb>(Rgb{0, 0, 0})));
  EXPECT_EQ(accent(g_variant_new("(ddd)", -1.0, -1.0, -1.0)), std::nullopt);  // the portal's "not set"
  // One channel out of range voids the whole colour; it is not clamped.
  EXPECT_EQ(accent(g_variant_new("(ddd)", 0.5, 1.5, 0.5)), std::nullopt);
  EXPECT_EQ(accent(g_variant_new("(dd)", 0.5, 0.5)), std::nullopt);
  // 53, 132 and 228 are 35, 84 and e4 in hex.
  EXPECT_EQ(css_hex(Rgb{53, 132, 228}), "#3584e4");

  EXPECT_EQ(gsettings_color_scheme("prefer-dark"), std::optional<bool>(true));
  EXPECT_EQ(gsettings_color_scheme("prefer-light"), std::optional<bool>(false));
  EXPECT_EQ(gsettings_color_scheme("default"), std::nullopt);
}

}  // namespace
}  // namespace lumvex::linux_shell
