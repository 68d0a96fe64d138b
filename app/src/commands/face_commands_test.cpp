// set_fonts_active, read_font_face and read_font_face_subset through the base
// dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>


#include "app/commands/testing/command_rig.h"
#include "app/commands/testing/glyph_map.h"
#include "lumvex-core/models/font.h"
#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/scanner/faces/testing/font_builder.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::commands {
namespace {

using testkit::CommandRig;
using testkit::field;
using testkit::parse_answer;
namespace lt = library::testkit;
namespace fb = scanner::testkit;

// Writes ids as a JSON array: two ids a and b give ["a","b"], and an empty list gives []. A length
// above 1 means that something follows the opening bracket, so a comma is due. Nothing is escaped,
// which is fine for UUID text.
std::string ids_json(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (const auto& id : ids) out += (out.size() > 1 ? ",\"" : "\"") + id + "\"";
  return out + "]";
}

// Gives the id of a face from its file and index alone, so a test can name a face that the library
// does not list.
std::string face(const std::filesystem::path& file, std::uint32_t index) {
  return models::face_id(file, index).to_string();
}

// Sends two changes without waiting in between and checks that neither report picks up the other's
// fonts.
TEST(SetFontsActive, ConcurrentChangesEachAnswerTheirOwnReport) {
  CommandRig rig(testkit::with_files([](const lt::LibraryRig& r) {
    return std::vector{lt::make_file(r.user_fonts / "a.ttc", {"Alpha", "Alpha"}),
                       lt::make_file(r.user_fonts / "b.ttf", {"Beta"})};
  }));
  const auto a = rig.lib().user_fonts / "a.ttc";
  const auto b = rig.lib().user_fonts / "b.ttf";
  // Both requests are under way before the first wait, so either may take the library lock first.
  // This one covers the two faces of a.ttc, the next the single face of b.ttf.
  auto ra = rig.send("set_fonts_active", "{\"fontIds\":" + ids_json({face(a, 0), face(a, 1)}) + ",\"active\":false}");
  auto rb = rig.send("set_fonts_active", "{\"fontIds\":" + ids_json({face(b, 0)}) + ",\"active\":false}");
  const json::Value report_a = parse_answer(ra.wait().value());
  const json::Value report_b = parse_answer(rb.wait().value());

  // Collects the families a report names and checks on the way that its fonts are inactive. A set
  // folds the two Alpha faces into one entry, so the number of fonts is checked separately.
  auto families = [](const json::Value& report) {
    std::set<std::string> out;
    for (const json::Value& f : field(report, "fonts").items()) {
      EXPECT_FALSE(field(f, "is_active").as_bool());
      out.insert(field(f, "family").as_string());
    }
    return out;
  };
  EXPECT_EQ(families(report_a), std::set<std::string>{"Alpha"});
  EXPECT_EQ(field(report_a, "fonts").items().size(), 2u);
  EXPECT_EQ(families(report_b), std::set<std::string>{"Beta"});
  EXPECT_TRUE(field(report_a, "failures").items().empty());
  EXPECT_TRUE(field(report_b, "failures").items().empty());
  // Applied one after the other: one summary shows its own change only, the
  // other both.
  const std::uint64_t inactive_a = field(field(report_a, "summary"), "inactive_fonts").as_uint();
  const std::uint64_t inactive_b = field(field(report_b, "summary"), "inactive_fonts").as_uint();
  // If a.ttc goes first, its summary counts 2 inactive fonts and the later one 2 + 1 = 3. If b.ttf
  // goes first, its summary counts 1 and the later one 3. Any other pair would mean that the
  // changes had interleaved.
  EXPECT_TRUE((inactive_a == 2 && inactive_b == 3) || (inactive_a == 3 && inactive_b == 1))
      << inactive_a << " " << inactive_b;
  EXPECT_FALSE(rig.activator().is_available(a));
  EXPECT_FALSE(rig.activator().is_available(b));
}

// A change that does nothing, or that fails for some files, is still a JSON report; the failure
// kind is for calls that could not be carried out as a whole.
TEST(SetFontsActive, EmptyListAndFileFailuresAreReportsNotFailures) {
  CommandRig rig(testkit::with_files([](const lt::LibraryRig& r) {
    return std::vector{lt::make_file(r.user_fonts / "a.ttf", {"Alpha"}),
                       lt::make_file(r.user_fonts / "b.ttf", {"Beta"})};
  }));
  const json::Value nothing = parse_answer(rig.call("set_fonts_active", R"({"fontIds":[],"active":false})"));
  EXPECT_TRUE(field(nothing, "fonts").items().empty());
  EXPECT_TRUE(field(nothing, "failures").items().empty());
  // The summary covers the whole library even when no font was asked for: both files are still
  // active.
  EXPECT_EQ(field(field(nothing, "summary"), "active_fonts").as_uint(), 2u);
  // The first 9 characters are the opening brace, the quoted key and its colon, which pins fonts
  // as the first key written.
  EXPECT_EQ(std::string(rig.call("set_fonts_active", R"({"fontIds":[],"active":false})").text.substr(0, 9)),
            "{\"fonts\":");

  const auto a = rig.lib().user_fonts / "a.ttf";
  const auto b = rig.lib().user_fonts / "b.ttf";
  // Makes the activator refuse a.ttf alone, so one call meets both a failure and a success.
  rig.activator().fail_on(activation::testkit::ActivatorOp::Deactivate, a, "refused by the font manager");
  const shell::Answer mixed =
      rig.call("set_fonts_active", "{\"fontIds\":" + ids_json({face(a, 0), face(b, 0)}) + ",\"active\":false}");
  ASSERT_EQ(mixed.kind, shell::Answer::Kind::Json) << mixed.text;
  const json::Value report = parse_answer(mixed);
  ASSERT_EQ(field(report, "failures").items().size(), 1u);
  // The failure text has to name the font, so that a reader can tell which of the requested ones
  // was refused.
  EXPECT_NE(field(report, "failures").items()[0].as_string().find("Alpha"), std::string::npos);
  EXPECT_FALSE(rig.activator().is_available(b)) << "the other file is still switched off";
}

// Unlike the tests above, which make do with made-up file records, this fixture writes real font
// files, because the command opens the stored path and reads its bytes.
class ReadFontFace : public ::testing::Test {
 protected:
  ReadFontFace()
      : rig(testkit::with_files([this](const lt::LibraryRig& r) {
          // This lambda runs while rig is being constructed and assigns to the paths and bytes of
          // the fixture. Those members must therefore be declared before rig, or they would be
          // written to before they exist.
          single = r.user_fonts / "single.ttf";
          pair = r.user_fonts / "pair.ttc";
          // Kept as built, so that a test can compare the answer with the file byte for byte.
          single_bytes = fb::basic_font({.family = "Solo Sans"});
          lumvex::testkit::write_file(single, std::string(single_bytes.begin(), single_bytes.end()));
          // Two faces of one family that differ in style and weight, so an answer cut from the
          // wrong index shows up as Regular instead of Bold.
          const fb::Bytes ttc =
              fb::collection({fb::basic_font({.family = "Pair Sans", .style = "Regular"}),
                              fb::basic_font({.family = "Pair Sans", .style = "Bold", .weight = 700})});
          lumvex::testkit::write_file(pair, std::string(ttc.begin(), ttc.end()));
          std::vector<scanner::ScannedFile> files;
          for (const auto& p : {single, pair}) {
            scanner::ScannedFile f;
            f.path = p;
            // The records come from parsing the files just written, so the names the library lists
            // are the ones the files hold. The files have to be on disk before this and before the
            // stamp is taken.
            f.fonts = scanner::parse_font_file(p, models::FontSource::Local, scanner::FaceSystem{}).value();
            f.stamp = *scanner::FileStamp::of(p);
            files.push_back(std::move(f));
          }
          // A protected system face that is inactive is hidden from the list.
          files.push_back(lt::make_file(r.system_fonts / "hidden.ttf", {"Hidden"},
                                        {.is_protected = true, .source = models::FontSource::System}));
          return files;
        })) {
    // Hidden.ttf is left out here, which makes it inactive. The list is rebuilt afterwards, since
    // what it shows depends on which files are available.
    rig.activator().set_available({single, pair});
    // The guard holds the library until the constructor ends; the commands that the tests call
    // need the same lock.
    auto lib = rig.state().lock();
    EXPECT_TRUE((*lib)->rebuild_fonts().has_value());
  }

