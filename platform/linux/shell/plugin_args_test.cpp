/*
 * Feeds small JSON bodies to the argument readers and checks both the records they give and the
 * failure texts. Nearly every body goes through args(), which ties it to one fixed call key, so
 * expected messages can be written out in full. The readers return std::expected, hence the
 * pattern of asserting success or failure first and only then touching the value or the error. The
 * tests share no changing state, so they can run in any order.
 */
#include "platform/linux/shell/plugin_args.h"

#include <gtest/gtest.h>

namespace lumvex::linux_shell {
namespace {

// The failure texts below spell this key out, so changing it means changing those literals too.
constexpr const char* kCmd = "plugin:test|op";

Args args(std::string_view text) { return Args(kCmd, text); }

TEST(PluginArgs, BodiesThatHoldNoKeys) {
  // An empty body is {}; any other body that is not an object holds no
  // keys; a body that does not parse, or a byte body, fails at the first key
  // asked for, as for the program's own commands.
  EXPECT_EQ(*optional_string(args(""), "value"), std::nullopt);
  // White space alone counts as an empty body, not as one that fails to parse.
  EXPECT_EQ(*optional_string(args("  \n"), "value"), std::nullopt);
  const std::string missing =
      "invalid args `value` for command `plugin:test|op`: command plugin:test|op missing required key value";
  // Placed after the five characters of {"x":, the 128th bracket falls on column 133, which is
  // where the recursion error below is reported: the reader stops there and leaves the rest
  // unread.
  const std::string deep(100000, '[');
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {"[]", missing},
      {"1", missing},
      {"null", missing},
      {"{", "invalid args `value` for command `plugin:test|op`: EOF while parsing an object at line 1 column 1"},
      {R"({"value":"a","value":"b"})", "invalid args `value` for command `plugin:test|op`: duplicate field `value`"},
      {R"({"x":)" + deep,
       "invalid args `value` for command `plugin:test|op`: recursion limit exceeded at line 1 column 133"},
  };
  for (const auto& c : cases) {
    // Cut short because one of the bodies is 100000 brackets long.
    SCOPED_TRACE(c.body.substr(0, 30));
    auto r = required_string(args(c.body), "value");
    // error() may only be called on an expected without a value, so the test has to stop here if
    // the read succeeded.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  auto bytes = required_string(Args(kCmd, shell::Payload(shell::Bytes{1, 2})), "value");
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(),
            "invalid args `value` for command `plugin:test|op`: command plugin:test|op expected a value for key value "
            "but the IPC call used a bytes payload");
}

TEST(PluginArgs, FieldFailuresNameKeyAndCommand) {
  auto missing = required_string(args("{}"), "value");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `value` for command `plugin:test|op`: command plugin:test|op missing required key value");
  auto wrong = required_string(args(R"({"value":3})"), "value");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(),
            "invalid args `value` for command `plugin:test|op`: invalid type: integer `3`, expected a string");
  // The star unwraps the expected and leaves the optional: null is a successful read of nothing.
  EXPECT_EQ(*optional_string(args(R"({"value":null})"), "value"), std::nullopt);
  // What is false here is the expected, meaning that the read failed. A flag given as false would
  // be a success holding false.
  EXPECT_FALSE(optional_bool(args(R"({"b":"yes"})"), "b"));
  // Ids are unsigned whole numbers, so a negative or fractional one is refused, not wrapped or
  // rounded.
  EXPECT_FALSE(required_id(args(R"({"rid":-1})"), "rid"));
  EXPECT_FALSE(required_id(args(R"({"rid":1.5})"), "rid"));
  EXPECT_EQ(*required_id(args(R"({"rid":7})"), "rid"), 7u);
}

TEST(PluginArgs, Emit) {
  auto e = read_emit(args(R"({"event":"lumvex://pref","payload":{"key":"k","json":"\"v\""}})"), false);
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->event, "lumvex://pref");
  // The payload comes back as JSON text, so the inner quotes must still be escaped.
  EXPECT_EQ(e->payload_json, R"({"key":"k","json":"\"v\""})");
  EXPECT_FALSE(e->target);
  auto none = read_emit(args(R"({"event":"x"})"), false);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->payload_json, "null");
  auto to = read_emit(args(R"({"target":"main","event":"x"})"), true);
  ASSERT_TRUE(to);
  EXPECT_EQ(to->target, "main");
  // A target may be a plain label or an object; of the object only the label reaches the record.
  auto to_object = read_emit(args(R"({"target":{"kind":"Window","label":"settings"},"event":"x"})"), true);
  ASSERT_TRUE(to_object);
  EXPECT_EQ(to_object->target, "settings");
  // With with_target set, a missing target is a failure. The two lines after it show that a name
  // with a space and an empty name are refused as well.
  EXPECT_FALSE(read_emit(args(R"({"event":"x"})"), true));
  EXPECT_FALSE(read_emit(args(R"({"event":"bad name"})"), false));
  EXPECT_FALSE(read_emit(args(R"({"event":""})"), false));
}

