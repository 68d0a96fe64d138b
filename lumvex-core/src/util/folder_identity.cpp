/*
 * Compares paths by what the kernel reports for them instead of by their spelling. A stat call
 * gives a device and inode pair, and both the single-file comparison and the walk up through
 * parent folders compare these pairs. A path that cannot be read has no pair and so matches
 * nothing.
 */
#include "lumvex-core/util/folder_identity.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "lumvex-core/util/paths.h"

namespace lumvex::paths {

namespace {

struct Identity {
  dev_t dev;
  ino_t ino;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity_of(const std::filesystem::path& p) {
  struct stat st {};
  // A NUL inside the path would end the C string early, and stat would then answer for a shorter
  // path.
  if (has_nul(p.native()) || ::stat(p.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

}  // namespace

std::optional<std::filesystem::path> resolve(const std::filesystem::path& path) {
  if (path.empty() || has_nul(path.native())) return std::nullopt;
  // Given a null buffer, realpath allocates the result with malloc, so it has to be released with
  // free.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::filesystem::path(real.get());
}

bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  const auto wanted = identity_of(outer);
  if (!wanted) return false;
  std::filesystem::path at = inner;
  while (!at.empty()) {
    if (identity_of(at) == wanted) return true;
    std::filesystem::path up = at.parent_path();
    // The parent of "/" is "/" itself, so the walk must stop here; a relative path ends at the
    // empty path instead. For /a/b it tries /a/b, /a and /.
    if (up == at) break;
    at = std::move(up);
  }
  return false;
}

bool same_file(const std::filesystem::path& path, const std::filesystem::path& other) {
  const auto a = identity_of(path);
  // Without the check on `a`, two unreadable paths would compare equal as two empty optionals.
  return a && a == identity_of(other);
}

bool is_pseudo_file_system(const std::filesystem::path& resolved) {
  for (const char* root : {"/proc", "/sys", "/dev"}) {
    if (lies_under(resolved, root)) return true;
  }
  struct statfs fs {};
  if (::statfs(resolved.c_str(), &fs) != 0) return false;
  // The magic numbers of <linux/magic.h>; tmpfs is left out, since /tmp and
  // /run/user are tmpfs too and hold ordinary files.
  // configfs and mqueue have no name in <linux/magic.h>.
  static constexpr unsigned long kConfigFs = 0x62656570;
  static constexpr unsigned long kMqueue = 0x19800202;
  static constexpr std::array<unsigned long, 14> kPseudo = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,      DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC,
      TRACEFS_MAGIC,    SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
      BPF_FS_MAGIC,     PSTOREFS_MAGIC,   EFIVARFS_MAGIC,     kConfigFs,
      kMqueue,          BINFMTFS_MAGIC};
  const auto type = static_cast<unsigned long>(fs.f_type);
  for (const unsigned long magic : kPseudo) {
    if (type == magic) return true;
  }
  return false;
}

}  // namespace lumvex::paths
