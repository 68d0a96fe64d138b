/*
 * Exercises when a guard's release poisons the mutex and when it does not. The outcome turns on
 * the number of exceptions in flight at release compared with the number when the guard was taken,
 * so the cases vary where the exception starts, where it is caught and where the guard ends.
 */
#include "shell/runtime/poisonable_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumvex::shell {
namespace {

TEST(PoisonableMutex, ChangesPersistAndSerialise) {
  PoisonableMutex<long> counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        auto g = counter.lock();
        ASSERT_TRUE(g.has_value());
        **g += 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  // Eight threads adding 5000 each make 40000; an update lost to a race would leave less.
  EXPECT_EQ(**counter.lock(), 40000);
  EXPECT_FALSE(counter.poisoned());
}

TEST(PoisonableMutex, HolderEndingByExceptionBreaksItForGood) {
  PoisonableMutex<std::string> text("before");
  try {
    auto g = text.lock();
    ASSERT_TRUE(g.has_value());
    **g = "half";
    // g is destroyed before the handler is entered, with one exception in flight against none when
    // it was taken, so its release poisons.
    throw std::runtime_error("body failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(text.poisoned());
  EXPECT_FALSE(text.lock().has_value());
  EXPECT_FALSE(text.lock().has_value()) << "stays poisoned";
}

TEST(PoisonableMutex, ExceptionCaughtInsideTheHoldDoesNotPoison) {
  PoisonableMutex<int> value(1);
  {
    // Outlives the inner catch, so the count is back to zero when this guard is released.
    auto g = value.lock();
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
      **g = 2;
    }
  }
  EXPECT_FALSE(value.poisoned());
  EXPECT_EQ(**value.lock(), 2);
}

// Taken and released normally by a destructor that runs while another
// exception unwinds: the holder itself did not fail.
struct LocksOnTheWayOut {
  PoisonableMutex<int>& m;
  ~LocksOnTheWayOut() {
    auto g = m.lock();
    if (g) **g = 7;
  }
};

TEST(PoisonableMutex, GuardTakenDuringUnwindingAndReleasedNormallyDoesNotPoison) {
  PoisonableMutex<int> value(0);
  try {
    // Its destructor takes the guard with one exception already in flight and releases it with the
    // same one, so the count has not grown.
    LocksOnTheWayOut l{value};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(value.poisoned());
  EXPECT_EQ(**value.lock(), 7);
}

TEST(PoisonableMutex, MovedGuardPoisonsWhereItEnds) {
  PoisonableMutex<int> value(0);
  // Inside lock() the guard is moved into the optional; the moved-from one has no owner and cannot
  // poison, while the new one keeps the recorded count.
  auto take = [&] { return value.lock(); };
  try {
    auto g = take();
    ASSERT_TRUE(g.has_value());
    throw std::logic_error("after the move");
  } catch (const std::logic_error&) {
  }
  EXPECT_TRUE(value.poisoned());
}

TEST(PoisonableMutex, WaiterBehindAFailingHolderIsRefused) {
  PoisonableMutex<int> value(0);
  std::optional<bool> waiter_got;
  std::thread waiter;
  try {
    auto g = value.lock();
    // Started while g is held, so the waiter cannot get in before the failure.
    waiter = std::thread([&] { waiter_got = value.lock().has_value(); });
    // Gives the waiter time to block on the mutex; arriving later, it would be refused as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  // Joining first makes the waiter's write to waiter_got visible here.
  waiter.join();
  ASSERT_TRUE(waiter_got.has_value());
  EXPECT_FALSE(*waiter_got);
}

}  // namespace
}  // namespace lumvex::shell
