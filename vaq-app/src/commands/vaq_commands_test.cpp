// The extended commands through the combined dispatcher: watched folders
// (one added while a rescan runs included), web-font snippets, the font
// report written to a file, and rules previewed then applied.
#include "vaq-app/commands/vaq_commands.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/commands/args.h"
#include "app/commands/testing/command_rig.h"
#include "app/commands/testing/steered_reader.h"
#include "lumvex-core/activation/testing/fake_activator.h"
#include "vaq-app/lib/vaq_handler.h"

namespace lumvex::vaq_commands {
namespace {

namespace fs = std::filesystem;
using activation::testkit::ActivatorOp;
using commands::testkit::CommandRig;
using commands::testkit::field;
using commands::testkit::parse_answer;
using commands::testkit::RigOptions;
using commands::testkit::SteeredReader;
namespace lt = library::testkit;

// Takes the options by value and changes just the handler, so whatever a caller set before, such
// as the files to scan, stays in place. With this handler in the rig, the vaq_ commands and the
// base ones such as load_library go through the same dispatcher.
RigOptions extended(RigOptions o = {}) {
  o.handler = lumvex_vaq_app_lib::invoke_handler;
  return o;
}

// The files come from a function of the library rig rather than a ready list, because their paths
// depend on folders that the rig itself sets up, such as user_fonts and data_dir.
RigOptions extended_with(std::function<std::vector<scanner::ScannedFile>(const lt::LibraryRig&)> files) {
  return extended(commands::testkit::with_files(std::move(files)));
}

// Gives the path as a JSON string with its surrounding quotes, ready to be spliced into a request
// body. It also builds the expected text of refusals that show a path in quoted form.
std::string quoted(const fs::path& p) {
  std::string out;
  json::append_quoted(out, p.native());
  return out;
}

// One entry per face, not per distinct family, so two faces of one family would show up twice. The
// sort lets tests compare against a fixed list whatever order the snapshot uses.
std::vector<std::string> families_of(const json::Value& snapshot) {
  std::vector<std::string> out;
  for (const json::Value& f : field(snapshot, "fonts").items()) out.push_back(field(f, "family").as_string());
  std::ranges::sort(out);
  return out;
}

// Keeps the order of the answer, unlike families_of, because the order is part of what is checked:
// a folder that moved must keep its place in the list.
std::vector<std::string> watched_of(const json::Value& snapshot) {
  std::vector<std::string> out;
  for (const json::Value& w : field(snapshot, "watched_folders").items()) out.push_back(w.as_string());
  return out;
}

// The id follows from the file's path and the index of the face in it, so a test can name a face
// without asking the library. It also means that a file that moves gets a new id.
std::string id_of(const fs::path& file, std::uint32_t index = 0) { return models::face_id(file, index).to_string(); }

std::string id_list(std::initializer_list<std::string> ids) {
  std::string out = "[";
  // A size above 1 means an id already follows the opening bracket, so a comma is due. Ids a and b
  // give ["a","b"], and no ids give []. The text is not escaped, which suits UUIDs but would not
  // suit free text.
  for (const std::string& id : ids) out += (out.size() > 1 ? ",\"" : "\"") + id + "\"";
  return out + "]";
}

// --- Watched folders ---------------------------------------------------------

TEST(WatchedFolders, AFolderAddedWhileARescanRunsIsScannedOnceThatRescanEnds) {
  SteeredReader reader;
  // The gate has to be closed before the rescan is sent. It holds the scan in the reader, so the
  // folder can be added at a known moment in the middle of it.
  reader.gate();
  RigOptions options = extended();
  options.scan = reader.options();
  CommandRig rig(std::move(options));
  // Gives the first pass something to read. In a library without files the scan would have no
  // reason to enter the reader, and the wait below would not succeed.
  lumvex::testkit::write_file(rig.lib().user_fonts / "First.ttf", "x");
  const fs::path folder = rig.lib().home / "Watched";
  lt::make_dir(folder);
  lumvex::testkit::write_file(folder / "Added.ttf", "x");

  // Sent rather than called: the reply is kept and waited for later, because this rescan cannot
  // finish until the gate opens further down.
  shell::testkit::TestReply running = rig.send("rescan_library");
  // Adding the folder before the scan has reached the reader could let the first pass pick it up,
  // and the test would then pass without a second pass.
  ASSERT_TRUE(reader.wait_entered());

  // Answered at once, without waiting for the running scan, which planned
  // its folders before this one was recorded.
  const json::Value added = parse_answer(rig.call("vaq_add_watched_folder", "{\"path\":" + quoted(folder) + "}"));
  EXPECT_EQ(watched_of(added), std::vector<std::string>{folder.string()});
  // Neither file is listed yet, not even First.ttf: the scan that would bring it in is still held
  // at the gate.
  EXPECT_TRUE(families_of(added).empty());
  EXPECT_FALSE(running.answer().has_value());

  reader.release();
  const auto done = running.wait();
  ASSERT_TRUE(done.has_value());
  // The running rescan scanned once more before it answered: the new folder's
  // face is there, the first file was reused.
  EXPECT_EQ(families_of(parse_answer(*done)), (std::vector<std::string>{"Added", "First"}));
  // Two files over two passes cost two reads: First.ttf in the first pass and Added.ttf in the
  // second. A third read would mean that the second pass read First.ttf again.
  EXPECT_EQ(reader.s->reads.load(), 2);
  // Both flags must be down once the answer is out. The request for another pass was used up by
  // the running rescan, and no scan is left marked as running.
  EXPECT_FALSE(rig.state().scan_in_progress.load());
  EXPECT_FALSE(rig.state().rescan_requested.load());
  // Asks the library again, so that the result is known to be stored and not just present in the
  // rescan's own answer.
  EXPECT_EQ(families_of(parse_answer(rig.call("load_library"))), (std::vector<std::string>{"Added", "First"}));
}

// Follows one folder through its whole life with a single argument body: added, added again,
// removed, and removed once more when it is no longer watched. The activator is looked at as well
// as the snapshot, since dropping the faces from the library alone would leave the file
// registered.
TEST(WatchedFolders, AddRescansRemoveDropsAndUnregistersItsFiles) {
  SteeredReader reader;
  RigOptions options = extended();
  options.scan = reader.options();
  CommandRig rig(std::move(options));
  const fs::path folder = rig.lib().home / "Projects" / "Fonts";
  lt::make_dir(folder);
  lumvex::testkit::write_file(folder / "Watched.ttf", "x");
  const std::string args = "{\"path\":" + quoted(folder) + "}";

  const json::Value added = parse_answer(rig.call("vaq_add_watched_folder", args));
  EXPECT_EQ(families_of(added), std::vector<std::string>{"Watched"});
  EXPECT_EQ(watched_of(added), std::vector<std::string>{folder.string()});
  // Adding it again keeps one entry and rescans.
  EXPECT_EQ(watched_of(parse_answer(rig.call("vaq_add_watched_folder", args))), std::vector<std::string>{folder.string()});

  // The user switched the file on; removing the folder takes that back.
  const std::string face = id_of(folder / "Watched.ttf");
  ASSERT_EQ(rig.call("set_fonts_active", "{\"fontIds\":[\"" + face + "\"],\"active\":true}").kind, shell::Answer::Kind::Json);
  // Has to hold before the removal. If the file had not been available here, finding it
  // unavailable afterwards would prove nothing.
  ASSERT_TRUE(rig.activator().is_available(folder / "Watched.ttf"));
  const json::Value removed = parse_answer(rig.call("vaq_remove_watched_folder", args));
  EXPECT_TRUE(families_of(removed).empty());
  EXPECT_TRUE(watched_of(removed).empty());
  EXPECT_FALSE(rig.activator().is_available(folder / "Watched.ttf"));
  // One file was switched on, so one unregister call is expected, with none made a second time for
  // the same file.
  EXPECT_EQ(rig.activator().calls_of(ActivatorOp::Unregister).size(), 1u);
  // Nor does the next rescan bring it back.
  EXPECT_TRUE(families_of(parse_answer(rig.call("rescan_library"))).empty());
  // Removing a folder that is not watched answers the snapshot.
  EXPECT_EQ(rig.call("vaq_remove_watched_folder", args).kind, shell::Answer::Kind::Json);

  const fs::path file = folder / "Watched.ttf";
  const shell::Answer refused = rig.call("vaq_add_watched_folder", "{\"path\":" + quoted(file) + "}");
  EXPECT_EQ(refused.kind, shell::Answer::Kind::Failure);
  EXPECT_EQ(refused.text, file.string() + " is not a folder");
  // An argument of the wrong JSON type is refused with a message that names both the argument and
  // the command, unlike the plain text given for a path that is no folder.
  EXPECT_EQ(rig.call("vaq_add_watched_folder", "{\"path\":3}").text,
            "invalid args `path` for command `vaq_add_watched_folder`: invalid type: integer `3`, expected a string");
  // Neither of the two refused calls may leave a record behind.
  EXPECT_TRUE(watched_of(parse_answer(rig.call("load_library"))).empty());
}

// Runs a table of spellings against one library. The accepted ones name the same folder and come
// first, so the list must hold that single entry after each of them, and the refused ones that
// follow must leave it unchanged. The second half tries the same idea on removal.
TEST(WatchedFolders, AFolderIsKeptByItsResolvedPathAndTheSystemsAndTheProgramsOwnFoldersAreRefused) {
  SteeredReader reader;
  RigOptions options = extended();
  options.scan = reader.options();
  CommandRig rig(std::move(options));
  const fs::path folder = rig.lib().home / "Fonts";
  // Creates the folder and a real subfolder in one go. The subfolder is needed for the dotted
  // spelling, which goes into inner and back out, and for the removal of a path that lies below a
  // watched folder.
  lt::make_dir(folder / "inner");
  lumvex::testkit::write_file(folder / "Watched.ttf", "x");
  const fs::path link = rig.lib().home / "fonts-link";
  fs::create_directory_symlink(folder, link);
  const fs::path data = rig.lib().data_dir;
  lt::make_dir(data / "inner");
  const fs::path data_link = rig.lib().home / "data-link";
  fs::create_directory_symlink(data, data_link);
  // Takes the path as text and escapes it, so the table's strings reach the command unchanged, the
  // embedded NUL included.
  const auto command = [&](std::string_view name, const std::string& path) {
    std::string body = "{\"path\":";
    json::append_quoted(body, path);
    return rig.call(std::string(name), body + "}");
  };

  struct Case {
    std::string name;
    std::string path;
    std::string refusal;  // empty: accepted, and watched as `folder`
  };
  // The message shows the path as the user gave it, even when it was the resolved one that led to
  // the refusal: for the link to the data folder it names the link.
  const auto own = [](const std::string& p) {
    std::string out;
    json::append_quoted(out, p);
    return out + " is or holds the program's own data folder and cannot be watched";
  };
  const auto system = [](const std::string& p) {
    return "\"" + p + "\" is a folder of the system (/proc, /sys or /dev), not a font folder";
  };
  // The length 7 counts the NUL and the six characters of /inner. Without it the string would end
  // at the NUL, leaving just the folder's own path, which is accepted.
  const std::string nul_path = folder.string() + std::string("\0/inner", 7);
  // The store lies in the data folder but is refused as not a folder, so that answer wins over the
  // one about the data folder. The home folder and the root are refused from the other direction:
  // they hold the data folder somewhere below them.
  const std::vector<Case> cases = {
      {"the folder", folder.string(), ""},
      {"a dotted path to it", (folder / "inner" / ".." / ".").string(), ""},
      {"a link to it", link.string(), ""},
      {"a NUL", nul_path,
       commands::args::failure_text(
           "vaq_add_watched_folder", "path",
           "a path or name cannot contain a NUL character: \"" + folder.string() + "\\0/inner\"")},
      {"relative", "Fonts", "Fonts is not a folder"},
      {"the data folder", data.string(), own(data.string())},
      {"inside the data folder", (data / "inner").string(), own((data / "inner").string())},
      {"the data folder through a link", data_link.string(), own(data_link.string())},
      {"the store", (data / "library.sqlite").string(), (data / "library.sqlite").string() + " is not a folder"},
      {"a folder that holds the data folder", rig.lib().home.string(), own(rig.lib().home.string())},
      {"the root folder", "/", own("/")},
      {"/proc", "/proc", system("/proc")},
      {"below /proc", "/proc/self", system("/proc/self")},
      {"/sys", "/sys/kernel", system("/sys/kernel")},
      {"/dev", "/dev", system("/dev")},
  };
  for (const Case& c : cases) {
    const shell::Answer a = command("vaq_add_watched_folder", c.path);
    if (c.refusal.empty()) {
      // Asserted rather than expected, because the next line parses the text as JSON and a refusal
      // is plain text.
      ASSERT_EQ(a.kind, shell::Answer::Kind::Json) << c.name << ": " << a.text;
      EXPECT_EQ(watched_of(parse_answer(a)), std::vector<std::string>{folder.string()}) << c.name;
    } else {
      EXPECT_EQ(a.kind, shell::Answer::Kind::Failure) << c.name;
      EXPECT_EQ(a.text, c.refusal) << c.name;
    }
  }
  EXPECT_EQ(families_of(parse_answer(rig.call("load_library"))), std::vector<std::string>{"Watched"});
  // Looks at the stored rows, not the answer: three spellings were accepted, yet there is one row,
  // and it holds the resolved path instead of the link or the dotted form.
  auto rows = rig.lib().store().watched_folder_bookmarks();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].path, folder);

