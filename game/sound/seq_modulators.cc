// Sequence commands of the modulators: vibrato (slot 0), tremolo (slot 1) and auto-pan (slot 2)
// with their waves, periods and switches, and the general commands on the selected slot.
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"

namespace {

using namespace sound_driver;
using namespace sound_seq;

// The slot number is also the slot's bit in the channel's `modulators` and, in the set-up
// commands, the `target` stored in the record.
enum Slot : u32 { kVibrato = 0, kTremolo = 1, kAutoPan = 2 };
constexpr u16 kRunning = 0x0001;
// The two flag bits together: a set-up starts its slot at once and marks it as retriggered unless
// the music data says otherwise.
constexpr u16 kRunningAndRetriggered = 0x0003;
constexpr u16 kRetriggered = 0x0002;
constexpr u8 kWaveChoiceBits = 0x0F;
constexpr u8 kNoRetrigger = 0x10;
constexpr s16 kFullDepth = 1024;
constexpr u8 kPeriodUnchanged = 255;
constexpr u32 kTriangle = 0x8003F2A0;
constexpr u32 kSawtooth = 0x8003F240;
constexpr u8 kSawtoothShape = 2;
constexpr u8 kTriangleShape = 3;

SoundModulator& slot(u32 channel, u32 k) {
  return folded<SoundModulator>(modulator_of(channel, k));
}

// The rate grows faster than its operand: 1 stays 1, 64 becomes 128 and 255 becomes 1271. A
// nonzero operand never yields 0, so the result can serve as a divisor.
u16 modulator_rate(u32 r) { return static_cast<u16>(r + r * r / 64); }
// Squaring gives fine control of small depths, and the sign is put back afterwards: -3 becomes -9
// * 16384 = -147456. Even -128 gives -2^28, which fits in 32 bits.
s32 depth_squared(s32 d) { return (d < 0 ? -1 : 1) * d * d * (1 << 14); }
// The depth goes to the top byte, the same scale as the level; 0x80 and above turn negative.
s32 depth_byte(u32 d) { return static_cast<s32>(d << 24); }
// The table holds four-byte addresses indexed by shape. Callers mask the shape to four bits first,
// so the index stays within 0 to 15.
u32 wave_of(u32 shape) { return at<u32>(kModulatorWaves + 4 * shape); }

// The set-ups with a fixed wave: nothing at all when the rate or the depth is 0.
void set_up_fixed(u32 channel, u32 k, u32 position, s32 step, u32 wave, u8 shape) {
  // The caller has already tested for zero operands and worked out the step, because the step's
  // formula differs between the effects.
  SoundModulator& m = slot(channel, k);
  m.step = step;
  m.rate = modulator_rate(operand(position));
  // The delay operand counts in units of four, so 255 gives 1020, well within 16 bits.
  m.delay = static_cast<s16>(operand(position, 2) * 4);
  m.period = kFullDepth;
  m.wave = wave;
  m.shape = shape;
  m.target = static_cast<u8>(k);
  m.flags = kRunningAndRetriggered;
  channel_at(channel).modulators |= static_cast<u16>(1u << k);
  // The restart comes after the record is filled, so it works on the new settings and not on those
  // of the previous set-up.
  sound_restart_modulator(modulator_of(channel, k));
}

// The set-ups with a chosen wave; the amount is the depth before it is spread over the rate.
void set_up_wave(u32 channel, u32 k, u32 position, s32 amount) {
  SoundModulator& m = slot(channel, k);
  // This form has no delay operand: its third byte holds the wave in the low four bits and the
  // no-retrigger switch in 0x10. A value of 0x13 means shape 3, running but not retriggered.
  const u8 w = operand(position, 2);
  const u8 shape = w & kWaveChoiceBits;
  const u16 rate = modulator_rate(operand(position));
  // The step depends on the shape as well as the rate, so the wave bits must be separated before
  // this call.
  m.step = sound_compute_modulator_step(amount, rate, shape);
  m.rate = rate;
  m.period = kFullDepth;
  m.delay = 0;
  m.wave = wave_of(shape);
  m.shape = shape;
  m.target = static_cast<u8>(k);
  m.flags = (w & kNoRetrigger) ? kRunning : kRunningAndRetriggered;
  // The channel's bit and the record's running flag are raised together, as `switch_slot` also
  // does.
  channel_at(channel).modulators |= static_cast<u16>(1u << k);
  sound_restart_modulator(modulator_of(channel, k));
}

// A zero rate would leave nothing to divide the depth by. Callers still step over all three
// operands, and the slot keeps its earlier settings.
bool set_up_skipped(u32 position) { return operand(position) == 0 || operand(position, 1) == 0; }

void set_period(u32 channel, u32 k, u8 p) {
  if (p == kPeriodUnchanged) return;
  SoundModulator& m = slot(channel, k);
  // Larger operands give shorter periods: 0 gives 256, 3 gives 64 and 254 gives 1. The excluded
  // 255 is the "unchanged" code, and no operand makes the period 0.
  m.period = static_cast<s16>(1024 / (4 * (p + 1)));
  // The count is reloaded too, so the new period applies at once instead of after the old count
  // runs out.
  m.period_count = m.period;
}

// Only the on/off bits change. Step, wave and period survive, so switching on again resumes with
// the last set-up and without a restart.
void switch_slot(u32 channel, u32 k, bool on) {
  SoundSeqChannel& c = channel_at(channel);
  SoundModulator& m = slot(channel, k);
  if (on) {
    c.modulators |= static_cast<u16>(1u << k);
    m.flags |= kRunning;
  } else {
    c.modulators &= static_cast<u16>(~(1u << k));
    m.flags &= static_cast<u16>(~kRunning);
  }
}

// The general commands reach only the four slots: a larger number would write into the records
// after the channel.
bool is_slot(u32 k) { return k < kModulatorSlots; }

}  // namespace

