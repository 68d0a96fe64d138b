/*
 * Tests the family download from end to end against a local test server and a temporary folder,
 * and its naming and signature helpers on their own. The DownloadTest fixture serves a list whose
 * references lead back to the same server, runs a fresh client with the current limits, and
 * reports which files were requested. Most checks compare a listing of the folder tree before and
 * after, so a leftover helper folder or a damaged earlier installation shows up as a difference.
 * Several tests run a table of cases on one fixture, so requests pile up and folders carry over
 * from case to case unless the loop accounts for it.
 */
#include "lumvex-core/google_fonts/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "lumvex-core/google_fonts/client.h"
#include "lumvex-core/google_fonts/testing/test_server.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::google_fonts {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumvex::testkit::TempDir;
using lumvex::testkit::tree_listing;
using lumvex::testkit::write_file;
using testkit::Reply;
using testkit::TestServer;

TEST(FamilyDirName, KeepsLettersNumbersBlanksHyphensAndLowLines) {
  // Blanks inside a name stay as they are and only the ends are trimmed. "../../etc" becomes "etc"
  // because dots and slashes are dropped one by one, not because a path is resolved. The "A\0B"
  // case needs its length, or the string would end at the NUL. "Bad\xff" and "Bytes" are separate
  // literals because the "B" would otherwise be read as one more hex digit of the escape.
  const std::pair<std::string, std::string> cases[] = {
      {"Roboto", "Roboto"},
      {"M+ 1p", "M 1p"},
      {"  Roboto  Mono  ", "Roboto  Mono"},
      {"!!!", "Untitled"},
      {"", "Untitled"},
      {" \t\u00a0 ", "Untitled"},
      {"../../etc", "etc"},
      {"a/b\\c.d", "abcd"},
      {"Roboto_Flex-2", "Roboto_Flex-2"},
      {"Noto Sans 日本語", "Noto Sans 日本語"},
      {"Zen \u0663\u2167\u00bd", "Zen \u0663\u2167\u00bd"},  // Nd, Nl, No
      {"Caf\u00e9 \u2603 \u200b", "Caf\u00e9"},              // a symbol and a format character go
      {std::string("A\0B", 3), "AB"},
      {"Bad\xff"
       "Bytes",
       "BadBytes"},
  };
  for (const auto& [family, expected] : cases) EXPECT_EQ(family_dir_name(family), expected) << family;
}

