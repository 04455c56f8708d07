// The field's music script commands: the playing sequence's fade, tempo, pan and pitch slides
// and channel mutes, gated on the music having started; the track selection; and the battle
// sound sets. A gated command waits for a selected track to start, except in a set-up run.
#include "dispatch/routines.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "field/view/sound_script.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"

using namespace field_audio;
using field_script::advance;

namespace {

constexpr u16 kSeqPlaying = 0x8000;
constexpr u16 kChannelMuted = 0x0020;
constexpr u16 kChannelNoteBegan = 0x0100;
constexpr u16 kChannelDrums = 0x0010;
constexpr u32 kPanUpdate = 0x100;
constexpr u32 kPitchUpdate = 0x200;

u32 music_seq() { return at<u32>(mode::kMusicSeq); }

// Whether the command acts; otherwise it has advanced (no music, or a set-up run) or stays on
// its prefix until the selected track starts, with the yield either way.
bool gate_open(u32 length) {
  if (global(mode::kMusicStarted) != 0) return true;
  if (global(kSelectedTrack) != kNoTrack && field_script::runs_per_frame() != 0) {
    stay_on_prefix();
    return false;
  }
  advance(length);
  yield();
  return false;
}

void act_and_advance(u32 length) {
  advance(length);
  yield();
}

// A slide of the sequence's pan or pitch: at once with 0 ticks (and every channel told), else
// stepped by the driver from where it stands. Without a sequence there is nothing to write.
void slide(Fixed SoundSeq::*value, s32 SoundSeq::*step, s16 SoundSeq::*frames,
           s16 SoundSeq::*target, u32 update) {
  const u32 flags = field_script::operand_byte(5);
  const s32 v = static_cast<s32>(field_event_read_selected_operand_80(1, flags));
  const s32 ticks = static_cast<s32>(field_event_read_selected_operand_40(3, flags));
  const u32 address = music_seq();
  if (address == 0) return;
  SoundSeq& seq = sound_seq::seq_at(address);
  seq.*target = static_cast<s16>(v * 256);
  if (ticks == 0) {
    (seq.*value).value = static_cast<s32>(static_cast<u32>(v) << 24);
    seq.*frames = 0;
    sound_request_seq_channel_updates(update, address);
    return;
  }
  const s32 now = (seq.*value).value >> 8;
  const s32 wanted = static_cast<s32>(static_cast<u32>(v) << 16);
  if (now == wanted) return;
  seq.*frames = static_cast<s16>(ticks);
  seq.*step = qel_mips_div(wanted - now, ticks) * 256;
}

void mute_channels(u32 mask) {
  const u32 address = music_seq();
  if (address == 0) return;
  SoundSeq& seq = sound_seq::seq_at(address);
  seq.muted = mask;
  const bool playing = (seq.flags & kSeqPlaying) != 0;
  for (u32 k = 0; k < seq.channels; ++k, mask >>= 1) {
    const u32 record = sound_seq::channel_address(address, k);
    SoundSeqChannel& c = sound_seq::channel_at(record);
    if (c.flags == 0) continue;
    if ((mask & 1) != 0) {
      if ((c.flags & kChannelMuted) != 0) continue;
      c.flags |= kChannelMuted;
      if (playing) sound_request_key_off(sound_seq::state_of(record), c.voice);
    } else {
      if ((c.flags & kChannelMuted) == 0) continue;
      c.flags &= static_cast<u16>(~kChannelMuted);
      const bool keyed = (c.flags & kChannelNoteBegan) != 0 && (c.flags & kChannelDrums) == 0;
      if (keyed && playing) sound_key_on_voice(sound_seq::state_of(record), c.voice);
    }
  }
}

bool battle_requested() { return at<s32>(field::kBattleNotRequested) == 0; }

void select_music(s32 start_volume) {
  if (battle_requested()) {
    yield();
    return;
  }
  global(kStartFullVolume) = start_volume;
  field_event_select_music_track();
}

}  // namespace

extern "C" {

void field_event_music_fade() {
  if (!gate_open(5)) return;
  sound_set_seq_fade(music_seq(), operand(1), operand(3));
  act_and_advance(5);
}

void field_event_music_tempo() {
  if (!gate_open(5)) return;
  sound_set_seq_tempo(music_seq(), operand(1), operand(3));
  act_and_advance(5);
}

void field_event_music_pan() {
  if (!gate_open(6)) return;
  slide(&SoundSeq::pan, &SoundSeq::pan_step, &SoundSeq::pan_frames, &SoundSeq::pan_target,
        kPanUpdate);
  act_and_advance(6);
}

void field_event_music_pitch() {
  if (!gate_open(6)) return;
  slide(&SoundSeq::pitch, &SoundSeq::pitch_step, &SoundSeq::pitch_frames, &SoundSeq::pitch_target,
        kPitchUpdate);
  act_and_advance(6);
}

void field_event_music_mute() {
  if (!gate_open(3)) return;
  mute_channels(static_cast<u32>(operand(1)));
  act_and_advance(3);
}

void field_event_select_music() { select_music(0); }
void field_event_select_music_keep() { select_music(-1); }

void field_event_select_music_track() {
  const s32 track = operand(1);
  if (field_script::runs_per_frame() == 0) {
    field_music_release_cached_seq();
    if (track != global(kSelectedTrack)) {
      mode_stop_music();
      global(kLoadPending) = -1;
    }
    global(kSelectedTrack) = track;
    advance(3);
    return;
  }
  if (field_music_is_stream_or_disc_busy() != 0 || battle_requested() ||
      global(kWaveStreaming) == 1 || global(kLoadPending) == -1) {
    yield();
    return;
  }
  if (track == global(kSelectedTrack)) {
    advance(3);
    return;
  }
  mode_stop_music();
  global(kSelectedTrack) = track;
  global(kLoadPending) = -1;
  field_music_change_track(track);
  advance(3);
}

void field_event_set_battle_sounds() {
  FieldWork& w = field::work();
  const u8 set = static_cast<u8>(operand(2));
  if (field_script::operand_byte(1) == 0) {
    w.encounter_battle_sounds = set;
  } else {
    w.event_battle_sounds = set;
  }
  advance(4);
}

}  // extern "C"
