/*
 * Gives tests two helpers for files: one moves a modification time relative to the present, the
 * other turns a folder into text, so that two states can be compared as strings.
 */
#include "lumvex-core/google_fonts/testing/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace lumvex::google_fonts::testing {

void set_mtime(const std::filesystem::path& path, long long offset_seconds) {
  struct timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  struct timespec times[2] = {now, now};
  times[1].tv_sec += static_cast<time_t>(offset_seconds);
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed");
}

std::string tree_listing(const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  for (auto it = std::filesystem::recursive_directory_iterator(dir); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const auto rel = std::filesystem::relative(it->path(), dir).string();
    // Links are tested first, since is_directory() follows a link and would list one to a folder
    // as that folder.
    if (it->is_symlink()) {
      lines.push_back(rel + " -> " + std::filesystem::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      lines.push_back(rel + "/ <dir>");
    } else {
      lines.push_back(rel + " = " + read_file(it->path()));
    }
  }
  // Directory iteration has no specified order, so sorting is what makes equal trees give equal
  // text.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace lumvex::google_fonts::testing
