#pragma once

#include <cstdint>
#include <vector>

#include "lumvex-core/scanner/faces/byte_cursor.h"

namespace lumvex::scanner::sfnt {

// Where the reader takes a font's bytes from: a file read piece by piece, or
// bytes already in memory. Reads never pass the end of the source.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual std::uint64_t size() const = 0;
  // Fills `out` with the `length` bytes at `offset`. False when the range does
  // not lie within the source or cannot be read; `out` is then unspecified.
  virtual bool read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(Bytes data) : data_(data) {}
  std::uint64_t size() const override { return data_.size(); }
  bool read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) override;

 private:
  Bytes data_;
};

// Reads an open file descriptor with pread; the caller keeps the descriptor
// open while the source is used and closes it afterwards.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) override;

 private:
  int fd_;
  std::uint64_t size_;
};

// Passes reads on to another source and adds up the bytes they asked for, so
// that the reader can bound the work one file costs.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& inner) : inner_(inner) {}
  std::uint64_t size() const override { return inner_.size(); }
  bool read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) override {
    if (offset <= inner_.size() && length <= inner_.size() - offset) count_ += length;
    return inner_.read(offset, length, out);
  }
  std::uint64_t bytes_read() const { return count_; }

 private:
  ByteSource& inner_;
  std::uint64_t count_ = 0;
};

}  // namespace lumvex::scanner::sfnt
