/*
 * Pins down the exact texts of the JSON layer in both directions: what the writer emits, and what
 * the parser, the typed readers and the record reader accept or answer as errors. Writer cases
 * chain calls on one `Writer` and take the text from `finish`. Reader cases parse first and then
 * hand the values to the readers, so the place recorded on a value while parsing ends up in the
 * later error. Messages are mostly compared whole, often with line and column, so rewording one or
 * shifting a column breaks a case.
 */
#include "lumvex-core/util/json.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace lumvex::json {
namespace {

TEST(JsonWriter, CompactKeyOrderAndEscapes) {
  Writer w;
  w.begin_object();
  // "b" goes in before "a" and must come out first: keys keep the order of the calls and are not
  // sorted.
  w.key("b").integer(-3);
  w.key("a").begin_array().string("x\"y\\z\n\x01").boolean(true).null().end_array();
  w.key("e").begin_object().end_object();
  // The largest 64-bit value, 2^64 - 1, would be changed by a detour through a signed integer or a
  // double.
  w.key("u").unsigned_integer(18446744073709551615ull);
  w.end_object();
  auto text = std::move(w).finish();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, R"({"b":-3,"a":["x\"y\\z\n\u0001",true,null],"e":{},"u":18446744073709551615})");
}

TEST(JsonWriter, FloatsAreShortestRoundTrip) {
  struct Case {
    float value;
    const char* text;
  };
  // 1.8f widened to a double would print as 1.7999999523162842, so these texts hold only while the
  // 32-bit value itself is formatted. 3 * 0.45f rounds to a neighbour of 1.35f and therefore needs
  // all its digits.
  const Case cases[] = {
      {1.8f, "1.8"},
      {0.45f, "0.45"},
      {100.0f, "100"},
      {-0.5f, "-0.5"},
      {3 * 0.45f, "1.3499999"},
      {0.0f, "0"},
      {std::numeric_limits<float>::infinity(), "null"},
      {std::nanf(""), "null"},
  };
  for (const Case& c : cases) {
    Writer w;
    w.f32(c.value);
    EXPECT_EQ(*std::move(w).finish(), c.text);
  }
}

TEST(JsonWriter, InvalidUtf8FailsTheWholeValue) {
  Writer w;
  // The byte 0xFF occurs nowhere in UTF-8. The valid path before it does not save the result,
  // because an error stands for the whole text.
  w.begin_array().path("/ok").path(std::filesystem::path("/bad\xFF")).end_array();
  auto text = std::move(w).finish();
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().text(), "path contains invalid UTF-8 characters");
  Writer w2;
  // 0xC3 opens a two-byte character, and the text ends before its second byte.
  w2.string("\xC3");
  EXPECT_FALSE(std::move(w2).finish().has_value());
}

TEST(JsonParse, ReadsEveryKindAndKeepsDuplicates) {
  auto v = parse(R"( {"a": [1, -2, 3.5, 1e2, 18446744073709551616, "\u00e9\ud83d\ude00", true, null], "a": {}} )");
  ASSERT_TRUE(v.has_value()) << v.error().text();
  // Both members named "a" survive parsing, in text order, so index 0 is the array and not the
  // empty object.
  ASSERT_EQ(v->members().size(), 2u);
  const auto& items = v->members()[0].second.items();
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].type(), Type::Unsigned);
  EXPECT_EQ(items[1].type(), Type::Integer);
  EXPECT_EQ(items[1].as_int(), -2);
  EXPECT_EQ(items[2].type(), Type::Float);
  EXPECT_EQ(items[3].type(), Type::Float);  // an exponent makes it a float
  EXPECT_EQ(items[4].type(), Type::Float);  // past 64 bits
  EXPECT_EQ(items[5].as_string(), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(items[6].as_bool());
  EXPECT_TRUE(items[7].is_null());
}

TEST(JsonParse, NumbersTooSmallForADoubleReadAsZero) {
  // Underflow is reached in different ways: by exponent, by 400 zeros after the point without any
  // exponent, and by an exponent too long for a 64-bit integer.
  const std::string cases[] = {
      "1e-400",   "-1e-400", "0." + std::string(400, '0') + "1", "1e-99999999999999999999999", "123e-99999",
      "0.5e-330", "10e-400",
  };
  for (const std::string& text : cases) {
    auto v = parse(text);
    ASSERT_TRUE(v.has_value()) << text << ": " << v.error().text();
    EXPECT_EQ(v->type(), Type::Float) << text;
    EXPECT_EQ(v->as_double(), 0.0) << text;
    // -0.0 compares equal to 0.0, so the check above cannot see a lost minus sign; the sign bit
    // can.
    EXPECT_EQ(std::signbit(v->as_double()), text[0] == '-') << text;
  }
}

