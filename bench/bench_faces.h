#pragma once

// What the benchmarks share: a large, varied file cache built without font
// files. (Their in-memory font manager is the core's test activator,
// activation::testkit::FakeActivator.)

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lumvex-core/models/font.h"
#include "lumvex-core/scanner/discovery/scan_types.h"

namespace bench {

using namespace lumvex;
namespace fs = std::filesystem;

// Family names in mixed case and scripts, so the sort key does real work.
inline std::string family_name(std::size_t i) {
  static const char* stems[] = {"Noto Sans", "noto serif",    "SOURCE Code", "\u039F\u0394\u039F\u03A3",
                                "Inter",     "\u0130stanbul", "Roboto Mono", "arial"};
  return std::string(stems[i % 8]) + " " + std::to_string(i / 8 % 500);
}

inline std::vector<scanner::ScannedFile> make_files(std::size_t files, std::uint32_t faces, const std::string& root) {
  std::vector<scanner::ScannedFile> out;
  out.reserve(files);
  for (std::size_t i = 0; i < files; ++i) {
    scanner::ScannedFile f;
    f.path = root + "/d" + std::to_string(i % 97) + "/face-" + std::to_string(i) + ".otf";
    f.stamp = scanner::FileStamp{static_cast<std::int64_t>(1'700'000'000'000'000'000 + i), 40'000 + i};
    for (std::uint32_t k = 0; k < faces; ++k) {
      models::Font font{};
      font.id = models::face_id(f.path, k);
      font.path = f.path;
      font.face_index = k;
      font.family = family_name(i);
      font.style = k % 2 ? "Italic" : "Regular";
      font.is_italic = k % 2 == 1;
      font.weight = static_cast<std::uint16_t>(100 * (1 + (i + k) % 9));
      font.full_name = font.family + " " + font.style;
      f.fonts.push_back(std::move(font));
    }
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace bench
