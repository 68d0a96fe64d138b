// bench-deps: lumvex_scanner_faces lumvex_platform
//
// Reading every face of a folder of fonts: faces per second and peak memory.
//
//   face_bench [folder] [--threads N] [--reads N] [--passes N]
//
// The folder (default /usr/share/fonts) is walked once for regular files;
// each pass then reads `--reads` files (default: at least 2,000, cycling
// through the list when the folder holds fewer) with parse_font_file on N
// threads (default: every processor), as a scan does. Every pass is a
// sample: the p50, p95 and max of their times are reported (faces per second
// at the p50), with the peak resident memory of the whole run (getrusage),
// and one pass's read calls and bytes per file and the most any one file
// held.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lumvex-core/scanner/faces/face_reader.h"
#include "lumvex-core/scanner/faces/face_reader_internal.h"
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

// What reading each file once costs: read calls, bytes read, memory held.
void print_costs(const std::vector<fs::path>& files) {
  namespace sc = lumvex::scanner;
  std::uint64_t reads = 0, bytes = 0, most_held = 0;
  fs::path most_held_by;
  for (const fs::path& path : files) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::error_code ec;
    sc::sfnt::FileSource source(fd, fs::file_size(path, ec));
    sc::FileAllowance allowance(sc::detail::work_budget(source.size()), sc::detail::kFileMemoryLimit);
    sc::detail::ReadStats stats;
    (void)sc::detail::read_faces_from(source, path, FontSource::Local, source.size(), allowance, &stats);
    ::close(fd);
    reads += stats.reads;
    bytes += stats.bytes_read;
    if (allowance.peak_held() > most_held) {
      most_held = allowance.peak_held();
      most_held_by = path;
    }
  }
  const double n = static_cast<double>(files.size());
  std::printf("per file: %.2f reads, %.1f KiB read; most held by one file %.1f KiB (%s)\n",
              static_cast<double>(reads) / n, static_cast<double>(bytes) / 1024.0 / n,
              static_cast<double>(most_held) / 1024.0, most_held_by.filename().c_str());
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
  std::vector<Pass> all;
  for (int p = 0; p < passes; ++p) all.push_back(run_pass(files, reads, threads));
  std::ranges::sort(all, {}, &Pass::seconds);
  // Nearest rank over every pass.
  auto at = [&](double q) -> const Pass& {
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(all.size())));
    return all[std::clamp<std::size_t>(rank, 1, all.size()) - 1];
  };
  const Pass& p50 = at(0.50);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("folder %s: %zu files, %zu reads per pass on %u threads\n", folder.c_str(), files.size(), reads, threads);
  std::printf("%d passes: p50 %.4f s, p95 %.4f s, max %.4f s; %zu faces (%zu files failed)\n", passes, p50.seconds,
              at(0.95).seconds, at(1.0).seconds, p50.faces, p50.failures);
  std::printf("at the p50: %.0f faces/s, %.0f files/s; peak memory %.1f MiB\n",
              static_cast<double>(p50.faces) / p50.seconds, static_cast<double>(reads) / p50.seconds,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  print_costs(files);
  return 0;
}
