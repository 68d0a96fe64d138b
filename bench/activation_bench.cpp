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
//
// And what the conf file costs every other program: a separate `fc-list`
// run (a fontconfig client start) over the N files and the machine's own
// fonts (/usr/share/fonts, added to the private configuration for this
// figure only), with no reject entry and with the N files switched off,
// `--fc-runs` times each (default 20), p50, p95 and max.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

struct Figures {
  std::vector<double> off_ms, on_ms;
  std::uint64_t off_loads = 0, on_loads = 0;
  std::vector<double> fc_list_none_ms, fc_list_off_ms;  // one per run
  std::size_t fc_listed_none = 0, fc_listed_off = 0;    // files listed in the last run
  std::size_t entries = 0;                              // reject entries while switched off
  bool ok = true;
};

// Makes the private configuration also read the machine's fonts (true) or
// not: the sandbox's desktop.conf is included by its fonts.conf.
void include_machine_fonts(const platform::testkit::FontconfigSandbox& sandbox, bool include) {
  std::ofstream out(sandbox.root() / "desktop.conf", std::ios::trunc);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  if (include) out << "  <dir>/usr/share/fonts</dir>\n";
  out << "</fontconfig>\n";
}

// `runs` separate fc-list runs after one that fills the sandbox's cache.
std::vector<double> time_fc_list(const platform::testkit::FontconfigSandbox& sandbox, int runs, std::size_t& listed) {
  listed = sandbox.fc_list().size();
  std::vector<double> out;
  for (int r = 0; r < std::max(runs, 1); ++r) {
    const auto t0 = Clock::now();
    listed = sandbox.fc_list().size();
    out.push_back(ms_since(t0));
  }
  return out;
}

