// bench-deps: lumvex_db lumvex_base_testing
//
// The library store's file cache: replacing it whole (one transaction, as a
// rescan does), loading it (as the library does at start) and adding a small
// batch (as an installed family does).
//
//   store_bench [--files N] [--faces F] [--runs R]
//
// Defaults: 5000 files of 3 faces each, median of 5 runs. The database lives
// in a fresh temporary folder that is removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lumvex-core/db/library_db.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace {

using namespace lumvex;
namespace fs = std::filesystem;

// Builds the same list on each call with the same arguments, so every timed run stores identical
// data. Eight files share one family: file 17 has i / 8 = 2 and becomes root/family-2/face-17.otf,
// with a stamp size of 40017.
std::vector<scanner::ScannedFile> make_files(std::size_t files, std::uint32_t faces, const std::string& root) {
  std::vector<scanner::ScannedFile> out;
  out.reserve(files);
  for (std::size_t i = 0; i < files; ++i) {
    scanner::ScannedFile f;
    f.path = root + "/family-" + std::to_string(i / 8) + "/face-" + std::to_string(i) + ".otf";
    f.stamp = scanner::FileStamp{static_cast<std::int64_t>(1'700'000'000'000'000'000 + i), 40'000 + i};
    for (std::uint32_t k = 0; k < faces; ++k) {
      models::Font font;
      // The id comes from the file path and the face index, because the faces of one file share
      // its path and only k tells them apart.
      font.id = models::face_id(f.path, k);
      font.path = f.path;
      font.face_index = k;
      font.family = "Family " + std::to_string(i / 8);
      // The conditional takes in the whole concatenation, so three faces are styled Regular, Bold
      // 1 and Bold 2.
      font.style = k == 0 ? "Regular" : "Bold " + std::to_string(k);
      font.full_name = font.family + " " + font.style;
      font.postscript_name = "Family" + std::to_string(i / 8) + "-" + std::to_string(k);
      font.version = "Version 1.000";
      font.scripts = {"latin", "greek", "cyrillic"};
      font.sample_text = "The quick brown fox jumps over the lazy dog";
      font.axes = {models::Axis{"wght", "Weight", 100, 400, 900}};
      font.is_variable = true;
      font.file_size = f.stamp.size;
      f.fonts.push_back(std::move(font));
    }
    out.push_back(std::move(f));
  }
  return out;
}

// Calls the body `runs` times and answers the middle time in milliseconds. Five runs give index 2,
// the third smallest; four runs also give index 2, the slower of the two middle ones. At least one
// run is needed, since an empty list has no element to return.
template <class F>
double median_ms(int runs, F&& body) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Being noreturn, it lets callers use a result right after the check that would have ended here.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "store_bench: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 5000;
  std::uint32_t faces = 3;
  int runs = 5;
  // Options are read as flag and value pairs, hence the step of two.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    // Text that does not start with a number reads as 0, so `--runs abc` ends in the check below.
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (value <= 0) die("bad value for " + flag);
    if (flag == "--files")
      files = static_cast<std::size_t>(value);
    else if (flag == "--faces")
      faces = static_cast<std::uint32_t>(value);
    else if (flag == "--runs")
      runs = static_cast<int>(value);
    else
      die("unknown option " + flag);
  }

  const lumvex::testkit::TempDir tmp("lumvex-store-bench");
  const fs::path& dir = tmp.path();
  {
    auto db = db::LibraryDb::open(dir / "library.sqlite");
    if (!db) die(db.error().display());
    const auto list = make_files(files, faces, "/bench/fonts");
    // Both lists number their files from 0; the different root keeps the batch's paths apart from
    // those already stored.
    const auto batch = make_files(50, faces, "/bench/installed");

    // This must come before the load, which reads back what the last replacement left.
    const double replace = median_ms(runs, [&] {
      if (auto r = db->replace_file_cache(list); !r) die(r.error().display());
    });
    std::size_t loaded = 0;
    const double load = median_ms(runs, [&] {
      // The cache is local to the body, so the measured time includes freeing it.
      auto cache = db->load_file_cache();
      if (!cache) die(cache.error().display());
      loaded = cache->size();
    });
    // Runs after the load because the batch adds its own paths: loading afterwards would find 5050
    // files by default and fail the count below.
    const double upsert = median_ms(runs, [&] {
      if (auto r = db->upsert_files(batch); !r) die(r.error().display());
    });
    if (loaded != files) die("loaded " + std::to_string(loaded) + " files, expected " + std::to_string(files));

    std::printf("files %zu, faces per file %u, median of %d runs\n", files, faces, runs);
    std::printf("replace_file_cache  %9.1f ms\n", replace);
    std::printf("load_file_cache     %9.1f ms\n", load);
    std::printf("upsert_files (50)   %9.1f ms\n", upsert);
  }
  return 0;
}
