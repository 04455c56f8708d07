// Sound effects: a bank's effect data plays on a pair of the effect sequence's channels, which
// the tick advances like music. The pair is found by a search that cuts off the effect's own
// earlier instance and takes over the oldest low-priority pair, or named by the caller; every
// start is told to the host for binaural placement.
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"
#include "system/system.h"

namespace {

using namespace sound_driver;
using namespace sound_seq;

constexpr u16 kRunning = 0x0001;
constexpr u16 kEffectStart = 0x0409;  // running, fixed volume, keyed off
constexpr u16 kBankNoReverb = 0x0001;
constexpr u16 kStartRequests = 0x0170;
constexpr u16 kSeqPlaying = 0x8000;
constexpr s32 kDefaultVolume = 0x6000;
constexpr s32 kCentrePan = 0x4000;
// The channel word given to sound_start_effect holds the first channel in its low byte and the
// priority in the next. Priority 0x20 here equals kMostReplaceable, so a later search may take
// such a pair over; the 0x60 and 0x80 of the fixed-channel starts lie above it and are passed by.
constexpr u32 kSearchedPriority = 0x2000;
constexpr u32 kChosenPairWord = 0x2008;
constexpr u32 kChannels12And13 = 0x600C;
constexpr u32 kLastChannelsPriority = 0x8000;
constexpr u32 kMostReplaceable = 32;
constexpr u32 kPairMask = 0xFE;
constexpr u32 kPairsSwap = 8;
constexpr s32 kPerEffect = 2;
constexpr s32 kAny = -1;
constexpr u32 kLargestVolume = 0x400000;  // bit 22 of the scaled product
constexpr s16 kSaturated = 0x7FFF;
constexpr u32 kBankEntries = sizeof(SoundBank);
constexpr s16 kVoiceStatePriority = 512;
// The voices word holds a bit per channel.
constexpr s32 kMostChannels = 32;
// Each listed bank is at least its header in 2 MiB of game memory.
constexpr u32 kMostListedBanks = 0x200000 / sizeof(SoundBank);

u32 effect_seq() { return at<u32>(kEffectChannels); }
// Needs an effect sequence: callers first test effect_seq() or have a nonzero channel_count().
SoundSeq& seq() { return seq_at(effect_seq()); }
bool enabled() { return (at<u16>(kFlags) & kEffectsEnabled) != 0; }

// The channels to walk: none without an effect sequence, and no more than the voices word holds.
s32 channel_count() {
  if (effect_seq() == 0) return 0;
  // The clamp to 0..32 also keeps shifts by a channel index, as in the active mask, within a
  // 32-bit word.
  const s32 n = at<s32>(kEffectChannelCount);
  return n < 0 ? 0 : n > kMostChannels ? kMostChannels : n;
}
u32 channel(s32 i) { return channel_address(effect_seq(), static_cast<u32>(i)); }
bool playing(const SoundSeqChannel& c) { return (c.flags & kRunning) != 0; }
u32 voice_bit(const SoundSeqChannel& c) { return 1u << (c.voice_bit & 31); }

// The channel keeps its id after the stop, so whoever matches by id must test playing() first.
void stop(u32 address) {
  SoundSeqChannel& c = channel_at(address);
  c.flags = 0;
  seq().voices &= ~voice_bit(c);
  sound_release_voice(state_of(address), c.voice);
}

// The first channel of the pair that caller channel number n addresses.
s32 addressed_pair(s32 n) {
  // Bit 0 is dropped, so either number of a pair names both channels, and bit 3 is flipped: 5
  // gives 4, then 12, and 12 gives 4. A result past the last channel leaves the pair loop nothing
  // to visit.
  return static_cast<s32>((static_cast<u32>(n) & kPairMask) ^ kPairsSwap);
}

// The playing channels of the pair that caller channel number n addresses.
template <class Change>
void for_each_playing_in_pair(s32 n, Change change) {
  const s32 first = addressed_pair(n);
  for (s32 i = first; i < first + 2 && i < channel_count(); i++) {
    if (playing(channel_at(channel(i)))) change(channel(i));
  }
}

// The playing channels of effect id x.
template <class Change>
void for_each_playing_of(s32 x, Change change) {
  for (s32 i = 0; i < channel_count(); i++) {
    const SoundSeqChannel& c = channel_at(channel(i));
    if (playing(c) && c.id.full == x) change(channel(i));
    qel_loop_poll();
  }
}

bool pair_free(s32 i) {
  // The range test comes before the shift, which must stay below 32. With voices 0x30, pair 4 is
  // taken and pair 6 is free.
  if (i < 0 || i + 1 >= kMostChannels) return false;
  return ((seq().voices >> i) & 3) == 0;
}

// Only the low byte counts, read as signed: 96 gives 0x6000, while 200 is read as -56 and gives
// -14336.
s16 times_256(s32 signed_byte) { return static_cast<s16>(static_cast<s8>(signed_byte) * 256); }

u32 find_bank(s32 x) {
  // The bank id is the high half of the effect id and the effect's index the low half: 0x00030005
  // is effect 5 of bank 3.
  const s32 id = x >> 16;
  u32 bank = at<u32>(kEffectBankList);
  // The step limit ends the walk even if the links form a ring.
  for (u32 steps = 0; bank != 0 && steps < kMostListedBanks; steps++) {
    if (folded<SoundBank>(bank).id == id) return bank;
    bank = folded<SoundBank>(bank).next;
    qel_loop_poll();
  }
  return 0;
}

s16 scaled_volume(s32 v, u8 b) {
  // A volume byte of 128 leaves v unchanged. For v from 0 to 0x7FFF the product stays below
  // 0x800000, so bit 22 alone shows a result of 0x8000 or more, too large for s16: 0x7F00 times
  // 255 saturates.
  const u32 product = static_cast<u32>(v) * b;
  if (product & kLargestVolume) return kSaturated;
  return static_cast<s16>(product >> 7);
}

// The fields an effect start writes, in the order the driver writes them.
void start_channel(u32 address, u32 bank, u32 offset, u32 wave_bank, s16 volume, s32 pan) {
  SoundSeqChannel& c = channel_at(address);
  const SoundBank& b = folded<SoundBank>(bank);
  // Marks the channel taken for pair_free until stop or sound_stop_all_effects clears the bit.
  seq().voices |= voice_bit(c);
  c.flags = (b.flags & kBankNoReverb) ? (kEffectStart | kEffectChannel) : kEffectStart;
  c.flags2 = kStartRequests;
  c.flags3 = 0;
  c.start = bank + offset;
  c.position = bank + offset;
  c.transpose = 60;
  c.gate_fraction = 15;
  c.loop_depth = kNoRepeatOpen;
  c.loop = 0;
  c.unk1C = 0;
  c.unk20 = 0;
  c.unk22 = 0;
  c.unk5C = 0;
  c.duration_adjust = 0;
  c.detune = 0;
  c.previous_note = 0;
  c.volume = volume;
  c.level.value = 0x7F000000;
  c.pan = static_cast<s16>(pan);
  c.unk70 = 0;
  c.pitch_mod = 0;
  c.level_mod = 0;
  c.pan_mod = 0;
  c.state.unkC = 0;
  c.state.unkE = 0;
  c.modulators = 0;
  for (u32 k = kModulatorSlots; k-- > 0;) c.modulator[k].flags = 0;
  c.unk25 = static_cast<u8>(b.unk16);
  // Set before the instrument is selected; with no wave bank at all the selection is skipped.
  c.instruments = wave_bank;
  if (wave_bank != 0) sound_select_instrument(0, address);
  c.state.mode = 0;
  c.state.priority = kVoiceStatePriority;
  sound_claim_voice(state_of(address), c.voice);
}

void start_on_channels(u32 w, s32 x, s32 v, s32 p, u32 bank) {
  const SoundBank& b = folded<SoundBank>(bank);
  u32 wave_bank = sound_find_wave_bank(b.unk16);
  // A bank whose own wave bank is not found plays with the first listed one, or with 0 if that
  // list is empty.
  if (wave_bank == 0) wave_bank = at<u32>(kWaveBankList);
  const u32 effect = static_cast<u32>(x) & 0xFFFF;
  const u8 volume_byte = folded<u8>(bank + b.volumes + effect);
  const s32 n = at<s32>(kChannelsPerEffect);
  DisableEvent(at<u32>(kTickEvent));
  const s16 volume = scaled_volume(v, volume_byte);
  const s32 first = static_cast<s32>(w & 0xFF);
  for (s32 k = 0; k < n && first + k < channel_count(); k++) {
    const u32 address = channel(first + k);
    SoundSeqChannel& c = channel_at(address);
    // The offsets follow the bank's header, two 16-bit values per effect, one for each channel:
    // effect 3, second channel, is at 14 bytes past the header.
    const u32 offset = folded<u16>(bank + kBankEntries + 4 * effect + 2 * static_cast<u32>(k));
    // Written even when this channel gets no data, so that a pair's first channel carries the new
    // stamp and priority, which the search weighs.
    c.id.full = x;
    c.stamp = at<u32>(kTickCount);
    c.priority = static_cast<u8>(w >> 8);
    // Offset 0 means the effect has no data for this channel; whatever played there is still cut
    // off.
    if (offset == 0) {
      stop(address);
    } else {
      start_channel(address, bank, offset, wave_bank, volume, p);
    }
    qel_loop_poll();
  }
  seq().flags |= kSeqPlaying;
  EnableEvent(at<u32>(kTickEvent));
}

void start_pair(u32 w, s32 x, s32 v, s32 p) {
  // start_on_channels takes its channel count from this cell, so it is set before each start.
  at<s32>(kChannelsPerEffect) = kPerEffect;
  sound_start_effect(w, x, v, p);
}

// The low byte swaps pairs as addressed_pair does, and the high byte is the priority: 3 gives
// 0x200A, channels 10 and 11 at priority 0x20.
u32 chosen_pair_word(s32 n) { return (static_cast<u32>(n) & kPairMask) ^ kChosenPairWord; }

}  // namespace

