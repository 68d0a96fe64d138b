#include "lumvex-core/scanner/faces/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "lumvex-core/scanner/faces/read_allowance.h"
#include "lumvex-core/util/fd.h"

namespace lumvex::scanner::sfnt {

bool MemorySource::read(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) {
  Bytes part;
  if (!slice(data_, offset, length, part)) return false;
  if (!part.empty()) std::memcpy(out, part.data(), part.size());
  return true;
}

bool FileSource::read(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) {
  if (offset > size_ || length > size_ - offset) return false;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  std::uint64_t done = 0;
  while (done < length) {
    const ssize_t n = sys::retry([&] {
      return ::pread(fd_, out + done, static_cast<std::size_t>(length - done), static_cast<off_t>(offset + done));
    });
    if (n < 0) return false;
    if (n == 0) return false;  // the file became shorter than its size said
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

namespace {

// Buffers of blocks given back, kept per thread for the next files: a scan
// reads thousands of files whose blocks are much alike, and taking fresh
// memory for each (zeroed pages from the system, handed back on free) cost
// more than the reads, and serialised the workers in the kernel. Only a few
// buffers of moderate size are kept.
class BufferCache {
 public:
  static constexpr std::uint64_t kLargest = std::uint64_t{512} << 10;
  static constexpr std::uint64_t kKeptBytes = std::uint64_t{1} << 20;
  static constexpr std::size_t kKeptBuffers = 8;

  ~BufferCache() { alive_ = false; }

  // A buffer of at least `size` bytes (its capacity in `capacity`).
  std::unique_ptr<std::uint8_t[]> take(std::uint64_t size, std::uint64_t& capacity) {
    std::size_t best = kept_.size();
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i].capacity >= size && (best == kept_.size() || kept_[i].capacity < kept_[best].capacity)) best = i;
    }
    if (best == kept_.size()) {
      // Rounded up, so that a buffer serves the slightly larger blocks of
      // later files.
      capacity = std::max<std::uint64_t>(size, size <= kLargest ? std::bit_ceil(size) : size);
      return std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    }
    Kept k = std::move(kept_[best]);
    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
    kept_bytes_ -= k.capacity;
    capacity = k.capacity;
    return std::move(k.bytes);
  }

  void give(std::uint8_t* bytes, std::uint64_t capacity) {
    std::unique_ptr<std::uint8_t[]> owned(bytes);
    if (capacity > kLargest || kept_.size() == kKeptBuffers || kept_bytes_ + capacity > kKeptBytes) return;
    kept_bytes_ += capacity;
    kept_.push_back(Kept{capacity, std::move(owned)});
  }

  static bool alive() { return alive_; }

 private:
  struct Kept {
    std::uint64_t capacity = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  std::vector<Kept> kept_;
  std::uint64_t kept_bytes_ = 0;
  static thread_local bool alive_;
};

thread_local bool BufferCache::alive_ = true;

BufferCache& buffers() {
  thread_local BufferCache cache;
  return cache;
}

// A block's buffer goes back to the cache of the thread that lets it go,
// or is freed when that thread's cache is gone.
std::shared_ptr<std::uint8_t[]> block_buffer(std::uint64_t size) {
  std::uint64_t capacity = 0;
  std::unique_ptr<std::uint8_t[]> bytes = buffers().take(size, capacity);
  return std::shared_ptr<std::uint8_t[]>(bytes.release(), [capacity](std::uint8_t* p) {
    if (BufferCache::alive()) {
      buffers().give(p, capacity);
    } else {
      delete[] p;
    }
  });
}

}  // namespace

BlockReader::BlockReader(ByteSource& source, FileAllowance* allowance) : source_(source), allowance_(allowance) {
  const std::uint64_t head = std::min(source_.size(), kHeadBytes);
  if (head > 0 && read_block(0, head)) head_bytes_ = head;
}

BlockReader::~BlockReader() {
  if (allowance_ == nullptr) return;
  for (const Held& h : held_) allowance_->release(h.size);
}

bool BlockReader::read_block(std::uint64_t offset, std::uint64_t length) {
  if (allowance_ != nullptr && !allowance_->hold(length)) return false;
  std::shared_ptr<std::uint8_t[]> bytes = block_buffer(length);
  ++reads_;
  if (!source_.read(offset, length, bytes.get())) {
    if (allowance_ != nullptr) allowance_->release(length);
    return false;
  }
  bytes_read_ += length;
  held_.push_back(Held{offset, length, std::move(bytes)});
  return true;
}

bool BlockReader::view(std::uint64_t offset, std::uint64_t length, Bytes& out) const {
  for (const Held& h : held_) {
    if (offset >= h.offset && offset - h.offset <= h.size && length <= h.size - (offset - h.offset)) {
      out = Bytes(h.bytes.get() + (offset - h.offset), static_cast<std::size_t>(length));
      return true;
    }
  }
  return false;
}

bool BlockReader::load(std::span<const Range> ranges) {
  for (const Range& r : ranges) asked_ += r.length;
  return load_ranges(ranges);
}

bool BlockReader::prefetch(Range range) { return load_ranges(std::span(&range, 1)); }

bool BlockReader::load_ranges(std::span<const Range> ranges) {
  const std::uint64_t size = source_.size();
  std::vector<Range> wanted;
  wanted.reserve(ranges.size());
  Bytes unused;
  for (const Range& r : ranges) {
    if (r.offset > size || r.length > size - r.offset || view(r.offset, r.length, unused)) continue;
    wanted.push_back(r);
  }
  std::ranges::sort(wanted, {}, &Range::offset);
  std::size_t k = 0;
  while (k < wanted.size()) {
    const std::uint64_t start = wanted[k].offset;
    std::uint64_t end = start + wanted[k].length;
    for (++k; k < wanted.size() && wanted[k].offset <= end + kMergeGap; ++k) {
      end = std::max(end, wanted[k].offset + wanted[k].length);
    }
    if (!read_block(start, end - start)) return false;
  }
  return true;
}

bool BlockReader::get(std::uint64_t offset, std::uint64_t length, Bytes& out) {
  const Range r{offset, length};
  return load(std::span(&r, 1)) && view(offset, length, out);
}

std::vector<BlockReader::Block> BlockReader::blocks() const {
  std::vector<Block> out;
  out.reserve(held_.size());
  for (const Held& h : held_) out.push_back(h.bytes);
  return out;
}

void BlockReader::drop() {
  // The head stays: every face of a collection starts from it.
  const std::size_t keep = head_bytes_ > 0 ? 1 : 0;
  for (std::size_t i = keep; i < held_.size(); ++i) {
    if (allowance_ != nullptr) allowance_->release(held_[i].size);
  }
  held_.resize(keep);
}

}  // namespace lumvex::scanner::sfnt
