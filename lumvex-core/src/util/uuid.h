#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace lumvex {

// A 128-bit identifier. Text form: 36 lower-case hyphenated characters.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // The name-based identifier (version 5, SHA-1) of `name` in the URL namespace.
  static Uuid v5_url(std::string_view name);
  // A random identifier (version 4) from the system's secure random source.
  static Uuid v4();
  // Reads the standard text forms: 32 hex digits, the hyphenated 8-4-4-4-12
  // form, that form in braces, or behind "urn:uuid:"; hex digits in either
  // case. The error text is the reason (without a prefix).
  [[nodiscard]] static std::expected<Uuid, std::string> parse(std::string_view text);

  std::string to_string() const;

  auto operator<=>(const Uuid&) const = default;
};

struct UuidHash {
  std::size_t operator()(const Uuid& u) const noexcept;
};

}  // namespace lumvex
