#pragma once

// A private fontconfig configuration in a fresh temporary folder, for tests
// that switch real font files on and off without touching the user's setup.
//
//   <root>/fonts.conf             the configuration: <dir> fonts and system,
//                                 its own <cachedir>, an <include> of
//                                 desktop.conf and (unless asked not to) of
//                                 the program's conf.d folder
//   <root>/fonts/                 a configured font folder (the user's)
//   <root>/system/                a configured font folder standing for
//                                 /usr/share/fonts
//   <root>/desktop.conf           the desktop's generic families, when set
//   <root>/outside/               a folder fontconfig does not know
//   <root>/config/fontconfig/conf.d/80-lumvex.conf   the program's conf file
//   <root>/data/lumvex/linked-fonts/                 the program's link folder

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumvex-core/util/testing/temp_dir.h"

#include "platform/linux/fontconfig_layer.h"

namespace lumvex::platform::testkit {

// A file of Debian's fonts-dejavu-core, e.g. dejavu_font("DejaVuSans.ttf").
std::filesystem::path dejavu_font(std::string_view file_name);

// Files of Debian's fonts-urw-base35, which holds each family in OpenType
// and in Type 1 form: urw_font("URWGothic-Book", ".otf") (also ".t1", and
// ".pfb" for the copy in the X11 Type 1 folder).
std::filesystem::path urw_font(std::string_view stem, std::string_view extension);

// Writes a one-glyph BDF bitmap font of the given family to `to` and
// answers `to`.
std::filesystem::path write_bdf_font(const std::filesystem::path& to, std::string_view family);

class FontconfigSandbox {
 public:
  // `reads_program_conf` false: the configuration never reads the program's
  // conf file, as on a system whose fonts.conf leaves out the user's conf.d.
  explicit FontconfigSandbox(bool reads_program_conf = true);

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path fonts_dir() const { return root() / "fonts"; }
  std::filesystem::path system_dir() const { return root() / "system"; }
  std::filesystem::path outside_dir() const { return root() / "outside"; }
  const FontconfigLocations& locations() const { return locations_; }

  // Copies a DejaVu file to `folder / name` (folders made as needed) and
  // answers the new path.
  std::filesystem::path copy_font(const std::filesystem::path& folder, std::string_view name,
                                  std::string_view dejavu_file) const;

  // Copies any file to `folder / name` (folders made as needed) and answers
  // the new path.
  std::filesystem::path copy_file(const std::filesystem::path& folder, std::string_view name,
                                  const std::filesystem::path& from) const;

  // Writes desktop.conf: each generic family (such as "sans-serif")
  // resolves to the families listed with it, the first found winning, as a
  // desktop's configuration says with <alias><prefer>.
  void set_desktop_families(
      const std::vector<std::pair<std::string, std::vector<std::string>>>& generic_families) const;

  // The files `fc-list` lists when run as a separate process in this
  // environment with the sandbox's configuration (FONTCONFIG_FILE), without
  // repeats. Throws when the program cannot be run.
  std::vector<std::string> fc_list() const;

  bool conf_exists() const;
  std::string conf_text() const;  // empty when there is none

 private:
  lumvex::testkit::TempDir dir_;
  FontconfigLocations locations_;
};

}  // namespace lumvex::platform::testkit
