#pragma once

// The JSON writer: compact JSON for the page and the store.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/util/json_error.h"
#include "lumvex-core/util/json_value.h"
#include "lumvex-core/util/uuid.h"

namespace lumvex::json {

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

  Writer& string(std::string_view s);            // fails on invalid UTF-8
  Writer& path(const std::filesystem::path& p);  // fails with "path contains invalid UTF-8 characters"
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

  [[nodiscard]] std::expected<std::string, Error> finish() &&;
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
[[nodiscard]] std::expected<std::string, Error> to_string(const T& value) {
  Writer w;
  write_json(w, value);
  return std::move(w).finish();
}

template <class T>
[[nodiscard]] std::expected<std::string, Error> array_to_string(std::span<const T> values) {
  Writer w;
  w.begin_array();
  for (const T& v : values) write_json(w, v);
  w.end_array();
  return std::move(w).finish();
}

// Writes a parsed value back as compact JSON, its members in their order.
// Recursive: meant for values from `parse`, whose depth the parser limits.
void write_json(Writer& w, const Value& v);

// Writes a string the way the writer does (quotes and escapes), assuming valid UTF-8.
void append_quoted(std::string& out, std::string_view s);

}  // namespace lumvex::json
