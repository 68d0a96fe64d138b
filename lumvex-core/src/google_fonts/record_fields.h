#pragma once

// Reading the service's JSON records (catalogue and download list) field by
// field in the order the document gives them, so that the error answered for
// a bad record is the first one a reader walking the text meets.

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "lumvex-core/util/json.h"

namespace lumvex::google_fonts::detail {

struct FieldSpec {
  std::string_view key;
  bool required = false;
};

// Reads the object `v` (a record named `what`, e.g. "struct RawFamily"):
// for each member in document order whose key is listed, `read(index, value)`
// reads it into the record; the first failure is answered. A listed key given
// a second time fails with "duplicate field `k`" there; keys not listed are
// skipped. Once every member is read, the first required key (in `fields`
// order) that never came fails with "missing field `k`".
template <std::size_t N, class Read>
std::expected<void, json::Error> read_fields(const json::Value& v, std::string_view what,
                                            const std::array<FieldSpec, N>& fields, Read&& read) {
  if (!v.is_object()) return std::unexpected(v.invalid_type(what));
  std::array<bool, N> seen{};
  for (const json::Member& m : v.members()) {
    std::size_t i = 0;
    while (i < N && fields[i].key != m.first) ++i;
    if (i == N) continue;
    if (seen[i]) return std::unexpected(m.second.error("duplicate field `" + m.first + "`"));
    seen[i] = true;
    if (auto ok = read(i, m.second); !ok) return ok;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].required && !seen[i]) return std::unexpected(json::missing_field(v, fields[i].key));
  }
  return {};
}

// Stores a read value in its field.
template <class T>
std::expected<void, json::Error> into(T& out, std::expected<T, json::Error> got) {
  if (!got) return std::unexpected(std::move(got.error()));
  out = std::move(*got);
  return {};
}

}  // namespace lumvex::google_fonts::detail
