// Which system fonts the library protects, wired as the program wires it, in
// a private fontconfig configuration whose "system" folder stands for
// /usr/share/fonts: the desktop's own fonts are refused, every other font
// there switches off and on like the user's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/util/paths.h"
#include "platform/linux/system/testing/system_rig.h"
#include "vaq-engine/rules/rules.h"

namespace lumvex::library {
namespace {

namespace fs = std::filesystem;
using platform::testkit::faces_of;
using platform::testkit::rescan;
using Desktop = std::vector<std::pair<std::string, std::vector<std::string>>>;

Desktop desktop_drawing_with(const std::vector<std::string>& text) {
  Desktop d;
  for (const char* generic : {"sans-serif", "serif", "emoji", "system-ui"}) d.push_back({generic, text});
  d.push_back({"monospace", {"DejaVu Sans Mono"}});
  return d;
}

paths::PathSet protected_files(const Library& library) {
  paths::PathSet out;
  for (const models::Font& f : library.fonts()) {
    if (f.is_system_protected) out.insert(f.path);
  }
  return out;
}

std::vector<Uuid> ids_of(const Library& library, const std::vector<fs::path>& files) {
  std::vector<Uuid> out;
  for (const fs::path& file : files) {
    for (const models::Font* f : faces_of(library, file)) out.push_back(f->id);
  }
  return out;
}

class DesktopProtection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(platform::testkit::dejavu_font("DejaVuSans.ttf"))) {
      GTEST_FAIL() << "fonts-dejavu-core is not installed";
    }
  }

  fs::path system(std::string_view dejavu_file) const {
    return rig.sandbox.copy_font(rig.sandbox.system_dir(), dejavu_file, dejavu_file);
  }

  // Whether `fc-list`, run as a separate process, lists the file.
  bool fc_lists(const fs::path& file) const {
    const std::vector<std::string> listed = rig.sandbox.fc_list();
    return std::ranges::any_of(listed, [&](const std::string& l) { return paths::equal(l, file); });
  }

  // Opens and scans the library over DejaVu Sans (the desktop's sans-serif,
  // serif, emoji and system-ui), DejaVu Sans Mono (its monospace) and DejaVu
  // Serif (an ordinary family of the system folder).
  void open_desktop() {
    sans = {system("DejaVuSans.ttf"), system("DejaVuSans-Bold.ttf")};
    mono = {system("DejaVuSansMono.ttf")};
    serif = {system("DejaVuSerif.ttf"), system("DejaVuSerif-Bold.ttf")};
    rig.sandbox.set_desktop_families(desktop_drawing_with({"DejaVu Sans"}));
    auto opened = rig.open();
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    library.emplace(std::move(*opened));
    ASSERT_TRUE(rescan(*library).has_value());
    ASSERT_EQ(library->fonts().size(), 5u);
  }

  platform::testkit::SystemRig rig;
  std::optional<Library> library;
  std::vector<fs::path> sans, mono, serif;
};

TEST_F(DesktopProtection, DesktopFontsAreProtectedAndRefused) {
  open_desktop();
  EXPECT_EQ(protected_files(*library), (paths::PathSet{sans[0], sans[1], mono[0]}));
  for (const models::Font& f : library->fonts()) {
    EXPECT_EQ(f.source, models::FontSource::System) << f.path;  // protected or not
  }

  const std::vector<Uuid> ids = ids_of(*library, {sans[0], sans[1], mono[0]});
  auto off = library->set_active(ids, false);
  ASSERT_TRUE(off.has_value()) << off.error().display();
  EXPECT_TRUE(off->fonts.empty());
  EXPECT_EQ(off->failures, (std::vector<std::string>{"DejaVu Sans is a protected system font",
                                                     "DejaVu Sans Mono is a protected system font"}));
  EXPECT_TRUE(fc_lists(sans[0]));
  EXPECT_TRUE(fc_lists(sans[1]));
  EXPECT_TRUE(fc_lists(mono[0]));
  EXPECT_FALSE(rig.sandbox.conf_exists()) << "nothing was written";
}

