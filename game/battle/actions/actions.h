// The resolution of one committed action: the command it uses, the ether check, the walk over
// its target slots with counter-attacks and the after-effects of each formula's result, and the
// action's bookkeeping; actions made in a gear (or with a gear-scale command) go through the
// gear walk and the eleven gear formulas instead.
//
// The files:
// - The resolution of whole actions (`actions/`, its door `actions/actions.h`): the target walk on
//   foot with counter-attacks and after-effects, the gear walk and the gear formulas.
#pragma once

#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace battle::actions {

constexpr u32 kGearFormulaTable = game_globals::battle_gear_formula_table;  // u32[11]
constexpr u32 kGearFormulaCount = 11;
constexpr u32 kMissingGearFormula = 9;  // the table's entry 9 names no routine
constexpr u32 kGearHudAttackLevel = game_globals::battle_gear_hud_attack_level;
static_assert(kGearHudAttackLevel == kWork + __builtin_offsetof(BattleWork, gearHud) + 40);

constexpr u8 kEndOfWalk = 11;  // the target slot once the walk is over
constexpr u8 kMessageCounterAttack = 52;
constexpr u8 kMessageEtherFailed = 56;
constexpr u8 kMessageDispelled = 58;
constexpr u8 kResultFuelDamage = 10;
constexpr u8 kResultFuelRecovery = 11;

// The party characters with rules of their own here.
constexpr u8 kCharacterEtherChecked = 1;
constexpr u8 kCharacterWithAmmunition = 4;

// Game data offsets of the ammunition stocks, indexed by the item id.
constexpr u32 kFootAmmunition = 8838;
constexpr u32 kGearAmmunition = 8886;

// The target globals for slot n: its record, gear and attack level.
void set_target(u8 slot);
// The halving of a target's trait 0x0080 and the reflection of its trait 0x0020, for a code-0
// result of slot n; both resolvers use them alike.
void halve_or_raise_and_reflect(u8 n);
u8& foot_ammunition(u8 item);
u8& gear_ammunition(u8 item);
void spend(u8& stock);

}  // namespace battle::actions

extern "C" {
void qel_original_battle_resolve_action();
void battle_resolve_gear_action();
void battle_resolve_ether_check();

void battle_gear_formula0_deal_damage();
void battle_gear_formula1_inflict_status();
void battle_gear_formula2_clear_defense();
void battle_gear_formula3_heal_by_part_amount();
void battle_gear_formula4_heal_by_power();
void battle_gear_formula5_set_attack_level4();
void battle_gear_formula6_drain_fuel();
void battle_gear_formula7_restore_fuel();
void battle_gear_formula8_cure_statuses();
void battle_gear_formula10_heal_by_ether();
}
