/*
 * Builds JSON text by appending to one string, placing commas and colons from a little state. A
 * stack holds one flag for each open container, true until its first entry is written, and another
 * flag marks that a key is waiting for its value. Values pass through before_value first, whereas
 * keys call separate directly. The first failure is remembered while writing goes on, and it
 * replaces the text when finish is called.
 */
#include "lumvex-core/util/json_writer.h"

#include <charconv>
#include <cmath>

#include "lumvex-core/util/utf8.h"

namespace lumvex::json {

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;  // start of the pending run of plain bytes
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fall below 0x20; they
    // are copied unchanged.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the plain bytes before the escaped one. For a"b the quote at index 1 flushes a, the
    // run restarts at 2, and the append after the loop adds b.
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

// Writes the comma before every entry of a container but the first. At the top level the stack is
// empty and nothing is written.
void Writer::separate() {
  if (!first_.empty()) {
    if (!first_.back()) out_.push_back(',');
    first_.back() = false;
  }
}

void Writer::before_value() {
  // The key has already placed the comma, so its value must not add another. In {"a":1,"b":2} the
  // comma comes from key b, and 2 only clears the flag.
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
    fail("string contains invalid UTF-8 characters");
    // A lossy copy is still written, which keeps the text well formed for the calls that follow;
    // finish reports the error.
    append_quoted(out_, utf8::lossy(s));
    return *this;
  }
  append_quoted(out_, s);
  return *this;
}

Writer& Writer::path(const std::filesystem::path& p) {
  before_value();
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
  // Tested before before_value, because null() calls it too and a second call inside an array
  // would add a stray comma. JSON has no NaN or infinity.
  if (!std::isfinite(v)) return null();
  before_value();
  char buf[64];
  // The float overload gives the shortest digits that read back as the same float: 0.1f becomes
  // 0.1, where widening to double would give 0.10000000149011612.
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

Writer& Writer::uuid(const Uuid& u) {
  before_value();
  out_.push_back('"');
  out_ += u.to_string();
  out_.push_back('"');
  return *this;
}

// The text goes in unchecked and unescaped, so the caller must pass exactly one complete JSON
// value.
Writer& Writer::raw(std::string_view json_text) {
  before_value();
  out_.append(json_text);
  return *this;
}

void Writer::fail(std::string message) {
  // Later failures are dropped, so the error reported is the earliest one.
  if (!error_) error_ = Error::plain(std::move(message));
}

std::expected<std::string, Error> Writer::finish() && {
  if (error_) return std::unexpected(std::move(*error_));
  return std::move(out_);
}

void write_json(Writer& w, const Value& v) {
  switch (v.type()) {
    case Type::Null: w.null(); break;
    case Type::Bool: w.boolean(v.as_bool()); break;
    case Type::Integer: w.integer(v.as_int()); break;
    case Type::Unsigned: w.unsigned_integer(v.as_uint()); break;
    case Type::Float: w.f64(v.as_double()); break;
    case Type::String: w.string(v.as_string()); break;
    case Type::Array:
      w.begin_array();
      for (const Value& item : v.items()) write_json(w, item);
      w.end_array();
      break;
    case Type::Object:
      w.begin_object();
      for (const Member& m : v.members()) {
        w.key(m.first);
        write_json(w, m.second);
      }
      w.end_object();
      break;
  }
}

}  // namespace lumvex::json
