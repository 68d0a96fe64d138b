#pragma once

// The strict JSON reader: parsed values that keep every key of an object
// (duplicates included) and the place of every value.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumvex-core/util/json_error.h"

namespace lumvex::json {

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
[[nodiscard]] std::expected<Value, Error> parse(std::string_view text, ParseOptions options = {});

}  // namespace lumvex::json
