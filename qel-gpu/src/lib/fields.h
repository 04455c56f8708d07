#pragma once

// Word formats of the command port, shared by the intake, the transfers and the drawing.

#include <array>
#include <cstddef>
#include <cstdint>

#include "qel_gpu/gpu.h"

namespace qel_gpu::fields {

constexpr bool bit(std::uint32_t word, int n) { return ((word >> n) & 1) != 0; }

// A signed 11-bit field (vertex coordinates, the drawing offset).
constexpr std::int32_t signed11(std::uint32_t v) {
  return static_cast<std::int32_t>((v & 0x7FF) ^ 0x400) - 0x400;
}

// The rectangle of a transfer from its position and size words; sizes of 0 mean 1024 and 512.
inline Transfer transfer_of(std::uint32_t position, std::uint32_t size) {
  const auto width = static_cast<std::uint16_t>((((size & 0xFFFF) - 1) & 0x3FF) + 1);
  const auto height = static_cast<std::uint16_t>((((size >> 16) - 1) & 0x1FF) + 1);
  return {static_cast<std::uint16_t>(position & 0x3FF),
          static_cast<std::uint16_t>((position >> 16) & 0x1FF), width, height, 0};
}

// A 24-bit colour as the 15-bit pixel a fill writes.
constexpr std::uint16_t pixel_of(std::uint32_t colour) {
  return static_cast<std::uint16_t>(((colour & 0xFF) >> 3) | (((colour >> 8) & 0xFF) >> 3) << 5 |
                                    (((colour >> 16) & 0xFF) >> 3) << 10);
}

// Where each vertex's words lie in a polygon command; index 0 is the command word.
struct PolygonWords {
  std::size_t count = 3;
  std::array<std::size_t, 4> colour{};
  std::array<std::size_t, 4> xy{};
  std::array<std::size_t, 4> texture{};
  std::size_t length = 0;  // words of the whole command
};

constexpr PolygonWords polygon_words(std::uint32_t command) {
  PolygonWords p;
  p.count = bit(command, 27) ? 4 : 3;
  const bool gouraud = bit(command, 28), textured = bit(command, 26);
  std::size_t i = 1;
  for (std::size_t k = 0; k < p.count; ++k) {
    p.colour[k] = gouraud && k > 0 ? i++ : 0;
    p.xy[k] = i++;
    p.texture[k] = textured ? i++ : 0;
  }
  p.length = i;
  return p;
}

inline std::array<std::int32_t, 3> channels(std::uint32_t colour) {
  return {static_cast<std::int32_t>(colour & 0xFF), static_cast<std::int32_t>((colour >> 8) & 0xFF),
          static_cast<std::int32_t>((colour >> 16) & 0xFF)};
}

}  // namespace qel_gpu::fields
