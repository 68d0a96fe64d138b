#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumvex::google_fonts::testing {

// A fresh folder under the system's temp folder, removed with everything in
// it when dropped.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);
// Sets the modification time to now + offset_seconds.
void set_mtime(const std::filesystem::path& path, long long offset_seconds);
// Every entry below `dir` (recursively, links not followed) mapped to its
// content ("<dir>" for folders, "-> target" for links), for before/after checks.
std::string tree_listing(const std::filesystem::path& dir);

}  // namespace lumvex::google_fonts::testing
