#pragma once

// The one temporary-folder helper of every module's tests, with the file
// helpers they share.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumvex::testkit {

// A fresh private folder (mkdtemp under the system's temporary folder,
// $TMPDIR when set), removed with everything in it when dropped. Paths given
// to its helpers are relative to it; missing parent folders are made. Every
// failure throws.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "lumvex");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes the bytes (by default one byte) to `name` and answers its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes = "x") const;
  std::filesystem::path write(std::string_view name, std::span<const std::uint8_t> bytes) const;
  // A folder.
  std::filesystem::path dir(std::string_view name) const;
  // A symbolic link at `name` whose text is `target`, as given.
  std::filesystem::path link(std::string_view name, const std::filesystem::path& target) const;
  std::filesystem::path fifo(std::string_view name) const;
  // A bound Unix socket at `name` (the socket itself is closed again).
  std::filesystem::path socket(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Whole-file helpers that throw on failure.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// Sets the modification time (seconds and nanoseconds since the epoch).
void set_mtime(const std::filesystem::path& path, long long seconds, long nanoseconds = 0);
// Sets the modification time to now + offset_seconds.
void set_mtime_from_now(const std::filesystem::path& path, long long offset_seconds);

// Every entry below `dir` (recursively, links not followed) mapped to its
// content ("<dir>" for folders, "-> target" for links), one sorted line
// each, for before/after checks.
std::string tree_listing(const std::filesystem::path& dir);

}  // namespace lumvex::testkit
