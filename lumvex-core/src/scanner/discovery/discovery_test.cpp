/*
 * Checks how font files are discovered, from the choice of root folders through the walk to the
 * final source of each file. The folder choice and the source tagging are compared on made-up
 * paths, while the walk and whole-plan tests build real trees with links, FIFOs and odd names in a
 * temporary folder. The system lists folder entries in no fixed order, so those results are
 * compared sorted, by path or by single properties that hold in any order.
 */
#include "lumvex-core/scanner/discovery/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "lumvex-core/scanner/discovery/scan.h"
#include "lumvex-core/util/paths.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::scanner {
namespace {

namespace fs = std::filesystem;
using lumvex::testkit::TempDir;
using models::FontSource;

TEST(DefaultFontDirectories, OrdersUserFoldersFirstAndTagsTheSystemFolder) {
  FontDirSources sources;
  sources.home = fs::path("/home/ann");
  sources.configured = {
      "/usr/share/fonts",
      "/usr/share/X11/fonts/Type1",
      "/usr/local/share/fonts",
      "/home/ann/.local/share/fonts",
      "/home/ann/.fonts/",
      "/home/ann/.local/share/lumvex/linked-fonts",  // excluded below
      "/usr/share/fonts//",                          // a repeat
      "fonts",                                       // relative
      "/opt/bad\xff/fonts",                          // not UTF-8
      "/usr/share/fonts2",
  };
  sources.excluded = {"/home/ann/.local/share/lumvex/linked-fonts"};
  sources.system_dir = "/usr/share/fonts";

  // Four of the ten configured folders drop out: the excluded one, the repeat, the relative one
  // and the non-UTF-8 one. The rest are sorted stably by group, so the X11 folder stays ahead of
  // fonts2 as configured. The system folder moves from first to last, and fonts2 stays Local
  // because folders are compared by whole components, not by text prefix.
  const std::vector<FontFolder> expected = {
      {"/home/ann/.local/share/fonts", FontSource::Local},
      {"/home/ann/.fonts", FontSource::Local},
      {"/usr/local/share/fonts", FontSource::Local},
      {"/usr/share/X11/fonts/Type1", FontSource::Local},
      {"/usr/share/fonts2", FontSource::Local},
      {"/usr/share/fonts", FontSource::System},
  };
  EXPECT_EQ(default_font_directories(sources), expected);
}

TEST(DefaultFontDirectories, FallsBackToTheUsualFoldersAndLeavesUserFoldersOutWithoutAHome) {
  FontDirSources with_home;
  with_home.home = fs::path("/home/ann");
  with_home.system_dir = "/usr/share/fonts";
  const std::vector<FontFolder> expected_with_home = {
      {"/home/ann/.local/share/fonts", FontSource::Local},
      {"/home/ann/.fonts", FontSource::Local},
      {"/usr/local/share/fonts", FontSource::Local},
      {"/usr/share/fonts", FontSource::System},
  };
  EXPECT_EQ(default_font_directories(with_home), expected_with_home);

  // With no home there is nothing to build the two user folders from, so only the fixed folder and
  // the system folder remain.
  const std::vector<FontFolder> expected_without = {
      {"/usr/local/share/fonts", FontSource::Local},
      {"/usr/share/fonts", FontSource::System},
  };
  FontDirSources without_home;
  without_home.system_dir = "/usr/share/fonts";
  EXPECT_EQ(default_font_directories(without_home), expected_without);

  // A folder excluded by a parent is left out as well.
  FontDirSources excluded;
  // The configured list is not empty here, so the usual folders are not added and the system
  // folder is the single survivor.
  excluded.configured = {"/srv/links/sub", "/usr/share/fonts"};
  excluded.excluded = {"/srv/links"};
  excluded.system_dir = "/usr/share/fonts";
  EXPECT_EQ(default_font_directories(excluded), (std::vector<FontFolder>{{"/usr/share/fonts", FontSource::System}}));
}

// Starts with empty visited and seen sets on each call, so one walk can't hide folders or files
// from the next. Tests about state shared between walks call walk directly instead.
std::vector<Candidate> walk_all(const fs::path& folder, FontSource source = FontSource::Local) {
  VisitedFolders visited;
  SeenFiles seen;
  std::vector<Candidate> out;
  walk(folder, source, visited, seen, out);
  return out;
}

// Works on the path text alone and resolves no links, so a file reached through a link keeps the
// link's name in the result.
std::vector<std::string> relative_paths(const std::vector<Candidate>& found, const fs::path& root) {
  std::vector<std::string> out;
  for (const Candidate& c : found) out.push_back(c.path.lexically_relative(root).native());
  return out;
}

// Takes its argument by value, so the caller's list keeps the walk's order. The order is bytewise,
// which puts "B.OTF" before "a.ttf" in the expected lists.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::ranges::sort(v);
  return v;
}

