#pragma once

// The task runtime that runs every command: a worker pool (one thread per
// processor) for task bodies and a blocking pool that grows on demand up to a
// high cap for scans, downloads and file reads. Tasks are detached; a task id
// is unique and increasing for the life of the runtime.
//
// The constructor, `spawn` and `shutdown` are what the shells rely on; the
// blocking hand-off and its failure texts are declared beside them.
//
// Exceptions stop at the task boundary: an exception escaping a task body is
// caught there (the worker lives on), and one escaping blocking work becomes
// the TaskFailure its continuation receives.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace lumvex::shell {

using TaskId = std::uint64_t;

// Why a piece of blocking work did not complete.
struct TaskFailure {
  enum class Kind { Panicked, Cancelled };
  Kind kind = Kind::Panicked;
  TaskId id = 0;
  // Panicked: the exception's message; absent when it carried none (an
  // exception that is not a std::exception).
  std::optional<std::string> message;

  // "task 7 panicked with message \"boom\"", "task 7 panicked",
  // "task 7 was cancelled".
  std::string text() const;

  bool operator==(const TaskFailure&) const = default;
};

// What blocking work answered, or why it did not complete.
template <class T>
using TaskOutcome = std::expected<T, TaskFailure>;

class Runtime {
 public:
  struct Options {
    unsigned workers = 0;         // 0: one per processor
    unsigned blocking_cap = 512;  // most blocking threads at once
    // An idle blocking thread ends after this long without work.
    std::chrono::milliseconds blocking_keep_alive{10'000};
  };

  // Threads as they are now, and the most blocking threads there ever were.
  struct Stats {
    unsigned workers = 0;
    unsigned blocking_threads = 0;
    unsigned blocking_idle = 0;
    unsigned blocking_peak = 0;
    unsigned blocking_queued = 0;  // work waiting because the cap is reached
  };

  explicit Runtime(Options options);
  Runtime() : Runtime(Options{}) {}
  ~Runtime();  // shuts down
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts `body` as a detached task on the worker pool. Answers its id, or
  // 0 once the runtime is shutting down (the body is then dropped unrun).
  TaskId spawn(std::function<void()> body);

  // The blocking hand-off. Runs `work` on a blocking thread (starting one
  // when none is idle and the cap allows, queueing it otherwise) and then
  // `then` with the outcome as a new step on the worker pool; no thread waits
  // in between. `then` receives nothing when the work completed, or the
  // failure: Panicked when an exception escaped `work`, Cancelled when the
  // runtime shut down before the work started. `then` is always called
  // exactly once: during shutdown on the thread that finished or cancelled
  // the work. Answers the work's task id (used in the failure texts).
  TaskId spawn_blocking(std::move_only_function<void()> work,
                        std::move_only_function<void(std::optional<TaskFailure>)> then);

  // The same for work that answers a value: `then` receives the value or
  // the failure.
  template <class T, class Work, class Then>
  TaskId blocking(Work work, Then then) {
    auto slot = std::make_shared<std::optional<T>>();
    return spawn_blocking([slot, w = std::move(work)]() mutable { *slot = w(); },
                          [slot, t = std::move(then)](std::optional<TaskFailure> failure) mutable {
                            if (failure) {
                              t(TaskOutcome<T>(std::unexpected(std::move(*failure))));
                            } else {
                              t(TaskOutcome<T>(std::move(**slot)));
                            }
                          });
  }

  // Stops accepting work, cancels what has not started, waits for what runs.
  // Idempotent; called by the shell when the application quits. Not from a
  // task of this runtime (it would wait for itself).
  void shutdown();

  Stats stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumvex::shell
