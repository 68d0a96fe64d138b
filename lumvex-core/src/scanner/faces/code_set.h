#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace lumvex::scanner::sfnt {

// A set of character codes as a bitset over U+0000..U+10FFFF. Codes above
// U+10FFFF are not kept; `has_beyond` only records that one was added, so a
// corrupt group spanning 0 to 0xFFFFFFFF costs no more than a full bitset.
// The words touched so far are tracked, so that clearing, testing for
// emptiness and walking cost only what was added.
class CodeSet {
 public:
  static constexpr std::uint32_t kLimit = 0x110000;

  CodeSet() : words_(kLimit / 64, 0) {}

  void add(std::uint64_t c) {
    if (c >= kLimit) {
      beyond_ = true;
      return;
    }
    touch(c >> 6, c >> 6);
    words_[c >> 6] |= std::uint64_t{1} << (c & 63);
  }

  // Adds every code of [lo, hi].
  void add_range(std::uint64_t lo, std::uint64_t hi) {
    if (lo > hi) return;
    if (hi >= kLimit) {
      beyond_ = true;
      if (lo >= kLimit) return;
      hi = kLimit - 1;
    }
    const std::uint64_t first = lo >> 6, last = hi >> 6;
    touch(first, last);
    const std::uint64_t head = ~std::uint64_t{0} << (lo & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (hi & 63));
    if (first == last) {
      words_[first] |= head & tail;
      return;
    }
    words_[first] |= head;
    std::fill(words_.begin() + static_cast<std::ptrdiff_t>(first + 1),
              words_.begin() + static_cast<std::ptrdiff_t>(last), ~std::uint64_t{0});
    words_[last] |= tail;
  }

  void remove(std::uint64_t c) {
    if (c < kLimit) words_[c >> 6] &= ~(std::uint64_t{1} << (c & 63));
  }

  void remove_range(std::uint64_t lo, std::uint64_t hi) {
    for (std::uint64_t c = lo; c <= hi && c < kLimit; ++c) remove(c);
  }

  bool contains(std::uint64_t c) const { return c < kLimit && ((words_[c >> 6] >> (c & 63)) & 1) != 0; }

  bool has_beyond() const { return beyond_; }
  bool empty() const {
    return !beyond_ && (lo_ > hi_ || std::all_of(words_.begin() + static_cast<std::ptrdiff_t>(lo_),
                                                 words_.begin() + static_cast<std::ptrdiff_t>(hi_ + 1),
                                                 [](std::uint64_t w) { return w == 0; }));
  }

  void clear() {
    if (lo_ <= hi_) {
      std::fill(words_.begin() + static_cast<std::ptrdiff_t>(lo_),
                words_.begin() + static_cast<std::ptrdiff_t>(hi_ + 1), 0);
    }
    lo_ = kWords;
    hi_ = 0;
    beyond_ = false;
  }

  // Calls f(code) for every kept code in ascending order until f answers false.
  template <class F>
  void for_each(F f) const {
    for (std::size_t w = lo_; w <= hi_ && w < kWords; ++w) {
      std::uint64_t bits = words_[w];
      while (bits != 0) {
        const int b = std::countr_zero(bits);
        bits &= bits - 1;
        if (!f(static_cast<char32_t>(w * 64 + static_cast<std::size_t>(b)))) return;
      }
    }
  }

 private:
  static constexpr std::size_t kWords = kLimit / 64;

  void touch(std::uint64_t first, std::uint64_t last) {
    lo_ = std::min<std::size_t>(lo_, first);
    hi_ = std::max<std::size_t>(hi_, last);
  }

  std::vector<std::uint64_t> words_;
  std::size_t lo_ = kWords;  // touched words: [lo_, hi_], empty while lo_ > hi_
  std::size_t hi_ = 0;
  bool beyond_ = false;
};

}  // namespace lumvex::scanner::sfnt
