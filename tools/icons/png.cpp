/*
 * Wraps libpng's simplified png_image interface, with 8-bit RGBA as the one pixel layout in memory
 * for both directions. Failures from libpng come back as its message behind the file's path.
 */
#include "tools/icons/png.h"

#include <png.h>

namespace lumvex::tools {

std::expected<void, std::string> write_png(const std::filesystem::path& path, const PngImage& image) {
  // libpng is not told the buffer's length, so a short buffer would be read past its end. Widening
  // to size_t first keeps the product from wrapping at 32 bits.
  if (image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return std::unexpected(std::string("image size does not match its pixels"));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr) == 0) {
    std::string message = png.message;
    png_image_free(&png);
    return std::unexpected(path.string() + ": " + message);
  }
  return {};
}

std::expected<PngImage, std::string> read_png(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    return std::unexpected(path.string() + ": " + png.message);
  }
  // Set between the two read calls: it asks for conversion to RGBA, and PNG_IMAGE_SIZE on the next
  // line depends on it.
  png.format = PNG_FORMAT_RGBA;
  PngImage image{png.width, png.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(png))};
  if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
    std::string message = png.message;
    png_image_free(&png);
    return std::unexpected(path.string() + ": " + message);
  }
  return image;
}

}  // namespace lumvex::tools
