#include "lumvex-core/scanner/faces/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "lumvex-core/scanner/faces/read_allowance.h"
#include "lumvex-core/util/fd.h"

namespace lumvex::scanner::sfnt {

bool MemorySource::read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) {
  Bytes part;
  if (!slice(data_, offset, length, part)) return false;
  out.assign(part.begin(), part.end());
  return true;
}

bool FileSource::read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) {
  if (offset > size_ || length > size_ - offset) return false;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  out.resize(static_cast<std::size_t>(length));
  std::uint64_t done = 0;
  while (done < length) {
    const ssize_t n = sys::retry([&] {
      return ::pread(fd_, out.data() + done, static_cast<std::size_t>(length - done),
                     static_cast<off_t>(offset + done));
    });
    if (n < 0) return false;
    if (n == 0) return false;  // the file became shorter than its size said
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

BlockReader::BlockReader(ByteSource& source, FileAllowance* allowance) : source_(source), allowance_(allowance) {
  const std::uint64_t head = std::min(source_.size(), kHeadBytes);
  if (head > 0 && read_block(0, head)) head_bytes_ = head;
}

BlockReader::~BlockReader() {
  if (allowance_ == nullptr) return;
  for (const Held& h : held_) allowance_->release(h.bytes->size());
}

bool BlockReader::read_block(std::uint64_t offset, std::uint64_t length) {
  if (allowance_ != nullptr && !allowance_->hold(length)) return false;
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  ++reads_;
  if (!source_.read(offset, length, *bytes)) {
    if (allowance_ != nullptr) allowance_->release(length);
    return false;
  }
  bytes_read_ += length;
  held_.push_back(Held{offset, std::move(bytes)});
  return true;
}

bool BlockReader::view(std::uint64_t offset, std::uint64_t length, Bytes& out) const {
  for (const Held& h : held_) {
    const std::uint64_t size = h.bytes->size();
    if (offset >= h.offset && offset - h.offset <= size && length <= size - (offset - h.offset)) {
      out = Bytes(*h.bytes).subspan(static_cast<std::size_t>(offset - h.offset), static_cast<std::size_t>(length));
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
  const bool has_head = !held_.empty() && held_.front().offset == 0 &&
                        held_.front().bytes->size() == std::min(source_.size(), kHeadBytes);
  const std::size_t keep = has_head ? 1 : 0;
  for (std::size_t i = keep; i < held_.size(); ++i) {
    if (allowance_ != nullptr) allowance_->release(held_[i].bytes->size());
  }
  held_.resize(keep);
}

}  // namespace lumvex::scanner::sfnt
