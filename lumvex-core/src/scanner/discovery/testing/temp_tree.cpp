/*
 * Builds a throwaway tree of the kinds of entry a folder walk can meet: regular files, folders,
 * symbolic links, pipes and sockets. The constructor makes a uniquely named root, the helpers add
 * entries below it and return their full paths, and the destructor removes it all. Failed system
 * calls are thrown as exceptions, except during removal.
 */
#include "lumvex-core/scanner/discovery/testing/temp_tree.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace lumvex::scanner::testing {

namespace fs = std::filesystem;

namespace {

// Takes the reason from errno, so it fits only calls that report their failure there.
[[noreturn]] void fail_with(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void make_parent(const fs::path& p) { fs::create_directories(p.parent_path()); }

}  // namespace

TempTree::TempTree() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumvex-scan-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in NUL.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) fail_with("mkdtemp");
  root_ = fs::path(buf.data());
}

TempTree::~TempTree() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path TempTree::file(std::string_view rel, std::string_view bytes) {
  const fs::path p = root_ / rel;
  make_parent(p);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p;
}

fs::path TempTree::dir(std::string_view rel) {
  const fs::path p = root_ / rel;
  fs::create_directories(p);
  return p;
}

fs::path TempTree::link(std::string_view rel, const fs::path& target) {
  const fs::path p = root_ / rel;
  make_parent(p);
  if (::symlink(target.c_str(), p.c_str()) != 0) fail_with("symlink");
  return p;
}

fs::path TempTree::fifo(std::string_view rel) {
  const fs::path p = root_ / rel;
  make_parent(p);
  if (::mkfifo(p.c_str(), 0600) != 0) fail_with("mkfifo");
  return p;
}

fs::path TempTree::socket(std::string_view rel) {
  const fs::path p = root_ / rel;
  make_parent(p);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The address holds the path in a fixed array, and the copy below includes the closing NUL, so a
  // path that fills the array exactly is already too long.
  if (p.native().size() >= sizeof(addr.sun_path)) throw std::runtime_error("socket path too long");
  std::memcpy(addr.sun_path, p.c_str(), p.native().size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) fail_with("socket");
  // Binding creates the entry in the file system, and it stays there after the descriptor is
  // closed.
  const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
  ::close(fd);
  if (rc != 0) fail_with("bind");
  return p;
}

void TempTree::set_mtime(const fs::path& path, long long seconds, long nanoseconds) {
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = nanoseconds;
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) fail_with("utimensat");
}

}  // namespace lumvex::scanner::testing
