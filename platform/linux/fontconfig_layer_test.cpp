#include "platform/linux/fontconfig_layer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/testing/fontconfig_sandbox.h"

namespace lumvex::platform {
namespace {

namespace fs = std::filesystem;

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
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->conf_file, fs::path(c.expected->first));
    EXPECT_EQ(got->link_dir, fs::path(c.expected->second));
    EXPECT_EQ(got->config_file, std::nullopt);
  }
}

TEST(GlobMayMatchTest, FontconfigWildcardsAndBracketsCountBothWays) {
  struct Case {
    const char* glob;
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"/f/a.ttf", "/f/a.ttf", true},
      {"/f/a.ttf", "/f/A.ttf", false},  // case-sensitive
      {"/f/a.ttf", "/f/a.ttf2", false},
      {"/f/a*.ttf", "/f/ab.ttf", true},
      {"/f/a*.ttf", "/f/a/b/c.ttf", true},  // `*` crosses folders
      {"/f/a*.ttf", "/f/a*.ttf", true},
      {"/f/a*.ttf", "/f/b.ttf", false},
      {"/f/q?.ttf", "/f/qx.ttf", true},
      {"/f/q?.ttf", "/f/q.ttf", false},
      {"/f/[x].ttf", "/f/[x].ttf", true},  // fontconfig: literal
      {"/f/[x].ttf", "/f/x.ttf", true},    // a bracket expression would
      {"/f/[x].ttf", "/f/y.ttf", true},    // ... and is taken as any one character
      {"/f/[x.ttf", "/f/x.ttf", false},    // unclosed: literal only
      {"*", "", true},
      {"**a**", "bab", true},
      {"a*b*c", "acb", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glob_may_match(c.glob, c.text), c.expected) << c.glob << " vs " << c.text;
  }
  // Many stars against a long text stay fast (no exponential backtracking).
  EXPECT_FALSE(glob_may_match(std::string(200, '*') + "b", std::string(5000, 'a')));
}

TEST(XmlEscapeTest, EscapesMarkupAndRefusesWhatXmlCannotHold) {
  EXPECT_EQ(xml_escape("/a & b/<c>/\"d\"/'e'.ttf"), "/a &amp; b/&lt;c&gt;/&quot;d&quot;/&apos;e&apos;.ttf");
  EXPECT_EQ(xml_escape("t\tn\nr\r"), "t&#9;n&#10;r&#13;");
  EXPECT_EQ(xml_escape("Ünïcödé \U0001F600"), "Ünïcödé \U0001F600");
  EXPECT_EQ(xml_escape(std::string("bad\xff")), std::nullopt);
  EXPECT_EQ(xml_escape(std::string("ctl\x01")), std::nullopt);
  EXPECT_EQ(xml_escape(std::string("nul\0x", 5)), std::nullopt);
  EXPECT_EQ(xml_escape("\uFFFE"), std::nullopt);
}

TEST(FontconfigLayerTest, ConfFileRoundTripsAndIsReplacedWhole) {
  testkit::FontconfigSandbox sandbox;
  FontconfigLayer layer(sandbox.locations());
  EXPECT_TRUE(layer.rejected_globs().empty());

  const std::vector<std::string> globs = {"/f/R&D <x>.ttf", "/f/'q' \"d\".ttf", "/f/t\tn\nr\r.ttf", "/f/é.ttf",
                                          "/f/&amp;.ttf"};
  ASSERT_TRUE(layer.write_conf(globs));
  EXPECT_EQ(layer.rejected_globs(), globs);
  EXPECT_NE(sandbox.conf_text().find("<dir>" + sandbox.locations().link_dir.native() + "</dir>"), std::string::npos);
  EXPECT_TRUE(layer.list().has_value()) << "fontconfig reads the file back";

  // A glob that XML cannot hold fails the write and leaves the file as it was.
  const std::string before = sandbox.conf_text();
  EXPECT_FALSE(layer.write_conf({"/f/ok.ttf", std::string("/f/\xff.ttf")}));
  EXPECT_EQ(sandbox.conf_text(), before);

  ASSERT_TRUE(layer.write_conf({}));
  EXPECT_TRUE(layer.rejected_globs().empty());
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(sandbox.locations().conf_file.parent_path())) left.push_back(e.path());
  EXPECT_EQ(left, std::vector<fs::path>{sandbox.locations().conf_file}) << "no temporary file stays behind";
}

TEST(FontconfigLayerTest, LinksPointToTheirTargetsAndOnlyLinksAreRemoved) {
  testkit::FontconfigSandbox sandbox;
  FontconfigLayer layer(sandbox.locations());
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
  EXPECT_EQ(layer.add_link(a), la) << "one link per target";
  EXPECT_EQ(layer.link_to(a), la);
  EXPECT_EQ(layer.map_to_target(*la), a);
  EXPECT_EQ(layer.map_to_target(a), a);
  EXPECT_EQ(layer.available(), (PathSet{a, b}));

  const fs::path real = sandbox.copy_font(sandbox.locations().link_dir, "real.ttf", "DejaVuSansMono.ttf");
  EXPECT_EQ(layer.remove_links(real), 0u);
  EXPECT_EQ(layer.remove_links(a), 1u);
  EXPECT_EQ(layer.remove_links(a), 0u);
  EXPECT_TRUE(fs::exists(real));
  EXPECT_TRUE(fs::exists(a));
  EXPECT_EQ(layer.available(), (PathSet{b, real}));
}

}  // namespace
}  // namespace lumvex::platform
