#pragma once

// The game's globals and record offsets that the binaural presenter reads, at their console
// addresses.

#include <cstdint>

namespace qel_core::binaural::game {

// Battle: `battle_area` with its formation word, 11 slots of 28 bytes, and the sprite pointers.
inline constexpr std::uint32_t kBattleFormation = 0x800C3EB0;
inline constexpr std::uint32_t kBattleSlotCount = 11;
inline constexpr std::uint32_t kBattleSlotSize = 28;
inline constexpr std::uint32_t kBattleSlotState = 0x800C3EB6;  // u8, 0x7F when empty
inline constexpr std::uint8_t kBattleSlotEmpty = 0x7F;
inline constexpr std::uint32_t kBattleSlotX = 0x800C3EBE;    // s16
inline constexpr std::uint32_t kBattleSlotZ = 0x800C3EC0;    // s16
inline constexpr std::uint32_t kBattleSprites = 0x800CCB3C;  // Sprite*[11]

// Field: `field_view` and `field_work`.
inline constexpr std::uint32_t kFieldCamera = 0x800AFA64;           // MATRIX scaled_world
inline constexpr std::uint32_t kFieldDescriptorCount = 0x800AFB0C;  // s32, descriptors follow
inline constexpr std::uint32_t kFieldControlled = 0x800B226C;       // u32
inline constexpr std::uint32_t kFieldEmitterSlots = 0x800AFE88;     // EmitterSlot[3]
inline constexpr std::uint32_t kFieldEmitterSlotCount = 3;
inline constexpr std::uint32_t kFieldEmitterSlotSize = 6;  // u16 actor, u16 sound
inline constexpr std::uint32_t kFieldDescriptorLimit = 256;
inline constexpr std::uint32_t kDescriptorSize = 92;
inline constexpr std::uint32_t kDescriptorTranslation = 32;  // of the descriptor's MATRIX
inline constexpr std::uint16_t kNoSound = 0xFFFF;
inline constexpr std::uint8_t kFirstEmitterChannel = 8;

// Arena: the first actor's record and `arena_sound_voices`.
inline constexpr std::uint32_t kArenaListener = 0x8009872C;      // three s32
inline constexpr std::uint32_t kArenaCameraRecord = 0x8009878C;  // its MATRIX lies at +12
inline constexpr std::uint32_t kArenaCameraMatrix = 12;
inline constexpr std::uint32_t kArenaVoices = 0x80096EA0;  // SoundVoice[4]
inline constexpr std::uint32_t kArenaVoiceCount = 4;
inline constexpr std::uint32_t kArenaVoiceSize = 36;
inline constexpr std::uint32_t kArenaVoiceSound = 8;      // u32
inline constexpr std::uint32_t kArenaVoicePosition = 16;  // three s32
inline constexpr std::uint32_t kArenaVoiceFollowed = 32;  // pointer to three s32
inline constexpr std::uint8_t kArenaVoiceOwnPosition = 1;

// Sprites.
inline constexpr std::uint32_t kSpriteViewMatrix = 0x8004FBB8;  // MATRIX
inline constexpr float kSpriteUnit = 1.0f / 65536;

// The sound driver.
inline constexpr std::uint32_t kVoiceOwners = 0x8006252C;         // SoundChannel*[24]
inline constexpr std::uint32_t kEffectChannels = 0x800595D8;      // SoundSeq*
inline constexpr std::uint32_t kEffectChannelCount = 0x80059478;  // s32
inline constexpr std::uint32_t kPlayingSequences = 0x80059564;    // SoundSeq*
inline constexpr std::uint32_t kChannelsPerEffect = 0x80059404;   // s32
inline constexpr std::uint32_t kSequenceSearch = 16;  // playing sequences looked at per voice

// SoundSeq and its SoundSeqChannel records (344 bytes from +148).
inline constexpr std::uint32_t kSeqNext = 0;
inline constexpr std::uint32_t kSeqHeader = 8;
inline constexpr std::uint32_t kSeqChannelCount = 20;  // u8
inline constexpr std::uint32_t kSeqChannelSize = 344;
inline constexpr std::uint32_t kSeqEffectId = 156;      // of channel 0
inline constexpr std::uint32_t kSeqEffectStamp = 160;   // of channel 0
inline constexpr std::uint32_t kSeqInstruments = 192;   // of channel 0
inline constexpr std::uint32_t kSeqChannelState = 196;  // of channel 0

// Sequence data: part offsets (u16) from +34; instrument entries of 16 bytes from +48 of the
// wave bank, their base note (s16, 1/256 semitone) at +6.
inline constexpr std::uint32_t kPartOffsets = 34;
inline constexpr std::uint32_t kInstrumentNotes = 54;
inline constexpr std::uint32_t kInstrumentSize = 16;

}  // namespace qel_core::binaural::game
