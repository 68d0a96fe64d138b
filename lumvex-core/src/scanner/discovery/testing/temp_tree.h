#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumvex::scanner::testing {

// A private folder under the temporary folder (mkdtemp), removed with
// everything in it when the object goes. Paths given to its helpers are
// relative to it; missing parent folders are made.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(std::string_view rel) const { return root_ / rel; }

  std::filesystem::path file(std::string_view rel, std::string_view bytes = "x");
  std::filesystem::path dir(std::string_view rel);
  // A symbolic link at `rel` whose text is `target`, as given.
  std::filesystem::path link(std::string_view rel, const std::filesystem::path& target);
  std::filesystem::path fifo(std::string_view rel);
  // A bound Unix socket at `rel` (the socket itself is closed again).
  std::filesystem::path socket(std::string_view rel);

  // Sets the modification time (seconds and nanoseconds since the epoch).
  static void set_mtime(const std::filesystem::path& path, long long seconds, long nanoseconds = 0);

 private:
  std::filesystem::path root_;
};

}  // namespace lumvex::scanner::testing
