#include "platform/linux/desktop_fonts.h"

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "lumvex-core/util/paths.h"

namespace lumvex::platform {

namespace fs = std::filesystem;

namespace {

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

const char* as_text(const FcChar8* s) { return reinterpret_cast<const char*>(s); }
const FcChar8* as_fc(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A configuration text that undoes what the program's conf file rejects: the
// same entries as <acceptfont>, which fontconfig lets win over <rejectfont>.
// The entries are taken as the program wrote them, whatever their kind
// (globs or patterns). Empty when the file rejects nothing.
std::string cancel_rejects(const std::string& conf_text) {
  constexpr std::string_view open = "<rejectfont>", close = "</rejectfont>";
  std::string entries;
  for (std::size_t pos = 0;;) {
    const std::size_t a = conf_text.find(open, pos);
    if (a == std::string::npos) break;
    const std::size_t b = conf_text.find(close, a + open.size());
    if (b == std::string::npos) break;
    entries.append(conf_text, a + open.size(), b - a - open.size());
    pos = b + close.size();
  }
  if (entries.find_first_not_of(" \t\r\n") == std::string::npos) return {};
  return "<?xml version=\"1.0\"?>\n<fontconfig>\n  <selectfont>\n    <acceptfont>" + entries +
         "</acceptfont>\n  </selectfont>\n</fontconfig>\n";
}

std::vector<std::string> families_of(const FcPattern* font) {
  std::vector<std::string> out;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (value != nullptr) out.emplace_back(as_text(value));
  }
  return out;
}

// A family name as fontconfig compares it, which counts neither blanks nor
// case (the case folding is fontconfig's, in FcStrCmpIgnoreCase).
std::string without_blanks(std::string name) {
  std::erase(name, ' ');
  return name;
}

std::optional<std::string> file_of(const FcPattern* font) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &value) != FcResultMatch || value == nullptr) return std::nullopt;
  return std::string(as_text(value));
}

}  // namespace

std::optional<PathSet> desktop_font_files(const FontconfigLocations& locations, const fs::path& system_dir) {
  std::unique_ptr<FcConfig, ConfigDeleter> config(FcConfigCreate());
  if (!config) return std::nullopt;
  const FcChar8* main_file = locations.config_file ? as_fc(locations.config_file->c_str()) : nullptr;
  if (!FcConfigParseAndLoad(config.get(), main_file, FcTrue)) return std::nullopt;
  if (!locations.conf_file.empty()) {
    const std::string cancel = cancel_rejects(read_text(locations.conf_file));
    if (!cancel.empty() && !FcConfigParseAndLoadFromMemory(config.get(), as_fc(cancel.c_str()), FcTrue)) {
      return std::nullopt;
    }
  }
  if (!FcConfigBuildFonts(config.get())) return std::nullopt;

  // The link folder as written and as resolved, since fontconfig may list
  // the files of a <dir> under either.
  std::vector<fs::path> link_dirs;
  if (!locations.link_dir.empty()) {
    link_dirs.push_back(locations.link_dir);
    std::error_code ec;
    fs::path canon = fs::weakly_canonical(locations.link_dir, ec);
    if (!ec && !paths::equal(canon, locations.link_dir)) link_dirs.push_back(std::move(canon));
  }
  auto in_link_folder = [&](const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    for (const fs::path& dir : link_dirs) {
      if (paths::equal(parent, dir)) return true;
    }
    return false;
  };

  // Every font of the configuration except those the link folder offers.
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontSetCreate());
  if (!fonts) return std::nullopt;
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    FcFontSet* set = FcConfigGetFonts(config.get(), which);
    if (set == nullptr) continue;
    for (int i = 0; i < set->nfont; ++i) {
      const auto file = file_of(set->fonts[i]);
      if (file && in_link_folder(*file)) continue;
      FcPatternReference(set->fonts[i]);  // the set releases what it holds
      if (!FcFontSetAdd(fonts.get(), set->fonts[i])) {
        FcPatternDestroy(set->fonts[i]);
        return std::nullopt;
      }
    }
  }

  // The families the generic families resolve to, as fontconfig matches them.
  std::vector<std::string> families;  // without blanks
  FcFontSet* sets[] = {fonts.get()};
  for (std::string_view generic : kDesktopFamilies) {
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    const std::string name(generic);
    FcPatternAddString(pattern.get(), FC_FAMILY, as_fc(name.c_str()));
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, PatternDeleter> match(FcFontSetMatch(config.get(), sets, 1, pattern.get(), &result));
    if (!match) continue;  // no font at all
    for (std::string& family : families_of(match.get())) families.push_back(without_blanks(std::move(family)));
  }

  // Every file of those families in the system font folder.
  PathSet out;
  for (int i = 0; i < fonts->nfont; ++i) {
    const FcPattern* font = fonts->fonts[i];
    const auto file = file_of(font);
    if (!file || !paths::lies_under(*file, system_dir)) continue;
    bool member = false;
    for (const std::string& name : families_of(font)) {
      const std::string family = without_blanks(name);
      for (const std::string& wanted : families) {
        if (FcStrCmpIgnoreCase(as_fc(family.c_str()), as_fc(wanted.c_str())) == 0) member = true;
      }
    }
    if (member) out.insert(fs::path(*file));
  }
  return out;
}

DesktopFonts::DesktopFonts(FontconfigLocations locations, fs::path system_dir)
    : locations_(std::move(locations)), system_dir_(std::move(system_dir)) {}

std::optional<PathSet> DesktopFonts::refresh() {
  std::optional<PathSet> files = desktop_font_files(locations_, system_dir_);
  std::lock_guard lock(mutex_);
  files_ = files;
  computed_ = true;
  return files;
}

bool DesktopFonts::protects(const fs::path& file) {
  std::lock_guard lock(mutex_);
  if (!computed_) {
    files_ = desktop_font_files(locations_, system_dir_);
    computed_ = true;
  }
  if (!files_) return !system_dir_.empty() && paths::lies_under(file, system_dir_);
  return files_->contains(file);
}

}  // namespace lumvex::platform