TEST(DownloadFileName, LastComponentUnlessEmptyDotsOrNul) {
  // Names are cut at the last component without resolving the path: "a/b/../c.otf" gives "c.otf",
  // while "x/.." ends in ".." and gives nothing. "static/" does give a name; it is left to the
  // font filter to turn that down.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Roboto[wdth,wght].ttf", "Roboto[wdth,wght].ttf"},
      {"static/Roboto-Bold.ttf", "Roboto-Bold.ttf"},
      {"/etc/x.ttf", "x.ttf"},
      {"a/b/../c.otf", "c.otf"},
      {"..\\x.ttf", "..\\x.ttf"},  // a backslash is part of a name here
      {".hidden.ttf", ".hidden.ttf"},
      // Trailing separators and "." components do not end the name.
      {"static/Roboto-Bold.ttf/", "Roboto-Bold.ttf"},
      {"a/b.otf/.//./", "b.otf"},
      {"static/", "static"},
      {"./x.woff", "x.woff"},
      {"", std::nullopt},
      {"/", std::nullopt},
      {"/.", std::nullopt},
      {"./", std::nullopt},
      {".", std::nullopt},
      {"x/..", std::nullopt},
      {"x/../", std::nullopt},
      {"..", std::nullopt},
      {std::string("bad\0.ttf", 8), std::nullopt},
      {std::string("x/bad\0.ttf/", 12), std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(download_file_name(name), expected) << name;
}

struct Ref {
  std::string filename;
  // Also part of the served body, so the bytes on disk tell which of two references with the same
  // name was fetched.
  std::string file;  // served at /files/<file>
};

class DownloadTest : public ::testing::Test {
 protected:
  // Serves a download list for `family` whose references point back here,
  // each file's bytes being "OTTO bytes of <file>" (a font's signature
  // first, as every font file the download keeps begins with one).
  void serve_list(const std::vector<Ref>& refs, const std::string& inline_files = "[]",
                  const std::string& prefix = ")]}'\n") {
    // The document is put together without escaping, so names and inline texts must already be
    // valid inside JSON. The "zip" key stands for keys the reader does not know and has to ignore.
    std::string doc = prefix + "{\"zip\":\"ignored\",\"manifest\":{\"files\":" + inline_files + ",\"fileRefs\":[";
    for (std::size_t i = 0; i < refs.size(); ++i) {
      if (i) doc += ',';
      doc += "{\"filename\":\"" + refs[i].filename + "\",\"url\":\"" + server.url("/files/" + refs[i].file) + "\"}";
      // Registers a good reply for each file. A test that wants another answer for one of them
      // must register it after this call, or it is overwritten here.
      server.on("/files/" + refs[i].file, Reply::of("OTTO bytes of " + refs[i].file));
    }
    doc += "]}}";
    server.on("/download/list", Reply::of(doc));
  }
  Result<std::vector<fs::path>> download(std::string_view family, bool prefer_static = false,
                                         const BeforeReplace& hook = {}) {
    // A new client for each call takes the limits as they are at that moment, so a test changes
    // the limits member first and then calls this.
    GoogleFontsClient client(dir / "data", server.settings());
    client.download_limits = limits;
    return client.download_family(family, root(), prefer_static, hook);
  }
  fs::path root() const { return dir / "data" / "Google Fonts"; }
  std::vector<std::string> file_requests() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
      // Cuts off the seven characters of "/files/", which leaves the name given in Ref::file.
      if (r.path.starts_with("/files/")) out.push_back(r.path.substr(7));
    }
    return out;
  }
  // Installs "Roboto" with two files as an earlier installation.
  void install_earlier() {
    // Neither file name is used by the fonts most tests serve, so any mixing of old and new files
    // is visible in the listing.
    fs::create_directories(root() / "Roboto");
    write_file(root() / "Roboto" / "Old-Regular.ttf", "old regular");
    write_file(root() / "Roboto" / "OFL.txt", "old licence");
  }

  // Declared before the server and therefore destroyed after it, so the folder outlasts the
  // server.
  TempDir dir;
  TestServer server;
  DownloadLimits limits;
};

TEST_F(DownloadTest, ChoosesVariableOrStaticFilesAndWritesThemFlat) {
  struct Case {
    const char* name;
    std::vector<Ref> refs;
    bool prefer_static;
    // Expected requests by Ref::file, in the order of the list.
    std::vector<std::string> fetched;
  };
  // Holds both groups. The licence and the README are references too, but their names are not font
  // files, so they are neither fetched nor written. The upper-case ".TTF" checks that the
  // extension's case does not matter.
  const std::vector<Ref> both = {{"Roboto[wdth,wght].ttf", "var"},
                                 {"OFL.txt", "licence"},
                                 {"static/Roboto-Bold.ttf", "bold"},
                                 {"static/Roboto-Italic.TTF", "italic"},
                                 {"static/README", "readme"}};
  const std::vector<Case> cases = {
      {"variable", both, false, {"var"}},
      {"static", both, true, {"bold", "italic"}},
      {"static wanted, none there", {{"A.otf", "a"}, {"B.woff2", "b"}}, true, {"a", "b"}},
      {"variable wanted, none there", {{"s/A.woff", "a"}, {"t/B.ttc", "b"}}, false, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server remembers requests from earlier cases, so only those behind this mark belong to
    // the current one.
    const std::size_t before = file_requests().size();
    serve_list(c.refs);
    auto got = download("Roboto", c.prefer_static);
    ASSERT_TRUE(got.has_value()) << got.error().display();
    const auto requests = file_requests();
    EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(before), requests.end()), c.fetched);
    std::vector<fs::path> expected_paths;
    std::string expected_tree;
    std::vector<std::string> names;
    for (const Ref& r : c.refs) {
      // References that should not be fetched add nothing to the expected paths or tree.
      if (std::find(c.fetched.begin(), c.fetched.end(), r.file) == c.fetched.end()) continue;
      const std::string name = *download_file_name(r.filename);
      expected_paths.push_back(root() / "Roboto" / name);
      names.push_back(name + " = OTTO bytes of " + r.file + "\n");
    }
    // The listing comes sorted by name, whereas the returned paths keep the list's order; that is
    // why only these lines are sorted.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) expected_tree += n;
    EXPECT_EQ(*got, expected_paths);
    // Each case replaces the folder left by the one before, so equality also shows that no earlier
    // font survived.
    EXPECT_EQ(tree_listing(root() / "Roboto"), expected_tree);
    // Listing the root as well proves that neither the ".partial" nor the ".old" folder is left.
    EXPECT_EQ(
        tree_listing(root()), "Roboto/ <dir>\n" + [&] {
          std::string s;
          for (const auto& n : names) s += "Roboto/" + n;
          return s;
        }());
  }
}

