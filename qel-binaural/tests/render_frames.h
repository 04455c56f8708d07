#pragma once

// Frames for the renderer's tests, and the renderer driven over them.

#include <cstdint>
#include <span>
#include <vector>

#include "qel_binaural/render.h"

namespace qel_binaural::render::testing {

// unpan gives level 1 at the centre for this pair.
inline constexpr std::array<std::int16_t, 2> kUnitVolume{23040, 23040};
// Every sample at half scale.
inline constexpr std::array<std::int16_t, 2> kHalfMain{0x4000, 0x4000};

inline TapFrame quiet_frame() {
  TapFrame f{};
  f.main_volume = kHalfMain;
  return f;
}

// One voice sounding at unit level.
inline TapFrame voice_frame(std::size_t voice, std::int16_t sample) {
  TapFrame f = quiet_frame();
  f.voices[voice] = sample;
  f.voice_volumes[voice] = kUnitVolume;
  return f;
}

inline std::vector<std::int16_t> render(Renderer& r, std::span<const TapFrame> frames) {
  std::vector<std::int16_t> out;
  for (const TapFrame& f : frames) r.push(f, out);
  return out;
}

// A renderer whose mix is fully on from the first sample.
inline Renderer enabled_renderer() {
  Renderer r;
  r.set_enabled(true);
  r.reset();
  return r;
}

// A deterministic noise sample in -amplitude to amplitude.
inline std::int16_t noise(std::uint32_t n, std::int16_t amplitude) {
  std::uint32_t x = n * 2654435761u + 0x9E3779B9u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(x % (2u * amplitude + 1)) - amplitude);
}

}  // namespace qel_binaural::render::testing
