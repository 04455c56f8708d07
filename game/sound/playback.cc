// Sequence playback control: the music interface of the driver. Sequences are made from music
// data the caller keeps in place, played, faded, stopped with their voices given back (kept for
// a resume), resumed with a fade-in, and released.
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"
#include "system/system.h"

namespace {

using namespace sound_driver;

// Sequence flags.
constexpr u16 kSeqMusic = 0x0001;
constexpr u16 kSeqChannelCopy = 0x0004;  // copied into every channel's flags
constexpr u16 kSeqStoppedByFade = 0x0100;
constexpr u16 kSeqNotPoolMemory = 0x4000;
constexpr u16 kSeqPlaying = 0x8000;
// The driver flag that lets sequences carry their own reverb.
constexpr u16 kDriverSeqReverb = 0x1000;

// Channel start values.
constexpr u16 kChannelRunning = 0x0401;
constexpr u16 kChannelMuted = 0x0020;
constexpr u16 kChannelStartRequests = 0x0170;
constexpr u8 kMusicChannelPriority = 16;
constexpr s16 kMusicVoicePriority = 256;
constexpr s16 kStartTranspose = 60;
constexpr u16 kStartGate = 15;
constexpr u16 kNoRepeatOpen = 0xFFFF;
constexpr s16 kStartVolume = 0x6000;
constexpr s16 kCentrePan = 0x4000;
constexpr s32 kFullLevel = 0x7F000000;
constexpr u16 kRewriteEverything = 0xFFFF;
// Running, a note decoded, neither drum nor muted: the channels a wake-up keys on again.
constexpr u16 kKeyOnTest = 0x0131;
constexpr u16 kKeyOnWanted = 0x0101;
constexpr u16 kKeyOnRequest = 0x0001;
constexpr u16 kVolumeRequest = 0x0100;

// The resume's fade-in: full level over one second of ticks.
constexpr s32 kResumeLevel = 127;
constexpr s32 kResumeTicks = 240;

constexpr u32 kChannelOffsets = sizeof(SoundSeqHeader);
constexpr u32 kDrumEntrySize = sizeof(SoundDrumEntry);

// Every listed sequence is at least a head in RAM, and every snapshot a pool block: longer
// chains are not ours.
constexpr u32 kMostListed = 0x200000 / kSeqHeadSize;
constexpr u32 kMostSnapshots = kPoolWindow / sizeof(SoundMemoryBlock);

SoundSeq& seq_at(u32 seq) { return folded<SoundSeq>(seq); }
u32 channel_address(u32 seq, u32 k) { return seq + kSeqHeadSize + kSeqChannelSize * k; }
SoundSeqChannel& channel_at(u32 seq, u32 k) {
  return folded<SoundSeqChannel>(channel_address(seq, k));
}
u32 state_address(u32 seq, u32 k) {
  return channel_address(seq, k) + __builtin_offsetof(SoundSeqChannel, state);
}

void hold_tick() { DisableEvent(at<u32>(kTickEvent)); }
void release_tick() { EnableEvent(at<u32>(kTickEvent)); }

u32 read_u32(u32 address) {
  return static_cast<u32>(folded<u8>(address)) | static_cast<u32>(folded<u8>(address + 1)) << 8 |
         static_cast<u32>(folded<u8>(address + 2)) << 16 |
         static_cast<u32>(folded<u8>(address + 3)) << 24;
}

// Fills the drum table from the data's entries. A key index past the table's 96 entries would
// land beyond the record's block, so such an entry is passed over.
void fill_drum_table(u32 table, u32 data, u32 entries) {
  const u32 first = data + folded<SoundSeqHeader>(data).drum_offset;
  for (u32 n = 0; n < entries; n++) {
    const u32 entry = first + kDrumEntrySize * n;
    const u32 key = folded<u8>(entry);
    if (key < kDrumTableEntries) folded<u32>(table + 4 * key) = read_u32(entry + 1);
    qel_loop_poll();
  }
}

void clear_modulator_flags(SoundSeqChannel& c) {
  for (SoundModulator& m : c.modulator) m.flags = 0;
}

// One channel with data at `offset` of the music data, set to its start and its voice claimed.
void start_channel(u32 seq, u32 k, u32 offset, u32 bank) {
  SoundSeq& s = seq_at(seq);
  SoundSeqChannel& c = channel_at(seq, k);
  const u32 data = s.header;
  c.flags = static_cast<u16>(kChannelRunning | ((s.muted >> k) & 1 ? kChannelMuted : 0) |
                             (s.flags & kSeqChannelCopy));
  c.flags2 = kChannelStartRequests;
  c.flags3 = 0;
  c.id.full = folded<SoundSeqHeader>(data).sequence;
  c.priority = kMusicChannelPriority;
  c.voice_bit = static_cast<u8>(k);
  c.start = data + offset;
  c.position = data + offset;
  c.loop = 0;
  c.transpose = kStartTranspose;
  c.gate_fraction = kStartGate;
  c.loop_depth = kNoRepeatOpen;
  c.volume = kStartVolume;
  c.level.value = kFullLevel;
  c.pan = kCentrePan;
  c.unk1C = 0;
  c.unk20 = 0;
  c.unk22 = 0;
  c.unk5C = 0;
  c.duration_adjust = 0;
  c.detune = 0;
  c.previous_note = 0;
  c.unk70 = 0;
  c.pitch_mod = 0;
  c.level_mod = 0;
  c.pan_mod = 0;
  c.modulators = 0;
  c.state.unkC = 0;
  c.state.unkE = 0;
  clear_modulator_flags(c);
  c.unk25 = static_cast<u8>(s.unk16);
  c.instruments = bank;
  if (bank != 0) sound_select_instrument(0, channel_address(seq, k));
  const u32 voice = static_cast<u8>(k - 1);  // channel 0 has none
  c.voice = static_cast<u8>(voice);
  c.state.mode = 0;
  c.state.priority = kMusicVoicePriority;
  sound_claim_voice(state_address(seq, k), voice);
}

// The wave bank the sequence names, or else the first one listed (possibly none).
u32 seq_wave_bank(const SoundSeq& s) {
  const u32 bank = sound_find_wave_bank(s.unk16);
  return bank != 0 ? bank : at<u32>(kWaveBankList);
}

// A resumed channel takes its instrument's sample addresses from its bank again. A bank no
// longer listed, or an instrument number past its table (refused as selection refuses it),
// leaves the old addresses in place.
void reload_channel_samples(SoundSeqChannel& c) {
  const u32 bank = sound_find_wave_bank(c.unk25);
  c.instruments = bank;
  const u32 record = bank != 0 ? sound_seq::instrument_record(bank, c.instrument) : 0;
  if (record != 0) {
    const SoundInstrument& i = folded<SoundInstrument>(record);
    c.state.sample_start = static_cast<u32>(folded<SoundSequence>(bank).address) + i.start * 8;
    c.state.sample_loop = (i.start + i.loop) * 8;
  }
  c.state.flags = kRewriteEverything;
}

void apply_seq_reverb(const SoundSeq& s) {
  if ((at<u16>(kFlags) & kDriverSeqReverb) == 0) return;
  sound_set_reverb(s.reverb_type, s.reverb_depth, s.reverb_delay, s.reverb_feedback);
}

// A sequence its fade stopped plays again: its reverb back, every running channel's voice
// rewritten and the channels that had a note keyed on.
void wake_seq(u32 seq) {
  hold_tick();
  SoundSeq& s = seq_at(seq);
  apply_seq_reverb(s);
  sound_request_seq_voice_updates(seq);
  sound_request_seq_key_on(seq);
  s.flags = static_cast<u16>((s.flags & ~kSeqStoppedByFade) | kSeqPlaying);
  release_tick();
}

// The link that points at `seq` in the playing list: the list head or the `next` of the
// sequence before it; 0 when it is not listed.
u32 link_to(u32 seq) {
  u32 link = kPlayingSeqList;
  for (u32 steps = 0; steps < kMostListed; steps++) {
    const u32 current = folded<u32>(link);
    if (current == 0) return 0;
    if (current == seq) return link;
    link = current + __builtin_offsetof(SoundSeq, next);
    qel_loop_poll();
  }
  return 0;
}

}  // namespace

