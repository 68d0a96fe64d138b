// Which files are the desktop's own fonts, in a private fontconfig
// configuration whose "system" folder stands for /usr/share/fonts.

#include "platform/linux/desktop_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/linux/fontconfig_activator.h"
#include "platform/linux/testing/fontconfig_sandbox.h"

namespace lumvex::platform {
namespace {

namespace fs = std::filesystem;
using testkit::FontconfigSandbox;
using Desktop = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Every generic family resolves to `text`'s families, monospace to DejaVu
// Sans Mono.
Desktop desktop_drawing_with(const std::vector<std::string>& text) {
  Desktop d;
  for (const char* generic : {"sans-serif", "serif", "emoji", "system-ui"}) d.push_back({generic, text});
  // Monospace has a family of its own, so the system's DejaVu Sans Mono files turn up in the
  // expected sets beside those of the text family.
  d.push_back({"monospace", {"DejaVu Sans Mono"}});
  return d;
}

// googletest builds a new fixture for every test, so each starts with a sandbox of its own. The
// helpers copy DejaVu files into the system folder or the user's folder, and desktop_files
// computes the set afresh from what lies there at that moment.
class DesktopFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so a missing package shows as this
    // message and not as a confusing difference between sets.
    if (!fs::exists(testkit::dejavu_font("DejaVuSans.ttf"))) GTEST_FAIL() << "fonts-dejavu-core is not installed";
  }

  fs::path system(std::string_view dejavu_file) const {
    return sandbox.copy_font(sandbox.system_dir(), dejavu_file, dejavu_file);
  }
  fs::path users(std::string_view dejavu_file) const {
    return sandbox.copy_font(sandbox.fonts_dir(), dejavu_file, dejavu_file);
  }
  // EXPECT is used because ASSERT needs a function that returns nothing. After a failure the empty
  // set lets the caller go on to its own comparison.
  PathSet desktop_files() const {
    auto files = desktop_font_files(sandbox.locations(), sandbox.system_dir());
    EXPECT_TRUE(files.has_value());
    return files.value_or(PathSet{});
  }

  FontconfigSandbox sandbox;
};

TEST_F(DesktopFontsTest, GenericFamiliesGiveTheirFamiliesFilesInTheSystemFolder) {
  struct Case {
    const char* name;
    Desktop desktop;
    std::vector<std::string> expected;  // file names in the system folder
  };
  // The last case also shows that only the winning match counts: DejaVu Sans is installed and on
  // the list, but it comes after DejaVu Serif and so stays out.
  const std::vector<Case> cases = {
      {"each generic family's file and the other files of its family",
       {{"sans-serif", {"DejaVu Sans"}},
        {"serif", {"DejaVu Serif"}},
        {"monospace", {"DejaVu Sans Mono"}},
        {"emoji", {"DejaVu Sans"}},
        {"system-ui", {"DejaVu Sans"}}},
       {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf",
        "DejaVuSansMono-Bold.ttf"}},
      {"a family no generic family resolves to is no desktop font",
       desktop_drawing_with({"DejaVu Sans"}),
       {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}},
      {"a preferred family that is not installed gives way to the next",
       desktop_drawing_with({"Not Installed Sans", "DejaVu Serif", "DejaVu Sans"}),
       {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}},
  };
  // The files are the same for all cases; only the configured preferences change between them.
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf",
                           "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"}) {
    system(file);
  }
  // The user's own copy of a desktop family is not the system's.
  const fs::path own_bold = users("DejaVuSans-Bold.ttf");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The new preferences must take the place of the previous case's. No reload is needed, because
    // desktop_font_files loads the configuration anew on each call.
    sandbox.set_desktop_families(c.desktop);
    PathSet expected;
    for (const std::string& name : c.expected) expected.insert(sandbox.system_dir() / name);
    const PathSet files = desktop_files();
    // Comparing whole sets catches a file too many as well as one missing.
    EXPECT_EQ(files, expected);
    // Its family is wanted in the first two cases, so there it is the folder check alone that
    // keeps it out.
    EXPECT_FALSE(files.contains(own_bold));
  }
}

