/*
 * Turns a file's stat result into the stamp of modification time and size that a scan compares
 * with its cache to decide whether to read the file again.
 */
#include <sys/stat.h>

#include <limits>

#include "lumvex-core/scanner/discovery/scan.h"
#include "lumvex-core/scanner/discovery/scan_types.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::scanner {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

std::int64_t modified_ns_from(std::int64_t seconds, std::int64_t nanoseconds) {
  if (seconds < 0) return 0;
  if (nanoseconds < 0) nanoseconds = 0;
  if (nanoseconds >= kNanosPerSecond) nanoseconds = kNanosPerSecond - 1;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Tests by division, since the product itself could overflow. With no nanoseconds, 9223372036
  // seconds still fit and one more gives the maximum.
  if (seconds > (kMax - nanoseconds) / kNanosPerSecond) return kMax;
  return seconds * kNanosPerSecond + nanoseconds;
}

FileStamp FileStamp::from_stat(const struct stat& st) {
  FileStamp out;
  out.modified_ns =
      modified_ns_from(static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec));
  // A negative size would turn into a huge number when cast to unsigned, so it becomes 0.
  out.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return out;
}

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& path) {
  // The system would read a path with a NUL byte as a shorter one: such a
  // path names no file.
  if (paths::has_nul(path.native())) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return from_stat(st);
}

}  // namespace lumvex::scanner
