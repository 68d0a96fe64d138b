/*
 * Writes JSON text and reads it back. The writer appends to one string, places commas from a stack
 * of flags and holds its first error until finish. The parser makes a single forward pass by
 * recursive descent, builds a Value tree and stops at the first error with its line and column.
 * ObjectReader then looks members up by key, and the read functions turn a Value into a typed
 * result or an error naming what was expected. Whole numbers are stored as Unsigned from zero up
 * and as Integer only below zero, which the range checks rely on.
 */
#include "lumvex-core/util/json.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "lumvex-core/util/utf8.h"

namespace lumvex::json {

std::string Error::text() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// ---------------------------------------------------------------------------
// Writer

void append_quoted(std::string& out, std::string_view s) {
  // Plain bytes are copied in runs rather than one at a time. For a"b the quote at index 1 flushes
  // "a" and moves run to 2, and the append after the loop adds "b". Bytes from 0x80 up count as
  // plain, so UTF-8 passes through unescaped.
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run of plain bytes
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0x0F]);
    }
  }
  out.append(s.substr(run));
  out.push_back('"');
}

// first_ has one flag per open container, true until its first element is written. At the top
// level the stack is empty and no comma is ever added.
void Writer::separate() {
  if (!first_.empty()) {
    if (!first_.back()) out_.push_back(',');
    first_.back() = false;
  }
}

// A value that follows a key must not get a comma, because key has already called separate for the
// whole member. Every method that writes a value goes through here exactly once, or the commas go
// wrong.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  separate();
}

Writer& Writer::begin_object() {
  before_value();
  out_.push_back('{');
  first_.push_back(true);
  return *this;
}

// Popping the flag makes the enclosing container current again. Its flag was already cleared when
// this object began, so the next sibling gets its comma.
Writer& Writer::end_object() {
  out_.push_back('}');
  if (!first_.empty()) first_.pop_back();
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_.push_back('[');
  first_.push_back(true);
  return *this;
}

Writer& Writer::end_array() {
  out_.push_back(']');
  if (!first_.empty()) first_.pop_back();
  return *this;
}

