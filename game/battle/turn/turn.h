// The turn layer's bookkeeping of where combatants stand and whom they may reach: the formation
// groups, the standing commands (boarding a gear, defending, escaping, the out-of-action rule,
// the party's gear restart) and the target choice with its slot tests.
#pragma once

#include "battle/battle.h"
#include "battle/scene/scene.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "sprite/sprite.h"

// One formation group of a bank: how many members stand in it and which member places are
// taken (bit n for member index n).
struct GroupEntry {
  u8 count;
  u8 members;
  u8 unused[2];
};
static_assert(sizeof(GroupEntry) == 4);

// The direction arrows' record, reached only through its pointer.
struct DirectionArrows;

namespace battle {

constexpr u32 kFormation = game_globals::battle_formation;               // Formation*
constexpr u32 kFormationGroups = game_globals::battle_formation_groups;  // GroupEntry[32]
constexpr u32 kTargetCandidateCount = game_globals::battle_target_candidate_count;
constexpr u32 kSelectedSlotMask = game_globals::battle_selected_slot_mask;
constexpr u32 kDirectionArrows = game_globals::battle_direction_arrows;  // DirectionArrows*
constexpr u32 kPartyMemberCount = game_globals::battle_party_member_count;
constexpr u32 kGearRestartMode = game_globals::battle_gear_restart_mode;
constexpr u32 kActingSprite = game_globals::battle_acting_sprite;  // Sprite*
constexpr u32 kGearHudAttackLevel = game_globals::battle_gear_hud_attack_level;
static_assert(kGearHudAttackLevel == kWork + __builtin_offsetof(BattleWork, gearHud) + 40);

// The formation file's standing points (x, z halfword pairs) and the group reach table.
constexpr u32 kFormationGroupBytes = 32;
constexpr u32 kFormationPartyPoints = 4;
constexpr u32 kFormationEnemyPoints = 16;
constexpr u32 kFormationLonePoints = 256;  // 8 bytes a group: party point, enemy point
constexpr u32 kFormationReach = 320;       // [attacker group][target group], 8 bytes an entry
constexpr u32 kGroups = 8;
constexpr u32 kGroupMembers = 4;
// The four banks of eight groups.
constexpr u32 kPartyFootBank = 0;
constexpr u32 kEnemyFootBank = 8;
constexpr u32 kPartyGearBank = 16;
constexpr u32 kEnemyGearBank = 24;

constexpr u32 kTargetCandidateEntries = 12;
constexpr u8 kNoSlot = 255;
// The arrows' record: the four candidate-in-direction flags.
constexpr u32 kArrowFlags = 230;
constexpr u32 kDirections = 4;

// Target flags.
constexpr u16 kTargetHighlightMode = 0x000F;
constexpr u16 kTargetEnemySide = 0x1000;
constexpr u16 kTargetBothSides = 0x2000;
constexpr u16 kTargetActorOnly = 0x4000;
constexpr u16 kTargetKnockedOut = 0x8000;

// The pilot's status group 1: knocked out, kept with it, put out of action, incapacitated.
constexpr u16 kStatusKnockedOut = 0x8000;
constexpr u16 kStatusDown = 0x4000;
constexpr u16 kStatusOutOfAction = 0x0002;
constexpr u16 kStatusIncapacitated = 0x0001;
constexpr u8 kInGearFlag = 0x80;  // Combatant.battleFlags
constexpr u8 kDefendingFlag = 0x01;

inline BattleWork& work() { return at<BattleWork>(kWork); }
inline Combatant& combatant(u32 slot) { return work().records[slot]; }
inline BattleSlot& slot_record(u32 slot) { return area().slots[slot]; }
inline SlotFlags& slot_flags(u32 slot) {
  return at<SlotFlags>(kSlotFlags + sizeof(SlotFlags) * slot);
}
inline GroupEntry& group_entry(u32 index) {
  return at<GroupEntry>(kFormationGroups + sizeof(GroupEntry) * index);
}
inline TurnState& turn_state() { return folded<TurnState>(at<u32>(kTurnState)); }
inline bool is_party_slot(u32 slot) { return slot < kPartySlotCount; }
// A battle sprite's slot: its motion word's low two bits above its frame bits' top two.
inline u32 sprite_slot(u32 sprite) {
  const Sprite& s = folded<Sprite>(sprite);
  return (s.motion & 3) << 2 | s.frame_bits >> 30;
}

}  // namespace battle

extern "C" {
// Formation groups.
void battle_leave_formation_group(u8 slot);
void battle_join_target_group(u8 mover, u8 target);
void battle_join_empty_target_group(u8 mover, u8 target);
void battle_give_slot_own_group(u8 slot);

// Boarding a gear, defending, escaping, the out-of-action rule and the party's gear restart.
void battle_board_gear(u8 slot);
void battle_restart_party_gears();
void battle_start_defending(u8 slot);
void battle_end_defending(u8 slot);
u32 battle_try_escape();
u32 battle_can_put_member_out_of_action();

// Target choice: the slot tests (each 0 or 1), the first selected slot, the default attack
// order, the direction search and the interactive choice.
u32 battle_is_slot_targetable(u8 slot, u32 flag);
u32 battle_is_slot_visible_and_alive(u8 slot);
u32 battle_can_attack_slot(u8 attacker, u8 target);
u32 battle_can_target_slot(u8 slot, u32 any_status);
u8 battle_get_first_selected_slot();
u8 battle_order_attack_candidates(u8 attacker);
u8 battle_find_candidate_in_direction(u8 current, u32 direction);
u32 battle_choose_target(u16 flags, u8 actor, u32 attack_mode);

// What the turn layer asks of the battle's sprites, HUD and objects (the camera's start move is
// the scene's).
void battle_slot_swap_sprite_for_gear(u8 slot);
void battle_highlight_slots(u16 mask);
}
