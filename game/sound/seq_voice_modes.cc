// Sequence commands of voice modes: noise with its clock, reverb, pitch modulation, legato, drum
// mode, and the choice of the channel's voice.
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "sound/seq_access.h"
#include "sound/sound.h"
#include "system/sdk.h"

namespace {

using namespace sound_driver;
using namespace sound_seq;

constexpr u16 kSeqEffectSet = 0x0006;  // the effect channel set's sequence
constexpr u16 kDriverEffectReverb = 0x2000;
constexpr u32 kNoiseClockBits = 0x3F;
constexpr u32 kNoVoice = 24;  // claims above 23 are ignored, so the channel keeps none

void switch_mode(u32 channel, u16 mode, u16 update, bool on) {
  SoundChannel& s = channel_at(channel).state;
  if (on) {
    s.mode |= mode;
  } else {
    s.mode &= static_cast<u16>(~mode);
  }
  s.flags |= update;
}

void set_noise_clock(u32 seq, u32 channel, u32 clock) {
  seq_at(seq).noise_clock = static_cast<u16>(clock);
  SpuSetNoiseClock(static_cast<s32>(clock));
  switch_mode(channel, kModeNoise, kUpdateNoise, true);
}

bool odd_voice(u32 channel) { return (channel_at(channel).voice & 1) != 0; }

void set_flag(u32 channel, u16 bit, bool on) {
  SoundSeqChannel& c = channel_at(channel);
  if (on) {
    c.flags |= bit;
  } else {
    c.flags &= static_cast<u16>(~bit);
  }
}

}  // namespace

extern "C" {

u32 sound_seq_noise_on(u32 position, u32, u32 channel) {
  switch_mode(channel, kModeNoise, kUpdateNoise, true);
  return position;
}

u32 sound_seq_noise_off(u32 position, u32, u32 channel) {
  switch_mode(channel, kModeNoise, kUpdateNoise, false);
  return position;
}

u32 sound_seq_noise_clock(u32 position, u32 seq, u32 channel) {
  set_noise_clock(seq, channel, operand(position));
  return position + 1;
}

u32 sound_seq_noise_clock_add(u32 position, u32 seq, u32 channel) {
  const s32 a = signed_operand(position);
  set_noise_clock(seq, channel, static_cast<u32>(seq_at(seq).noise_clock + a) & kNoiseClockBits);
  return position + 1;
}

// Effect channels take reverb only while the driver allows it and not on channels marked off.
u32 sound_seq_reverb_on(u32 position, u32 seq, u32 channel) {
  if (seq_at(seq).flags & kSeqEffectSet) {
    const bool allowed = (at<u16>(kFlags) & kDriverEffectReverb) != 0 &&
                         (channel_at(channel).flags & kEffectChannel) == 0;
    if (!allowed) return position;
  }
  switch_mode(channel, kModeReverb, kUpdateReverb, true);
  return position;
}

u32 sound_seq_reverb_off(u32 position, u32, u32 channel) {
  switch_mode(channel, kModeReverb, kUpdateReverb, false);
  return position;
}

// An odd voice is modulated by the voice below it; an even one has none below to follow.
u32 sound_seq_pitch_mod_on(u32 position, u32, u32 channel) {
  if (odd_voice(channel)) switch_mode(channel, kModePitchMod, kUpdatePitchMod, true);
  return position;
}

u32 sound_seq_pitch_mod_off(u32 position, u32, u32 channel) {
  if (odd_voice(channel)) switch_mode(channel, kModePitchMod, kUpdatePitchMod, false);
  return position;
}

u32 sound_seq_legato_on(u32 position, u32, u32 channel) {
  set_flag(channel, kLegato, true);
  return position;
}

u32 sound_seq_legato_off(u32 position, u32, u32 channel) {
  set_flag(channel, kLegato, false);
  return position;
}

u32 sound_seq_drum_on(u32 position, u32 seq, u32 channel) {
  if (seq_at(seq).table != 0) set_flag(channel, kDrums, true);
  return position;
}

u32 sound_seq_drum_off(u32 position, u32, u32 channel) {
  set_flag(channel, kDrums, false);
  return position;
}

u32 sound_seq_voice(u32 position, u32, u32 channel) {
  const u8 v = operand(position);
  if (v > kNoVoice) return position + 1;
  SoundSeqChannel& c = channel_at(channel);
  sound_release_voice(state_of(channel), c.voice);
  c.voice = v;
  sound_claim_voice(state_of(channel), v);
  return position + 1;
}

}  // extern "C"