// For {"a":1,"b":2} the first key clears the object's flag without a comma, the value 1 sees
// after_key_ and adds none, and the second key finds the flag cleared and writes the comma.
Writer& Writer::key(std::string_view k) {
  separate();
  append_quoted(out_, k);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

Writer& Writer::string(std::string_view s) {
  before_value();
  if (!utf8::is_valid(s)) {
    // The error is kept for finish, but a lossy copy is still written, so the value's place is
    // filled and later calls continue as usual.
    fail("string contains invalid UTF-8 characters");
    append_quoted(out_, utf8::lossy(s));
    return *this;
  }
  append_quoted(out_, s);
  return *this;
}

Writer& Writer::path(const std::filesystem::path& p) {
  before_value();
  // native() gives the path's bytes as the system holds them. A POSIX path need not be UTF-8,
  // hence the same check as in string.
  const std::string& bytes = p.native();
  if (!utf8::is_valid(bytes)) {
    fail("path contains invalid UTF-8 characters");
    append_quoted(out_, utf8::lossy(bytes));
    return *this;
  }
  append_quoted(out_, bytes);
  return *this;
}

Writer& Writer::optional_string(const std::optional<std::string>& s) {
  if (s) return string(*s);
  return null();
}

Writer& Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::integer(std::int64_t v) {
  before_value();
  out_ += std::to_string(v);
  return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t v) {
  before_value();
  out_ += std::to_string(v);
  return *this;
}

Writer& Writer::f32(float v) {
  // JSON has no NaN or infinity, so they become null. The test must come before before_value,
  // since null calls it too: a second call inside an array would write a second comma.
  if (!std::isfinite(v)) return null();
  before_value();
  char buf[64];
  // With no precision given, to_chars writes the shortest text that reads back as the same float,
  // so 0.1f gives 0.1. Converting to double first would give 0.10000000149011612. The result is
  // not zero-terminated, so the append ends at r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
  return *this;
}

Writer& Writer::f64(double v) {
  if (!std::isfinite(v)) return null();
  before_value();
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
  return *this;
}

// The text goes between the quotes without escaping, which relies on to_string giving no quote,
// backslash or control character.
Writer& Writer::uuid(const Uuid& u) {
  before_value();
  out_.push_back('"');
  out_ += u.to_string();
  out_.push_back('"');
  return *this;
}

// Copied in without a check. The caller must pass exactly one complete JSON value, because only a
// single separator is placed before it.
Writer& Writer::raw(std::string_view json_text) {
  before_value();
  out_.append(json_text);
  return *this;
}

// Only the first failure is kept; later ones are dropped, so the error finish returns names the
// earliest problem.
void Writer::fail(std::string message) {
  if (!error_) error_ = Error::plain(std::move(message));
}

// Callable only on an rvalue, because it moves the text or the error out of the writer. After a
// failure the text written so far is not returned.
std::expected<std::string, Error> Writer::finish() && {
  if (error_) return std::unexpected(std::move(*error_));
  return std::move(out_);
}

// ---------------------------------------------------------------------------
// Values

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
      const auto r = std::to_chars(buf, buf + sizeof buf, d_);
      std::string t(buf, r.ptr);
      // to_chars writes 1.0 as "1", which would look like an integer in an error message, so ".0"
      // is added. Text such as 1e+30 already shows that it is floating point and stays as it is.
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

// Joins what was found and what was wanted, as in: invalid type: integer `5`, expected a string.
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
// Sorts by sign just as the parser does, so 5 built here has the same type as 5 read from text.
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
  // s_ is a view, so the text must outlive the parser. The tree does not refer back to it, since
  // strings and keys are copied into their own storage.
  Parser(std::string_view text, ParseOptions options) : s_(text), options_(options) {}

  // Accepts one value with white space around it and nothing else. Empty or blank text fails in
  // value with an EOF error.
  std::expected<Value, Error> document() {
    Value v;
    if (auto e = value(v, 0)) return std::unexpected(std::move(*e));
    skip_ws();
    if (pos_ < s_.size()) {
      // here reports the last byte consumed, so the offending byte is consumed first. In "1 x"
      // this moves the column from 2 to 3, where the x stands. The other error paths do the same.
      advance();
      return std::unexpected(here("trailing characters"));
    }
    return v;
  }

 private:
  // Consumes one byte, keeping line and column current.
  void advance() {
    // The column is the number of bytes consumed on the current line. A newline sets it to 0, so
    // the first byte of the next line becomes column 1.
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

  // Called once a value has been consumed, so the stored position is that of its last byte, not
  // its first.
  void mark(Value& v) const {
    v.line_ = line_;
    v.column_ = col_;
  }

  // Chooses the rule from the first byte after white space. depth is the number of containers
  // already open around this value; only array and object check it and pass it on, one higher.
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

  // Matches byte by byte and does not look past the word. In "truex" the x is left to the caller,
  // which then reports trailing characters, or a missing comma inside a list.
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

  // First walks the text to enforce the JSON grammar, then converts the span it covered.
  // from_chars alone would not do, as it accepts forms JSON forbids, such as leading zeros.
  std::optional<Error> number(Value& out) {
    const std::size_t start = pos_;
    bool is_float = false;
    if (s_[pos_] == '-') advance();
    if (pos_ >= s_.size()) return here("EOF while parsing a value");
    // A leading zero ends the integer part. In "01" the number is 0 and the 1 is left over, which
    // the caller reports as an error.
    if (s_[pos_] == '0') {
      advance();
    } else if (s_[pos_] >= '1' && s_[pos_] <= '9') {
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') advance();
    } else {
      advance();
      return here("invalid number");
    }
    // A fraction or an exponent makes the value Float even when it is whole: 1.0 and 1e2 are not
    // integers to the read functions.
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
    // Set before converting, because the range errors below take their position from out.
    mark(out);
    if (!is_float) {
      // Each sign tries the 64-bit type that covers its range. If the digits do not fit, control
      // falls through to the double conversion, so 18446744073709551616, one above the largest
      // uint64, becomes a Float instead of failing.
      if (*first == '-') {
        std::int64_t v = 0;
        const auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last) {
          // "-0" is stored as Unsigned 0, which keeps Integer for values below zero.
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
    double d = 0;
    const auto r = std::from_chars(first, last, d);
    // from_chars gives the same error code for too large and too small and leaves d unset, so
    // below_one decides from the digits. 1e400 is refused, while 1e-400 reads as 0 and -1e-400 as
    // -0.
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
    // place is the power of ten for which the number reads 0.d… times 10^place. 250 has three
    // digits from its first non-zero one, so place is 3; 0.004 has two zeros after the point, so
    // place is -2. With an exponent, 0.004e2 gives -2 + 2 = 0, below one, and 0.004e3 gives 1, not
    // below.
    if (seen) place = int_digits;
    if (p < last && *p == '.') {
      std::int64_t zeros = 0;
      for (++p; p < last && *p >= '0' && *p <= '9'; ++p) {
        if (seen) continue;
        if (*p == '0') {
          ++zeros;
        } else {
          seen = true;
          place = -zeros;
        }
      }
    }
    // All digits were zero, so the number is zero whatever its exponent.
    if (!seen) return true;
    std::int64_t exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
      ++p;
      bool negative = false;
      if (p < last && (*p == '+' || *p == '-')) negative = *p++ == '-';
      constexpr std::int64_t kCap = std::int64_t{1} << 40;
      for (; p < last; ++p) {
        // Digits past the cap are skipped, so a very long exponent cannot overflow the
        // multiplication. By then its size has long settled the answer for any realistic text.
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

  // Reads exactly four digits, most significant first: 00e9 builds up 0, 0, 14 and then 14 * 16 +
  // 9 = 233, which is U+00E9. The digit is consumed before it is checked, so the error column
  // falls on the bad one.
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
    // Decoded text is appended to out, which is expected to start empty. On an error, out keeps
    // the part read so far and the caller gives up on the whole document.
    while (true) {
      if (pos_ >= s_.size()) return here("EOF while parsing a string");
      const auto c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        advance();
        return std::nullopt;
      }
      // JSON requires control characters to be escaped, so a raw newline or tab inside a string is
      // refused.
      if (c < 0x20) {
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
            // Values from 0xD800 to 0xDFFF are UTF-16 halves, not characters. One is accepted only
            // as a high half followed at once by an escaped low half; encoding a single half would
            // put invalid UTF-8 into out.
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
          default:
            return here("invalid escape");
        }
        continue;
      }
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        advance();
        continue;
      }
      // Bytes from 0x80 up must form a valid UTF-8 sequence at this position. Copying only checked
      // sequences is what lets users of the tree rely on its strings being valid UTF-8.
      const utf8::Step step = utf8::decode(s_, pos_);
      if (!step.ok) {
        advance();
        return here("invalid unicode code point");
      }
      out.append(s_.substr(pos_, step.length));
      // Goes byte by byte to keep the column in step, so a two-byte character moves it by two.
      for (std::size_t k = 0; k < step.length; ++k) advance();
    }
  }

  std::optional<Error> array(Value& out, std::size_t depth) {
    // Arrays and objects are parsed by recursion, so this limit bounds the use of the call stack.
    // With max_depth 2, [[1]] is accepted and the third bracket of [[[1]]] is refused.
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
      skip_ws();
      // Looked for here so that [1,] is reported as a trailing comma; value would only say that it
      // expected a value.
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
        // advance has already moved on, so the byte in question is at pos_ - 1. An empty object
        // returned earlier, so a closing brace here can only follow a comma.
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
      // Members stay in text order and repeats are kept. A duplicate is reported only when
      // ObjectReader::find is asked for that key.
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

  std::string_view s_;
  ParseOptions options_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t col_ = 0;
};

std::expected<Value, Error> parse(std::string_view text, ParseOptions options) {
  return Parser(text, options).document();
}

// ---------------------------------------------------------------------------
// Record reading

Error missing_field(const Value& object, std::string_view key) {
  return object.error("missing field `" + std::string(key) + "`");
}

// The reader keeps a pointer to v and copies nothing, so v must outlive it. what completes the
// error message when v is not an object.
std::expected<ObjectReader, Error> ObjectReader::of(const Value& v, std::string_view what) {
  if (!v.is_object()) return std::unexpected(v.invalid_type(what));
  return ObjectReader(&v);
}

// An absent key is not an error here: the result is then a null pointer. The scan goes on after a
// match, since stopping there would miss a duplicate further on.
std::expected<const Value*, Error> ObjectReader::find(std::string_view key) const {
  const Value* found = nullptr;
  for (const Member& m : v_->members()) {
    if (m.first != key) continue;
    if (found) return std::unexpected(m.second.error("duplicate field `" + std::string(key) + "`"));
    found = &m.second;
  }
  return found;
}

// Turns the null pointer for an absent key into an error, so a successful result can be
// dereferenced. A member whose value is JSON null counts as present.
std::expected<const Value*, Error> ObjectReader::require(std::string_view key) const {
  auto v = find(key);
  if (!v) return v;
  if (*v == nullptr) return std::unexpected(missing_field(*v_, key));
  return v;
}

std::expected<std::string, Error> read_string(const Value& v) {
  if (!v.is_string()) return std::unexpected(v.invalid_type("a string"));
  return v.as_string();
}

// JSON null gives an empty optional, while an empty string gives an optional holding "".
std::expected<std::optional<std::string>, Error> read_optional_string(const Value& v) {
  if (v.is_null()) return std::optional<std::string>();
  if (!v.is_string()) return std::unexpected(v.invalid_type("a string"));
  return std::optional<std::string>(v.as_string());
}

std::expected<bool, Error> read_bool(const Value& v) {
  if (v.type() != Type::Bool) return std::unexpected(v.invalid_type("a boolean"));
  return v.as_bool();
}

namespace {

// name is the type's name as shown in messages. With u8, 300 fails as an invalid value because it
// is a number out of range, while 1.0 or "1" fails as an invalid type. Whole floats are not
// converted.
template <class T>
std::expected<T, Error> read_unsigned(const Value& v, std::string_view name) {
  if (v.type() == Type::Unsigned) {
    if (v.as_uint() > std::numeric_limits<T>::max()) {
      return std::unexpected(v.error("invalid value: " + v.describe() + ", expected " + std::string(name)));
    }
    return static_cast<T>(v.as_uint());
  }
  // Integer is used only for negative numbers, so none of them can fit an unsigned type.
  if (v.type() == Type::Integer) {
    return std::unexpected(v.error("invalid value: " + v.describe() + ", expected " + std::string(name)));
  }
  return std::unexpected(v.invalid_type(name));
}

}  // namespace

std::expected<std::uint8_t, Error> read_u8(const Value& v) { return read_unsigned<std::uint8_t>(v, "u8"); }
std::expected<std::uint16_t, Error> read_u16(const Value& v) { return read_unsigned<std::uint16_t>(v, "u16"); }
std::expected<std::uint32_t, Error> read_u32(const Value& v) { return read_unsigned<std::uint32_t>(v, "u32"); }
std::expected<std::uint64_t, Error> read_u64(const Value& v) { return read_unsigned<std::uint64_t>(v, "u64"); }

std::expected<std::int64_t, Error> read_i64(const Value& v) {
  if (v.type() == Type::Integer) return v.as_int();
  if (v.type() == Type::Unsigned) {
    // The upper half of the uint64 range does not fit: 9223372036854775807 is accepted and
    // 9223372036854775808 is refused.
    if (v.as_uint() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(v.error("invalid value: " + v.describe() + ", expected i64"));
    }
    return static_cast<std::int64_t>(v.as_uint());
  }
  return std::unexpected(v.invalid_type("i64"));
}

std::expected<float, Error> read_f32(const Value& v) {
  if (!v.is_number()) return std::unexpected(v.invalid_type("f32"));
  const double d = v.as_double();
  // Converting a double beyond the float range is undefined behaviour:
  // round by hand the way IEEE nearest rounding does. Halfway between the
  // largest float and 2^128 (and past it) rounds to infinity.
  if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    // The largest float is 0x1.fffffep127 and the next step would be 2^128, or 0x2p127; this is
    // the midpoint. A value just above the largest float therefore comes back as that float, while
    // 1e39 becomes infinity.
    constexpr double kHalfwayToInfinity = 0x1.ffffffp127;
    const float big = std::fabs(d) >= kHalfwayToInfinity ? std::numeric_limits<float>::infinity()
                                                         : std::numeric_limits<float>::max();
    return std::signbit(d) ? -big : big;
  }
  return static_cast<float>(d);
}

std::expected<double, Error> read_f64(const Value& v) {
  if (!v.is_number()) return std::unexpected(v.invalid_type("f64"));
  return v.as_double();
}

// Fails in two ways: as an invalid type when v is not a string, and with the parser's own reason
// when the text is not a UUID.
std::expected<Uuid, Error> read_uuid(const Value& v) {
  if (!v.is_string()) return std::unexpected(v.invalid_type("a UUID string"));
  auto u = Uuid::parse(v.as_string());
  if (!u) return std::unexpected(v.error("UUID parsing failed: " + u.error()));
  return *u;
}

std::expected<std::vector<std::string>, Error> read_string_list(const Value& v) {
  return read_list<std::string>(v, read_string);
}

// The wording depends on the count: with a and b it ends in "expected `a` or `b`", and with a, b
// and c in "expected one of `a`, `b`, `c`".
std::string unknown_variant_message(std::string_view text, std::span<const std::string_view> names) {
  std::string m = "unknown variant `" + std::string(text) + "`, expected ";
  if (names.empty()) return m + "nothing";
  if (names.size() == 1) return m + "`" + std::string(names[0]) + "`";
  if (names.size() == 2) return m + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  m += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) m += ", ";
    m += "`" + std::string(names[i]) + "`";
  }
  return m;
}

// Gives the position in names, so a caller that casts it to an enum must list the names in the
// order of the enum's values. The match is exact, case included.
std::expected<std::size_t, Error> read_enum(const Value& v, std::span<const std::string_view> names) {
  if (!v.is_string()) return std::unexpected(v.invalid_type("a string"));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == v.as_string()) return i;
  }
  return std::unexpected(v.error(unknown_variant_message(v.as_string(), names)));
}

}  // namespace lumvex::json
