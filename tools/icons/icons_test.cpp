/*
 * Compares the icon files of the build with the mark drawn in memory, then checks write_png and
 * read_png against each other. The first test needs the rendered files in LUMVEX_ICONS_DIR before
 * it runs, while the second makes its own in a temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lumvex-core/util/testing/temp_dir.h"
#include "shell/context/app_context.h"
#include "shell/context/icon_mark.h"
#include "tools/icons/png.h"

namespace lumvex::tools {
namespace {

// The icons the build rendered (LUMVEX_ICONS_DIR) are the mark's drawing at
// their sizes, and the 32 px one is the program's default window icon.
TEST(BundleIcons, EachIsTheMarkAtItsSize) {
  const std::filesystem::path folder = LUMVEX_ICONS_DIR;
  const std::pair<const char*, std::uint32_t> icons[] = {
      {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}, {"icon.png", 512}};
  for (const auto& [name, size] : icons) {
    SCOPED_TRACE(name);
    auto image = read_png(folder / name);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width, size);
    EXPECT_EQ(image->height, size);
    EXPECT_EQ(image->rgba, shell::mark::render(size));
    // Transparent corners, an opaque centre.
    EXPECT_EQ(image->rgba[3], 0);
    // Pixel index times 4 bytes, plus 3 for alpha. At 32 px the pixel is 32 * 32 / 2 + 16 = 528,
    // which is row 16, column 16, so the byte read is 2115.
    EXPECT_EQ(image->rgba[(std::size_t{size} * size / 2 + size / 2) * 4 + 3], 255);
  }
  auto small = read_png(folder / "32x32.png");
  ASSERT_TRUE(small.has_value());
  EXPECT_TRUE(std::ranges::equal(small->rgba, shell::default_window_icon().rgba));
}

TEST(Png, RoundTripsEveryAlpha) {
  // 16 by 16 gives 256 pixels, one for each alpha value.
  PngImage image{16, 16, {}};
  for (int i = 0; i < 256; ++i) {
    // The first pixel is (0, 255, 0, 0): its green must survive although it is fully transparent,
    // which premultiplied storage would lose.
    image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                         static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(i)});
  }
  lumvex::testkit::TempDir dir("lumvex-png");
  const auto path = dir / "a.png";
  ASSERT_TRUE(write_png(path, image).has_value());
  auto back = read_png(path);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->rgba, image.rgba);
  // 2 by 2 pixels need 16 bytes and 3 are given. The refusal comes before a file is created, so
  // the read below finds nothing.
  EXPECT_FALSE(write_png(dir / "b.png", PngImage{2, 2, {1, 2, 3}}).has_value());
  EXPECT_FALSE(read_png(dir / "b.png").has_value());
  EXPECT_FALSE(read_png(dir.write("c.png", "not a png")).has_value());
}

}  // namespace
}  // namespace lumvex::tools
