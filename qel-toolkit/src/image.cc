// Pictures decoded from PNG (sizes checked first) or taken from pixels, premultiplied.
#include "qel_toolkit/image.h"

#include <string>

#include "qel_formats/png.h"

namespace qel_toolkit {

std::expected<std::shared_ptr<const Image>, Error> Image::from_pixels(
    std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> pixels) {
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and match an empty
  // vector. A size of 0 by 0 with no pixels passes.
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
  auto decoded = qel_formats::decode_png(bytes, max_side);
  if (!decoded) return std::unexpected(Error{decoded.error()});
  const std::vector<std::uint8_t>& rgba = decoded->rgba;
  std::vector<std::uint32_t> pixels(std::size_t(decoded->width) * decoded->height);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    std::uint32_t a = p[3];
    // Rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 255
    // leaves a channel as it is, and no result exceeds alpha, as premultiplied pixels require.
    auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    // Alpha goes in the top byte, the order in which the painter hands these pixels to Cairo as
    // ARGB32.
    pixels[i] = a << 24 | premultiply(p[0]) << 16 | premultiply(p[1]) << 8 | premultiply(p[2]);
  }
  return from_pixels(decoded->width, decoded->height, std::move(pixels));
}

}  // namespace qel_toolkit
