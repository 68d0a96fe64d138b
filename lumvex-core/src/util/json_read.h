#pragma once

// Reading values into records and arguments.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumvex-core/util/json_error.h"
#include "lumvex-core/util/json_value.h"
#include "lumvex-core/util/uuid.h"

namespace lumvex::json {

// Two ways to read an object, for two kinds of input:
//
// - Records (faces, rules, smart collections, the catalogue, download
//   lists) are read by `read_record` from a table of fields, member by member
//   in the document's order, so that the error answered for a bad record is
//   the first one a reader walking the text meets.
// - Command arguments are read key by key with `ObjectReader`, in the order
//   the command needs them (which argument is asked for first decides which
//   missing argument is reported).
//
// The value readers (read_string, read_u16, …) serve both; each answers the
// value or an error with the messages below.

// "missing field `key`" at the object's place; "unknown variant `x`,
// expected one of `a`, `b`, ...".
Error missing_field(const Value& object, std::string_view key);
std::string unknown_variant_message(std::string_view text, std::span<const std::string_view> names);

// read_enum answered as the enumeration whose values are the names' indexes.
template <class Enum, std::size_t N>
[[nodiscard]] std::expected<Enum, Error> read_enum_as(const Value& v, const std::array<std::string_view, N>& names);

// ---------------------------------------------------------------------------
// Records

// One field of a record: its key, whether a record without it fails, and how
// its value is read into the record.
template <class Record>
struct Field {
  std::string_view key;
  bool required = false;
  std::expected<void, Error> (*read)(Record& record, const Value& value) = nullptr;
};

inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;

namespace detail {
template <class T>
struct member_of;
template <class Record, class Member>
struct member_of<Member Record::*> {
  using record = Record;
  using member = Member;
};
}  // namespace detail

// The row of a field read by `Reader` (a function of one Value answering
// std::expected<T, Error>) into the data member `Member`:
//   field<&Axis::tag, read_string>("tag", kRequired)
template <auto Member, auto Reader>
constexpr Field<typename detail::member_of<decltype(Member)>::record> field(std::string_view key, bool required) {
  using Record = typename detail::member_of<decltype(Member)>::record;
  return {key, required, [](Record& record, const Value& value) -> std::expected<void, Error> {
            auto got = Reader(value);
            if (!got) return std::unexpected(std::move(got.error()));
            record.*Member = std::move(*got);
            return {};
          }};
}

// Reads the object `v` (a record named `what` in messages, e.g. "struct
// Font") into `out`: each member, in document order, whose key has a row is
// read by that row and the first failure is answered; a key met a second
// time fails with "duplicate field `k`" there; keys without a row are
// skipped. Once every member is read, the first required row (in table
// order) whose key never came fails with "missing field `k`". Fields that do
// not come keep the value `out` had.
template <class Record, std::size_t N>
[[nodiscard]] std::expected<void, Error> read_record(const Value& v, std::string_view what,
                                                     const std::array<Field<Record>, N>& fields, Record& out) {
  if (!v.is_object()) return std::unexpected(v.invalid_type(what));
  std::array<bool, N> seen{};
  for (const Member& m : v.members()) {
    std::size_t i = 0;
    while (i < N && fields[i].key != m.first) ++i;
    if (i == N) continue;
    if (seen[i]) return std::unexpected(m.second.error("duplicate field `" + m.first + "`"));
    seen[i] = true;
    if (auto ok = fields[i].read(out, m.second); !ok) return ok;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].required && !seen[i]) return std::unexpected(missing_field(v, fields[i].key));
  }
  return {};
}

// read_record into a fresh record, for read_list and nested fields.
template <class Record, std::size_t N>
[[nodiscard]] std::expected<Record, Error> read_record(const Value& v, std::string_view what,
                                                       const std::array<Field<Record>, N>& fields) {
  Record out{};
  if (auto ok = read_record(v, what, fields, out); !ok) return std::unexpected(std::move(ok.error()));
  return out;
}

// ---------------------------------------------------------------------------
// Arguments

// Reads an object key by key: "invalid type: ..., expected <what>" unless the
// value is an object; keys are looked up exactly; a key given twice fails
// with "duplicate field `k`" when it is looked up.
class ObjectReader {
 public:
  [[nodiscard]] static std::expected<ObjectReader, Error> of(const Value& v, std::string_view what);

  // The value of `key`, nullptr when absent; an error when given twice.
  [[nodiscard]] std::expected<const Value*, Error> find(std::string_view key) const;
  // Like find, but "missing field `key`" when absent.
  [[nodiscard]] std::expected<const Value*, Error> require(std::string_view key) const;

  const Value& value() const { return *v_; }

 private:
  explicit ObjectReader(const Value* v) : v_(v) {}
  const Value* v_;
};

// ---------------------------------------------------------------------------
// Values

[[nodiscard]] std::expected<std::string, Error> read_string(const Value& v);
[[nodiscard]] std::expected<std::optional<std::string>, Error> read_optional_string(const Value& v);  // null -> absent
[[nodiscard]] std::expected<bool, Error> read_bool(const Value& v);
[[nodiscard]] std::expected<std::uint8_t, Error> read_u8(const Value& v);
[[nodiscard]] std::expected<std::uint16_t, Error> read_u16(const Value& v);
[[nodiscard]] std::expected<std::uint32_t, Error> read_u32(const Value& v);
[[nodiscard]] std::expected<std::uint64_t, Error> read_u64(const Value& v);
[[nodiscard]] std::expected<std::int64_t, Error> read_i64(const Value& v);
[[nodiscard]] std::expected<float, Error> read_f32(const Value& v);  // any number, nearest float
[[nodiscard]] std::expected<double, Error> read_f64(const Value& v);
[[nodiscard]] std::expected<Uuid, Error> read_uuid(const Value& v);  // "UUID parsing failed: <reason>"
[[nodiscard]] std::expected<std::vector<std::string>, Error> read_string_list(const Value& v);

// An array read element by element with `read_item` (a function of one
// Value answering std::expected<T, Error>); the first failing element fails
// the whole list.
template <class T, class F>
[[nodiscard]] std::expected<std::vector<T>, Error> read_list(const Value& v, F&& read_item) {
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
[[nodiscard]] std::expected<std::size_t, Error> read_enum(const Value& v, std::span<const std::string_view> names);

template <class Enum, std::size_t N>
std::expected<Enum, Error> read_enum_as(const Value& v, const std::array<std::string_view, N>& names) {
  auto i = read_enum(v, names);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<Enum>(*i);
}

}  // namespace lumvex::json