  // Paths that name no watched folder remove nothing.
  for (const std::string& path : {std::string("Fonts"), data.string(), (data / "library.sqlite").string(),
                                  rig.lib().home.string(), (folder / "inner").string()}) {
    const shell::Answer kept = command("vaq_remove_watched_folder", path);
    // Removing a path that is not watched counts as a success and answers the unchanged snapshot.
    // That includes inner, since lying below a watched folder does not make it one.
    ASSERT_EQ(kept.kind, shell::Answer::Kind::Json) << path << ": " << kept.text;
    EXPECT_EQ(watched_of(parse_answer(kept)), std::vector<std::string>{folder.string()}) << path;
  }

  // Removed through another spelling of it: the link names the folder it
  // leads to.
  const shell::Answer removed = command("vaq_remove_watched_folder", link.string());
  ASSERT_EQ(removed.kind, shell::Answer::Kind::Json) << removed.text;
  EXPECT_TRUE(watched_of(parse_answer(removed)).empty());
  EXPECT_TRUE(families_of(parse_answer(removed)).empty());
  // Removal checks its argument in the same way as adding. A path cut at the NUL would name a
  // folder that had been watched, so the refusal must come before the path is used.
  EXPECT_EQ(command("vaq_remove_watched_folder", nul_path).text,
            commands::args::failure_text("vaq_remove_watched_folder", "path",
                                         "a path or name cannot contain a NUL character: \"" + folder.string() +
                                             "\\0/inner\""));
}

