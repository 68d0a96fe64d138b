#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumvex::testing {

// A fresh private folder (mkdtemp under the system's temporary folder),
// removed with everything in it when dropped.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "lumvex");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes the bytes to `name` inside the folder and answers its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const;
  std::filesystem::path write(std::string_view name, std::span<const std::uint8_t> bytes) const;

 private:
  std::filesystem::path path_;
};

// Whole-file helpers that throw on failure.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lumvex::testing
