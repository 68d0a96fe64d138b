/*
 * Reads typed values out of the parsed tree for records and command arguments. The value readers
 * test the type first and then the range or content, and build their errors from the value itself,
 * so that a failure can be traced to its place. `ObjectReader` looks up keys one at a time, and
 * what it finds can then be handed to one of these readers.
 */
#include "lumvex-core/util/json_read.h"

#include <cmath>
#include <limits>

namespace lumvex::json {

// For a parsed object the place is its closing brace, as the parser marks a value once it is
// consumed.
Error missing_field(const Value& object, std::string_view key) {
  return object.error("missing field `" + std::string(key) + "`");
}

std::expected<ObjectReader, Error> ObjectReader::of(const Value& v, std::string_view what) {
  if (!v.is_object()) return std::unexpected(v.invalid_type(what));
  // Only the address is kept, so `v` must outlive the reader.
  return ObjectReader(&v);
}

std::expected<const Value*, Error> ObjectReader::find(std::string_view key) const {
  const Value* found = nullptr;
  for (const Member& m : v_->members()) {
    // The scan goes on past the first match, since only a full pass can find a second one. In
    // `{"a":1,"a":2}` looking up `a` fails at column 12, the second value; a repeated key that is
    // never looked up goes unreported.
    if (m.first != key) continue;
    if (found) return std::unexpected(m.second.error("duplicate field `" + std::string(key) + "`"));
    found = &m.second;
  }
  return found;
}

std::expected<const Value*, Error> ObjectReader::require(std::string_view key) const {
  auto v = find(key);
  if (!v) return v;
  // Only an absent key counts as missing; an explicit `null` is found and left for the value
  // reader to judge.
  if (*v == nullptr) return std::unexpected(missing_field(*v_, key));
  return v;
}

std::expected<std::string, Error> read_string(const Value& v) {
  if (!v.is_string()) return std::unexpected(v.invalid_type("a string"));
  return v.as_string();
}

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

template <class T>
std::expected<T, Error> read_unsigned(const Value& v, std::string_view name) {
  // A whole number that does not fit is an invalid value, such as 300 for u8, whose maximum is
  // 255. A float is an invalid type even when it is whole, such as 3.0.
  if (v.type() == Type::Unsigned) {
    if (v.as_uint() > std::numeric_limits<T>::max()) {
      return std::unexpected(v.error("invalid value: " + v.describe() + ", expected " + std::string(name)));
    }
    return static_cast<T>(v.as_uint());
  }
  // Integer holds only numbers below zero, so no unsigned width can take it.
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
    // Compared as unsigned, before the cast could turn it negative: 9223372036854775807 passes and
    // one more fails.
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
    // The largest float is 0x1.fffffep127, so this is the midpoint between it and 2^128.
    // 3.4028235e38 lies just under the midpoint and gives the largest float, while 1e39 gives
    // infinity.
    constexpr double kHalfwayToInfinity = 0x1.ffffffp127;
    const float big =
        std::fabs(d) >= kHalfwayToInfinity ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return std::signbit(d) ? -big : big;
  }
  return static_cast<float>(d);
}

std::expected<double, Error> read_f64(const Value& v) {
  // Needed because `as_double` answers 0 for anything that is not a number.
  if (!v.is_number()) return std::unexpected(v.invalid_type("f64"));
  return v.as_double();
}

std::expected<Uuid, Error> read_uuid(const Value& v) {
  if (!v.is_string()) return std::unexpected(v.invalid_type("a UUID string"));
  auto u = Uuid::parse(v.as_string());
  if (!u) return std::unexpected(v.error("UUID parsing failed: " + u.error()));
  return *u;
}

std::expected<std::vector<std::string>, Error> read_string_list(const Value& v) {
  return read_list<std::string>(v, read_string);
}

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

std::expected<std::size_t, Error> read_enum(const Value& v, std::span<const std::string_view> names) {
  if (!v.is_string()) return std::unexpected(v.invalid_type("a string"));
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The match is exact, including case. `read_enum_as` casts the index to its enumeration, so
    // the names must stand in the order of the enumeration's values, counted from 0.
    if (names[i] == v.as_string()) return i;
  }
  return std::unexpected(v.error(unknown_variant_message(v.as_string(), names)));
}

}  // namespace lumvex::json
