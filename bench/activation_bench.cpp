// bench-deps: lumvex_platform_system lumvex_platform_system_testing
//
// Switching many real font files off and on again through Library::set_active
// with the real fontconfig layer, in a private fontconfig configuration (the
// user's setup is never touched): N links of one DejaVu file under their own
// names in the configured font folder, one request for all of them.
//
//   activation_bench [--files N] [--runs R]
//
// Defaults: 1000 files, median of 3 runs. Also counts the fontconfig
// configurations each request loads, for N files and for 10, and times one
// call per file over a few files for comparison.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lumvex-core/library/library.h"
#include "platform/linux/fontconfig_layer.h"
#include "platform/linux/system/testing/system_rig.h"

namespace {

using namespace lumvex;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  std::vector<double> off_ms, on_ms;
  std::uint64_t off_loads = 0, on_loads = 0;
  bool ok = true;
};

// A library over `count` files; switches them all off and on `runs` times.
Figures measure(std::size_t count, int runs, bool one_call_per_path) {
  Figures out;
  platform::testkit::SystemRig rig;
  rig.one_call_per_path = one_call_per_path;
  const fs::path first = rig.sandbox.copy_font(rig.sandbox.fonts_dir(), "font-0.ttf", "DejaVuSans.ttf");
  for (std::size_t i = 1; i < count; ++i) {
    fs::create_hard_link(first, rig.sandbox.fonts_dir() / ("font-" + std::to_string(i) + ".ttf"));
  }
  auto library = rig.open();
  if (!library || !platform::testkit::rescan(*library)) {
    std::fprintf(stderr, "could not open the library over %zu files\n", count);
    out.ok = false;
    return out;
  }
  std::vector<Uuid> ids;
  for (const models::Font& f : library->fonts()) ids.push_back(f.id);
  if (ids.size() != count) {
    std::fprintf(stderr, "%zu faces listed for %zu files\n", ids.size(), count);
    out.ok = false;
    return out;
  }
  for (int r = 0; r < std::max(runs, 1); ++r) {
    std::uint64_t loads = platform::FontconfigLayer::loads();
    auto t0 = Clock::now();
    auto off = library->set_active(ids, false);
    out.off_ms.push_back(ms_since(t0));
    out.off_loads = platform::FontconfigLayer::loads() - loads;
    if (!off || !off->failures.empty() || library->summary().active_fonts != 0) out.ok = false;

    loads = platform::FontconfigLayer::loads();
    t0 = Clock::now();
    auto on = library->set_active(ids, true);
    out.on_ms.push_back(ms_since(t0));
    out.on_loads = platform::FontconfigLayer::loads() - loads;
    if (!on || !on->failures.empty() || library->summary().active_fonts != count) out.ok = false;
  }
  if (!out.ok) std::fprintf(stderr, "switching %zu files did not take effect\n", count);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 1000;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--files") files = std::strtoull(argv[i + 1], nullptr, 10);
    if (arg == "--runs") runs = std::atoi(argv[i + 1]);
  }
  files = std::max<std::size_t>(files, 1);

  const Figures many = measure(files, runs, false);
  const Figures few = measure(10, runs, false);
  const std::size_t per_path_files = 20;
  const Figures per_path = measure(per_path_files, 1, true);
  if (!many.ok || !few.ok || !per_path.ok) return 1;

  const double off = median(many.off_ms);
  const double on = median(many.on_ms);
  std::printf("switch %zu files off in one request: %.0f ms (goal: under 1000 ms)\n", files, off);
  std::printf("switch %zu files on again:           %.0f ms (goal: under 1000 ms)\n", files, on);
  std::printf(
      "fontconfig loads per request: off %llu, on %llu for %zu files; off %llu, on %llu for 10 "
      "(goal: the same whatever the count)\n",
      static_cast<unsigned long long>(many.off_loads), static_cast<unsigned long long>(many.on_loads), files,
      static_cast<unsigned long long>(few.off_loads), static_cast<unsigned long long>(few.on_loads));
  std::printf("for comparison, one call per file: %zu files off %.0f ms, on %.0f ms, %llu and %llu loads\n",
              per_path_files, median(per_path.off_ms), median(per_path.on_ms),
              static_cast<unsigned long long>(per_path.off_loads), static_cast<unsigned long long>(per_path.on_loads));
  const bool met = off < 1000 && on < 1000 && many.off_loads == few.off_loads && many.on_loads == few.on_loads;
  std::printf("%s\n", met ? "goals met" : "goals NOT met");
  return 0;
}
