// Voice ownership and key control: which voice state drives each of the 24 voices, the key
// requests the tick turns into register writes, the pause's silence and restore, and the
// volume writes that the wide output modes invert on one side.
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"

namespace {

using namespace sound_driver;

constexpr u16 kRewriteEverything = 0xFFFF;
constexpr u16 kRewriteAfterPause = 0x01F5;  // all but the sample addresses
constexpr u16 kLinearReleaseRate6 = 6;
constexpr u16 kReleaseBits = 0x003F;
constexpr u16 kSlowestAttack = 0x7F00;
constexpr u16 kSlowestEnvelope = 0x1FDF;
constexpr u32 kVolumeMask = 0xC3;  // master and CD volume, left and right

u32& owner(u32 voice) { return at<u32>(kVoiceOwners + 4 * voice); }
u32& mask_word(u32 address) { return at<u32>(address); }
SoundChannel& state_at(u32 state) { return folded<SoundChannel>(state); }
SpuVoice& registers(u32 voice) {
  return folded<SpuVoice>(at<u32>(kRegisters) + sizeof(SpuVoice) * voice);
}
SoundVolumes& volumes() { return at<SoundVolumes>(kVolumes); }

// A held voice goes only to a state of at least the holder's priority; a tie favours the
// newcomer.
bool may_take(u32 state, u32 voice) {
  const u32 holder = owner(voice);
  return holder == 0 || state_at(holder).priority <= state_at(state).priority;
}

void take(u32 state, u32 voice) {
  state_at(state).flags = kRewriteEverything;
  state_at(state).voice = static_cast<u16>(voice);
  owner(voice) = state;
  mask_word(kFastKeyOffMask) |= 1u << voice;
}

void silence(SpuVoice& v) {
  v.volume_left = 0;
  v.volume_right = 0;
  v.pitch = 0;
  v.adsr1 = static_cast<u16>((v.adsr1 & 0x00FF) | kSlowestAttack);
  v.adsr2 = kSlowestEnvelope;
}

}  // namespace

extern "C" {

void sound_claim_voice(u32 state, u32 voice) {
  if (voice >= kVoices) return;
  if (owner(voice) == state) {
    mask_word(kFastKeyOffMask) |= 1u << voice;
    return;
  }
  if (!may_take(state, voice)) return;
  take(state, voice);
  mask_word(kPendingKeyOnMask) &= ~(1u << voice);
}

void sound_key_on_voice(u32 state, u32 voice) {
  if (voice >= kVoices) return;
  if (owner(voice) != state) {
    if (!may_take(state, voice)) return;
    take(state, voice);
  }
  mask_word(kPendingKeyOnMask) |= 1u << voice;
}

void sound_release_voice(u32 state, u32 voice) {
  if (voice >= kVoices || owner(voice) != state) return;
  owner(voice) = 0;
  mask_word(kFastKeyOffMask) |= 1u << voice;
  mask_word(kPendingKeyOnMask) &= ~(1u << voice);
}

void sound_request_key_off(u32 state, u32 voice) {
  if (voice >= kVoices || owner(voice) != state) return;
  mask_word(kPendingKeyOffMask) |= 1u << voice;
}

void sound_write_voice_release(u32 voice) {
  SpuVoice& v = registers(voice);
  v.adsr2 = static_cast<u16>((v.adsr2 & ~kReleaseBits) | kLinearReleaseRate6);
}

// The voices keep sounding in place: pitch 0 stops them in their samples, volume 0 silences
// them, and the slowest rates hold their envelopes.
void sound_silence_voices() {
  qel_pause_reached();
  at<u16>(kFlags) |= kPaused;
  for (u32 voice = 0; voice < kVoices; voice++) {
    silence(registers(voice));
    qel_loop_poll();
  }
}

void sound_restore_voices() {
  for (u32 voice = 0; voice < kVoices; voice++) {
    if (const u32 holder = owner(voice)) state_at(holder).flags |= kRewriteAfterPause;
    qel_loop_poll();
  }
  at<u16>(kFlags) &= static_cast<u16>(~kPaused);
}

void sound_apply_volumes() {
  SoundVolumes& v = volumes();
  sound_set_stereo_volume(v.master, kVolumes + __builtin_offsetof(SpuCommonAttr, mvol), 0);
  v.attr.cd.volume.right = v.cd;
  v.attr.cd.volume.left = v.cd;
  sound_set_stereo_volume(v.unk2C, kReverbDepth, 1);
  v.attr.mask |= kVolumeMask;
}

void sound_set_stereo_volume(s32 value, u32 pair, s32 side) {
  const s16 volume = static_cast<s16>(value);
  SpuVolume& p = folded<SpuVolume>(pair);
  p.right = volume;
  p.left = volume;
  const u16 flags = at<u16>(kFlags);
  if ((flags & (kWideRight | kWideLeft)) == 0) return;
  const s32 wide_right = (flags & kWideRight) != 0 ? 1 : 0;
  const s16 inverted = static_cast<s16>(-volume);
  if ((side ^ wide_right) == 1) {
    p.right = inverted;
  } else {
    p.left = inverted;
  }
}

}  // extern "C"
