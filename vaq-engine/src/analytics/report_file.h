#pragma once

// Writing the font report to the path the user picked, so that a failure
// never leaves an existing file truncated or half-written: the text goes to
// a temporary file in the same folder, is flushed to disk, and replaces the
// path in one rename.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "lumvex-core/error/core_error.h"

namespace lumvex::analytics {

// The system calls the writer makes on the temporary file; tests put failing
// ones in their place (a full disk, a failing flush or rename).
struct FileCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;

  // The real ::write, ::fsync and ::rename.
  static FileCalls system();
};

// Replaces the file at `path` with `text` whole, or changes nothing.
//
// The path is used as given: no extension is added and no folder created.
// Refused before anything is written, each failing with its text:
//   a path that is not absolute   "The chosen path is not absolute: "<path>""
//   a folder (also a path ending in a separator, ".", "..")
//                                 "The chosen path is a folder: "<path>""
//   anything else that is not a regular file (a symbolic link, a pipe, a device)
//                                 "The chosen path is not a regular file: "<path>""
// (the path quoted as error texts quote paths).
// Then the text is written to a new hidden file in the path's folder, flushed
// with fsync, and renamed over the path; an existing file keeps its
// permission bits. When any step fails the temporary file is removed, an
// existing file at `path` stays byte for byte as it was, and the failure is
// the operating system's: "No such file or directory (os error 2)", "No space
// left on device (os error 28)", and so on.
//
// Every failure is CoreError::io(path, e); `e.message` is the text the report
// command answers. Blocking file I/O: run it where the caller may block.
[[nodiscard]] Result<void> write_report_file(const std::filesystem::path& path, std::string_view text,
                                             const FileCalls& calls = FileCalls::system());

}  // namespace lumvex::analytics