// Moves one of two watched folders several times and rescans after each move. The second folder
// stays where it is, which shows that following one record disturbs neither the other nor the
// order of the two.
TEST(WatchedFolders, AFolderMovedWhileTheProgramRunsIsFollowedAtTheNextRescan) {
  SteeredReader reader;
  RigOptions options = extended();
  options.scan = reader.options();
  CommandRig rig(std::move(options));
  const fs::path folder = rig.lib().home / "Projects" / "Fonts";
  lt::make_dir(folder);
  lumvex::testkit::write_file(folder / "Moving.ttf", "x");
  const fs::path other = rig.lib().home / "Kept";
  lt::make_dir(other);
  lumvex::testkit::write_file(other / "Kept.ttf", "x");
  // The order matters: the folder that moves is added first, so it must still come first in the
  // list after it has a new path.
  for (const fs::path& f : {folder, other}) {
    ASSERT_EQ(rig.call("vaq_add_watched_folder", "{\"path\":" + quoted(f) + "}").kind, shell::Answer::Kind::Json);
  }
  // Compares paths, where the other tests compare families: a move leaves the family as it was, so
  // families could not tell the old place from the new one.
  const auto font_paths = [](const json::Value& snapshot) {
    std::vector<std::string> out;
    for (const json::Value& f : field(snapshot, "fonts").items()) out.push_back(field(f, "path").as_string());
    std::ranges::sort(out);
    return out;
  };

  // Switched on by the user, then moved to another parent folder on the
  // same file system.
  ASSERT_EQ(
      rig.call("set_fonts_active", "{\"fontIds\":[\"" + id_of(folder / "Moving.ttf") + "\"],\"active\":true}").kind,
      shell::Answer::Kind::Json);
  const fs::path moved = rig.lib().home / "Archive" / "Old Fonts";
  // A rename does not create missing parents, so the new parent folder has to exist first.
  lt::make_dir(moved.parent_path());
  fs::rename(folder, moved);
  const json::Value after = parse_answer(rig.call("rescan_library"));
  EXPECT_EQ(watched_of(after), (std::vector<std::string>{moved.string(), other.string()}));
  EXPECT_EQ(font_paths(after), (std::vector<std::string>{(moved / "Moving.ttf").string(), (other / "Kept.ttf").string()}));
  auto rows = rig.lib().store().watched_folder_bookmarks();
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].path, moved) << "the row keeps its place, oldest first";
  // The bookmark is renewed together with the path. With the old one kept, the record would still
  // describe the place the folder has left, and the second move below has to be followed from
  // here.
  EXPECT_EQ((*rows)[0].bookmark, lt::FakeBookmarks::bytes_for(moved));
  // The user's choice moved with the file.
  EXPECT_TRUE(rig.activator().is_available(moved / "Moving.ttf"));
  EXPECT_FALSE(rig.activator().is_available(folder / "Moving.ttf"));
  // The flag in the snapshot must agree with the activator: on for Moving, off for Kept. The face
  // has a new id after the move, because ids follow the path, so its state had to be carried over.
  for (const json::Value& f : field(after, "fonts").items()) {
    EXPECT_EQ(field(f, "is_active").as_bool(), field(f, "family").as_string() == "Moving")
        << field(f, "path").as_string();
  }
  EXPECT_FALSE(rig.activator().is_available(other / "Kept.ttf")) << "a file that was off stays off";

  // Moved again, then into the data folder: followed the first time; the
  // second place cannot be watched, so the folder stays recorded where it
  // was last and shows nothing.
  const fs::path again = rig.lib().home / "Fonts Again";
  fs::rename(moved, again);
  EXPECT_EQ(watched_of(parse_answer(rig.call("rescan_library"))), (std::vector<std::string>{again.string(), other.string()}));
  fs::rename(again, rig.lib().data_dir / "Hidden");
  const json::Value refused = parse_answer(rig.call("rescan_library"));
  EXPECT_EQ(watched_of(refused), (std::vector<std::string>{again.string(), other.string()}));
  EXPECT_EQ(font_paths(refused), std::vector<std::string>{(other / "Kept.ttf").string()});

  // Deleted: nothing to follow, the record stays.
  fs::rename(rig.lib().data_dir / "Hidden", again);
  // Back at the recorded place, the folder is scanned again and both files are listed. This makes
  // sure the deletion starts from a folder that was being found, not from one still hidden.
  ASSERT_EQ(font_paths(parse_answer(rig.call("rescan_library"))).size(), 2u);
  fs::remove_all(again);
  EXPECT_EQ(watched_of(parse_answer(rig.call("rescan_library"))), (std::vector<std::string>{again.string(), other.string()}));
}