extern "C" {

u32 sound_get_seq_size(s32 channels) {
  return kSeqHeadSize + kSeqChannelSize * static_cast<u32>(channels);
}

u32 sound_create_seq(u32 data) {
  const SoundSeqHeader& h = folded<SoundSeqHeader>(data);
  const u32 channels = h.channels;
  const u32 drums = h.drum_entries;
  const u32 seq = sound_alloc_memory_low(seq_size(channels, drums != 0));
  if (seq == 0) {
    sound_report_error(kErrorNoPoolMemory);
    return 0;
  }
  SoundSeq& s = seq_at(seq);
  s.header = data;
  if (drums != 0) {
    s.table = channel_address(seq, channels);
    fill_drum_table(s.table, data, drums);
  }
  sound_read_seq_header(seq);
  sound_start_seq_channels(seq);
  s.muted = 0;
  sound_link_seq(seq);
  return seq;
}

void sound_read_seq_header(u32 seq) {
  SoundSeq& s = seq_at(seq);
  const SoundSeqHeader& h = folded<SoundSeqHeader>(s.header);
  s.flags |= kSeqMusic;
  s.unk12 = h.sequence;
  s.channels = h.channels;
  s.unk16 = h.wave_bank;
  s.unk18 = static_cast<u16>(h.unk18);
  s.reverb_type = h.reverb_type;
  s.reverb_depth = static_cast<s16>(h.reverb_depth << 8);
  s.reverb_delay = h.reverb_delay;
  s.reverb_feedback = h.reverb_feedback;
  apply_seq_reverb(s);
  sound_reset_seq_playback(seq);
}

// Flags, the channels and `unk2C` stay as they are.
void sound_reset_seq_playback(u32 seq) {
  sound_free_seq_snapshots(seq);
  SoundSeq& s = seq_at(seq);
  s.unk1A = 0;
  s.unk1B = 0;
  s.unk30 = 0;
  s.unk32 = 1;
  s.unk34 = 0;
  s.unk36 = 1;
  s.unk38 = 4;
  s.unk3A = 48;
  s.unk3C = 4;
  s.unk3E = 4;
  s.tempo.value = 0x1000000;
  s.fade.value = kFullLevel;
  s.rate.value = 0x660000;
  s.tick_step = 0x6600;
  s.ticks = 0;
  s.unk24 = 0;
  s.unk20 = 0;
  s.voices = 0;
  s.pitch.value = 0;
  s.pan.value = 0;
  s.tempo_frames = 0;
  s.fade_frames = 0;
  s.pitch_frames = 0;
  s.pan_frames = 0;
  s.rate_frames = 0;
  s.rate_step = 0;
  s.unk50 = 0x10000;
}

void sound_free_seq_snapshots(u32 seq) {
  u32 snapshot = seq_at(seq).snapshot;
  if (snapshot == 0) return;
  seq_at(seq).snapshot = 0;
  for (u32 steps = 0; snapshot != 0 && steps < kMostSnapshots; steps++) {
    const u32 next = seq_at(snapshot).snapshot;
    sound_free_memory(snapshot);
    snapshot = next;
    qel_loop_poll();
  }
}

void sound_start_seq_channels(u32 seq) {
  SoundSeq& s = seq_at(seq);
  if (s.channels == 0) return;
  const u32 bank = seq_wave_bank(s);
  u32 voices = 0;
  for (u32 k = 0; k < s.channels; k++) {
    const u32 offset = folded<u16>(s.header + kChannelOffsets + 2 * k);
    if (offset == 0) {
      channel_at(seq, k).flags = 0;
    } else {
      start_channel(seq, k, offset, bank);
      voices |= 1u << k;
    }
    qel_loop_poll();
  }
  s.voices = voices;
}

void sound_link_seq(u32 seq) {
  hold_tick();
  seq_at(seq).next = at<u32>(kPlayingSeqList);
  at<u32>(kPlayingSeqList) = seq;
  release_tick();
}

// A wake-up on the way (a sequence its fade had stopped) ends this hold-off early.
void sound_play_seq(u32 seq, s32 level) {
  if (seq == 0) {
    sound_report_error(kErrorNoSequence);
    return;
  }
  if (seq_at(seq).flags & kSeqPlaying) sound_stop_seq(seq);
  hold_tick();
  sound_read_seq_header(seq);
  sound_start_seq_channels(seq);
  seq_at(seq).fade.value = 0;
  sound_set_seq_fade(seq, level, 0);
  seq_at(seq).flags |= kSeqPlaying;
  release_tick();
}

// Positions, fade and the rest stay for a resume, and the sequence stays listed.
void sound_stop_seq(u32 seq) {
  if (seq == 0) {
    sound_report_error(kErrorNoSequence);
    return;
  }
  seq_at(seq).flags &= static_cast<u16>(~kSeqPlaying);
  sound_release_seq_voices(seq);
}

void sound_release_seq_voices(u32 seq) {
  const u32 channels = seq_at(seq).channels;
  for (u32 k = 0; k < channels; k++) {
    sound_release_voice(state_address(seq, k), channel_at(seq, k).voice);
    qel_loop_poll();
  }
}

// The effect channel set is not music and keeps playing.
void sound_stop_all_seqs() {
  u32 seq = at<u32>(kPlayingSeqList);
  for (u32 steps = 0; seq != 0 && steps < kMostListed; steps++) {
    SoundSeq& s = seq_at(seq);
    if (s.flags & kSeqMusic) {
      s.flags &= static_cast<u16>(~kSeqPlaying);
      sound_release_seq_voices(seq);
    }
    seq = s.next;
    qel_loop_poll();
  }
}

// Nothing is reset: the channels go on from where they stopped, and the following ticks' key-ons
// claim their voices again.
void sound_restart_seq(u32 seq) {
  if (seq == 0) {
    sound_report_error(kErrorNoSequence);
    return;
  }
  SoundSeq& s = seq_at(seq);
  for (u32 k = 0; k < s.channels; k++) {
    reload_channel_samples(channel_at(seq, k));
    qel_loop_poll();
  }
  s.fade.value = 0;
  s.flags |= kSeqStoppedByFade;
  sound_set_seq_fade(seq, kResumeLevel, kResumeTicks);
}

void sound_release_seq(u32 seq) {
  if (seq_at(seq).flags & kSeqPlaying) sound_stop_seq(seq);
  const u32 link = seq != 0 ? link_to(seq) : 0;
  if (link == 0) {
    sound_report_error(kErrorSequenceNotListed);
    sound_report_error(kErrorNoSequence);
    return;
  }
  folded<u32>(link) = seq_at(seq).next;
  sound_free_seq_snapshots(seq);
  if ((seq_at(seq).flags & kSeqNotPoolMemory) == 0) sound_free_memory(seq);
}

// A slide's steps are left to the tick, which also asks for the volume updates.
void sound_set_seq_fade(u32 seq, s32 level, s32 ticks) {
  SoundSeq& s = seq_at(seq);
  s.fade_target = static_cast<s16>(level << 8);
  if (ticks != 0) {
    const s32 current = s.fade.value >> 8;
    const s32 wanted = level << 16;
    if (current == wanted) return;
    s.fade_frames = static_cast<s16>(ticks);
    s.fade_step = qel_mips_div(wanted - current, ticks) << 8;
  } else {
    s.fade.value = level << 24;
    s.fade_frames = 0;
    sound_request_seq_channel_updates(kVolumeRequest, seq);
  }
  if (level == 0 || (s.flags & kSeqStoppedByFade) == 0) return;
  wake_seq(seq);
}

// The tempo and its step share one unit, t × 65536.
void sound_set_seq_tempo(u32 seq, s32 tempo, s32 ticks) {
  SoundSeq& s = seq_at(seq);
  const s32 t = tempo != 0 ? tempo : 256;
  s.tempo_target = static_cast<s16>(t);
  const s32 wanted = t << 16;
  if (ticks != 0) {
    if (wanted == s.tempo.value) return;
    s.tempo_frames = static_cast<s16>(ticks);
    s.tempo_step = qel_mips_div(wanted - s.tempo.value, ticks);
    return;
  }
  s.tick_step = t * s.rate.part.whole;
  s.tempo_frames = 0;
  s.tempo.value = wanted;
}

void sound_request_seq_channel_updates(u32 mask, u32 seq) {
  const u32 channels = seq_at(seq).channels;
  for (u32 k = 0; k < channels; k++) {
    SoundSeqChannel& c = channel_at(seq, k);
    if (c.flags != 0) c.flags2 |= static_cast<u16>(mask);
    qel_loop_poll();
  }
}

void sound_request_seq_key_on(u32 seq) {
  const u32 channels = seq_at(seq).channels;
  for (u32 k = 0; k < channels; k++) {
    SoundSeqChannel& c = channel_at(seq, k);
    if ((c.flags & kKeyOnTest) == kKeyOnWanted) c.flags2 |= kKeyOnRequest;
    qel_loop_poll();
  }
}

void sound_request_seq_voice_updates(u32 seq) {
  const u32 channels = seq_at(seq).channels;
  for (u32 k = 0; k < channels; k++) {
    SoundSeqChannel& c = channel_at(seq, k);
    if (c.flags != 0) c.state.flags = kRewriteEverything;
    qel_loop_poll();
  }
}

// A creation that fails still goes on to the play, which reports the missing sequence.
u32 qel_adapt_sound_create_and_play_seq(u32 level, u32, u32) {
  const u32 seq = sound_create_seq(mode::kMusicBuffer);
  sound_play_seq(seq, static_cast<s32>(level & 0xFF));
  return seq;
}

}  // extern "C"