extern "C" {

u32 sound_seq_vibrato(u32 position, u32, u32 channel) {
  if (set_up_skipped(position)) return position + 3;
  // The step needs the converted rate before the set-up runs; `set_up_fixed` converts the same
  // operand again and gets the same value.
  const u16 rate = modulator_rate(operand(position));
  const s32 step = sound_compute_modulator_step(depth_squared(signed_operand(position, 1)), rate,
                                                kTriangleShape);
  set_up_fixed(channel, kVibrato, position, step, kTriangle, kTriangleShape);
  return position + 3;
}

u32 sound_seq_vibrato_wave(u32 position, u32, u32 channel) {
  if (set_up_skipped(position)) return position + 3;
  // The vibrato depth is signed and squared, while tremolo and auto-pan pass theirs on as a plain
  // top byte.
  set_up_wave(channel, kVibrato, position, depth_squared(signed_operand(position, 1)));
  return position + 3;
}

u32 sound_seq_vibrato_period(u32 position, u32, u32 channel) {
  set_period(channel, kVibrato, operand(position));
  return position + 1;
}

u32 sound_seq_vibrato_on(u32 position, u32, u32 channel) {
  switch_slot(channel, kVibrato, true);
  return position;
}

u32 sound_seq_vibrato_off(u32 position, u32, u32 channel) {
  switch_slot(channel, kVibrato, false);
  return position;
}

u32 sound_seq_tremolo(u32 position, u32, u32 channel) {
  if (set_up_skipped(position)) return position + 3;
  const u16 rate = modulator_rate(operand(position));
  const s32 step =
      sound_compute_modulator_step(depth_byte(operand(position, 1)), rate, kSawtoothShape);
  set_up_fixed(channel, kTremolo, position, step, kSawtooth, kSawtoothShape);
  return position + 3;
}

u32 sound_seq_tremolo_wave(u32 position, u32, u32 channel) {
  if (set_up_skipped(position)) return position + 3;
  set_up_wave(channel, kTremolo, position, depth_byte(operand(position, 1)));
  return position + 3;
}

u32 sound_seq_tremolo_period(u32 position, u32, u32 channel) {
  set_period(channel, kTremolo, operand(position));
  return position + 1;
}

u32 sound_seq_tremolo_on(u32 position, u32, u32 channel) {
  switch_slot(channel, kTremolo, true);
  return position;
}

u32 sound_seq_tremolo_off(u32 position, u32, u32 channel) {
  switch_slot(channel, kTremolo, false);
  return position;
}

// The auto-pan's step is the depth over the rate whatever the wave.
u32 sound_seq_autopan(u32 position, u32, u32 channel) {
  if (set_up_skipped(position)) return position + 3;
  const u16 rate = modulator_rate(operand(position));
  // The skip test above guarantees a nonzero rate here. Depth 64 with rate operand 64 gives
  // 0x40000000 / 128 = 0x00800000.
  const s32 step = qel_mips_div(depth_byte(operand(position, 1)), rate);
  set_up_fixed(channel, kAutoPan, position, step, kTriangle, kTriangleShape);
  return position + 3;
}

u32 sound_seq_autopan_wave(u32 position, u32, u32 channel) {
  if (set_up_skipped(position)) return position + 3;
  set_up_wave(channel, kAutoPan, position, depth_byte(operand(position, 1)));
  return position + 3;
}

u32 sound_seq_autopan_period(u32 position, u32, u32 channel) {
  set_period(channel, kAutoPan, operand(position));
  return position + 1;
}

u32 sound_seq_autopan_on(u32 position, u32, u32 channel) {
  switch_slot(channel, kAutoPan, true);
  return position;
}

u32 sound_seq_autopan_off(u32 position, u32, u32 channel) {
  switch_slot(channel, kAutoPan, false);
  return position;
}

// The slot is left switched off; a following modulator-on starts it.
u32 sound_seq_modulator_select(u32 position, u32, u32 channel) {
  const u8 k = operand(position);
  // A number past the slots leaves the earlier selection in force, but the three operands are
  // consumed so that reading stays in step.
  if (!is_slot(k)) return position + 3;
  const u8 w = operand(position, 1);
  channel_at(channel).modulator_index = k;
  SoundModulator& m = slot(channel, k);
  m.shape = w & kWaveChoiceBits;
  m.wave = wave_of(m.shape);
  m.flags = (w & kNoRetrigger) ? 0 : kRetriggered;
  m.period = kFullDepth;
  m.delay = 0;
  // The target comes from the music data here, so it need not match the slot number as it does in
  // the fixed set-ups.
  m.target = operand(position, 2);
  return position + 3;
}

// Acts even with operands of 0.
u32 sound_seq_modulator_depth(u32 position, u32, u32 channel) {
  const u32 k = channel_at(channel).modulator_index;
  if (!is_slot(k)) return position + 3;
  SoundModulator& m = slot(channel, k);
  const u16 rate = modulator_rate(operand(position));
  // The depth is a 16-bit value, high byte first, placed in the upper half: bytes 0x10 and 0x80
  // give 0x10800000.
  const s32 amount = static_cast<s32>((operand(position, 1) << 24) + (operand(position, 2) << 16));
  // The shape is the one stored by the select command, so that must come first; selecting another
  // wave later does not recompute this step.
  m.step = sound_compute_modulator_step(amount, rate, m.shape);
  m.rate = rate;
  return position + 3;
}

u32 sound_seq_modulator_timing(u32 position, u32, u32 channel) {
  const u32 k = channel_at(channel).modulator_index;
  const u8 p = operand(position, 1);
  // The "unchanged" period code drops the whole command, so the delay operand is ignored as well.
  if (!is_slot(k) || p == kPeriodUnchanged) return position + 2;
  slot(channel, k).delay = static_cast<s16>(operand(position) * 4);
  set_period(channel, k, p);
  return position + 2;
}

u32 sound_seq_modulator_on(u32 position, u32, u32 channel) {
  const u8 k = operand(position);
  if (!is_slot(k)) return position + 1;
  // Unlike the vibrato, tremolo and auto-pan switches, this one restarts the modulator before
  // switching it on, so it does not resume where it stopped.
  sound_restart_modulator(modulator_of(channel, k));
  switch_slot(channel, k, true);
  return position + 1;
}

u32 sound_seq_modulator_off(u32 position, u32, u32 channel) {
  const u8 k = operand(position);
  if (is_slot(k)) switch_slot(channel, k, false);
  return position + 1;
}

}  // extern "C"
