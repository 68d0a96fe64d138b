// make_icons <folder>
//
// Draws the product's mark into the bundle's PNG icons: 32x32.png,
// 128x128.png, 128x128@2x.png (256 px) and icon.png (512 px), and into the
// icon theme's scalable icon.svg and one-colour icon-symbolic.svg. The same
// drawing, at 32 px, is the default window icon compiled into the program.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "shell/context/icon_mark.h"
#include "tools/icons/png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::pair<const char*, std::uint32_t> icons[] = {
      {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}, {"icon.png", 512}};
  for (const auto& [name, size] : icons) {
    auto written = lumvex::tools::write_png(folder / name, {size, size, lumvex::shell::mark::render(size)});
    if (!written) {
      std::fprintf(stderr, "make_icons: %s\n", written.error().c_str());
      return 1;
    }
  }
  const std::pair<const char*, std::string> vectors[] = {{"icon.svg", lumvex::shell::mark::svg()},
                                                         {"icon-symbolic.svg", lumvex::shell::mark::symbolic_svg()}};
  for (const auto& [name, text] : vectors) {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", (folder / name).c_str());
      return 1;
    }
  }
  return 0;
}
