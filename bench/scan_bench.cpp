// bench-deps: lumvex_scanner lumvex_platform
//
// Cold scan (empty cache) and warm rescan (nothing changed) of font folders,
// and a whole cold-scan process beside one fc-query process over the same
// files.
//
//   scan_bench [--runs N] [--workers N] [--warm-only] [--no-fc-query]
//              [--no-extra-files] [folder...]
//
// Without folders it scans the machine's standard font folders. As in the
// library's plan, every file is also named once more as an extra file (the
// font manager's list of available files names them all) unless
// --no-extra-files is given. The first
// cold scan only warms the page cache and is not counted; each figure is the
// median of N runs (default 9). Peak memory is the process's resident
// high-water mark during the run (reset before each run where the kernel
// allows it).
//
// Goals, printed beside the figures:
// - a warm rescan as the library makes it (the cached records handed over)
//   takes at most 15 % of a cold scan;
// - a process that makes one cold scan takes at most a tenth of one fc-query
//   process reading the same files (both from starting to exiting).
//
// `--cold-process` makes this program that process: one cold scan, then exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lumvex-core/scanner/discovery/discovery.h"
#include "lumvex-core/scanner/discovery/scan.h"
#include "platform/linux/system_fonts.h"

extern char** environ;

namespace {

using namespace lumvex::scanner;
namespace fs = std::filesystem;

constexpr double kWarmGoal = 0.15;     // of a cold scan
constexpr double kProcessGoal = 0.10;  // of an fc-query process

// Resident set size figures of this process in KiB, from /proc/self/status.
long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

// Resets the high-water mark to the current resident size; false when the
// kernel does not allow it (then the peak is the whole process's).
bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  std::size_t files = 0;
  std::size_t faces = 0;
};

template <class F>
Run measure(F&& scan_once) {
  reset_peak();
  const auto t0 = std::chrono::steady_clock::now();
  const ScanOutput out = scan_once();
  const auto t1 = std::chrono::steady_clock::now();
  Run r;
  r.seconds = std::chrono::duration<double>(t1 - t0).count();
  r.peak_kib = status_kib("VmHWM");
  r.files = out.scanned_files.size();
  for (const ScannedFile& f : out.scanned_files) r.faces += f.fonts.size();
  return r;
}

Run median(std::vector<Run> runs) {
  std::ranges::sort(runs, {}, &Run::seconds);
  Run m = runs[runs.size() / 2];
  for (const Run& r : runs) m.peak_kib = std::max(m.peak_kib, r.peak_kib);
  return m;
}

double best(const std::vector<Run>& runs) { return std::ranges::min(runs, {}, &Run::seconds).seconds; }

double median(std::vector<double> v) {
  std::ranges::sort(v);
  return v[v.size() / 2];
}

void print(const char* label, const Run& r) {
  std::printf("%-22s %7zu files %7zu faces %10.3f ms %12.0f files/s  peak RSS %7.1f MiB\n", label, r.files, r.faces,
              r.seconds * 1e3, r.seconds > 0 ? static_cast<double>(r.files) / r.seconds : 0.0,
              static_cast<double>(r.peak_kib) / 1024.0);
}

void verdict(const char* what, double ratio, double goal) {
  std::printf("%-34s %6.1f %%   goal <= %.0f %%   %s\n", what, 100.0 * ratio, 100.0 * goal,
              ratio <= goal ? "met" : "NOT MET");
}

