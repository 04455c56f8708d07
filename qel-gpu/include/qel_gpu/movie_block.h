#pragma once

// Typed reads of a traced movie block: the decoder keeps its six 8 x 8 blocks as 768 bytes
// (Y1, Y2, Y3, Y4, Cb, Cr; 64 signed 16-bit samples each, low byte first) and its six
// quantiser scales as bytes, Cr, Cb, Y1, Y2 in `word` from its low byte up and Y3, Y4 in
// `half`. The trace itself never reads them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "qel_gpu/trace.h"

namespace qel_gpu::trace {

// Sample k (0 to 383) of the six blocks in their stored order.
inline std::int16_t movie_sample(const MovieBlock& block, std::size_t k) {
  return static_cast<std::int16_t>(block.samples[2 * k] | block.samples[2 * k + 1] << 8);
}

// The 16 x 16 luminance, row-major: Y1 top left, Y2 top right, Y3 bottom left, Y4 bottom right.
inline std::array<std::int16_t, 256> movie_luminance(const MovieBlock& block) {
  std::array<std::int16_t, 256> out{};
  for (std::size_t y = 0; y < 16; ++y)
    for (std::size_t x = 0; x < 16; ++x) {
      const std::size_t quarter = (y / 8) * 2 + x / 8;
      out[y * 16 + x] = movie_sample(block, quarter * 64 + (y % 8) * 8 + x % 8);
    }
  return out;
}

// Cb and Cr, 8 x 8 each, row-major.
inline std::array<std::int16_t, 64> movie_cb(const MovieBlock& block) {
  std::array<std::int16_t, 64> out{};
  for (std::size_t k = 0; k < 64; ++k) out[k] = movie_sample(block, 256 + k);
  return out;
}
inline std::array<std::int16_t, 64> movie_cr(const MovieBlock& block) {
  std::array<std::int16_t, 64> out{};
  for (std::size_t k = 0; k < 64; ++k) out[k] = movie_sample(block, 320 + k);
  return out;
}

// The scales in the decoder's order: Cr, Cb, then luminance top left, top right, bottom left,
// bottom right.
inline std::array<std::uint8_t, 6> movie_scales(const MovieBlock& block) {
  return {static_cast<std::uint8_t>(block.word),       static_cast<std::uint8_t>(block.word >> 8),
          static_cast<std::uint8_t>(block.word >> 16), static_cast<std::uint8_t>(block.word >> 24),
          static_cast<std::uint8_t>(block.half),       static_cast<std::uint8_t>(block.half >> 8)};
}

}  // namespace qel_gpu::trace