  // The order matters: rig comes last because building it fills the members above it.
  std::filesystem::path single, pair;
  fb::Bytes single_bytes;
  CommandRig rig;
};

TEST_F(ReadFontFace, CollectionFaceIsAStandaloneFontThatReadsBackWithTheSameNames) {
  // Copies the record while the lock is held and releases it when the lambda returns. Were the
  // guard still alive during the call below, the command would wait for the lock while the test
  // waited for the command.
  const models::Font listed = [&] {
    auto lib = rig.state().lock();
    return *(*lib)->font(models::face_id(pair, 1));
  }();
  const shell::Answer a = rig.call("read_font_face", "{\"fontId\":\"" + face(pair, 1) + "\"}");
  ASSERT_EQ(a.kind, shell::Answer::Kind::Bytes) << a.text;
  const std::string whole = lumvex::testkit::read_file(pair);
  EXPECT_NE(a.bytes.size(), whole.size());
  ASSERT_GE(a.bytes.size(), 4u);
  // The tag ttcf opens a font collection file, so its absence shows that the face was rebuilt as a
  // font of its own.
  EXPECT_NE(std::string(a.bytes.begin(), a.bytes.begin() + 4), "ttcf") << "not a collection any more";
  // Reads the answered bytes back with the scanner's own face reader, so the comparison covers
  // what a later scan would see and not just the raw tables.
  const std::vector<models::Font> back = scanner::read_faces(a.bytes, pair, models::FontSource::Local, a.bytes.size());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].family, listed.family);
  // Bold belongs to index 1; index 0 of the same file would read back as Regular.
  EXPECT_EQ(back[0].style, "Bold");
  EXPECT_EQ(back[0].style, listed.style);
  EXPECT_EQ(back[0].full_name, listed.full_name);
  EXPECT_EQ(back[0].postscript_name, listed.postscript_name);
  EXPECT_EQ(back[0].weight, listed.weight);
}

