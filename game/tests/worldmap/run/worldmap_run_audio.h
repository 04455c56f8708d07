// The world map run's captured audio: the pitch of its first loud stretch and the kit's sine at
// a semitone of its songs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/wave_bank.h"
#include "tests/shared/host/crossing_pitch.h"

namespace worldmap_run {

// The pitch of the left channel's first loud stretch of `seconds` from `from` (a sample pair):
// rising zero crossings over the stretch; 0 when nothing there is loud.
constexpr double kSampleRate = 44100, kStretch = 0.05;
inline double heard_pitch(const std::vector<std::int16_t>& audio, std::size_t from,
                          double seconds) {
  std::vector<int> left;
  for (std::size_t i = from & ~std::size_t{1}; i + 1 < audio.size(); i += 2)
    left.push_back(audio[i]);
  const auto stretch = static_cast<std::size_t>(kStretch * kSampleRate);
  const auto end = std::min(left.size(), static_cast<std::size_t>(seconds * kSampleRate));
  for (std::size_t begin = 0; begin + stretch <= end; begin += stretch) {
    double power = 0;
    for (std::size_t i = begin; i < begin + stretch; ++i) power += double(left[i]) * left[i];
    if (std::sqrt(power / double(stretch)) < 1000) continue;
    return crossing_pitch::frequency(left, begin, begin + stretch, kSampleRate);
  }
  return 0;
}

// The kit's sine at semitone `s` of its songs (each song's note is its semitone above the
// channel's starting transpose, 60).
inline double sine_at(std::uint32_t s) {
  return qel_testkit::sound::semitone_rate(60 + s) * kSampleRate / qel_testkit::sound::kSinePeriod;
}

}  // namespace worldmap_run
