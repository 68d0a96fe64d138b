// The library over the real fontconfig layer, FreeType and face reader, in a
// private fontconfig configuration: what the user sees when switching fonts.

#include <gtest/gtest.h>

#include <algorithm>

#include "lumvex-core/activation/activator.h"
#include "lumvex-core/library/library.h"
#include "platform/linux/system/testing/system_rig.h"

namespace lumvex::library {
namespace {

namespace fs = std::filesystem;
using platform::testkit::faces_of;
using platform::testkit::rescan;
using SystemLibrary = platform::testkit::SystemRig;

bool listed(activation::FontActivator& activator, const fs::path& file) {
  const auto available = activator.available_font_paths();
  return available.has_value() && available->contains(file);
}

TEST(SystemLibrary, SwitchingOffHidesTheFileFromFontconfigAndOnBringsItBack) {
  SystemLibrary rig;
  const fs::path sans = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path mono = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
  auto library = rig.open();
  ASSERT_TRUE(library.has_value()) << library.error().display();
  ASSERT_TRUE(rescan(*library).has_value());

  const auto sans_faces = faces_of(*library, sans);
  ASSERT_EQ(sans_faces.size(), 1u);
  EXPECT_EQ(sans_faces[0]->family, "DejaVu Sans");
  EXPECT_TRUE(sans_faces[0]->is_active);
  ASSERT_EQ(faces_of(*library, mono).size(), 1u);

  const Uuid id = sans_faces[0]->id;
  auto off = library->set_active(std::span<const Uuid>(&id, 1), false);
  ASSERT_TRUE(off.has_value()) << off.error().display();
  EXPECT_TRUE(off->failures.empty());
  ASSERT_EQ(off->fonts.size(), 1u);
  EXPECT_FALSE(off->fonts[0].is_active);
  EXPECT_EQ(off->summary.inactive_fonts, 1u);
  EXPECT_FALSE(listed(library->activator(), sans));
  EXPECT_TRUE(listed(library->activator(), mono));

  // A switched-off file is still found by the next scan, and stays off.
  ASSERT_TRUE(rescan(*library).has_value());
  const auto after = faces_of(*library, sans);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_FALSE(after[0]->is_active);

  auto on = library->set_active(std::span<const Uuid>(&id, 1), true);
  ASSERT_TRUE(on.has_value());
  EXPECT_TRUE(on->failures.empty());
  EXPECT_TRUE(on->fonts[0].is_active);
  EXPECT_TRUE(listed(library->activator(), sans));
}

TEST(SystemLibrary, WatchedFolderFontIsRegisteredUnderItsOwnPath) {
  SystemLibrary rig;
  const fs::path watched = rig.sandbox.outside_dir() / "watched";
  const fs::path serif = rig.sandbox.copy_font(watched, "Serif.ttf", "DejaVuSerif.ttf");
  auto library = rig.open();
  ASSERT_TRUE(library.has_value()) << library.error().display();
  ASSERT_TRUE(library->add_watched_folder(watched).has_value());
  ASSERT_TRUE(rescan(*library).has_value());

  const auto found = faces_of(*library, serif);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_FALSE(found[0]->is_active);  // fontconfig does not know the folder
  const Uuid id = found[0]->id;

  auto on = library->set_active(std::span<const Uuid>(&id, 1), true);
  ASSERT_TRUE(on.has_value());
  EXPECT_TRUE(on->failures.empty()) << on->failures.front();
  EXPECT_TRUE(listed(library->activator(), serif));

  // The registered file is one face in the library, not a second one for its link.
  ASSERT_TRUE(rescan(*library).has_value());
  EXPECT_EQ(faces_of(*library, serif).size(), 1u);
  EXPECT_EQ(library->fonts().size(), 1u);
  EXPECT_TRUE(faces_of(*library, serif)[0]->is_active);
}

}  // namespace
}  // namespace lumvex::library
