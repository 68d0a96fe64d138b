/*
 * Lays out a small front-end folder in a temporary directory, packages it with package_folder and
 * reads the result back through shell::AssetTable, so packaging and lookup are checked together
 * without compiling generated source. The packaged page stays in a local variable for as long as
 * the table built from it is used. The last test leaves packaging aside and checks when
 * write_if_changed touches its output.
 */
#include "tools/embed_assets/embed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "lumvex-core/util/testing/temp_dir.h"
#include "shell/context/asset_table.h"

namespace lumvex::tools {
namespace {
namespace fs = std::filesystem;

// The iterators pick the range constructor. Each char is converted modulo 256, so where char is
// signed a stored -56 comes back as byte 200.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A table over the packaged files' compressed bytes, as the generated
// source builds it.
shell::AssetTable table_of(const PackagedPage& page) {
  std::vector<shell::AssetEntry> entries;
  for (const auto& file : page.files) entries.push_back({file.path, file.compressed, file.plain.size()});
  return shell::AssetTable(std::move(entries), page.script_digests);
}

// `files` keeps names relative to the folder with their exact content, so a test can compare what
// was packaged with what was written.
struct Fixture {
  lumvex::testkit::TempDir dir{"lumvex-dist"};
  std::vector<std::pair<std::string, std::string>> files;

  Fixture() {
    std::string every_byte;
    // Values from 128 up do not fit a signed char but keep their bit pattern, so the file holds
    // all 256 byte values, zero included.
    for (int i = 0; i < 256; ++i) every_byte += static_cast<char>(i);
    std::string large;
    // Row numbers repeat after 97 lines, which gives more than 600 KB of very repetitive text for
    // the compression check.
    for (int i = 0; i < 20000; ++i) large += "row " + std::to_string(i % 97) + " of the page's style sheet\n";
    // The list covers nested folders, a file of zero bytes, binary content, and a name with a
    // quote, two question marks and a backslash, which must be escaped in a C++ string literal.
    files = {
        {"index.html", "<!doctype html><script type=\"module\" src=\"/assets/index-abc.js\"></script>\n"},
        {"assets/index-abc.js", "console.log(1)\n"},
        {"assets/app-x.js", "export const a = 1;\n"},
        {"assets/index-abc.css", large},
        {"fonts/deep/every-byte.woff2", every_byte},
        {"empty.txt", ""},
        {"na\"me ?? with\\ odd.txt", "odd"},
    };
    for (const auto& [name, content] : files) {
      // The parent has to exist before the file is written. For index.html it is the folder
      // itself, and creating an existing folder is no error.
      fs::create_directories((dir.path() / name).parent_path());
      dir.write(name, content);
    }
  }
};

TEST(PackageFolder, EveryFileDecompressesToItsBytes) {
  Fixture fixture;
  // A link is not packaged, whatever it points at.
  lumvex::testkit::TempDir outside("lumvex-outside");
  outside.write("secret", "not part of the page");
  // One link to a file and one to a folder, because a recursive walk meets them differently.
  fs::create_symlink(outside / "secret", fixture.dir / "link.txt");
  fs::create_directory_symlink(outside.path(), fixture.dir / "linked-dir");

  auto page = package_folder(fixture.dir.path());
  ASSERT_TRUE(page.has_value()) << page.error();
  // Seven files were written, so following either link would already show here as a larger count.
  ASSERT_EQ(page->files.size(), fixture.files.size());
  const shell::AssetTable table = table_of(*page);
  for (const auto& [name, content] : fixture.files) {
    SCOPED_TRACE(name);
    auto plain = table.get("/" + name);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, bytes_of(content));
  }
  EXPECT_FALSE(table.contains("/link.txt"));
  EXPECT_FALSE(table.contains("/linked-dir/secret"));
  // Compression did something for the large text.
  const auto& css = *std::ranges::find(page->files, std::string("/assets/index-abc.css"), &PackagedFile::path);
  // Must shrink to less than a tenth. The other fixture files are too small to show this.
  EXPECT_LT(css.compressed.size() * 10, css.plain.size());
}

TEST(PackageFolder, LookupsAreExact) {
  Fixture fixture;
  auto page = package_folder(fixture.dir.path());
  ASSERT_TRUE(page.has_value()) << page.error();
  const shell::AssetTable table = table_of(*page);
  EXPECT_TRUE(table.get("/index.html").has_value());
  // Keys are compared as they stand: a different case, a trailing slash, a query, a doubled slash
  // or a dot segment makes another key, and a folder is not an entry.
  for (const char* miss : {"index.html", "/INDEX.html", "/index.html/", "/index.html?window=settings", "/",
                           "/assets", "/assets/", "//index.html", "/assets//app-x.js", "/./index.html",
                           "/assets/../index.html", "/index.htm", ""}) {
    SCOPED_TRACE(miss);
    EXPECT_FALSE(table.get(miss).has_value());
  }
}

TEST(PackageFolder, ScriptDigestsInPathOrder) {
  Fixture fixture;
  auto page = package_folder(fixture.dir.path());
  ASSERT_TRUE(page.has_value()) << page.error();
  // The fixture lists index-abc.js first, but "/assets/app-x.js" sorts before it. The style sheet
  // and the HTML page give no digest.
  EXPECT_EQ(page->script_digests,
            (std::vector<std::string>{"'sha256-A37NHbOMIwwkh4fmD9e/wMsBAbGHtZU1tudIO+di01A='",     // app-x.js
                                      "'sha256-OHml2TCuGZmyeKOkmPfeP9g7qNrlkzD8+i2zHBA6wh0='"}));  // index-abc.js
  EXPECT_TRUE(is_script("/a.mjs"));
  // ".json" starts with ".js", so a test for the prefix of the extension would wrongly accept it.
  EXPECT_FALSE(is_script("/a.json"));
}

TEST(PackageFolder, MissingOrEmptyFolderGivesAnEmptyPage) {
  lumvex::testkit::TempDir dir("lumvex-dist");
  for (const fs::path& folder : {dir.path(), dir.path() / "missing"}) {
    auto page = package_folder(folder);
    ASSERT_TRUE(page.has_value()) << page.error();
    EXPECT_TRUE(page->files.empty());
    EXPECT_TRUE(page->script_digests.empty());
  }
  // Folders without files add no entries of their own, however deep they are.
  fs::create_directories(dir.path() / "only" / "folders");
  auto page = package_folder(dir.path());
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->files.empty());
}

TEST(WriteIfChanged, LeavesAnUnchangedFileAlone) {
  lumvex::testkit::TempDir dir("lumvex-gen");
  const fs::path out = dir / "sub" / "gen.cpp";
  // "sub" does not exist yet, so this first write also has to create the parent folder.
  ASSERT_TRUE(write_if_changed(out, "one").has_value());
  EXPECT_EQ(lumvex::testkit::read_file(out), "one");
  // Moving the time back an hour makes a rewrite visible even on a file system with coarse time
  // stamps.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(out, old_time);
  ASSERT_TRUE(write_if_changed(out, "one").has_value());
  EXPECT_EQ(fs::last_write_time(out), old_time);
  // "two" is as long as "one", so comparing sizes alone would miss this change.
  ASSERT_TRUE(write_if_changed(out, "two").has_value());
  EXPECT_EQ(lumvex::testkit::read_file(out), "two");
  EXPECT_FALSE(fs::exists(dir / "sub" / "gen.cpp.tmp"));
}

}  // namespace
}  // namespace lumvex::tools
