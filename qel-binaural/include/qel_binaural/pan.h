#pragma once

// The inverse of the game's pan law, through which the renderer treats a voice's two volumes as
// one source with a level and a pan position.

#include <cstdint>
#include <optional>

namespace qel_binaural::pan {

// Pan positions: 0 hard left, 16384 the centre, 32768 hard right.
inline constexpr float kCentre = 16384.0f;

struct Unpanned {
  float level = 0;  // about 1 for a full-scale voice
  float pan = kCentre;
  bool operator==(const Unpanned&) const = default;
};

// The level and pan of a volume word (left volume in the low 16 bits, right in the high, each a
// signed 16-bit value); none when either volume has its top bit set.
std::optional<Unpanned> unpan(std::uint32_t volume);

}  // namespace qel_binaural::pan
