#pragma once

// The task runtime that runs every command: a worker pool (one thread per
// processor) for task bodies and a blocking pool that grows on demand up to a
// high cap for scans, downloads and file reads. Tasks are detached; a task id
// is unique and increasing for the life of the runtime.
//
// The constructor, `spawn` and `shutdown` are what the shells rely on; the
// blocking hand-off and its failure texts are declared beside them.

#include <cstdint>
#include <functional>
#include <memory>

namespace lumvex::shell {

using TaskId = std::uint64_t;

class Runtime {
 public:
  struct Options {
    unsigned workers = 0;         // 0: one per processor
    unsigned blocking_cap = 512;  // most blocking threads at once
  };

  explicit Runtime(Options options);
  Runtime() : Runtime(Options{}) {}
  ~Runtime();  // shuts down
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts `body` as a detached task on the worker pool. Answers its id, or
  // 0 once the runtime is shutting down (the body is then dropped unrun).
  TaskId spawn(std::function<void()> body);

  // Stops accepting work, cancels what has not started, waits for what runs.
  // Idempotent; called by the shell when the application quits.
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumvex::shell
