/*
 * Writes the sources of a scene's positions and sounds: sprites, view and camera matrices,
 * emitters, battle slots and arena voices. Two private layouts are shared: positions are three
 * consecutive 32-bit words, and matrices are packed 16-bit elements. The functions can run in any
 * order as long as their areas don't overlap, and a sprite's address must be passed on in
 * BattleSlot for a battle to point to it.
 */
#include "qel_testkit/game_memory/scene_sources.h"

namespace qel_testkit::game_memory::scene_sources {

namespace {

constexpr std::uint32_t kBattleSlots = 11;
constexpr std::uint32_t kBattleSlotSize = 28;
constexpr std::uint32_t kArenaVoiceSize = 36;

void put_position(ModuleMemory& memory, std::uint32_t at, const std::array<std::int32_t, 3>& p) {
  for (std::uint32_t i = 0; i < 3; ++i)
    memory.put_u32(at + 4 * i, static_cast<std::uint32_t>(p[i]));
}

}  // namespace

void put_matrix(ModuleMemory& memory, std::uint32_t at, const Matrix& matrix) {
  for (std::uint32_t i = 0; i < matrix.size(); ++i) {
    memory.put_u16(at + 2 * i, static_cast<std::uint16_t>(matrix[i]));
  }
}

void put_sprite_view(ModuleMemory& memory, const Matrix& matrix) {
  put_matrix(memory, kSpriteViewMatrix, matrix);
}

void put_sprite(ModuleMemory& memory, std::uint32_t at, const Sprite& sprite) {
  put_position(memory, at, sprite.position);
  // The offsets pair with sprite.identity by index, so reordering one without the other swaps
  // fields: identity[2] goes to +80.
  constexpr std::array<std::uint32_t, 4> kIdentityWords{68, 72, 80, 108};
  for (std::size_t i = 0; i < kIdentityWords.size(); ++i) {
    memory.put_u32(at + kIdentityWords[i], sprite.identity[i]);
  }
}

void put_field_emitter(ModuleMemory& memory, std::uint32_t slot, std::uint16_t actor,
                       std::uint16_t sound) {
  // Slots are 6 bytes apart, but the last two bytes of a slot are left as they were.
  memory.put_u16(kFieldEmitterSlots + 6 * slot, actor);
  memory.put_u16(kFieldEmitterSlots + 6 * slot + 2, sound);
}

void put_battle(ModuleMemory& memory, std::uint32_t formation, std::span<const BattleSlot> slots) {
  memory.put_u32(kBattleArea, formation);
  for (std::uint32_t s = 0; s < kBattleSlots; ++s) {
    // All 11 slots are rewritten, with missing ones marked empty, so a shorter battle leaves
    // nothing of a longer one behind. Entries past the eleventh are ignored.
    const BattleSlot slot = s < slots.size() ? slots[s] : BattleSlot{.state = kEmptyBattleSlot};
    // The formation word takes the first 4 bytes. Slot 2 therefore starts at +60, with its state
    // at +62, x at +70 and z at +72.
    const std::uint32_t at = kBattleArea + 4 + kBattleSlotSize * s;
    memory.put_u8(at + 2, slot.state);
    memory.put_u16(at + 10, static_cast<std::uint16_t>(slot.x));
    memory.put_u16(at + 12, static_cast<std::uint16_t>(slot.z));
    memory.put_u32(kBattleSprites + 4 * s, slot.sprite);
  }
}

void put_arena_listener(ModuleMemory& memory, const std::array<std::int32_t, 3>& position) {
  put_position(memory, kArenaActor, position);
}

void put_arena_camera(ModuleMemory& memory, std::uint32_t record, const Matrix& matrix) {
  memory.put_u32(kArenaCameraRecord, record);
  put_matrix(memory, record + 12, matrix);
}

void put_arena_voice(ModuleMemory& memory, std::uint32_t index, const ArenaVoice& voice) {
  const std::uint32_t at = kArenaSoundVoices + kArenaVoiceSize * index;
  memory.put_u8(at, voice.mode);
  memory.put_u8(at + 1, voice.active);
  memory.put_u8(at + 2, voice.voice);
  memory.put_u32(at + 8, voice.sound);
  put_position(memory, at + 16, voice.position);
  // This word ends at +36, exactly where the next voice starts.
  memory.put_u32(at + 32, voice.followed);
}

}  // namespace qel_testkit::game_memory::scene_sources