TEST_F(ReadFontFace, SingleFaceFileIsAnsweredWhole) {
  const shell::Answer a = rig.call("read_font_face", "{\"fontId\":\"" + face(single, 0) + "\"}");
  ASSERT_EQ(a.kind, shell::Answer::Kind::Bytes) << a.text;
  // With one face there is nothing to separate, so the answer equals the file exactly.
  EXPECT_EQ(a.bytes, single_bytes);
}

TEST_F(ReadFontFace, FacesNotInTheListAndFilesGoneAnswerTheirTexts) {
  // The library's store holds this face but its list does not, and the lookup goes by the list. It
  // has to answer the same text as an id that was never seen.
  const std::string hidden = face(rig.lib().system_fonts / "hidden.ttf", 0);
  const std::string unknown = Uuid::v4().to_string();
  for (const std::string& id : {hidden, unknown}) {
    // The id is sent in upper case while the expected text has it in lower case: the message is
    // written from the parsed UUID, not from the text received.
    std::string upper = id;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    const shell::Answer a = rig.call("read_font_face", "{\"fontId\":\"" + upper + "\"}");
    EXPECT_EQ(a.kind, shell::Answer::Kind::Failure);
    EXPECT_EQ(a.text, "Font " + id + " not found");
  }
  // The library still lists the face after its file is gone. The lookup succeeds and the failure
  // comes from opening the file, with the path in the text.
  std::filesystem::remove(single);
  const shell::Answer gone = rig.call("read_font_face", "{\"fontId\":\"" + face(single, 0) + "\"}");
  EXPECT_EQ(gone.text, "I/O error at \"" + single.string() + "\": No such file or directory (os error 2)");
}

