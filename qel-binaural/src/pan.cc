// The inverse of the game's pan law: a voice's two volumes as one level and pan position.
#include "qel_binaural/pan.h"

#include <algorithm>

namespace qel_binaural::pan {

namespace {

// The pan law: the nearer side gets level × (32512 − 9472·t), the farther level × 23040·t, t
// running from 0 at the hard side to 1 at the centre.
constexpr float kHard = 32512.0f;
constexpr float kFall = 9472.0f;
constexpr float kCross = 23040.0f;

// t of the law from the nearer and the farther volume (the nearer one not 0).
float centring(float nearer, float farther) {
  return std::clamp(kHard * farther / (kFall * farther + kCross * nearer), 0.0f, 1.0f);
}

}  // namespace

std::optional<Unpanned> unpan(std::uint32_t volume) {
  if (volume & 0x80008000u) return std::nullopt;
  const auto left = static_cast<float>(volume & 0xFFFFu);
  const auto right = static_cast<float>(volume >> 16);
  if (left == 0 && right == 0) return Unpanned{0.0f, kCentre};
  if (left >= right) {
    const float t = centring(left, right);
    return Unpanned{left / (kHard - kFall * t), kCentre * t};
  }
  const float t = centring(right, left);
  return Unpanned{right / (kHard - kFall * t), 2 * kCentre - kCentre * t};
}

}  // namespace qel_binaural::pan
