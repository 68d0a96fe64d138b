// Argument failures as the page receives them, through the base dispatcher.
#include <gtest/gtest.h>

#include "app/commands/testing/command_rig.h"
#include "lumvex-core/models/font.h"

namespace lumvex::commands {
namespace {

using testkit::CommandRig;
using testkit::field;
using testkit::parse_answer;
using testkit::RigOptions;
namespace lt = library::testkit;

// The fixture holds one file, alpha.ttf, with two faces of the family Alpha. Several expectations
// rest on that: the library counts 2 fonts, and switching either face concerns the same file.
class ArgsTest : public ::testing::Test {
 protected:
  ArgsTest()
      : rig(testkit::with_files([](const lt::LibraryRig& r) {
          return std::vector{lt::make_file(r.user_fonts / "alpha.ttf", {"Alpha", "Alpha"})};
        })) {
    // A face id is computed from the file's path and the face's index, so the tests can name both
    // faces without asking the library. The path is known once the rig exists, which is why this
    // runs in the body.
    const auto alpha = rig.lib().user_fonts / "alpha.ttf";
    a0 = models::face_id(alpha, 0).to_string();
    a1 = models::face_id(alpha, 1).to_string();
  }

  // Declared ahead of the ids, since the constructor's body asks the rig for the folder they are
  // computed from.
  CommandRig rig;
  std::string a0, a1;
};

// Takes the reason from the UUID parser itself, so the table follows its wording. The text must be
// one that does not parse, because a parsed result has no error to read.
std::string uuid_reason(std::string_view text) { return "UUID parsing failed: " + Uuid::parse(text).error(); }

// Compares whole failure texts, so a change in the key, the command name, the reason or the
// punctuation between them fails here.
TEST_F(ArgsTest, FailureFormsNameTheKeyTheCommandAndTheReason) {
  struct Case {
    const char* command;
    std::string args;
    std::string text;
  };
  // The id with its JSON quotes, ready to be spliced into an argument list.
  const std::string q0 = "\"" + a0 + "\"";
  // A required key given as null is present, so its reader refuses it with a type error; the
  // "missing" text is kept for keys that are absent. A body that is an array, such as [1,2], has
  // no keys and so also reads as missing. Text that does not parse is reported under the first key
  // asked for: the cut-off body in the last row is 12 characters long, hence column 12.
  const Case cases[] = {
      {"set_fonts_active", "{}",
       "invalid args `fontIds` for command `set_fonts_active`: command set_fonts_active missing required key fontIds"},
      {"set_fonts_active", "{\"fontIds\":[" + q0 + "]}",
       "invalid args `active` for command `set_fonts_active`: command set_fonts_active missing required key active"},
      {"set_fonts_active", "{\"fontIds\":[], \"active\":null}",
       "invalid args `active` for command `set_fonts_active`: invalid type: null, expected a boolean"},
      {"set_fonts_active", "{\"fontIds\":null, \"active\":true}",
       "invalid args `fontIds` for command `set_fonts_active`: invalid type: null, expected a sequence"},
      {"set_fonts_active", "{\"fontIds\":\"x\", \"active\":true}",
       "invalid args `fontIds` for command `set_fonts_active`: invalid type: string \"x\", expected a sequence"},
      {"set_fonts_active", "{\"fontIds\":[" + q0 + ",\"nope\"," + q0 + "], \"active\":false}",
       "invalid args `fontIds` for command `set_fonts_active`: " + uuid_reason("nope")},
      {"set_fonts_active", "{\"fontIds\":[" + q0 + ",7], \"active\":false}",
       "invalid args `fontIds` for command `set_fonts_active`: invalid type: integer `7`, expected a UUID string"},
      // The first failing key ends the call: `active` is never looked at.
      {"set_fonts_active", "{\"fontIds\":1}",
       "invalid args `fontIds` for command `set_fonts_active`: invalid type: integer `1`, expected a sequence"},
      {"set_fonts_active", "{\"fontIds\":[], \"fontIds\":[], \"active\":true}",
       "invalid args `fontIds` for command `set_fonts_active`: duplicate field `fontIds`"},
      {"read_font_face", "{\"fontId\":\"\"}", "invalid args `fontId` for command `read_font_face`: " + uuid_reason("")},
      {"read_font_face", "[1,2]",
       "invalid args `fontId` for command `read_font_face`: command read_font_face missing required key fontId"},
      {"read_font_face_subset", "{\"fontId\":" + q0 + ",\"text\":5}",
       "invalid args `text` for command `read_font_face_subset`: invalid type: integer `5`, expected a string"},
      {"create_collection", "{\"fontIds\":[]}",
       "invalid args `name` for command `create_collection`: command create_collection missing required key name"},
      {"create_collection", "{\"name\":\"A\",\"fontIds\":[\"x\"]}",
       "invalid args `fontIds` for command `create_collection`: " + uuid_reason("x")},
      {"rename_collection", "{\"id\":\"" + a0 + "\",\"name\":5}",
       "invalid args `name` for command `rename_collection`: invalid type: integer `5`, expected a string"},
      {"create_smart_collection", "{\"name\":\"S\",\"rules\":[{\"field\":\"family\",\"op\":\"is\",\"value\":\"x\"}]}",
       "invalid args `matchAll` for command `create_smart_collection`: command create_smart_collection missing "
       "required key matchAll"},
      {"create_smart_collection", "{\"name\":\"S\",\"matchAll\":true,\"rules\":[{\"field\":\"colour\",\"op\":\"is\",\"value\":\"x\"}]}",
       "invalid args `rules` for command `create_smart_collection`: unknown variant `colour`, expected one of "
       "`family`, `style`, `postscript_name`, `designer`, `license`, `language`, `source`, `status`, `kind`, "
       "`format`, `weight`, `glyph_count`"},
      {"update_smart_collection", "{\"collection\":{\"id\":\"" + a0 + "\",\"name\":\"S\",\"rules\":[]}}",
       "invalid args `collection` for command `update_smart_collection`: missing field `match_all`"},
      {"delete_smart_collection", "{}",
       "invalid args `id` for command `delete_smart_collection`: command delete_smart_collection missing required "
       "key id"},
      {"set_fonts_active", "{\"fontIds\":[",
       "invalid args `fontIds` for command `set_fonts_active`: EOF while parsing a list at line 1 column 12"},
  };
  for (const Case& c : cases) {
    const shell::Answer a = rig.call(c.command, c.args);
    EXPECT_EQ(a.kind, shell::Answer::Kind::Failure) << c.command << " " << c.args;
    EXPECT_EQ(a.text, c.text) << c.command << " " << c.args;
  }
  // Nothing was switched or created by any of them.
  EXPECT_TRUE(rig.activator().calls_of(activation::testkit::ActivatorOp::Deactivate).empty());
  EXPECT_TRUE(rig.activator().calls_of(activation::testkit::ActivatorOp::Activate).empty());
  // a0 is a face id and names no collection, so this delete removes nothing. The empty list it
  // answers shows that the create_collection rows left no collection behind.
  EXPECT_EQ(rig.call("delete_collection", "{\"id\":\"" + a0 + "\"}").text, "[]");
}

// The payload's kind is noticed when a key is looked up. A command with keys therefore fails at
// its first one, and a command that looks up none is not affected.
TEST_F(ArgsTest, BytesPayloadFailsAtTheFirstKeyAndArgumentlessCommandsStillRun) {
  const shell::Answer active = rig.send_bytes("set_fonts_active", {1, 2}).wait().value();
  EXPECT_EQ(active.text,
            "invalid args `fontIds` for command `set_fonts_active`: command set_fonts_active expected a value for key "
            "fontIds but the IPC call used a bytes payload");
  // Zero bytes are still a bytes payload, so the answer is the bytes text and not the one for a
  // missing key.
  const shell::Answer create = rig.send_bytes("create_collection", {}).wait().value();
  EXPECT_EQ(create.text,
            "invalid args `name` for command `create_collection`: command create_collection expected a value for key "
            "name but the IPC call used a bytes payload");
  // The byte 0xFF cannot be JSON, yet the summary is answered, because nothing in this command
  // needs the body to parse.
  const shell::Answer summary = rig.send_bytes("get_library_summary", {0xFF}).wait().value();
  ASSERT_EQ(summary.kind, shell::Answer::Kind::Json) << summary.text;
  EXPECT_EQ(field(parse_answer(summary), "total_fonts").as_uint(), 2u);
  // The same holds for an empty text body, which is not a JSON document either.
  const shell::Answer empty_body = rig.call("load_library", "");
  EXPECT_EQ(empty_body.kind, shell::Answer::Kind::Json) << empty_body.text;
}

TEST_F(ArgsTest, ExtraKeysAreIgnoredAndOptionalIdsDefaultToEmpty) {
  // The first body leaves fontIds out and the second gives it as null; read_key turns both into an
  // empty list. The unknown keys state and app stand beside valid ones to show that they do not
  // end the call.
  for (const char* body : {R"({"name":"Work","state":{"x":1},"app":null})", R"({"name":"Null ids","fontIds":null})"}) {
    const shell::Answer a = rig.call("create_collection", body);
    ASSERT_EQ(a.kind, shell::Answer::Kind::Json) << a.text;
    const json::Value c = parse_answer(a);
    EXPECT_TRUE(field(c, "font_ids").items().empty()) << body;
  }
  // Face 1 is sent before face 0, so an answer sorted by face index would be told apart from one
  // that keeps the order sent.
  const shell::Answer with = rig.call("create_collection", "{\"name\":\"Two\",\"fontIds\":[\"" + a1 +
                                                                "\",\"" + a0 + "\"],\"extra\":[1]}");
  const json::Value c = parse_answer(with);
  ASSERT_EQ(field(c, "font_ids").items().size(), 2u);
  EXPECT_EQ(field(c, "font_ids").items()[0].as_string(), a1) << "members keep the order sent";
  // Upper-case ids read as the same face; answers carry the lower-case form.
  std::string upper = a0;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, and char may be signed.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const shell::Answer off = rig.call("set_fonts_active", "{\"fontIds\":[\"" + upper + "\"],\"active\":false,\"app\":1}");
  const json::Value report = parse_answer(off);
  // One id was sent and two fonts come back: both faces live in alpha.ttf, and the switch applies
  // to the whole file.
  ASSERT_EQ(field(report, "fonts").items().size(), 2u) << off.text;
  EXPECT_EQ(field(field(report, "fonts").items()[0], "id").as_string(), a0);
}

}  // namespace
}  // namespace lumvex::commands
