// bench-deps: lumvex_google_fonts
//
// Reading the Google Fonts catalogue: parse_catalog over a synthetic document
// shaped like the service's (guard prefix, axis registry, families with
// variants, axes, subsets and designers), and writing the entries as JSON.
//
//   catalog_bench [--families N] [--runs R]
//
// Defaults: 1800 families (about the size of the real catalogue), median of 5 runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lumvex-core/google_fonts/catalog.h"

namespace {

using namespace lumvex;

// Plain concatenation with no escaping, which holds because only fixed text and decimal numbers go
// in. With zero families the list stays empty and the closing brackets still fit.
std::string make_catalog(std::size_t families) {
  std::string doc =
      ")]}'\n{\"axisRegistry\":[{\"tag\":\"wght\",\"displayName\":\"Weight\"},"
      "{\"tag\":\"wdth\",\"displayName\":\"Width\"},{\"tag\":\"opsz\",\"displayName\":\"Optical size\"}],"
      "\"familyMetadataList\":[";
  const char* variants[] = {"100",  "100i", "200",  "200i", "300",  "300i", "400",  "400i", "500",
                            "500i", "600",  "600i", "700",  "700i", "800",  "800i", "900",  "900i"};
  for (std::size_t i = 0; i < families; ++i) {
    // The separator goes before each entry but the first, so no comma trails the last family.
    if (i) doc += ',';
    doc += "{\"family\":\"Family " + std::to_string(i) + "\",\"displayName\":null,\"category\":\"Sans Serif\",";
    doc +=
        "\"size\":12345,\"subsets\":[\"menu\",\"latin\",\"latin-ext\",\"cyrillic\",\"greek\",\"vietnamese\"],\"fonts\":"
        "{";
    // Reverse order so the sort has work to do.
    for (int k = 17; k >= 0; --k) {
      doc += std::string("\"") + variants[k] + "\":{\"thickness\":4,\"slant\":1,\"width\":6,\"lineHeight\":1.2}";
      // The loop counts down, so k == 0 is the last key and takes no comma after it.
      if (k) doc += ',';
    }
    // The multiplication scatters the popularity ranks instead of letting them rise with i: for
    // 1800 families the modulus is 1801, so i = 1, 2, 3 give 715, 1430, 344. The + 1 also keeps
    // the modulus above zero.
    doc +=
        "},\"axes\":[{\"tag\":\"wght\",\"min\":100,\"max\":900,\"defaultValue\":400},"
        "{\"tag\":\"wdth\",\"min\":75,\"max\":125,\"defaultValue\":100}],"
        "\"unsupportedAxes\":[],\"designers\":[\"Designer A\",\"Designer B\"],\"lastModified\":\"2024-05-01\","
        "\"dateAdded\":\"2015-02-03\",\"popularity\":" +
        std::to_string((i * 7919) % (families + 1)) + ",\"trending\":" + std::to_string(i % 97) +
        ",\"defaultSort\":1,\"androidFragment\":null,"
        "\"isNoto\":false,\"colorCapabilities\":[],\"primaryScript\":\"\",\"primaryLanguage\":\"\","
        "\"isOpenSource\":true,\"isBrandFont\":false}";
  }
  doc += "]}";
  return doc;
}

// Sorts its own copy, so the caller's samples keep their order. Needs at least one sample; for an
// even count it returns the upper of the two middle ones, such as index 2 of 4.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t families = 1800;
  int runs = 5;
  // Arguments are read as flag and value pairs: an unknown flag is skipped with its value, and a
  // last flag without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--families") families = std::strtoull(argv[i + 1], nullptr, 10);
    if (arg == "--runs") runs = std::atoi(argv[i + 1]);
  }
  // Built once, outside the timed part, so each run parses the same text.
  const std::string doc = make_catalog(families);
  std::vector<double> parse_ms;
  std::vector<double> write_ms;
  // At least one run, whatever --runs says, since median indexes into the samples.
  for (int r = 0; r < std::max(runs, 1); ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    auto entries = google_fonts::parse_catalog(doc);
    // Taken before the result is checked, so the first interval covers parsing alone.
    const auto t1 = std::chrono::steady_clock::now();
    if (!entries) {
      std::fprintf(stderr, "parse failed: %s\n", entries.error().display().c_str());
      return 1;
    }
    auto json = google_fonts::entries_to_json(*entries);
    const auto t2 = std::chrono::steady_clock::now();
    if (!json) return 1;
    parse_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    write_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double mib = static_cast<double>(doc.size()) / (1024.0 * 1024.0);
  const double p = median(parse_ms);
  std::printf("catalogue: %zu families, %.1f MiB\n", families, mib);
  // p is in milliseconds, hence the division: 2 MiB in 10 ms is 2 / 0.01 = 200 MiB/s.
  std::printf("parse_catalog: %.1f ms (%.0f MiB/s)\n", p, mib / (p / 1000.0));
  std::printf("entries to JSON: %.1f ms\n", median(write_ms));
  return 0;
}