extern "C" {

void sound_play_effect(s32 effect) {
  // The shifts undo the later times_256: 0x6000 passes as 96 and becomes 0x6000 again.
  sound_play_effect_volume_pan(effect, kDefaultVolume >> 8, kCentrePan >> 8);
}

void sound_play_effect_volume_pan(s32 effect, s32 volume, s32 pan) {
  // Tested before the search, since the search itself stops the effect's earlier instance.
  if (!enabled()) return;
  const s32 first = sound_find_effect_channels(effect);
  start_pair(kSearchedPriority + static_cast<u32>(first), effect, times_256(volume),
             times_256(pan));
}

void sound_play_effect_on_channel(s32 effect, s32 channel) {
  if (!enabled()) return;
  start_pair(chosen_pair_word(channel), effect, kDefaultVolume, kCentrePan);
}

void sound_play_effect_on_channel_volume_pan(s32 effect, s32 channel, s32 volume, s32 pan) {
  if (!enabled()) return;
  start_pair(chosen_pair_word(channel), effect, times_256(volume), times_256(pan));
}

void qel_adapt_sound_play_effect_on_channel_volume_pan_void_i32i32i32i32(u32 effect, u32 channel,
                                                                         u32 volume, u32 pan) {
  sound_play_effect_on_channel_volume_pan(static_cast<s32>(effect), static_cast<s32>(channel),
                                          static_cast<s32>(volume), static_cast<s32>(pan));
}

void sound_play_effect_on_channels_12_13(s32 effect) {
  if (!enabled()) return;
  start_pair(kChannels12And13, effect, kDefaultVolume, kCentrePan);
}

// The word's high half is all ones: the 16-bit word sign-extended.
void sound_play_effect_on_last_channels(s32 effect) {
  if (!enabled()) return;
  // With 24 channels the word is 0x8016: first channel 22, priority 0x80.
  const s16 word = static_cast<s16>(kLastChannelsPriority + at<s32>(kEffectChannelCount) - 2);
  start_pair(static_cast<u32>(static_cast<s32>(word)), effect, kDefaultVolume, kCentrePan);
}

// The host hears of every start, also one whose bank is not listed.
void sound_start_effect(u32 channel_word, s32 effect, s32 volume, s32 pan) {
  const u32 bank = find_bank(effect);
  if (bank != 0 && effect_seq() != 0) start_on_channels(channel_word, effect, volume, pan, bank);
  qel_spu_effect_started(channel_word, static_cast<u32>(effect));
}

// Only a pair's first channel is weighed; on equal stamps the higher pair stays the choice.
s32 sound_find_effect_channels(s32 effect) {
  // Stopping first frees the effect's old pair, which the search may then hand out again.
  sound_stop_effect(effect);
  // The search starts one pair below the last: with 24 channels at 20, leaving 22 and 23 to
  // sound_play_effect_on_last_channels. With fewer than four channels the answer is 0.
  s32 i = channel_count() - 4;
  if (i < 0) return 0;
  if (pair_free(i)) return i;
  s32 best = 0;
  u32 best_stamp = 0xFFFFFFFF;
  // The lowest pair bound: 24 channels and 16 voices give 8, so pair 8 is the last one looked at.
  // A negative difference turns into a huge unsigned value and ends the search after the first
  // pair weighed.
  const u32 lower = static_cast<u32>(seq().channels - at<s32>(kEffectVoiceCount));
  for (;;) {
    const SoundSeqChannel& c = channel_at(channel(i));
    if (c.stamp < best_stamp && c.priority <= kMostReplaceable) {
      best = i;
      best_stamp = c.stamp;
    }
    if (i < 2 || lower >= static_cast<u32>(i)) return best;
    i -= 2;
    if (pair_free(i)) return i;
    qel_loop_poll();
  }
}

void sound_stop_effect(s32 effect) {
  for_each_playing_of(effect, [](u32 c) { stop(c); });
}

// Takes the same numbers as sound_play_effect_on_channel: an effect started on 3 is stopped by 2
// or 3.
void sound_stop_effect_on_channel(s32 channel) {
  for_each_playing_in_pair(channel, [](u32 c) { stop(c); });
}

// sound_remove_effect_bank calls this before unlinking, as playing channels hold addresses inside
// the bank.
void sound_stop_bank_effects(u32 bank) {
  const u16 id = folded<SoundBank>(bank).id;
  for (s32 i = 0; i < channel_count(); i++) {
    const SoundSeqChannel& c = channel_at(channel(i));
    if (playing(c) && static_cast<u16>(c.id.part.bank) == id) stop(channel(i));
    qel_loop_poll();
  }
}

void sound_stop_all_effects() {
  DisableEvent(at<u32>(kTickEvent));
  for (s32 i = 0; i < channel_count(); i++) {
    SoundSeqChannel& c = channel_at(channel(i));
    if (playing(c)) {
      c.flags = 0;
      sound_release_voice(state_of(channel(i)), c.voice);
    }
    qel_loop_poll();
  }
  // The voices word is cleared whole here instead of bit by bit as in stop; without a sequence
  // there is none to clear.
  if (effect_seq() != 0) seq().voices = 0;
  EnableEvent(at<u32>(kTickEvent));
}

void sound_set_effect_volume(s32 effect, s32 volume) {
  // Sets the channel volume directly; the bank's volume byte, which scales a start, is not
  // applied.
  const s16 v = times_256(volume);
  for_each_playing_of(effect, [v](u32 address) {
    channel_at(address).volume = v;
    channel_at(address).flags2 = kVolumeChanged;
  });
}

void sound_set_effect_volume_on_channel(s32 channel, s32 volume) {
  const s16 v = times_256(volume);
  for_each_playing_in_pair(channel, [v](u32 address) {
    channel_at(address).volume = v;
    channel_at(address).flags2 = kVolumeChanged;
  });
}

void sound_set_effect_pan_on_channel(s32 channel, s32 pan) {
  const s16 p = times_256(pan);
  for_each_playing_in_pair(channel, [p](u32 address) {
    channel_at(address).pan = p;
    // A new pan is signalled by the same flag as a new volume.
    channel_at(address).flags2 = kVolumeChanged;
  });
}

void sound_slide_effect_volume(s32 effect, s32 target, s32 ticks) {
  const s16 t = times_256(target);
  // Zero ticks become one, which keeps the divisor nonzero and makes the step the whole distance.
  const s32 n = ticks == 0 ? 1 : ticks;
  for_each_playing_of(effect, [t, n](u32 address) {
    SoundSeqChannel& c = channel_at(address);
    if (c.volume == t) return;
    c.volume_target = t;
    c.volume_frames = static_cast<u16>(n);
    // Each channel slides from its own current volume: 0x6000 down to 0 in 96 ticks is a step of
    // -256.
    c.volume_step = static_cast<s16>(qel_mips_div(t - c.volume, n));
    c.flags3 |= kVolumeSlide;
  });
}

// Bit i stands for channel i: an effect playing on channels 20 and 21 gives 0x300000, and kAny
// reports every playing channel.
u32 sound_get_active_effect_mask(s32 effect) {
  u32 mask = 0;
  for (s32 i = 0; i < channel_count(); i++) {
    const SoundSeqChannel& c = channel_at(channel(i));
    if (playing(c) && (effect == kAny || c.id.full == effect)) mask |= 1u << i;
    qel_loop_poll();
  }
  return mask;
}

}  // extern "C"
