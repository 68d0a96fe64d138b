#include "vaq-engine/analytics/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "lumvex-core/util/uuid.h"

namespace lumvex::analytics {

namespace {

CoreError refused(const std::filesystem::path& path, int code, std::string_view what) {
  return CoreError::io(path, IoError{code, "The chosen path " + std::string(what) + ": " + quote_path(path.native())});
}

bool names_folder_by_form(const std::filesystem::path& path) {
  if (!path.has_filename()) return true;  // "/", "/a/"
  const std::filesystem::path name = path.filename();
  return name == "." || name == "..";
}

bool write_all(const FileCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = calls.write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {  // no progress on a regular file: do not spin
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable. The new file is already in place and
// complete when this runs, so a failure here is not the write's failure.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

FileCalls FileCalls::system() {
  return FileCalls{
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) { return std::rename(from, to); },
  };
}

Result<void> write_report_file(const std::filesystem::path& path, std::string_view text, const FileCalls& calls) {
  if (!path.is_absolute()) return fail(refused(path, EINVAL, "is not absolute"));
  if (names_folder_by_form(path)) return fail(refused(path, EISDIR, "is a folder"));

  // lstat: a symbolic link is not followed; the rename would replace the
  // link itself rather than the file the user saw.
  struct stat existing{};
  bool replacing = false;
  if (::lstat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return fail(refused(path, EISDIR, "is a folder"));
    if (!S_ISREG(existing.st_mode)) return fail(refused(path, EINVAL, "is not a regular file"));
    replacing = true;
  } else if (errno != ENOENT) {
    return fail(CoreError::io_errno(path, errno));
  }

  const std::filesystem::path folder = path.parent_path();
  const std::filesystem::path temp = folder / (".lumvex-report-" + Uuid::v4().to_string() + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return fail(CoreError::io_errno(path, errno));
  // Best effort: a file the user had made private stays private.
  if (replacing) (void)::fchmod(fd, existing.st_mode & 07777);

  // The number of the failure just seen; never 0, so a failing call that
  // leaves errno unset is still a failure.
  const auto failure = [] { return errno != 0 ? errno : EIO; };
  int error = 0;
  errno = 0;
  if (!write_all(calls, fd, text) || calls.fsync(fd) != 0) error = failure();
  if (::close(fd) != 0 && error == 0) error = failure();
  if (error == 0 && calls.rename(temp.c_str(), path.c_str()) != 0) error = failure();
  if (error != 0) {
    ::unlink(temp.c_str());
    return fail(CoreError::io_errno(path, error));
  }
  sync_folder(folder);
  return {};
}

}  // namespace lumvex::analytics
