/*
 * Turns JSON text into a tree of values by recursive descent, and builds, converts and describes
 * such values for callers and error messages. `parse` runs a `Parser` over the text: `document`
 * reads one value and then insists on the end, while `value` picks the routine by the first byte,
 * and arrays and objects call it again one level deeper. The routines share one byte cursor with
 * its line and column, moved only by `advance`. An error is an optional passed straight up, so the
 * first failure ends the parse and the partly filled value is dropped.
 */
#include "lumvex-core/util/json_value.h"

#include <charconv>
#include <cmath>

#include "lumvex-core/util/json_writer.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::json {

std::string Error::text() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Integers beyond 2^53 may be rounded to a neighbouring double. A value that is not a number gives
// 0, so a caller has to check the type first to tell it from a real zero.
double Value::as_double() const {
  switch (type_) {
    case Type::Integer: return static_cast<double>(i_);
    case Type::Unsigned: return static_cast<double>(u_);
    case Type::Float: return d_;
    default: return 0;
  }
}

std::string Value::describe() const {
  switch (type_) {
    case Type::Null: return "null";
    case Type::Bool: return std::string("boolean `") + (b_ ? "true" : "false") + "`";
    case Type::Integer: return "integer `" + std::to_string(i_) + "`";
    case Type::Unsigned: return "integer `" + std::to_string(u_) + "`";
    case Type::Float: {
      char buf[64];
      // Writes the shortest digits that read back as the same double, at most 24 characters for a
      // finite one, so 64 bytes are enough.
      const auto r = std::to_chars(buf, buf + sizeof buf, d_);
      std::string t(buf, r.ptr);
      // Keeps a float apart from an integer in messages: 1.0 is printed as `1` and becomes `1.0`,
      // while `1e+20` is left alone.
      if (t.find_first_of(".eE") == std::string::npos) t += ".0";
      return "floating point `" + t + "`";
    }
    case Type::String: {
      std::string out = "string ";
      append_quoted(out, s_);
      return out;
    }
    case Type::Array: return "sequence";
    case Type::Object: return "map";
  }
  return "value";
}

Error Value::invalid_type(std::string_view expected) const {
  return error("invalid type: " + describe() + ", expected " + std::string(expected));
}

Value Value::null_value() { return Value{}; }
Value Value::boolean(bool b) {
  Value v;
  v.type_ = Type::Bool;
  v.b_ = b;
  return v;
}
// Only a negative number gets the Integer type; zero and above are stored as Unsigned, just as
// `Parser::number` does. `read_unsigned` relies on this split when it refuses an Integer without
// looking at its value.
Value Value::integer(std::int64_t x) {
  Value v;
  if (x < 0) {
    v.type_ = Type::Integer;
    v.i_ = x;
  } else {
    v.type_ = Type::Unsigned;
    v.u_ = static_cast<std::uint64_t>(x);
  }
  return v;
}
Value Value::number(double x) {
  Value v;
  v.type_ = Type::Float;
  v.d_ = x;
  return v;
}
Value Value::string(std::string s) {
  Value v;
  v.type_ = Type::String;
  v.s_ = std::move(s);
  return v;
}
Value Value::array(std::vector<Value> items) {
  Value v;
  v.type_ = Type::Array;
  v.items_ = std::move(items);
  return v;
}
// Members stay in the order given, and a repeated key is not checked here; it comes to light when
// the object is read.
Value Value::object(std::vector<Member> members) {
  Value v;
  v.type_ = Type::Object;
  v.members_ = std::move(members);
  return v;
}

// ---------------------------------------------------------------------------
// Parser

class Parser {
 public:
  Parser(std::string_view text, ParseOptions options) : s_(text), options_(options) {}

  std::expected<Value, Error> document() {
    Value v;
    if (auto e = value(v, 0)) return std::unexpected(std::move(*e));
    skip_ws();
    if (pos_ < s_.size()) {
      // Stepping over the first extra byte makes the error point at it: `1 x` fails at column 3.
      advance();
      return std::unexpected(here("trailing characters"));
    }
    return v;
  }

