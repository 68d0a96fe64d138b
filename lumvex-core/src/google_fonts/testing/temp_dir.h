#pragma once

#include "lumvex-core/util/testing/temp_dir.h"
#include <filesystem>
#include <string>
#include <string_view>

namespace lumvex::google_fonts::testing {

using lumvex::testing::TempDir;
using lumvex::testing::read_file;
using lumvex::testing::write_file;


// Sets the modification time to now + offset_seconds.
void set_mtime(const std::filesystem::path& path, long long offset_seconds);
// Every entry below `dir` (recursively, links not followed) mapped to its
// content ("<dir>" for folders, "-> target" for links), for before/after checks.
std::string tree_listing(const std::filesystem::path& dir);

}  // namespace lumvex::google_fonts::testing
