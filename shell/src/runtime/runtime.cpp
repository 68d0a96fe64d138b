/*
 * Runs short steps on a fixed set of workers and blocking work on threads started on demand.
 * Blocking work passes from the jobs queue to a blocking thread, and its continuation is then
 * posted to the workers' queue as a new step. One mutex guards both queues, the stop flag and the
 * blocking pool's bookkeeping, and it is released before a body or continuation runs, so these may
 * call back into the runtime. Shutdown sets the flag, cancels queued work, joins the workers and
 * then the blocking threads.
 */
#include "shell/runtime/runtime.h"

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lumvex::shell {

namespace {

// A message between double quotes with quotes, backslashes, control
// characters and bytes that are not UTF-8 escaped, so a failure text stays
// one readable line whatever an exception carried.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    // The length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t len = 0;
    // The smallest code point that needs this length; a lower result means an overlong encoding.
    std::uint32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, min = 0x10000;
    // Keeps the payload bits of the lead byte. For C3 A9 this is 3, and the loop makes it (3 << 6)
    // | 0x29 = 0xE9, which is at least 0x80, so both bytes are kept.
    std::uint32_t cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Refuses overlong forms, values past the Unicode range and surrogates. E0 80 80 decodes to 0,
    // below 0x800, so it is escaped.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
      // Only the first byte is consumed, so a valid sequence starting right after a broken one is
      // still recognised.
      ++i;
    }
  }
  out += '"';
  return out;
}

// Prefers the CPUs this process may run on to the machine's total, so a restricted affinity mask
// gives fewer workers. The result is at least 1.
unsigned processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 4;
}

using Step = std::move_only_function<void()>;
using Then = std::move_only_function<void(std::optional<TaskFailure>)>;

// The task boundary: nothing a body throws goes further.
void run_guarded(Step& step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

void call_then(Then& then, std::optional<TaskFailure> failure) noexcept {
  try {
    then(std::move(failure));
  } catch (...) {
  }
}

}  // namespace

std::string TaskFailure::text() const {
  std::string out = "task " + std::to_string(id);
  if (kind == Kind::Cancelled) return out + " was cancelled";
  out += " panicked";
  if (message) out += " with message " + quoted(*message);
  return out;
}

// When both mutexes are needed, shutdown_m is taken before m.
struct Runtime::Impl {
  struct Job {
    TaskId id = 0;
    Step work;
    Then then;
  };

  Options options;
  // Starts at 1, leaving 0 free as spawn's refusal.
  std::atomic<TaskId> next_id{1};

  mutable std::mutex m;
  bool stopping = false;

  // Worker pool.
  std::condition_variable work_cv;
  std::deque<Step> tasks;
  std::vector<std::thread> workers;

  // Blocking pool. Threads that end on their own leave their handle in
  // `finished` for the next spawn or the shutdown to join.
  std::condition_variable blocking_cv;
  std::deque<Job> jobs;
  // Keyed by a number handed to the thread, so it can find its own handle when it ends.
  std::unordered_map<std::uint64_t, std::thread> blocking;
  std::vector<std::thread> finished;
  std::uint64_t next_thread = 0;
  // Threads inside the timed wait, including those notified that have not yet reacquired m.
  unsigned idle = 0;
  unsigned peak = 0;

  std::mutex shutdown_m;
  bool shut_down = false;

  void worker_loop() {
    for (;;) {
      Step step;
      {
        std::unique_lock lk(m);
        work_cv.wait(lk, [&] { return stopping || !tasks.empty(); });
        // Stopping wins over queued steps, so a worker leaves after its current step.
        if (stopping) return;
        step = std::move(tasks.front());
        tasks.pop_front();
      }
      run_guarded(step);
    }
  }

  // Queues a step on the worker pool; once stopping, runs it here so a
  // finished piece of blocking work still reaches its continuation.
  void post_or_run(Step step) {
    {
      std::lock_guard lk(m);
      if (!stopping) {
        tasks.push_back(std::move(step));
        work_cv.notify_one();
        return;
      }
    }
    run_guarded(step);
  }

  void run_job(Job& job) {
    std::optional<TaskFailure> failure;
    try {
      job.work();
    } catch (const std::exception& e) {
      failure = TaskFailure{TaskFailure::Kind::Panicked, job.id, std::string(e.what())};
    } catch (...) {
      failure = TaskFailure{TaskFailure::Kind::Panicked, job.id, std::nullopt};
    }
    // This happens before the continuation is posted, so captured resources are released by the
    // time it runs.
    job.work = nullptr;  // its captures go on the thread that ran it
    post_or_run([then = std::move(job.then), f = std::move(failure)]() mutable { call_then(then, std::move(f)); });
  }

  void blocking_loop(std::uint64_t handle) {
    std::unique_lock lk(m);
    for (;;) {
      // Queued work is checked before the stop flag and before waiting, so a busy thread goes from
      // job to job without counting as idle.
      if (!jobs.empty()) {
        Job job = std::move(jobs.front());
        jobs.pop_front();
        lk.unlock();
        run_job(job);
        // Whatever the job still holds is destroyed before m is taken again.
        job = Job{};
        lk.lock();
        continue;
      }
      if (stopping) break;
      ++idle;
      // On timeout the predicate is tested once more, so a job queued at the last moment is still
      // taken. False means the thread waited in vain and may end.
      const bool woken =
          blocking_cv.wait_for(lk, options.blocking_keep_alive, [&] { return stopping || !jobs.empty(); });
      --idle;
      if (!woken) break;
    }
    // A thread cannot join itself, so it leaves its handle for another to join. When shutdown has
    // already taken the handle, there is no entry and nothing to do.
    if (auto it = blocking.find(handle); it != blocking.end()) {
      finished.push_back(std::move(it->second));
      blocking.erase(it);
    }
  }

