#pragma once

// Decoded pictures: premultiplied sRGB pixels, rows top first.
//
// `Image::decode_png` (sizes checked before decoding), `from_pixels`.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "qel_toolkit/types.h"

namespace qel_toolkit {

class Image {
 public:
  // Pixels as 0xAARRGGBB words with premultiplied colour; refused unless width x height of them.
  static std::expected<std::shared_ptr<const Image>, Error> from_pixels(
      std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> pixels);
  // A PNG file's bytes. Sizes are checked against max_side before anything is decoded.
  static std::expected<std::shared_ptr<const Image>, Error> decode_png(
      std::span<const std::uint8_t> bytes, std::uint32_t max_side = 4096);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::span<const std::uint32_t> pixels() const { return pixels_; }

 private:
  std::uint32_t width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace qel_toolkit