TEST(JsonParse, ErrorsNameTheProblemAndPlace) {
  struct Case {
    std::string text;
    std::string error;
  };
  // An unexpected character is reported at its own column: in "[1,]" that is 4, the bracket, not
  // the comma. At the end of the text the column is that of the last character read, hence 0 for
  // empty text, and a newline starts the count again. A number out of range is placed at its last
  // digit, so "0.0001e400", which is 1e396, gives column 10.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[1,\n2", "EOF while parsing a list at line 2 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"01", "trailing characters at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 5"},
      {"-1e999", "number out of range at line 1 column 6"},
      {std::string(400, '9'), "number out of range at line 1 column 400"},
      {"0.0001e400", "number out of range at line 1 column 10"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"nul!", "expected ident at line 1 column 4"},
      {"'a'", "expected value at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
  };
  for (const Case& c : cases) {
    auto v = parse(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().text(), c.error) << c.text;
  }
}

TEST(JsonParse, DepthIsLimited) {
  // 100000 levels would take a recursive parser very deep, so the limit has to stop it early. The
  // 100 levels below stay within the default `max_depth` of 128.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto v = parse(deep);
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().message, "recursion limit exceeded");
  EXPECT_TRUE(parse(std::string(100, '[') + std::string(100, ']')).has_value());
}

TEST(JsonRead, TypedReadersCheckKindsAndWidths) {
  auto doc = parse(R"({"big":70000,"neg":-1,"f":1.5,"s":"400","n":null,"i":400,"huge":4294967296})");
  ASSERT_TRUE(doc.has_value());
  auto r = ObjectReader::of(*doc, "struct T");
  ASSERT_TRUE(r.has_value());
  // The first star unwraps the result and the second follows what it holds; the value is returned
  // as a copy. Neither step is checked, so `k` must be a key of the document above.
  auto get = [&](const char* k) { return **r->require(k); };
  EXPECT_EQ(read_u16(get("i")).value(), 400);
  // A number of the right kind that does not fit is an "invalid value" (70000 is above 65535),
  // while a wrong kind, such as 1.5 or a string below, is an "invalid type".
  EXPECT_EQ(read_u16(get("big")).error().message, "invalid value: integer `70000`, expected u16");
  EXPECT_EQ(read_u32(get("neg")).error().message, "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(read_u32(get("huge")).error().message, "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(read_u16(get("f")).error().message, "invalid type: floating point `1.5`, expected u16");
  // No conversion between numbers and strings takes place in either direction, even where the text
  // "400" would read as one.
  EXPECT_EQ(read_string(get("i")).error().message, "invalid type: integer `400`, expected a string");
  EXPECT_EQ(read_bool(get("s")).error().message, "invalid type: string \"400\", expected a boolean");
  EXPECT_EQ(read_optional_string(get("n")).value(), std::nullopt);
  EXPECT_FLOAT_EQ(read_f32(get("i")).value(), 400.0f);
  EXPECT_EQ(read_i64(get("neg")).value(), -1);
  EXPECT_EQ(ObjectReader::of(get("s"), "struct T").error().message, "invalid type: string \"400\", expected struct T");
}

TEST(JsonRead, FloatsTakeTheNearest32BitValue) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* text;
    float value;
  };
  // The largest float is 2^128 - 2^104, so halfway to 2^128 lies near 3.40282357e38. 3.40282356e38
  // is just below that and rounds down; 3.4028236e38 is above it and becomes infinity. Too large
  // for a float is thus no error, unlike 1e999, which already fails in `parse`.
  const Case cases[] = {
      {"0.1", 0.1f},
      {"-2", -2.0f},
      {"18446744073709551615", 18446744073709551615.0f},
      {"3.4028235e38", kMax},
      {"3.40282356e38", kMax},  // above the largest float, nearer to it than to 2^128
      {"-3.40282356e38", -kMax},
      {"3.4028236e38", kInf},  // past halfway to 2^128
      {"1e300", kInf},
      {"-1e300", -kInf},
      {"1e-60", 0.0f},
  };
  for (const Case& c : cases) {
    auto v = parse(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    const auto f = read_f32(*v);
    ASSERT_TRUE(f.has_value()) << c.text;
    // Compared without tolerance, since a result one step away from the nearest float must fail.
    EXPECT_EQ(*f, c.value) << c.text;
  }
}

