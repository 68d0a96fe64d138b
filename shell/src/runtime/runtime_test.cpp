/*
 * Tests the task runtime from outside, through its return values, its continuations and the counts
 * in stats(). Results come back from the runtime's threads to the test thread through promises,
 * latches and atomics, and a test waits on one of these before it checks the outcome. Gate holds
 * work at a known point, so that a test can look at the runtime while a thread is occupied.
 * eventually() polls for states that no callback announces, such as a thread going idle or ending.
 * Small worker counts and caps make the order of events predictable enough to assert on.
 */
#include "shell/runtime/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lumvex::shell {
namespace {

using namespace std::chrono_literals;

// A gate that work waits at until the test opens it.
class Gate {
 public:
  // The flag stays set, so a thread that reaches wait() after this call passes at once.
  void open() {
    std::lock_guard lk(m_);
    open_ = true;
    cv_.notify_all();
  }
  // Answers false when the time runs out, so a stuck runtime shows up as a failed check and not as
  // a hang. The predicate covers both spurious wake-ups and a gate opened before the wait began.
  bool wait(std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lk(m_);
    return cv_.wait_for(lk, timeout, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Calls pred about every 2 ms until it holds or the time is up. The last call after the deadline
// counts a condition that came true during the final sleep. Since pred may run many times, its
// side effects must bear repeating.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = 10s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return pred();
}

TEST(TaskFailure, Texts) {
  struct Case {
    TaskFailure failure;
    const char* text;
  };
  const Case cases[] = {
      {{TaskFailure::Kind::Panicked, 7, "boom"}, "task 7 panicked with message \"boom\""},
      {{TaskFailure::Kind::Panicked, 8, "say \"hi\"\\now\n\t"},
       "task 8 panicked with message \"say \\\"hi\\\"\\\\now\\n\\t\""},
      {{TaskFailure::Kind::Panicked, 9, std::string("bell\x07 caf\xC3\xA9 bad\xFF", 16)},
       "task 9 panicked with message \"bell\\u{7} caf\xC3\xA9 bad\\xFF\""},
      {{TaskFailure::Kind::Panicked, 10, ""}, "task 10 panicked with message \"\""},
      {{TaskFailure::Kind::Panicked, 11, std::nullopt}, "task 11 panicked"},
      {{TaskFailure::Kind::Cancelled, 12, std::nullopt}, "task 12 was cancelled"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.failure.text(), c.text);
}

TEST(Runtime, WorkerPoolSizeAndIncreasingIds) {
  Runtime rt(Runtime::Options{.workers = 3});
  EXPECT_EQ(rt.stats().workers, 3u);
  // Without an explicit count the pool size is the runtime's choice, so the test asks only for at
  // least one worker.
  Runtime defaulted;
  EXPECT_GE(defaulted.stats().workers, 1u);

  std::vector<TaskId> ids;
  std::promise<void> done;
  for (int i = 0; i < 5; ++i) ids.push_back(rt.spawn([] {}));
  // Blocking work takes its id from the same increasing sequence as plain tasks.
  ids.push_back(rt.spawn_blocking([] {}, [](std::optional<TaskFailure>) {}));
  ids.push_back(rt.spawn([&] { done.set_value(); }));
  done.get_future().wait();
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
  // Zero is what spawn answers when it refuses a task, so a real id has to be above it.
  EXPECT_GT(ids.front(), 0u);
}

TEST(Runtime, ThrowingBodyLeavesTheWorkerServing) {
  Runtime rt(Runtime::Options{.workers = 1});
  std::promise<int> after;
  // The two throws differ on purpose: one is a std::exception with a message, the other a bare int
  // that a handler for std::exception would miss.
  rt.spawn([] { throw std::runtime_error("body failed"); });
  rt.spawn([] { throw 42; });
  rt.spawn([&] { after.set_value(1); });
  auto f = after.get_future();
  // The bounded wait turns a pool that stopped serving into a failure; a plain get() would block
  // forever.
  ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(f.get(), 1);
}

TEST(Runtime, BlockingValueReachesItsContinuationOnAWorker) {
  Runtime rt(Runtime::Options{.workers = 1});
  // With a single worker, the id learned here identifies the thread on which the continuation has
  // to run later.
  std::promise<std::thread::id> worker_id;
  rt.spawn([&] { worker_id.set_value(std::this_thread::get_id()); });
  const std::thread::id worker = worker_id.get_future().get();

  std::promise<std::tuple<int, std::thread::id, std::thread::id>> got;
  // Written by the work and read by the continuation without a lock, which relies on the runtime
  // running the continuation after the work has finished.
  std::thread::id work_thread;
  rt.blocking<int>(
      [&] {
        work_thread = std::this_thread::get_id();
        return 41 + 1;
      },
      [&](TaskOutcome<int> r) { got.set_value({r.value_or(-1), std::this_thread::get_id(), work_thread}); });
  auto [value, then_thread, on] = got.get_future().get();
  EXPECT_EQ(value, 42);
  EXPECT_EQ(then_thread, worker) << "the continuation runs on the worker pool";
  EXPECT_NE(on, worker) << "the work runs on a blocking thread";
}

TEST(Runtime, WaitingForBlockingWorkGivesTheWorkerBack) {
  // One worker: if handing work off held it, the second task could never
  // run to open the gate the work waits at.
  Runtime rt(Runtime::Options{.workers = 1});
  Gate gate;
  std::promise<bool> result;
  rt.spawn([&] {
    rt.blocking<bool>([&] { return gate.wait(); }, [&](TaskOutcome<bool> r) { result.set_value(r.value_or(false)); });
  });
  rt.spawn([&] { gate.open(); });
  auto f = result.get_future();
  // 15 s is longer than the gate's own 10 s. If the second task could not run, the gate would time
  // out first and deliver false, and the test would fail on the value below.
  ASSERT_EQ(f.wait_for(15s), std::future_status::ready);
  EXPECT_TRUE(f.get()) << "the gate was opened by the second task, not by the time-out";
}

TEST(Runtime, BlockingPoolGrowsOnDemandAndReusesIdleThreads) {
  Runtime rt(Runtime::Options{.workers = 1});
  // Sequential work needs one thread.
  for (int i = 0; i < 5; ++i) {
    std::promise<void> done;
    rt.spawn_blocking([] {}, [&](std::optional<TaskFailure>) { done.set_value(); });
    done.get_future().wait();
    // The continuation can signal done before the blocking thread has gone back to idle. Without
    // this wait the next round might find no idle thread and start a second one, and the peak of 1
    // checked below would fail.
    ASSERT_TRUE(eventually([&] { return rt.stats().blocking_idle == rt.stats().blocking_threads; }));
  }
  EXPECT_EQ(rt.stats().blocking_peak, 1u);

  // Twenty pieces that each wait until all twenty run need twenty threads.
  constexpr int kN = 20;
  // Counts down once per piece, so none gets past it until all twenty are running at the same
  // moment. A pool that stopped growing at 19 threads would leave them all waiting.
  std::latch all_running(kN);
  std::atomic<int> ok{0};
  std::latch finished(kN);
  for (int i = 0; i < kN; ++i) {
    rt.blocking<bool>(
        [&] {
          // Counting down comes before waiting, or no piece would ever release the others. The
          // comma expression below gives the void wait() a value, so the piece answers true either
          // way.
          all_running.count_down();
          return all_running.try_wait() || (all_running.wait(), true);
        },
        [&](TaskOutcome<bool> r) {
          if (r && *r) ok++;
          finished.count_down();
        });
  }
  finished.wait();
  EXPECT_EQ(ok.load(), kN);
  EXPECT_GE(rt.stats().blocking_peak, static_cast<unsigned>(kN));
}

TEST(Runtime, CapQueuesWorkBeyondIt) {
  Runtime rt(Runtime::Options{.workers = 2, .blocking_cap = 3});
  std::atomic<int> running{0}, most{0};
  Gate gate;
  constexpr int kN = 9;
  std::latch finished(kN);
  for (int i = 0; i < kN; ++i) {
    rt.spawn_blocking(
        [&] {
          const int now = ++running;
          int m = most.load();
          // Raises the recorded maximum without a lock. A failed exchange reloads m: with now = 2
          // and m = 1, if another thread stores 3 first, m becomes 3 and the loop ends without
          // lowering it.
          while (now > m && !most.compare_exchange_weak(m, now)) {
          }
          gate.wait();
          --running;
        },
        [&](std::optional<TaskFailure> f) {
          EXPECT_FALSE(f.has_value());
          finished.count_down();
        });
  }
  // The gate keeps the three running pieces in place, so the queue length read next is stable: 9 -
  // 3 = 6.
  ASSERT_TRUE(eventually([&] { return running.load() == 3; }));
  EXPECT_EQ(rt.stats().blocking_queued, static_cast<unsigned>(kN - 3));
  gate.open();
  finished.wait();
  // Read after all nine have finished, so it also covers the six that left the queue later.
  EXPECT_EQ(most.load(), 3);
  EXPECT_EQ(rt.stats().blocking_peak, 3u);
}

TEST(Runtime, IdleBlockingThreadsEndAfterTheKeepAlive) {
  Runtime rt(Runtime::Options{.workers = 1, .blocking_keep_alive = 30ms});
  std::promise<void> done;
  rt.spawn_blocking([] {}, [&](std::optional<TaskFailure>) { done.set_value(); });
  done.get_future().wait();
  // A thread ends on its own some time after the 30 ms, so the count is polled.
  EXPECT_TRUE(eventually([&] { return rt.stats().blocking_threads == 0; }));
  // And the pool starts again afterwards.
  std::promise<int> again;
  rt.blocking<int>([] { return 5; }, [&](TaskOutcome<int> r) { again.set_value(r.value_or(0)); });
  EXPECT_EQ(again.get_future().get(), 5);
}

TEST(Runtime, ExceptionsFromBlockingWorkBecomePanics) {
  Runtime rt(Runtime::Options{.workers = 1});
  // The promises carry the whole outcome to the test thread, so the failure's id and text can be
  // compared with the id that blocking() returned.
  std::promise<TaskOutcome<int>> with_message, without;
  const TaskId a = rt.blocking<int>([]() -> int { throw std::runtime_error("disk \"x\" gone"); },
                                    [&](TaskOutcome<int> r) { with_message.set_value(std::move(r)); });
  // A thrown int offers no message, so the text ends after "panicked".
  const TaskId b = rt.blocking<int>([]() -> int { throw 3; }, [&](TaskOutcome<int> r) { without.set_value(r); });
  const TaskOutcome<int> ra = with_message.get_future().get();
  const TaskOutcome<int> rb = without.get_future().get();
  ASSERT_FALSE(ra.has_value());
  EXPECT_EQ(ra.error().text(), "task " + std::to_string(a) + " panicked with message \"disk \\\"x\\\" gone\"");
  ASSERT_FALSE(rb.has_value());
  EXPECT_EQ(rb.error().text(), "task " + std::to_string(b) + " panicked");
}

TEST(Runtime, ShutdownCancelsQueuedBlockingWorkAndFinishesRunningWork) {
  // A cap of one keeps the second piece queued for as long as the first holds the thread.
  Runtime rt(Runtime::Options{.workers = 1, .blocking_cap = 1});
  Gate gate;
  std::promise<TaskOutcome<int>> first, second;
  std::atomic<bool> second_ran{false};
  std::promise<void> first_started;
  rt.blocking<int>(
      [&] {
        first_started.set_value();
        gate.wait();
        return 1;
      },
      [&](TaskOutcome<int> r) { first.set_value(r); });
  // Makes sure the first piece is running and not merely queued when shutdown begins, or it could
  // be cancelled as well.
  first_started.get_future().wait();
  const TaskId queued = rt.blocking<int>(
      [&] {
        second_ran = true;
        return 2;
      },
      [&](TaskOutcome<int> r) { second.set_value(r); });

  // Shutdown waits for the running piece, which waits for the gate. Calling it on this thread
  // would keep the test from reaching gate.open().
  std::thread stopper([&] { rt.shutdown(); });
  const TaskOutcome<int> r2 = second.get_future().get();  // answered while the first still runs
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(r2.error(), (TaskFailure{TaskFailure::Kind::Cancelled, queued, std::nullopt}));
  EXPECT_EQ(r2.error().text(), "task " + std::to_string(queued) + " was cancelled");
  gate.open();
  stopper.join();
  const TaskOutcome<int> r1 = first.get_future().get();
  EXPECT_EQ(r1.value_or(0), 1) << "work that had started is waited for and its continuation still runs";
  EXPECT_FALSE(second_ran.load());

  // After shutdown: tasks are refused, blocking work is cancelled at once.
  std::atomic<bool> ran{false};
  EXPECT_EQ(rt.spawn([&] { ran = true; }), 0u);
  // A plain local is enough only because the continuation has to run before spawn_blocking
  // returns; the checks below read it without waiting.
  std::optional<TaskFailure> late;
  const TaskId id = rt.spawn_blocking([&] { ran = true; }, [&](std::optional<TaskFailure> f) { late = f; });
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->kind, TaskFailure::Kind::Cancelled);
  EXPECT_EQ(late->id, id);
  EXPECT_FALSE(ran.load());
  rt.shutdown();  // idempotent
}

TEST(Runtime, ShutdownDropsTasksThatHaveNotStarted) {
  auto rt = std::make_unique<Runtime>(Runtime::Options{.workers = 1});
  Gate gate;
  std::promise<void> started;
  // Occupies the only worker, so the task spawned later cannot start before shutdown.
  rt->spawn([&] {
    started.set_value();
    gate.wait();
  });
  started.get_future().wait();
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  std::atomic<bool> queued_ran{false};
  // Moving the token in leaves the queued body as its sole owner, so the weak pointer expires
  // exactly when that body is destroyed.
  rt->spawn([&, t = std::move(token)] { queued_ran = true; });
  std::thread stopper([&] { rt->shutdown(); });
  // Once the runtime refuses tasks, the queued one has been dropped.
  ASSERT_TRUE(eventually([&] { return rt->spawn([] {}) == 0; }));
  EXPECT_TRUE(watch.expired()) << "the dropped body's captures are released";
  // Opened only after the check above, which proves that the queued body was dropped while the
  // worker was still busy.
  gate.open();
  stopper.join();
  EXPECT_FALSE(queued_ran.load());
}

}  // namespace
}  // namespace lumvex::shell
