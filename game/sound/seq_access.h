// What the driver tick and the sequence commands share inside the driver: the channel, voice
// state and modulator addresses of a channel, operand reads, and the bits of the channel words.
#pragma once

#include "runtime/memory.h"
#include "sound/sound.h"

namespace sound_seq {

// Channel `flags`.
constexpr u16 kRewriteVoice = 0x8000;  // the next note rewrites the whole voice state
constexpr u16 kNoteFollows = 0x1000;
constexpr u16 kLegato = 0x0800;
constexpr u16 kReleased = 0x0400;  // gate passed, or a rest runs
constexpr u16 kHeld = 0x0200;      // no release at the gate
constexpr u16 kNoteBegan = 0x0100;
constexpr u16 kNoteSeen = 0x0080;
constexpr u16 kNoKeyOn = 0x0020;
constexpr u16 kDrums = 0x0010;
constexpr u16 kFixedVolume = 0x0008;
constexpr u16 kEffectChannel = 0x0002;

// Channel `flags2`: requests to the output stage.
constexpr u16 kKeyOn = 0x0001;
constexpr u16 kKeyOff = 0x0002;
constexpr u16 kVolumeChanged = 0x0100;
constexpr u16 kPitchChanged = 0x0200;

// Channel `flags3`: running effects.
constexpr u16 kPitchSlide = 0x0001;
constexpr u16 kPitchSlideHeld = 0x0002;
constexpr u16 kPortamento = 0x0004;
constexpr u16 kLevelSlide = 0x0008;
constexpr u16 kPanSlide = 0x0010;
constexpr u16 kVolumeSlide = 0x0020;
constexpr u16 kLevelSweep = 0x0100;

// Voice state `flags`: register update requests.
constexpr u16 kUpdateVolumes = 0x0001;
constexpr u16 kUpdatePitch = 0x0004;
constexpr u16 kUpdateSamples = 0x0008;
constexpr u16 kUpdateAttack = 0x0010;
constexpr u16 kUpdateDecay = 0x0020;
constexpr u16 kUpdateSustain = 0x0040;
constexpr u16 kUpdateRelease = 0x0080;
constexpr u16 kUpdateSustainLevel = 0x0100;
constexpr u16 kUpdatePitchMod = 0x1000;
constexpr u16 kUpdateNoise = 0x2000;
constexpr u16 kUpdateReverb = 0x4000;
constexpr u16 kUpdateEverything = 0xFFFF;

// Voice state `mode`.
constexpr u16 kModePitchMod = 0x0010;
constexpr u16 kModeNoise = 0x0020;
constexpr u16 kModeReverb = 0x0040;

constexpr u16 kNoRepeatOpen = 0xFFFF;
constexpr u32 kRepeatLevels = 4;
constexpr u32 kModulatorSlots = 4;

inline SoundSeq& seq_at(u32 seq) { return folded<SoundSeq>(seq); }
inline SoundSeqChannel& channel_at(u32 channel) { return folded<SoundSeqChannel>(channel); }
inline u32 channel_address(u32 seq, u32 k) {
  return seq + sound_driver::kSeqHeadSize + sound_driver::kSeqChannelSize * k;
}
inline u32 state_of(u32 channel) { return channel + __builtin_offsetof(SoundSeqChannel, state); }
inline u32 modulator_of(u32 channel, u32 k) {
  return channel + __builtin_offsetof(SoundSeqChannel, modulator) + sizeof(SoundModulator) * k;
}

// Instrument n of a wave bank's copy: its record's address, or 0 when n lies past the table
// the copy's header size leaves room for (a number in the music data, or one a channel kept).
inline u32 instrument_record(u32 bank, u32 n) {
  const s32 table =
      folded<SoundSequence>(bank).header_size - static_cast<s32>(sizeof(SoundSequence));
  const u32 count = table > 0 ? static_cast<u32>(table) / sizeof(SoundInstrument) : 0;
  return n < count ? bank + sizeof(SoundSequence) + sizeof(SoundInstrument) * n : 0;
}

// Operand k after a command byte, as an unsigned and as a signed byte.
inline u8 operand(u32 position, u32 k = 0) { return folded<u8>(position + k); }
inline s32 signed_operand(u32 position, u32 k = 0) {
  return static_cast<s8>(folded<u8>(position + k));
}

}  // namespace sound_seq