// --- Web-font snippets -------------------------------------------------------

TEST(WebExport, FacesInTheGivenOrderMissingOnesSkipped) {
  // Two faces of one family that differ in weight and style, so the order of the answer can be
  // told from the faces themselves.
  CommandRig rig(extended_with([](const lt::LibraryRig& r) {
    lt::FaceOptions bold;
    bold.weight = 700;
    bold.style = "Bold";
    return std::vector{lt::make_file(r.user_fonts / "open.ttf", {"Open Sans"}),
                       lt::make_file(r.user_fonts / "open-bold.ttf", {"Open Sans"}, bold)};
  }));
  const std::string regular = id_of(rig.lib().user_fonts / "open.ttf");
  const std::string bold = id_of(rig.lib().user_fonts / "open-bold.ttf");
  // A freshly made random id, which stands for a face that is no longer in the library.
  const std::string missing = Uuid::v4().to_string();

  const json::Value one =
      parse_answer(rig.call("vaq_web_export", "{\"fontIds\":" + id_list({regular}) + R"(,"preset":"custom","format":"ttf"})"));
  // The file name in the url is built from family and style in lower case with hyphens: Open Sans
  // and Regular give open-sans-regular.ttf. The ttf format is written as truetype, the name CSS
  // uses for it.
  EXPECT_EQ(field(one, "font_face_css").as_string(),
            "@font-face {\n"
            "  font-family: 'Open Sans';\n"
            "  src: url('./open-sans-regular.ttf') format('truetype');\n"
            "  font-weight: 400;\n"
            "  font-style: normal;\n"
            "  font-display: swap;\n"
            "  unicode-range: U+0020-007E;\n"
            "}");
  // The key is the hyphenated family, while the value keeps the real name in double quotes inside
  // the single ones, so that the space stays part of a single CSS family name.
  EXPECT_EQ(field(one, "tailwind_config_snippet").as_string(),
            "fontFamily: {\n  'open-sans': ['\"Open Sans\"', 'sans-serif'],\n}");
  EXPECT_EQ(field(one, "unicode_range").as_string(), "U+0020-007E");

  const shell::Answer two = rig.call(
      "vaq_web_export", "{\"fontIds\":" + id_list({bold, missing, regular}) + R"(,"preset":"latin_basic","format":"woff2"})");
  std::vector<models::Font> faces;
  {
    // The lock lives in its own block and ends with it; the faces are copied out, so the
    // comparison below works without holding the library.
    auto lib = rig.state().lock();
    ASSERT_TRUE(lib.has_value());
    faces = {*(*lib)->font(*Uuid::parse(bold)), *(*lib)->font(*Uuid::parse(regular))};
  }
  // The exact CSS was checked above, so here the builder's own output serves as the expected text.
  // Bold before regular, with the unknown id dropped, is what this comparison pins down.
  EXPECT_EQ(two.text, json::to_string(subset::build_web_export(faces, subset::WebFontFormat::Woff2,
                                                                subset::CharsetPreset::LatinBasic))
                          .value());

  // An empty list and a list that matches nothing end the same way, with a refusal. The font
  // report differs: there an empty list stands for the faces that are not protected.
  for (const std::string& ids : {std::string("[]"), id_list({missing})}) {
    EXPECT_EQ(rig.call("vaq_web_export", "{\"fontIds\":" + ids + R"(,"preset":"cyrillic","format":"otf"})").text,
              kNothingToExport);
  }
  // The list is empty here too, yet the answer is about the preset: the arguments are read in full
  // before the command looks for faces.
  const shell::Answer bad = rig.call("vaq_web_export", "{\"fontIds\":[],\"preset\":\"greek\",\"format\":\"otf\"}");
  EXPECT_TRUE(bad.text.starts_with("invalid args `preset` for command `vaq_web_export`: unknown variant `greek`"))
      << bad.text;
}

