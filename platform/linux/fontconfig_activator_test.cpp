// The fontconfig-backed activator against a private fontconfig configuration
// holding real DejaVu files.

#include <gtest/gtest.h>

#include <fstream>

#include "lumvex-core/util/testing/temp_dir.h"
#include "platform/linux/fontconfig_activator.h"
#include "platform/linux/testing/fontconfig_sandbox.h"

namespace lumvex::platform {
namespace {

namespace fs = std::filesystem;
using platform::testkit::FontconfigSandbox;

// Drives the activator through real fontconfig loads: a test copies fonts into the sandbox,
// switches them on or off, then checks the answer against what fontconfig lists, what the conf
// file says and how many links exist. A success answer is not enough on its own, since a change
// counts when the listing shows it. gtest builds a new fixture object for each test, so conf file,
// links and copied fonts do not carry over. The tests after the fixture's own build their sandbox
// by hand because they need other locations or a configuration that skips the conf file.
class FontconfigActivatorTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so a missing font package shows up as
  // one clear failure and not as a string of puzzling ones.
  void SetUp() override {
    if (!fs::exists(platform::testkit::dejavu_font("DejaVuSans.ttf"))) {
      GTEST_FAIL() << "fonts-dejavu-core is not installed";
    }
  }

  // Asks for a fresh listing at each call. If the answer were absent, the failure is recorded and
  // an empty set stands in, so the calling test goes on without reading an empty optional.
  PathSet available() {
    auto set = activator.available_font_paths();
    EXPECT_TRUE(set.has_value());
    return set.value_or(PathSet{});
  }

  // Turns both outcomes into text, so that one EXPECT_EQ covers success and failure and prints the
  // real reason on a mismatch. The brackets keep the success text apart from the activator's own
  // reasons.
  static std::string reason(const Result<void>& r) {
    if (r) return "(success)";
    EXPECT_EQ(r.error().kind(), CoreError::Kind::Activation);
    return r.error().text();
  }

  // Counts every entry of the folder, real files included. A folder that does not exist sets `ec`
  // and gives 0, which is why tests can ask before any link was made.
  std::size_t link_count() const {
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(sandbox.locations().link_dir, ec), end; !ec && it != end; it.increment(ec)) ++n;
    return n;
  }

  // Must stay declared before `activator`, whose initializer reads the sandbox's locations.
  // Members are destroyed in reverse, so the sandbox also outlives the activator.
  FontconfigSandbox sandbox;
  FontconfigActivator activator{sandbox.locations()};
};

TEST_F(FontconfigActivatorTest, DisableHidesTheFileAndEnableBringsItBack) {
  const fs::path sans = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path serif = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSerif.ttf", "DejaVuSerif.ttf");
  ASSERT_TRUE(available().contains(sans));
  ASSERT_TRUE(available().contains(serif));

  ASSERT_EQ(reason(activator.deactivate(sans)), "(success)");
  EXPECT_FALSE(available().contains(sans));
  EXPECT_TRUE(available().contains(serif));
  EXPECT_NE(sandbox.conf_text().find("<glob>" + sans.native() + "</glob>"), std::string::npos);

  // A file fontconfig lists is switched on without a registration.
  ASSERT_EQ(reason(activator.activate(sans, false)), "(success)");
  EXPECT_TRUE(available().contains(sans));
  EXPECT_TRUE(available().contains(serif));
  EXPECT_EQ(sandbox.conf_text().find("<glob>"), std::string::npos);
  // Removing the reject entry is enough to get the file listed again, so activate_bulk answers
  // after its first listing and does not reach add_links.
  EXPECT_EQ(link_count(), 0u);
}

