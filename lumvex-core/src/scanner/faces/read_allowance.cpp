#include "lumvex-core/scanner/faces/read_allowance.h"

#include <algorithm>

namespace lumvex::scanner {

std::uint64_t ScanMemory::peak() const {
  const std::lock_guard hold(lock_);
  return peak_;
}

void ScanMemory::begin(const FileAllowance*) {
  const std::lock_guard hold(lock_);
  ++readers_;
}

void ScanMemory::take(const FileAllowance* reader, std::uint64_t bytes) {
  std::unique_lock hold(lock_);
  while (overdraft_ != reader && in_use_ + bytes > capacity_) {
    if (overdraft_ == nullptr && waiting_ + 1 == readers_) {
      // Everyone else waits too: nothing would ever be given back.
      overdraft_ = reader;
      break;
    }
    ++waiting_;
    changed_.notify_all();  // others may now be the last one running
    changed_.wait(hold);
    --waiting_;
  }
  in_use_ += bytes;
  peak_ = std::max(peak_, in_use_);
}

void ScanMemory::give(std::uint64_t bytes) {
  {
    const std::lock_guard hold(lock_);
    in_use_ -= std::min(bytes, in_use_);
  }
  changed_.notify_all();
}

void ScanMemory::end(const FileAllowance* reader, std::uint64_t held) {
  {
    const std::lock_guard hold(lock_);
    in_use_ -= std::min(held, in_use_);
    --readers_;
    if (overdraft_ == reader) overdraft_ = nullptr;
  }
  changed_.notify_all();
}

FileAllowance::FileAllowance(std::uint64_t work, std::uint64_t memory_limit, ScanMemory* pool)
    : work_(work), limit_(memory_limit), pool_(pool) {
  if (pool_ != nullptr) pool_->begin(this);
}

FileAllowance::~FileAllowance() {
  if (pool_ != nullptr) pool_->end(this, held_);
}

bool FileAllowance::spend(std::uint64_t cost) {
  if (cost > work_) {
    work_ = 0;
    return false;
  }
  work_ -= cost;
  return true;
}

bool FileAllowance::hold(std::uint64_t bytes) {
  if (memory_out_ || bytes > limit_ - held_) {
    memory_out_ = true;
    return false;
  }
  if (pool_ != nullptr) pool_->take(this, bytes);
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  return true;
}

void FileAllowance::release(std::uint64_t bytes) {
  bytes = std::min(bytes, held_);
  held_ -= bytes;
  if (pool_ != nullptr && bytes > 0) pool_->give(bytes);
}

}  // namespace lumvex::scanner
