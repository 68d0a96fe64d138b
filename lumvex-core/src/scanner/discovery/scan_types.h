#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/models/font.h"

struct stat;

namespace lumvex::scanner {

// The change stamp of a file; two stamps are equal when both fields are.
struct FileStamp {
  std::int64_t modified_ns = 0;  // since the Unix epoch; 0 when unknown or before it
  std::uint64_t size = 0;

  // The stamp of the file (symbolic links followed), nothing when its
  // metadata cannot be read.
  static std::optional<FileStamp> of(const std::filesystem::path& path);
  // The stamp of metadata already read.
  static FileStamp from_stat(const struct stat& st);

  bool operator==(const FileStamp&) const = default;
};

// One font file as the library caches it: one row of the file cache.
struct ScannedFile {
  std::filesystem::path path;
  std::vector<models::Font> fonts;  // empty when the face reader rejected the file
  FileStamp stamp;

  bool operator==(const ScannedFile&) const = default;
};

// The file cache: every font file known, keyed by its path in normal form
// (paths::normalize, so keys compare component by component), in key order.
// The library keeps one (faces equal in every sort key are listed in this
// order), the store loads and saves it, and a scan takes over the unchanged
// files of one. Looked up by string_view as well.
using FileCache = std::map<std::string, ScannedFile, std::less<>>;

}  // namespace lumvex::scanner
