// Sequence-wide commands: tempo and rate with the rate slide, the fade level and slide, time
// signature and position, the two script bytes, and the sequence's reverb settings.
#include "dispatch/routines.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"

namespace {

using namespace sound_seq;

constexpr u16 kVolumeRequest = 0x0100;
constexpr s32 kTicksPerWhole = 192;
constexpr s32 kFadeTicksPerUnit = 32;
constexpr s32 kKeepReverbType = -1;

s32 whole_of(s32 fixed) { return fixed >> 16; }
void recompute_tick_step(SoundSeq& s) {
  s.tick_step = static_cast<s32>(s.rate.part.whole) * s.tempo.part.whole;
}

}  // namespace

extern "C" {

u32 sound_seq_tempo(u32 position, u32 seq) {
  const u32 v = operand(position);
  if (v == 0) return position + 1;
  SoundSeq& s = seq_at(seq);
  s.tempo.value = static_cast<s32>(v << 24);
  s.tick_step = static_cast<s32>(v * 256) * s.rate.part.whole;
  return position + 1;
}

// A rate of 0 stops the sequence's timing.
u32 sound_seq_rate(u32 position, u32 seq) {
  const s32 v = operand(position);
  SoundSeq& s = seq_at(seq);
  s.rate.value = v << 16;
  s.tick_step = v * s.tempo.part.whole;
  return position + 1;
}

u32 sound_seq_rate_add(u32 position, u32 seq) {
  SoundSeq& s = seq_at(seq);
  s.rate.value += signed_operand(position) << 16;
  recompute_tick_step(s);
  return position + 1;
}

// The target is kept even when there is nothing to slide.
u32 sound_seq_rate_slide(u32 position, u32 seq) {
  SoundSeq& s = seq_at(seq);
  const s32 n = operand(position);
  const u8 v = operand(position, 1);
  s.rate_target = v;
  const s32 target = v << 16;
  if (n == 0 || target == s.rate.value) return position + 2;
  s.rate_frames = static_cast<u16>(n);
  s.rate_step = qel_mips_div(target - s.rate.value, n);
  return position + 2;
}

// A running fade slide goes on.
u32 sound_seq_fade_level(u32 position, u32 seq) {
  seq_at(seq).fade.value = static_cast<s32>(static_cast<u32>(operand(position)) << 24);
  sound_request_seq_channel_updates(kVolumeRequest, seq);
  return position + 1;
}

// Over n × 32 driver ticks.
u32 sound_seq_fade_slide(u32 position, u32 seq) {
  SoundSeq& s = seq_at(seq);
  const s32 n = operand(position) * kFadeTicksPerUnit;
  const u32 v = operand(position, 1);
  const s32 target = static_cast<s32>(v << 24);
  if (n == 0 || target == s.fade.value) return position + 2;
  s.fade_frames = static_cast<s16>(n);
  s.fade_target = static_cast<s16>(whole_of(target));
  s.fade_step = qel_mips_div(target - s.fade.value, n);
  return position + 2;
}

// A note value of 0 gives the console's quotient for a zero divisor, -1.
u32 sound_seq_time_signature(u32 position, u32 seq) {
  SoundSeq& s = seq_at(seq);
  const u8 beats = operand(position);
  const u8 note_value = operand(position, 1);
  s.unk3A = static_cast<u16>(qel_mips_div(kTicksPerWhole, note_value));
  s.unk3C = note_value;
  s.unk38 = beats;
  s.unk3E = beats;
  s.unk36 = s.unk3A;
  return position + 2;
}

u32 sound_seq_position(u32 position, u32 seq) {
  SoundSeq& s = seq_at(seq);
  s.unk32 = operand(position);
  s.unk34 = operand(position, 1);
  s.unk36 = s.unk3A;
  return position + 2;
}

u32 sound_seq_set_1a(u32 position, u32 seq) {
  seq_at(seq).unk1A = operand(position);
  return position + 1;
}

u32 sound_seq_add_1a(u32 position, u32 seq) {
  SoundSeq& s = seq_at(seq);
  s.unk1A = static_cast<u8>(s.unk1A + operand(position));
  return position + 1;
}

u32 sound_seq_reverb_settings(u32 position, u32 seq) {
  SoundSeq& s = seq_at(seq);
  const s32 depth = operand(position) * 256;
  const u8 delay = operand(position, 1);
  const u8 feedback = operand(position, 2);
  s.reverb_depth = static_cast<s16>(depth);
  s.reverb_delay = delay;
  s.reverb_feedback = feedback;
  sound_set_reverb(kKeepReverbType, depth, delay, feedback);
  return position + 3;
}

}  // extern "C"