// A listed copy of a real Debian font and a collection of two built faces,
// asked for subsets.
class ReadFontFaceSubset : public ::testing::Test {
 protected:
  ReadFontFaceSubset()
      : rig(testkit::with_files([this](const lt::LibraryRig& r) {
          dejavu = r.user_fonts / "DejaVuSans.ttf";
          // Works on a copy, so a test may overwrite it. The font must be installed on the
          // machine: copy_file throws when the source is missing, and the fixture then cannot be
          // built.
          std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dejavu);
          pair = r.user_fonts / "pair.ttc";
          const fb::Bytes ttc =
              fb::collection({fb::basic_font({.family = "Pair Sans", .style = "Regular"}),
                              fb::basic_font({.family = "Pair Sans", .style = "Bold", .weight = 700})});
          lumvex::testkit::write_file(pair, std::string(ttc.begin(), ttc.end()));
          std::vector<scanner::ScannedFile> files;
          for (const auto& p : {dejavu, pair}) {
            scanner::ScannedFile f;
            f.path = p;
            // Parsed from disk like any scanned file, so the copied font is listed under the faces
            // it really holds.
            f.fonts = scanner::parse_font_file(p, models::FontSource::Local, scanner::FaceSystem{}).value();
            f.stamp = *scanner::FileStamp::of(p);
            files.push_back(std::move(f));
          }
          return files;
        })) {
    // Makes both files available before the list is rebuilt, so their faces are listed as active
    // ones.
    rig.activator().set_available({dejavu, pair});
    auto lib = rig.state().lock();
    EXPECT_TRUE((*lib)->rebuild_fonts().has_value());
  }

  // The second argument is spliced in as JSON, so callers pass a string together with its quotes.
  shell::Answer subset(const std::string& id, const std::string& text_json) {
    return rig.call("read_font_face_subset", "{\"fontId\":\"" + id + "\",\"text\":" + text_json + "}");
  }

  // Declared before rig for the same reason as in ReadFontFace: building the rig assigns to both
  // paths.
  std::filesystem::path dejavu, pair;
  CommandRig rig;
};

using testkit::maps;

TEST_F(ReadFontFaceSubset, ALibraryFaceComesBackAsAFewKilobytesHoldingTheSample) {
  const shell::Answer a = subset(face(dejavu, 0), "\"Бб\"");
  ASSERT_EQ(a.kind, shell::Answer::Kind::Bytes) << a.text;
  const std::uintmax_t whole = std::filesystem::file_size(dejavu);
  // Multiplying the answer's size by 20 asks for less than a twentieth, or 5 percent, of the whole
  // font, and does so without a division that would round.
  EXPECT_LT(a.bytes.size() * 20, whole) << a.bytes.size() << " of " << whole;
  // The two Cyrillic letters were in the sample and must be mapped. The Latin A is in the full
  // font but was not asked for, so finding it would mean that the font had not been cut down.
  EXPECT_EQ(maps(a.bytes, U"БбA"), (std::vector<bool>{true, true, false}));
  // A face of a collection is cut from its own tables.
  const shell::Answer bold = subset(face(pair, 1), "\"Ab\"");
  ASSERT_EQ(bold.kind, shell::Answer::Kind::Bytes) << bold.text;
  const std::vector<models::Font> back =
      scanner::read_faces(bold.bytes, pair, models::FontSource::Local, bold.bytes.size());
  ASSERT_EQ(back.size(), 1u);
  // The style shows that index 1 was extracted before the cut; the first face would read back as
  // Regular.
  EXPECT_EQ(back[0].style, "Bold");
}

