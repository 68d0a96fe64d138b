#pragma once

// Bookmarks of watched folders.
//
// A bookmark is opaque, versioned bytes that name a folder by its path and
// its identity (device and inode number) when it was made. The bytes are
// stored in the library and come back from the database, so resolving them
// reads them defensively: bytes that do not parse resolve to nothing.
//
// Resolving answers the folder at the recorded path. When another folder now
// stands at that path (the old one was replaced), the bookmark is stale and
// the caller makes a new one. When nothing stands there, a folder with the
// recorded identity in the same parent folder (a renamed folder) is followed.
// A folder moved anywhere else cannot be found: Linux offers no way to open
// a file by its inode without privileges (open_by_handle_at needs
// CAP_DAC_READ_SEARCH), so such a bookmark resolves to nothing. While the
// program runs it holds an open handle of each watched folder, which does
// follow a move (current_path).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "lumvex-core/util/fd.h"

namespace lumvex::bookmarks {

using Bookmark = std::vector<std::uint8_t>;

// A started access to a watched folder: an open handle (O_PATH) of the
// folder, which keeps referring to the folder it was opened on. Move-only;
// the access stops (the handle is closed) exactly once, when the last owner
// drops it.
class ScopedAccess {
 public:
  ScopedAccess() = default;  // holds no access
  ScopedAccess(const ScopedAccess&) = delete;
  ScopedAccess& operator=(const ScopedAccess&) = delete;
  ScopedAccess(ScopedAccess&& other) noexcept;
  ScopedAccess& operator=(ScopedAccess&& other) noexcept;
  ~ScopedAccess();

  // Takes over an open handle of a folder; its access stops with this object.
  static ScopedAccess adopt(int fd) noexcept { return ScopedAccess(fd); }

  bool held() const noexcept { return fd_.valid(); }
  // The folder's open handle; -1 when nothing is held.
  int handle() const noexcept { return fd_.get(); }

 private:
  explicit ScopedAccess(int fd) noexcept : fd_(fd) {}

  sys::UniqueFd fd_;
};

struct ResolvedBookmark {
  std::filesystem::path path;  // the folder now (differs when it was renamed)
  ScopedAccess access;
  bool stale = false;  // make a new bookmark from `path` and store it
};

// Starts an access to an existing folder (symbolic links followed); holds
// nothing when it cannot be opened.
ScopedAccess open_access(const std::filesystem::path& folder);

// Where the folder of a held access is now, as the kernel tracks its open
// handle (/proc/self/fd): it follows the folder when it is renamed or moved
// anywhere on the same file system while the handle is open. Absent when
// nothing is held, the folder was deleted, or the path read no longer leads
// to that same folder.
std::optional<std::filesystem::path> current_path(const ScopedAccess& access);

// The bookmark of an existing folder (symbolic links followed); absent when
// `folder` is not an absolute path of a folder that can be opened.
std::optional<Bookmark> create(const std::filesystem::path& folder);

// The folder the bookmark names, with its access started; absent when the
// bytes are not a bookmark or name no folder that can be found. Nothing is
// started when the answer is absent.
std::optional<ResolvedBookmark> resolve(std::span<const std::uint8_t> bytes);

}  // namespace lumvex::bookmarks
