// The party's standing commands: boarding a gear, defending and its end, escaping, the rule
// that keeps someone in the party able to fight, and the restart of the party's gears after a
// gear action.
#include "battle/actions/actions.h"
#include "battle/turn/turn.h"
#include "dispatch/routines.h"
#include "field/frame.h"
#include "mode/mode.h"
#include "runtime/arithmetic.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace battle;

namespace {

constexpr u8 kOwnGearCharacter = 7;   // its gear's hit points come from its own
constexpr u8 kBoardingCharacter = 3;  // its boarding lifts a status off every enemy
constexpr u32 kGearHpPerPoint = 50;
constexpr u16 kFullGearHpFrom = 2000;
constexpr u32 kMostGearHp = 99999;
constexpr u32 kClearedOnBoarding[] = {1, 5, 7, 9};  // status groups
constexpr u16 kKeptOnBoarding = 0x2000;             // of status group 3
constexpr u16 kLiftedFromEnemies = 0x0020;
constexpr u16 kOutOfAction = kStatusKnockedOut | kStatusDown | kStatusOutOfAction;
constexpr u8 kBoardedState = 2;
constexpr u32 kGraphicsGearShown = 34109;  // a byte per slot, 484 bytes apart
constexpr u32 kGraphicsSlotBytes = 484;
// The gear's guard lifted when it defends: its status bits at +124 by the switch at +130.
constexpr u16 kDefendLiftSwitch = 0x0010;
constexpr u16 kDefendLiftedGearBits = 0x01B0;
constexpr u16 kDefendLiftedPilotBit = 0x1000;
constexpr u8 kFullAttackLevel = 4;
constexpr u8 kFullAttackDefendMessage = 61;
constexpr u8 kRestartAllButActor = 2;
constexpr u8 kLastGearClass = 16;
constexpr s32 kEscapeChance = 50;  // in 100

void derive_own_gear_hp(Combatant& c) {
  const CharacterRecord& p = c.pilot;
  if (p.maxHp < kFullGearHpFrom) {
    c.gear.hp = p.hp * kGearHpPerPoint;
    c.gear.maxHp = p.maxHp * kGearHpPerPoint;
  } else {
    c.gear.hp = p.hp < kFullGearHpFrom ? p.hp * kGearHpPerPoint : kMostGearHp;
    c.gear.maxHp = kMostGearHp;
  }
}

bool is_down(u32 member) {
  const bool down = (combatant(member).pilot.statusWords[1] & kOutOfAction) != 0;
  qel_loop_poll();
  return down;
}

// The slot of the acting sprite, or none.
u32 acting_slot() {
  const u32 sprite = at<u32>(kActingSprite);
  return sprite == 0 ? kNoSlot : sprite_slot(sprite);
}

}  // namespace

extern "C" {

// The foot group is left first, while the slot's group and place still name it: left after the
// gear group is given, it would lose place 0 of the gear group's number instead.
void battle_board_gear(u8 slot) {
  battle_leave_formation_group(slot);
  battle_give_slot_own_group(slot);
  work().commandIndex = 0;
  Combatant& c = combatant(slot);
  CharacterRecord& p = c.pilot;
  for (const u32 group : kClearedOnBoarding) p.statusWords[group] = 0;
  p.statusWords[3] &= kKeptOnBoarding;
  if (p.characterId == kOwnGearCharacter) derive_own_gear_hp(c);
  if (p.characterId == kBoardingCharacter) {
    for (u32 k = kPartySlotCount; k < kSlotCount; ++k) {
      combatant(k).pilot.statusWords[3] &= static_cast<u16>(~kLiftedFromEnemies);
      qel_loop_poll();
    }
  }
  battle_slot_swap_sprite_for_gear(slot);
  c.battleFlags |= kInGearFlag;
  slot_flags(slot).unk1 = kBoardedState;
  const u8 character = at<u8>(kPartyCharacterIds + slot);
  if (character != kOwnGearCharacter) {
    folded<u8>(at<u32>(kGraphics) + kGraphicsGearShown + kGraphicsSlotBytes * slot) = kBoardedState;
  }
  slot_record(slot).gear = 1;
  turn_state().changedSlots[slot] = 1;
  GameData& data = at<GameData>(mode::kGameData);
  for (u32 i = 0; i < kPartySlotCount; ++i) {
    if (data.party[i] == p.characterId && at<u8>(field_frame::kModeGearRidingLock) == 0) {
      data.inGear[i] = 1;
    }
    qel_loop_poll();
  }
}

void battle_restart_party_gears() {
  const u8 mode = at<u8>(kGearRestartMode);
  if (mode == 0) return;
  battle_finish_loads();
  battle_run_frame();
  battle_run_frame();
  const u32 actor = acting_slot();
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    const BattleSlot& s = slot_record(k);
    if (s.gear != 0 && s.field2 <= kLastGearClass && !(mode == kRestartAllButActor && k == actor)) {
      battle_gear_load_start(static_cast<s32>(k));
    }
    qel_loop_poll();
  }
  while (at<s32>(kGearObjectLoadCount) != 0) {
    battle_run_frame();
    qel_loop_poll();
  }
  at<u8>(kGearRestartMode) = 0;
}

void battle_start_defending(u8 slot) {
  work().commandIndex = 0;
  Combatant& c = combatant(slot);
  c.battleFlags |= kDefendingFlag;
  if ((c.battleFlags & kInGearFlag) != 0 && (c.gear.status82 & kDefendLiftSwitch) != 0) {
    c.gear.status7C &= static_cast<u16>(~kDefendLiftedGearBits);
    c.pilot.statusWords[1] &= static_cast<u16>(~kDefendLiftedPilotBit);
  }
  if (at<u8>(actions::kGearHudAttackLevel) == kFullAttackLevel)
    work().message = kFullAttackDefendMessage;
}

void battle_end_defending(u8 slot) { combatant(slot).battleFlags &= ~kDefendingFlag; }

// One draw, a chance of one half whatever the levels, speeds or enemies.
u32 battle_try_escape() {
  work().commandIndex = 0;
  if (mips_remainder(libc_rand(), 100) >= kEscapeChance) return 0;
  battle_write_party_to_game_data();
  return 1;
}

u32 battle_can_put_member_out_of_action() {
  const u8 members = at<u8>(kPartyMemberCount);
  if (members != 3 && members != 2) return 0;
  u32 down = 0;
  for (u32 k = 0; k < kPartySlotCount; ++k) down += is_down(k) ? 1 : 0;
  return members == 3 ? (down != 2 ? 1 : 0) : (down == 0 ? 1 : 0);
}

}  // extern "C"
