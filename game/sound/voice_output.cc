// Voice output: the channel output stage that turns level, volume, fade, pan and note into the
// voice state's volumes and pitch, the register flush that copies the owners' requested values
// into the voice registers with the enable masks, and the key-on and key-off flushes.
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/seq_access.h"
#include "sound/sound.h"

namespace {

using namespace sound_driver;
using namespace sound_seq;

// Two stages meet in the update flags of a voice state. The channel stage stores new values there
// and raises flags; the register flush copies the flagged values of each voice's owner and clears
// them. Key requests travel apart, as pending voice masks. The key-off flush belongs before the
// register flush, because it forces a release rate on voices that changed hands and would replace
// the new owner's. Key-on belongs last, since it starts a voice from the registers as they stand.
constexpr s32 kFullSide = 0x7F00;
constexpr u32 kCentreSide = 0x5A00;
constexpr u32 kFarSide = 0x2500;
constexpr u32 kPitchBits = 0x3FFF;
constexpr u32 kLastRow = 119;
constexpr u32 kRows = 120;

// Register block members past the voices, in bytes.
constexpr u32 kKeyOnRegister = 392;
constexpr u32 kKeyOffRegister = 396;
constexpr u32 kPitchModRegister = 400;
constexpr u32 kNoiseRegister = 404;
constexpr u32 kReverbRegister = 408;

u32 register_block() { return at<u32>(kRegisters); }
SpuVoice& voice_registers(u32 voice) {
  return folded<SpuVoice>(register_block() + sizeof(SpuVoice) * voice);
}
// A 24-bit voice mask as the register pair takes it: voices 0-15, then 16-23.
void write_pair(u32 offset, u32 mask) {
  folded<u16>(register_block() + offset) = static_cast<u16>(mask);
  folded<u16>(register_block() + offset + 2) = static_cast<u16>(mask >> 16);
}

s16 clamp_level(s32 lv) {
  if (lv <= 0) return 0;
  return lv > 0x7FFF ? 0x7FFF : static_cast<s16>(lv);
}

// The left and right factors for a pan of 0 to 0x7F00 (centre 0x4000).
void pan_law(s32 pan, u32& left, u32& right) {
  // At the centre both sides get 0x5A00, as 0x7F00 - 0x2500 is 0x5A00, so the halves meet. Pan 0
  // gives 0x7F00 and 0; the top pan still leaves 0x168 on the left.
  const u32 p = pan <= 0 ? 0 : (pan > 0x7EFF ? 0x7F00 : static_cast<u32>(pan));
  if (p <= 0x3FFF) {
    left = kFullSide - ((p * kFarSide) >> 14);
    right = (p * kCentreSide) >> 14;
  } else {
    const u32 q = 0x8000 - p;
    left = (q * kCentreSide) >> 14;
    right = kFullSide - ((q * kFarSide) >> 14);
  }
}

void output_volume(const SoundSeq& s, SoundSeqChannel& c) {
  s32 lv = c.level.part.whole;
  // level_mod takes off a share in 1/32768ths: level 0x4000 with a level_mod of 0x2000 becomes
  // 0x3000.
  lv = clamp_level(lv - ((lv * c.level_mod) >> 15));
  // Volume, level and fade all at 0x7FFF give 0x3FFE, so the panned sides stay below 0x4000.
  const s32 v = (((c.volume * lv) >> 15) * s.fade.part.whole) >> 16;
  if (at<u16>(kFlags) & kStereo) {
    u32 left = 0;
    u32 right = 0;
    pan_law(s.pan.part.whole + c.pan + c.pan_mod, left, right);
    c.state.volume_left = static_cast<s16>((v * static_cast<s32>(left)) >> 15);
    c.state.volume_right = static_cast<s16>((v * static_cast<s32>(right)) >> 15);
  } else {
    const s16 both = static_cast<s16>((v * static_cast<s32>(kCentreSide)) >> 15);
    c.state.volume_left = both;
    c.state.volume_right = both;
  }
  c.state.flags |= kUpdateVolumes;
}

void output_pitch(const SoundSeq& s, SoundSeqChannel& c) {
  // The high byte counts semitones, the low byte 256ths. Terms are added as unsigned halfwords and
  // the carry is masked off, so a pitch of -1 semitone works: 0x3C00 + 0xFF00 is 0x13B00, and k is
  // 0x3B.
  const u32 u = static_cast<u32>(static_cast<u16>(c.note.part.whole)) +
                static_cast<u16>(s.pitch.part.whole) + static_cast<u16>(c.pitch_mod);
  u32 k = (u >> 8) & 0x7F;
  if (k >= kRows) k = kLastRow;  // past the rows: the top one
  const u32 row = folded<u8>(kSemitoneOctaveRows + k);
  const s32 base = folded<s16>(kPitchTable + 2 * ((row & 0x0F) * 256 + (u & 0xFF)));
  const u32 octave = row >> 4;
  // The row's high nibble is the octave, and table entries stand for octave 6: octave 4 shifts
  // right by 2, octave 7 left by 1.
  const s32 pitch =
      row < 0x70 ? base >> (6 - octave) : static_cast<s32>(static_cast<u32>(base) << (octave - 6));
  c.state.pitch = static_cast<u16>(pitch & kPitchBits);
  c.state.flags |= kUpdatePitch;
}

void output_channel(const SoundSeq& s, u32 channel) {
  SoundSeqChannel& c = channel_at(channel);
  if (c.flags2 & kVolumeChanged) output_volume(s, c);
  if (c.flags2 & kPitchChanged) output_pitch(s, c);
  // Follows the volume and pitch steps so that a voice taken here, flagged for a full rewrite,
  // gets this tick's values.
  if ((c.flags2 & kKeyOn) && (c.flags & kNoKeyOn) == 0)
    sound_key_on_voice(state_of(channel), c.voice);
  if (c.flags2 & kKeyOff) sound_request_key_off(state_of(channel), c.voice);
  c.flags2 = 0;
}

void write_requested(SpuVoice& r, const SoundChannel& o, u16 f) {
  const SoundEnvelope& e = o.envelope;
  if (f & kUpdateVolumes) {
    r.volume_left = o.volume_left;
    r.volume_right = o.volume_right;
  }
  if (f & kUpdatePitch) r.pitch = o.pitch;
  if (f & kUpdateSamples) {
    r.address = static_cast<u16>(o.sample_start >> 3);
    r.repeat = static_cast<u16>(o.sample_loop >> 3);
  }
  if (f & kUpdateAttack) {
    // The envelope fields share two registers, so each write keeps its neighbours' bits, and a
    // rate too wide for its field would spill into them. Mode bit 2 becomes bit 15: mode 5 sets
    // it, mode 1 does not.
    r.adsr1 = static_cast<u16>(((e.attack_mode << 13) & 0x8000) +
                               ((e.attack_rate << 8) | (r.adsr1 & 0xFF)));
  }
  if (f & kUpdateDecay) r.adsr1 = static_cast<u16>(e.decay_rate * 16 + (r.adsr1 & 0xFF0F));
  if (f & kUpdateSustain) {
    // Mode bits 1 and 2 land in bits 14 and 15: mode 3 gives 0x4000, mode 7 gives 0xC000.
    r.adsr2 = static_cast<u16>((r.adsr2 & 0x003F) | ((e.sustain_mode << 13) & 0xC000) |
                               (e.sustain_rate << 6));
  }
  if (f & kUpdateRelease) {
    r.adsr2 = static_cast<u16>((e.release_mode / 4) * 32 + (r.adsr2 & 0xFFC0) + e.release_rate);
  }
  if (f & kUpdateSustainLevel) r.adsr1 = static_cast<u16>((r.adsr1 & 0xFFF0) + e.sustain_level);
}

}  // namespace

