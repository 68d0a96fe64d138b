// package_facts <file>
//
// Writes the application's package information (name, version, description,
// authors), as the program itself has it, into a CMake script that CPack
// reads: the Debian package's name, version and description then cannot
// drift from what the installed program says about itself.

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "shell/context/app_context.h"

namespace {

// A CMake quoted argument holding `text` as it stands.
std::string cmake_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"' || c == '$' || c == ';') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: package_facts <file>\n");
    return 2;
  }
  // The context's texts do not depend on the packaged page.
  auto context = lumvex::shell::build_app_context(lumvex::shell::AssetTable{});
  if (!context) {
    std::fprintf(stderr, "package_facts: %s\n", context.error().message.c_str());
    return 1;
  }
  const auto& package = context->package;
  const std::string version = std::to_string(package.version.major) + "." + std::to_string(package.version.minor) +
                              "." + std::to_string(package.version.patch);
  std::ofstream out(argv[1], std::ios::trunc);
  out << "# Written by package_facts from the program's application context.\n"
      << "set(LUMVEX_PACKAGE_NAME " << cmake_quoted(package.name) << ")\n"
      << "set(LUMVEX_PACKAGE_VERSION " << cmake_quoted(version) << ")\n"
      << "set(LUMVEX_PACKAGE_DESCRIPTION " << cmake_quoted(package.description) << ")\n"
      << "set(LUMVEX_PACKAGE_AUTHORS " << cmake_quoted(package.authors) << ")\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "package_facts: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
