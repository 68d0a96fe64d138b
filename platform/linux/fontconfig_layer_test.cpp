/*
 * Checks the fontconfig layer from its text functions up to a live configuration. The first tests
 * are tables of inputs and expected answers; the later ones build a FontconfigSandbox, hand its
 * locations to a FontconfigLayer, and compare what the layer wrote with what fontconfig then
 * lists. Because the layer keeps no record, a test can change the conf file behind its back and
 * ask again, without telling the layer. The order inside a test matters, since each write_conf
 * replaces the entries of the one before.
 */
#include "platform/linux/fontconfig_layer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/testing/fontconfig_sandbox.h"

namespace lumvex::platform {
namespace {

namespace fs = std::filesystem;

// Each row gives the environment in the order config home, data home, home folder. In the third
// row an empty string and a relative path both count as unset, so both folders fall back to
// /home/u. In the fifth row the config folder resolves but the data folder has no base, and half
// an answer counts as none.
TEST(FontconfigLocationsTest, DefaultsFollowTheXdgRules) {
  struct Case {
    XdgEnvironment env;
    std::optional<std::pair<std::string, std::string>> expected;  // conf file, link folder
  };
  const std::optional<std::string> none;
  const std::vector<Case> cases = {
      {{none, none, "/home/u"},
       std::pair{"/home/u/.config/fontconfig/conf.d/80-lumvex.conf", "/home/u/.local/share/lumvex/linked-fonts"}},
      {{"/cfg", "/data", "/home/u"}, std::pair{"/cfg/fontconfig/conf.d/80-lumvex.conf", "/data/lumvex/linked-fonts"}},
      {{"", "relative/data", "/home/u"},
       std::pair{"/home/u/.config/fontconfig/conf.d/80-lumvex.conf", "/home/u/.local/share/lumvex/linked-fonts"}},
      {{"/cfg", "/data", none}, std::pair{"/cfg/fontconfig/conf.d/80-lumvex.conf", "/data/lumvex/linked-fonts"}},
      {{"/cfg", none, none}, std::nullopt},
      {{none, none, "relative-home"}, std::nullopt},
      {{none, none, none}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = default_fontconfig_locations(c.env);
    // Stops the test when only one side has a value, so that the dereferences below never meet an
    // empty optional.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->conf_file, fs::path(c.expected->first));
    EXPECT_EQ(got->link_dir, fs::path(c.expected->second));
    // The environment never picks a configuration file; an absent value leaves that choice to
    // fontconfig.
    EXPECT_EQ(got->config_file, std::nullopt);
  }
}

// Each row asks two questions: which form the entry for `file` takes, and whether that entry also
// hides `other`. The form depends on `file` alone, so a wildcard in `other` changes nothing.
TEST(RejectEntryTest, GlobsForPlainNamesFilePatternsForWildcardNames) {
  struct Case {
    const char* file;
    const char* other;
    RejectForm form;
    bool hides;
  };
  // The rows for a*.ttf carry the main point: as a glob the entry would also hide ab.ttf and,
  // since the star crosses slashes, a/b/c.ttf. As a file pattern it hides neither, at the price of
  // matching A*.TTF. Sharp s folds to "ss", and so does "SS", which is why those two names meet.
  const Case cases[] = {
      {"/f/a.ttf", "/f/a.ttf", RejectForm::Glob, true},
      {"/f/a.ttf", "/f/A.ttf", RejectForm::Glob, false},  // a glob is case-sensitive
      {"/f/a b.ttf", "/f/ab.ttf", RejectForm::Glob, false},
      {"/f/[x].ttf", "/f/x.ttf", RejectForm::Glob, false},  // `[` is no wildcard to fontconfig
      {"/f/[x].ttf", "/f/[x].ttf", RejectForm::Glob, true},
      {"/f/a*.ttf", "/f/a*.ttf", RejectForm::FilePattern, true},
      {"/f/a*.ttf", "/f/ab.ttf", RejectForm::FilePattern, false},  // no wildcard in a pattern
      {"/f/a*.ttf", "/f/a/b/c.ttf", RejectForm::FilePattern, false},
      {"/f/q?.ttf", "/f/qx.ttf", RejectForm::FilePattern, false},
      {"/f/a*[1].ttf", "/f/ab1.ttf", RejectForm::FilePattern, false},
      // What a file pattern cannot tell apart: case and blanks.
      {"/f/a*.ttf", "/f/A*.TTF", RejectForm::FilePattern, true},
      {"/f/a *.ttf", "/f/a*.ttf", RejectForm::FilePattern, true},
      {"/f/a\t*.ttf", "/f/a*.ttf", RejectForm::FilePattern, false},  // only U+0020 is a blank here
      {"/f/\u00dc*.ttf", "/f/\u00fc*.ttf", RejectForm::FilePattern, true},
      {"/f/\u00df*.ttf", "/f/SS*.ttf", RejectForm::FilePattern, true},  // full case folding
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reject_form(c.file), c.form) << c.file;
    EXPECT_EQ(reject_hides(c.file, c.other), c.hides) << c.file << " vs " << c.other;
  }
}

// The two forms written to a real configuration hide exactly what
// reject_hides says, and nothing else: a wildcard name's neighbours stay.
TEST(RejectEntryTest, FontconfigHidesWhatTheCheckPredicts) {
  testkit::FontconfigSandbox sandbox;
  FontconfigLayer layer(sandbox.locations());
  // Names chosen to collide under one rule or another: a wildcard next to a name it would match,
  // case pairs, a blank and a tab, and the sharp s with its folded spelling. The indexes used
  // further down refer to this order.
  const std::vector<std::string> names = {"a*.ttf",  "ab.ttf", "A*.ttf",   "q?.ttf",   "qx.ttf",
                                          "[x].ttf", "x.ttf",  "a *.ttf",  "a\t*.ttf", "\u00df*.ttf",
                                          "SS*.ttf", "ss.ttf", "Face.ttf", "face.ttf", "a b.ttf"};
  const char* faces[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Bold.ttf"};
  std::vector<fs::path> files;
  // The four source fonts are dealt out in turn, so names 0, 4, 8 and 12 share the contents of
  // DejaVuSans.ttf. Only the names matter to the test.
  for (std::size_t i = 0; i < names.size(); ++i) {
    files.push_back(sandbox.copy_font(sandbox.fonts_dir(), names[i], faces[i % 4]));
  }
  // The baseline: fontconfig must list all fifteen files before anything is rejected, otherwise a
  // file missing later would prove nothing.
  ASSERT_EQ(layer.available(), PathSet(files.begin(), files.end()));
  // Picks a*.ttf, q?.ttf, [x].ttf, the sharp s name and Face.ttf, so both entry forms are covered.
  // Rejecting a*.ttf should also take A*.ttf and "a *.ttf" and leave twelve files; rejecting
  // Face.ttf is a glob and leaves fourteen, face.ttf among them.
  for (const fs::path& rejected : {files[0], files[3], files[5], files[9], files[12]}) {
    SCOPED_TRACE(rejected.native());
    // The write replaces the whole conf file, so the file rejected in the round before is listed
    // again and each round starts from one entry.
    ASSERT_TRUE(layer.write_conf({rejected.native()}));
    PathSet expected;
    for (const fs::path& f : files) {
      if (!reject_hides(rejected.native(), f.native())) expected.insert(f);
    }
    // Guards the prediction itself: if reject_hides failed to match a file with its own entry, the
    // comparison below could agree for the wrong reason.
    EXPECT_FALSE(expected.contains(rejected));
    EXPECT_EQ(layer.available(), expected);
  }
}

TEST(XmlEscapeTest, EscapesMarkupAndRefusesWhatXmlCannotHold) {
  EXPECT_EQ(xml_escape("/a & b/<c>/\"d\"/'e'.ttf"), "/a &amp; b/&lt;c&gt;/&quot;d&quot;/&apos;e&apos;.ttf");
  // An XML parser turns a literal carriage return into a line feed, so a name holding one would
  // come back changed. The numeric references survive parsing.
  EXPECT_EQ(xml_escape("t\tn\nr\r"), "t&#9;n&#10;r&#13;");
  EXPECT_EQ(xml_escape("Ünïcödé \U0001F600"), "Ünïcödé \U0001F600");
  EXPECT_EQ(xml_escape(std::string("bad\xff")), std::nullopt);
  EXPECT_EQ(xml_escape(std::string("ctl\x01")), std::nullopt);
  // The length is given because a string built from the bare literal would end at the NUL and pass
  // as plain "nul".
  EXPECT_EQ(xml_escape(std::string("nul\0x", 5)), std::nullopt);
  // Well-formed UTF-8, yet outside the characters XML 1.0 allows, so checking the encoding alone
  // would not catch it.
  EXPECT_EQ(xml_escape("\uFFFE"), std::nullopt);
}

TEST(FontconfigLayerTest, ConfFileRoundTripsAndIsReplacedWhole) {
  testkit::FontconfigSandbox sandbox;
  FontconfigLayer layer(sandbox.locations());
  // A conf file that does not exist yet reads as an empty list and not as a failure, which is the
  // state of a first start.
  EXPECT_EQ(layer.rejected_files(), std::vector<std::string>{});

  // Each name tests one way the round trip could lose bytes: markup, quotes, control characters,
  // non-ASCII text, a name that already looks like an entity, and the two wildcards.
  const std::vector<std::string> files = {"/f/R&D <x>.ttf", "/f/'q' \"d\".ttf", "/f/t\tn\nr\r.ttf", "/f/é.ttf",
                                          "/f/&amp;.ttf",   "/f/a*[1].ttf",     "/f/q?.ttf"};
  ASSERT_TRUE(layer.write_conf(files));
  EXPECT_EQ(layer.rejected_files(), files);
  const std::string text = sandbox.conf_text();
  EXPECT_NE(text.find("<dir>" + sandbox.locations().link_dir.native() + "</dir>"), std::string::npos);
  // The file is literally named "&amp;.ttf". Its ampersand is escaped once more, giving
  // "&amp;amp;", and one round of parsing gives the name back.
  EXPECT_NE(text.find("<glob>/f/&amp;amp;.ttf</glob>"), std::string::npos);
  EXPECT_NE(text.find("<pattern><patelt name=\"file\"><string>/f/a*[1].ttf</string></patelt></pattern>"),
            std::string::npos);
  EXPECT_EQ(text.find("<glob>/f/q?.ttf</glob>"), std::string::npos) << "no wildcard name is written as a glob";
  EXPECT_TRUE(layer.list().has_value()) << "fontconfig reads the file back";

  // A path that XML cannot hold fails the write and leaves the file as it was.
  const std::string before = sandbox.conf_text();
  // The good path in front does not get written either: the text is built for all paths or not at
  // all, so a failure cannot leave a partial list.
  EXPECT_FALSE(layer.write_conf({"/f/ok.ttf", std::string("/f/\xff.ttf")}));
  EXPECT_EQ(sandbox.conf_text(), before);

  // Writing an empty list is how everything is switched on again; the file stays in place and
  // holds no reject entries.
  ASSERT_TRUE(layer.write_conf({}));
  EXPECT_EQ(layer.rejected_files(), std::vector<std::string>{});
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(sandbox.locations().conf_file.parent_path())) left.push_back(e.path());
  EXPECT_EQ(left, std::vector<fs::path>{sandbox.locations().conf_file}) << "no temporary file stays behind";
}

// A conf file of an earlier version holds globs only, wildcard names
// included: they are read as the paths they name, and the next write gives
// each the form it needs.
TEST(FontconfigLayerTest, OlderGlobEntriesAreReadAndRewrittenInTheirForm) {
  testkit::FontconfigSandbox sandbox;
  FontconfigLayer layer(sandbox.locations());
  // The star name matches itself when read as a glob, so the older file hides it just as it hides
  // the plain one.
  const fs::path star = sandbox.copy_font(sandbox.fonts_dir(), "a*.ttf", "DejaVuSans.ttf");
  const fs::path plain = sandbox.copy_font(sandbox.fonts_dir(), "plain.ttf", "DejaVuSerif.ttf");
  // The conf file is written by hand here, and an output stream does not create missing folders.
  fs::create_directories(sandbox.locations().conf_file.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the layer reads the file.
  std::ofstream(sandbox.locations().conf_file)
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
      << "  <dir>" << sandbox.locations().link_dir.native() << "</dir>\n"
      << "  <selectfont>\n    <rejectfont>\n      <glob>" << star.native() << "</glob>\n      <glob>" << plain.native()
      << "</glob>\n    </rejectfont>\n  </selectfont>\n</fontconfig>\n";
  EXPECT_EQ(layer.rejected_files(), (std::vector<std::string>{star.native(), plain.native()}));
  EXPECT_TRUE(layer.available().empty());

  // Feeds the layer its own answer, as a caller does that changes one entry and keeps the rest.
  // The list must stay equal while the text changes form.
  ASSERT_TRUE(layer.write_conf(layer.rejected_files().value()));
  EXPECT_EQ(layer.rejected_files(), (std::vector<std::string>{star.native(), plain.native()}));
  const std::string text = sandbox.conf_text();
  // The closing tag is left out on purpose, so any glob that begins with the star path would be
  // found.
  EXPECT_EQ(text.find("<glob>" + star.native()), std::string::npos);
  EXPECT_NE(text.find("<string>" + star.native() + "</string>"), std::string::npos);
  EXPECT_NE(text.find("<glob>" + plain.native() + "</glob>"), std::string::npos);
  EXPECT_TRUE(layer.available().empty());
}

// What the program believes is switched off is what an XML parser reads
// from the reject entries, whatever else a person writes into the file; a
// file that is not well-formed, or not a fontconfig file, cannot be read.
TEST(ConfReaderTest, ReadsTheRejectEntriesAndNothingElse) {
  using Entries = std::vector<std::string>;
  // Shared by most rows. It names an external DTD but declares no entities, which the reader
  // accepts; the row with its own entity declaration must fail.
  const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n";
  struct Case {
    const char* name;
    std::string text;
    std::optional<Entries> expected;  // absent: cannot be read
  };
  // The reject list is found by its place in the tree, not by its tag names: a glob under
  // acceptfont or directly under the root is ignored, and so is a pattern on the family element.
  // The references &#x3C; and &#62; are "<" and ">". The entry in the last row is a slash plus
  // 65536 letters, 65537 bytes, one over the limit.
  const std::vector<Case> cases = {
      {"as written",
       head + "<fontconfig><dir>/l</dir><selectfont><rejectfont><glob>/f/a.ttf</glob>"
              "<pattern><patelt name=\"file\"><string>/f/b*.ttf</string></patelt></pattern>"
              "</rejectfont></selectfont></fontconfig>",
       Entries{"/f/a.ttf", "/f/b*.ttf"}},
      {"a comment holding an entry",
       head + "<fontconfig><!-- <glob>/f/x.ttf</glob> --><selectfont><rejectfont><glob>/f/a.ttf</glob>"
              "<!--<glob>/f/y.ttf</glob>--></rejectfont></selectfont></fontconfig>",
       Entries{"/f/a.ttf"}},
      {"entries outside a reject list",
       head + "<fontconfig><glob>/f/x.ttf</glob><selectfont><acceptfont><glob>/f/y.ttf</glob></acceptfont>"
              "<rejectfont><pattern><patelt name=\"family\"><string>Sans</string></patelt></pattern>"
              "<glob>/f/a.ttf</glob></rejectfont></selectfont><string>/f/z.ttf</string></fontconfig>",
       Entries{"/f/a.ttf"}},
      {"escapes, references and a CDATA section",
       head + "<fontconfig><selectfont><rejectfont><glob>/f/R&amp;D &#x3C;1&#62;.ttf</glob>"
              "<glob><![CDATA[/f/<c>.ttf]]></glob><glob>/f/t&#9;n&#10;.ttf</glob></rejectfont></selectfont>"
              "</fontconfig>",
       Entries{"/f/R&D <1>.ttf", "/f/<c>.ttf", "/f/t\tn\n.ttf"}},
      {"no entries", head + "<fontconfig/>", Entries{}},
      {"cut short", head + "<fontconfig><selectfont><rejectfont><glob>/f/a.ttf</glob>", std::nullopt},
      {"an unclosed element", head + "<fontconfig><selectfont><rejectfont><glob>/f/a.ttf</rejectfont>", std::nullopt},
      {"empty", "", std::nullopt},
      {"not XML", "80-lumvex.conf", std::nullopt},
      {"another root",
       head + "<config><selectfont><rejectfont><glob>/f/a.ttf</glob></rejectfont></selectfont></config>", std::nullopt},
      {"markup inside an entry",
       head + "<fontconfig><selectfont><rejectfont><glob>/f/<b/>a.ttf</glob></rejectfont>"
              "</selectfont></fontconfig>",
       std::nullopt},
      {"declared entities",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig [<!ENTITY a \"/f/a.ttf\">]>\n"
       "<fontconfig><selectfont><rejectfont><glob>&a;</glob></rejectfont></selectfont></fontconfig>",
       std::nullopt},
      {"too deep",
       head + "<fontconfig>" +
           [] {
             // Builds 32 nested elements; with <fontconfig> around them the depth is 33, one more
             // than kMaxConfDepth allows. The text is otherwise well-formed, so depth is the only
             // ground for refusing it.
             std::string open, close;
             for (std::size_t i = 0; i < kMaxConfDepth; ++i) {
               open += "<a>";
               close += "</a>";
             }
             return open + close;
           }() +
           "</fontconfig>",
       std::nullopt},
      {"an entry too long",
       head + "<fontconfig><selectfont><rejectfont><glob>/" + std::string(kMaxConfEntryBytes, 'x') +
           "</glob></rejectfont></selectfont></fontconfig>",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = read_reject_entries(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(*got, *c.expected) << c.name;
    } else {
      // The reason is shown after kConfUnreadable when a change fails, so an empty one would leave
      // that message unfinished.
      EXPECT_FALSE(got.error().empty()) << c.name;
    }
  }
}

// A damaged conf file is moved aside whole, under a name fontconfig does
// not read and without replacing an earlier one, and an empty one that
// reads takes its place; a file that reads, or none, stays as it is.
TEST(FontconfigLayerTest, ADamagedConfFileIsSetAsideAndReplacedByAnEmptyOne) {
  testkit::FontconfigSandbox sandbox;
  FontconfigLayer layer(sandbox.locations());
  const fs::path conf = sandbox.locations().conf_file;
  using Answer = std::expected<std::optional<fs::path>, std::string>;
  // Absence inside a successful answer means there was nothing to move, which is different from a
  // failed move.
  EXPECT_EQ(layer.set_aside_damaged_conf(), Answer(std::nullopt)) << "no file";
  ASSERT_TRUE(layer.write_conf({"/f/a.ttf"}));
  EXPECT_EQ(layer.set_aside_damaged_conf(), Answer(std::nullopt)) << "a file that reads";
  EXPECT_EQ(layer.rejected_files(), std::vector<std::string>{"/f/a.ttf"});

  std::vector<fs::path> kept;
  // Two kinds of damage: a file cut off in the middle of its elements, and bytes that are not XML
  // at all.
  for (const std::string damaged : {"<fontconfig><selectfont><rejectfont><glob>/f/a.ttf</glob>", "\x01\x02 junk"}) {
    // Truncating replaces the empty conf file that the round before put in place, so the second
    // round again starts from a damaged one.
    std::ofstream(conf, std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_FALSE(layer.rejected_files().has_value());
    auto moved = layer.set_aside_damaged_conf();
    ASSERT_TRUE(moved.has_value()) << moved.error();
    ASSERT_TRUE(moved->has_value());
    // The first star opens the expected, the second the optional inside it; both were checked just
    // above.
    const fs::path at = **moved;
    EXPECT_EQ(at.parent_path(), conf.parent_path());
    EXPECT_TRUE(at.filename().native().starts_with("80-lumvex.conf.damaged-")) << at;
    EXPECT_FALSE(at.filename().native().ends_with(".conf")) << "fontconfig reads names ending in .conf";
    std::ifstream in(at, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged) << "kept byte for byte";
    // The entry for /f/a.ttf that could still be seen in the cut-off text is not rescued; it lives
    // on in the moved file only.
    EXPECT_EQ(layer.rejected_files(), std::vector<std::string>{});
    EXPECT_NE(sandbox.conf_text().find("<dir>" + sandbox.locations().link_dir.native() + "</dir>"), std::string::npos);
    kept.push_back(at);
  }
  ASSERT_EQ(kept.size(), 2u);
  // The rounds run back to back, so the time in the name may well be the same for both, and the
  // name must still differ.
  EXPECT_NE(kept[0], kept[1]) << "a second damaged file does not replace the first";
  EXPECT_TRUE(fs::exists(kept[0]) && fs::exists(kept[1]));
  EXPECT_TRUE(layer.list().has_value());
}

TEST(FontconfigLayerTest, LinksPointToTheirTargetsAndOnlyLinksAreRemoved) {
  testkit::FontconfigSandbox sandbox;
  FontconfigLayer layer(sandbox.locations());
  // The name holds a blank and both wildcards, which the link made for it must not inherit.
  const fs::path a = sandbox.copy_font(sandbox.outside_dir(), "a b*?.ttf", "DejaVuSans.ttf");
  const fs::path b = sandbox.copy_font(sandbox.outside_dir(), "b.otf", "DejaVuSerif.ttf");
  EXPECT_EQ(layer.link_to(a), std::nullopt);

  const auto la = layer.add_link(a);
  const auto lb = layer.add_link(b);
  ASSERT_TRUE(la && lb);
  EXPECT_NE(*la, *lb);
  EXPECT_EQ(la->parent_path(), sandbox.locations().link_dir);
  EXPECT_EQ(la->filename().native().find_first_of("*? "), std::string::npos) << "link names need no escaping";
  EXPECT_EQ(lb->extension(), ".otf");
  // Asking again returns the existing link, so repeated calls do not fill the folder with copies.
  EXPECT_EQ(layer.add_link(a), la) << "one link per target";
  EXPECT_EQ(layer.link_to(a), la);
  EXPECT_EQ(layer.map_to_target(*la), a);
  EXPECT_EQ(layer.map_to_target(a), a);
  // Shows two things at once: add_link also declared the folder in the conf file, as fontconfig
  // would not look there otherwise, and the files are reported under their targets and not under
  // their links.
  EXPECT_EQ(layer.available(), (PathSet{a, b}));

  // A regular file placed in the link folder by someone else. It is no link, so remove_links must
  // leave it alone even when given its exact path.
  const fs::path real = sandbox.copy_font(sandbox.locations().link_dir, "real.ttf", "DejaVuSansMono.ttf");
  EXPECT_EQ(layer.remove_links(real), 0u);
  EXPECT_EQ(layer.remove_links(a), 1u);
  EXPECT_EQ(layer.remove_links(a), 0u);
  EXPECT_TRUE(fs::exists(real));
  EXPECT_TRUE(fs::exists(a));
  // Without its link, `a` lies outside every folder fontconfig scans and drops out of the list,
  // though the file still exists. The regular file is listed under its own path.
  EXPECT_EQ(layer.available(), (PathSet{b, real}));
}

}  // namespace
}  // namespace lumvex::platform