extern "C" {

void sound_output_seq_channels(u32 seq) {
  const SoundSeq& s = seq_at(seq);
  for (u32 k = 0; k < s.channels; k++) {
    const u32 channel = channel_address(seq, k);
    if (channel_at(channel).flags != 0) output_channel(s, channel);
    qel_loop_poll();
  }
}

void sound_flush_voice_registers() {
  u32 pitch_mod = 0;
  u32 noise = 0;
  u32 reverb = 0;
  u16 asked = 0;
  for (u32 i = 0; i < kVoices; i++) {
    const u32 owner = at<u32>(kVoiceOwners + 4 * i);
    if (owner == 0) continue;
    SoundChannel& o = folded<SoundChannel>(owner);
    const u16 f = o.flags;
    if (f != 0) {
      write_requested(voice_registers(i), o, f);
      o.flags = 0;
      asked |= f & (kUpdatePitchMod | kUpdateNoise | kUpdateReverb);
    }
    // Gathered from owners without requests too, because a write replaces the mask of all the
    // voices.
    if (o.mode & kModePitchMod) pitch_mod |= 1u << i;
    if (o.mode & kModeNoise) noise |= 1u << i;
    if (o.mode & kModeReverb) reverb |= 1u << i;
    qel_loop_poll();
  }
  if (asked & kUpdatePitchMod) write_pair(kPitchModRegister, pitch_mod);
  if (asked & kUpdateNoise) write_pair(kNoiseRegister, noise);
  if (asked & kUpdateReverb) write_pair(kReverbRegister, reverb);
}

void sound_flush_key_on() {
  u32& pending = at<u32>(kPendingKeyOnMask);
  if (pending == 0) return;
  write_pair(kKeyOnRegister, pending);
  pending = 0;
}

void sound_flush_key_off() {
  u32& fast = at<u32>(kFastKeyOffMask);
  u32& pending = at<u32>(kPendingKeyOffMask);
  for (u32 i = 0; i < kVoices; i++) {
    // The forced rate must be in place before the key-off bit starts the release; voices only in
    // the pending mask keep their own rate.
    if (fast & (1u << i)) sound_write_voice_release(i);
  }
  const u32 k = fast | pending;
  if (k == 0) return;
  write_pair(kKeyOffRegister, k);
  fast = 0;
  pending = 0;
}

}  // extern "C"
