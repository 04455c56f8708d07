// Sequence commands of level and pan: set, add, slide, the level sweep restarted at every note,
// and the pan slide.
#include "dispatch/routines.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"

namespace {

using namespace sound_seq;

// Slide and sweep both move the level, so they exclude each other: the commands clear this pair
// before setting one of them.
constexpr u16 kLevelEffects = kLevelSlide | kLevelSweep;

void set_level(SoundSeqChannel& c, s32 value) {
  // The level holds its whole part in the top byte and a fraction in the 24 bits below. Setting it
  // ends a running slide or sweep.
  c.level.value = value;
  c.flags2 |= kVolumeChanged;
  c.flags3 &= static_cast<u16>(~kLevelEffects);
}

void set_pan(SoundSeqChannel& c, s32 value) {
  // Pan is kept as a whole byte over an eight-bit fraction. Unlike the level setter, this leaves a
  // running pan slide flagged.
  c.pan = static_cast<s16>(value);
  c.flags2 |= kVolumeChanged;
}

// An operand of 100 becomes 0x64000000, while 0x80 and above come out negative.
s32 whole_byte(u32 value) { return static_cast<s32>(value << 24); }

}  // namespace

extern "C" {

u32 sound_seq_level(u32 position, u32, u32 channel) {
  set_level(channel_at(channel), whole_byte(operand(position)));
  return position + 1;
}

// The level wraps within 0 to 127.
u32 sound_seq_level_add(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  // The operand works as a signed byte: 0xF6 is -10, so level 20 becomes 10, while level 5 reaches
  // -5 and the mask turns that into 123.
  set_level(c, (c.level.value + whole_byte(operand(position))) & 0x7FFFFFFF);
  return position + 1;
}

u32 sound_seq_level_slide(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  const s32 n = operand(position);
  const s32 target = whole_byte(operand(position, 1));
  // A count of 0 would divide by zero, and an equal target needs no step. Both operands are still
  // passed over, and effects already running go on.
  if (n == 0 || target == c.level.value) return position + 2;
  c.unk96 = static_cast<u16>(n);
  // From level 64 to 100 with a count of 24, the step is 0x24000000 / 24 = 0x01800000, or 1.5
  // levels.
  c.unk88 = qel_mips_div(target - c.level.value, n);
  c.flags3 = static_cast<u16>((c.flags3 & ~kLevelEffects) | kLevelSlide);
  return position + 2;
}

u32 sound_seq_level_sweep(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  const u32 start = operand(position);
  const s32 n = operand(position, 1);
  // The difference is taken modulo 256 and then read as signed: from 100 to 40 gives 0xC4, which
  // is -60.
  const s32 d = whole_byte((operand(position, 2) - start) & 0xFF);
  if (d == 0 || n == 0) {
    // A sweep without distance or duration switches the sweep off but leaves a level slide alone.
    c.flags3 &= static_cast<u16>(~kLevelSweep);
    return position + 3;
  }
  c.unk82 = static_cast<s16>(start * 256);
  c.unk80 = static_cast<s16>(n);
  c.unk7C = qel_mips_div(d, n);
  c.flags3 = static_cast<u16>((c.flags3 & ~kLevelEffects) | kLevelSweep);
  return position + 3;
}

u32 sound_seq_pan(u32 position, u32, u32 channel) {
  set_pan(channel_at(channel), operand(position) * 256);
  return position + 1;
}

u32 sound_seq_pan_add(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  // The mask keeps the pan from 0 to 0x7FFF, so large operands subtract: 0x4000 plus 0xF000 leaves
  // 0x3000, or 64 - 16 = 48.
  set_pan(c, (c.pan + operand(position) * 256) & 0x7FFF);
  return position + 1;
}

// From the pan's high byte toward a signed target byte.
u32 sound_seq_pan_slide(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  const s32 n = operand(position);
  const s32 target = signed_operand(position, 1);
  // The fraction is dropped for the comparison and the step, so a pan of 0x4080 counts as 64.
  const s32 high = static_cast<s8>(static_cast<u16>(c.pan) >> 8);
  if (n == 0 || target == high) return position + 2;
  c.pan_target = static_cast<s16>(target * 256);
  c.pan_frames = static_cast<u16>(n);
  // From 64 to 0 with a count of 8, the step is -16384 / 8 = -2048, eight whole pan units down.
  c.pan_step = static_cast<s16>(qel_mips_div((target - high) * 256, n));
  c.flags3 |= kPanSlide;
  return position + 2;
}

}  // extern "C"
