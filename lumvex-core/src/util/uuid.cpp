/*
 * Makes, reads and writes 16-byte identifiers whose bytes are kept in the order the text shows
 * them. v5_url takes its bytes from a hash and v4 from a random source, and both then overwrite
 * the version and variant bits. parse removes a wrapper first and picks the layout by the length
 * that remains, answering either the value or the reason it failed. What to_string writes, parse
 * reads back to the same value.
 */
#include "lumvex-core/util/uuid.h"

#include <openssl/evp.h>
#include <uuid/uuid.h>

#include <cstring>

namespace lumvex {

namespace {

// These bytes go into every hash v5_url makes, so changing one would change all the identifiers
// derived from names.
constexpr std::array<std::uint8_t, 16> kUrlNamespace = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1,
                                                        0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

// Answers -1 for any other character, so callers must test the sign before they combine two
// digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Uuid Uuid::v5_url(std::string_view name) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  // Namespace first, then name: the order is part of the result. The same name therefore gives the
  // same identifier on every run.
  EVP_DigestUpdate(ctx, kUrlNamespace.data(), kUrlNamespace.size());
  EVP_DigestUpdate(ctx, name.data(), name.size());
  EVP_DigestFinal_ex(ctx, digest, &digest_len);
  EVP_MD_CTX_free(ctx);
  Uuid u;
  // SHA-1 gives 20 bytes; the last four are dropped.
  std::memcpy(u.bytes.data(), digest, 16);
  // The low half of the byte survives: 0xAB becomes 0x5B. In byte 8 the low six bits survive, so
  // 0xFF becomes 0xBF.
  u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x50);
  u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
  return u;
}

Uuid Uuid::v4() {
  uuid_t raw;
  uuid_generate_random(raw);
  Uuid u;
  std::memcpy(u.bytes.data(), raw, 16);
  u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);
  u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);
  return u;
}

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
  std::string_view s = text;
  const auto has_urn_prefix = [](std::string_view t) {
    constexpr std::string_view prefix = "urn:uuid:";
    if (t.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = t[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  // The braces and the URN prefix only ever wrap the hyphenated form.
  bool wrapped = false;
  if (has_urn_prefix(s)) {
    s.remove_prefix(9);
    wrapped = true;
  } else if (!s.empty() && s.front() == '{') {
    if (s.size() < 2 || s.back() != '}') {
      return std::unexpected("invalid group format: expected a closing brace");
    }
    s = s.substr(1, s.size() - 2);
    wrapped = true;
  }

  Uuid u;
  // Without this check 32 bare digits inside a wrapper would pass the next branch. It also stops a
  // braced form behind the URN prefix, which leaves 38 characters.
  if (wrapped && s.size() != 36) {
    return std::unexpected(
        "invalid length: expected length 36 for the hyphenated format inside braces or after "
        "urn:uuid:, found " +
        std::to_string(s.size()));
  }
  if (s.size() == 32) {
    for (std::size_t i = 0; i < 16; ++i) {
      const int hi = hex_value(s[2 * i]);
      const int lo = hex_value(s[2 * i + 1]);
      if (hi < 0 || lo < 0) {
        // The first bad digit of the pair is reported. Its position counts from 1 in the text left
        // after the wrapper is removed.
        const std::size_t bad = hi < 0 ? 2 * i : 2 * i + 1;
        return std::unexpected("invalid character: expected [0-9a-fA-F], found `" + std::string(1, s[bad]) + "` at " +
                               std::to_string(bad + 1));
      }
      u.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return u;
  }
  if (s.size() == 36) {
    std::size_t b = 0;
    for (std::size_t i = 0; i < 36;) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        if (s[i] != '-') {
          return std::unexpected("invalid group format: expected `-` at " + std::to_string(i + 1));
        }
        ++i;
        continue;
      }
      const int hi = hex_value(s[i]);
      // Each group has an even number of digits, so a pair does not straddle a hyphen and the last
      // one is at 34 and 35.
      const int lo = hex_value(s[i + 1]);
      if (hi < 0 || lo < 0) {
        const std::size_t bad = hi < 0 ? i : i + 1;
        return std::unexpected("invalid character: expected [0-9a-fA-F-], found `" + std::string(1, s[bad]) + "` at " +
                               std::to_string(bad + 1));
      }
      // 36 characters less four hyphens make 32 digits, so `b` ends at 16.
      u.bytes[b++] = static_cast<std::uint8_t>(hi * 16 + lo);
      i += 2;
    }
    return u;
  }
  return std::unexpected("invalid length: expected length 32 for simple format or 36 for hyphenated format, found " +
                         std::to_string(s.size()));
}

std::string Uuid::to_string() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Groups of 4, 2, 2, 2 and 6 bytes give the 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

std::size_t UuidHash::operator()(const Uuid& u) const noexcept {
  std::uint64_t a = 0, b = 0;
  std::memcpy(&a, u.bytes.data(), 8);
  std::memcpy(&b, u.bytes.data() + 8, 8);
  // Without the multiplication, identifiers with two equal halves would all hash to 0. The value
  // depends on the machine's byte order, so it suits tables in memory, not storage.
  return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
}

}  // namespace lumvex