 private:
  // Consumes one byte, keeping line and column current.
  void advance() {
    // The column is that of the last byte consumed, 0 when a line has just begun, and counts bytes
    // rather than characters. Callers must test for the end first, as the byte is read here
    // without a check.
    if (s_[pos_] == '\n') {
      ++line_;
      col_ = 0;
    } else {
      ++col_;
    }
    ++pos_;
  }

  Error here(std::string message) const { return Error::at(std::move(message), line_, col_); }

  void skip_ws() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      advance();
    }
  }

  // Called once a value has been consumed, so its place is its last byte: in `[10, 2]` the number
  // 10 gets column 3 and the array column 7.
  void mark(Value& v) const {
    v.line_ = line_;
    v.column_ = col_;
  }

  // `depth` is the number of arrays and objects already open around this value. `out` must be a
  // fresh value, because characters, items and members are appended to what it holds.
  std::optional<Error> value(Value& out, std::size_t depth) {
    skip_ws();
    if (pos_ >= s_.size()) return here("EOF while parsing a value");
    const char c = s_[pos_];
    switch (c) {
      case '{': return object(out, depth);
      case '[': return array(out, depth);
      case '"': {
        advance();
        out.type_ = Type::String;
        auto e = string_body(out.s_);
        mark(out);
        return e;
      }
      case 't': return literal(out, "true", Type::Bool, true);
      case 'f': return literal(out, "false", Type::Bool, false);
      case 'n': return literal(out, "null", Type::Null, false);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number(out);
        advance();
        return here("expected value");
    }
  }

  // Compares byte by byte so that the error falls on the first wrong letter: `nul1` fails at
  // column 4. The byte after the word is left to the caller, so a lone `nullx` fails as trailing
  // characters.
  std::optional<Error> literal(Value& out, std::string_view word, Type type, bool b) {
    for (const char w : word) {
      if (pos_ >= s_.size()) return here("EOF while parsing a value");
      if (s_[pos_] != w) {
        advance();
        return here("expected ident");
      }
      advance();
    }
    out.type_ = type;
    out.b_ = b;
    mark(out);
    return std::nullopt;
  }

  // Checks the JSON grammar by hand first, since `from_chars` alone would also take forms such as
  // `1.`, and then converts exactly the span scanned. A fraction or exponent makes the result a
  // Float even when it is whole, as in `1e2`.
  std::optional<Error> number(Value& out) {
    const std::size_t start = pos_;
    bool is_float = false;
    if (s_[pos_] == '-') advance();
    if (pos_ >= s_.size()) return here("EOF while parsing a value");
    // A leading zero stands alone: `01` stops after the 0, and the caller then rejects the `1` as
    // a trailing character or a missing comma.
    if (s_[pos_] == '0') {
      advance();
    } else if (s_[pos_] >= '1' && s_[pos_] <= '9') {
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') advance();
    } else {
      advance();
      return here("invalid number");
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      is_float = true;
      advance();
      if (pos_ >= s_.size()) return here("EOF while parsing a value");
      if (!(s_[pos_] >= '0' && s_[pos_] <= '9')) {
        advance();
        return here("invalid number");
      }
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') advance();
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      is_float = true;
      advance();
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) advance();
      if (pos_ >= s_.size()) return here("EOF while parsing a value");
      if (!(s_[pos_] >= '0' && s_[pos_] <= '9')) {
        advance();
        return here("invalid number");
      }
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') advance();
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + pos_;
    // Marked before the conversion because the range errors below take their place from `out`.
    mark(out);
    if (!is_float) {
      if (*first == '-') {
        std::int64_t v = 0;
        const auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last) {
          // `-0` becomes Unsigned 0, which keeps Integer for numbers below zero; `-0.0` is read as
          // a Float and keeps its sign.
          if (v == 0) {
            out.type_ = Type::Unsigned;
            out.u_ = 0;
          } else {
            out.type_ = Type::Integer;
            out.i_ = v;
          }
          return std::nullopt;
        }
      } else {
        std::uint64_t v = 0;
        const auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last) {
          out.type_ = Type::Unsigned;
          out.u_ = v;
          return std::nullopt;
        }
      }
    }
    // Whole numbers too wide for 64 bits get here too: 18446744073709551616, one past the Unsigned
    // range, becomes a Float.
    double d = 0;
    const auto r = std::from_chars(first, last, d);
    // `from_chars` gives this code for both overflow and underflow and leaves `d` unchanged, so
    // the text itself has to tell which one it was.
    if (r.ec == std::errc::result_out_of_range) {
      // Underflow reads as zero; overflow is out of range.
      if (!below_one(first, last)) return Error::at("number out of range", out.line_, out.column_);
      d = *first == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || !std::isfinite(d)) {
      return Error::at("number out of range", out.line_, out.column_);
    }
    out.type_ = Type::Float;
    out.d_ = d;
    return std::nullopt;
  }

  // Whether a well-formed JSON number lies below 1 in magnitude: the place of
  // its first non-zero digit, moved by the exponent, is after the decimal
  // point. The exponent saturates, so any length of digits is safe.
  static bool below_one(const char* first, const char* last) {
    // `12.5` has place 2 and `0.005` place -2, as zeros after the point count downwards. With the
    // exponent added, `1e-400` gives 1 - 400 = -399 and lies below one, while `1e400` gives 401
    // and does not.
    const char* p = first;
    if (*p == '-') ++p;
    std::int64_t place = 0;  // decimal exponent of the first non-zero digit, plus one
    bool seen = false;
    std::int64_t int_digits = 0;
    for (; p < last && *p >= '0' && *p <= '9'; ++p) {
      if (!seen && *p != '0') {
        seen = true;
        place = 0;
      }
      if (seen) ++int_digits;
    }
    if (seen) place = int_digits;
    if (p < last && *p == '.') {
      std::int64_t zeros = 0;
      for (++p; p < last && *p >= '0' && *p <= '9'; ++p) {
        // Later digits no longer move the place, but they must be stepped over to reach the
        // exponent.
        if (seen) continue;
        if (*p == '0') {
          ++zeros;
        } else {
          seen = true;
          place = -zeros;
        }
      }
    }
    if (!seen) return true;
    std::int64_t exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
      ++p;
      bool negative = false;
      if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
      constexpr std::int64_t kCap = std::int64_t{1} << 40;
      for (; p < last; ++p) {
        // Further digits are skipped once the cap is reached, so the exponent stays under about
        // 1.1e13 and cannot overflow.
        if (exponent < kCap) exponent = exponent * 10 + (*p - '0');
      }
      if (negative) exponent = -exponent;
    }
    // place and exponent are each within 2^40 plus the text's length.
    return place + exponent <= 0;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::optional<Error> hex4(std::uint32_t& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (pos_ >= s_.size()) return here("EOF while parsing a string");
      const int h = hex(s_[pos_]);
      advance();
      if (h < 0) return here("invalid escape");
      out = out * 16 + static_cast<std::uint32_t>(h);
    }
    return std::nullopt;
  }

  // After the opening quote; consumes through the closing quote.
  std::optional<Error> string_body(std::string& out) {
    while (true) {
      if (pos_ >= s_.size()) return here("EOF while parsing a string");
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        advance();
        return std::nullopt;
      }
      if (c < 0x20) {
        // A raw line feed ends up here too; `advance` has then moved to the next line, so the
        // error names column 0 of that line.
        advance();
        return here("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c == '\\') {
        advance();
        if (pos_ >= s_.size()) return here("EOF while parsing a string");
        const char e = s_[pos_];
        advance();
        switch (e) {
          case '"': out.push_back('"'); break;
          case '\\': out.push_back('\\'); break;
          case '/': out.push_back('/'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          case 'u': {
            std::uint32_t cp = 0;
            if (auto err = hex4(cp)) return err;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return here("lone leading surrogate in hex escape");
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u') {
                if (pos_ >= s_.size()) return here("EOF while parsing a string");
                return here("unexpected end of hex escape");
              }
              advance();
              advance();
              std::uint32_t lo = 0;
              if (auto err = hex4(lo)) return err;
              if (lo < 0xDC00 || lo > 0xDFFF) return here("lone leading surrogate in hex escape");
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            }
            utf8::append(out, static_cast<char32_t>(cp));
            break;
          }
          default: return here("invalid escape");
        }
        continue;
      }
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        advance();
        continue;
      }
      const utf8::Step step = utf8::decode(s_, pos_);
      if (!step.ok) {
        advance();
        return here("invalid unicode code point");
      }
      out.append(s_.substr(pos_, step.length));
      // One step for each byte, so a two-byte `é` moves the column by two.
      for (std::size_t k = 0; k < step.length; ++k) advance();
    }
  }

  std::optional<Error> array(Value& out, std::size_t depth) {
    // Tested before descending, which bounds the recursion: with `max_depth` 1, `[]` is read and
    // `[[]]` fails at its second bracket. Objects count towards the same limit.
    if (depth + 1 > options_.max_depth) {
      advance();
      return here("recursion limit exceeded");
    }
    advance();  // [
    out.type_ = Type::Array;
    skip_ws();
    if (pos_ >= s_.size()) return here("EOF while parsing a list");
    if (s_[pos_] == ']') {
      advance();
      mark(out);
      return std::nullopt;
    }
    while (true) {
      Value item;
      if (auto e = value(item, depth + 1)) return e;
      out.items_.push_back(std::move(item));
      skip_ws();
      if (pos_ >= s_.size()) return here("EOF while parsing a list");
      const char c = s_[pos_];
      advance();
      if (c == ']') break;
      if (c != ',') return here("expected `,` or `]`");
      // Looks past the comma so that `[1,]` gets its own message; `value` would answer only
      // "expected value".
      skip_ws();
      if (pos_ < s_.size() && s_[pos_] == ']') {
        advance();
        return here("trailing comma");
      }
    }
    mark(out);
    return std::nullopt;
  }

  std::optional<Error> object(Value& out, std::size_t depth) {
    if (depth + 1 > options_.max_depth) {
      advance();
      return here("recursion limit exceeded");
    }
    advance();  // {
    out.type_ = Type::Object;
    skip_ws();
    if (pos_ >= s_.size()) return here("EOF while parsing an object");
    if (s_[pos_] == '}') {
      advance();
      mark(out);
      return std::nullopt;
    }
    while (true) {
      skip_ws();
      if (pos_ >= s_.size()) return here("EOF while parsing an object");
      if (s_[pos_] != '"') {
        advance();
        // Looks back at the byte just consumed. An empty object has returned earlier, so a `}` in
        // place of a key can only follow a comma.
        if (s_[pos_ - 1] == '}') return here("trailing comma");
        return here("key must be a string");
      }
      advance();
      std::string key;
      if (auto e = string_body(key)) return e;
      skip_ws();
      if (pos_ >= s_.size()) return here("EOF while parsing an object");
      if (s_[pos_] != ':') {
        advance();
        return here("expected `:`");
      }
      advance();
      Value v;
      if (auto e = value(v, depth + 1)) return e;
      // Repeated keys are all kept, in document order. The key's own place is not stored, so an
      // error about a member points at its value.
      out.members_.emplace_back(std::move(key), std::move(v));
      skip_ws();
      if (pos_ >= s_.size()) return here("EOF while parsing an object");
      const char c = s_[pos_];
      advance();
      if (c == '}') break;
      if (c != ',') return here("expected `,` or `}`");
    }
    mark(out);
    return std::nullopt;
  }

  // Only a view: the caller's text must stay alive while parsing, but the finished values hold
  // their own copies of strings.
  std::string_view s_;
  ParseOptions options_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t col_ = 0;
};

std::expected<Value, Error> parse(std::string_view text, ParseOptions options) {
  return Parser(text, options).document();
}

}  // namespace lumvex::json