// --- Font report ----------------------------------------------------------------

std::vector<scanner::ScannedFile> report_faces(const lt::LibraryRig& r) {
  // Each face carries one case for the report: quotes and a comma in the family, a licence that is
  // present but empty, another style and weight, a variable face, and a protected one. The faces
  // with no licence set come out as Unspecified, which keeps them apart from the empty one.
  auto quoted_family = lt::make_file(r.user_fonts / "q.ttf", {"Say \"Hi\", Inc"});
  quoted_family.fonts[0].license = "OFL \"1.1\"";
  auto empty_licence = lt::make_file(r.user_fonts / "e.ttf", {"Empty"});
  empty_licence.fonts[0].license = "";
  auto bold = lt::make_file(r.user_fonts / "b.otf", {"Inter"});
  bold.fonts[0].style = "Bold";
  bold.fonts[0].weight = 700;
  auto variable = lt::make_file(r.user_fonts / "v.ttf", {"Vary"});
  variable.fonts[0].is_variable = true;
  lt::FaceOptions prot;
  prot.is_protected = true;
  prot.source = models::FontSource::System;
  return {quoted_family, empty_licence, bold, variable, lt::make_file(r.system_fonts / "p.ttf", {"Protected"}, prot)};
}

// Exports to the same file three times, so each run also shows that the previous content is gone
// rather than added to or partly overwritten.
TEST(ExportReport, WritesTheRowsOfTheChosenFacesAndAnswersTheirCountAndTheProtectedOnesLeftOut) {
  CommandRig rig(extended_with(report_faces));
  const fs::path out = rig.lib().tmp / "report.csv";
  const auto& fonts = rig.lib().user_fonts;
  // Five ids give four rows: the random one matches no face and is skipped, while q.ttf, given
  // twice, gets a row at each of its places.
  const std::string args = "{\"fontIds\":" +
                           id_list({id_of(fonts / "q.ttf"), id_of(fonts / "e.ttf"), Uuid::v4().to_string(),
                                    id_of(fonts / "b.otf"), id_of(fonts / "q.ttf")}) +
                           ",\"path\":" + quoted(out) + "}";
  lumvex::testkit::write_file(out, "an older, longer report that is replaced whole\n");
  // Stands for the user's choice in the save dialog. Without it the command refuses the path, and
  // one grant covers the later calls as well.
  rig.app().grant_chosen_path(out.string());

  const shell::Answer a = rig.call("vaq_export_report", args);
  ASSERT_EQ(a.kind, shell::Answer::Kind::Json) << a.text;
  EXPECT_EQ(a.text, R"({"written":4,"left_out":0})");
  // Text fields are quoted and a quote inside them is doubled, so the comma in the family does not
  // split the field. Weight and the variable flag are written bare.
  EXPECT_EQ(lumvex::testkit::read_file(out),
            "Family,Style,Weight,Variable,License\n"
            "\"Say \"\"Hi\"\", Inc\",\"Regular\",400,false,\"OFL \"\"1.1\"\"\"\n"
            "\"Empty\",\"Regular\",400,false,\"\"\n"
            "\"Inter\",\"Bold\",700,false,\"Unspecified\"\n"
            "\"Say \"\"Hi\"\", Inc\",\"Regular\",400,false,\"OFL \"\"1.1\"\"\"\n");

  // No ids: every face but the protected one, in the library's order; the
  // answer says one was left out.
  EXPECT_EQ(rig.call("vaq_export_report", "{\"fontIds\":[],\"path\":" + quoted(out) + "}").text,
            R"({"written":4,"left_out":1})");
  const std::string all = lumvex::testkit::read_file(out);
  // Of the five faces four are written, and the count of one left out in the answer accounts for
  // the missing row.
  EXPECT_EQ(all.find("Protected"), std::string::npos);
  EXPECT_NE(all.find("\"Vary\",\"Regular\",400,true,\"Unspecified\"\n"), std::string::npos) << all;

  // Ids that match nothing: the header alone.
  EXPECT_EQ(rig.call("vaq_export_report", "{\"fontIds\":" + id_list({Uuid::v4().to_string()}) + ",\"path\":" +
                                              quoted(out) + "}")
                .text,
            R"({"written":0,"left_out":0})");
  // Unknown ids must not be taken for an empty list, which would have written four rows. The file
  // is still replaced, so the rows of the previous run are gone.
  EXPECT_EQ(lumvex::testkit::read_file(out), "Family,Style,Weight,Variable,License\n");
}

