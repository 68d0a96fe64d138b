#pragma once

// Test support for end-to-end library tests: a Library over the real
// fontconfig layer, face reader and scan, in a private fontconfig
// configuration and a temporary home folder.

#include <filesystem>
#include <vector>

#include "lumvex-core/library/library.h"
#include "platform/linux/testing/fontconfig_sandbox.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace lumvex::library::testing {

struct SystemRig {
  platform::testing::FontconfigSandbox sandbox;
  lumvex::testing::TempDir home{"lumvex-home"};

  std::filesystem::path data_dir() const { return home.path() / "data"; }

  // Opens the library in `data_dir()` with the real activator over the
  // sandbox; the sandbox's font folder is the one standard font folder.
  Result<Library> open() const;
};

// The faces the library lists for one file.
std::vector<const models::Font*> faces_of(const Library& library, const std::filesystem::path& file);

// What the rescan command does: plan, scan without the library, merge.
Result<void> rescan(Library& library);

}  // namespace lumvex::library::testing