TEST(Walk, ListsRegularFontFilesAndSkipsHiddenSpecialAndNonUtf8Entries) {
  TempDir t;
  t.write("a.ttf");
  t.write("B.OTF");
  t.write("readme.txt");
  t.write(".DS_Store");
  t.write("._Sample.ttf");
  t.write(".hidden/x.ttf");
  t.write("sub/c.woff2");
  t.write("sub/deeper/d.ttc");
  t.write("dir.ttf/e.otf");  // a folder named like a font is walked, not listed
  t.write("bad\xff.ttf");
  t.write(
      "bad\xff"
      "dir/f.ttf");
  t.fifo("pipe.ttf");
  t.socket("sock.otf");
  // The three links below bear font names, so only the stat that follows them can rule them out:
  // two lead to something that is not a regular file, and the broken one makes the stat fail.
  t.link("null.ttf", "/dev/null");
  t.link("broken.ttf", t / "missing.ttf");
  t.link("pipe-link.otf", t / "pipe.ttf");

  // System is passed instead of the default Local, so the loop at the end shows that the walk
  // hands on the source it was given.
  const auto found = walk_all(t.path(), FontSource::System);
  EXPECT_EQ(sorted(relative_paths(found, t.path())),
            (std::vector<std::string>{"B.OTF", "a.ttf", "dir.ttf/e.otf", "sub/c.woff2", "sub/deeper/d.ttc"}));
  for (const Candidate& c : found) EXPECT_EQ(c.source, FontSource::System) << c.path;
}

TEST(Walk, WalksEveryRealFolderOnceAndEndsLinkLoops) {
  TempDir t;
  t.write("fonts/a.ttf");
  // This link leads back to the temporary root and the next one to the fonts folder itself.
  // Without the set of visited real folders the walk would go round through them again and again.
  t.link("fonts/loop", "..");
  t.link("fonts/self", ".");
  t.link("again", "fonts");
  t.link("fonts/deep/up", t.path());

  const auto found = walk_all(t.path());
  // Only the file name is checked afterwards, because the listing order decides whether the fonts
  // folder is first entered as "fonts" or as "again", and the path follows that choice.
  ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(relative_paths(found, t.path()));
  EXPECT_EQ(found[0].path.filename(), "a.ttf");

  // Walking a folder already visited (a root listed twice, or inside another
  // root) adds nothing.
  VisitedFolders visited;
  SeenFiles seen;
  std::vector<Candidate> out;
  // This walk already gets to the temporary root through the links inside fonts, so both later
  // walks stop at their first folder. The file therefore keeps the direct path and the Local
  // source of this first walk.
  walk(t / "fonts", FontSource::Local, visited, seen, out);
  walk(t.path(), FontSource::System, visited, seen, out);
  walk(t / "fonts", FontSource::System, visited, seen, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (Candidate{t / "fonts/a.ttf", FontSource::Local}));
}

TEST(Walk, ListsAFileUnderEveryPathThatReachesItAndDescendsDepthFirst) {
  TempDir t;
  t.write("real.ttf");
  // Only folders are recognised by their real path; files are told apart by path text. Both
  // alias.ttf and real.ttf are therefore expected, though they are one file.
  t.link("alias.ttf", "real.ttf");
  t.write("s/y.ttf");
  t.write("s/t/z.ttf");
  t.write("s/t/z2.otf");
  t.write("s/w.otf");
  t.write("u/v.ttf");
  t.write("u/v2.ttf");
  t.write("x.ttf");

  const auto found = walk_all(t.path() / "");  // a trailing separator changes nothing
  const auto rel = relative_paths(found, t.path());
  EXPECT_EQ(sorted(rel), (std::vector<std::string>{"alias.ttf", "real.ttf", "s/t/z.ttf", "s/t/z2.otf", "s/w.otf",
                                                   "s/y.ttf", "u/v.ttf", "u/v2.ttf", "x.ttf"}));
  for (const Candidate& c : found) EXPECT_EQ(c.path.native(), paths::normalize(c.path.native()));

  // Each folder is finished before the next entry of its parent: the files
  // below any folder form one unbroken run.
  for (const std::string folder : {"s/", "s/t/", "u/"}) {
    // Positions in the walk's own order of the files below this folder, which is why the unsorted
    // list is used here.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < rel.size(); ++i) {
      if (rel[i].starts_with(folder)) at.push_back(i);
    }
    ASSERT_FALSE(at.empty());
    // An unbroken run from first to last holds as many positions as files. The four files below
    // "s/" at positions 2 to 5 give 5 - 2 + 1 = 4; a stranger in between would make the span 5.
    EXPECT_EQ(at.back() - at.front() + 1, at.size()) << folder << ": " << ::testing::PrintToString(rel);
  }
}

