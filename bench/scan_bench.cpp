// bench-deps: lumvex_scanner lumvex_platform
//
// Cold scan (empty cache) and warm rescan (nothing changed) of font folders.
//
//   scan_bench [--runs N] [--warm-only] [folder...]
//
// Without folders it scans the machine's standard font folders. The first
// cold scan only warms the page cache and is not counted; each figure is the
// median of N runs (default 5). Peak memory is the process's resident high-water
// mark during the run (reset before each run where the kernel allows it).
#include <sys/resource.h>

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

namespace {

using namespace lumvex::scanner;
namespace fs = std::filesystem;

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

void print(const char* label, const Run& r) {
  std::printf("%-22s %7zu files %7zu faces %10.3f ms %12.0f files/s  peak RSS %7.1f MiB\n", label, r.files, r.faces,
              r.seconds * 1e3, r.seconds > 0 ? static_cast<double>(r.files) / r.seconds : 0.0,
              static_cast<double>(r.peak_kib) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool warm_only = false;  // for profiling the rescan alone
  ScanPlan plan;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--warm-only") {
      warm_only = true;
    } else {
      plan.roots.push_back(FontFolder{fs::path(arg), lumvex::models::FontSource::Local});
    }
  }
  if (plan.roots.empty()) plan.roots = lumvex::platform::standard_font_folders();
  plan.system = lumvex::platform::face_system();
  for (const FontFolder& f : plan.roots) std::printf("root %s\n", f.path.c_str());

  auto scan_or_die = [](lumvex::Result<ScanOutput> r) {
    if (!r) {
      std::fprintf(stderr, "scan failed: %s\n", r.error().display().c_str());
      std::exit(1);
    }
    return std::move(*r);
  };

  const long baseline = status_kib("VmRSS");
  std::printf("processors %u, baseline RSS %.1f MiB, peak reset %s\n", available_processors().value_or(0),
              static_cast<double>(baseline) / 1024.0, reset_peak() ? "yes" : "no (whole-process peak)");

  const ScanOutput first = scan_or_die(plan.scan(FileCache{}));  // warms the page cache
  FileCache cache;
  for (const ScannedFile& f : first.scanned_files) cache.emplace(f.path, f);

  std::vector<Run> cold, warm, handed;
  if (warm_only) {
    for (int i = 0; i < runs; ++i) warm.push_back(measure([&] { return scan_or_die(plan.scan(cache)); }));
    print("warm rescan (copy)", median(warm));
    return 0;
  }
  for (int i = 0; i < runs; ++i) cold.push_back(measure([&] { return scan_or_die(plan.scan(FileCache{})); }));
  for (int i = 0; i < runs; ++i) warm.push_back(measure([&] { return scan_or_die(plan.scan(cache)); }));
  for (int i = 0; i < runs; ++i) {
    FileCache copy = cache;  // the library hands the scan a copy of its cache
    handed.push_back(measure([&] { return scan_or_die(plan.scan(std::move(copy))); }));
  }

  const Run c = median(cold), w = median(warm), h = median(handed);
  print("cold scan", c);
  print("warm rescan (copy)", w);
  print("warm rescan (handed)", h);
  std::printf("warm/cold: %.2f%% (copy), %.2f%% (handed)\n", 100.0 * w.seconds / c.seconds,
              100.0 * h.seconds / c.seconds);
  return 0;
}
