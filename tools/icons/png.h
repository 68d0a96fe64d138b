#pragma once

// Writing and reading 8-bit RGBA PNG files through libpng, for the
// bundle's icons.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace lumvex::tools {

struct PngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

[[nodiscard]] std::expected<void, std::string> write_png(const std::filesystem::path& path, const PngImage& image);
// Any PNG, expanded to 8-bit RGBA.
[[nodiscard]] std::expected<PngImage, std::string> read_png(const std::filesystem::path& path);

}  // namespace lumvex::tools