TEST(Walk, MissingOrUnlistableFoldersGiveNothing) {
  TempDir t;
  t.write("plain.ttf");
  t.write("sub/inner.ttf");
  using namespace std::string_literals;
  // A NUL byte cuts the path short for the system: such a folder is none,
  // even when the part before it is a folder of fonts.
  for (const fs::path& folder : {t / "missing", t / "plain.ttf", fs::path(), fs::path(t.path().native() + "\xff"),
                                 fs::path((t / "sub").native() + "\0/elsewhere"s)}) {
    // The missing folder fails to resolve, and plain.ttf resolves but can't be opened as a folder.
    // The empty, non-UTF-8 and NUL paths are turned away before any system call.
    EXPECT_TRUE(walk_all(folder).empty()) << folder;
  }
}

TEST(FinalSource, GoogleFoldersFirstThenTheSystemFolderComponentWise) {
  const std::vector<fs::path> google = {"/data/Google Fonts", "/other/build/Google Fonts"};
  struct Case {
    const char* path;
    FontSource found;
    FontSource expected;
  };
  // Besides the matches, the cases cover neighbours that share only a text prefix, such as "Google
  // Fonts 2", "fonts2" and "fontsa.ttf", and a doubled separator that normalizing removes. A file
  // found as System outside the system folder stays System: with no match, the found source is
  // kept.
  const std::vector<Case> cases = {
      {"/data/Google Fonts/Roboto/Roboto.ttf", FontSource::Local, FontSource::GoogleFonts},
      {"/other/build/Google Fonts/A/a.ttf", FontSource::System, FontSource::GoogleFonts},
      {"/data/Google Fonts 2/Roboto.ttf", FontSource::Local, FontSource::Local},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", FontSource::Local, FontSource::System},
      {"/usr/share//fonts/a.ttf", FontSource::Local, FontSource::System},
      {"/usr/share/fonts2/a.ttf", FontSource::Local, FontSource::Local},
      {"/usr/share/fontsa.ttf", FontSource::Local, FontSource::Local},
      {"/home/ann/a.ttf", FontSource::System, FontSource::System},
      {"/home/ann/a.ttf", FontSource::Local, FontSource::Local},
  };
  const fs::path system = "/usr/share/fonts";
  for (const Case& c : cases) EXPECT_EQ(final_source(c.path, c.found, google, system), c.expected) << c.path;

  // When a Google folder lies inside the system folder both match, and the Google folders win
  // because they are tried first.
  const std::vector<fs::path> google_in_system = {"/usr/share/fonts/google"};
  EXPECT_EQ(final_source("/usr/share/fonts/google/a.ttf", FontSource::Local, google_in_system, system),
            FontSource::GoogleFonts);
  // An empty folder holds nothing.
  EXPECT_EQ(final_source("/x/a.ttf", FontSource::Local, {fs::path()}, system), FontSource::Local);
  // Without a system folder nothing becomes System; any folder can be it.
  EXPECT_EQ(final_source("/usr/share/fonts/a.ttf", FontSource::Local, google, fs::path()), FontSource::Local);
  EXPECT_EQ(final_source("/tmp/sys/a.ttf", FontSource::Local, google, "/tmp/sys"), FontSource::System);
}

