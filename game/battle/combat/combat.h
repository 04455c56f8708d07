// The combat arithmetic of one command against one target: the attack and defence values with
// their element adjustment, the status rolls with their timers and messages, the eight battle
// formulas, the combo pattern rule and the opening and sealing of the deathblow commands.
//
// The files:
// - The combat arithmetic (`combat/`, its door `combat/combat.h`): the attack and defence values
//   with the element adjustment, the status rolls with their timers and messages, the eight battle
//   formulas behind the formula table, the combo pattern rule and the deathblow commands.
#pragma once

#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace battle::combat {

constexpr u32 kFormulaTable = game_globals::battle_formula_table;  // u32[8]
constexpr u32 kFormulaCount = 8;
constexpr u32 kComboPatterns = game_globals::battle_combo_patterns;  // u8*[13]
constexpr u32 kDeathblowsByCharacter = game_globals::battle_combo_deathblows_by_character;
constexpr u32 kComboPatternCount = 13;
constexpr u32 kComboPatternBytes = 8;
constexpr u32 kChainSteps = 7;
constexpr u32 kCharacterIds = 16;
constexpr u8 kNoStep = 255;
constexpr u8 kNoPattern = 255;

// A command's flags (`flagsA`).
constexpr u16 kCommandHitsWithoutRoll = 0x0002;
constexpr u16 kCommandNoBaseAttack = 0x0020;
constexpr u16 kCommandMissesGears = 0x0040;
constexpr u16 kCommandEther = 0x0100;
constexpr u16 kCommandBlockedByGuard = 0x0200;
constexpr u16 kCommandFullPower = 0x0400;
constexpr u16 kCommandAlwaysMisses = 0x1000;
constexpr u16 kCommandFixedDuration = 0x4000;
constexpr u16 kCommandAlwaysHits = 0x8000;

// Hit kinds of the damage formula, and the result codes it leaves.
constexpr u8 kHitFull = 1;
constexpr u8 kHitHalved = 2;
constexpr u8 kHitMissed = 3;
constexpr u8 kHitAbsorbed = 4;
constexpr u8 kHitUnrolled = 5;
constexpr u8 kResultDamage = 0;
constexpr u8 kResultEtherDamage = 1;
constexpr u8 kResultRecovery = 2;
constexpr u8 kResultEtherRecovery = 3;
constexpr u8 kResultMissed = 4;
constexpr u8 kResultHalved = 5;
constexpr u8 kResultFailed = 6;
constexpr u8 kResultUnrolled = 7;
constexpr u32 kLargestAmount = 9999;

// Battle messages the status rolls leave.
constexpr u8 kMessagePutOutOfAction = 49;
constexpr u8 kMessageNotPutOutOfAction = 50;
constexpr u8 kMessageElementHeld = 57;

inline BattleWork& work_area() { return folded<BattleWork>(at<u32>(kWorkPointer)); }
inline Combatant& slot_combatant(u32 slot) { return work_area().records[slot]; }
inline bool rides_gear(const Combatant& c) { return (c.battleFlags & 0x80) != 0; }
inline CommandDescriptor& command() { return folded<CommandDescriptor>(at<u32>(kCurrentCommand)); }
inline Combatant& attacker() { return folded<Combatant>(at<u32>(kAttackerRecord)); }
inline Combatant& target() { return folded<Combatant>(at<u32>(kTargetRecord)); }
inline GearRecord& attacker_gear() { return folded<GearRecord>(at<u32>(kAttackerGear)); }
inline GearRecord& target_gear() { return folded<GearRecord>(at<u32>(kTargetGear)); }
inline u8 attacker_slot() { return at<u8>(kAttackerSlot); }
inline u8 target_slot() { return at<u8>(kTargetSlot); }
inline u16 either(const StatusPair& p) { return p.half.active | p.half.permanent; }
inline bool is_ether(const CommandDescriptor& c) { return (c.flagsA & kCommandEther) != 0; }
// A percent roll: a new draw modulo 100.
u32 percent_roll();
// The first combo pattern whose seven steps are these, or kNoPattern.
u8 first_matching_pattern(const u8 (&steps)[kChainSteps]);

// The attack and defence steps of a status word: a fifth more, a tenth more, a fifth less, a
// tenth less, each bit of `order` naming one, applied in that order.
inline u16 tenth_steps(u16 v, u8 bits, const u8 (&order)[4]) {
  if (bits & order[0]) v = u16(v + v / 5);
  if (bits & order[1]) v = u16(v + v / 10);
  if (bits & order[2]) v = u16(v - v / 5);
  if (bits & order[3]) v = u16(v - v / 10);
  return v;
}
constexpr u8 kAttackSteps[4] = {0x08, 0x02, 0x04, 0x01};
constexpr u8 kDefenceSteps[4] = {0x04, 0x01, 0x08, 0x02};

}  // namespace battle::combat

extern "C" {
// The attacker's attack value and the target's defence value for the current command, and
// their bending by the command's element (console addresses of a u16, a u16 and a u8).
s16 battle_resolve_attack_value();
s16 battle_resolve_defense_value();
void battle_resolve_adjust_for_elements(u32 attack, u32 defense, u32 hit_kind);

// The eight battle formulas, reached through the formula table; the resolution also calls
// formula 2 for a command's own status.
void battle_formula0_deal_damage();
void battle_formula1_heal_by_ether();
void battle_formula2_inflict_status();
void battle_formula3_drain_hp_or_ep();
void battle_formula4_deal_damage_by_kind();
void battle_formula5_cure_statuses();
void battle_formula6_revive();
void battle_formula7_heal_by_gear_max_hp();

// Status rolls on foot and in a gear, the timer of a status on foot and its battle message.
u32 battle_resolve_status_roll(u8 chance, u8 kind, u16 bits);
u32 battle_resolve_gear_status_roll(u8 from_gear_entry);
void battle_status_set_duration(u8 slot, u8 kind, u16 bits, u8 duration);
void battle_status_show_message(u8 kind, u16 bits);

// The party's combo pattern the member's chain matches (the newest step left out while a
// deathblow is pending), or 255; the deathblow commands opened while their status holds, and
// sealed with the status cleared.
u8 battle_combo_match_pattern();
// The chain rows: a party member's deathblow name and a gear's step with its fuel cost (each
// gives the next row), and the gear combo recorder (0 once the chain is complete or cannot go
// on).
u32 battle_combo_chain_add_name(u8 slot, u32 row, u32 column, u32 entry, u32 image, u32 indent);
u32 battle_combo_chain_add_gear_step(u8 member, u32 row, u32 column, u32 step, u32 image);
u32 battle_combo_record_gear_step(u8 button, u8 member);
void battle_enable_deathblow_commands(u8 slot);
void battle_seal_deathblow_commands(u8 slot, u8 only_for_flagged_command);
}
