// The driver tick: the output-mode poll, the common volume slides, the register and key flushes
// around the two passes over the playing sequences, the sequence timing, the reading of each
// channel's events (commands through dispatcher 7, notes through the note tables), the
// look-ahead, and the length and gate rules.
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"
#include "system/sdk.h"
#include "system/system.h"

namespace {

using namespace sound_driver;
using namespace sound_seq;

constexpr u32 kRootCounter2 = 0xF2000002;
constexpr u16 kSeqSilentUntilBar = 0x0020;
constexpr u16 kSeqStoppedByFade = 0x0100;
constexpr u16 kSeqPlaying = 0x8000;
constexpr s32 kSequenceTick = 0x10000;
constexpr u8 kFastReleaseRate = 6;
constexpr u16 kNoKeyOff = 0x7FFF;
constexpr u32 kMasterMask = 0x0003;
constexpr u32 kCdMask = 0x00C0;

// The look-ahead's bytes, which the handler table must keep.
constexpr u8 kRest = 0x80;
constexpr u8 kTie = 0x81;
constexpr u8 kEnd = 0x90;
constexpr u8 kRepeatEnd = 0x99;
constexpr u8 kRepeatBreak = 0x9A;
constexpr u8 kNoteEndB0 = 0xB0;
constexpr u8 kNoteEndB1 = 0xB1;
// Data that jumps about without a note is read as having no following note past these.
constexpr u32 kLookAheadJumps = 64;
constexpr u32 kLookAheadBytes = 4096;
// Commands read for one channel in one sequence tick: past this the data is taken as looping
// without an event, and reading stops until the next sequence tick.
constexpr u32 kMostCommandsPerEvent = 4096;

constexpr u32 kMostListed = 0x200000 / kSeqHeadSize;

SoundVolumes& volumes() { return at<SoundVolumes>(kVolumes); }

s32 product(s16 a, s16 b) { return static_cast<s32>(a) * static_cast<s32>(b); }
void recompute_tick_step(SoundSeq& s) {
  s.tick_step = product(s.rate.part.whole, s.tempo.part.whole);
}

void follow_output_mode() {
  const s32 mode = static_cast<s32>(qel_sound_mode_change());
  if (mode != -1 && mode != sound_get_output_mode()) sound_set_output_mode(mode);
}

// Every second tick, 120 times a second.
void step_common_volumes() {
  SoundVolumes& v = volumes();
  if (v.master_slide.frames != 0) {
    sound_step_slide(kVolumes + __builtin_offsetof(SoundVolumes, master_slide));
    v.master = v.master_slide.value.part.whole;
    sound_set_stereo_volume(v.master, kVolumes + __builtin_offsetof(SpuCommonAttr, mvol), 0);
    v.attr.mask |= kMasterMask;
  }
  if (v.cd_slide.frames != 0) {
    sound_step_slide(kVolumes + __builtin_offsetof(SoundVolumes, cd_slide));
    v.cd = v.cd_slide.value.part.whole;
    v.attr.cd.volume.left = v.cd;
    v.attr.cd.volume.right = v.cd;
    v.attr.mask |= kCdMask;
  }
  if (v.attr.mask != 0) {
    SpuSetCommonAttr();
    v.attr.mask = 0;
  }
}

// A pan or volume slide: it lands on its target at its last step.
void step_to_target(SoundSeqChannel& c, s16& value, u16& frames, s16 step, s16 target, u16 bit) {
  const u16 left = frames;
  frames = static_cast<u16>(left - 1);
  if (left == 1) {
    value = target;
    c.flags3 &= static_cast<u16>(~bit);
  } else {
    value = static_cast<s16>(value + step);
  }
  c.flags2 |= kVolumeChanged;
}

// Pass A: a channel between events slides, counts down and releases at its gate.
void count_down(SoundSeqChannel& c) {
  if (c.flags3 & kLevelSlide) {
    const u16 left = c.unk96;
    c.unk96 = static_cast<u16>(left - 1);
    c.level.value += c.unk88;
    if (left == 1) c.flags3 &= static_cast<u16>(~kLevelSlide);
    c.flags2 |= kVolumeChanged;
  }
  if (c.flags3 & kPitchSlide) {
    if ((c.flags3 & kPitchSlideHeld) == 0) {
      const u16 left = c.unk94;
      c.unk94 = static_cast<u16>(left - 1);
      if (left == 1) c.flags3 &= static_cast<u16>(~(kPitchSlide | kPitchSlideHeld));
    }
    c.note.value += c.unk84;
    c.flags2 |= kPitchChanged;
  }
  if (c.flags3 & kPanSlide)
    step_to_target(c, c.pan, c.pan_frames, c.pan_step, c.pan_target, kPanSlide);
  if (c.flags3 & kVolumeSlide) {
    step_to_target(c, c.volume, c.volume_frames, c.volume_step, c.volume_target, kVolumeSlide);
  }
  // A fast release one sequence tick before the next note.
  if ((c.flags & kNoteFollows) && static_cast<s16>(c.unk5C - 1) == 1) {
    c.state.envelope.release_rate = kFastReleaseRate;
    c.state.flags |= kUpdateRelease;
  }
  if (c.unk5E == 1) {
    c.flags |= kReleased;
    c.flags2 |= kKeyOff;
  }
  c.unk5C = static_cast<s16>(c.unk5C - 1);
  c.unk5E = static_cast<u16>(c.unk5E - 1);
}

u32 note_table(u32 table, u8 index) { return folded<u8>(table + index); }

// A note event: volume byte, note index, and the length when the table gives none.
u32 read_note(u32 seq, u32 channel, u32 position, bool was_released) {
  SoundSeqChannel& c = channel_at(channel);
  const u8 volume = operand(position);
  if ((c.flags & kFixedVolume) == 0) c.volume = static_cast<s16>(volume << 8);
  c.flags2 |= kVolumeChanged;
  const u8 index = operand(position, 1);
  const u8 s = static_cast<u8>(note_table(kNoteSemitones, index) + (c.transpose & 0xFF));
  c.current_note = s;
  const u8 length = static_cast<u8>(note_table(kNoteDurations, index));
  if (length != 0) {
    c.unk5C = length;
    position += 2;
  } else {
    c.unk5C = operand(position, 2);
    position += 3;
  }
  c.state.envelope.release_rate = c.unk28;
  c.state.flags |= kUpdateRelease;
  // The drum table has 96 entries; a key past them plays as a note.
  const u32 table = seq_at(seq).table;
  if ((c.flags & kDrums) && s < kDrumTableEntries && table != 0) {
    const SoundDrum& d = folded<SoundDrum>(table + 4 * s);
    sound_select_instrument(d.instrument, channel);
    c.note.value = (c.detune + d.key * 256 + c.unk6C) << 16;
    c.flags2 |= kVolumeChanged;
    c.pan = static_cast<s16>(d.pan << 8);
  } else {
    c.note.value = (c.detune + c.unk6C + s * 256) << 16;
  }
  c.flags2 |= kPitchChanged;
  c.flags |= kNoteBegan | kNoteSeen;
  if (was_released) c.flags2 |= kKeyOn;
  if (c.flags & kRewriteVoice) {
    c.flags &= static_cast<u16>(~kRewriteVoice);
    c.state.flags = kUpdateEverything;
    c.flags2 |= kVolumeChanged | kPitchChanged;
  }
  return position;
}

// Reads events until a note, tie or rest begins or the channel ends; true when a note was read.
bool read_events(u32 seq, u32 channel, bool was_released) {
  SoundSeqChannel& c = channel_at(channel);
  u32 position = c.position;
  for (u32 n = 0; n < kMostCommandsPerEvent; n++) {
    const u8 b = folded<u8>(position);
    if (b < 0x80) {
      c.position = read_note(seq, channel, position, was_released);
      return true;
    }
    const u32 handler = folded<u32>(kOpcodeHandlers + 4 * (b & 0x7F));
    position = sound_run_tick_dispatch(handler, position + 1, seq, channel);
    if (c.flags == 0) {
      seq_at(seq).voices &= ~(1u << c.voice_bit);
      c.position = position;
      return false;
    }
    if (c.flags & (kNoteBegan | kReleased)) break;
    qel_loop_poll();
  }
  c.position = position;
  return false;
}

// Whether the event after the current one is a note (bit 0x1000) and whether the current one
// is held past its gate (bit 0x200), without changing the channel's position.
void look_ahead(SoundSeqChannel& c) {
  if (c.flags & kLegato) c.flags |= kHeld;
  u32 p = c.position;
  u16 level = c.loop_depth;
  u32 jumps = 0;
  u32 bytes = 0;
  while (jumps < kLookAheadJumps && bytes < kLookAheadBytes) {
    const u8 b = folded<u8>(p);
    if (b < 0x80) {
      c.flags |= kNoteFollows;
      return;
    }
    if (b == kTie) {
      c.flags = static_cast<u16>((c.flags | kHeld) & ~kNoteFollows);
      return;
    }
    if (b == kRest || b == kNoteEndB0 || b == kNoteEndB1) {
      c.flags &= static_cast<u16>(~(kHeld | kNoteFollows));
      return;
    }
    const bool repeat = b == kRepeatEnd || b == kRepeatBreak;
    if ((b == kEnd && c.loop == 0) || (repeat && level >= kRepeatLevels)) break;
    if (b == kEnd) {
      p = c.loop;
      jumps++;
    } else if (b == kRepeatEnd && c.loops[level].count != 0) {
      p = c.loops[level].start;
      jumps++;
    } else if (b == kRepeatBreak && c.loops[level].count == 0) {
      p = c.loops[level].end;
      jumps++;
    } else {
      if (b == kRepeatEnd) level = static_cast<u16>(level - 1);
      const u32 length = folded<u8>(kOpcodeLengths + (b & 0x7F));
      const u32 step = length != 0 ? length : 1;
      p += step;
      bytes += step;
    }
    qel_loop_poll();
  }
  c.flags &= static_cast<u16>(~kNoteFollows);
}

void set_length_and_gate(SoundSeqChannel& c) {
  const s16 length = c.unk5C;
  const s16 adjusted = static_cast<s16>(length + static_cast<s8>(c.duration_adjust));
  s16 l = adjusted;
  if (adjusted < 1) {
    c.duration_adjust = static_cast<u8>(adjusted);
    l = static_cast<s16>(adjusted + length);
  }
  if (l < 1) l = 1;
  u16 gate = kNoKeyOff;
  if ((c.flags & (kHeld | kReleased)) == 0) {
    if (c.gate_fraction == 15) {
      gate = static_cast<u16>(l - 1 >= 1 ? l - 1 : 1);
    } else if (c.gate_fraction == 16) {
      gate = static_cast<u16>(l);
    } else {
      const u32 p = static_cast<u32>(c.gate_fraction) * static_cast<u32>(static_cast<u16>(l));
      gate = ((p >> 4) & 0xFFFF) != 0 ? static_cast<u16>(p >> 4) : 1;
    }
  }
  c.unk5C = l;
  c.unk5E = gate;
}

void start_note_extras(u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  if (c.flags3 & kPortamento) {
    const s32 d = static_cast<s32>(static_cast<u32>(c.current_note - c.previous_note) << 24);
    if (d != 0) {
      c.unk84 = qel_mips_div(d, c.unk70);
      c.unk94 = c.unk70;
      c.flags3 |= kPitchSlide;
      c.note.value = (c.unk6C + c.detune + c.previous_note * 256) << 16;
    }
  }
  c.previous_note = c.current_note;
  if (c.flags3 & kLevelSweep) {
    c.unk96 = static_cast<u16>(c.unk80);
    c.unk88 = c.unk7C;
    c.level.value = c.unk82 << 16;
    c.flags3 |= kLevelSlide;
  }
  for (u32 k = 0; k < kModulatorSlots; k++) {
    if ((c.modulator[k].flags & 0x3) == 0x3) {
      sound_restart_modulator(modulator_of(channel, k));
      c.flags2 |= kVolumeChanged;
    }
  }
}

// Pass B: a channel whose event has run out reads the next one.
void read_next_event(u32 seq, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  const bool was_released = (c.flags & kReleased) != 0;
  c.flags &= static_cast<u16>(~(kNoteBegan | kHeld | kReleased));
  const bool note = read_events(seq, channel, was_released);
  if (c.flags == 0) return;
  look_ahead(c);
  set_length_and_gate(c);
  if (note) start_note_extras(channel);
}

// Ends the sequence tick; false when the sequence stopped for this driver tick.
bool end_sequence_tick(u32 seq) {
  SoundSeq& s = seq_at(seq);
  if (s.voices == 0) {
    s.flags &= static_cast<u16>(~kSeqPlaying);
    return false;
  }
  s.unk24++;
  if (s.fade.value == 0) {
    sound_stop_seq(seq);
    s.flags |= kSeqStoppedByFade;
  }
  if (s.unk32 == s.unk1E) {
    s.flags &= static_cast<u16>(~kSeqSilentUntilBar);
    sound_set_seq_tempo(seq, 0, 0);
    s.unk1E = 0;
  }
  return true;
}

bool run_sequence_tick(u32 seq) {
  SoundSeq& s = seq_at(seq);
  s.unk50 += kSequenceTick;
  const u16 beat_left = s.unk36;
  s.unk36 = static_cast<u16>(beat_left - 1);
  if (beat_left == 1) {
    s.unk36 = s.unk3A;
    s.unk34++;
    if (s.unk34 > s.unk38) {
      s.unk34 = 1;
      s.unk32++;
    }
  }
  if (s.channels != 0) {
    if (s.rate_frames != 0) {
      if (s.rate_frames == 1) {
        s.rate.value = static_cast<s32>(static_cast<u32>(s.rate_target) << 16);
      } else {
        s.rate.value += s.rate_step;
      }
      s.rate_frames--;
      recompute_tick_step(s);
    }
    for (u32 k = 0; k < s.channels; k++) {
      SoundSeqChannel& c = channel_at(channel_address(seq, k));
      if (c.flags != 0 && c.unk5C != 0) count_down(c);
      qel_loop_poll();
    }
    for (u32 k = 0; k < s.channels; k++) {
      const u32 channel = channel_address(seq, k);
      SoundSeqChannel& c = channel_at(channel);
      if (c.flags != 0 && c.unk5C == 0) read_next_event(seq, channel);
      qel_loop_poll();
    }
  }
  return end_sequence_tick(seq);
}

constexpr u32 kTempo = __builtin_offsetof(SoundSeq, tempo);
constexpr u32 kFade = __builtin_offsetof(SoundSeq, fade);
constexpr u32 kPitch = __builtin_offsetof(SoundSeq, pitch);
constexpr u32 kPan = __builtin_offsetof(SoundSeq, pan);

// Pass 1: slides, then as many sequence ticks as the tempo has earned.
void advance_seq(u32 seq) {
  SoundSeq& s = seq_at(seq);
  if ((s.flags & kSeqPlaying) == 0) return;
  if (s.tempo_frames != 0) {
    sound_step_slide(seq + kTempo);
    recompute_tick_step(s);
  }
  if (s.fade_frames != 0) {
    sound_step_slide(seq + kFade);
    sound_request_seq_channel_updates(kVolumeChanged, seq);
  }
  if (s.pitch_frames != 0) {
    sound_step_slide(seq + kPitch);
    sound_request_seq_channel_updates(kPitchChanged, seq);
  }
  if (s.pan_frames != 0) {
    sound_step_slide(seq + kPan);
    sound_request_seq_channel_updates(kVolumeChanged, seq);
  }
  s.unk20++;
  s.ticks += static_cast<u32>(s.tempo.part.whole);
  s.unk50 -= s.tick_step;
  while (s.unk50 < 0) {
    if (!run_sequence_tick(seq)) return;
    qel_loop_poll();
  }
}

// Pass 2: this tick's modulator offsets, then the voice values of every running channel.
void output_seq(u32 seq) {
  const SoundSeq& s = seq_at(seq);
  if ((s.flags & kSeqPlaying) == 0 || s.channels == 0) return;
  sound_run_seq_modulators(seq);
  if ((s.flags & kSeqSilentUntilBar) == 0) sound_output_seq_channels(seq);
}

// Each pass is a lambda of its own type, so that it is called directly.
template <class Pass>
void for_each_playing(Pass pass) {
  u32 seq = at<u32>(kPlayingSeqList);
  for (u32 steps = 0; seq != 0 && steps < kMostListed; steps++) {
    pass(seq);
    seq = seq_at(seq).next;
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

u32 sound_run_tick() {
  follow_output_mode();
  if (at<u16>(kFlags) & kPaused) return 0;
  const u32 start = GetRCnt(kRootCounter2);
  const u32 before = at<u32>(kTickCount);
  at<u32>(kTickCount) = before + 1;
  if (before & 1) step_common_volumes();
  sound_flush_voice_registers();
  sound_flush_key_on();
  for_each_playing([](u32 seq) { advance_seq(seq); });
  for_each_playing([](u32 seq) { output_seq(seq); });
  sound_flush_key_off();
  const u32 end = GetRCnt(kRootCounter2);
  if (end >= start) {
    at<s32>(kUnreadTickTimeTotal) += static_cast<s32>(end - start);
    at<s32>(kUnreadTimedTickCount) += 1;
  }
  return 0;
}

}  // extern "C"
