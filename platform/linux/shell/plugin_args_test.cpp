/*
 * Feeds small JSON literals to the argument readers and checks both what they extract and the text
 * of their refusals. The readers hand back either a value or an error string, so a result is
 * tested before it is dereferenced or its error is read wherever the test goes on to use several
 * parts of it. One command key is passed throughout, because the readers quote it in their
 * messages. No window or shell object is needed, and the tests share no mutable state.
 */
#include "platform/linux/shell/plugin_args.h"

#include <gtest/gtest.h>

namespace lumvex::linux_shell {
namespace {

// The exact-match messages below spell this key out, so changing it means changing them too.
constexpr const char* kCmd = "plugin:test|op";

Json args(const char* text) { return Json::parse(text); }

TEST(PluginArgs, BodyMustBeAnObject) {
  EXPECT_EQ(*parse_args(kCmd, ""), Json::object());
  EXPECT_EQ(*parse_args(kCmd, "  \n"), Json::object());
  EXPECT_EQ((*parse_args(kCmd, R"({"a":1})"))["a"], 1);
  // `null` is valid JSON and still refused, unlike a blank body, which reads as an empty object.
  // Syntax errors and wrong types share one message.
  for (const char* bad : {"[]", "1", "\"x\"", "{", "null"}) {
    SCOPED_TRACE(bad);
    auto r = parse_args(kCmd, bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid args for command `plugin:test|op`: expected a JSON object");
  }
}

TEST(PluginArgs, FieldFailuresNameKeyAndCommand) {
  auto missing = required_string(args("{}"), "value", kCmd);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `value` for command `plugin:test|op`: command plugin:test|op missing required key value");
  auto wrong = required_string(args(R"({"value":3})"), "value", kCmd);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "invalid args `value` for command `plugin:test|op`: expected a string");
  // An explicit null reads as absent: the outer result succeeds and holds an empty optional.
  EXPECT_EQ(*optional_string(args(R"({"value":null})"), "value", kCmd), std::nullopt);
  EXPECT_FALSE(optional_bool(args(R"({"b":"yes"})"), "b", kCmd));
  // Ids must be non-negative whole numbers; -1 and 1.5 are refused rather than converted.
  EXPECT_FALSE(required_id(args(R"({"rid":-1})"), "rid", kCmd));
  EXPECT_FALSE(required_id(args(R"({"rid":1.5})"), "rid", kCmd));
  EXPECT_EQ(*required_id(args(R"({"rid":7})"), "rid", kCmd), 7u);
}

TEST(PluginArgs, Emit) {
  auto e = read_emit(args(R"({"event":"lumvex://pref","payload":{"key":"k","json":"\"v\""}})"), false, kCmd);
  ASSERT_TRUE(e) << e.error();
  EXPECT_EQ(e->event, "lumvex://pref");
  // The payload is written out again from parsed JSON, so `json` comes before `key` although the
  // input had them the other way round.
  EXPECT_EQ(e->payload_json, R"({"json":"\"v\"","key":"k"})");
  EXPECT_FALSE(e->target);
  auto none = read_emit(args(R"({"event":"x"})"), false, kCmd);
  ASSERT_TRUE(none);
  // A missing payload becomes the JSON text null, not an empty string.
  EXPECT_EQ(none->payload_json, "null");
  auto to = read_emit(args(R"({"target":"main","event":"x"})"), true, kCmd);
  ASSERT_TRUE(to);
  EXPECT_EQ(to->target, "main");
  // A target may be a plain label or an object; from the object only the label reaches the result.
  auto to_object = read_emit(args(R"({"target":{"kind":"Window","label":"settings"},"event":"x"})"), true, kCmd);
  ASSERT_TRUE(to_object);
  EXPECT_EQ(to_object->target, "settings");
  EXPECT_FALSE(read_emit(args(R"({"event":"x"})"), true, kCmd));
  EXPECT_FALSE(read_emit(args(R"({"event":"bad name"})"), false, kCmd));
  EXPECT_FALSE(read_emit(args(R"({"event":""})"), false, kCmd));
}

TEST(PluginArgs, FileDialogsAndMessages) {
  auto open = read_file_dialog(args(R"({"directory":true,"multiple":false,"title":"Watch a Font Folder"})"), kCmd);
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->directory);
  EXPECT_EQ(open->title, "Watch a Font Folder");
  auto save = read_file_dialog(
      args(R"({"title":"Export Font Report","defaultPath":"fonts.csv","filters":[{"name":"CSV","extensions":["csv"]}]})"),
      kCmd);
  ASSERT_TRUE(save);
  ASSERT_EQ(save->filters.size(), 1u);
  EXPECT_EQ(save->filters[0].extensions, std::vector<std::string>{"csv"});
  // One bad filter refuses the whole dialog instead of being skipped.
  EXPECT_FALSE(read_file_dialog(args(R"({"filters":[{"name":"CSV"}]})"), kCmd));
  EXPECT_FALSE(read_file_dialog(args(R"({"filters":[{"name":"CSV","extensions":[1]}]})"), kCmd));

  auto m = read_message(
      args(R"({"message":"Delete it?","title":"Delete","kind":"warning","okLabel":"Delete","cancelLabel":"No"})"),
      kCmd);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, MessageArgs::Kind::Warning);
  EXPECT_EQ(m->ok_label, "Delete");
  EXPECT_EQ(m->cancel_label, "No");
  auto plain = read_message(args(R"({"message":"Hi"})"), kCmd);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->ok_label, "OK");
  EXPECT_FALSE(plain->cancel_label);
  EXPECT_FALSE(read_message(args(R"({"message":"x","kind":"question"})"), kCmd));
  EXPECT_FALSE(read_message(args(R"({})"), kCmd));
}

