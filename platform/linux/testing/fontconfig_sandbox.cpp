/*
 * Sets up a private fontconfig configuration under a temporary root and asks a separate fc-list
 * process what it lists there. The constructor lays out the folders and writes fonts.conf, the
 * copy functions fill the folders, and set_desktop_families writes a file that fonts.conf already
 * includes. State lives on disk, so fc_list reports the files and conf as they are at the moment
 * of the call.
 */
#include "platform/linux/testing/fontconfig_sandbox.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lumvex::platform::testkit {

namespace fs = std::filesystem;

fs::path dejavu_font(std::string_view file_name) {
  return fs::path("/usr/share/fonts/truetype/dejavu") / std::string(file_name);
}

// The extension includes its dot and picks the folder; whatever is neither .otf nor .pfb is looked
// for under type1, so "URWGothic-Book" with ".t1" gives
// /usr/share/fonts/type1/urw-base35/URWGothic-Book.t1. Existence is left to the caller to check.
fs::path urw_font(std::string_view stem, std::string_view extension) {
  const std::string name = std::string(stem) + std::string(extension);
  if (extension == ".otf") return fs::path("/usr/share/fonts/opentype/urw-base35") / name;
  if (extension == ".pfb") return fs::path("/usr/share/fonts/X11/Type1") / name;
  return fs::path("/usr/share/fonts/type1/urw-base35") / name;
}

fs::path write_bdf_font(const fs::path& to, std::string_view family) {
  fs::create_directories(to.parent_path());
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  // The family goes in as is, so it must hold no hyphen, which separates the fields of the FONT
  // name, and no double quote. STARTPROPERTIES must equal the number of property lines, and BITMAP
  // needs one hex byte for each of the 8 rows of the 8-pixel box.
  out << "STARTFONT 2.1\nFONT -lumvex-" << family << "-Medium-R-Normal--8-80-75-75-C-80-ISO10646-1\n"
      << "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 6\n"
      << "FAMILY_NAME \"" << family << "\"\nWEIGHT_NAME \"Medium\"\n"
      << "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n"
      << "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n"
      << "18\n24\n42\n42\n7E\n42\n42\n00\nENDCHAR\nENDFONT\n";
  return to;
}

FontconfigSandbox::FontconfigSandbox(bool reads_program_conf) {
  const fs::path r = root();
  fs::create_directories(r / "fonts");
  fs::create_directories(r / "system");
  // Not named in fonts.conf, so fontconfig does not find fonts put here by itself.
  fs::create_directories(r / "outside");
  locations_.conf_file = r / "config" / "fontconfig" / "conf.d" / std::string(kConfFileName);
  locations_.link_dir = r / "data" / "lumvex" / "linked-fonts";
  locations_.config_file = r / "fonts.conf";
  std::ofstream out(*locations_.config_file);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
      << "  <dir>" << xml_escape((r / "fonts").native()).value() << "</dir>\n"
      << "  <dir>" << xml_escape((r / "system").native()).value() << "</dir>\n"
      << "  <cachedir>" << xml_escape((r / "cache").native()).value() << "</cachedir>\n"
      << "  <include ignore_missing=\"yes\">" << xml_escape((r / "desktop.conf").native()).value() << "</include>\n";
  // Without this include, what the conf file rejects has no effect on the sandbox's listing. The
  // folder does not exist yet, hence ignore_missing.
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

fs::path FontconfigSandbox::copy_file(const fs::path& folder, std::string_view name, const fs::path& from) const {
  fs::create_directories(folder);
  const fs::path to = folder / std::string(name);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  return to;
}

// Each call replaces the whole file. The order of the families is their order of preference for
// the generic name.
void FontconfigSandbox::set_desktop_families(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& generic_families) const {
  std::ofstream out(root() / "desktop.conf");
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
  for (const auto& [generic, families] : generic_families) {
    out << "  <alias>\n    <family>" << xml_escape(generic).value() << "</family>\n    <prefer>\n";
    for (const std::string& family : families) out << "      <family>" << xml_escape(family).value() << "</family>\n";
    out << "    </prefer>\n  </alias>\n";
  }
  out << "</fontconfig>\n";
  // Buffered write errors may show only at the flush.
  if (!out.flush()) throw std::runtime_error("could not write desktop.conf");
}

std::vector<std::string> FontconfigSandbox::fc_list() const {
  // This process's environment, with FONTCONFIG_FILE naming the sandbox.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited entry would stand before the sandbox's own and could win the lookup.
    if (std::string_view(*e).starts_with("FONTCONFIG_FILE=")) continue;
    env_text.emplace_back(*e);
  }
  env_text.push_back("FONTCONFIG_FILE=" + locations_.config_file->native());
  std::vector<char*> envp;
  // Taken only once env_text is complete, since its growth could move the strings these pointers
  // refer to.
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "fc-list", format = "--format=%{file}\n";
  char* argv[] = {program.data(), format.data(), nullptr};

  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "fc-list", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds a write end, read never reports end of file and the loop below would
  // hang.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("could not run fc-list (Debian package fontconfig)");
  }
  std::string text;
  char buf[4096];
  // Drained before waitpid: a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("fc-list failed");

  std::vector<std::string> files;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // fc-list prints a line per face, so a file with several faces repeats; the first occurrence
    // keeps its place.
    if (!line.empty() && std::find(files.begin(), files.end(), line) == files.end()) files.push_back(line);
  }
  return files;
}

bool FontconfigSandbox::conf_exists() const { return fs::exists(locations_.conf_file); }

// Gives an empty string when the file is missing.
std::string FontconfigSandbox::conf_text() const {
  std::ifstream in(locations_.conf_file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace lumvex::platform::testkit
