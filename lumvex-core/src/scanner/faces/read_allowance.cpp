/*
 * Accounts for the work and memory of reading one file, and shares a memory capacity among
 * concurrent readers. A FileAllowance registers with its pool when built, draws on it as blocks
 * are held, and hands back what it took when destroyed, so the pool must outlive it. The pool's
 * counters change only under its lock.
 */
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
  // With capacity 10 and 8 in use, a request for 8 waits, since 16 would pass 10. The loop tests
  // again after each wake-up, because another reader may have taken the memory first.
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
  bool wake = false;
  {
    const std::lock_guard hold(lock_);
    in_use_ -= std::min(bytes, in_use_);
    wake = waiting_ > 0;
  }
  if (wake) changed_.notify_all();
}

void ScanMemory::end(const FileAllowance* reader, std::uint64_t held) {
  bool wake = false;
  {
    const std::lock_guard hold(lock_);
    in_use_ -= std::min(held, in_use_);
    --readers_;
    // Clearing this lets a later deadlock choose a new reader to go past the capacity.
    if (overdraft_ == reader) overdraft_ = nullptr;
    wake = waiting_ > 0;
  }
  if (wake) changed_.notify_all();
}

FileAllowance::FileAllowance(std::uint64_t work, std::uint64_t memory_limit, ScanMemory* pool)
    : work_(work), limit_(memory_limit), pool_(pool) {
  if (pool_ != nullptr) pool_->begin(this);
}

FileAllowance::~FileAllowance() {
  if (pool_ != nullptr) pool_->end(this, taken_);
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
  // Subtracting from the limit cannot wrap, as `held_` never passes `limit_`, whereas adding a
  // huge `bytes` could.
  if (memory_out_ || bytes > limit_ - held_) {
    memory_out_ = true;
    return false;
  }
  if (pool_ != nullptr && held_ + bytes > taken_) {
    // At least what is missing, in steps, but never past the file's limit.
    const std::uint64_t missing = held_ + bytes - taken_;
    // With a limit of 40 and nothing taken, hold(8) takes min(max(8, 1 MiB), 40) = 40, so later
    // holds need no pool call.
    const std::uint64_t step = std::min(std::max(missing, kPoolStep), limit_ - taken_);
    pool_->take(this, step);
    taken_ += step;
  }
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  return true;
}

void FileAllowance::release(std::uint64_t bytes) {
  held_ -= std::min(bytes, held_);
  // Gives back what is beyond one step of spare memory.
  if (pool_ != nullptr && taken_ > held_ + kPoolStep) {
    // With 3 MiB taken and 1 MiB still held, 1 MiB goes back and 2 MiB stay taken.
    const std::uint64_t spare = taken_ - held_ - kPoolStep;
    pool_->give(spare);
    taken_ -= spare;
  }
}

}  // namespace lumvex::scanner
