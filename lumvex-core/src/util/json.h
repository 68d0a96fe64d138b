#pragma once

// Our own JSON reader and writer. The reader is strict and keeps every key of
// an object (duplicates included) with the place of every value, so record
// readers can reject a key given twice, tell integers from floats, check
// integer widths and report errors with their line and column; general JSON
// libraries silently keep the last duplicate and lose the places.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumvex-core/util/json_error.h"
#include "lumvex-core/util/uuid.h"

namespace lumvex::json {

// ---------------------------------------------------------------------------
// Writer: compact JSON, keys in the order they are written. Floats are written
// as the shortest text that reads back as the same 32-bit value; a value that
// is not finite as null. The first failure (invalid UTF-8) is kept and
// reported by `finish`.
class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);

  Writer& string(std::string_view s);              // fails on invalid UTF-8
  Writer& path(const std::filesystem::path& p);    // fails with "path contains invalid UTF-8 characters"
  Writer& optional_string(const std::optional<std::string>& s);
  Writer& boolean(bool b);
  Writer& null();
  Writer& integer(std::int64_t v);
  Writer& unsigned_integer(std::uint64_t v);
  Writer& f32(float v);
  Writer& f64(double v);
  Writer& uuid(const Uuid& u);
  // Inserts already-written JSON text as one value.
  Writer& raw(std::string_view json_text);

  void fail(std::string message);
  bool failed() const { return error_.has_value(); }

  std::expected<std::string, Error> finish() &&;
  const std::string& text() const { return out_; }

 private:
  // Writes the comma before every element of a container but the first.
  void separate();
  void before_value();

  std::string out_;
  std::vector<bool> first_;  // per open container: no element written yet
  bool after_key_ = false;
  std::optional<Error> error_;
};

// Writes one value with a `write_json(Writer&, const T&)` overload into a text.
template <class T>
std::expected<std::string, Error> to_string(const T& value) {
  Writer w;
  write_json(w, value);
  return std::move(w).finish();
}

template <class T>
std::expected<std::string, Error> array_to_string(std::span<const T> values) {
  Writer w;
  w.begin_array();
  for (const T& v : values) write_json(w, v);
  w.end_array();
  return std::move(w).finish();
}

// Writes a string the way the writer does (quotes and escapes), assuming valid UTF-8.
void append_quoted(std::string& out, std::string_view s);

// ---------------------------------------------------------------------------
// Reader.
enum class Type : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

class Value;
using Member = std::pair<std::string, Value>;

class Value {
 public:
  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }
  // Integer: a negative integer; Unsigned: a non-negative one. Integers too
  // large for 64 bits read as Float.
  bool is_number() const { return type_ == Type::Integer || type_ == Type::Unsigned || type_ == Type::Float; }

  bool as_bool() const { return b_; }
  std::int64_t as_int() const { return i_; }
  std::uint64_t as_uint() const { return u_; }
  double as_double() const;  // any number
  const std::string& as_string() const { return s_; }
  const std::vector<Value>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }

  // The place just after the value in the text (1-based line and column).
  std::uint64_t line() const { return line_; }
  std::uint64_t column() const { return column_; }

  // An error at this value's place.
  Error error(std::string message) const { return Error::at(std::move(message), line_, column_); }
  // "invalid type: <what this value is>, expected <expected>"
  Error invalid_type(std::string_view expected) const;
  // e.g. "integer `70000`", "string \"x\"", "null", "map", "sequence".
  std::string describe() const;

  // Building values by hand (tests, command arguments).
  static Value null_value();
  static Value boolean(bool b);
  static Value integer(std::int64_t v);
  static Value number(double v);
  static Value string(std::string s);
  static Value array(std::vector<Value> items);
  static Value object(std::vector<Member> members);

 private:
  friend class Parser;
  Type type_ = Type::Null;
  bool b_ = false;
  std::int64_t i_ = 0;
  std::uint64_t u_ = 0;
  double d_ = 0;
  std::string s_;
  std::vector<Value> items_;
  std::vector<Member> members_;
  std::uint64_t line_ = 0;
  std::uint64_t column_ = 0;
};

struct ParseOptions {
  std::size_t max_depth = 128;
};

// Parses one JSON document (RFC 8259) with nothing but white space after it.
// Errors: "EOF while parsing a value", "trailing characters",
// "expected value", "invalid escape", "invalid unicode code point",
// "control character (\\u0000-\\u001F) found while parsing a string",
// "recursion limit exceeded", and so on, each with its line and column.
std::expected<Value, Error> parse(std::string_view text, ParseOptions options = {});

// ---------------------------------------------------------------------------
// Record reading. Each reader takes a value and answers the field or an error
// in the messages below.

// "invalid type: ..., expected <what>" unless the value is an object; keys are
// looked up exactly; a key given twice fails with "duplicate field `k`".
class ObjectReader {
 public:
  static std::expected<ObjectReader, Error> of(const Value& v, std::string_view what);

  // The value of `key`, nullptr when absent; an error when given twice.
  std::expected<const Value*, Error> find(std::string_view key) const;
  // Like find, but "missing field `key`" when absent.
  std::expected<const Value*, Error> require(std::string_view key) const;

  const Value& value() const { return *v_; }

 private:
  explicit ObjectReader(const Value* v) : v_(v) {}
  const Value* v_;
};

std::expected<std::string, Error> read_string(const Value& v);
std::expected<std::optional<std::string>, Error> read_optional_string(const Value& v);  // null -> absent
std::expected<bool, Error> read_bool(const Value& v);
std::expected<std::uint8_t, Error> read_u8(const Value& v);
std::expected<std::uint16_t, Error> read_u16(const Value& v);
std::expected<std::uint32_t, Error> read_u32(const Value& v);
std::expected<std::uint64_t, Error> read_u64(const Value& v);
std::expected<std::int64_t, Error> read_i64(const Value& v);
std::expected<float, Error> read_f32(const Value& v);    // any number, nearest float
std::expected<double, Error> read_f64(const Value& v);
std::expected<Uuid, Error> read_uuid(const Value& v);    // "UUID parsing failed: <reason>"
std::expected<std::vector<std::string>, Error> read_string_list(const Value& v);

// An array read element by element with `read_item` (a function of one
// Value answering std::expected<T, Error>); the first failing element fails
// the whole list.
template <class T, class F>
std::expected<std::vector<T>, Error> read_list(const Value& v, F&& read_item) {
  if (!v.is_array()) return std::unexpected(v.invalid_type("a sequence"));
  std::vector<T> out;
  out.reserve(v.items().size());
  for (const Value& item : v.items()) {
    auto got = read_item(item);
    if (!got) return std::unexpected(std::move(got.error()));
    out.push_back(std::move(*got));
  }
  return out;
}

// A text from a fixed list: answers its index, or
// "unknown variant `x`, expected one of `a`, `b`, ..." for any other text.
std::expected<std::size_t, Error> read_enum(const Value& v, std::span<const std::string_view> names);

// "missing field `key`", "duplicate field `key`", "unknown variant ...".
Error missing_field(const Value& object, std::string_view key);
std::string unknown_variant_message(std::string_view text, std::span<const std::string_view> names);

}  // namespace lumvex::json
