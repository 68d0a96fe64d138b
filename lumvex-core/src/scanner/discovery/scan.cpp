#include "lumvex-core/scanner/discovery/scan.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "lumvex-core/scanner/faces/face_reader.h"

namespace lumvex::scanner {

namespace fs = std::filesystem;
using models::FontSource;

namespace {

// Reads the jobs, the largest files first: they take longest, and started
// last they would keep every other worker waiting at the end.
Result<std::vector<ScannedFile>> read_jobs(const ScanPlan& plan, std::vector<ParseJob> jobs,
                                           const ScanOptions& options) {
  if (jobs.empty()) return std::vector<ScannedFile>{};
  std::ranges::stable_sort(jobs, std::ranges::greater{}, [](const ParseJob& j) { return j.stamp.size; });
  return parse_parallel(std::move(jobs), options, plan.system);
}

// Copies a cached file out of a cache the caller keeps, or moves it out of
// one handed over.
template <class Cache>
Result<ScanOutput> scan_with(const ScanPlan& plan, Cache&& previous, const ScanOptions& options) {
  std::vector<detail::FoundFile> candidates = detail::discover(plan, options.processors);
  ScanOutput out;
  out.scanned_files.reserve(candidates.size());
  std::vector<ParseJob> jobs;

  // Discovery stamped every file with the one stat that also told it is a
  // regular file; what had no stamp was never listed.
  for (detail::FoundFile& c : candidates) {
    const FileStamp& stamp = c.stamp;
    const auto it = previous.find(std::string_view(c.path));
    if (it != previous.end()) {
      auto& cached = it->second;
      const bool same_source = cached.fonts.empty() || cached.fonts.front().source == c.source;
      if (cached.stamp == stamp && same_source) {
        if constexpr (std::is_const_v<std::remove_reference_t<Cache>>) {
          out.scanned_files.push_back(cached);
        } else {
          // Moved where it stands: discovery lists no path twice, so the
          // entry is not met again, and the cache handed over is the scan's
          // to leave behind.
          out.scanned_files.push_back(std::move(cached));
        }
        continue;
      }
    }
    jobs.push_back(ParseJob{fs::path(std::move(c.path)), c.source, stamp});
  }

  auto parsed = read_jobs(plan, std::move(jobs), options);
  if (!parsed) return fail(std::move(parsed.error()));
  std::ranges::move(*parsed, std::back_inserter(out.scanned_files));
  return out;
}

}  // namespace

StampCache stamps_of(const FileCache& cache) {
  StampCache stamps;
  stamps.reserve(cache.size());
  for (const auto& [key, file] : cache) {
    std::optional<FontSource> source;
    if (!file.fonts.empty()) source = file.fonts.front().source;
    stamps.emplace(key, CachedStamp{file.stamp, source});
  }
  return stamps;
}

Result<ScanChanges> ScanPlan::scan_changes(const StampCache& previous, const ScanOptions& options) const {
  // Compared where each file is stamped (the cache is only read there).
  std::vector<detail::FoundFile> candidates =
      detail::discover(*this, options.processors, [&previous](const detail::FoundFile& c) {
        const auto it = previous.find(std::string_view(c.path));
        return it != previous.end() && it->second.stamp == c.stamp &&
               (!it->second.source || *it->second.source == c.source);
      });
  ScanChanges out;
  out.unchanged.reserve(candidates.size());
  std::vector<ParseJob> jobs;
  for (detail::FoundFile& c : candidates) {
    if (c.unchanged) {
      out.unchanged.push_back(std::move(c.path));
      continue;
    }
    jobs.push_back(ParseJob{fs::path(std::move(c.path)), c.source, c.stamp});
  }
  auto parsed = read_jobs(*this, std::move(jobs), options);
  if (!parsed) return fail(std::move(parsed.error()));
  out.read = std::move(*parsed);
  return out;
}

Result<ScanOutput> ScanPlan::scan(const FileCache& previous, const ScanOptions& options) const {
  return scan_with(*this, previous, options);
}

Result<ScanOutput> ScanPlan::scan(FileCache&& previous, const ScanOptions& options) const {
  return scan_with(*this, std::move(previous), options);
}

std::optional<unsigned> available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  if (n > 0) return n;
  return std::nullopt;
}

unsigned worker_count(std::size_t jobs, std::optional<unsigned> processors) {
  const unsigned procs = processors && *processors > 0 ? *processors : 4u;
  return static_cast<unsigned>(std::min<std::size_t>(jobs, procs));
}

