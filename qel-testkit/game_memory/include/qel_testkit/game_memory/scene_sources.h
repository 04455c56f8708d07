#pragma once

// Where the game keeps what the binaural presenter places sounds by, laid out by tests at their
// console addresses: the sprite view matrix and sprite records, the field's emitter slots, the
// battle area's slots with their sprites, and the arena's first actor and sound voices.

#include <array>
#include <cstdint>
#include <span>

#include "qel_core/game_globals.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_testkit::game_memory::scene_sources {

inline constexpr std::uint32_t kSpriteViewMatrix = game_globals::sprite_view_matrix;  // MATRIX
inline constexpr std::uint32_t kFieldEmitterSlots =
    game_globals::field_sound_emitter_slots;  // {u16 actor, u16 sound}[3]
inline constexpr std::uint32_t kBattleArea = game_globals::battle_area;  // formation, then 11 slots
inline constexpr std::uint32_t kBattleSprites = kBattleArea + 35980;     // Sprite*[11]
inline constexpr std::uint32_t kArenaActor =
    game_globals::arena_first_actor;  // the first actor's position
inline constexpr std::uint32_t kArenaCameraRecord =
    game_globals::arena_first_actor + 96;  // its MATRIX at +12
inline constexpr std::uint32_t kArenaSoundVoices =
    game_globals::arena_sound_voices;  // SoundVoice[4], 36 bytes

// A console MATRIX's rotation, row by row, in 4.12 fixed point.
using Matrix = std::array<std::int16_t, 9>;
inline constexpr Matrix kIdentity{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
inline constexpr std::uint16_t kNoSound = 0xFFFF;

void put_matrix(ModuleMemory& memory, std::uint32_t at, const Matrix& matrix);
void put_sprite_view(ModuleMemory& memory, const Matrix& matrix);

// A sprite record's position (16.16) and the four words that tell one sprite from another
// (+68, +72, +80, +108).
struct Sprite {
  std::array<std::int32_t, 3> position{};
  std::array<std::uint32_t, 4> identity{};
};
void put_sprite(ModuleMemory& memory, std::uint32_t at, const Sprite& sprite);

// Emitter slot 0 to 2 of the field: the actor it sounds from and its sound.
void put_field_emitter(ModuleMemory& memory, std::uint32_t slot, std::uint16_t actor,
                       std::uint16_t sound);

inline constexpr std::uint8_t kEmptyBattleSlot = 0x7F;
struct BattleSlot {
  std::uint8_t state = 0;  // the slot's byte +2; 0x7F when empty
  std::int16_t x = 0;
  std::int16_t z = 0;
  std::uint32_t sprite = 0;
};
// The formation word and slots 0 on with their sprite pointers; the other slots empty.
void put_battle(ModuleMemory& memory, std::uint32_t formation, std::span<const BattleSlot> slots);

void put_arena_listener(ModuleMemory& memory, const std::array<std::int32_t, 3>& position);
// Points the first actor's camera word at `record` and writes the matrix at its +12.
void put_arena_camera(ModuleMemory& memory, std::uint32_t record, const Matrix& matrix);
struct ArenaVoice {
  std::uint8_t mode = 0;  // 0 unused, 1 at its own position, others follow a position
  std::uint8_t active = 0;
  std::uint8_t voice = 0;
  std::uint32_t sound = 0;
  std::array<std::int32_t, 3> position{};
  std::uint32_t followed = 0;  // the position it follows
};
void put_arena_voice(ModuleMemory& memory, std::uint32_t index, const ArenaVoice& voice);

}  // namespace qel_testkit::game_memory::scene_sources