TEST_F(DesktopProtection, AnotherFamilyOfTheSystemFolderSwitchesOffAndOn) {
  open_desktop();
  const std::vector<Uuid> ids = ids_of(*library, serif);
  ASSERT_EQ(ids.size(), 2u);

  auto off = library->set_active(ids, false);
  ASSERT_TRUE(off.has_value()) << off.error().display();
  EXPECT_TRUE(off->failures.empty()) << off->failures.front();
  ASSERT_EQ(off->fonts.size(), 2u);
  for (const models::Font& f : off->fonts) EXPECT_FALSE(f.is_active);
  EXPECT_FALSE(fc_lists(serif[0]));
  EXPECT_FALSE(fc_lists(serif[1]));
  EXPECT_TRUE(fc_lists(sans[0]));
  // The same user-level reject entry as for the user's own fonts.
  EXPECT_NE(rig.sandbox.conf_text().find("<glob>" + serif[0].native() + "</glob>"), std::string::npos);

  // Still listed after a rescan (it is not protected), still a system font.
  ASSERT_TRUE(rescan(*library).has_value());
  ASSERT_EQ(faces_of(*library, serif[0]).size(), 1u);
  EXPECT_FALSE(faces_of(*library, serif[0])[0]->is_active);
  EXPECT_EQ(faces_of(*library, serif[0])[0]->source, models::FontSource::System);

  auto on = library->set_active(ids, true);
  ASSERT_TRUE(on.has_value()) << on.error().display();
  EXPECT_TRUE(on->failures.empty());
  EXPECT_TRUE(fc_lists(serif[0]));
  EXPECT_TRUE(fc_lists(serif[1]));
  EXPECT_EQ(library->summary().inactive_fonts, 0u);
}

TEST_F(DesktopProtection, RuleNeverSelectsTheDesktopFonts) {
  open_desktop();
  const rules::SmartRule rule{rules::SmartRule::KeepOnlyGoogleFonts{}};
  const std::vector<Uuid> selected = rules::faces_to_deactivate(rule, library->fonts(), {});
  std::vector<Uuid> expected = ids_of(*library, serif);
  EXPECT_EQ(selected, expected);

  auto applied = library->set_active(selected, false);
  ASSERT_TRUE(applied.has_value()) << applied.error().display();
  EXPECT_TRUE(applied->failures.empty());
  EXPECT_TRUE(rules::faces_to_deactivate(rule, library->fonts(), {}).empty());
  EXPECT_TRUE(fc_lists(sans[0]));
  EXPECT_TRUE(fc_lists(mono[0]));
}

TEST_F(DesktopProtection, ProtectedSetDoesNotMoveWhenTheUserSwitchesFontsOff) {
  // The desktop draws with the user's own DejaVu Serif and falls back on the
  // system's DejaVu Sans, which is therefore an ordinary font.
  const fs::path sans_file = system("DejaVuSans.ttf");
  const fs::path mono_file = system("DejaVuSansMono.ttf");
  const fs::path own_serif = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "DejaVuSerif.ttf", "DejaVuSerif.ttf");
  rig.sandbox.set_desktop_families(desktop_drawing_with({"DejaVu Serif", "DejaVu Sans"}));
  auto opened = rig.open();
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  library.emplace(std::move(*opened));
  ASSERT_TRUE(rescan(*library).has_value());
  ASSERT_EQ(protected_files(*library), paths::PathSet{mono_file});

  auto off = library->set_active(ids_of(*library, {own_serif}), false);
  ASSERT_TRUE(off.has_value());
  ASSERT_TRUE(off->failures.empty());
  ASSERT_FALSE(fc_lists(own_serif));
  ASSERT_TRUE(rescan(*library).has_value());
  EXPECT_EQ(protected_files(*library), paths::PathSet{mono_file});

  // So the fallback still switches off, and the set still stays.
  auto fallback_off = library->set_active(ids_of(*library, {sans_file}), false);
  ASSERT_TRUE(fallback_off.has_value());
  EXPECT_TRUE(fallback_off->failures.empty()) << fallback_off->failures.front();
  EXPECT_FALSE(fc_lists(sans_file));
  ASSERT_TRUE(rescan(*library).has_value());
  EXPECT_EQ(protected_files(*library), paths::PathSet{mono_file});
  EXPECT_EQ(faces_of(*library, sans_file).size(), 1u) << "an inactive unprotected face stays listed";
}

TEST_F(DesktopProtection, ReopeningAfterTheDesktopChangesProtectsItsNewFonts) {
  open_desktop();
  // Reopening reads the cached faces, whose protection is computed anew.
  rig.sandbox.set_desktop_families(desktop_drawing_with({"DejaVu Serif"}));
  library.reset();
  auto reopened = rig.open();
  ASSERT_TRUE(reopened.has_value()) << reopened.error().display();
  EXPECT_EQ(protected_files(*reopened), (paths::PathSet{serif[0], serif[1], mono[0]}));
  auto off = reopened->set_active(ids_of(*reopened, {sans[0]}), false);
  ASSERT_TRUE(off.has_value());
  EXPECT_TRUE(off->failures.empty());
  EXPECT_FALSE(fc_lists(sans[0]));
}

}  // namespace
}  // namespace lumvex::library
