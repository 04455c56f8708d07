#pragma once

// Movie blocks and displays for the movie suites.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"

namespace qel_render::enhanced::movie {

using SharedBlock = std::shared_ptr<const qel_gpu::trace::MovieBlock>;

// Sample k of the six blocks (Y1..Y4, Cb, Cr) stored as the decoder stores it.
inline void put_sample(qel_gpu::trace::MovieBlock& block, std::size_t k, int value) {
  const auto bits = static_cast<std::uint16_t>(value);
  block.samples[2 * k] = static_cast<std::uint8_t>(bits);
  block.samples[2 * k + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// A block with all six scales the same; `luma` (x, y) over the 16 x 16 pixels.
inline SharedBlock block_of(const std::function<int(int x, int y)>& luma, int cb, int cr,
                            int scale = 0, bool depth24 = true) {
  qel_gpu::trace::MovieBlock block;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int quarter = (y / 8) * 2 + x / 8;
      put_sample(block, static_cast<std::size_t>(quarter * 64 + (y % 8) * 8 + x % 8), luma(x, y));
    }
  for (std::size_t k = 0; k < 64; ++k) {
    put_sample(block, 256 + k, cb);
    put_sample(block, 320 + k, cr);
  }
  const auto s = static_cast<std::uint32_t>(scale);
  block.word = s | s << 8 | s << 16 | s << 24;
  block.half = static_cast<std::uint16_t>(s | s << 8);
  block.depth24 = depth24;
  return std::make_shared<const qel_gpu::trace::MovieBlock>(block);
}

// The block with its six scales in the decoder's order: Cr, Cb, then luminance top left, top
// right, bottom left, bottom right.
inline SharedBlock with_scales(const SharedBlock& block, std::array<std::uint8_t, 6> s) {
  qel_gpu::trace::MovieBlock copy = *block;
  copy.word = std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16 |
              std::uint32_t{s[3]} << 24;
  copy.half = static_cast<std::uint16_t>(s[4] | s[5] << 8);
  return std::make_shared<const qel_gpu::trace::MovieBlock>(copy);
}

// One luminance, Cb and Cr everywhere.
inline SharedBlock flat_block(int luma, bool depth24 = true, int scale = 0, int cb = 0,
                              int cr = 0) {
  return block_of([luma](int, int) { return luma; }, cb, cr, scale, depth24);
}

inline qel_gpu::DisplayInfo display(std::uint32_t width, std::uint32_t height, std::uint16_t x = 0,
                                    std::uint16_t y = 0) {
  return {.width = width, .height = height, .x = x, .y = y, .enabled = true, .depth24 = true};
}

}  // namespace qel_render::enhanced::movie
