// Sequence commands that start and stop sound effects of bank 0.
#include "dispatch/routines.h"
#include "runtime/not_yet_built.h"
#include "sound/seq_access.h"

namespace {

using namespace sound_seq;

constexpr s32 kFullVolume = 127;
constexpr s32 kCentrePan = 64;

s32 effect_at(u32 position) { return operand(position) | operand(position, 1) << 8; }

}  // namespace

extern "C" {

// Three operand bytes, of which the third is not read.
u32 sound_seq_play_effect(u32 position) {
  sound_play_effect_volume_pan(effect_at(position), kFullVolume, kCentrePan);
  return position + 3;
}

u32 sound_seq_stop_effect(u32 position) {
  sound_stop_effect(effect_at(position));
  return position + 2;
}

}  // extern "C"
