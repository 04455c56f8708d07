// A host model of the palette fades, written from the rule as the 8-bit scale states it: each
// channel becomes (target x f + channel x 8 x (4096 - f)) >> 12 with f = 4096 v / steps, stored
// back as its top 5 bits; the semi-transparency bit kept, colour 0 left 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace worldmap_fades_model {

using Palette = std::vector<std::uint16_t>;
using Colour = std::array<std::uint8_t, 3>;

inline std::uint16_t faded(std::uint16_t c, const Colour& target, std::uint32_t v,
                           std::uint32_t steps) {
  if (c == 0) return 0;
  const std::int64_t f = std::int64_t{v} * 4096 / steps;
  auto out = static_cast<std::uint16_t>(c & 0x8000);
  for (std::uint32_t k = 0; k < 3; ++k) {
    const std::int64_t eight_bit = (c >> (5 * k) & 31) * 8;
    const std::int64_t mixed = (target[k] * f + eight_bit * (4096 - f)) >> 12;
    out = static_cast<std::uint16_t>(out | (mixed >> 3) << (5 * k));
  }
  return out;
}

// Row v of `steps` rows.
inline Palette faded_row(const Palette& source, const Colour& target, std::uint32_t v,
                         std::uint32_t steps) {
  Palette row(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) row[i] = faded(source[i], target, v, steps);
  return row;
}

}  // namespace worldmap_fades_model