// Every name below `dir` (a pipe is never opened).
std::vector<std::string> names_below(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().string());
  // Directory iteration has no fixed order, so the names are sorted before two listings are
  // compared.
  std::ranges::sort(out);
  return out;
}

// Works in a folder of its own, so that comparing its listing before and after shows a stray file
// at once, whether a wrong target or a leftover temporary one.
TEST(ExportReport, RefusedPathsAndFailedWritesLeaveEverythingAsItWas) {
  CommandRig rig(extended_with(report_faces));
  const fs::path dir = rig.lib().tmp / "reports";
  lt::make_dir(dir);
  const fs::path fifo = dir / "pipe.csv";
  // Opening a pipe for writing waits until someone reads from it. The command therefore has to
  // refuse it by its type before opening it, or this test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string name;
    std::string path;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"relative", "report.csv", "The chosen path is not absolute: \"report.csv\""},
      {"a folder", dir.string(), "The chosen path is a folder: " + quoted(dir)},
      {"a pipe", fifo.string(), "The chosen path is not a regular file: " + quoted(fifo)},
      {"no such folder", (dir / "missing" / "r.csv").string(), "No such file or directory (os error 2)"},
  };
  const std::vector<std::string> before = names_below(dir);
  for (const Case& c : cases) {
    // Grants even the bad paths, so that a refusal is known to come from the path itself and not
    // from a missing choice in the dialog.
    rig.app().grant_chosen_path(c.path);
    std::string path_json;
    json::append_quoted(path_json, c.path);
    const shell::Answer a = rig.call("vaq_export_report", "{\"fontIds\":[],\"path\":" + path_json + "}");
    EXPECT_EQ(a.kind, shell::Answer::Kind::Failure) << c.name;
    EXPECT_EQ(a.text, c.text) << c.name;
  }
  EXPECT_EQ(names_below(dir), before) << "nothing written anywhere";

  // A write that fails half-way (the file size limit stands in for a full
  // disk): the user's existing report stays byte for byte.
  const fs::path out = dir / "kept.csv";
  // This text is 67 bytes long. The new report would be 199 bytes, the header of 37 and four rows
  // of 52, 31, 39 and 40, so a limit of 100 lets the write begin but not end.
  const std::string old_report = "Family,Style,Weight,Variable,License\n\"Old\",\"Regular\",400,false,\"x\"\n";
  lumvex::testkit::write_file(out, old_report);
  rig.app().grant_chosen_path(out.string());
  struct rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process. Once it is ignored, the write that passes the limit
  // fails with error 27 instead, which the command can report.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers the soft limit alone. The hard limit stays as it was, so the saved value can be put
  // back without special rights.
  small.rlim_cur = 100;
  // The limit holds for the whole process, not just for the report, so it is set right before the
  // one call and lifted right after it, ahead of the checks.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const shell::Answer failed = rig.call("vaq_export_report", "{\"fontIds\":[],\"path\":" + quoted(out) + "}");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(failed.kind, shell::Answer::Kind::Failure);
  EXPECT_EQ(failed.text, "File too large (os error 27)");
  // An older report that is intact after a failure shows that the new text was not written
  // straight over it.
  EXPECT_EQ(lumvex::testkit::read_file(out), old_report);
  EXPECT_EQ(names_below(dir), (std::vector<std::string>{(dir / "kept.csv").string(), fifo.string()}))
      << "no temporary file left behind";
}

