/*
 * Copies byte ranges out of memory or, with pread, out of an open descriptor, checking the range
 * against the source's size before any copying.
 */
#include "lumvex-core/scanner/faces/byte_source.h"

#include <unistd.h>

#include <cstring>
#include <limits>

#include "lumvex-core/util/fd.h"

namespace lumvex::scanner::sfnt {

bool MemorySource::read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) {
  Bytes part;
  if (!slice(data_, offset, length, part)) return false;
  out.assign(part.begin(), part.end());
  return true;
}

bool FileSource::read(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) {
  // The subtraction runs only once offset <= size_ is known, and offset + length is never formed,
  // so neither can wrap.
  if (offset > size_ || length > size_ - offset) return false;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  out.resize(static_cast<std::size_t>(length));
  std::uint64_t done = 0;
  // pread may return fewer bytes than asked, so each round continues behind the bytes already
  // stored.
  while (done < length) {
    const ssize_t n = sys::retry([&] {
      return ::pread(fd_, out.data() + done, static_cast<std::size_t>(length - done),
                     static_cast<off_t>(offset + done));
    });
    if (n < 0) return false;
    if (n == 0) return false;  // the file became shorter than its size said
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace lumvex::scanner::sfnt
