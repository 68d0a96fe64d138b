/*
 * Checks the assembled application context against literal expected values, then the default icon
 * and the two text parsers by themselves. The context tests obtain their record through one helper
 * that runs the real build function, with an empty asset table unless the test supplies one.
 * Because the expectations repeat the constants, a deliberate change to the configuration, the
 * version or the permission data has to be made here as well.
 */
#include "shell/context/app_context.h"

#include <gtest/gtest.h>

#include "shell/context/icon_mark.h"

namespace lumvex::shell {
namespace {

// EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
// returns one. The streamed message is evaluated only when the expectation fails, so error() is
// not called on a successful result.
AppContext built(AssetTable assets = {}) {
  auto context = build_app_context(std::move(assets));
  EXPECT_TRUE(context.has_value()) << context.error().message;
  return std::move(*context);
}

TEST(BuildAppContext, IdentityPackageAndSwitches) {
  const AppContext context = built();
  EXPECT_EQ(context.config.identity.product_name, "Lumvex");
  EXPECT_EQ(context.config.identity.version, "1.0.0");
  EXPECT_EQ(context.config.identity.identifier, "com.kirnalab.lumvex.direct");
  EXPECT_EQ(context.package.name, "Lumvex");
  EXPECT_EQ(context.package.version, (SemanticVersion{1, 0, 0}));
  EXPECT_FALSE(context.package.description.empty());
  EXPECT_FALSE(context.package.authors.empty());

  EXPECT_EQ(context.config.build.frontend_dist, "../dist");
  EXPECT_EQ(context.config.build.dev_url.scheme, "http");
  EXPECT_EQ(context.config.build.dev_url.host, "localhost");
  EXPECT_EQ(context.config.bundle.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.png"}));
  EXPECT_TRUE(context.config.bundle.active);
  EXPECT_FALSE(context.config.bundle.create_updater_artifacts);

  EXPECT_FALSE(context.config.security.asset_protocol.enabled);
  EXPECT_TRUE(context.config.security.asset_protocol.scope.empty());
  EXPECT_FALSE(context.config.security.freeze_prototype);
  EXPECT_FALSE(context.config.security.isolation);
  EXPECT_TRUE(context.config.security.capabilities.empty());
  EXPECT_TRUE(context.config.app.transparent_web_views);
  EXPECT_FALSE(context.config.app.inject_global_object);
  EXPECT_FALSE(context.config.app.tray_icon);
  EXPECT_TRUE(context.config.plugins.empty());
  EXPECT_FALSE(context.app_icon.has_value());

  // Exact totals, so adding or removing a permission shows up here even when no other expectation
  // mentions it.
  EXPECT_EQ(context.permission_catalogue.permission_count(), 361u);
  EXPECT_EQ(context.permissions.allowed().size(), 108u);
}

TEST(BuildAppContext, TheOneWindowMain) {
  const AppContext context = built();
  ASSERT_EQ(context.config.windows.size(), 1u);
  const WindowConfig* main = context.config.window("main");
  ASSERT_NE(main, nullptr);
  // A label missing from the list gives null. The settings window is not configured at start-up;
  // the page asks for it later through the shell's window creation call.
  EXPECT_EQ(context.config.window("settings"), nullptr);
  EXPECT_EQ(main->label, "main");
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->title, "Lumvex");
  EXPECT_EQ(main->width, 1200);
  EXPECT_EQ(main->height, 780);
  EXPECT_EQ(main->min_width, std::optional<int>(760));
  EXPECT_EQ(main->min_height, std::optional<int>(520));
  // These fields are optional, so the test is that none of them holds a value, not that they are
  // zero.
  EXPECT_FALSE(main->max_width || main->max_height || main->position);
  EXPECT_TRUE(main->create_at_start);
  EXPECT_TRUE(main->resizable && main->maximizable && main->minimizable && main->closable);
  EXPECT_TRUE(main->decorations && main->shadow && main->visible && main->focused);
  EXPECT_FALSE(main->centered || main->fullscreen || main->maximized);
  EXPECT_FALSE(main->always_on_top || main->always_on_bottom || main->visible_on_all_workspaces);
  EXPECT_TRUE(main->transparent);
  EXPECT_FALSE(main->drag_drop_enabled);
  EXPECT_EQ(main->title_bar_style, TitleBarStyle::Overlay);
  EXPECT_TRUE(main->hidden_title);
  // ASSERT ends the test here if the value is missing, since the lines below dereference it.
  ASSERT_TRUE(main->window_effects.has_value());
  EXPECT_EQ(main->window_effects->effects, std::vector<std::string>{"sidebar"});
  EXPECT_EQ(main->window_effects->state, "followsWindowActiveState");
  EXPECT_FALSE(main->window_effects->radius || main->window_effects->color);
  ASSERT_TRUE(main->traffic_light_position.has_value());
  EXPECT_EQ(main->traffic_light_position->x, 22);
  EXPECT_EQ(main->traffic_light_position->y, 28);
}

// Follows one table through the build: its entry must still be readable from the finished context,
// and its digest must have reached the policy text.
TEST(BuildAppContext, TakesTheAssetTableAndBuildsThePolicyFromItsDigests) {
  static constexpr std::uint8_t kEmptyStream[] = {0x3b};  // a Brotli stream of no bytes
  const std::string digest = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
  AssetTable assets({{"/empty.js", kEmptyStream, 0}}, {digest});
  const AppContext context = built(std::move(assets));
  EXPECT_EQ(context.assets.paths(), std::vector<std::string_view>{"/empty.js"});
  // An optional holding an empty vector is expected, which differs from an empty optional: the
  // asset is found and has no content.
  EXPECT_EQ(context.assets.get("/empty.js"), std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{}));
  // The search text includes the closing semicolon, so the digest must directly follow 'self' and
  // end the script-src directive.
  EXPECT_NE(context.config.security.content_security_policy.find("script-src 'self' " + digest + ";"),
            std::string::npos)
      << context.config.security.content_security_policy;
}

TEST(DefaultWindowIcon, ThirtyTwoSquareRgbaOfTheMark) {
  const RgbaImage icon = default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // The size must hold before any pixel is read, because subspan does not check its range: 32 × 32
  // pixels of 4 bytes make 4096.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Referenced in place: every call answers the same constant bytes.
  EXPECT_EQ(default_window_icon().rgba.data(), icon.rgba.data());
  // The pixels stored at compile time must match byte for byte what mark::render produces while
  // the test runs.
  EXPECT_TRUE(std::ranges::equal(icon.rgba, mark::render(32)));

  // Rows come first, with four bytes per pixel: pixel(3, 16) starts at byte (16 × 32 + 3) × 4 =
  // 2060, and index 3 of the result is alpha.
  auto pixel = [&](int x, int y) { return icon.rgba.subspan((y * 32 + x) * 4, 4); };
  // A rough integer brightness with weights 3, 6 and 1 for red, green and blue, ranging from 0 for
  // black to 255 for white. Alpha is left out, so opacity is tested separately.
  auto luma = [](std::span<const std::uint8_t> p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; };
  // Transparent ground in the corners, outside the rounded square.
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(pixel(x, y)[3], 0);
  // The dark square is opaque where the glyph is not (left edge, middle).
  EXPECT_EQ(pixel(3, 16)[3], 255);
  // The limits 60 and 200 lie far apart, so dark ground and light glyph are told apart without
  // fixing exact colours.
  EXPECT_LT(luma(pixel(3, 16)), 60);
  // The light glyph: the stem of the L and its foot.
  EXPECT_EQ(pixel(11, 12)[3], 255);
  EXPECT_GT(luma(pixel(11, 12)), 200);
  EXPECT_GT(luma(pixel(20, 23)), 200);
  // Opaque over the whole square's middle row, lighter where the glyph is.
  std::size_t light = 0;
  // Covers 28 pixels, x from 2 to 29, leaving out the two outermost columns on each side.
  for (int x = 2; x < 30; ++x) {
    EXPECT_EQ(pixel(x, 23)[3], 255);
    if (luma(pixel(x, 23)) > 200) ++light;
  }
  // Between 9 and 19 light pixels pass. The lower bound shows that the foot is a stroke with some
  // length, the upper one that it does not fill the row.
  EXPECT_GT(light, 8u);
  EXPECT_LT(light, 20u);
}

TEST(SemanticVersionParse, ThreeNumbersOnly) {
  EXPECT_EQ(parse_semantic_version("1.0.0"), std::optional(SemanticVersion{1, 0, 0}));
  EXPECT_EQ(parse_semantic_version("10.20.30"), std::optional(SemanticVersion{10, 20, 30}));
  // Each text breaks a different part of the rule: "1.0." leaves the third number empty, " 1.0.0"
  // starts with a character that is no digit, and the twenty nines exceed the largest 64-bit
  // value, 18446744073709551615.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1..0", "1.0.0-beta", "a.b.c", "1.0.", " 1.0.0",
                          "99999999999999999999.0.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_semantic_version(bad).has_value());
  }
}

TEST(HttpUrlParse, DevelopmentAddresses) {
  auto url = parse_http_url("http://localhost:5173/");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->host, "localhost");
  EXPECT_EQ(url->port, 5173);
  EXPECT_EQ(url->path, "/");
  // With neither port nor slash in the text, the port falls back to the scheme's default and the
  // path to "/".
  url = parse_http_url("https://example.org");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->port, 443);
  EXPECT_EQ(url->path, "/");
  // The cases reach the parser's separate refusals: no "://", another scheme, an empty host with
  // and without a port, ports just outside 1 to 65535, a port that is no number, and a space in
  // the host or in the path.
  for (const char* bad : {"", "localhost:5173", "ftp://x/", "http://", "http://:80/", "http://h:0/", "http://h:65536/",
                          "http://h:x/", "http://a b/", "http://h/a b"}) {
    // Names the text being tried in a failure message, which would otherwise show only the shared
    // line of the loop.
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_http_url(bad).has_value());
  }
}

}  // namespace
}  // namespace lumvex::shell
