// Sequence commands of pitch: octave and transpose, detune, pitch slides and portamento.
#include "dispatch/routines.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"

namespace {

using namespace sound_seq;

// Transposition counts semitones, twelve to the octave.
constexpr s16 kOctave = 12;

// The sum is cut to 16 bits, and the request makes the change reach a note that is already
// sounding.
void add_detune(u32 channel, s32 amount) {
  SoundSeqChannel& c = channel_at(channel);
  c.detune = static_cast<s16>(c.detune + amount);
  c.flags2 |= kPitchChanged;
}

}  // namespace

extern "C" {

u32 sound_seq_octave(u32 position, u32, u32 channel) {
  // This replaces the whole transposition: operand 5 gives 60. No pitch change is requested,
  // unlike with detune.
  channel_at(channel).transpose = static_cast<s16>(operand(position) * kOctave);
  return position + 1;
}

u32 sound_seq_octave_up(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  // Relative, so an offset inside the octave survives: 62 becomes 74.
  c.transpose = static_cast<s16>(c.transpose + kOctave);
  return position;
}

u32 sound_seq_octave_down(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  c.transpose = static_cast<s16>(c.transpose - kOctave);
  return position;
}

u32 sound_seq_detune(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  // The signed byte spans -4096 to 4064 in steps of 32, and any detune added earlier is discarded.
  c.detune = static_cast<s16>(signed_operand(position) * 32);
  c.flags2 |= kPitchChanged;
  return position + 1;
}

u32 sound_seq_detune_add(u32 position, u32, u32 channel) {
  add_detune(channel, signed_operand(position) * 32);
  return position + 1;
}

u32 sound_seq_detune_add_fine(u32 position, u32, u32 channel) {
  // A quarter of the coarse command's step: operand 3 adds 24 here and 96 there.
  add_detune(channel, signed_operand(position) * 8);
  return position + 1;
}

// Big-endian, unlike the effect numbers.
u32 sound_seq_detune_add_word(u32 position, u32, u32 channel) {
  // The word is read as unsigned, but the cut to 16 bits lets it subtract: 0xFF, 0xF0 adds 65520,
  // which acts as -16.
  add_detune(channel, operand(position) * 256 + operand(position, 1));
  return position + 2;
}

// The amount is in semitones, 0x80 and above sliding down.
u32 sound_seq_pitch_slide(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  const u32 n = operand(position);
  const u32 a = operand(position, 1);
  // A zero operand stops a running slide, where the level slide would ignore the command; it also
  // keeps the division below from a zero divisor.
  if (n == 0 || a == 0) {
    c.flags3 &= static_cast<u16>(~kPitchSlide);
    return position + 2;
  }
  c.unk94 = static_cast<u16>(n);
  // Amount 0xFE with count 4 is -2 semitones over 4, a step of -0x00800000 or half a semitone
  // down.
  c.unk84 = qel_mips_div(static_cast<s32>(a << 24), static_cast<s32>(n));
  c.flags3 |= kPitchSlide;
  return position + 2;
}

u32 sound_seq_pitch_slide_hold(u32 position, u32, u32 channel) {
  // A toggle, so a second use undoes the first; its effect depends on the commands before it.
  channel_at(channel).flags3 ^= kPitchSlideHeld;
  return position;
}

u32 sound_seq_pitch_slide_off(u32 position, u32, u32 channel) {
  // Only the flag goes; the stored step and count stay behind until the next slide overwrites
  // them.
  channel_at(channel).flags3 &= static_cast<u16>(~kPitchSlide);
  return position;
}

u32 sound_seq_portamento(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  const u8 ticks = operand(position);
  // The tick count is stored even when it is 0, and that value also switches portamento off.
  c.unk70 = ticks;
  if (ticks != 0) {
    c.flags3 |= kPortamento;
  } else {
    c.flags3 &= static_cast<u16>(~kPortamento);
  }
  return position + 1;
}

}  // extern "C"
