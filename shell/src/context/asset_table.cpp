/*
 * Finds packaged files by exact path in a sorted vector and decompresses the match on request; it
 * also picks a content type from a path's extension. The constructor sets up the sorted, distinct
 * order that the binary search in find_entry relies on, and both get and contains go through that
 * search. Lookups change nothing in the table, so each get decodes into a fresh buffer.
 */
#include "shell/context/asset_table.h"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace lumvex::shell {

AssetTable::AssetTable(std::vector<AssetEntry> entries, std::vector<std::string> script_digests)
    : entries_(std::move(entries)), script_digests_(std::move(script_digests)) {
  // The sort must be stable because unique keeps the first of equal paths: /b, /a, /b becomes /a,
  // /b, /b, and the /b that was given first survives.
  std::ranges::stable_sort(entries_, {}, &AssetEntry::path);
  auto [first, last] = std::ranges::unique(entries_, {}, &AssetEntry::path);
  entries_.erase(first, last);
}

namespace {
const AssetEntry* find_entry(std::span<const AssetEntry> entries, std::string_view path) {
  auto it = std::ranges::lower_bound(entries, path, {}, &AssetEntry::path);
  // lower_bound may land on the next greater path, hence the equality check.
  return it != entries.end() && it->path == path ? &*it : nullptr;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view path) const {
  const AssetEntry* entry = find_entry(entries_, path);
  // A plain size beyond any page file can only come from damaged data.
  constexpr std::uint64_t kLargestFile = std::uint64_t{1} << 30;
  // Tested before the allocation, so a wrong size cannot request a huge buffer.
  if (entry == nullptr || entry->plain_size > kLargestFile) return std::nullopt;
  // One more byte than the plain size: a stream that would write it is not
  // the file the table describes.
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(entry->plain_size) + 1);
  // Holds the buffer's capacity going in and the bytes written coming out. A three-byte file
  // described as two bytes gets a buffer of three, decodes successfully, and is then rejected
  // because 3 differs from 2.
  std::size_t size = plain.size();
  if (BrotliDecoderDecompress(entry->compressed.size(), entry->compressed.data(), &size, plain.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != entry->plain_size) {
    return std::nullopt;
  }
  // Drops the spare byte.
  plain.resize(size);
  return plain;
}

bool AssetTable::contains(std::string_view path) const { return find_entry(entries_, path) != nullptr; }

std::vector<std::string_view> AssetTable::paths() const {
  std::vector<std::string_view> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_) out.push_back(entry.path);
  return out;
}

std::vector<std::string> AssetTable::digests_for(std::string_view path) const {
  std::vector<std::string> out = script_digests_;
  // The map's std::less<> comparator lets find take a string_view without building a string.
  if (auto it = page_digests_.find(path); it != page_digests_.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
  return out;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"webmanifest", "application/manifest+json"},
      {"txt", "text/plain; charset=utf-8"},
  }};
  constexpr std::string_view kDefault = "application/octet-stream";
  const auto slash = path.rfind('/');
  // Folders are cut off first, so the dot in /dir.js/file is not taken for an extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return kDefault;
  const std::string_view extension = name.substr(dot + 1);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& [known, type] : kTypes) {
    // Only the path's letters are lowered, so extensions in the table must be written in lower
    // case.
    if (std::ranges::equal(extension, known, {}, lower)) return type;
  }
  return kDefault;
}

}  // namespace lumvex::shell
