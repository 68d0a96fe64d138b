#pragma once

// Test support for end-to-end library tests: a Library over the real
// fontconfig layer, face reader and scan, in a private fontconfig
// configuration and a temporary home folder.

#include <filesystem>
#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/util/testing/temp_dir.h"
#include "platform/linux/testing/fontconfig_sandbox.h"

namespace lumvex::platform::testkit {

struct SystemRig {
  FontconfigSandbox sandbox;
  lumvex::testkit::TempDir home{"lumvex-home"};
  // true: the activator's bulk operations are replaced by one single call
  // per path (activation::testkit::OneCallPerPath).
  bool one_call_per_path = false;

  std::filesystem::path data_dir() const { return home.path() / "data"; }

  // Opens the library in `data_dir()` wired as the program wires it, over
  // the sandbox: the real activator and face system, the sandbox's two font
  // folders as the standard ones (the user's, Local; the one standing for
  // /usr/share/fonts, System) and the desktop's fonts shared between the
  // library and the activator.
  [[nodiscard]] Result<library::Library> open() const;
};

// The faces the library lists for one file.
std::vector<const models::Font*> faces_of(const library::Library& library, const std::filesystem::path& file);

// What the rescan command does: plan, scan without the library, merge.
[[nodiscard]] Result<void> rescan(library::Library& library);

}  // namespace lumvex::platform::testkit
