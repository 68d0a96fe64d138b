#include "platform/linux/testing/fontconfig_sandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lumvex::platform::testkit {

namespace fs = std::filesystem;

fs::path dejavu_font(std::string_view file_name) {
  return fs::path("/usr/share/fonts/truetype/dejavu") / std::string(file_name);
}

FontconfigSandbox::FontconfigSandbox(bool reads_program_conf) {
  const fs::path r = root();
  fs::create_directories(r / "fonts");
  fs::create_directories(r / "outside");
  locations_.conf_file = r / "config" / "fontconfig" / "conf.d" / std::string(kConfFileName);
  locations_.link_dir = r / "data" / "lumvex" / "linked-fonts";
  locations_.config_file = r / "fonts.conf";
  std::ofstream out(*locations_.config_file);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
      << "  <dir>" << xml_escape((r / "fonts").native()).value() << "</dir>\n"
      << "  <cachedir>" << xml_escape((r / "cache").native()).value() << "</cachedir>\n";
  if (reads_program_conf) {
    out << "  <include ignore_missing=\"yes\">" << xml_escape(locations_.conf_file.parent_path().native()).value()
        << "</include>\n";
  }
  out << "</fontconfig>\n";
}

fs::path FontconfigSandbox::copy_font(const fs::path& folder, std::string_view name,
                                      std::string_view dejavu_file) const {
  fs::create_directories(folder);
  const fs::path to = folder / std::string(name);
  fs::copy_file(dejavu_font(dejavu_file), to, fs::copy_options::overwrite_existing);
  return to;
}

bool FontconfigSandbox::conf_exists() const { return fs::exists(locations_.conf_file); }

std::string FontconfigSandbox::conf_text() const {
  std::ifstream in(locations_.conf_file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace lumvex::platform::testkit
