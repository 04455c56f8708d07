#pragma once

// The game's globals and record offsets that the binaural presenter reads, at their console
// addresses.

#include <cstddef>
#include <cstdint>

#include "arena/actor.h"
#include "arena/arena.h"
#include "battle/battle.h"
#include "field/field.h"
#include "qel_core/game_globals.h"

namespace qel_core::binaural::game {

// Battle: `battle_area` with its formation word, 11 slots of 28 bytes, and the sprite pointers.
inline constexpr std::uint32_t kBattleFormation = game_globals::battle_area;
inline constexpr std::uint32_t kBattleSlotCount = 11;
inline constexpr std::uint32_t kBattleSlotSize = sizeof(BattleSlot);
// Slot 0's members: its state (u8, 0x7F when empty) and place (s16 x, z).
inline constexpr std::uint32_t kBattleSlotState =
    game_globals::battle_area + offsetof(BattleArea, slots[0].field2);
inline constexpr std::uint8_t kBattleSlotEmpty = 0x7F;
inline constexpr std::uint32_t kBattleSlotX =
    game_globals::battle_area + offsetof(BattleArea, slots[0].x);
inline constexpr std::uint32_t kBattleSlotZ =
    game_globals::battle_area + offsetof(BattleArea, slots[0].z);
inline constexpr std::uint32_t kBattleSprites =
    game_globals::battle_area + offsetof(BattleArea, sprites);  // Sprite*[11]

// Field: `field_view` and `field_work`.
inline constexpr std::uint32_t kFieldCamera =
    game_globals::field_view + offsetof(FieldView, scaled_world);  // MATRIX
// s32, descriptors follow.
inline constexpr std::uint32_t kFieldDescriptorCount =
    game_globals::field_view + offsetof(FieldView, components.descriptor_count);
inline constexpr std::uint32_t kFieldControlled = game_globals::hooks_controlled;  // u32
inline constexpr std::uint32_t kFieldEmitterSlots =
    game_globals::field_sound_emitter_slots;  // EmitterSlot[3]
inline constexpr std::uint32_t kFieldEmitterSlotCount = 3;
inline constexpr std::uint32_t kFieldEmitterSlotSize = 6;  // u16 actor, u16 sound
inline constexpr std::uint32_t kFieldDescriptorLimit = 256;
inline constexpr std::uint32_t kDescriptorSize = sizeof(FieldDescriptor);
inline constexpr std::uint32_t kDescriptorTranslation = offsetof(FieldDescriptor, matrix.t);
inline constexpr std::uint16_t kNoSound = 0xFFFF;
inline constexpr std::uint8_t kFirstEmitterChannel = 8;

// Arena: the first actor's record and `arena_sound_voices`.
inline constexpr std::uint32_t kArenaListener = game_globals::arena_first_actor;  // three s32
// A pointer to the camera's record, whose MATRIX lies at +12.
inline constexpr std::uint32_t kArenaCameraRecord =
    game_globals::arena_first_actor + offsetof(arena::Actor, object);
inline constexpr std::uint32_t kArenaCameraMatrix = 12;
inline constexpr std::uint32_t kArenaVoices = game_globals::arena_sound_voices;  // SoundVoice[4]
inline constexpr std::uint32_t kArenaVoiceCount = 4;
inline constexpr std::uint32_t kArenaVoiceSize = sizeof(arena::SoundVoice);
inline constexpr std::uint32_t kArenaVoiceSound = offsetof(arena::SoundVoice, sound);
inline constexpr std::uint32_t kArenaVoicePosition = offsetof(arena::SoundVoice, pos);  // s32[3]
// A pointer to three s32.
inline constexpr std::uint32_t kArenaVoiceFollowed = offsetof(arena::SoundVoice, follow);
inline constexpr std::uint8_t kArenaVoiceOwnPosition = 1;

// Sprites.
inline constexpr std::uint32_t kSpriteViewMatrix = game_globals::sprite_view_matrix;  // MATRIX
inline constexpr float kSpriteUnit = 1.0f / 65536;

// The sound driver.
inline constexpr std::uint32_t kVoiceOwners =
    game_globals::sound_voice_owners;  // SoundChannel*[24]
inline constexpr std::uint32_t kEffectChannels = game_globals::sound_effect_channels;  // SoundSeq*
inline constexpr std::uint32_t kEffectChannelCount =
    game_globals::sound_effect_channel_count;  // s32
inline constexpr std::uint32_t kPlayingSequences =
    game_globals::sound_playing_seq_list;  // SoundSeq*
inline constexpr std::uint32_t kChannelsPerEffect = game_globals::sound_channels_per_effect;  // s32
inline constexpr std::uint32_t kSequenceSearch = 16;  // playing sequences looked at per voice

// SoundSeq and its SoundSeqChannel records (344 bytes from +148). Written out: the sound
// driver's header brings the console library's declarations, whose `rename` and kin clash with
// the host's C library.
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
