#include <fontconfig/fontconfig.h>

#include <memory>

#include "lumvex-core/scanner/discovery/discovery.h"

namespace lumvex::scanner {

std::vector<std::filesystem::path> fontconfig_font_dirs() {
  std::vector<std::filesystem::path> out;
  // Loading the configuration alone reads the configuration files, not the
  // fonts, and leaves the process's current configuration alone.
  std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfig(), &FcConfigDestroy);
  if (!config) return out;
  std::unique_ptr<FcStrList, decltype(&FcStrListDone)> dirs(FcConfigGetFontDirs(config.get()), &FcStrListDone);
  if (!dirs) return out;
  while (const FcChar8* dir = FcStrListNext(dirs.get())) {
    out.emplace_back(reinterpret_cast<const char*>(dir));
  }
  return out;
}

}  // namespace lumvex::scanner