TEST_F(DownloadTest, InlineFilesGoBesideTheFontsButNeverOverAFont) {
  // Each entry meets a different rule. The second Roboto-Bold.ttf repeats a name and is not
  // fetched, and the trailing slash of "static/X.otf/" still yields X.otf. Among the inline files
  // the deep Roboto-Bold.ttf would hit a downloaded font and is skipped, the two ending in ".."
  // have no usable name, and the licence and FONTLOG.txt are written.
  serve_list({{"static/Roboto-Bold.ttf", "bold"}, {"other/Roboto-Bold.ttf", "bold2"}, {"static/X.otf/", "x"}},
             R"([{"filename":"OFL.txt","contents":"licence"},{"filename":"deep/Roboto-Bold.ttf","contents":"text"},
                 {"filename":"..","contents":"dots"},{"filename":"sub/x/..","contents":"none"},
                 {"filename":"doc/FONTLOG.txt/","contents":"log"}])");
  auto got = download("Roboto", true);
  ASSERT_TRUE(got.has_value()) << got.error().display();
  // The same last component twice: the first reference is fetched, the
  // later one is not, and the path is answered once.
  EXPECT_EQ(*got, (std::vector<fs::path>{root() / "Roboto/Roboto-Bold.ttf", root() / "Roboto/X.otf"}));
  EXPECT_EQ(file_requests(), (std::vector<std::string>{"bold", "x"}));
  EXPECT_EQ(
      tree_listing(root()),
      "Roboto/ <dir>\nRoboto/FONTLOG.txt = log\nRoboto/OFL.txt = licence\nRoboto/Roboto-Bold.ttf = OTTO bytes of bold\n"
      "Roboto/X.otf = OTTO bytes of x\n");
}

TEST_F(DownloadTest, AskesForTheListByFamilyAndCreatesTheMissingRoot) {
  // Two blanks take the place of the usual prefix: a list without that prefix must be read as
  // well.
  serve_list({{"M1p-Regular.ttf", "m"}}, "[]", "  ");
  auto got = download("M+ 1p");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  // The request below carries the family's name with its plus sign, while the folder drops it. The
  // root does not exist yet and is made together with the temporary folder.
  EXPECT_EQ(*got, std::vector<fs::path>{root() / "M 1p" / "M1p-Regular.ttf"});
  const auto list_request = server.requests().front();
  EXPECT_EQ(list_request.path, "/download/list");
  ASSERT_EQ(list_request.params.count("family"), 1u);
  // The plus sign arrives intact only if it was encoded; left bare in a query it would commonly be
  // read as a blank.
  EXPECT_EQ(list_request.params.find("family")->second, "M+ 1p");
  EXPECT_EQ(list_request.header("User-Agent"), "Lumvex/0.1");
}

TEST_F(DownloadTest, NoFontFileLeavesTheDiskUntouched) {
  install_earlier();
  // Taken over the whole temporary folder, not just the root, so a stray file beside the root
  // would be noticed too.
  const std::string before = tree_listing(dir.path());
  // In the last list "static/.." and the empty name give no file name at all, while "fonts/" gives
  // "fonts", which is no font file. All three lists end the same way, before any folder is made.
  const std::vector<std::vector<Ref>> lists = {
      {},
      {{"OFL.txt", "licence"}, {"static/METADATA.pb", "meta"}},
      {{"static/..", "dots"}, {"fonts/", "empty"}, {"", "nothing"}},
  };
  for (const auto& refs : lists) {
    serve_list(refs);
    auto got = download("Roboto");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().display(), "Not found: No downloadable font files for Roboto");
    EXPECT_EQ(tree_listing(dir.path()), before);
  }
  // Here both manifest keys are missing, which counts as two empty lists rather than as a
  // malformed document.
  server.on("/download/list", Reply::of("{\"manifest\":{}}"));
  EXPECT_EQ(download("Roboto").error().display(), "Not found: No downloadable font files for Roboto");
  EXPECT_TRUE(file_requests().empty());
}

