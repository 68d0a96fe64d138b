// bench-deps: lumvex_scanner lumvex_library lumvex_platform lumvex_activation_testing
//
// Cold scan (empty cache) and warm rescan (nothing changed) of font folders,
// the same through the library service as the rescan command makes it (the
// library's start-up rescan), and a whole cold-scan process beside one
// fc-query process over the same files.
//
//   scan_bench [--runs N] [--workers N] [--warm-only] [--library-only] [--no-fc-query]
//              [--no-extra-files] [folder...]
//
// Without folders it scans the machine's standard font folders. As in the
// library's plan, every file is also named once more as an extra file (the
// font manager's list of available files names them all) unless
// --no-extra-files is given. The first
// cold scan only warms the page cache and is not counted; every later run is
// a sample (N of each kind, default 9), and each row prints the p50, p95 and
// max of all of them. Peak memory is the process's resident high-water mark
// during the runs (reset before each run where the kernel allows it).
//
// The library rows run what the rescan command runs: the scan plan and the
// file cache's stamps, the scan against them, the merge into the store
// (SQLite in a temporary folder) and the snapshot the page is answered with. A cold one
// starts from an empty store; a warm one from the store the previous scan
// left. The activator lists every file found, as fontconfig does.
//
// Goals, printed beside the figures (p50 against p50):
// - a warm rescan as the library makes it takes at most 15 % of a cold one,
//   both for the scan alone (against the cache's stamps) and through the
//   library service; one stat of every file on one thread (what a rescan
//   costs at least when it stats its files one after another) is printed
//   beside them;
// - a process that makes one cold scan takes at most a tenth of one fc-query
//   process reading the same files (both from starting to exiting).
//
// `--cold-process` makes this program that process: one cold scan, then exit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_faces.h"
#include "lumvex-core/activation/testing/fake_activator.h"
#include "lumvex-core/library/library.h"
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

// A scan against the cache's stamps, as the library makes it.
Run measure_changes(const ScanPlan& plan, const StampCache& stamps, const ScanOptions& options) {
  reset_peak();
  const auto t0 = std::chrono::steady_clock::now();
  auto changes = plan.scan_changes(stamps, options);
  const auto t1 = std::chrono::steady_clock::now();
  if (!changes) {
    std::fprintf(stderr, "scan failed: %s\n", changes.error().display().c_str());
    std::exit(1);
  }
  Run r;
  r.seconds = std::chrono::duration<double>(t1 - t0).count();
  r.peak_kib = status_kib("VmHWM");
  r.files = changes->unchanged.size() + changes->read.size();
  return r;
}

// Every sample of one kind of run.
struct Samples {
  std::vector<Run> runs;

  // The value at quantile q (0..1) of the sorted times, nearest rank.
  double at(double q) const {
    std::vector<double> t;
    for (const Run& r : runs) t.push_back(r.seconds);
    std::ranges::sort(t);
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(t.size())));
    return t[std::clamp<std::size_t>(rank, 1, t.size()) - 1];
  }
  double p50() const { return at(0.50); }
  double p95() const { return at(0.95); }
  double max() const { return at(1.0); }
  long peak_kib() const {
    long peak = 0;
    for (const Run& r : runs) peak = std::max(peak, r.peak_kib);
    return peak;
  }
};

void print_header() {
  std::printf("%-24s %7s %7s %8s %10s %10s %10s %9s\n", "", "files", "faces", "samples", "p50 ms", "p95 ms", "max ms",
              "peak MiB");
}

void print(const char* label, const Samples& s) {
  const Run& r = s.runs.front();
  std::printf("%-24s %7zu %7zu %8zu %10.3f %10.3f %10.3f %9.1f\n", label, r.files, r.faces, s.runs.size(),
              s.p50() * 1e3, s.p95() * 1e3, s.max() * 1e3, static_cast<double>(s.peak_kib()) / 1024.0);
}

void verdict(const char* what, double ratio, double goal) {
  std::printf("%-40s %6.1f %%   goal <= %.0f %%   %s\n", what, 100.0 * ratio, 100.0 * goal,
              ratio <= goal ? "met" : "NOT MET");
}

// A fresh folder under the temporary folder, removed with everything in it.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "lumvex-scan-bench-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  fs::path operator/(std::string_view name) const { return path / name; }
};

// A library over its own store in a temporary folder, scanning the plan's
// roots with the plan's face system; its activator lists `available`.
struct BenchLibrary {
  TempFolder dir;
  std::optional<lumvex::library::Library> library;

  BenchLibrary(const ScanPlan& plan, const lumvex::activation::PathSet& available) {
    auto db = lumvex::db::LibraryDb::open(dir / "library.sqlite");
    if (!db) {
      std::fprintf(stderr, "store failed: %s\n", db.error().display().c_str());
      std::exit(1);
    }
    lumvex::library::Environment env;
    env.default_dirs = plan.roots;
    env.faces = plan.system;
    auto activator = std::make_unique<lumvex::activation::testkit::FakeActivator>();
    activator->set_available(available);
    auto lib = lumvex::library::Library::with_parts(std::move(*db), std::move(activator), dir.path, std::move(env));
    if (!lib) {
      std::fprintf(stderr, "library failed: %s\n", lib.error().display().c_str());
      std::exit(1);
    }
    library.emplace(std::move(*lib));
  }