TEST(PluginArgs, FileDialogsAndMessages) {
  auto open = read_file_dialog(args(R"({"directory":true,"multiple":false,"title":"Watch a Font Folder"})"));
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->directory);
  EXPECT_EQ(open->title, "Watch a Font Folder");
  auto save = read_file_dialog(args(
      R"({"title":"Export Font Report","defaultPath":"fonts.csv","filters":[{"name":"CSV","extensions":["csv"]}]})"));
  ASSERT_TRUE(save);
  ASSERT_EQ(save->filters.size(), 1u);
  EXPECT_EQ(save->filters[0].extensions, std::vector<std::string>{"csv"});
  // A filter needs its extensions list, and the list may hold only strings; one bad filter fails
  // the whole read.
  EXPECT_FALSE(read_file_dialog(args(R"({"filters":[{"name":"CSV"}]})")));
  EXPECT_FALSE(read_file_dialog(args(R"({"filters":[{"name":"CSV","extensions":[1]}]})")));

  auto m = read_message(
      args(R"({"message":"Delete it?","title":"Delete","kind":"warning","okLabel":"Delete","cancelLabel":"No"})"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, MessageArgs::Kind::Warning);
  EXPECT_EQ(m->ok_label, "Delete");
  EXPECT_EQ(m->cancel_label, "No");
  auto plain = read_message(args(R"({"message":"Hi"})"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->ok_label, "OK");
  EXPECT_FALSE(plain->cancel_label);
  // Only the kinds of the enum are known; another word fails and does not fall back to Info.
  EXPECT_FALSE(read_message(args(R"({"message":"x","kind":"question"})")));
  EXPECT_FALSE(read_message(args(R"({})")));
}

TEST(PluginArgs, Paths) {
  EXPECT_EQ(*read_paths(args(R"({"paths":["/a","/b"]})"), true), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(*read_paths(args(R"({"path":"/a"})"), true), (std::vector<std::string>{"/a"}));
  // The same body passes one line above; only single_allowed decides whether a lone path is
  // accepted.
  EXPECT_FALSE(read_paths(args(R"({"path":"/a"})"), false));
  // An empty list is refused, so a caller that got a result has at least one path. A bare string
  // under paths is not taken as a list of one.
  EXPECT_FALSE(read_paths(args(R"({"paths":[]})"), true));
  EXPECT_FALSE(read_paths(args(R"({"paths":"/a"})"), true));
}

TEST(PluginArgs, MenuEntries) {
  // The form of an entry picks its kind: the bare string is a separator, a checked member makes a
  // Check, an items member makes a Submenu, and the rest are Items. The submenu here has no id and
  // is still accepted.
  auto menu = read_menu(args(R"({"items":[
      {"id":"activate","text":"Activate"},
      "separator",
      {"id":"grid","text":"Grid","checked":true,"accelerator":"CmdOrCtrl+1"},
      {"id":"off","text":"Off","enabled":false,"accelerator":"not an accelerator"},
      {"text":"Add to Collection","items":[{"id":"c1","text":"Inter \u2014 <b>x</b>"}]}
    ]})"));
  ASSERT_TRUE(menu) << menu.error();
  ASSERT_EQ(menu->size(), 5u);
  EXPECT_EQ((*menu)[0].kind, MenuEntry::Kind::Item);
  EXPECT_EQ((*menu)[1].kind, MenuEntry::Kind::Separator);
  EXPECT_EQ((*menu)[2].kind, MenuEntry::Kind::Check);
  EXPECT_TRUE((*menu)[2].checked);
  ASSERT_TRUE((*menu)[2].accelerator);
  EXPECT_EQ((*menu)[2].accelerator->key, "1");
  EXPECT_FALSE((*menu)[3].enabled);
  // An accelerator that cannot be read is dropped and the entry stays, unlike the wrong types
  // further down, which fail the menu.
  EXPECT_FALSE((*menu)[3].accelerator);
  EXPECT_EQ((*menu)[4].kind, MenuEntry::Kind::Submenu);
  ASSERT_EQ((*menu)[4].items.size(), 1u);
  EXPECT_EQ((*menu)[4].items[0].text, "Inter \u2014 <b>x</b>");

  // In turn: no items, items that are not a list, an unknown bare string, an entry without text, a
  // plain entry without id, and a checked that is not a bool.
  for (const char* bad : {R"({})", R"({"items":{}})", R"({"items":["sep"]})", R"({"items":[{"id":"x"}]})",
                          R"({"items":[{"text":"no id"}]})", R"({"items":[{"id":"x","text":"t","checked":1}]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(read_menu(args(bad)));
  }
}

TEST(PluginArgs, MenuBounds) {
  // Nesting beyond the bound and lists beyond the count are refused, not
  // recursed into without end.
  std::string deep = R"([{"id":"leaf","text":"leaf"}])";
  // Ten wraps around the leaf list give eleven nested lists against a bound of 8. That is only
  // some twenty JSON levels, so it is the menu's own bound that answers, not the reader's
  // recursion limit.
  for (int i = 0; i < kMaxMenuDepth + 2; ++i) deep = R"([{"text":"sub","items":)" + deep + "}]";
  auto too_deep = read_menu(args(R"({"items":)" + deep + "}"));
  ASSERT_FALSE(too_deep);
  EXPECT_NE(too_deep.error().find("nest too deeply"), std::string::npos);

  std::string many = "[";
  // The <= makes 2001 entries, one more than allowed.
  for (std::size_t i = 0; i <= kMaxMenuEntries; ++i) many += i == 0 ? "\"separator\"" : ",\"separator\"";
  many += "]";
  auto too_many = read_menu(args(R"({"items":)" + many + "}"));
  ASSERT_FALSE(too_many);
  EXPECT_NE(too_many.error().find("too many"), std::string::npos);
}

TEST(PluginArgs, DeepPayloadsAreRefusedNotRecursedInto) {
  // An event payload is written back for the windows it goes to; a body
  // nested beyond the reader's limit fails before anything walks it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto e = read_emit(args(R"({"event":"x","payload":)" + deep + "}"), false);
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.error().starts_with("invalid args `event` for command `plugin:test|op`: recursion limit exceeded"))
      << e.error();
  std::string nested = "1";
  // Each turn adds an object and an array, so 60 turns nest 120 levels, 121 with the body itself,
  // which still fits. The text has no spaces, so the compact output must equal it exactly.
  for (int i = 0; i < 60; ++i) nested = R"({"a":[)" + nested + "]}";
  auto ok = read_emit(args(R"({"event":"x","payload":)" + nested + "}"), false);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->payload_json, nested);
}

