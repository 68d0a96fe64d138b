#include "lumvex-core/scanner/faces/read_allowance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace lumvex::scanner {
namespace {

TEST(FileAllowance, SpendsWorkAndHoldsMemoryUpToItsLimits) {
  FileAllowance a(100, 50);
  EXPECT_TRUE(a.spend(60));
  EXPECT_FALSE(a.spend(41));
  EXPECT_EQ(a.work(), 0u);
  EXPECT_TRUE(a.exhausted());

  FileAllowance m(1000, 50);
  EXPECT_TRUE(m.hold(30));
  m.release(10);
  EXPECT_TRUE(m.hold(30));
  EXPECT_EQ(m.held(), 50u);
  EXPECT_EQ(m.peak_held(), 50u);
  EXPECT_FALSE(m.hold(1));
  EXPECT_TRUE(m.exhausted());
  // Once refused, it stays refused.
  m.release(50);
  EXPECT_FALSE(m.hold(1));
}

// Runs `body` on a thread and fails (ending the test program) when it does
// not return within a minute: readers waiting on each other for ever.
template <class F>
void finishes(F body) {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << "readers waited on each other for ever";
    std::_Exit(1);
  }
  done.get();
}

TEST(ScanMemory, ReadersTogetherStayWithinTheCapacityAndOneFilesLimit) {
  constexpr std::uint64_t kCapacity = 100, kFileLimit = 40;
  ScanMemory pool(kCapacity);
  std::atomic<int> files{0};
  finishes([&] {
    std::vector<std::jthread> readers;
    for (int t = 0; t < 8; ++t) {
      readers.emplace_back([&, t] {
        for (int f = 0; f < 200; ++f) {
          FileAllowance file(UINT64_MAX, kFileLimit, &pool);
          // A file's blocks come and go; its records stay until it is done.
          for (int step = 0; step < 4; ++step) {
            ASSERT_TRUE(file.hold(8));
            if ((t + step) % 2 == 0) file.release(8);
          }
          ASSERT_TRUE(file.hold(4 + static_cast<std::uint64_t>(t)));
          ++files;
        }
      });
    }
  });
  EXPECT_EQ(files.load(), 8 * 200);
  EXPECT_LE(pool.peak(), kCapacity + kFileLimit);
}

TEST(ScanMemory, AReaderWaitsUntilAnotherGivesBack) {
  ScanMemory pool(10);
  std::atomic<bool> second_held{false};
  finishes([&] {
    auto first = std::make_unique<FileAllowance>(UINT64_MAX, 8, &pool);
    ASSERT_TRUE(first->hold(8));
    std::jthread second([&] {
      FileAllowance file(UINT64_MAX, 8, &pool);
      EXPECT_TRUE(file.hold(8));
      second_held = true;
    });
    // The first reader still runs: the second must not go past the capacity.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second_held.load());
    first.reset();  // its file is done
  });
  EXPECT_TRUE(second_held.load());
  EXPECT_LE(pool.peak(), 10u);
}

TEST(ScanMemory, WhenEveryReaderWaitsOneGoesOn) {
  // Each reader takes 8 of 10 twice: after the first round nothing fits, and
  // nothing would ever be given back.
  ScanMemory pool(10);
  std::atomic<int> done{0};
  finishes([&] {
    std::vector<std::jthread> readers;
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] {
        FileAllowance file(UINT64_MAX, 16, &pool);
        EXPECT_TRUE(file.hold(8));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(file.hold(8));
        ++done;
      });
    }
  });
  EXPECT_EQ(done.load(), 4);
  EXPECT_LE(pool.peak(), 10u + 16u);
}

}  // namespace
}  // namespace lumvex::scanner