// Runs the program with its output thrown away; the wall time from starting
// it to its exit, or a negative value when it could not be run or failed.
double run_process(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  bool warm_only = false;  // for profiling the rescan alone
  bool cold_process = false;
  bool fc_query = true;
  bool extra_files = true;
  ScanOptions options;  // --workers N: at most N reading threads
  ScanPlan plan;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--warm-only") {
      warm_only = true;
    } else if (arg == "--cold-process") {
      cold_process = true;
    } else if (arg == "--no-fc-query") {
      fc_query = false;
    } else if (arg == "--no-extra-files") {
      extra_files = false;
    } else if (arg == "--workers" && i + 1 < argc) {
      options.processors = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else {
      folders.push_back(arg);
      plan.roots.push_back(FontFolder{fs::path(arg), lumvex::models::FontSource::Local});
    }
  }
  if (plan.roots.empty()) plan.roots = lumvex::platform::standard_font_folders();
  plan.system = lumvex::platform::face_system();

  auto scan_or_die = [](lumvex::Result<ScanOutput> r) {
    if (!r) {
      std::fprintf(stderr, "scan failed: %s\n", r.error().display().c_str());
      std::exit(1);
    }
    return std::move(*r);
  };
  if (cold_process) {
    const ScanOutput out = scan_or_die(plan.scan(FileCache{}, options));
    // The records are the scan's result, kept to the end as the library
    // keeps them; the system takes them back with the process.
    std::_Exit(out.scanned_files.empty() ? 1 : 0);
  }

  for (const FontFolder& f : plan.roots) std::printf("root %s\n", f.path.c_str());
  const long baseline = status_kib("VmRSS");
  std::printf("processors %u, baseline RSS %.1f MiB, peak reset %s\n", available_processors().value_or(0),
              static_cast<double>(baseline) / 1024.0, reset_peak() ? "yes" : "no (whole-process peak)");

  const ScanOutput first = scan_or_die(plan.scan(FileCache{}, options));  // warms the page cache
  if (extra_files) {
    for (const ScannedFile& f : first.scanned_files) plan.extra_files.push_back(f.path);
  }
  std::printf("%zu extra files\n", plan.extra_files.size());
  FileCache cache;
  for (const ScannedFile& f : first.scanned_files) cache.emplace(f.path, f);

  std::vector<Run> cold, warm, handed;
  if (warm_only) {
    for (int i = 0; i < runs; ++i) {
      FileCache copy = cache;
      handed.push_back(measure([&] { return scan_or_die(plan.scan(std::move(copy), options)); }));
    }
    print("warm rescan (handed)", median(handed));
    return 0;
  }
  // Interleaved, so that a change in the machine's load touches all alike.
  for (int i = 0; i < runs; ++i) {
    cold.push_back(measure([&] { return scan_or_die(plan.scan(FileCache{}, options)); }));
    warm.push_back(measure([&] { return scan_or_die(plan.scan(cache, options)); }));
    FileCache copy = cache;  // the library hands the scan a copy of its cache
    handed.push_back(measure([&] { return scan_or_die(plan.scan(std::move(copy), options)); }));
  }

  const Run c = median(cold), w = median(warm), h = median(handed);
  print("cold scan", c);
  print("warm rescan (copied)", w);
  print("warm rescan (handed)", h);
  verdict("warm rescan (handed) / cold scan", h.seconds / c.seconds, kWarmGoal);
  std::printf("best runs: cold %.3f ms, warm (handed) %.3f ms: %.1f %%\n", best(cold) * 1e3, best(handed) * 1e3,
              100.0 * best(handed) / best(cold));
  std::printf("%-34s %6.1f %%   (the cache copied in the scan)\n", "warm rescan (copied) / cold scan",
              100.0 * w.seconds / c.seconds);

  if (!fc_query) return 0;
  // One process each way over the files the scan finds, alternately.
  std::vector<std::string> query{"fc-query"};
  for (const ScannedFile& f : first.scanned_files) query.push_back(f.path.native());
  std::vector<std::string> self{fs::read_symlink("/proc/self/exe").native(), "--cold-process"};
  if (options.processors) {
    self.push_back("--workers");
    self.push_back(std::to_string(*options.processors));
  }
  self.insert(self.end(), folders.begin(), folders.end());
  std::vector<double> query_s, self_s;
  for (int i = 0; i < runs; ++i) {
    const double q = run_process(query);
    const double s = run_process(self);
    if (q < 0 || s < 0) {
      std::printf("fc-query comparison skipped: %s could not be run\n", q < 0 ? "fc-query" : "the cold-scan process");
      return 0;
    }
    query_s.push_back(q);
    self_s.push_back(s);
  }
  const double q = median(query_s), s = median(self_s);
  std::printf("fc-query process        %7zu files %10.3f ms\n", first.scanned_files.size(), q * 1e3);
  std::printf("cold-scan process       %7zu files %10.3f ms\n", first.scanned_files.size(), s * 1e3);
  verdict("cold-scan process / fc-query", s / q, kProcessGoal);
  return 0;
}