TEST(PluginArgs, MenuPosition) {
  EXPECT_EQ(*read_menu_position(args(R"({"rid":1})")), std::nullopt);
  EXPECT_EQ(*read_menu_position(args(R"({"rid":1,"at":null})")), std::nullopt);
  auto logical = read_menu_position(args(R"({"rid":1,"at":{"Logical":{"x":12.5,"y":-3}}})"));
  ASSERT_TRUE(logical) << logical.error();
  // The line before checks that the read succeeded, this one that a position was given at all.
  ASSERT_TRUE(*logical);
  EXPECT_EQ((*logical)->x, 12.5);
  EXPECT_EQ((*logical)->y, -3);
  EXPECT_FALSE((*logical)->physical);
  auto physical = read_menu_position(args(R"({"at":{"Physical":{"x":200,"y":100}}})"));
  ASSERT_TRUE(physical) << physical.error();
  EXPECT_TRUE((*physical)->physical);
  // Refused here: a missing or non-numeric coordinate, 1e9 against the bound of 1e6, neither or
  // both of the two forms, a list, and a repeated y. The error names `at` even when the trouble
  // lies deeper inside it.
  for (const char* body : {R"({"at":{"Logical":{"x":1}}})", R"({"at":{"Logical":{"x":"1","y":2}}})",
                           R"({"at":{"Logical":{"x":1e9,"y":2}}})", R"({"at":{}})",
                           R"({"at":{"Logical":{"x":1,"y":2},"Physical":{"x":1,"y":2}}})", R"({"at":[1,2]})",
                           R"({"at":{"Logical":{"x":1,"y":2,"y":3}}})"}) {
    SCOPED_TRACE(body);
    auto r = read_menu_position(args(body));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("invalid args `at` for command `plugin:test|op`: ")) << r.error();
  }
}

}  // namespace
}  // namespace lumvex::linux_shell