TEST_F(DownloadTest, ListFailures) {
  struct Case {
    const char* name;
    Reply reply;
    // Only the start of the message is compared, so it may go on with further detail.
    std::string display_prefix;
  };
  // The cases go from the outside in: first the HTTP status and the encoding, then the document's
  // shape, then single records. The last three fix which error wins when a document has several.
  // With "fileRefs":5 ahead of a bad "files" entry, for example, the complaint is about the
  // integer 5.
  const std::vector<Case> cases = {
      {"status", Reply::of("no", 404), "Network error: http status: 404"},
      {"not UTF-8", Reply::of("{\"manifest\":{}}\xfe"), "Network error: io: stream did not contain valid UTF-8"},
      {"no manifest", Reply::of("{\"files\":[]}"), "Serialization error: missing field `manifest`"},
      {"manifest twice", Reply::of("{\"manifest\":{},\"manifest\":{}}"),
       "Serialization error: duplicate field `manifest`"},
      {"ref without url", Reply::of("{\"manifest\":{\"fileRefs\":[{\"filename\":\"a.ttf\"}]}}"),
       "Serialization error: missing field `url`"},
      {"ref not an object", Reply::of("{\"manifest\":{\"fileRefs\":[\"a.ttf\"]}}"),
       "Serialization error: invalid type: string \"a.ttf\", expected struct RawFileRef"},
      {"inline without contents", Reply::of("{\"manifest\":{\"files\":[{\"filename\":\"OFL.txt\"}]}}"),
       "Serialization error: missing field `contents`"},
      {"manifest not an object", Reply::of("{\"manifest\":[]}"),
       "Serialization error: invalid type: sequence, expected struct RawManifest"},
      {"list not an object", Reply::of("[]"),
       "Serialization error: invalid type: sequence, expected struct RawDownloadList"},
      // Fields are met in the document's order; a missing key shows only at the record's end.
      {"bad url before a missing name", Reply::of("{\"manifest\":{\"fileRefs\":[{\"url\":5}]}}"),
       "Serialization error: invalid type: integer `5`, expected a string"},
      {"bad references before bad inline files", Reply::of("{\"manifest\":{\"fileRefs\":5,\"files\":[{}]}}"),
       "Serialization error: invalid type: integer `5`, expected a sequence"},
      {"references repeated before a bad manifest key",
       Reply::of("{\"manifest\":{\"fileRefs\":[],\"fileRefs\":[],\"files\":7}}"),
       "Serialization error: duplicate field `fileRefs`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on("/download/list", c.reply);
    auto got = download("Roboto");
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().display().starts_with(c.display_prefix)) << got.error().display();
  }
  // The list is read before any folder is created, so after all these failures the root still does
  // not exist.
  EXPECT_FALSE(fs::exists(root()));
}

