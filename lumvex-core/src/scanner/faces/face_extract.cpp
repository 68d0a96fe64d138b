/*
 * Turns one face of a font collection into a standalone font file in memory. A first pass over the
 * face's table records checks every range and adds up the output size; a second copies the tables
 * one after another and rewrites their offsets. The second pass reads without checks, so it relies
 * on the first having accepted the same bytes. Data without the collection tag is returned whole,
 * whatever the face index.
 */
#include "lumvex-core/scanner/faces/face_extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "lumvex-core/scanner/faces/sfnt_directory.h"
#include "lumvex-core/util/fd.h"

namespace lumvex::scanner {

namespace {

using sfnt::read_u16;
using sfnt::read_u32;

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
std::uint64_t padded(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the file type is checked
  // afterwards on the descriptor, so it describes the very file that is read.
  const sys::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) return fail(CoreError::io_errno(path, errno));
  const int fd = file.get();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(CoreError::io_errno(path, errno));
  // Opening a directory read-only succeeds, so the error has to be raised here.
  if (S_ISDIR(st.st_mode)) return fail(CoreError::io_errno(path, EISDIR));
  if (!S_ISREG(st.st_mode)) return fail(CoreError::io(path, IoError::other("not a regular file")));
  std::vector<std::uint8_t> data(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = sys::retry([&] { return ::read(fd, data.data() + done, data.size() - done); });
    if (n < 0) return fail(CoreError::io_errno(path, errno));
    if (n == 0) break;  // the file became shorter while it was read
    done += static_cast<std::size_t>(n);
  }
  // Cuts off the zero-filled tail left when fewer bytes arrived than fstat reported.
  data.resize(done);
  return data;
}

}  // namespace

Result<std::vector<std::uint8_t>> extract_face_from_bytes(std::span<const std::uint8_t> data, std::uint32_t face_index,
                                                          const std::filesystem::path& path) {
  const std::uint64_t size = data.size();
  std::uint32_t first = 0;
  if (!read_u32(data, 0, first) || first != sfnt::kCollectionTag) {
    return std::vector<std::uint8_t>(data.begin(), data.end());
  }
  auto parse_error = [&](const char* reason) { return fail(CoreError::font_parse(path, reason)); };

  std::uint32_t num_fonts = 0;
  if (!read_u32(data, 8, num_fonts)) return parse_error("truncated collection header");
  if (face_index >= num_fonts) return parse_error("face index out of range");
  std::uint32_t off = 0;
  // The face offsets follow the 12-byte collection header, four bytes each, so face 2 has its
  // offset at byte 20.
  if (!read_u32(data, 12 + 4 * std::uint64_t{face_index}, off)) return parse_error("truncated collection header");
  std::uint16_t num_tables = 0;
  if (!read_u16(data, std::uint64_t{off} + 4, num_tables)) return parse_error("truncated face");
  if (!sfnt::fits(data, off, 12)) return parse_error("truncated face");
  const std::uint64_t header = 12 + 16 * std::uint64_t{num_tables};

  // Check every record and add up the output before allocating anything.
  std::uint64_t total = header;
  for (std::uint32_t i = 0; i < num_tables; ++i) {
    const std::uint64_t rec = std::uint64_t{off} + 12 + 16 * std::uint64_t{i};
    std::uint32_t offset = 0, length = 0;
    // This check covers both reads below, which is why their results are ignored.
    if (!sfnt::fits(data, rec, 16)) return parse_error("truncated table directory");
    read_u32(data, rec + 8, offset);
    read_u32(data, rec + 12, length);
    if (!sfnt::fits(data, offset, length)) return parse_error("table outside file");
    total += padded(length);
  }
  // Table offsets are 32-bit; and a face of a collection holds no more than
  // the file's own tables, so an output far larger than the file can only
  // come from records that point at the same bytes over and over.
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    return parse_error("face too large for 32-bit table offsets");
  }
  // Allows twice the file plus the new header and up to three padding bytes per table. For a
  // 1000-byte file with 10 tables the limit is 2000 + 172 + 30 = 2202; ten records sharing one
  // 900-byte range would need 9172 and are refused.
  if (total > 2 * size + header + 3 * std::uint64_t{num_tables}) {
    return parse_error("face much larger than its collection file");
  }

  std::vector<std::uint8_t> out(static_cast<std::size_t>(header), 0);
  out.reserve(static_cast<std::size_t>(total));
  // The face header can be copied unchanged because the number of tables stays the same.
  std::memcpy(out.data(), data.data() + off, 12);
  for (std::uint32_t i = 0; i < num_tables; ++i) {
    const std::uint8_t* rec = data.data() + off + 12 + 16 * std::size_t{i};
    const std::uint32_t offset = sfnt::u32_at(rec + 8);
    const std::uint32_t length = sfnt::u32_at(rec + 12);
    // Each table starts where the output now ends. The limit on total makes the cast lossless, and
    // the header size, 12 + 16n, is already a multiple of four.
    const auto new_offset = static_cast<std::uint32_t>(out.size());
    std::uint8_t* dst = out.data() + 12 + 16 * std::size_t{i};
    std::memcpy(dst, rec, 8);  // tag and checksum
    dst[8] = static_cast<std::uint8_t>(new_offset >> 24);
    dst[9] = static_cast<std::uint8_t>(new_offset >> 16);
    dst[10] = static_cast<std::uint8_t>(new_offset >> 8);
    dst[11] = static_cast<std::uint8_t>(new_offset);
    std::memcpy(dst + 12, rec + 12, 4);  // length
    out.insert(out.end(), data.begin() + offset, data.begin() + offset + length);
    // Padding aligns the next table, while the recorded length stays unpadded. With two tables the
    // first starts at 44; if it is 5 bytes long, the output grows from 49 to 52, where the second
    // begins.
    out.resize(static_cast<std::size_t>(padded(out.size())), 0);
  }
  return out;
}

Result<std::vector<std::uint8_t>> extract_face_bytes(const std::filesystem::path& path, std::uint32_t face_index) {
  auto data = read_whole_file(path);
  if (!data) return fail(std::move(data.error()));
  return extract_face_from_bytes(*data, face_index, path);
}

}  // namespace lumvex::scanner
