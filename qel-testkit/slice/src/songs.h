#pragma once

// The slice's songs: notes of the sine instrument (instrument 0) of a wave bank, looped.

#include <cstdint>
#include <vector>

#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/music.h"

namespace qel_testkit::slice {

// A song on the wave bank of `key`: its semitones every 48 ticks, each followed by a rest,
// looped.
inline sound::Music song(std::uint16_t key, const std::vector<int>& steps) {
  namespace op = sound::op;
  using sound::operator+;
  std::vector<std::uint8_t> notes = {op::kInstrument, 0,    op::kRate,     64, op::kGate, 8,
                                     op::kPan,        0x40, op::kLoopPoint};
  for (const int s : steps)
    notes = notes + sound::note(s, 48) + std::vector<std::uint8_t>{op::kRest, 48};
  notes.push_back(op::kEnd);
  return {.wave_bank = static_cast<std::int16_t>(key), .channels = {{}, notes}};
}

}  // namespace qel_testkit::slice