  // One rescan as the rescan command makes it; the scanned files are counted
  // from the snapshot's faces.
  Run rescan(const ScanOptions& options) {
    lumvex::library::Library& lib = *library;
    reset_peak();
    const auto t0 = std::chrono::steady_clock::now();
    auto plan = lib.scan_plan();
    if (!plan) die("scan plan", plan.error());
    const lumvex::scanner::StampCache stamps = lib.scan_stamps();
    auto scanned = plan->scan_changes(stamps, options);
    if (!scanned) die("scan", scanned.error());
    const std::size_t files = scanned->unchanged.size() + scanned->read.size();
    if (auto applied = lib.apply_scan(std::move(*scanned)); !applied) die("merge", applied.error());
    auto snapshot = lib.snapshot();
    if (!snapshot) die("snapshot", snapshot.error());
    const auto t1 = std::chrono::steady_clock::now();
    Run r;
    r.seconds = std::chrono::duration<double>(t1 - t0).count();
    r.peak_kib = status_kib("VmHWM");
    r.files = files;
    r.faces = snapshot->fonts.size();
    return r;
  }

  [[noreturn]] static void die(const char* what, const lumvex::CoreError& e) {
    std::fprintf(stderr, "%s failed: %s\n", what, e.display().c_str());
    std::exit(1);
  }
};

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
  bool warm_only = false;     // for profiling the rescan alone
  bool library_only = false;  // for profiling the library's warm rescan alone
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
    } else if (arg == "--library-only") {
      library_only = true;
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

  Samples cold, warm, handed, stamped, library_cold, library_warm;
  const StampCache stamps = stamps_of(cache);
  if (warm_only) {
    for (int i = 0; i < runs; ++i) {
      FileCache copy = cache;
      handed.runs.push_back(measure([&] { return scan_or_die(plan.scan(std::move(copy), options)); }));
    }
    print_header();
    print("warm rescan (handed)", handed);
    return 0;
  }
  lumvex::activation::PathSet available;
  for (const ScannedFile& f : first.scanned_files) available.insert(f.path);
  if (library_only) {
    BenchLibrary lib(plan, available);
    (void)lib.rescan(options);
    for (int i = 0; i < runs; ++i) library_warm.runs.push_back(lib.rescan(options));
    print_header();
    print("library rescan (warm)", library_warm);
    return 0;
  }
  // One stat of every file found on one thread, nothing else: the least a
  // rescan that stats its files one after another costs.
  auto stat_floor = [&] {
    reset_peak();
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t regular = 0;
    for (const ScannedFile& f : first.scanned_files) {
      struct stat st {};
      if (::stat(f.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++regular;
    }
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_kib = status_kib("VmHWM");
    r.files = regular;
    return r;
  };
  Samples floor;
  // Interleaved, so that a change in the machine's load touches all alike.
  BenchLibrary warm_library(plan, available);
  (void)warm_library.rescan(options);
  for (int i = 0; i < runs; ++i) {
    floor.runs.push_back(stat_floor());
    cold.runs.push_back(measure([&] { return scan_or_die(plan.scan(FileCache{}, options)); }));
    warm.runs.push_back(measure([&] { return scan_or_die(plan.scan(cache, options)); }));
    FileCache copy = cache;  // the library hands the scan a copy of its cache
    handed.runs.push_back(measure([&] { return scan_or_die(plan.scan(std::move(copy), options)); }));
    stamped.runs.push_back(measure_changes(plan, stamps, options));
    {
      BenchLibrary fresh(plan, available);
      library_cold.runs.push_back(fresh.rescan(options));
    }
    library_warm.runs.push_back(warm_library.rescan(options));
  }

  print_header();
  print("one stat per file", floor);
  print("cold scan", cold);
  print("warm rescan (copied)", warm);
  print("warm rescan (handed)", handed);
  print("warm rescan (stamps)", stamped);
  print("library rescan (cold)", library_cold);
  print("library rescan (warm)", library_warm);
  std::printf("%-40s %6.1f %%   (one thread)\n", "one stat per file / cold scan", 100.0 * floor.p50() / cold.p50());
  verdict("warm rescan (stamps) / cold scan", stamped.p50() / cold.p50(), kWarmGoal);
  std::printf("%-40s %6.1f %%\n", "warm rescan (handed) / cold scan", 100.0 * handed.p50() / cold.p50());
  verdict("library rescan: warm / cold", library_warm.p50() / library_cold.p50(), kWarmGoal);
  std::printf("%-40s %6.1f %%   (the cache copied in the scan)\n", "warm rescan (copied) / cold scan",
              100.0 * warm.p50() / cold.p50());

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
  Samples query_s, self_s;
  for (int i = 0; i < runs; ++i) {
    const double q = run_process(query);
    const double s = run_process(self);
    if (q < 0 || s < 0) {
      std::printf("fc-query comparison skipped: %s could not be run\n", q < 0 ? "fc-query" : "the cold-scan process");
      return 0;
    }
    const std::size_t n = first.scanned_files.size();
    query_s.runs.push_back(Run{q, 0, n, 0});
    self_s.runs.push_back(Run{s, 0, n, 0});
  }
  print_header();
  print("fc-query process", query_s);
  print("cold-scan process", self_s);
  const double q = query_s.p50(), s = self_s.p50();
  verdict("cold-scan process / fc-query", s / q, kProcessGoal);
  return 0;
}
