// bench-deps: lumvex_library lumvex_activation_testing
//
// The library service over a large face list: opening (load the file cache
// and rebuild the sorted face list), a rebuild alone, switching a block of
// faces off, and merging a scan result of the same files.
//
//   library_bench [--files N] [--faces F] [--runs R]
//
// Defaults: 10000 files of 2 faces each, median of 5 runs. The store lives in
// a fresh temporary folder that is removed at the end; the activator is an
// in-memory one, so no system font setting is touched.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_faces.h"
#include "lumvex-core/activation/testing/fake_activator.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace {

using namespace lumvex;
namespace fs = std::filesystem;

double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 10000;
  std::uint32_t faces = 2;
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--files") files = std::strtoull(argv[i + 1], nullptr, 10);
    if (flag == "--faces") faces = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }

  const lumvex::testkit::TempDir tmp("lumvex-library-bench");
  const fs::path& dir = tmp.path();
  const auto list = bench::make_files(files, faces, "/fonts");
  // Every file is available; deactivate takes it out, activate puts it back.
  activation::PathSet available;
  for (const auto& f : list) available.insert(f.path);

  int status = 0;
  {
    auto db = db::LibraryDb::open(dir / "library.sqlite");
    if (!db || !db->replace_file_cache(list)) {
      std::fprintf(stderr, "store setup failed\n");
      status = 1;
    }
  }
  const auto open = [&] {
    auto db = db::LibraryDb::open(dir / "library.sqlite");
    auto activator = std::make_unique<activation::testkit::FakeActivator>();
    activator->set_available(available);
    return library::Library::with_parts(std::move(*db), std::move(activator), dir, library::Environment{});
  };
  if (status == 0) {
    auto lib = open();
    if (!lib) {
      std::fprintf(stderr, "open failed: %s\n", lib.error().display().c_str());
      status = 1;
    } else {
      std::vector<Uuid> block;
      for (std::size_t i = 0; i < lib->fonts().size() && block.size() < 1000; i += 7)
        block.push_back(lib->fonts()[i].id);

      const double open_ms = median_ms(runs, [&] { (void)open(); });
      const double rebuild_ms = median_ms(runs, [&] { (void)lib->rebuild_fonts(); });
      const double toggle_ms = median_ms(runs, [&] {
        (void)lib->set_active(block, false);
        (void)lib->set_active(block, true);
      });
      const double merge_ms = median_ms(runs, [&] {
        (void)lib->scan_plan();
        (void)lib->apply_scan(list);
      });
      std::printf("faces %zu (files %zu x %u), median of %d runs\n", lib->fonts().size(), files, faces, runs);
      std::printf("open (load cache + rebuild)  %9.2f ms\n", open_ms);
      std::printf("rebuild                      %9.2f ms\n", rebuild_ms);
      std::printf("set_active off+on, %4zu ids   %9.2f ms\n", block.size(), toggle_ms);
      std::printf("scan plan + apply_scan       %9.2f ms\n", merge_ms);
    }
  }
  return status;
}