  // Under `m`. Starts one more blocking thread; false when the system
  // refuses a thread.
  bool start_blocking_thread() {
    const std::uint64_t handle = next_thread++;
    try {
      // The new thread needs m, held by the caller, before it can do anything, so its map entry
      // exists by the time it looks for it.
      blocking.emplace(handle, std::thread([this, handle] { blocking_loop(handle); }));
    } catch (const std::system_error&) {
      return false;
    }
    peak = std::max(peak, static_cast<unsigned>(blocking.size()));
    return true;
  }
};

Runtime::Runtime(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  // With a cap of 0 no blocking thread could ever start.
  if (impl_->options.blocking_cap == 0) impl_->options.blocking_cap = 1;
  const unsigned n = options.workers ? options.workers : processors();
  impl_->workers.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    impl_->workers.emplace_back([impl = impl_.get()] { impl->worker_loop(); });
  }
}

Runtime::~Runtime() { shutdown(); }

TaskId Runtime::spawn(std::function<void()> body) {
  std::lock_guard lk(impl_->m);
  // An empty body is refused with 0 as well.
  if (impl_->stopping || !body) return 0;
  const TaskId id = impl_->next_id.fetch_add(1);
  impl_->tasks.push_back(std::move(body));
  impl_->work_cv.notify_one();
  return id;
}

TaskId Runtime::spawn_blocking(std::move_only_function<void()> work,
                               std::move_only_function<void(std::optional<TaskFailure>)> then) {
  Impl& s = *impl_;
  const TaskId id = s.next_id.fetch_add(1);
  std::vector<std::thread> reap;
  std::optional<TaskFailure> refused;
  {
    std::lock_guard lk(s.m);
    // Collects threads that ended by themselves; they are joined below, once m is free.
    reap.swap(s.finished);
    if (s.stopping) {
      refused = TaskFailure{TaskFailure::Kind::Cancelled, id, std::nullopt};
    } else {
      s.jobs.push_back(Impl::Job{id, std::move(work), std::move(then)});
      // Compares the whole queue with the idle threads, because idle falls only when a woken
      // thread gets m back. With one idle thread and two quick calls, the second sees 2 > 1 and
      // asks for another thread.
      bool taken = s.jobs.size() <= s.idle;
      if (!taken && s.blocking.size() < s.options.blocking_cap) taken = s.start_blocking_thread();
      // At the cap, or when a thread is refused while others exist, the job stays queued for them.
      // Only with no blocking thread at all is it withdrawn.
      if (!taken && s.blocking.empty()) {
        // No thread can be had and none exists to take the work later.
        Impl::Job job = std::move(s.jobs.back());
        s.jobs.pop_back();
        // The continuation was moved into the job, so it is taken back to report the failure.
        then = std::move(job.then);
        refused = TaskFailure{TaskFailure::Kind::Panicked, id, std::string("no blocking thread could be started")};
      } else {
        s.blocking_cv.notify_one();
      }
    }
  }
  for (std::thread& t : reap) t.join();
  if (refused) {
    work = nullptr;
    // Runs on the calling thread, before spawn_blocking returns the id.
    call_then(then, std::move(refused));
  }
  return id;
}

void Runtime::shutdown() {
  Impl& s = *impl_;
  // Held to the end, so a second caller waits for the first to finish and then returns at once.
  std::lock_guard once(s.shutdown_m);
  if (s.shut_down) return;
  std::deque<Impl::Job> cancelled;
  std::deque<Step> dropped;
  {
    std::lock_guard lk(s.m);
    // Set in the same hold of m that empties the queues, so nothing can be queued after the swap:
    // spawn answers 0, spawn_blocking cancels and post_or_run runs its step inline.
    s.stopping = true;
    cancelled.swap(s.jobs);
    dropped.swap(s.tasks);
  }
  s.work_cv.notify_all();
  s.blocking_cv.notify_all();
  for (Impl::Job& job : cancelled) {
    job.work = nullptr;
    call_then(job.then, TaskFailure{TaskFailure::Kind::Cancelled, job.id, std::nullopt});
  }
  cancelled.clear();
  dropped.clear();
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
  // Blocking threads finish what they run, then end; what they leave behind
  // runs inline (post_or_run) since the workers are gone.
  for (;;) {
    std::vector<std::thread> handles;
    {
      std::lock_guard lk(s.m);
      // The handles are moved out and joined without m, which a blocking thread needs in order to
      // leave its loop.
      for (auto& [_, t] : s.blocking) handles.push_back(std::move(t));
      s.blocking.clear();
      for (std::thread& t : s.finished) handles.push_back(std::move(t));
      s.finished.clear();
    }
    // No blocking thread starts once stopping is set, so the round after the joins finds nothing
    // and ends the loop.
    if (handles.empty()) break;
    for (std::thread& t : handles) t.join();
  }
  s.shut_down = true;
}

Runtime::Stats Runtime::stats() const {
  // One hold of m for the blocking counts makes them belong to the same moment.
  std::lock_guard lk(impl_->m);
  Stats out;
  out.workers = static_cast<unsigned>(impl_->workers.size());
  out.blocking_threads = static_cast<unsigned>(impl_->blocking.size());
  out.blocking_idle = impl_->idle;
  out.blocking_peak = impl_->peak;
  out.blocking_queued = static_cast<unsigned>(impl_->jobs.size());
  return out;
}

}  // namespace lumvex::shell