// Each case tries another way to reach a file the command must not touch: no grant, a dotted path,
// links of both kinds and a cut string. Most are granted on purpose, since a grant must not open
// the program's own data. The files themselves are compared at the end.
TEST(ExportReport, WritesOnlyAPathChosenInTheSaveDialogAndNeverTheProgramsOwnFiles) {
  CommandRig rig(extended_with(report_faces));
  const fs::path dir = rig.lib().tmp / "reports";
  const fs::path data = rig.lib().data_dir;
  const fs::path store = data / "library.sqlite";
  lt::make_dir(dir);
  const fs::path elsewhere = dir / "elsewhere.txt";
  lumvex::testkit::write_file(elsewhere, "the user's own file\n");
  const fs::path link = dir / "link.csv";
  fs::create_symlink(elsewhere, link);
  const fs::path into_data = dir / "into-data";
  fs::create_directory_symlink(data, into_data);
  const fs::path store_link = dir / "store-link.csv";
  // A hard link is a second name for the same file and has no target to resolve. Its path lies
  // wholly outside the data folder, so comparing paths alone would not find that it is the store.
  fs::create_hard_link(store, store_link);
  const std::string store_bytes = lumvex::testkit::read_file(store);

  const auto quote = [](std::string_view path) {
    std::string out;
    json::append_quoted(out, path);
    return out;
  };
  const std::string refused_data = "The program's own data folder cannot be written to: ";
  struct Case {
    std::string name;
    std::string path;
    bool granted;
    std::string answer;  // the rows written and left out, or the refusal
  };
  const std::string written = R"({"written":4,"left_out":1})";
  // The length 5 counts the NUL and the four characters of .csv. If the path were cut at the NUL,
  // a file named report would appear in the folder, which the listing at the end would show.
  const std::string nul_path = (dir / "report").string() + std::string("\0.csv", 5);
  // Going up from the reports folder leads back to the temporary folder, and the relative part
  // leads from there to the store. The path therefore begins outside the data folder and still
  // ends at the store.
  const fs::path dotted_store = dir / ".." / fs::relative(store, rig.lib().tmp.path());
  const fs::path other_build = rig.lib().home / ".var/app/com.kirnalab.lumvex/data/com.kirnalab.lumvex";
  // The folder has to exist, so that the refusal cannot be put down to a missing parent folder.
  lt::make_dir(other_build);
  // The order counts for the third case: chosen.csv is not granted again there and relies on the
  // grant made by the first.
  const std::vector<Case> cases = {
      {"granted", (dir / "chosen.csv").string(), true, written},
      {"not granted", (dir / "other.csv").string(), false,
       "Choose where to save the file in the save dialog: " + quote((dir / "other.csv").string())},
      {"granted once is granted for the run", (dir / "chosen.csv").string(), false, written},
      {"the data folder", data.string(), true, refused_data + quote(data.string())},
      {"inside the data folder", (data / "report.csv").string(), true,
       refused_data + quote((data / "report.csv").string())},
      {"inside it through a link", (into_data / "r.csv").string(), true,
       refused_data + quote((into_data / "r.csv").string())},
      {"the store", store.string(), true, refused_data + quote(store.string())},
      {"the store through a dotted path", dotted_store.string(), true, refused_data + quote(dotted_store.string())},
      {"a hard link to the store", store_link.string(), true, refused_data + quote(store_link.string())},
      {"the other build's data folder", (other_build / "report.csv").string(), true,
       refused_data + quote((other_build / "report.csv").string())},
      {"a NUL", nul_path, true,
       commands::args::failure_text(
           "vaq_export_report", "path",
           "a path or name cannot contain a NUL character: \"" + (dir / "report").string() + "\\0.csv\"")},
      {"relative", "chosen.csv", true, "The chosen path is not absolute: \"chosen.csv\""},
      {"a symbolic link", link.string(), true, "The chosen path is not a regular file: " + quote(link.string())},
  };
  for (const Case& c : cases) {
    if (c.granted) rig.app().grant_chosen_path(c.path);
    const shell::Answer a = rig.call("vaq_export_report", "{\"fontIds\":[],\"path\":" + quote(c.path) + "}");
    EXPECT_EQ(a.text, c.answer) << c.name;
    // The expected kind follows from the expected text: the count of rows means success, and any
    // other text is a refusal.
    EXPECT_EQ(a.kind, c.answer == written ? shell::Answer::Kind::Json : shell::Answer::Kind::Failure) << c.name;
  }
  // The link into the data folder is listed as a name but not entered, since the iterator does not
  // follow folder links by default. The data folder's own files are therefore not part of this
  // list.
  EXPECT_EQ(names_below(dir),
            (std::vector<std::string>{(dir / "chosen.csv").string(), elsewhere.string(), into_data.string(),
                                      link.string(), store_link.string()}))
      << "only the chosen file was written; \"report\" was not";
  EXPECT_EQ(lumvex::testkit::read_file(elsewhere), "the user's own file\n");
  EXPECT_EQ(lumvex::testkit::read_file(store), store_bytes);
  EXPECT_FALSE(fs::exists(data / "report.csv"));
  EXPECT_EQ(parse_answer(rig.call("load_library")).is_object(), true) << "the store still opens";
}

// --- Deactivation rules -------------------------------------------------------