// A library over `count` files; switches them all off and on `runs` times.
Figures measure(std::size_t count, int runs, bool one_call_per_path, int fc_runs = 0) {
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
  if (fc_runs > 0) {
    include_machine_fonts(rig.sandbox, true);
    out.fc_list_none_ms = time_fc_list(rig.sandbox, fc_runs, out.fc_listed_none);
    include_machine_fonts(rig.sandbox, false);
  }
  for (int r = 0; r < std::max(runs, 1); ++r) {
    std::uint64_t loads = platform::FontconfigLayer::loads();
    auto t0 = Clock::now();
    auto off = library->set_active(ids, false);
    out.off_ms.push_back(ms_since(t0));
    out.off_loads = platform::FontconfigLayer::loads() - loads;
    if (!off || !off->failures.empty() || library->summary().active_fonts != 0) out.ok = false;
    if (fc_runs > 0 && r == 0) {
      out.entries = platform::FontconfigLayer(rig.sandbox.locations())
                        .rejected_files()
                        .value_or(std::vector<std::string>{})
                        .size();
      include_machine_fonts(rig.sandbox, true);
      out.fc_list_off_ms = time_fc_list(rig.sandbox, fc_runs, out.fc_listed_off);
      include_machine_fonts(rig.sandbox, false);
    }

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

// What every fontconfig client pays when `count` of the machine's own fonts
// are switched off: a private configuration over /usr/share/fonts, its conf
// file written by the layer as the activator writes it (exact globs), and
// for comparison the same entries in the file-pattern form, which the
// activator keeps for names holding a wildcard.
struct MachineFigures {
  std::size_t fonts = 0, entries = 0;
  std::vector<double> none_ms, globs_ms, patterns_ms;
  std::size_t listed_none = 0, listed_globs = 0, listed_patterns = 0;
  bool ok = true;
};

MachineFigures measure_machine(std::size_t count, int fc_runs) {
  MachineFigures out;
  platform::testkit::FontconfigSandbox sandbox;
  include_machine_fonts(sandbox, true);
  const platform::FontconfigLayer layer(sandbox.locations());
  std::vector<std::string> files;
  for (const auto& e : layer.list().value_or(std::vector<platform::ListedFile>{})) files.push_back(e.listed);
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  out.fonts = files.size();
  files.resize(std::min(count, files.size()));
  out.entries = files.size();

  if (!layer.write_conf({})) out.ok = false;
  out.none_ms = time_fc_list(sandbox, fc_runs, out.listed_none);
  if (!layer.write_conf(files)) out.ok = false;
  out.globs_ms = time_fc_list(sandbox, fc_runs, out.listed_globs);

  std::ofstream conf(sandbox.locations().conf_file, std::ios::trunc);
  conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
       << "<fontconfig>\n  <selectfont>\n    <rejectfont>\n";
  for (const std::string& f : files) {
    conf << "      <pattern><patelt name=\"file\"><string>" << platform::xml_escape(f).value_or("")
         << "</string></patelt></pattern>\n";
  }
  conf << "    </rejectfont>\n  </selectfont>\n</fontconfig>\n";
  conf.close();
  out.patterns_ms = time_fc_list(sandbox, fc_runs, out.listed_patterns);
  if (out.listed_globs != out.listed_none - out.entries || out.listed_patterns != out.listed_globs) {
    std::fprintf(stderr, "fc-list listed %zu, %zu and %zu files for %zu entries\n", out.listed_none, out.listed_globs,
                 out.listed_patterns, out.entries);
    out.ok = false;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 1000;
  int runs = 3;
  int fc_runs = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--files") files = std::strtoull(argv[i + 1], nullptr, 10);
    if (arg == "--runs") runs = std::atoi(argv[i + 1]);
    if (arg == "--fc-runs") fc_runs = std::max(1, std::atoi(argv[i + 1]));
  }
  files = std::max<std::size_t>(files, 1);

  const Figures many = measure(files, runs, false, fc_runs);
  const MachineFigures machine = measure_machine(files, fc_runs);
  const Figures few = measure(10, runs, false);
  const std::size_t per_path_files = 20;
  const Figures per_path = measure(per_path_files, 1, true);
  if (!many.ok || !few.ok || !per_path.ok || !machine.ok) return 1;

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
  auto print_fc = [&](const char* what, const std::vector<double>& ms, std::size_t listed) {
    std::printf("fc-list, %-22s %zu samples: p50 %.1f ms, p95 %.1f ms, max %.1f ms (%zu files listed)\n", what,
                ms.size(), quantile(ms, 0.5), quantile(ms, 0.95), *std::max_element(ms.begin(), ms.end()), listed);
  };
  std::printf("fc-list over the machine's %zu fonts with %zu of them switched off:\n", machine.fonts, machine.entries);
  print_fc("no reject entry:", machine.none_ms, machine.listed_none);
  print_fc("exact globs:", machine.globs_ms, machine.listed_globs);
  print_fc("file patterns instead:", machine.patterns_ms, machine.listed_patterns);
  std::printf("  every fontconfig client start pays %.1f ms more (file patterns would cost %.1f ms)\n",
              quantile(machine.globs_ms, 0.5) - quantile(machine.none_ms, 0.5),
              quantile(machine.patterns_ms, 0.5) - quantile(machine.none_ms, 0.5));
  std::printf("fc-list over those fonts and the %zu files above, switched off in one request:\n", files);
  print_fc("no reject entry:", many.fc_list_none_ms, many.fc_listed_none);
  const std::string off_what = std::to_string(many.entries) + " reject entries:";
  print_fc(off_what.c_str(), many.fc_list_off_ms, many.fc_listed_off);
  std::printf("  every fontconfig client start pays %.1f ms more\n",
              quantile(many.fc_list_off_ms, 0.5) - quantile(many.fc_list_none_ms, 0.5));
  const bool met = off < 1000 && on < 1000 && many.off_loads == few.off_loads && many.on_loads == few.on_loads;
  std::printf("%s\n", met ? "goals met" : "goals NOT met");
  return 0;
}
