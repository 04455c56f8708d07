// Modulators and slides: the linear slide the tempo, fade, pitch, pan and volumes share; the
// channels' low-frequency modulators with their wave routines (reached through the dispatch map
// by the console code addresses the wave table and save states hold); and the driver's random
// generator.
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"

namespace {

using namespace sound_driver;

// Modulator flags.
constexpr u16 kRunning = 0x1;
constexpr u16 kHalfPeriodDone = 0x4;  // the triangle's first half period is behind it
constexpr u16 kFalling = 0x8;
constexpr u16 kTriangleToggle = kHalfPeriodDone | kFalling;

// Below this the depth ramp scales the output by period_count / 1,024.
constexpr s16 kFullDepth = 1024;

enum Target : u8 { kPitch = 0, kLevel = 1, kPan = 2 };
constexpr u16 kPitchRequest = 0x0200;
constexpr u16 kVolumeRequest = 0x0100;

SoundModulator& modulator_at(u32 address) { return folded<SoundModulator>(address); }

// Counts the segment down; true when the old count was 1, so a new segment begins.
bool segment_ends(SoundModulator& m) {
  const u16 before = m.count;
  m.count = static_cast<u16>(before - 1);
  return before == 1;
}

// +step, or -step while the wave falls.
s32 signed_step(const SoundModulator& m) { return (m.flags & kFalling) ? -m.step : m.step; }

u32 result(const SoundModulator& m) { return static_cast<u32>(m.phase); }

// One modulator's contribution for this tick, added to its channel's offsets.
void step_modulator(SoundSeqChannel& c, u32 address) {
  SoundModulator& m = modulator_at(address);
  if ((m.flags & kRunning) == 0) return;
  if (m.delay_count != 0) {
    m.delay_count = static_cast<u16>(m.delay_count - 1);
    return;
  }
  s32 v = static_cast<s32>(qel_icall_i32_i32_ec06b728(m.wave, address));
  if (m.period_count < kFullDepth) {
    const s16 depth = m.period_count;
    m.period_count = static_cast<s16>(m.period_count + m.period);
    v = (v >> 10) * depth;
  }
  const s32 offset = v >> 16;
  switch (m.target) {
    case kPitch:
      c.pitch_mod = static_cast<s16>(c.pitch_mod + offset);
      c.flags2 |= kPitchRequest;
      return;
    case kLevel:
      c.level_mod = static_cast<s16>(c.level_mod + offset);
      c.flags2 |= kVolumeRequest;
      return;
    case kPan:
      c.pan_mod = static_cast<s16>(c.pan_mod + offset);
      c.flags2 |= kVolumeRequest;
      return;
  }
}

void run_channel_modulators(u32 channel) {
  SoundSeqChannel& c = folded<SoundSeqChannel>(channel);
  c.pitch_mod = 0;
  c.level_mod = 0;
  c.pan_mod = 0;
  if (c.modulators == 0) return;
  for (u32 k = 0; k < 4; k++) {
    step_modulator(
        c, channel + __builtin_offsetof(SoundSeqChannel, modulator) + sizeof(SoundModulator) * k);
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

// Lands exactly on the target at its last step.
void sound_step_slide(u32 slide) {
  SoundSlide& s = folded<SoundSlide>(slide);
  const s16 left = s.frames;
  s.frames = static_cast<s16>(left - 1);
  if (left == 1) {
    s.value.value = s.target << 16;
  } else {
    s.value.value += s.step;
  }
}

// A count of 1 makes the wave begin a new segment at its next step.
void sound_restart_modulator(u32 modulator) {
  SoundModulator& m = modulator_at(modulator);
  m.count = 1;
  m.phase = 0;
  m.flags &= static_cast<u16>(~kTriangleToggle);
  m.delay_count = static_cast<u16>(m.delay);
  m.period_count = m.period;
}

void sound_switch_modulator_off(u32 modulator) {
  modulator_at(modulator).flags &= static_cast<u16>(~kRunning);
}

u32 sound_step_pulse_wave(u32 modulator) {
  SoundModulator& m = modulator_at(modulator);
  if (segment_ends(m)) {
    m.count = m.rate;
    m.phase = m.phase != 0 ? 0 : m.step;
  }
  return result(m);
}

u32 sound_step_square_wave(u32 modulator) {
  SoundModulator& m = modulator_at(modulator);
  if (segment_ends(m)) {
    m.count = m.rate;
    m.phase = signed_step(m);
    m.flags ^= kFalling;
  }
  return result(m);
}

u32 sound_step_sawtooth_wave(u32 modulator) {
  SoundModulator& m = modulator_at(modulator);
  if (segment_ends(m)) {
    m.count = m.rate;
    m.slope = signed_step(m);
    m.flags ^= kFalling;
  }
  m.phase += m.slope;
  return result(m);
}

// Its first rise lasts `rate` ticks, every later rise and fall twice that.
u32 sound_step_triangle_wave(u32 modulator) {
  SoundModulator& m = modulator_at(modulator);
  if (m.count == 1) {
    m.slope = signed_step(m);
    m.count = (m.flags & kHalfPeriodDone) ? static_cast<u16>(m.rate << 1) : m.rate;
    m.flags = static_cast<u16>((m.flags & ~kHalfPeriodDone) ^ kTriangleToggle);
  } else {
    m.count = static_cast<u16>(m.count - 1);
  }
  m.phase += m.slope;
  return result(m);
}

u32 sound_step_ramp_wave(u32 modulator) {
  SoundModulator& m = modulator_at(modulator);
  if (segment_ends(m)) {
    m.phase = 0;
    m.count = m.rate;
  } else {
    m.phase += m.step;
  }
  return result(m);
}

// Draws a number every tick, whether or not it takes one.
u32 sound_step_random_wave(u32 modulator) {
  SoundModulator& m = modulator_at(modulator);
  sound_generate_random();
  if (segment_ends(m)) {
    m.count = m.rate;
    m.phase = sound_generate_random() * (m.step >> 15);
  }
  return result(m);
}

u32 sound_step_signed_random_wave(u32 modulator) {
  SoundModulator& m = modulator_at(modulator);
  if (segment_ends(m)) {
    m.count = m.rate;
    m.phase = sound_generate_random() * (m.step >> 14) - m.step;
  }
  return result(m);
}

// The step that gives a wave the wanted depth: sawtooth and triangle (shapes 2 and 3) peak after
// `count` steps, shape 4 after `count` - 1, the others take the amount as their level.
s32 sound_compute_modulator_step(s32 amount, s32 count, s32 shape) {
  const s16 n = static_cast<s16>(count);
  const s16 s = static_cast<s16>(shape);
  if (amount == 0 || n == 0) return amount;
  if (s == 2 || s == 3) return qel_mips_div(amount, n);
  if (s == 4 && n != 1) return qel_mips_div(amount, n - 1);
  return amount;
}

s32 sound_generate_random() {
  const u32 s = at<u32>(kRandomState);
  const u32 t = s ^ (s << 17);
  const u32 next = t ^ static_cast<u32>(static_cast<s32>(t) >> 15);
  at<u32>(kRandomState) = next;
  return static_cast<s32>(next & 0x7FFF);
}

void sound_run_seq_modulators(u32 seq) {
  const u32 channels = folded<SoundSeq>(seq).channels;
  for (u32 k = 0; k < channels; k++) {
    const u32 channel = seq + kSeqHeadSize + kSeqChannelSize * k;
    if (folded<SoundSeqChannel>(channel).flags != 0) run_channel_modulators(channel);
    qel_loop_poll();
  }
}

}  // extern "C"