TEST(Rules, PreviewThenApplySelectsAgainFromTheLibraryAsItIsThen) {
  // Five files hold six faces, because pair.ttc carries two. Activation works on files, and that
  // pair is what tests the case where one face is to be kept and its neighbour is not.
  CommandRig rig(extended_with([](const lt::LibraryRig& r) {
    lt::FaceOptions google;
    google.source = models::FontSource::GoogleFonts;
    lt::FaceOptions prot;
    prot.is_protected = true;
    prot.source = models::FontSource::System;
    return std::vector{
        lt::make_file(r.user_fonts / "a.ttf", {"Alpha"}),
        lt::make_file(r.data_dir / "Google Fonts" / "Gee" / "g.ttf", {"Gee"}, google),
        lt::make_file(r.system_fonts / "p.ttf", {"Protected"}, prot),
        lt::make_file(r.user_fonts / "idle.ttf", {"Idle"}),
        lt::make_file(r.user_fonts / "pair.ttc", {"Pair One", "Pair Two"}),
    };
  }));
  const auto& fonts = rig.lib().user_fonts;
  const std::string alpha = id_of(fonts / "a.ttf");
  const std::string gee = id_of(rig.lib().data_dir / "Google Fonts" / "Gee" / "g.ttf");
  const std::string idle = id_of(fonts / "idle.ttf");
  const std::string pair_one = id_of(fonts / "pair.ttc", 0);
  // Idle is switched off before the preview and on again before the apply, so the two selections
  // have to differ.
  ASSERT_EQ(rig.call("set_fonts_active", "{\"fontIds\":[\"" + idle + "\"],\"active\":false}").kind,
            shell::Answer::Kind::Json);
  // The project holds Alpha and just the first face of the pair; the second is left out on
  // purpose.
  const json::Value project =
      parse_answer(rig.call("create_collection", "{\"name\":\"Project\",\"fontIds\":" + id_list({alpha, pair_one}) + "}"));
  const std::string keep_project =
      R"({"rule":{"kind":"keep_only_project","collection_id":")" + field(project, "id").as_string() + "\"}}";

  // Protected and inactive faces are never selected; Pair Two shares its file
  // with a kept face, so it stays on too.
  const json::Value preview = parse_answer(rig.call("vaq_preview_rule", keep_project));
  std::vector<std::string> selected;
  for (const json::Value& id : field(preview, "fonts_to_deactivate").items()) selected.push_back(id.as_string());
  // Of the six faces, Alpha and Pair One are kept by the project, Pair Two by its shared file,
  // Protected by its flag and Idle because it is already off. Gee remains.
  EXPECT_EQ(selected, std::vector<std::string>{gee});
  // The answer's number is parsed as a double, so it is narrowed to float before the comparison:
  // 0.45 has no exact binary form, and the two types round it differently.
  EXPECT_EQ(static_cast<float>(field(preview, "estimated_additional_memory_saved_mb").as_double()), 0.45f);
  const shell::Answer google = rig.call("vaq_preview_rule", R"({"rule":{"kind":"keep_only_google_fonts"}})");
  // Three this time: Alpha, Pair One and Pair Two. Neither face of the pair is kept by this rule,
  // so the shared file protects neither of them. Gee is kept, and Idle and Protected are passed
  // over as before.
  EXPECT_EQ(field(parse_answer(google), "fonts_to_deactivate").items().size(), 3u) << google.text;
  // A rule that selects nothing is still a success, with an empty list and a saving of 0, unlike
  // the web export, which refuses when no face is left.
  EXPECT_EQ(rig.call("vaq_preview_rule", R"({"rule":{"kind":"unused_for_days","days":30}})").text,
            R"({"fonts_to_deactivate":[],"estimated_additional_memory_saved_mb":0})");
  EXPECT_TRUE(rig.call("vaq_preview_rule", R"({"rule":{"kind":"keep_only_project"}})")
                  .text.starts_with("invalid args `rule` for command `vaq_preview_rule`: missing field `collection_id`"));

  // Switched on after the preview and outside the project: the apply takes
  // it too, because it selects again.
  ASSERT_EQ(rig.call("set_fonts_active", "{\"fontIds\":[\"" + idle + "\"],\"active\":true}").kind,
            shell::Answer::Kind::Json);
  // Sends the same rule text as the preview did. No list of faces is passed along, so the result
  // can include Idle, which the preview did not name.
  const json::Value report = parse_answer(rig.call("vaq_apply_rule", keep_project));
  std::vector<std::string> touched;
  for (const json::Value& f : field(report, "fonts").items()) {
    touched.push_back(field(f, "family").as_string());
    EXPECT_FALSE(field(f, "is_active").as_bool());
  }
  std::ranges::sort(touched);
  EXPECT_EQ(touched, (std::vector<std::string>{"Gee", "Idle"}));
  EXPECT_TRUE(field(report, "failures").items().empty());
  // Checks the files as the activator sees them, beyond what the report says. The pair's file must
  // still be available, since switching off Pair Two would have taken the kept Pair One with it.
  EXPECT_FALSE(rig.activator().is_available(fonts / "idle.ttf"));
  EXPECT_TRUE(rig.activator().is_available(fonts / "a.ttf"));
  EXPECT_TRUE(rig.activator().is_available(fonts / "pair.ttc"));
  EXPECT_TRUE(rig.activator().is_available(rig.lib().system_fonts / "p.ttf"));
}

}  // namespace
}  // namespace lumvex::vaq_commands