TEST_F(DownloadTest, FailingFileKeepsTheEarlierInstallationAndLeavesNoTemporaryFolder) {
  install_earlier();
  const std::string before = tree_listing(root());
  // Has to stay false throughout: the hook may run only after the last font has arrived, and in
  // each case the third one fails.
  bool hook_called = false;
  const BeforeReplace hook = [&](const fs::path&) -> Result<void> {
    hook_called = true;
    return {};
  };
  struct Case {
    const char* name;
    // Run after the list of four good files is served, and makes the third of them fail in its own
    // way.
    std::function<void()> break_third;
    std::string display_prefix;
  };
  // With its extension this is 304 bytes, beyond the 255 that common Linux file systems allow for
  // one name, so creating the file fails.
  const std::string long_name(300, 'n');
  const std::vector<Case> cases = {
      {"status", [&] { server.on("/files/c", Reply::of("gone", 500)); }, "Network error: http status: 500"},
      {"plain http",
       [&] {
         // This call registers the file replies; the list is then served again by hand, with a URL
         // of plain http for C alone.
         serve_list({{"A.ttf", "a"}, {"B.ttf", "b"}, {"C.ttf", "c"}, {"D.ttf", "d"}}, "[]");
         server.on(
             "/download/list",
             Reply::of("{\"manifest\":{\"fileRefs\":[{\"filename\":\"A.ttf\",\"url\":\"" + server.url("/files/a") +
                       "\"},{\"filename\":\"B.ttf\",\"url\":\"" + server.url("/files/b") +
                       "\"},{\"filename\":\"C.ttf\",\"url\":\"http://127.0.0.1:" + std::to_string(server.port()) +
                       "/files/c\"},{\"filename\":\"D.ttf\",\"url\":\"" + server.url("/files/d") + "\"}]}}"));
       },
       "Network error: "},
      {"cannot write",
       [&] {
         // Serves a whole new list, since the fault lies in the listed name and not in the
         // server's answer.
         serve_list({{"A.ttf", "a"}, {"B.ttf", "b"}, {long_name + ".ttf", "c"}, {"D.ttf", "d"}});
       },
       "I/O error at \"" + (root() / (".Roboto.partial/" + long_name + ".ttf")).string() + "\": File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before break_third(), because it registers a good reply for "c" again.
    serve_list({{"A.ttf", "a"}, {"B.ttf", "b"}, {"C.ttf", "c"}, {"D.ttf", "d"}});
    c.break_third();
    const std::size_t fetched_before = file_requests().size();
    auto got = download("Roboto");
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().display().starts_with(c.display_prefix)) << got.error().display();
    EXPECT_EQ(tree_listing(root()), before);
    EXPECT_FALSE(hook_called);
    // The fourth file is never asked for.
    const auto fetched = file_requests();
    // The search starts at this case's first request. A "d" there would mean the loop went on
    // after a failed file.
    EXPECT_EQ(std::find(fetched.begin() + static_cast<long>(fetched_before), fetched.end(), "d"), fetched.end());
  }
}

