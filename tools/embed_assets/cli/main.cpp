// embed_assets <front-end folder> <output.cpp>
//
// Writes the C++ source of the compiled asset table for every file of the
// folder (an empty table when it is missing or empty). The output is left
// untouched when it would not change.

#include <cstdio>
#include <filesystem>

#include "tools/embed_assets/embed.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_assets <front-end folder> <output.cpp>\n");
    return 2;
  }
  auto page = lumvex::tools::package_folder(argv[1]);
  if (!page) {
    std::fprintf(stderr, "embed_assets: %s\n", page.error().c_str());
    return 1;
  }
  if (auto written = lumvex::tools::write_if_changed(argv[2], lumvex::tools::generate_source(*page)); !written) {
    std::fprintf(stderr, "embed_assets: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
