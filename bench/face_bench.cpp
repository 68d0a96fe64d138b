// bench-deps: lumvex_scanner_faces lumvex_platform
//
// Reading every face of a folder of fonts: faces per second and peak memory.
//
//   face_bench [folder] [--threads N] [--reads N] [--passes N]
//
// The folder (default /usr/share/fonts) is walked once for regular files;
// each pass then reads `--reads` files (default: at least 2,000, cycling
// through the list when the folder holds fewer) with parse_font_file on N
// threads (default: every processor), as a scan does. The best pass is
// reported, with the peak resident memory of the whole run (getrusage).

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lumvex-core/scanner/faces/face_reader.h"
#include "platform/linux/freetype_faces.h"

namespace {

namespace fs = std::filesystem;
using lumvex::models::FontSource;

struct Pass {
  double seconds = 0;
  std::size_t faces = 0;
  std::size_t failures = 0;
};

Pass run_pass(const std::vector<fs::path>& files, std::size_t reads, unsigned threads) {
  static const lumvex::scanner::FaceSystem system = lumvex::platform::face_system();
  std::atomic<std::size_t> next{0}, faces{0}, failures{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::jthread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      std::size_t my_faces = 0, my_failures = 0;
      for (std::size_t i = next++; i < reads; i = next++) {
        const auto r = lumvex::scanner::parse_font_file(files[i % files.size()], FontSource::Local, system);
        if (r)
          my_faces += r->size();
        else
          ++my_failures;
      }
      faces += my_faces;
      failures += my_failures;
    });
  }
  workers.clear();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return Pass{took.count(), faces.load(), failures.load()};
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = "/usr/share/fonts";
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::size_t reads = 0;
  int passes = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--threads" && i + 1 < argc) {
      threads = static_cast<unsigned>(std::max(1L, std::strtol(argv[++i], nullptr, 10)));
    } else if (a == "--reads" && i + 1 < argc) {
      reads = static_cast<std::size_t>(std::max(1L, std::strtol(argv[++i], nullptr, 10)));
    } else if (a == "--passes" && i + 1 < argc) {
      passes = static_cast<int>(std::max(1L, std::strtol(argv[++i], nullptr, 10)));
    } else {
      folder = a;
    }
  }

  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (files.empty()) {
    std::fprintf(stderr, "no files under %s\n", folder.c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());
  if (reads == 0) reads = std::max<std::size_t>(2000, files.size());

  run_pass(files, files.size(), threads);  // warm the page cache
  Pass best;
  best.seconds = 1e300;
  for (int p = 0; p < passes; ++p) {
    const Pass pass = run_pass(files, reads, threads);
    if (pass.seconds < best.seconds) best = pass;
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("folder %s: %zu files, %zu reads per pass on %u threads\n", folder.c_str(), files.size(), reads, threads);
  std::printf("best of %d passes: %.4f s, %zu faces (%zu files failed)\n", passes, best.seconds, best.faces,
              best.failures);
  std::printf("%.0f faces/s, %.0f files/s, peak memory %.1f MiB\n", static_cast<double>(best.faces) / best.seconds,
              static_cast<double>(reads) / best.seconds, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
