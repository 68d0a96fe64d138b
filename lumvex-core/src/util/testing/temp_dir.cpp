/*
 * Gives tests real entries on disk, control over modification times and a text dump of a tree for
 * comparison. A `TempDir` owns one folder from construction to destruction; its makers join a name
 * to that folder, create missing parents and answer the full path. Failed system calls throw with
 * the errno text, failed streams with the path.
 */
#include "lumvex-core/util/testing/temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "lumvex-core/util/fd.h"

namespace lumvex::testkit {

namespace fs = std::filesystem;

namespace {

// Reads errno when called, so it must directly follow the failed call.
[[noreturn]] void fail_with(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

void make_parent(const fs::path& p) { fs::create_directories(p.parent_path()); }

}  // namespace

TempDir::TempDir(std::string_view prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).native();
  // mkdtemp replaces the six X in place, so `pattern` holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) fail_with("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor,
  // which would end the program.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(std::string_view name, std::string_view bytes) const {
  // `name` must be relative: joining an absolute path would replace the folder.
  const fs::path p = path_ / name;
  make_parent(p);
  write_file(p, bytes);
  return p;
}

fs::path TempDir::write(std::string_view name, std::span<const std::uint8_t> bytes) const {
  return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

fs::path TempDir::dir(std::string_view name) const {
  const fs::path p = path_ / name;
  fs::create_directories(p);
  return p;
}

fs::path TempDir::link(std::string_view name, const fs::path& target) const {
  const fs::path p = path_ / name;
  make_parent(p);
  // The target is not looked at, so a dangling link can be made.
  if (::symlink(target.c_str(), p.c_str()) != 0) fail_with("symlink");
  return p;
}

fs::path TempDir::fifo(std::string_view name) const {
  const fs::path p = path_ / name;
  make_parent(p);
  if (::mkfifo(p.c_str(), 0600) != 0) fail_with("mkfifo");
  return p;
}

fs::path TempDir::socket(std::string_view name) const {
  const fs::path p = path_ / name;
  make_parent(p);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // With >= there is room for the closing NUL that the copy below includes.
  if (p.native().size() >= sizeof(addr.sun_path)) throw std::runtime_error("socket path too long");
  std::memcpy(addr.sun_path, p.c_str(), p.native().size() + 1);
  // The descriptor closes on return, but the name made by `bind` stays on disk.
  const sys::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  if (!fd.valid()) fail_with("socket");
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) fail_with("bind");
  return p;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.native());
  // An empty file sets the fail bit of `s` because nothing was inserted; `str` still gives the
  // right empty text, so that bit must not count as an error.
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.native());
}

void set_mtime(const fs::path& path, long long seconds, long nanoseconds) {
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; `tv_sec` is then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = nanoseconds;
  // With flags 0 a link is followed and its target gets the time.
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) fail_with("utimensat");
}

void set_mtime_from_now(const fs::path& path, long long offset_seconds) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  set_mtime(path, static_cast<long long>(now.tv_sec) + offset_seconds, now.tv_nsec);
}

std::string tree_listing(const fs::path& dir) {
  std::vector<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = fs::relative(it->path(), dir).string();
    // Must come before the folder test, which follows links and would list a link to a folder as a
    // folder.
    if (it->is_symlink()) {
      lines.push_back(rel + " -> " + fs::read_symlink(it->path()).string());
    } else if (it->is_directory()) {
      lines.push_back(rel + "/ <dir>");
    } else {
      lines.push_back(rel + " = " + read_file(it->path()));
    }
  }
  // The iterator's order is unspecified; sorting makes two listings comparable.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace lumvex::testkit
