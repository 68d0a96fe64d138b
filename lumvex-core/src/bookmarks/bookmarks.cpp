#include "lumvex-core/bookmarks/bookmarks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "lumvex-core/util/paths.h"

namespace lumvex::bookmarks {

namespace {

// Layout, all numbers little-endian:
//   "LVXB"  magic
//   u8      version (1)
//   u64     device number of the folder
//   u64     inode number of the folder
//   u32     length of the path in bytes
//   bytes   the folder's absolute path (normalized, no NUL)
constexpr std::array<std::uint8_t, 4> kMagic = {'L', 'V', 'X', 'B'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 4 + 1 + 8 + 8 + 4;
// Far beyond any real path; bytes claiming more are not a bookmark.
constexpr std::uint64_t kMaxPathBytes = 1u << 20;

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};

struct Parsed {
  std::string path;
  Identity identity;
};

void put_u64(Bookmark& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u32(Bookmark& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint64_t get_le(std::span<const std::uint8_t> b, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

bool usable_path(std::string_view p) { return !p.empty() && p.front() == '/' && !paths::has_nul(p); }

std::optional<Parsed> parse(std::span<const std::uint8_t> b) {
  if (b.size() < kHeaderSize) return std::nullopt;
  if (!std::equal(kMagic.begin(), kMagic.end(), b.begin())) return std::nullopt;
  if (b[4] != kVersion) return std::nullopt;
  Parsed p;
  p.identity.device = get_le(b, 5, 8);
  p.identity.inode = get_le(b, 13, 8);
  const std::uint64_t len = get_le(b, 21, 4);
  if (len > kMaxPathBytes || static_cast<std::uint64_t>(b.size()) - kHeaderSize != len) return std::nullopt;
  p.path.assign(reinterpret_cast<const char*>(b.data() + kHeaderSize), static_cast<std::size_t>(len));
  if (!usable_path(p.path)) return std::nullopt;
  return p;
}

// An O_PATH handle of the folder (symbolic links followed): it needs no read
// permission and stays bound to the folder it was opened on.
int open_folder(const char* path) { return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC); }
int open_folder_at(int dir, const char* name) { return ::openat(dir, name, O_PATH | O_DIRECTORY | O_CLOEXEC); }

std::optional<Identity> identity_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A folder with the identity among the entries of `parent`: the bookmarked
// folder renamed in place. Answers its name and an open handle.
std::optional<std::pair<std::string, sys::UniqueFd>> find_in(const std::filesystem::path& parent,
                                                             const Identity& wanted) {
  sys::UniqueFd parent_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent_fd.valid()) return std::nullopt;
  DIR* dir = ::fdopendir(parent_fd.get());
  if (dir == nullptr) return std::nullopt;
  (void)parent_fd.release();  // closedir closes it
  std::optional<std::pair<std::string, sys::UniqueFd>> found;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (static_cast<std::uint64_t>(e->d_ino) != wanted.inode) continue;
    sys::UniqueFd fd(open_folder_at(::dirfd(dir), e->d_name));
    if (!fd.valid()) continue;
    if (identity_of(fd.get()) == wanted) {
      found.emplace(std::string(name), std::move(fd));
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

ScopedAccess::ScopedAccess(ScopedAccess&& other) noexcept = default;
ScopedAccess& ScopedAccess::operator=(ScopedAccess&& other) noexcept = default;
ScopedAccess::~ScopedAccess() = default;

ScopedAccess open_access(const std::filesystem::path& folder) {
  if (!usable_path(folder.native())) return {};
  sys::UniqueFd fd(open_folder(folder.c_str()));
  if (!fd.valid()) return {};
  return ScopedAccess::adopt(fd.release());
}

std::optional<std::filesystem::path> current_path(const ScopedAccess& access) {
  if (!access.held()) return std::nullopt;
  const std::string link = "/proc/self/fd/" + std::to_string(access.handle());
  std::string target(4096, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    if (target.size() >= kMaxPathBytes) return std::nullopt;
    target.resize(target.size() * 2);
  }
  // A deleted folder reads as its last path followed by " (deleted)"; a
  // path that does not lead back to the handle's folder is not where it is.
  if (!usable_path(target)) return std::nullopt;
  const sys::UniqueFd there(open_folder(target.c_str()));
  if (!there.valid()) return std::nullopt;
  const auto held = identity_of(access.handle());
  if (!held || identity_of(there.get()) != held) return std::nullopt;
  return std::filesystem::path(std::move(target));
}

std::optional<Bookmark> create(const std::filesystem::path& folder) {
  if (!usable_path(folder.native())) return std::nullopt;
  const std::string path = paths::normalize(std::string_view(folder.native()));
  if (path.size() > kMaxPathBytes) return std::nullopt;
  const sys::UniqueFd fd(open_folder(path.c_str()));
  if (!fd.valid()) return std::nullopt;
  const auto id = identity_of(fd.get());
  if (!id) return std::nullopt;

  Bookmark out(kMagic.begin(), kMagic.end());
  out.push_back(kVersion);
  put_u64(out, id->device);
  put_u64(out, id->inode);
  put_u32(out, static_cast<std::uint32_t>(path.size()));
  out.insert(out.end(), path.begin(), path.end());
  return out;
}

std::optional<ResolvedBookmark> resolve(std::span<const std::uint8_t> bytes) {
  const auto parsed = parse(bytes);
  if (!parsed) return std::nullopt;

  // The recorded path first: the folder itself, or another one put in its
  // place (then the bookmark is stale and is made anew from this path).
  sys::UniqueFd fd(open_folder(parsed->path.c_str()));
  if (fd.valid()) {
    const auto id = identity_of(fd.get());
    if (!id) return std::nullopt;
    return ResolvedBookmark{parsed->path, ScopedAccess::adopt(fd.release()), *id != parsed->identity};
  }

  // Nothing there: the folder may have been renamed within its parent. A
  // folder moved anywhere else cannot be found without privileges (see the
  // header), and the bookmark resolves to nothing.
  const std::filesystem::path recorded(parsed->path);
  const std::filesystem::path parent = recorded.parent_path();
  if (parent.empty() || paths::equal(parent, recorded)) return std::nullopt;
  auto found = find_in(parent, parsed->identity);
  if (!found) return std::nullopt;
  return ResolvedBookmark{parent / found->first, ScopedAccess::adopt(found->second.release()), true};
}

}  // namespace lumvex::bookmarks
