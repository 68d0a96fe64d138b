#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lumvex-core/scanner/faces/byte_cursor.h"

namespace lumvex::scanner {
class FileAllowance;
}

namespace lumvex::scanner::sfnt {

// Where the reader takes a font's bytes from: a file read piece by piece, or
// bytes already in memory. Reads never pass the end of the source.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual std::uint64_t size() const = 0;
  // Fills `out` (room for `length` bytes) with the `length` bytes at
  // `offset`. False when the range does not lie within the source or cannot
  // be read; `out` is then unspecified.
  virtual bool read(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(Bytes data) : data_(data) {}
  std::uint64_t size() const override { return data_.size(); }
  bool read(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) override;

 private:
  Bytes data_;
};

// Reads an open file descriptor with pread; the caller keeps the descriptor
// open while the source is used and closes it afterwards.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) override;

 private:
  int fd_;
  std::uint64_t size_;
};

// A byte range of a source.
struct Range {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// A source read in as few calls as its layout allows: the file's head once
// (the header and table directory, and in most fonts several small tables
// with them), then the ranges one face needs, neighbouring ranges together in
// one read. The work of what it hands out is counted (`cost`), and every
// block held is counted against the file's memory allowance.
class BlockReader {
 public:
  // Bytes read in one call (not zeroed first: the read fills them).
  using Block = std::shared_ptr<const std::uint8_t[]>;

  // Read at once when the reader starts.
  static constexpr std::uint64_t kHeadBytes = std::uint64_t{16} << 10;
  // Ranges at most this far apart are read together.
  static constexpr std::uint64_t kMergeGap = std::uint64_t{16} << 10;

  // `allowance` may be null: nothing is counted against a limit.
  BlockReader(ByteSource& source, FileAllowance* allowance);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  std::uint64_t size() const { return source_.size(); }

  // Makes the bytes of every range available, reading those not yet held.
  // Ranges outside the source are passed over (they never view). False when
  // a read fails or the allowance refuses the memory.
  bool load(std::span<const Range> ranges);

  // The bytes of a range, read now unless held already; false when the
  // range does not lie within the source or cannot be read.
  bool get(std::uint64_t offset, std::uint64_t length, Bytes& out);
  // The bytes of a range already held, without reading or counting.
  bool view(std::uint64_t offset, std::uint64_t length, Bytes& out) const;
  // Reads a range that is likely to be asked for soon, without counting it
  // as asked.
  bool prefetch(Range range);

  // The blocks held, so that views into them can outlive this reader.
  std::vector<Block> blocks() const;
  // Lets go of every block but the head.
  void drop();

  // The work done so far: bytes of every range asked for through `load`
  // and `get`, plus bytes read besides the head (the head's one read is
  // the same for every file, whatever its faces ask).
  std::uint64_t cost() const { return asked_ + bytes_read_ - head_bytes_; }
  std::uint64_t bytes_read() const { return bytes_read_; }
  std::uint64_t reads() const { return reads_; }

 private:
  struct Held {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    Block bytes;
  };

  bool read_block(std::uint64_t offset, std::uint64_t length);
  bool load_ranges(std::span<const Range> ranges);

  ByteSource& source_;
  FileAllowance* allowance_;
  std::vector<Held> held_;  // the head first, when the source has any bytes
  std::uint64_t bytes_read_ = 0;
  std::uint64_t head_bytes_ = 0;
  std::uint64_t asked_ = 0;
  std::uint64_t reads_ = 0;
};

}  // namespace lumvex::scanner::sfnt