TEST(JsonRead, ObjectKeysAreExactAndUnique) {
  auto doc = parse(R"({"a":1,"A":2,"d":1,"d":2})");
  ASSERT_TRUE(doc.has_value());
  auto r = *ObjectReader::of(*doc, "struct T");
  EXPECT_EQ((*r.find("a"))->as_uint(), 1u);
  EXPECT_EQ(*r.find("x"), nullptr);
  // A missing field has no place of its own, so the error takes the object's: column 25 is its
  // closing brace.
  EXPECT_EQ(r.require("x").error().text(), "missing field `x` at line 1 column 25");
  // Neither `parse` nor `of` objects to the repeated "d"; the error appears only when that key is
  // looked up.
  EXPECT_EQ(r.find("d").error().message, "duplicate field `d`");
}

TEST(JsonRead, EnumsListAcceptedTexts) {
  constexpr std::string_view names[] = {"local", "system", "google_fonts"};
  // The answer is the index into `names`, so "system" gives 1.
  EXPECT_EQ(read_enum(Value::string("system"), names).value(), 1u);
  EXPECT_EQ(read_enum(Value::string("Local"), names).error().message,
            "unknown variant `Local`, expected one of `local`, `system`, `google_fonts`");
}

TEST(JsonRead, UuidTexts) {
  // Capital hex digits are accepted, but the text written back is in small letters.
  EXPECT_EQ(read_uuid(Value::string("95D56E4A-2908-534C-800D-E7FEDD29ECC5"))->to_string(),
            "95d56e4a-2908-534c-800d-e7fedd29ecc5");
  const auto bad = read_uuid(Value::string("not-a-uuid"));
  ASSERT_FALSE(bad.has_value());
  // Only the prefix is compared, which leaves the detail after it free to change.
  EXPECT_TRUE(bad.error().message.starts_with("UUID parsing failed: "));
}

struct Pair {
  std::string name;
  std::uint16_t size = 7;
};
// Each entry binds a member and its reader at compile time to the key looked for in the document.
constexpr std::array<Field<Pair>, 2> kPairFields{{
    field<&Pair::name, read_string>("name", kRequired),
    field<&Pair::size, read_u16>("size", kOptional),
}};

TEST(JsonRecord, ReadsMembersInDocumentOrderSoTheFirstBadValueMetIsAnswered) {
  struct Case {
    const char* text;
    const char* error;  // empty: reads
  };
  // In the third case "size" is reported although the table lists "name" first, because the
  // document's order decides. A duplicate is placed after its second value (column 18). A bad
  // value also wins over a missing field: {"size":"x"} lacks "name" too. The unknown key "other"
  // is ignored.
  const std::vector<Case> cases = {
      {R"({"name":"a","size":3,"other":[1]})", ""},
      {R"({"name":"a"})", ""},
      {R"({"size":70000,"name":5})", "invalid value: integer `70000`, expected u16 at line 1 column 13"},
      {R"({"name":5,"size":70000})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"size":1,"size":2,"name":"a"})", "duplicate field `size` at line 1 column 18"},
      {R"({"size":"x"})", "invalid type: string \"x\", expected u16 at line 1 column 11"},
      {R"({"size":1})", "missing field `name` at line 1 column 10"},
      {R"([])", "invalid type: sequence, expected struct Pair at line 1 column 2"},
  };
  for (const Case& c : cases) {
    auto doc = parse(c.text);
    ASSERT_TRUE(doc.has_value()) << c.text;
    auto got = read_record(*doc, "struct Pair", kPairFields);
    if (std::string_view(c.error).empty()) {
      ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().text();
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_EQ(got.error().text(), c.error) << c.text;
    }
  }
  auto doc = parse(R"({"name":"a"})");
  // The 7 comes from the member initializer in `Pair`.
  EXPECT_EQ(read_record(*doc, "struct Pair", kPairFields)->size, 7);  // an absent field keeps its default
}

}  // namespace
}  // namespace lumvex::json
