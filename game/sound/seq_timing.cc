// Sequence commands of timing and structure: rests and ties, the length adjustment and gate,
// the loop point and the channel's end, the repeat stack, the jump into an effect's data, the
// stop once the voice is silent, and the three-byte skip.
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"

namespace {

using namespace sound_driver;
using namespace sound_seq;

// Effect banks: their id, their list link and their per-effect data offsets.
constexpr u32 kBankId = 20;
constexpr u32 kBankNext = 28;
constexpr u32 kBankEffects = 32;
constexpr u32 kMostBanks = 0x200000 / kBankEffects;
constexpr u32 kEnvelopeVolume = 12;  // the voice register the envelope's level reads back from

u8 low_byte(s16 value) { return static_cast<u8>(value & 0xFF); }

void set_loop_point(SoundSeqChannel& c, u32 at_position) {
  c.loop = at_position;
  c.unk23 = low_byte(c.transpose);
}

void end_channel(u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  c.flags2 &= static_cast<u16>(~(kKeyOn | kKeyOff));
  sound_release_voice(state_of(channel), c.voice);
  c.flags = 0;
}

// The listed effect bank a channel's id names; bank number 0 takes the first one.
u32 effect_bank_of(const SoundSeqChannel& c) {
  const u32 first = at<u32>(kEffectBankList);
  const u16 wanted = static_cast<u16>(c.id.part.bank);
  if (wanted == 0) return first;
  u32 bank = first;
  for (u32 steps = 0; bank != 0 && steps < kMostBanks; steps++) {
    if (folded<u16>(bank + kBankId) == wanted) return bank;
    bank = folded<u32>(bank + kBankNext);
    qel_loop_poll();
  }
  return 0;
}

// The open repeat level, or null when none is open within the four.
SoundLoop* open_level(SoundSeqChannel& c) {
  return c.loop_depth < kRepeatLevels ? &c.loops[c.loop_depth] : nullptr;
}

}  // namespace

extern "C" {

u32 sound_seq_rest(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  c.unk5C = operand(position);
  c.flags |= kReleased;
  c.flags2 |= kKeyOff;
  return position + 1;
}

u32 sound_seq_tie(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  c.unk5C = operand(position);
  c.flags |= kNoteBegan;
  return position + 1;
}

u32 sound_seq_duration_adjust(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  const s32 a = signed_operand(position);
  c.duration_adjust = a != 0 ? static_cast<u8>(c.duration_adjust + a) : 0;
  return position + 1;
}

u32 sound_seq_gate(u32 position, u32, u32 channel) {
  channel_at(channel).gate_fraction = operand(position);
  return position + 1;
}

u32 sound_seq_loop_point(u32 position, u32, u32 channel) {
  set_loop_point(channel_at(channel), position);
  return position;
}

u32 sound_seq_loop_point_if(u32 position, u32 seq, u32 channel) {
  if (operand(position) == seq_at(seq).unk1B) set_loop_point(channel_at(channel), position + 1);
  return position + 1;
}

u32 sound_seq_end(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  if (c.loop == 0) {
    end_channel(channel);
    return position;
  }
  c.unk20++;
  c.transpose = c.unk23;
  return c.loop;
}

// A fifth level would lie past the stack: its operand is skipped and nothing opens.
u32 sound_seq_repeat(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  const u16 depth = static_cast<u16>(c.loop_depth + 1);
  if (depth >= kRepeatLevels) return position + 1;
  c.loop_depth = depth;
  SoundLoop& l = c.loops[depth];
  l.count = static_cast<u8>(operand(position) - 1);
  l.start = position + 1;
  l.transpose = low_byte(c.transpose);
  return position + 1;
}

u32 sound_seq_repeat_end(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  SoundLoop* l = open_level(c);
  if (l == nullptr) return position;
  const u8 k = l->count;
  l->count = static_cast<u8>(k - 1);
  if (k == 0) {
    c.loop_depth = static_cast<u16>(c.loop_depth - 1);
    return position;
  }
  l->end = position;
  l->exit_transpose = low_byte(c.transpose);
  c.transpose = l->transpose;
  return l->start;
}

u32 sound_seq_repeat_break(u32 position, u32, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  SoundLoop* l = open_level(c);
  if (l == nullptr || l->count != 0) return position;
  c.transpose = l->exit_transpose;
  c.loop_depth = static_cast<u16>(c.loop_depth - 1);
  return l->end;
}

// Without a listed bank of the channel's number the three operand bytes are skipped.
u32 sound_seq_goto_effect(u32 position, u32, u32 channel) {
  const u32 bank = effect_bank_of(channel_at(channel));
  if (bank == 0) return position + 3;
  const s32 effect = static_cast<s16>(operand(position) | operand(position, 1) << 8);
  const u32 part = operand(position, 2);
  const u32 entry = bank + kBankEffects + static_cast<u32>(effect * 4) + part * 2;
  return bank + folded<u16>(entry) + 3;
}

u32 sound_seq_stop_when_silent(u32 position, u32, u32 channel) {
  const u32 voice = channel_at(channel).voice;
  qel_spu_sync();
  const u32 level = folded<u16>(at<u32>(kRegisters) + sizeof(SpuVoice) * voice + kEnvelopeVolume);
  if (level == 0) end_channel(channel);
  return position;
}

u32 sound_seq_skip3_8e(u32 position) { return position + 3; }

}  // extern "C"