TEST_F(DesktopFontsTest, DesktopFontOfTheUsersFolderProtectsOnlyTheSystemFilesOfItsFamily) {
  system("DejaVuSans.ttf");
  system("DejaVuSansMono.ttf");
  const fs::path own_serif = users("DejaVuSerif.ttf");
  // The system has only the bold face of the family, and the user's folder only the regular one.
  const fs::path system_serif_bold = system("DejaVuSerif-Bold.ttf");
  sandbox.set_desktop_families(desktop_drawing_with({"DejaVu Serif", "DejaVu Sans"}));

  const PathSet files = desktop_files();
  // The match gives a family, not just a file. DejaVu Serif wins for text, so the system's bold
  // face is in the set even if the user's regular file is what matched. DejaVu Sans is only second
  // choice and stays out.
  EXPECT_EQ(files, (PathSet{system_serif_bold, sandbox.system_dir() / "DejaVuSansMono.ttf"}));
  EXPECT_FALSE(files.contains(own_serif));
}

TEST_F(DesktopFontsTest, SwitchingTheUsersDesktopFontOffDoesNotMoveTheSet) {
  // The desktop draws with the user's own DejaVu Serif, and falls back on
  // the system's DejaVu Sans, which is therefore an ordinary font. The
  // second name is switched off by another kind of reject entry.
  for (const char* own_name : {"DejaVuSerif.ttf", "Serif*?.ttf"}) {
    SCOPED_TRACE(own_name);
    // A box for each name, so the reject entries written in one round cannot affect the next.
    FontconfigSandbox box;
    const fs::path sans = box.copy_font(box.system_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
    const fs::path mono = box.copy_font(box.system_dir(), "DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
    // The second name contains glob characters, while the font inside is the same.
    const fs::path own_serif = box.copy_font(box.fonts_dir(), own_name, "DejaVuSerif.ttf");
    box.set_desktop_families(desktop_drawing_with({"DejaVu Serif", "DejaVu Sans"}));
    auto files = [&] { return desktop_font_files(box.locations(), box.system_dir()).value_or(PathSet{}); };
    const PathSet before = files();
    // DejaVu Serif wins but has no file in the system folder, so the text families add nothing and
    // only the monospace file is left.
    ASSERT_EQ(before, PathSet{mono});

    FontconfigActivator activator(box.locations());
    ASSERT_TRUE(activator.deactivate(own_serif).has_value());
    // Proves that the font really went out of use; otherwise the comparison after it would hold
    // without testing anything.
    ASSERT_FALSE(activator.available_font_paths()->contains(own_serif));
    // If the reject entry counted, the match would pass on to DejaVu Sans and its system file
    // would join the set.
    EXPECT_EQ(files(), before) << "DejaVu Sans must not become protected";

    // Switching the fallback off as well leaves the set alone too.
    ASSERT_TRUE(activator.deactivate(sans).has_value());
    // Two reject entries are in force now, and both have to be cancelled for the set to stay the
    // same.
    EXPECT_EQ(files(), before);
    ASSERT_TRUE(activator.activate(own_serif, false).has_value());
    // Switching the font on again must leave the set alone just as switching it off did.
    EXPECT_EQ(files(), before);
  }
}

TEST_F(DesktopFontsTest, RegisteringABetterMatchDoesNotMoveTheSet) {
  // DejaVu Serif is preferred but only lies outside fontconfig's folders;
  // registering it offers it through the program's link folder.
  const fs::path sans = system("DejaVuSans.ttf");
  const fs::path mono = system("DejaVuSansMono.ttf");
  const fs::path outside_serif = sandbox.copy_font(sandbox.outside_dir(), "Serif.ttf", "DejaVuSerif.ttf");
  sandbox.set_desktop_families(desktop_drawing_with({"DejaVu Serif", "DejaVu Sans"}));
  const PathSet before = desktop_files();
  // DejaVu Serif is not in any folder fontconfig reads yet, so the second choice, DejaVu Sans, is
  // the match.
  ASSERT_EQ(before, (PathSet{sans, mono}));

  FontconfigActivator activator(sandbox.locations());
  ASSERT_TRUE(activator.activate(outside_serif, false).has_value());
  // Confirms that fontconfig now offers the preferred font, without which the last check would
  // prove nothing.
  ASSERT_TRUE(activator.available_font_paths()->contains(outside_serif));
  // Were the link folder's files allowed to take part, DejaVu Serif would win the match and DejaVu
  // Sans would drop out of the set.
  EXPECT_EQ(desktop_files(), before);
}

TEST_F(DesktopFontsTest, ActivatorRefusesTheDesktopsFilesOnly) {
  const fs::path sans = system("DejaVuSans.ttf");
  const fs::path serif = system("DejaVuSerif.ttf");
  system("DejaVuSansMono.ttf");
  sandbox.set_desktop_families(desktop_drawing_with({"DejaVu Sans"}));
  // The tests above build their activator without a DesktopFonts; here it gets one, which is what
  // it asks before it switches a font off.
  FontconfigActivator activator(sandbox.locations(),
                                std::make_shared<DesktopFonts>(sandbox.locations(), sandbox.system_dir()));

  const auto refused = activator.deactivate(sans);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "System-protected Linux fonts cannot be deactivated");
  // The refusal has to come before any change: the font stays in use and the conf file does not
  // name it.
  EXPECT_TRUE(activator.available_font_paths()->contains(sans));
  EXPECT_EQ(sandbox.conf_text().find(sans.native()), std::string::npos) << "nothing is written for it";

  // This file lies in the same system folder, but no generic family resolves to its family, so it
  // switches off and on like an ordinary font.
  ASSERT_TRUE(activator.deactivate(serif).has_value());
  EXPECT_FALSE(activator.available_font_paths()->contains(serif));
  ASSERT_TRUE(activator.activate(serif, false).has_value());
  EXPECT_TRUE(activator.available_font_paths()->contains(serif));
}

TEST_F(DesktopFontsTest, WithoutAnAnswerTheWholeSystemFolderIsProtected) {
  FontconfigLocations broken = sandbox.locations();
  // A configuration file that is named but does not exist makes loading fail, which is the "could
  // not tell" case.
  broken.config_file = sandbox.root() / "missing.conf";
  EXPECT_FALSE(desktop_font_files(broken, sandbox.system_dir()).has_value());

  DesktopFonts desktop(broken, sandbox.system_dir());
  // refresh keeps the missing answer as well, so the calls to protects below go by the folder and
  // do not try to load again.
  EXPECT_FALSE(desktop.refresh().has_value());
  const std::string folder = sandbox.system_dir().native();
  // The files need not exist, since the paths are compared by their components alone.
  EXPECT_TRUE(desktop.protects(folder + "/truetype/x.ttf"));
  EXPECT_TRUE(desktop.protects(folder + "//truetype/./y.ttf"));
  // A sibling folder whose name merely begins like the system folder's is outside it.
  EXPECT_FALSE(desktop.protects(folder + "2/x.ttf"));
  EXPECT_FALSE(desktop.protects(sandbox.fonts_dir() / "x.ttf"));
}

TEST_F(DesktopFontsTest, KeepsTheSetUntilRefreshed) {
  const fs::path sans = system("DejaVuSans.ttf");
  const fs::path serif = system("DejaVuSerif.ttf");
  system("DejaVuSansMono.ttf");
  sandbox.set_desktop_families(desktop_drawing_with({"DejaVu Sans"}));
  DesktopFonts desktop(sandbox.locations(), sandbox.system_dir());
  EXPECT_TRUE(desktop.protects(sans));  // computed on first use
  EXPECT_FALSE(desktop.protects(serif));

  sandbox.set_desktop_families(desktop_drawing_with({"DejaVu Serif"}));
  // The configuration has changed, but protects goes by the kept set and still gives the old
  // answer.
  EXPECT_TRUE(desktop.protects(sans));
  const auto refreshed = desktop.refresh();
  ASSERT_TRUE(refreshed.has_value());
  // refresh answers the same set it keeps, so its result and the calls to protects after it must
  // agree.
  EXPECT_TRUE(refreshed->contains(serif));
  EXPECT_TRUE(desktop.protects(serif));
  // The new set replaces the old one and is not added to it, so a font that is no longer the
  // desktop's loses its protection.
  EXPECT_FALSE(desktop.protects(sans));
}

}  // namespace
}  // namespace lumvex::platform
