#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lumvex::scanner {

class FileAllowance;

// The memory the face readers of one scan may hold at once, shared by its
// workers: table bytes, what is parsed from them and the records being
// built. A reader that would pass the capacity waits until others give
// memory back, so a folder of hostile files cannot exhaust memory while every
// file still reads as it would alone. When every reader is waiting, one of
// them goes on regardless until its file is done, so readers never wait on
// each other for ever; the total taken stays below the capacity plus one
// file's limit (readers take memory in steps of up to 1 MiB, kept while they
// read).
class ScanMemory {
 public:
  explicit ScanMemory(std::uint64_t capacity) : capacity_(capacity) {}
  ScanMemory(const ScanMemory&) = delete;
  ScanMemory& operator=(const ScanMemory&) = delete;

  std::uint64_t capacity() const { return capacity_; }
  // The most held at once so far.
  std::uint64_t peak() const;

 private:
  friend class FileAllowance;

  void begin(const FileAllowance* reader);
  // Waits until `bytes` fit, then counts them for `reader`.
  void take(const FileAllowance* reader, std::uint64_t bytes);
  void give(std::uint64_t bytes);
  // The reader's file is done; `held` is what it still held.
  void end(const FileAllowance* reader, std::uint64_t held);

  const std::uint64_t capacity_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::uint64_t in_use_ = 0;
  std::uint64_t peak_ = 0;
  unsigned readers_ = 0;                      // reading a file
  unsigned waiting_ = 0;                      // of those, waiting for memory
  const FileAllowance* overdraft_ = nullptr;  // the one reader allowed past the capacity
};

// What reading one file may cost: work steps (bytes read and decoded,
// records built, character-map steps, each counted as one) and memory held
// at once. Both bounds are what keeps a hostile file from costing unbounded
// time or memory; real fonts stay far below them.
class FileAllowance {
 public:
  // `pool` (may be null) is the scan's shared memory.
  FileAllowance(std::uint64_t work, std::uint64_t memory_limit, ScanMemory* pool = nullptr);
  ~FileAllowance();
  FileAllowance(const FileAllowance&) = delete;
  FileAllowance& operator=(const FileAllowance&) = delete;

  // Takes `cost` off the work left; false, with nothing left, when less
  // than that is left.
  bool spend(std::uint64_t cost);
  // The work left, for counters that take their steps off it directly.
  std::uint64_t& work() { return work_; }
  bool exhausted() const { return work_ == 0 || memory_out_; }

  // Counts `bytes` more as held, waiting for the scan's pool when it is
  // short; false (and the allowance exhausted) when the file's own limit
  // would be passed.
  bool hold(std::uint64_t bytes);
  void release(std::uint64_t bytes);

  std::uint64_t held() const { return held_; }
  std::uint64_t peak_held() const { return peak_; }
  std::uint64_t memory_limit() const { return limit_; }

 private:
  // Memory is taken from the pool in steps of this much and kept while it
  // lasts, so that most blocks cost no turn at the pool's lock.
  static constexpr std::uint64_t kPoolStep = std::uint64_t{1} << 20;

  std::uint64_t work_;
  const std::uint64_t limit_;
  ScanMemory* pool_;
  std::uint64_t taken_ = 0;  // from the pool, held or not
  std::uint64_t held_ = 0;
  std::uint64_t peak_ = 0;
  bool memory_out_ = false;
};

}  // namespace lumvex::scanner
