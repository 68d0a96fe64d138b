#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumvex::scanner::sfnt {

using Bytes = std::span<const std::uint8_t>;

// Big-endian reads at an absolute offset. Every read checks its bounds in
// 64 bits and answers false, leaving the output untouched, when the bytes do
// not lie within the span.
// Takes `cost` off the work `budget`; false, with `budget` 0, when less than
// that is left (the reader's bound on what one file may cost).
inline bool spend(std::uint64_t& budget, std::uint64_t cost) {
  if (cost > budget) {
    budget = 0;
    return false;
  }
  budget -= cost;
  return true;
}

inline bool fits(Bytes data, std::uint64_t offset, std::uint64_t length) {
  return offset <= data.size() && length <= data.size() - offset;
}

inline bool read_u8(Bytes data, std::uint64_t offset, std::uint8_t& out) {
  if (!fits(data, offset, 1)) return false;
  out = data[offset];
  return true;
}

inline bool read_u16(Bytes data, std::uint64_t offset, std::uint16_t& out) {
  if (!fits(data, offset, 2)) return false;
  out = static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
  return true;
}

inline bool read_u32(Bytes data, std::uint64_t offset, std::uint32_t& out) {
  if (!fits(data, offset, 4)) return false;
  out = (std::uint32_t{data[offset]} << 24) | (std::uint32_t{data[offset + 1]} << 16) |
        (std::uint32_t{data[offset + 2]} << 8) | std::uint32_t{data[offset + 3]};
  return true;
}

inline bool read_i32(Bytes data, std::uint64_t offset, std::int32_t& out) {
  std::uint32_t u = 0;
  if (!read_u32(data, offset, u)) return false;
  out = static_cast<std::int32_t>(u);
  return true;
}

// The sub-span [offset, offset + length), or false when it does not fit.
inline bool slice(Bytes data, std::uint64_t offset, std::uint64_t length, Bytes& out) {
  if (!fits(data, offset, length)) return false;
  out = data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  return true;
}

// Unchecked reads for loops whose whole range was checked beforehand.
inline std::uint16_t u16_at(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
inline std::uint32_t u32_at(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

// A sequential reader over a span: each read advances on success and leaves
// the position unchanged on failure.
class Cursor {
 public:
  explicit Cursor(Bytes data, std::uint64_t position = 0) : data_(data), pos_(position) {}

  bool u8(std::uint8_t& out) { return advance(read_u8(data_, pos_, out), 1); }
  bool u16(std::uint16_t& out) { return advance(read_u16(data_, pos_, out), 2); }
  bool u32(std::uint32_t& out) { return advance(read_u32(data_, pos_, out), 4); }
  bool i32(std::int32_t& out) { return advance(read_i32(data_, pos_, out), 4); }
  bool skip(std::uint64_t n) { return advance(fits(data_, pos_, n), n); }
  bool bytes(std::uint64_t n, Bytes& out) { return advance(slice(data_, pos_, n, out), n); }

  std::uint64_t position() const { return pos_; }
  std::uint64_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }

 private:
  bool advance(bool ok, std::uint64_t n) {
    if (ok) pos_ += n;
    return ok;
  }

  Bytes data_;
  std::uint64_t pos_;
};

// A four-byte table tag as a number ("cmap" -> 0x636D6170).
constexpr std::uint32_t tag(const char (&t)[5]) {
  return (std::uint32_t(static_cast<unsigned char>(t[0])) << 24) |
         (std::uint32_t(static_cast<unsigned char>(t[1])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(t[2])) << 8) | std::uint32_t(static_cast<unsigned char>(t[3]));
}

}  // namespace lumvex::scanner::sfnt
