#pragma once

// The packaged front-end files: a read-only table, fixed when the program is
// built, from URL path to the file's Brotli-compressed bytes. The table is
// generated from the page's build output by tools/embed_assets (see
// "shell/context/packaged_assets.h" for the generated table's accessor) and
// references that constant data in place: nothing is copied when a table is
// made, moved or looked up, and no decompressed copy is kept. Every lookup
// decompresses anew.
//
// Threading: a table is immutable; every member may be called from any
// thread at once.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumvex::shell {

// One packaged file. `path` begins with "/" and is relative to the front-end
// folder ("/index.html", "/assets/index-D_7mszQX.js"); `compressed` is the
// whole Brotli stream; `plain_size` is the file's size before compression.
// All three refer to constant data that outlives the table.
struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> compressed;
  std::uint64_t plain_size = 0;
};

class AssetTable {
 public:
  // The empty table: every lookup answers nothing.
  AssetTable() = default;

  // A table over `entries` (which must have distinct paths; a later
  // duplicate is ignored) with the page-wide script digests, each in the
  // content-security-policy form "'sha256-" + 44 Base64 characters + "'".
  AssetTable(std::vector<AssetEntry> entries, std::vector<std::string> script_digests);

  // The decompressed bytes of the file at exactly `path` (case-sensitive,
  // no normalisation: the caller strips a query or fragment and maps "/" to
  // "/index.html" itself). Answers nothing for a path not in the table, and
  // also for an entry whose bytes do not decompress to exactly its plain
  // size, which only a damaged build could produce.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;

  // Whether `path` is in the table, without decompressing.
  [[nodiscard]] bool contains(std::string_view path) const;

  // Every entry with its compressed bytes, ordered by path.
  [[nodiscard]] std::span<const AssetEntry> entries() const { return entries_; }
  // Every path, ordered.
  [[nodiscard]] std::vector<std::string_view> paths() const;
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }

  // The page-wide script digests (three for the packaged page).
  [[nodiscard]] const std::vector<std::string>& script_digests() const { return script_digests_; }
  // Digests of individual pages, by path; empty for the packaged page (its
  // document has no inline script).
  [[nodiscard]] const std::map<std::string, std::vector<std::string>, std::less<>>& page_digests() const {
    return page_digests_;
  }
  // The digests that apply to the page at `path`: the page-wide ones, then
  // that page's own.
  [[nodiscard]] std::vector<std::string> digests_for(std::string_view path) const;

 private:
  std::vector<AssetEntry> entries_;  // sorted by path, distinct
  std::vector<std::string> script_digests_;
  std::map<std::string, std::vector<std::string>, std::less<>> page_digests_;
};

// The Content-Type of a served file, from the extension of `path` (ASCII
// letters compared without case): "text/html; charset=utf-8" for .html and
// .htm, "text/javascript" for .js and .mjs (module scripts are refused under
// any other type), "text/css", "application/json" (.json, .map),
// "image/png", "image/svg+xml", "image/jpeg", "image/gif", "image/webp",
// "image/x-icon", "font/woff2", "font/woff", "font/ttf", "font/otf",
// "application/wasm", "application/manifest+json" (.webmanifest),
// "text/plain; charset=utf-8" (.txt); anything else
// "application/octet-stream".
[[nodiscard]] std::string_view mime_type_for(std::string_view path);

}  // namespace lumvex::shell
