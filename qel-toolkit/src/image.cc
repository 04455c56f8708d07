#include "qel_toolkit/image.h"

#include <png.h>

#include <cstring>
#include <string>

namespace qel_toolkit {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t big_endian(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
         std::uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace

std::expected<std::shared_ptr<const Image>, Error> Image::from_pixels(
    std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> pixels) {
  if (std::uint64_t(width) * height != pixels.size()) {
    return std::unexpected(Error{"image pixels do not match its size"});
  }
  auto image = std::make_shared<Image>();
  image->width_ = width;
  image->height_ = height;
  image->pixels_ = std::move(pixels);
  return image;
}

std::expected<std::shared_ptr<const Image>, Error> Image::decode_png(
    std::span<const std::uint8_t> bytes, std::uint32_t max_side) {
  // The header is read by hand first, so that no size the file claims is trusted before it
  // is checked.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return std::unexpected(Error{"not a PNG image"});
  }
  std::uint32_t width = big_endian(bytes.data() + 16), height = big_endian(bytes.data() + 20);
  if (width == 0 || height == 0 || width > max_side || height > max_side) {
    return std::unexpected(Error{"PNG image of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels is outside 1 to " +
                                 std::to_string(max_side) + " a side"});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    return std::unexpected(Error{std::string("PNG image could not be read: ") + image.message});
  }
  if (image.width != width || image.height != height) {
    png_image_free(&image);
    return std::unexpected(Error{"PNG image header is inconsistent"});
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    return std::unexpected(Error{"PNG image could not be decoded: " + message});
  }
  std::vector<std::uint32_t> pixels(std::size_t(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    std::uint32_t a = p[3];
    auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    pixels[i] = a << 24 | premultiply(p[0]) << 16 | premultiply(p[1]) << 8 | premultiply(p[2]);
  }
  return from_pixels(width, height, std::move(pixels));
}

}  // namespace qel_toolkit
