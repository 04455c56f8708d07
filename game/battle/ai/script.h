// What the enemy AI script machine's parts share: an enemy's registers read and written by
// number (numbers past a bank read 0 and write nothing), the action list by byte, the slot
// tests the pickers and queries make, and the pickers' rows.
#pragma once

#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/setup/setup.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace battle::ai {

constexpr u32 kLongRegisters = 4, kHalfRegisters = 8, kByteRegisters = 16;
constexpr u32 kAiVariables = 16;
constexpr u32 kEntryFields = 8;
constexpr u32 kListBytes = kActionCount * sizeof(BattleAction);
constexpr u32 kEnemyBlocks = 8;
constexpr u32 kInstructionBytes = 4;

struct Registers {
  EnemyAi& ai;
  u8 byte(u32 n) const { return n < kByteRegisters ? ai.bytes[n] : 0; }
  u16 half(u32 n) const { return n < kHalfRegisters ? ai.vars[n] : 0; }
  u32 word(u32 n) const { return n < kLongRegisters ? static_cast<u32>(ai.longs[n]) : 0; }
  void set_byte(u32 n, u32 v) {
    if (n < kByteRegisters) ai.bytes[n] = static_cast<u8>(v);
  }
  void set_half(u32 n, u32 v) {
    if (n < kHalfRegisters) ai.vars[n] = static_cast<u16>(v);
  }
  void set_word(u32 n, u32 v) {
    if (n < kLongRegisters) ai.longs[n] = static_cast<s32>(v);
  }
};

inline Registers registers(u32 enemy) { return Registers{setup::enemy_ai(enemy)}; }
inline u32 own_slot(u32 enemy) { return enemy + kPartySlotCount; }

// Byte `offset` of the list, counted from entry 0; nothing past the list.
inline void put_list_byte(u32 offset, u8 value) {
  if (offset < kListBytes) at<u8>(kActionList + offset) = value;
}
inline u8 list_byte(u32 offset) { return offset < kListBytes ? at<u8>(kActionList + offset) : 0; }
inline u32 field_offset(u32 index, u32 field) { return index * sizeof(BattleAction) + field; }

// The first slot of a mask, or kSlotCount when it holds none.
inline u32 first_slot(u16 mask) {
  const u32 s = battle_find_first_slot_in_mask(mask);
  return s < kSlotCount ? s : kSlotCount;
}
inline bool in_gear(u32 slot) { return slot_flags(slot).unk1 != 0; }
inline u8 group_of(u32 slot) { return slot_record(slot).group; }
inline bool targetable(u32 slot, u32 flag) {
  return battle_is_slot_targetable(static_cast<u8>(slot), flag) != 0;
}
inline bool visible_and_alive(u32 slot) {
  return battle_is_slot_visible_and_alive(static_cast<u8>(slot)) != 0;
}
inline u16 bit_of(u32 slot) { return static_cast<u16>(battle_get_slot_bit(static_cast<u8>(slot))); }

// Runs the picker row `op` for `enemy`; false when `op` is no picker.
bool run_picker(u8 op, u32 enemy, u8 b1, u8 b2, u8 b3);

}  // namespace battle::ai
