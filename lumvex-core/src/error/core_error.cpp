/*
 * Builds the core's error values and turns them into text. A factory fills in only the fields its
 * kind uses and leaves the others at their defaults; display, debug and source then switch on the
 * kind to pick the fields to read. Paths pass through quote_path in both display and debug, while
 * messages are quoted only in debug. A new kind therefore needs a factory and a case in these
 * switches.
 */
#include "lumvex-core/error/core_error.h"

#include <unicode/uchar.h>

#include <cstdio>
#include <cstring>

#include "lumvex-core/util/utf8.h"

namespace lumvex {

namespace {

// Combining marks are caught by the property test, because their category alone would reach the
// default: U+0301 is a nonspacing mark, which the switch does not list.
bool needs_unicode_escape(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(cp)) {
    case U_CONTROL_CHAR:         // Cc
    case U_FORMAT_CHAR:          // Cf
    case U_SURROGATE:            // Cs
    case U_PRIVATE_USE_CHAR:     // Co
    case U_UNASSIGNED:           // Cn
    case U_LINE_SEPARATOR:       // Zl
    case U_PARAGRAPH_SEPARATOR:  // Zp
      return true;
    case U_SPACE_SEPARATOR:  // Zs
      // The ordinary space is the one separator shown as it is; U+00A0 and U+3000 look like it and
      // are escaped.
      return c != U' ';
    default: return false;
  }
}

void append_hex_escape(std::string& out, char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  out += buf;
}

}  // namespace

// Walks the bytes one decoded step at a time and moves on by the step's length. For the bytes 61
// FF 62 it copies "a", writes \xFF and copies "b".
std::string quote_path(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const utf8::Step s = utf8::decode(bytes, i);
    if (!s.ok) {
      for (std::size_t k = 0; k < s.length; ++k) {
        char buf[8];
        // Without the cast a negative char would be widened with its sign and print as FFFFFFFF
        // instead of FF. The escape is four characters, so it fits in `buf`.
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(bytes[i + k]));
        out += buf;
      }
      i += s.length;
      continue;
    }
    const char32_t c = s.code_point;
    switch (c) {
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      default:
        if (needs_unicode_escape(c)) {
          append_hex_escape(out, c);
        } else {
          // Copies the original bytes, so readable text such as "é" needs no encoding again.
          out.append(bytes.substr(i, s.length));
        }
    }
    i += s.length;
  }
  out += '"';
  return out;
}

IoError IoError::from_errno(int code) {
  char buf[256];
  // GNU strerror_r returns the message, which may or may not live in buf.
  const char* msg = strerror_r(code, buf, sizeof buf);
  // The text is copied into the string while `buf` still exists, since `msg` may point into it.
  return IoError{code, std::string(msg) + " (os error " + std::to_string(code) + ")"};
}

// Code 0 marks a failure without a number, and the message gets no "(os error N)" ending.
IoError IoError::other(std::string message) { return IoError{0, std::move(message)}; }

CoreError CoreError::io(const std::filesystem::path& path, IoError error) {
  CoreError e(Kind::Io);
  e.path_ = path;
  e.io_ = std::move(error);
  return e;
}

// Takes the number as an argument, so the caller decides when errno is read, before another call
// can change it.
CoreError CoreError::io_errno(const std::filesystem::path& path, int error_number) {
  return io(path, IoError::from_errno(error_number));
}

CoreError CoreError::font_parse(const std::filesystem::path& path, std::string reason) {
  CoreError e(Kind::FontParse);
  e.path_ = path;
  e.text_ = std::move(reason);
  return e;
}

CoreError CoreError::activation(const std::filesystem::path& path, std::string reason) {
  CoreError e(Kind::Activation);
  e.path_ = path;
  e.text_ = std::move(reason);
  return e;
}

CoreError CoreError::database(DatabaseError error) {
  CoreError e(Kind::Database);
  e.db_ = std::move(error);
  return e;
}

CoreError CoreError::serialization(json::Error error) {
  CoreError e(Kind::Serialization);
  e.json_ = std::move(error);
  return e;
}

CoreError CoreError::not_found(std::string text) {
  CoreError e(Kind::NotFound);
  e.text_ = std::move(text);
  return e;
}

CoreError CoreError::network(std::string text) {
  CoreError e(Kind::Network);
  e.text_ = std::move(text);
  return e;
}

CoreError CoreError::invalid_input(std::string text) {
  CoreError e(Kind::InvalidInput);
  e.text_ = std::move(text);
  return e;
}

// native() gives the path's raw bytes, so a file name that is not UTF-8 is shown with escapes
// instead of failing a conversion. InvalidInput has no prefix: its text is the whole sentence.
std::string CoreError::display() const {
  switch (kind_) {
    case Kind::Io: return "I/O error at " + quote_path(path_.native()) + ": " + io_.message;
    case Kind::FontParse: return "Failed to parse font file " + quote_path(path_.native()) + ": " + text_;
    case Kind::Activation: return "Font activation failed for " + quote_path(path_.native()) + ": " + text_;
    case Kind::Database: return "Database error: " + db_.message;
    case Kind::Serialization: return "Serialization error: " + json_.text();
    case Kind::NotFound: return "Not found: " + text_;
    case Kind::Network: return "Network error: " + text_;
    case Kind::InvalidInput: return text_;
  }
  // Reached only if `kind_` holds none of the named values. Leaving out a default label lets the
  // compiler warn about a kind without a case.
  return text_;
}

std::string CoreError::debug() const {
  // Quoting the messages as well keeps the field borders clear: the reason bad "x" appears as "bad
  // \"x\"".
  switch (kind_) {
    case Kind::Io:
      return "Io { path: " + quote_path(path_.native()) + ", source: Os { code: " + std::to_string(io_.code) +
             ", message: " + quote_path(io_.message) + " } }";
    case Kind::FontParse:
      return "FontParse { path: " + quote_path(path_.native()) + ", reason: " + quote_path(text_) + " }";
    case Kind::Activation:
      return "Activation { path: " + quote_path(path_.native()) + ", reason: " + quote_path(text_) + " }";
    case Kind::Database: return "Database(" + quote_path(db_.message) + ")";
    case Kind::Serialization: return "Serialization(" + quote_path(json_.text()) + ")";
    case Kind::NotFound: return "NotFound(" + quote_path(text_) + ")";
    case Kind::Network: return "Network(" + quote_path(text_) + ")";
    case Kind::InvalidInput: return "InvalidInput(" + quote_path(text_) + ")";
  }
  return {};
}

std::optional<std::string> CoreError::source() const {
  switch (kind_) {
    // The message alone, without the path that display puts before it.
    case Kind::Io: return io_.message;
    case Kind::Database: return db_.message;
    case Kind::Serialization: return json_.text();
    default: return std::nullopt;
  }
}

}  // namespace lumvex
