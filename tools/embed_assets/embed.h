#pragma once

// The build step that packages the page: every regular file under the
// front-end folder becomes one entry of the compiled asset table, stored
// Brotli-compressed with its plain size, and the page's scripts give the
// table's script digests. `generate_source` writes the C++ source that
// defines lumvex::assets::packaged_asset_table() over that constant data.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumvex::tools {

struct PackagedFile {
  std::string path;  // "/" + the path relative to the folder, "/" separators
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> compressed;
};

struct PackagedPage {
  std::vector<PackagedFile> files;          // ordered by path
  std::vector<std::string> script_digests;  // "'sha256-…'", one per script, in path order
};

// Reads every regular file under `dist` (sub-folders included; links are
// not followed, so nothing outside the folder is packaged). A missing
// folder, or one with no files, gives an empty page. Fails with a text
// naming the file when one cannot be read.
[[nodiscard]] std::expected<PackagedPage, std::string> package_folder(const std::filesystem::path& dist);

// The whole Brotli stream of `plain` at the highest quality.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(
    const std::vector<std::uint8_t>& plain);

// The content-security-policy source for bytes: "'sha256-" + Base64 of the
// SHA-256 digest + "'".
[[nodiscard]] std::string csp_sha256(const std::vector<std::uint8_t>& bytes);

// Whether a packaged path is one of the page's scripts (.js, .mjs).
[[nodiscard]] bool is_script(std::string_view path);

// The C++ source defining lumvex::assets::packaged_asset_table().
[[nodiscard]] std::string generate_source(const PackagedPage& page);

// Writes `text` to `path` unless the file already holds exactly that text,
// so an unchanged page does not rebuild what depends on it.
[[nodiscard]] std::expected<void, std::string> write_if_changed(const std::filesystem::path& path,
                                                                std::string_view text);

}  // namespace lumvex::tools
