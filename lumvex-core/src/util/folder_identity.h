#pragma once

// Where a path really leads: its resolved form, and whether one folder lies
// in another by file identity (device and inode number), so that links,
// "." and ".." and bind mounts cannot make a folder look like another.
// Blocking file-system calls.

#include <filesystem>
#include <optional>

namespace lumvex::paths {

// The path with every symbolic link, "." and ".." resolved (realpath), or
// nothing when it cannot be (a component is missing or cannot be searched).
[[nodiscard]] std::optional<std::filesystem::path> resolve(const std::filesystem::path& path);

// Whether the resolved path `inner` is `outer` or lies inside it: some
// ancestor of `inner` (itself included) is the same file as `outer`. False
// when `outer` cannot be read.
[[nodiscard]] bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

// Whether the path names the same file as `other` (links followed); false
// when either cannot be read.
[[nodiscard]] bool same_file(const std::filesystem::path& path, const std::filesystem::path& other);

// Whether a resolved folder belongs to the kernel's own file systems rather
// than to files: below /proc, /sys or /dev, or on a proc, sysfs, devpts,
// debugfs, tracefs, securityfs, cgroup or similar file system mounted
// elsewhere.
[[nodiscard]] bool is_pseudo_file_system(const std::filesystem::path& resolved);

}  // namespace lumvex::paths