// Covers the failures in the order in which a call can meet them: its arguments, the lookup of the
// face, the extraction from the file and the cut itself.
TEST_F(ReadFontFaceSubset, BadArgumentsUnknownFacesAndBrokenFilesAnswerTheirTexts) {
  const std::string name = "read_font_face_subset";
  const std::string prefix = "invalid args `text` for command `" + name + "`: ";
  const std::string unknown = Uuid::v4().to_string();
  // The length row sends 100,000 characters against a limit of 256. The row without fontId shows
  // that this key is read before text, and the last row passes the arguments and fails at the
  // lookup.
  const struct {
    std::string args;
    std::string text;
  } cases[] = {
      {"{\"fontId\":\"" + face(dejavu, 0) + "\"}", prefix + "command " + name + " missing required key text"},
      {"{\"fontId\":\"" + face(dejavu, 0) + "\",\"text\":\"\"}", prefix + "text is empty"},
      {"{\"fontId\":\"" + face(dejavu, 0) + "\",\"text\":\"" + std::string(100'000, 'a') + "\"}",
       prefix + "text is longer than 256 characters"},
      {"{\"fontId\":\"" + face(dejavu, 0) + "\",\"text\":[\"A\"]}",
       prefix + "invalid type: sequence, expected a string"},
      {"{\"text\":\"A\"}",
       "invalid args `fontId` for command `" + name + "`: command " + name + " missing required key fontId"},
      {"{\"fontId\":\"" + unknown + "\",\"text\":\"A\"}", "Font " + unknown + " not found"},
  };
  for (const auto& c : cases) {
    const shell::Answer a = rig.call(name, c.args);
    // Prints no more than 80 characters of the arguments, because one row's body is over 100,000
    // characters long.
    EXPECT_EQ(a.kind, shell::Answer::Kind::Failure) << c.args.substr(0, 80);
    EXPECT_EQ(a.text, c.text);
  }

  // The collection now holds one face: the listed second face is past its end.
  const fb::Bytes one = fb::collection({fb::basic_font({.family = "Pair Sans", .style = "Regular"})});
  // The file changes without a rescan, so the library still answers index 1 while the file has a
  // single face, at index 0. The index is therefore checked against the file as it is now.
  lumvex::testkit::write_file(pair, std::string(one.begin(), one.end()));
  const shell::Answer past = subset(face(pair, 1), "\"A\"");
  EXPECT_EQ(past.kind, shell::Answer::Kind::Failure);
  EXPECT_NE(past.text.find("face index out of range"), std::string::npos) << past.text;
  // The font file is now no font at all.
  lumvex::testkit::write_file(dejavu, std::string(4096, '\x7f'));
  const shell::Answer broken = subset(face(dejavu, 0), "\"A\"");
  EXPECT_EQ(broken.kind, shell::Answer::Kind::Failure);
  EXPECT_EQ(broken.text, "the face cannot be subset: not a font HarfBuzz can read");
}

TEST(ReadFontFaceStored, AStoredPathHoldingANulIsNotCutShort) {
  // A store written by hand: the face's path reads as the real file before
  // its NUL, and that file is never opened in its place.
  CommandRig rig(testkit::with_files([](const lt::LibraryRig& r) {
    // The length is given because a string built from a plain literal would end at the NUL. The 11
    // characters are 6 for /a.ttf, 1 for the NUL and 4 for .png.
    const std::filesystem::path cut = r.user_fonts.string() + std::string("/a.ttf\0.png", 11);
    return std::vector{lt::make_file(cut, {"Cut"})};
  }));
  // The shortened path has to exist. Without this file, opening it would fail anyway, and the test
  // could not tell a refused path from a missing file.
  lumvex::testkit::write_file(rig.lib().user_fonts / "a.ttf", "a real file the stored path is not");
  const json::Value fonts = field(parse_answer(rig.call("load_library")), "fonts");
  ASSERT_EQ(fonts.items().size(), 1u);
  // Taken from the listed font itself, so the calls below use the id under which the library knows
  // the odd path.
  const std::string id = field(fonts.items()[0], "id").as_string();
  // Both commands get their bytes through listed_face_bytes, which refuses the path before the
  // file is opened, so they must answer the same text.
  for (const auto& [name, args] : {std::pair{"read_font_face", "{\"fontId\":\"" + id + "\"}"},
                                   std::pair{"read_font_face_subset", "{\"fontId\":\"" + id + "\",\"text\":\"Aa\"}"}}) {
    const shell::Answer a = rig.call(name, args);
    EXPECT_EQ(a.kind, shell::Answer::Kind::Failure) << name;
    // The expected text shows the NUL as a backslash and a zero, so the message stays printable
    // and displays the whole stored path, including the part after the NUL.
    EXPECT_EQ(a.text,
              "The font file's path contains a NUL character: \"" + rig.lib().user_fonts.string() + "/a.ttf\\0.png\"")
        << name;
  }
}

}  // namespace
}  // namespace lumvex::commands