unsigned stamp_worker_count(std::size_t files, std::optional<unsigned> processors) {
  const std::size_t wanted = std::max<std::size_t>(1, (files + kStampFilesPerWorker - 1) / kStampFilesPerWorker);
  return std::max(1u, worker_count(wanted, processors));
}

void for_each_chunk(std::size_t n, std::size_t chunk, unsigned workers,
                    const std::function<void(std::size_t, std::size_t)>& fn) {
  chunk = std::max<std::size_t>(chunk, 1);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure_lock;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      while (!failed.load(std::memory_order_relaxed)) {
        // Claimed one range at a time: `next` may pass n by up to one
        // chunk per thread, far from overflowing.
        const std::size_t begin = next.fetch_add(chunk);
        if (begin >= n) return;
        fn(begin, std::min(n, begin + chunk));
      }
    } catch (...) {
      const std::lock_guard hold(failure_lock);
      if (!failure) failure = std::current_exception();
      failed.store(true);
    }
  };
  {
    std::vector<std::jthread> threads;
    const std::size_t ranges = n / chunk + (n % chunk != 0 ? 1 : 0);
    const std::size_t started = std::min<std::size_t>(workers, ranges);
    if (started > 1) threads.reserve(started - 1);
    for (std::size_t i = 1; i < started; ++i) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // the threads started and this one share the rest
      }
    }
    work();
  }  // every thread is joined here
  if (failure) std::rethrow_exception(failure);
}

Result<std::vector<ScannedFile>> parse_parallel(std::vector<ParseJob> jobs, const ScanOptions& options,
                                                const FaceSystem& system) {
  const std::size_t n = jobs.size();
  std::vector<ScannedFile> results;
  if (n == 0) return results;
  results.reserve(n);

  ScanMemory own_memory(kScanMemory);
  ScanMemory* memory = options.memory != nullptr ? options.memory : &own_memory;
  const ParseFn parse = options.parse ? options.parse : [&system, memory](const fs::path& path, FontSource source) {
    return parse_font_file(path, source, system, memory);
  };
  const unsigned workers = worker_count(n, options.processors ? options.processors : available_processors());

  std::mutex results_lock;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failure_lock;
  std::optional<CoreError> failure;
  auto record_failure = [&](CoreError e) {
    const std::lock_guard hold(failure_lock);
    if (!failure) failure = std::move(e);
    failed.store(true);
  };

  // Workers start reading once all of them have started: a thread starts
  // far more slowly while others already fault in memory of their own (all
  // wait in turn on the process's memory map), which spread the starts of a
  // cold scan's workers over most of its time.
  std::atomic<bool> all_started{false};
  auto work = [&] {
    all_started.wait(false);
    std::size_t index = n;
    try {
      while (!failed.load(std::memory_order_relaxed)) {
        index = next.fetch_add(1);
        if (index >= n) return;
        // Every index goes to exactly one worker, so its job may be taken apart.
        ParseJob& job = jobs[index];
        auto faces = parse(job.path, job.source);
        ScannedFile file{std::move(job.path), {}, job.stamp};
        if (faces) file.fonts = std::move(*faces);
        const std::lock_guard hold(results_lock);
        results.push_back(std::move(file));
      }
    } catch (const std::exception& e) {
      const fs::path path = index < n ? jobs[index].path : fs::path();
      record_failure(CoreError::font_parse(path, std::string("the reader failed unexpectedly: ") + e.what()));
    } catch (...) {
      const fs::path path = index < n ? jobs[index].path : fs::path();
      record_failure(CoreError::font_parse(path, "the reader failed unexpectedly"));
    }
  };

  {
    std::vector<std::jthread> threads;
    // Opens the start before the workers are joined, however this block is
    // left.
    struct OpenStart {
      std::atomic<bool>& started;
      ~OpenStart() {
        started = true;
        started.notify_all();
      }
    } open_start{all_started};
    threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error& e) {
        IoError io = IoError::from_errno(e.code().value());
        io.message = "could not start a scan worker: " + io.message;
        record_failure(CoreError::io(fs::path(), std::move(io)));
        break;
      }
    }
  }  // the start opens, then every worker is joined here

  if (failure) return fail(std::move(*failure));
  return results;
}

}  // namespace lumvex::scanner