TEST_F(FontconfigActivatorTest, FileOutsideTheFoldersIsListedUnderItsOwnPathOnce) {
  const fs::path mono = sandbox.copy_font(sandbox.outside_dir(), "DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
  // Shows that the configuration does not read this folder; otherwise the activation below would
  // need no link and the test would prove nothing.
  ASSERT_FALSE(available().contains(mono));

  ASSERT_EQ(reason(activator.activate(mono, false)), "(success)");
  ASSERT_EQ(link_count(), 1u);
  // A second layer over the same locations gives the raw list, with the name fontconfig uses and
  // the file behind it. The activator's own answer holds targets alone and would not show a link
  // and its file listed twice.
  platform::FontconfigLayer layer(sandbox.locations());
  const auto listed = layer.list();
  ASSERT_TRUE(listed.has_value());
  std::size_t entries = 0;
  for (const auto& e : *listed) {
    if (paths::equal(e.target, mono)) {
      ++entries;
      EXPECT_TRUE(paths::lies_under(fs::path(e.listed), sandbox.locations().link_dir)) << e.listed;
    }
  }
  EXPECT_EQ(entries, 1u);
  const PathSet set = available();
  EXPECT_EQ(set, PathSet{mono}) << "the link itself is not listed beside its target";

  // Activating again neither fails nor makes a second link.
  ASSERT_EQ(reason(activator.activate(mono, false)), "(success)");
  EXPECT_EQ(link_count(), 1u);

  // Switched off, neither the link nor the file is offered; switched on, it
  // comes back through the same link.
  ASSERT_EQ(reason(activator.deactivate(mono)), "(success)");
  // The file gets reject entries for its own path and for its link's path. With the first alone,
  // fontconfig would still offer the font through the link.
  EXPECT_TRUE(available().empty());
  ASSERT_EQ(reason(activator.activate(mono, false)), "(success)");
  // Both entries are removed again, as the link's entry is mapped to its target before it is
  // compared. The link itself was left in place by switching off, hence the count of 1 below.
  EXPECT_EQ(available(), PathSet{mono});
  EXPECT_EQ(link_count(), 1u);

  // Unregistering removes the link only; the file stays.
  ASSERT_EQ(reason(activator.unregister(mono)), "(success)");
  EXPECT_TRUE(available().empty());
  EXPECT_EQ(link_count(), 0u);
  EXPECT_TRUE(fs::is_regular_file(mono));
}

TEST_F(FontconfigActivatorTest, MissingOrUnreadableFilesFailBeforeAnythingChanges) {
  const fs::path sans = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path garbage = sandbox.outside_dir() / "garbage.ttf";
  std::ofstream(garbage) << "this is not a font file at all";
  const fs::path folder = sandbox.outside_dir() / "folder.ttf";
  fs::create_directory(folder);
  // An existing file, named relative to the working folder.
  const fs::path real = sandbox.copy_font(sandbox.outside_dir(), "relative.ttf", "DejaVuSans.ttf");
  // check_file looks for existence before it asks for an absolute path, so this file has to exist
  // under its relative name. Otherwise the case would fail as missing and not as an invalid path.
  const fs::path relative = fs::relative(real, fs::current_path());
  ASSERT_TRUE(relative.is_relative());
  ASSERT_TRUE(fs::exists(relative));

  struct Case {
    fs::path path;
    std::string reason;
  };
  // The length 12 keeps the zero byte in the path: 6 characters before it, the zero, 5 after it. A
  // C call would stop there and look at /tmp/a, so has_nul is tested ahead of stat. The folder
  // exists and so passes check_file; it is can_read that turns it down.
  const std::vector<Case> cases = {
      {sandbox.outside_dir() / "missing.ttf", "Font file does not exist"},
      {fs::path(std::string("/tmp/a\0b.ttf", 12)), "Font file does not exist"},
      {fs::path(), "Font file does not exist"},
      {garbage, "fontconfig could not read this font file"},
      {folder, "fontconfig could not read this font file"},
      {relative, "Invalid file path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.native());
    EXPECT_EQ(reason(activator.activate(c.path, false)), c.reason);
    EXPECT_EQ(reason(activator.deactivate(c.path)), c.reason);
    // unregister skips switching on when can_read says no and still goes on to succeed, so the
    // unreadable cases have no failure to compare here.
    if (c.reason != "fontconfig could not read this font file") {
      EXPECT_EQ(reason(activator.unregister(c.path)), c.reason);
    }
    const auto r = activator.deactivate(c.path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().path(), c.path) << "the failure names the caller's path";
  }
  // Each case is decided in the first loop of the bulk operations or by check_file, before any
  // write, so neither the conf file nor the link folder comes into being.
  EXPECT_FALSE(sandbox.conf_exists());
  EXPECT_FALSE(fs::exists(sandbox.locations().link_dir));
  EXPECT_EQ(available(), PathSet{sans});
}

TEST_F(FontconfigActivatorTest, SystemFolderAloneDoesNotProtect) {
  // Only the desktop's own fonts are refused (desktop_fonts_test.cpp): a file
  // of /usr/share/fonts that this configuration does not draw the desktop
  // with switches off like any other.
  const fs::path debian_sans = platform::testkit::dejavu_font("DejaVuSans.ttf");
  // The sandbox does not list this file, but it had no reject entry either, so one is written and
  // the listing read back lacks the file: a success.
  EXPECT_EQ(reason(activator.deactivate(debian_sans)), "(success)");
  EXPECT_NE(sandbox.conf_text().find("<glob>" + debian_sans.native() + "</glob>"), std::string::npos);
  // Protection is tested before existence, so the answer "does not exist" also shows that the path
  // was not held to be protected. The doubled slash and the folder fonts2 try spellings close to
  // the system folder.
  EXPECT_EQ(reason(activator.deactivate("/usr//share/fonts/x/missing.ttf")), "Font file does not exist");
  EXPECT_EQ(reason(activator.deactivate("/usr/share/fonts2/missing.ttf")), "Font file does not exist");
}

TEST_F(FontconfigActivatorTest, FilesDifferingOnlyInCaseAreSwitchedIndependently) {
  const fs::path upper = sandbox.copy_font(sandbox.fonts_dir(), "Face.ttf", "DejaVuSans.ttf");
  const fs::path lower = sandbox.copy_font(sandbox.fonts_dir(), "face.ttf", "DejaVuSerif.ttf");
  ASSERT_EQ(available(), (PathSet{upper, lower}));

  ASSERT_EQ(reason(activator.deactivate(upper)), "(success)");
  EXPECT_EQ(available(), PathSet{lower});
  ASSERT_EQ(reason(activator.deactivate(lower)), "(success)");
  EXPECT_TRUE(available().empty());
  // Entries are matched by exact case: the one for Face.ttf goes, the one for face.ttf is kept,
  // and the lower-case file stays off.
  ASSERT_EQ(reason(activator.activate(upper, false)), "(success)");
  EXPECT_EQ(available(), PathSet{upper});
  EXPECT_EQ(link_count(), 0u);
}

TEST_F(FontconfigActivatorTest, UnregisteringWhatWasNeverRegisteredSucceedsAndKeepsTheFile) {
  const fs::path sans = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path mono = sandbox.copy_font(sandbox.outside_dir(), "DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
  EXPECT_EQ(reason(activator.unregister(sans)), "(success)");
  EXPECT_EQ(reason(activator.unregister(mono)), "(success)");
  EXPECT_TRUE(fs::is_regular_file(sans));
  EXPECT_TRUE(fs::is_regular_file(mono));
  EXPECT_EQ(available(), PathSet{sans});

  // A real file in the link folder is never taken for a link.
  ASSERT_EQ(reason(activator.activate(mono, false)), "(success)");
  const fs::path real = sandbox.copy_font(sandbox.locations().link_dir, "real.ttf", "DejaVuSerif.ttf");
  EXPECT_EQ(reason(activator.unregister(real)), "(success)");
  EXPECT_EQ(reason(activator.unregister(mono)), "(success)");
  EXPECT_TRUE(fs::is_regular_file(real));
  // `real` is still listed from the link folder, while `mono` went with its link.
  EXPECT_EQ(available(), (PathSet{sans, real}));
}

// Every name can be switched off, `*`, `?` and `[` included, and nothing
// else is hidden: neither the names a glob of it would match, listed now or
// added to the folder later.
TEST_F(FontconfigActivatorTest, WildcardNamesSwitchOffAloneAndHideNothingElse) {
  // Each name to switch off has a neighbour that its glob could catch: a*[1].ttf matches
  // ab[1].ttf, and q?.ttf matches qx.ttf. The pair [x].ttf and x.ttf checks that brackets are
  // taken as plain characters and not as a set.
  const fs::path star = sandbox.copy_font(sandbox.fonts_dir(), "a*[1].ttf", "DejaVuSans.ttf");
  const fs::path other = sandbox.copy_font(sandbox.fonts_dir(), "ab[1].ttf", "DejaVuSerif.ttf");
  const fs::path question = sandbox.copy_font(sandbox.fonts_dir(), "q?.ttf", "DejaVuSans-Bold.ttf");
  const fs::path qx = sandbox.copy_font(sandbox.fonts_dir(), "qx.ttf", "DejaVuSerif-Bold.ttf");
  const fs::path bracket = sandbox.copy_font(sandbox.fonts_dir(), "[x].ttf", "DejaVuSans-Oblique.ttf");
  const fs::path x = sandbox.copy_font(sandbox.fonts_dir(), "x.ttf", "DejaVuSansMono.ttf");
  const PathSet everything{star, other, question, qx, bracket, x};
  ASSERT_EQ(available(), everything);

  for (const fs::path& f : {star, question, bracket}) ASSERT_EQ(reason(activator.deactivate(f)), "(success)") << f;
  EXPECT_EQ(available(), (PathSet{other, qx, x}));
  const std::string conf = sandbox.conf_text();
  // Names with `*` or `?` are written as a file pattern holding a plain string, which does not
  // expand them. Brackets alone do not call for that, so [x].ttf stays a glob.
  EXPECT_NE(conf.find("<string>" + star.native() + "</string>"), std::string::npos);
  EXPECT_NE(conf.find("<string>" + question.native() + "</string>"), std::string::npos);
  EXPECT_NE(conf.find("<glob>" + bracket.native() + "</glob>"), std::string::npos);

  // Files a glob of each name would have hidden, added while they are off.
  const fs::path later_star = sandbox.copy_font(sandbox.fonts_dir(), "abc[1].ttf", "DejaVuSansMono-Bold.ttf");
  const fs::path later_question = sandbox.copy_font(sandbox.fonts_dir(), "qy.ttf", "DejaVuSans-BoldOblique.ttf");
  // fontconfig notices a folder's new files by the folder's time stamp.
  lumvex::testkit::set_mtime_from_now(sandbox.fonts_dir(), -3600);
  EXPECT_EQ(available(), (PathSet{other, qx, x, later_star, later_question}));

  for (const fs::path& f : {star, question, bracket}) ASSERT_EQ(reason(activator.activate(f, false)), "(success)") << f;
  PathSet all = everything;
  all.insert(later_star);
  all.insert(later_question);
  EXPECT_EQ(available(), all);
  // Looks for the enclosing element and not for a glob, because two of the three entries were file
  // patterns.
  EXPECT_EQ(sandbox.conf_text().find("<rejectfont>"), std::string::npos);
  EXPECT_EQ(link_count(), 0u);
}

// What a file pattern cannot tell apart is refused instead of hiding a
// neighbour: a wildcard name beside one that differs only in case or blanks.
TEST_F(FontconfigActivatorTest, AWildcardNameLikeAnotherButForCaseIsRefused) {
  const fs::path lower = sandbox.copy_font(sandbox.fonts_dir(), "a*.ttf", "DejaVuSans.ttf");
  const fs::path upper = sandbox.copy_font(sandbox.fonts_dir(), "A*.TTF", "DejaVuSerif.ttf");
  const fs::path blank = sandbox.copy_font(sandbox.fonts_dir(), "b *.ttf", "DejaVuSans-Bold.ttf");
  const fs::path no_blank = sandbox.copy_font(sandbox.fonts_dir(), "b*.ttf", "DejaVuSerif-Bold.ttf");
  const PathSet everything{lower, upper, blank, no_blank};
  ASSERT_EQ(available(), everything);
  const std::string similar =
      "fontconfig cannot switch this file off without another font whose name differs only in case or blanks";
  // The clash works both ways, so all four are refused: a*.ttf with A*.TTF by case, "b *.ttf" with
  // b*.ttf by the blank. A refused path adds no entry, so no write follows and the conf file is
  // not created.
  for (const fs::path& f : everything) EXPECT_EQ(reason(activator.deactivate(f)), similar) << f;
  EXPECT_FALSE(sandbox.conf_exists());
  EXPECT_EQ(available(), everything);
}

TEST_F(FontconfigActivatorTest, PathsNeedingXmlEscapesAndLongPathsRoundTrip) {
  // Steps of 61 bytes end the folder path between 1500 and 1560 bytes, while each folder name
  // stays below the 255 bytes Linux file systems commonly allow.
  std::string deep = sandbox.outside_dir().native();
  while (deep.size() < 1500) deep += "/" + std::string(60, 'd');
  // The names hold characters that XML treats specially. A raw carriage return, for one, is read
  // as a line feed by an XML parser, so it would come back as another path. The deep file lies
  // outside the font folder and so also takes the route through a link.
  const std::vector<fs::path> files = {
      sandbox.copy_font(sandbox.fonts_dir(), "R&D <\"quoted\"> 'it'.ttf", "DejaVuSans.ttf"),
      sandbox.copy_font(sandbox.fonts_dir(), "tab\tline\nreturn\r.ttf", "DejaVuSerif.ttf"),
      sandbox.copy_font(sandbox.fonts_dir(), "Ünïcödé ß.ttf", "DejaVuSans-Bold.ttf"),
      sandbox.copy_font(fs::path(deep), "Deep.ttf", "DejaVuSansMono.ttf"),
  };
  ASSERT_GT(files.back().native().size(), 1024u);
  for (const auto& f : files) {
    SCOPED_TRACE(f.native());
    ASSERT_EQ(reason(activator.activate(f, false)), "(success)");
    EXPECT_TRUE(available().contains(f));
  }
  for (const auto& f : files) {
    SCOPED_TRACE(f.native());
    ASSERT_EQ(reason(activator.deactivate(f)), "(success)");
    EXPECT_FALSE(available().contains(f));
  }
  EXPECT_TRUE(available().empty());
  // The real test of the round trip: an entry that read back as a different path would match no
  // target, stay in the file and keep its font off.
  for (const auto& f : files) ASSERT_EQ(reason(activator.activate(f, false)), "(success)");
  EXPECT_EQ(available(), PathSet(files.begin(), files.end()));
}

TEST_F(FontconfigActivatorTest, NonUtf8PathCannotBeWrittenToTheConfiguration) {
  // The byte ff does not occur in UTF-8, so xml_escape refuses the path. The file itself is
  // readable and listed, which means the refusal comes from the entry and before any write.
  const fs::path bad = sandbox.copy_font(sandbox.fonts_dir(), std::string("bad\xff.ttf"), "DejaVuSans.ttf");
  ASSERT_TRUE(available().contains(bad));
  EXPECT_EQ(reason(activator.deactivate(bad)), "Invalid file path");
  EXPECT_FALSE(sandbox.conf_exists());
  EXPECT_TRUE(available().contains(bad));
}

// A conf file that cannot be read is never written over: every change
// fails with the reader's reason until the file is set aside, and its
// record then reads as empty. What the file says is switched off is what
// its entries reach, through links too, never a comment.
TEST_F(FontconfigActivatorTest, ADamagedConfFileIsNeverWrittenOverAndIsSetAsideOnRequest) {
  const fs::path sans = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path serif = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSerif.ttf", "DejaVuSerif.ttf");
  const fs::path mono = sandbox.copy_font(sandbox.outside_dir(), "DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
  ASSERT_EQ(reason(activator.activate(mono, false)), "(success)");  // a link in the link folder
  ASSERT_EQ(reason(activator.deactivate(sans)), "(success)");
  ASSERT_EQ(reason(activator.deactivate(mono)), "(success)");
  std::string text = sandbox.conf_text();
  // Places a well-formed entry for `serif` inside an XML comment, where a plain text search would
  // find it but a parser does not.
  text.insert(text.find("<selectfont>"), "<!-- <glob>" + serif.native() + "</glob> -->\n");
  std::ofstream(sandbox.locations().conf_file, std::ios::trunc) << text;
  // `mono` has entries for its own path and for its link; both reach the same file, so the set
  // holds it once.
  EXPECT_EQ(activator.switched_off_paths(), std::optional<PathSet>(PathSet{sans, mono}));
  EXPECT_EQ(activator.set_aside_damaged_record(), Result<std::optional<fs::path>>(std::nullopt));

  // Half of the text leaves elements unclosed, so it is no longer well-formed XML.
  const std::string damaged = text.substr(0, text.size() / 2);
  std::ofstream(sandbox.locations().conf_file, std::ios::trunc) << damaged;
  // Absent and not empty: an empty set would claim that nothing is switched off, which cannot be
  // known here.
  EXPECT_EQ(activator.switched_off_paths(), std::nullopt);
  for (const Result<void>& r : {activator.deactivate(serif), activator.activate(sans, false)}) {
    EXPECT_TRUE(reason(r).starts_with("The fontconfig file of this program cannot be read: ")) << reason(r);
  }
  EXPECT_EQ(sandbox.conf_text(), damaged);

  auto kept = activator.set_aside_damaged_record();
  ASSERT_TRUE(kept.has_value());
  ASSERT_TRUE(kept->has_value());
  std::ifstream in(**kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
  EXPECT_EQ(activator.switched_off_paths(), std::optional<PathSet>(PathSet{}));
  EXPECT_EQ(available(), (PathSet{sans, serif, mono})) << "the fresh file still declares the link folder";
  EXPECT_EQ(reason(activator.deactivate(serif)), "(success)");
}

// The system font manager here is every fontconfig application; when the
// configuration does not read the program's conf file, nothing can change and
// the activator must say so instead of reporting success.
TEST(FontconfigActivatorUnreadConfTest, ReportsChangesThatDidNotTakeEffect) {
  FontconfigSandbox sandbox(/*reads_program_conf=*/false);
  FontconfigActivator activator(sandbox.locations());
  const fs::path sans = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path mono = sandbox.copy_font(sandbox.outside_dir(), "DejaVuSansMono.ttf", "DejaVuSansMono.ttf");

  // Writes the conf file twice: once with the entry, then, as the listing still shows the file,
  // once more without it.
  const auto off = activator.deactivate(sans);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), CoreError::activation(sans, "Linux did not make the font unavailable"));
  EXPECT_EQ(sandbox.conf_text().find("<glob>"), std::string::npos) << "the entry that did not work is not kept";

  const auto on = activator.activate(mono, false);
  ASSERT_FALSE(on);
  // The link could be made, so there is no reason from add_links to pass on and the general one is
  // given.
  EXPECT_EQ(on.error(), CoreError::activation(mono, "Linux did not make the font available"));
  EXPECT_EQ(activator.available_font_paths(), std::optional<PathSet>(PathSet{sans}));
}

TEST(FontconfigActivatorBrokenConfigTest, AnswersAnEmptySetWhenFontconfigCannotLoad) {
  FontconfigSandbox sandbox;
  platform::FontconfigLocations locations = sandbox.locations();
  // A configuration file that does not exist makes the load fail. The font copied below would
  // otherwise be listed, so the empty set comes from the failed load and not from an empty folder.
  locations.config_file = sandbox.root() / "no-such-fonts.conf";
  FontconfigActivator activator(locations);
  sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  EXPECT_EQ(activator.available_font_paths(), std::optional<PathSet>(PathSet{}));
}

TEST(FontconfigActivatorNoHomeTest, ChangesFailWithoutLocations) {
  FontconfigSandbox sandbox;
  // Only the configuration to load is named; conf file and link folder stay empty, as when no home
  // folder is known.
  platform::FontconfigLocations locations;
  locations.config_file = sandbox.locations().config_file;
  FontconfigActivator activator(locations);
  const fs::path sans = sandbox.copy_font(sandbox.fonts_dir(), "DejaVuSans.ttf", "DejaVuSans.ttf");
  const fs::path mono = sandbox.copy_font(sandbox.outside_dir(), "DejaVuSansMono.ttf", "DejaVuSansMono.ttf");
  const std::string no_home = "No home folder is known for the fontconfig configuration";
  EXPECT_EQ(activator.deactivate(sans), fail(CoreError::activation(sans, no_home)));
  EXPECT_EQ(activator.activate(mono, false), fail(CoreError::activation(mono, no_home)));
  // The file is found in the first listing, so the operation succeeds before it asks for a link
  // folder.
  EXPECT_TRUE(activator.activate(sans, false)) << "a listed file needs no change";
  EXPECT_EQ(activator.available_font_paths(), std::optional<PathSet>(PathSet{sans}));
}

}  // namespace
}  // namespace lumvex::platform