TEST(PluginArgs, Paths) {
  EXPECT_EQ(*read_paths(args(R"({"paths":["/a","/b"]})"), kCmd, true), (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(*read_paths(args(R"({"path":"/a"})"), kCmd, true), (std::vector<std::string>{"/a"}));
  // The last argument decides whether a single `path` may stand in for the `paths` list.
  EXPECT_FALSE(read_paths(args(R"({"path":"/a"})"), kCmd, false));
  EXPECT_FALSE(read_paths(args(R"({"paths":[]})"), kCmd, true));
  EXPECT_FALSE(read_paths(args(R"({"paths":"/a"})"), kCmd, true));
}

TEST(PluginArgs, MenuEntries) {
  auto menu = read_menu(args(R"({"items":[
      {"id":"activate","text":"Activate"},
      "separator",
      {"id":"grid","text":"Grid","checked":true,"accelerator":"CmdOrCtrl+1"},
      {"id":"off","text":"Off","enabled":false,"accelerator":"not an accelerator"},
      {"text":"Add to Collection","items":[{"id":"c1","text":"Inter \u2014 <b>x</b>"}]}
    ]})"),
                        kCmd);
  ASSERT_TRUE(menu) << menu.error();
  ASSERT_EQ(menu->size(), 5u);
  EXPECT_EQ((*menu)[0].kind, MenuEntry::Kind::Item);
  EXPECT_EQ((*menu)[1].kind, MenuEntry::Kind::Separator);
  EXPECT_EQ((*menu)[2].kind, MenuEntry::Kind::Check);
  EXPECT_TRUE((*menu)[2].checked);
  ASSERT_TRUE((*menu)[2].accelerator);
  EXPECT_EQ((*menu)[2].accelerator->key, "1");
  EXPECT_FALSE((*menu)[3].enabled);
  // An unreadable accelerator is dropped while its entry stays in the menu.
  EXPECT_FALSE((*menu)[3].accelerator);
  EXPECT_EQ((*menu)[4].kind, MenuEntry::Kind::Submenu);
  ASSERT_EQ((*menu)[4].items.size(), 1u);
  EXPECT_EQ((*menu)[4].items[0].text, "Inter \u2014 <b>x</b>");

  for (const char* bad : {R"({})", R"({"items":{}})", R"({"items":["sep"]})", R"({"items":[{"id":"x"}]})",
                          R"({"items":[{"text":"no id"}]})", R"({"items":[{"id":"x","text":"t","checked":1}]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(read_menu(args(bad), kCmd));
  }
}

TEST(PluginArgs, MenuBounds) {
  // Nesting beyond the bound and lists beyond the count are refused, not
  // recursed into without end.
  Json deep = Json::array({Json{{"id", "leaf"}, {"text", "leaf"}}});
  // Each pass wraps the list in one more submenu, so the result has kMaxMenuDepth + 3 nested
  // lists, counting the leaf's own.
  for (int i = 0; i < kMaxMenuDepth + 2; ++i) deep = Json::array({Json{{"text", "sub"}, {"items", deep}}});
  auto too_deep = read_menu(Json{{"items", deep}}, kCmd);
  ASSERT_FALSE(too_deep);
  EXPECT_NE(too_deep.error().find("nest too deeply"), std::string::npos);

  Json many = Json::array();
  // The `<=` makes exactly one entry more than the bound allows.
  for (std::size_t i = 0; i <= kMaxMenuEntries; ++i) many.push_back("separator");
  auto too_many = read_menu(Json{{"items", many}}, kCmd);
  ASSERT_FALSE(too_many);
  EXPECT_NE(too_many.error().find("too many"), std::string::npos);
}

}  // namespace
}  // namespace lumvex::linux_shell
