#pragma once

// The one rule that turns a 15-bit video memory word into a pixel of 8-bit channels; the
// displayed picture and the whole-memory picture both use it.

#include <array>
#include <cstdint>

namespace qel_gpu::display {

// Red in bits 0-4, green in 5-9, blue in 10-14: each 5-bit field c becomes c * 8 + c / 4 (its
// top three bits repeated below it, so 31 gives 255). Alpha is always opaque; the mask bit is
// ignored.
constexpr std::array<std::uint8_t, 4> rgb555_to_rgba8(std::uint16_t word) {
  const auto channel = [](std::uint32_t c) { return static_cast<std::uint8_t>(c << 3 | c >> 2); };
  return {channel(word & 0x1F), channel(word >> 5 & 0x1F), channel(word >> 10 & 0x1F), 255};
}

}  // namespace qel_gpu::display