// A download list can name any number of files of any size behind any
// delay: the download as a whole is bounded, and going past a bound fails it
// like a failing file, leaving an earlier installation as it was.
TEST_F(DownloadTest, TheDownloadIsBoundedAsAWhole) {
  install_earlier();
  const std::string before = tree_listing(root());
  struct Case {
    const char* name;
    std::function<void()> set_up;  // serves the list, sets the limits
    std::string display;           // empty: the download succeeds
    // An upper bound rather than an exact count, checked in the cases that succeed as well.
    std::size_t most_files_fetched;
  };
  auto refs = [](std::size_t n) {
    std::vector<Ref> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back({"F" + std::to_string(i) + ".ttf", std::to_string(i)});
    return out;
  };
  // Bounds on the number of files fail before the first font request, so those cases allow none.
  // Size and time show only while fetching, so there the request that crosses the bound still
  // counts.
  const std::vector<Case> cases = {
      {"ten thousand files listed", [&] { serve_list(refs(10'000)); },
       "Network error: the download list names 10000 font files, more than the limit of 1000", 0},
      {"one file more than allowed",
       [&] {
         limits.max_files = 3;
         serve_list(refs(4));
       },
       "Network error: the download list names 4 font files, more than the limit of 3", 0},
      {"a name listed twice counts once",
       [&] {
         limits.max_files = 3;
         // Four references but three names, which fits the limit of 3. The fourth would write
         // "OTTO bytes of again" to F0.ttf, so the tree check below also shows that the first
         // reference won.
         serve_list({{"F0.ttf", "0"}, {"F1.ttf", "1"}, {"F2.ttf", "2"}, {"F0.ttf", "again"}});
       },
       "", 3},
      {"all files together past the total",
       [&] {
         // The first two bodies take 30 bytes and leave 10, so the third is refused and the fourth
         // never requested.
         limits.max_total_bytes = 40;  // each body is 15 bytes
         serve_list(refs(4));
       },
       "Network error: the family's font files are larger than the limit of 40 bytes", 3},
      {"one body past its own limit",
       [&] {
         // Each body has 15 bytes, so the very first one breaks the limit.
         limits.max_file_bytes = 10;
         serve_list(refs(2));
       },
       "Network error: the response body is larger than request limit: 10", 1},
      {"past the time of the whole download",
       [&] {
         // Each answer takes 250 ms. After the first at most 150 ms remain, so the second request
         // is cut short and reported as the whole download's limit, not as an ordinary timeout.
         limits.max_time = 400ms;
         serve_list(refs(4));
         for (int i = 0; i < 4; ++i) {
           server.on("/files/" + std::to_string(i), Reply::of("OTTO bytes of " + std::to_string(i)).after(250ms));
         }
       },
       "Network error: the download took longer than its limit of 0.4 seconds", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The member outlives the case, so without this reset one case's limits would also bind the
    // next.
    limits = DownloadLimits{};
    c.set_up();
    const std::size_t fetched_before = file_requests().size();
    auto got = download("Roboto");
    EXPECT_LE(file_requests().size() - fetched_before, c.most_files_fetched);
    if (c.display.empty()) {
      ASSERT_TRUE(got.has_value()) << got.error().display();
      EXPECT_EQ(*got,
                (std::vector<fs::path>{root() / "Roboto/F0.ttf", root() / "Roboto/F1.ttf", root() / "Roboto/F2.ttf"}));
      EXPECT_EQ(tree_listing(root() / "Roboto"),
                "F0.ttf = OTTO bytes of 0\nF1.ttf = OTTO bytes of 1\nF2.ttf = OTTO bytes of 2\n");
      // A successful case has replaced the earlier installation. It is set up again because the
      // following cases compare with the tree listed before the loop.
      fs::remove_all(root() / "Roboto");
      install_earlier();
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().display(), c.display);
    EXPECT_EQ(tree_listing(root()), before);
  }
}

// A font file is kept only when its body begins with a font's signature: a
// page of HTML answered with status 200 fails the download instead of being
// saved under a font's name.
TEST_F(DownloadTest, OnlyBodiesWithAFontSignatureAreKept) {
  // A real TrueType file, and the header of each other kind: the signature
  // and an empty table directory (or collection header).
  const std::string truetype = lumvex::testkit::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // The tag is followed by eight zero bytes, twelve in all; only the first four matter to the
  // check.
  auto header = [](std::string_view tag) { return std::string(tag) + std::string(8, '\0'); };
  const std::string cff = header("OTTO");
  const std::string apple = header("true");
  const std::string ttc = header("ttcf");
  const std::string html = "<!DOCTYPE html><html><body>Sign in to continue</body></html>";
  struct Case {
    const char* name;
    Reply reply;
    // Empty means the download must fail and leave nothing behind.
    std::optional<std::string> kept;  // the file's bytes, when it is kept
  };
  const std::string woff = "wOFF" + std::string(40, '\0');
  const std::string woff2 = "wOF2" + std::string(40, '\0');
  // The compressed cases show that the signature is looked for in the decoded bytes, and that
  // those are what reaches the disk. Bodies under four bytes are never judged while they stream
  // and fail in the check after the request. The large page is turned down on its first bytes.
  const std::vector<Case> cases = {
      {"TrueType", Reply::of(truetype), truetype},
      {"OpenType with CFF outlines", Reply::of(cff), cff},
      {"Apple TrueType", Reply::of(apple), apple},
      {"collection", Reply::of(ttc), ttc},
      {"WOFF", Reply::of(woff), woff},
      {"WOFF2", Reply::of(woff2), woff2},
      {"compressed in transit", Reply::of(truetype).gzipped(), truetype},
      {"HTML page with status 200", Reply::of(html).with_header("Content-Type", "text/html"), std::nullopt},
      {"HTML compressed in transit", Reply::of(html).gzipped(), std::nullopt},
      {"empty body", Reply::of(""), std::nullopt},
      {"shorter than a signature", Reply::of("OTT"), std::nullopt},
      {"sfnt version cut short", Reply::of(std::string("\0\1\0", 3)), std::nullopt},
      {"signature in the wrong case", Reply::of("otto" + cff.substr(4)), std::nullopt},
      {"a large page without one", Reply::generated("<html>", 8 * 1024 * 1024), std::nullopt},
  };
  install_earlier();
  const std::string before = tree_listing(root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only B's answer changes. A arrives before it, so a failing case also has to clean up a
    // finished file, and C shows whether the download went on.
    serve_list({{"A.ttf", "a"}, {"B.ttf", "b"}, {"C.ttf", "c"}});
    server.on("/files/b", c.reply);
    const std::size_t fetched_before = file_requests().size();
    auto got = download("Roboto");
    const auto fetched = file_requests();
    if (c.kept) {
      ASSERT_TRUE(got.has_value()) << got.error().display();
      EXPECT_EQ(got->size(), 3u);
      EXPECT_EQ(lumvex::testkit::read_file(root() / "Roboto/B.ttf"), *c.kept);
      // Puts the earlier installation back for the comparison in later cases.
      fs::remove_all(root() / "Roboto");
      install_earlier();
      continue;
    }
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().display(), "Network error: the answer for B.ttf is not a font file");
    EXPECT_EQ(tree_listing(root()), before) << "nothing of it is kept";
    EXPECT_EQ(std::find(fetched.begin() + static_cast<long>(fetched_before), fetched.end(), "c"), fetched.end());
  }
}

// A body goes to its file as it arrives: half of it is on disk before the
// server has sent the other half.
TEST_F(DownloadTest, BodiesAreWrittenToTheirFilesAsTheyArrive) {
  const std::size_t size = 4 * 1024 * 1024;
  const std::string body = "OTTO" + std::string(size - 4, 'b');
  // Spells out the temporary folder's name used by download_family and has to change along with
  // it.
  const fs::path partial = root() / ".Roboto.partial" / "Big.ttf";
  // Written from the callback during the pause and read by the test afterwards, hence atomic.
  std::atomic<std::uintmax_t> seen{0};
  serve_list({{"Big.ttf", "big"}});
  // The callback holds back the second half until the file has grown to half size. It gives up
  // after 2000 rounds of 5 ms, about ten seconds, so a client that kept the body in memory would
  // fail the check below instead of hanging.
  server.on("/files/big", Reply::of(body).pausing_halfway([&] {
    // Waits (up to a generous bound) for the first half to reach the file.
    for (int i = 0; i < 2000 && seen.load() < size / 2; ++i) {
      std::error_code ec;
      // The file may not be there yet; an error just leads to another round.
      const auto now = fs::file_size(partial, ec);
      if (!ec) seen = now;
      std::this_thread::sleep_for(5ms);
    }
  }));
  auto got = download("Roboto");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  EXPECT_GE(seen.load(), size / 2) << "the file held only " << seen.load() << " bytes at half time";
  EXPECT_EQ(fs::file_size(root() / "Roboto/Big.ttf"), size);
}

TEST(FontSignature, TheSixSignaturesAndNothingElse) {
  // The strings with NUL bytes need explicit lengths. "OTTOxyz" passes because only the first four
  // bytes are looked at, "otto" fails because case counts, and the cut and altered versions show
  // that all four bytes must match.
  const std::pair<std::string, bool> cases[] = {
      {std::string("\0\1\0\0", 4), true},
      {"true", true},
      {"OTTO", true},
      {"ttcf", true},
      {"wOFF", true},
      {"wOF2", true},
      {"OTTOxyz", true},
      {"typ1", false},
      {"<!DO", false},
      {"otto", false},
      {"OTT", false},
      {"", false},
      {std::string("\0\1\0\1", 4), false},
      {"\x89PNG", false},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(has_font_signature(bytes), expected) << bytes;
}

TEST_F(DownloadTest, ReplacingAnInstallationCallsTheHookWhileTheOldFilesExist) {
  serve_list({{"New-Regular.ttf", "new"}});
  std::vector<fs::path> seen;
  // Listed inside the hook, because by the time the download returns the old files are gone.
  std::string old_at_hook;
  const BeforeReplace hook = [&](const fs::path& family_dir) -> Result<void> {
    seen.push_back(family_dir);
    old_at_hook = tree_listing(family_dir);
    return {};
  };
  ASSERT_TRUE(download("Roboto", false, hook).has_value());
  EXPECT_TRUE(seen.empty());  // nothing to replace the first time

  // Gives the installed folder a file that the list does not name. It must be visible to the hook
  // and missing after the swap.
  write_file(root() / "Roboto" / "Old-Only.ttf", "old");
  auto again = download("Roboto", false, hook);
  ASSERT_TRUE(again.has_value()) << again.error().display();
  EXPECT_EQ(seen, std::vector<fs::path>{root() / "Roboto"});
  EXPECT_EQ(old_at_hook, "New-Regular.ttf = OTTO bytes of new\nOld-Only.ttf = old\n");
  // The folder is replaced as a whole, not merged, and the old one that was set aside has been
  // removed.
  EXPECT_EQ(tree_listing(root()), "Roboto/ <dir>\nRoboto/New-Regular.ttf = OTTO bytes of new\n");

  // A refusing hook stops the install before anything is replaced.
  write_file(root() / "Roboto" / "Old-Only.ttf", "old");
  const std::string before = tree_listing(root());
  auto refused = download("Roboto", false,
                          [](const fs::path&) -> Result<void> { return fail(CoreError::invalid_input("not now")); });
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text(), "not now");
  // The new files had already been downloaded when the hook refused, so this also checks that the
  // temporary folder was cleared.
  EXPECT_EQ(tree_listing(root()), before);
}

TEST_F(DownloadTest, LeftoversAndLinkedFamilyFolders) {
  // A temporary folder from an interrupted download goes first.
  fs::create_directories(root() / ".Roboto.partial" / "sub");
  write_file(root() / ".Roboto.partial" / "sub" / "junk.ttf", "junk");
  // The family folder is a link to a folder elsewhere: the link is replaced, its target kept.
  fs::create_directories(dir / "elsewhere");
  // This file would disappear if the old folder were deleted through the link instead of the link
  // itself being removed.
  write_file(dir / "elsewhere" / "Keep.ttf", "keep");
  fs::create_directory_symlink(dir / "elsewhere", root() / "Roboto");
  serve_list({{"Roboto.ttf", "r"}});
  auto got = download("Roboto");
  ASSERT_TRUE(got.has_value()) << got.error().display();
  // Shows a real folder where the link was, and no trace of junk.ttf from the interrupted
  // download.
  EXPECT_EQ(tree_listing(root()), "Roboto/ <dir>\nRoboto/Roboto.ttf = OTTO bytes of r\n");
  EXPECT_EQ(tree_listing(dir / "elsewhere"), "Keep.ttf = keep\n");
}

TEST_F(DownloadTest, RootThatIsAFileFailsNamingTheTemporaryFolder) {
  fs::create_directories(dir / "data");
  // A plain file where the root should be keeps any folder from being made below it.
  write_file(root(), "not a folder");
  serve_list({{"Roboto.ttf", "r"}});
  auto got = download("Roboto");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), CoreError::Kind::Io);
  EXPECT_EQ(got.error().path(), root() / ".Roboto.partial");
  // The list is requested, but the temporary folder is created before the first font is, so the
  // failure costs no font download.
  EXPECT_TRUE(file_requests().empty());
}

TEST_F(DownloadTest, NamesSharingAFolderDownloadOneAtATime) {
  std::atomic<int> in_flight{0};
  std::atomic<int> most{0};
  serve_list({{"A.ttf", "a"}, {"B.ttf", "b"}});
  for (const char* f : {"/files/a", "/files/b"}) {
    // Counts the requests being answered at the same moment. The pause makes each last long enough
    // for two unguarded downloads to overlap visibly.
    server.on(f, [&](const testkit::SeenRequest&) {
      const int now = ++in_flight;
      int seen = most.load();
      // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
      // the stored value is at least now.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(60ms);
      --in_flight;
      return Reply::of("wOF2font");
    });
  }
  // Filled with a failure so that a result that was never set cannot pass. Each thread writes its
  // own element, so no lock is needed.
  std::vector<Result<std::vector<fs::path>>> results(2, fail(CoreError::not_found("unset")));
  std::thread a([&] { results[0] = download("M+ 1p"); });
  std::thread b([&] { results[1] = download("M 1p"); });
  a.join();
  b.join();
  for (const auto& r : results) {
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_EQ(*r, (std::vector<fs::path>{root() / "M 1p/A.ttf", root() / "M 1p/B.ttf"}));
  }
  // Requests within one download follow each other, so a higher value could only come from both
  // downloads fetching at once.
  EXPECT_EQ(most.load(), 1);
  // Two files for each download: the second one waits, then fetches everything itself and replaces
  // the first one's folder.
  EXPECT_EQ(file_requests().size(), 4u);
  EXPECT_EQ(tree_listing(root()), "M 1p/ <dir>\nM 1p/A.ttf = wOF2font\nM 1p/B.ttf = wOF2font\n");
}

}  // namespace
}  // namespace lumvex::google_fonts