TEST(SourceTagger, AgreesWithTheComponentWisePathTest) {
  const std::vector<std::string> paths_ = {"/usr/share/fonts",
                                           "/usr/share/fonts/a.ttf",
                                           "/usr/share/fonts2/a.ttf",
                                           "/usr//share/fonts/x/y",
                                           "/usr/share/font",
                                           "/a/b",
                                           "/a/bc/d",
                                           "/",
                                           "a/b/c",
                                           "/data/Google Fonts/x",
                                           "/data/Google Fonts 2/x"};
  const std::vector<std::string> folders = {
      "/usr/share/fonts", "/usr/share/fonts/", "/usr//share/fonts", "/a/b", "/", "a/b", "/data/Google Fonts"};
  for (const std::string& p : paths_) {
    for (const std::string& f : folders) {
      // The tagger's quick text test gets normalized paths, and the path helper gets the raw ones;
      // all 77 pairs must agree. For "/a/bc/d" under "/a/b" the text prefix matches, but the next
      // character is "c" and not a separator, so the answer is no. The root folder is special in
      // that it ends with a separator itself.
      EXPECT_EQ(SourceTagger::under(paths::normalize(p), paths::normalize(f)), paths::lies_under(p, f))
          << p << " under " << f;
    }
  }
}

TEST(Discover, TakesEveryFileOnceWithTheSourceOfTheFirstRootAndReTagsGoogleFolders) {
  TempDir t;
  t.write("home/fonts/a.ttf");
  t.write("home/fonts/watched/b.otf");
  t.write("home/fonts/Google Fonts/Roboto/Roboto.ttf");
  t.write("home/fonts/Google Fonts 2/c.ttf");
  t.write("outside/extra.ttf");
  t.write("outside/notes.txt");
  t.write("outside/folder.ttf/inner.txt");
  t.fifo("outside/pipe.ttf");
  t.write("outside/bad\xff.ttf");

  ScanPlan plan;
  // The first root walks everything below home/fonts, including watched, so the two later roots
  // find their folders already visited and their Local source is never used.
  plan.roots = {{t / "home/fonts", FontSource::System},
                {t / "home/fonts/watched", FontSource::Local},
                {t / "home/fonts", FontSource::Local}};
  // Of these ten entries only outside/extra.ttf is added, and once. Both spellings of a.ttf
  // normalize to a path the roots already listed; the others are missing, have an unsupported
  // name, are not regular files or have an unusable path.
  plan.extra_files = {t / "home/fonts/a.ttf", fs::path(t.path().native() + "//home/fonts/./a.ttf"),
                      t / "outside/extra.ttf", t / "outside/extra.ttf", t / "outside/missing.ttf",
                      t / "outside/notes.txt", t / "outside/folder.ttf", t / "outside/pipe.ttf",
                      t / "outside/bad\xff.ttf",
                      // The system would see outside/extra.ttf.
                      fs::path((t / "outside/extra.ttf").native() + std::string("\0/x.ttf", 7))};
  plan.google_dirs = {t / "home/fonts/Google Fonts"};

  const auto found = plan.discover();
  std::map<std::string, FontSource> by_path;
  for (const Candidate& c : found) {
    // The insertion fails when a path turns up twice, so this also proves that no file is listed
    // more than once.
    EXPECT_TRUE(by_path.emplace(c.path.lexically_relative(t.path()).native(), c.source).second) << c.path;
  }
  const std::map<std::string, FontSource> expected = {
      {"home/fonts/a.ttf", FontSource::System},
      {"home/fonts/watched/b.otf", FontSource::System},
      {"home/fonts/Google Fonts/Roboto/Roboto.ttf", FontSource::GoogleFonts},
      {"home/fonts/Google Fonts 2/c.ttf", FontSource::System},
      {"outside/extra.ttf", FontSource::Local},
  };
  EXPECT_EQ(by_path, expected);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.back().path, t / "outside/extra.ttf");  // extra files come after the roots
}

TEST(Discover, NeverEntersExcludedFolders) {
  TempDir t;
  t.write("data/fonts/a.ttf");
  t.write("data/links/b.ttf");
  // Offers a second way into the excluded folder. Its real path is marked as visited before the
  // roots are walked, so neither the direct path nor this link opens it.
  t.link("data/fonts/to-links", t / "data/links");

  ScanPlan plan;
  plan.roots = {{t / "data", FontSource::Local}};
  // Extra files are not reached by walking, so the visited set can't stop this one; it is dropped
  // by comparing its path with the excluded folders.
  plan.extra_files = {t / "data/links/b.ttf"};
  plan.excluded_dirs = {t / "data/links"};
  const auto found = plan.discover();
  EXPECT_EQ(relative_paths(found, t.path()), (std::vector<std::string>{"data/fonts/a.ttf"}));
}

}  // namespace
}  // namespace lumvex::scanner
