// An action made in a gear, or with a gear-scale command: the gear command lists, the walk over
// the targets through the gear formula table, the pilot's attack level and combo tally, the
// gear ammunition; and the gear formulas, the damage formula in full.
#include "battle/actions/actions.h"
#include "battle/combat/combat.h"
#include "dispatch/dispatchers.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace battle;
using namespace battle::actions;
using namespace battle::combat;

namespace {

constexpr u16 kWeaponStatus = 0x0800;
constexpr u16 kCommandStatus = 0x4000;
constexpr u16 kCountersAllies = 0x2000;  // a pilot's status80
constexpr u32 kCommandBytes = sizeof(CommandDescriptor);

u32& damage(u32 slot) { return work_area().damage[slot]; }
u8& result(u32 slot) { return work_area().resultCode[slot]; }
// The pointer read here is set by battle_resolve_gear_action before the walk, so neither level
// accessor may run earlier. The cap is the byte right after the level.
u8& attacker_level() { return at<u8>(at<u32>(kAttackerAttackLevel)); }
u8& attacker_level_cap() { return at<u8>(at<u32>(kAttackerAttackLevel) + 1); }
u16 gear_steps(const GearRecord& g) { return g.status80 | g.status82; }

// The table holds eleven entries, so a larger number must not index it. A skipped formula leaves
// the slot's result code and damage as they were, and visit still goes on to its after-effects.
void run_gear_formula(u8 formula) {
  if (formula >= kGearFormulaCount || formula == kMissingGearFormula) return;
  qel_icall_void__aa9e61f5(at<u32>(kGearFormulaTable + 4 * formula));
}

// The pilot's attack level and combo tally after a basic step or a combo step of the gear.
void raise_attack_level(u8 c) {
  // A basic step adds one level and puts the old value back if that passes the cap: at level 3
  // with cap 3, the 4 is undone.
  if (c <= 2) {
    u8& level = attacker_level();
    const u8 old = level;
    level = u8(level + 1);
    if (level > attacker_level_cap()) level = old;
  } else if (c <= 11) {
    // Commands 3 to 5 cost one level, 6 to 8 two, 9 to 11 three. The level is computed from the
    // HUD's copy, so a second target in the same action does not lower it again unless that copy
    // changes, while the tally grows with each target visited. Command 8 takes 2 levels and adds 4
    // to the tally, command 7 adds only 2.
    const u8 steps = u8(c / 3);
    attacker_level() = u8(at<u8>(kGearHudAttackLevel) - steps);
    u8& tally = attacker().pilot.field54;
    tally = u8(tally + steps + (c % 3 == 2 ? steps : 0));
  }
}

// Resolves one target slot: the formula writes the slot's result and damage, then the status roll
// and the after-effects adjust them. The formula must come first because what follows branches on
// the result code.
void visit(u8 n) {
  set_target(n);
  Combatant& t = target();
  const u8 c = work_area().commandIndex;
  if (!rides_gear(t)) {
    // The on-foot variant of a basic step lies further on in the list, and stays chosen.
    const u32 on = (c >= 12 && c <= 14) ? 3 : (c <= 2 ? 15 : 0);
    // Index 1 moves on by 15 and index 13 by 3, both reaching entry 16. Only the pointer moves:
    // commandIndex stays, so the attack level and the ammunition still follow the command first
    // chosen.
    at<u32>(kCurrentCommand) = at<u32>(kCurrentCommand) + on * kCommandBytes;
  }
  const CommandDescriptor& cmd = command();
  run_gear_formula(cmd.formula);
  // Halved, missed and recovery results get no status roll. When a command carries both bits, the
  // weapon roll is the one made.
  if (result(n) == kResultDamage) {
    if (cmd.flagsA & kWeaponStatus) {
      battle_resolve_gear_status_roll(1);
    } else if (cmd.flagsA & kCommandStatus) {
      battle_resolve_gear_status_roll(0);
    }
  }
  work_area().shownCommand = command().name;
  if (attacker_slot() < kPartySlotCount) raise_attack_level(c);
  CharacterRecord& p = t.pilot;
  // The percentage is drawn last, only for a damaged pilot with the bit set. Moving it forward
  // would use up random numbers on other hits and change later rolls.
  if (result(n) == kResultDamage && (p.status80 & kCountersAllies) && percent_roll() <= 79) {
    p.status80 &= u16(~kCountersAllies);
    t.gear.status7C &= u16(~0x1000);
  }
  // Here and in the ether check below only the amount is zeroed. The result code stays, so the hit
  // still counts as fuel or ether damage.
  if (result(n) == kResultFuelDamage && (t.gear.field7E & 0x0080)) damage(n) = 0;
  if (result(n) == kResultDamage) halve_or_raise_and_reflect(n);
  if ((p.status88.half.permanent & 0x0200) && result(n) == kResultEtherDamage) damage(n) = 0;
  // The pilot's bit 0x0020 is rewritten for each visited target, and is cleared as soon as the
  // gear's bit 0x0200 is gone.
  p.status84.half.active =
      u16((p.status84.half.active & ~0x0020) | ((t.gear.status80 & 0x0200) ? 0x0020 : 0));
}

// Charged once per action, however many targets were hit. Commands 3 to 14 draw on the stocks of
// parts 0 and 3 together, 0 and 15 on part 0 alone, 2 and 17 on part 3 alone, and 1 and 16 on
// neither.
void spend_gear_ammunition() {
  const Combatant& a = attacker();
  if (a.pilot.characterId != kCharacterWithAmmunition) return;
  const u8 c = work_area().commandIndex;
  const bool first = c == 0 || c == 15 || (c >= 3 && c <= 14);
  const bool fourth = c == 2 || c == 17 || (c >= 3 && c <= 14);
  if (first) spend(gear_ammunition(a.gear.partItems[0]));
  if (fourth) spend(gear_ammunition(a.gear.partItems[3]));
}

// The hit kind of the gear damage formula, drawing as its rules say.
u8 roll_gear_hit(const CommandDescriptor& cmd) {
  const Combatant& a = attacker();
  const Combatant& t = target();
  const GearRecord& ag = attacker_gear();
  const GearRecord& tg = target_gear();
  const u16 flags = cmd.flagsA;
  // The order of these tests is the rule: a certain miss beats a certain hit, and a certain hit
  // beats the empty-stock misses further down. None of these early returns draws a random number.
  if (flags & kCommandAlwaysMisses) return kHitMissed;
  if ((flags & kCommandBlockedByGuard) && (t.pilot.flags34 & 0x0008)) return kHitMissed;
  const u16 marks = either(t.pilot.status84);
  if (marks & 0x0100) return kHitMissed;
  if ((t.pilot.status7C & 0x2000) || (flags & kCommandAlwaysHits) || (t.pilot.status80 & 0x1000)) {
    return kHitFull;
  }
  s16 accuracy = a.pilot.field5E;
  if (gear_ammunition(ag.partItems[0]) == 0) accuracy = s16(accuracy + ag.hitBonus);
  s16 evasion = t.pilot.field5F;
  if (tg.hitBonus != 0) evasion = s16(evasion + tg.hitBonus / 2);
  if (a.pilot.characterId == kCharacterWithAmmunition) {
    if ((cmd.itemKinds & 0x80) && gear_ammunition(ag.partItems[0]) == 0) return kHitMissed;
    if ((cmd.itemKinds & 0x20) && gear_ammunition(ag.partItems[3]) == 0) return kHitMissed;
  }
  if (gear_steps(ag) & 0x0800) accuracy = s16(accuracy + accuracy / 2);
  s32 bonus = 0;
  if (rides_gear(t)) {
    if (gear_steps(tg) & 0x0400) evasion = s16(evasion + evasion / 2);
    if (tg.status7C & 0x0C00) return kHitFull;
    if (tg.status7C & 0x0010) bonus = 30;
  } else {
    // Against a target on foot the halving follows the attacker's own increase: an accuracy of 51
    // becomes 76, then 38.
    accuracy = s16(accuracy / 2);
    if (marks & 0x0800) evasion = s16(evasion + evasion / 2);
  }
  // Such a target is never missed from here on, and the rating plays no part: a roll up to 94
  // halves the hit, a higher one lands in full.
  if (t.battleFlags & 0x01) return percent_roll() <= 94 ? kHitHalved : kHitFull;
  const s32 rating = s32(accuracy) - s32(evasion) + cmd.hitBonus;
  const s16 d = s16(s32(percent_roll()) - rating);
  if (marks & 0x0020) return d <= 49 ? kHitFull : kHitMissed;
  if (marks & 0x0040) return d <= 49 ? kHitFull : kHitHalved;
  // The threshold is normally 85, falls to 25 when the attacking gear has status 0x0010, and gains
  // 30 when the target's gear has it. With a rating of 10 and a threshold of 85, a first roll of
  // 95 or more misses. A second, separate roll then decides between full (below 95) and halved.
  const s32 threshold = 25 + bonus + ((ag.status7C & 0x0010) ? 0 : 60);
  if (d >= threshold) return kHitMissed;
  return s32(percent_roll()) - rating < threshold ? kHitFull : kHitHalved;
}

// The frame factor counts in quarters and applies to ether commands only; 4 leaves the attack
// unchanged. An attack of 100 with factor 6 gives 150, and step 0x0040 adds half as much again for
// 225. The sum is cut to 16 bits on return.
u16 gear_attack(const CommandDescriptor& cmd) {
  u16 attack = static_cast<u16>(battle_resolve_attack_value());
  if (!is_ether(cmd)) return attack;
  const GearRecord& ag = attacker_gear();
  const u32 f = (ag.frameFactor == 0 || (ag.status7C & 0x0001)) ? 4 : ag.frameFactor;
  const u32 scaled = u32(attack) * f;
  u32 v = scaled / 4;
  if (gear_steps(ag) & 0x0040) v += scaled / 8;
  return u16(v);
}

u16 gear_defense(const CommandDescriptor& cmd) {
  u16 defense = static_cast<u16>(battle_resolve_defense_value());
  const GearRecord& tg = target_gear();
  // The gear's defense field is a percentage taken away, so it must not exceed 100: at 30, a
  // defence of 200 counts as 140. For ether commands it reduces the armor instead, which is added
  // only when the target rides a gear.
  const s32 kept = 100 - s32(tg.defense);
  if (!is_ether(cmd)) {
    if (tg.defense != 0) defense = u16(kept * s32(defense) / 100);
    return defense;
  }
  u16 armor = tg.armor;
  if (tg.defense != 0 && armor != 0) armor = u16(kept * s32(armor) / 100);
  if (rides_gear(target())) defense = u16(defense + armor);
  if (gear_steps(tg) & 0x0020) defense = u16(defense + defense / 2);
  return defense;
}

// The marks of the command's element byte, and their weakening of the values.
void gear_marks(const CommandDescriptor& cmd, u16& attack, u16& defense) {
  // This runs whatever the hit roll gave, so even a miss leaves marks and drains. Element bit 0x10
  // marks the target and the mark is spent at once on this hit's defence; bit 0x20 leaves a mark
  // that weakens the target when it later attacks. The matching status82 bit blocks each mark.
  CharacterRecord& t = target().pilot;
  CharacterRecord& a = attacker().pilot;
  const u8 as = attacker_slot();
  if (cmd.attributes[2] & 0x10) {
    if ((t.status82 & 0x0040) == 0) t.status80 |= 0x0040;
    const u16 drains = either(attacker_gear().status84);
    // The gain goes into the attacker's own slot. With both drain bits set, the HP recovery
    // overwrites the ether one. Dividing first drops the remainder: a maxEp of 95 gives 18.
    if (drains & 0x4000) result(as) = kResultEtherRecovery, damage(as) = 2u * (a.maxEp / 10u);
    if (drains & 0x1000)
      result(as) = kResultRecovery, damage(as) = 2u * (attacker_gear().maxHp / 10u);
  }
  if ((cmd.attributes[2] & 0x20) && (t.status82 & 0x0080) == 0) t.status80 |= 0x0080;
  if (t.status80 & 0x0040) {
    defense = u16(defense - defense / 4);
    t.status80 &= u16(~0x0040);
  }
  if (a.status80 & 0x0080) {
    attack = u16(attack - attack / 4);
    a.status80 &= u16(~0x0080);
  }
}

// Only the highest set element bit counts, and it picks the resistance of the same position from
// the top. Resistance is in twentieths: 5 turns 200 into 150, and 20 or more leaves nothing.
s32 resisted(const CommandDescriptor& cmd, s32 amount) {
  for (u32 i = 0; i < 16; ++i) {
    if ((cmd.elements & (0x8000u >> i)) == 0) {
      qel_loop_poll();
      continue;
    }
    const u8 v = target_gear().resistances[i];
    if (v >= 20) return 0;
    return v == 0 ? amount : amount * s32(20 - v) / 20;
  }
  return amount;
}

}  // namespace

extern "C" {

void battle_resolve_gear_action() {
  BattleWork& w = work_area();
  const u8 as = attacker_slot();
  const u8 c = w.commandIndex;
  at<u32>(kCurrentCommand) =
      address_of(as < kPartySlotCount ? &w.gearCommands[w.attackerIndex][c] : &w.enemyCommands[c]);
  battle_seal_deathblow_commands(as, 1);
  at<u32>(kAttackerAttackLevel) = address_of(&attacker().field148);
  // Cleared for each action, because a non-zero value left from an earlier one would cut this
  // action's ether damage to a third.
  at<u8>(kEtherCheckFailed) = 0;
  if (is_ether(command()) && attacker().pilot.characterId == kCharacterEtherChecked) {
    battle_resolve_ether_check();
  }
  const u8 gear = attacker().pilot.gearId;
  // This writes into the command list entry itself, and has to precede the walk because gear_marks
  // reads the byte for each target.
  if ((gear == 5 || gear == 13) && c == 1)
    command().attributes[2] = attacker_gear().entries[1].valueE;

  at<u8>(kTargetSlot) = 0;
  // Bit n of the mask stands for slot n. The slot lives in a global because the formulas take no
  // arguments and read it to find their target.
  u16 bit = 1;
  while (target_slot() < kEndOfWalk) {
    if (target_slot() != 0) qel_loop_poll();
    if (w.targetMask & bit) visit(target_slot());
    at<u8>(kTargetSlot) = u8(target_slot() + 1);
    bit = u16(bit << 1);
  }

  // Spending waits until the walk is over, since the hit roll tests the stocks for every target:
  // taking the last round earlier would turn its own shot into a miss.
  spend_gear_ammunition();
  const CommandDescriptor& cmd = command();
  for (u32 i = 0; i < 4; ++i) w.commandAttributes[i] = cmd.attributes[i];
  w.commandIndexCopy = c;
  // An action without an element takes one from the top four bits of the pilot's and gear's status
  // words: 0x2000 becomes 0x02. Only the work area's copy changes, not the command list.
  if ((w.commandAttributes[2] & 0x3F) == 0) {
    const u16 element =
        attacker().pilot.status88.half.permanent | attacker_gear().status84.half.active;
    w.commandAttributes[2] = u8(w.commandAttributes[2] | (element >> 12));
  }
}

void battle_gear_formula0_deal_damage() {
  const CommandDescriptor& cmd = command();
  const u8 n = target_slot();
  const bool ether = is_ether(cmd);
  u8 hit = roll_gear_hit(cmd);
  u16 attack = gear_attack(cmd);
  u16 defense = gear_defense(cmd);
  // The hit kind is passed by address too. roll_gear_hit never returns the absorbed kind, so the
  // case for it below can only come from this call.
  battle_resolve_adjust_for_elements(address_of(&attack), address_of(&defense), address_of(&hit));
  attack = tenth_steps(attack, u8(gear_steps(attacker_gear())), kAttackSteps);
  defense = tenth_steps(defense, u8(gear_steps(target_gear())), kDefenceSteps);
  gear_marks(cmd, attack, defense);

  // With attack 100 and defence 60, an ether command starts from 500 - 240 = 260 and any other
  // from 400 - 180 = 220.
  const s32 m = ether ? 5 : 4, k = ether ? 4 : 3;
  s32 amount = defense != 0 ? m * s32(attack) - k * s32(defense) : m * s32(attack);
  if (cmd.amountKind < 2)
    amount = amount * s32((cmd.flagsA & kCommandFullPower) ? 20 : cmd.power) / 20;
  // The random spread grows with the amount: 150 gains 0 to 11, while 1 to 14 gain 0 to 2. An
  // amount below 1 becomes zero without a draw.
  if (amount < 1) {
    amount = 0;
  } else if (amount >= 15) {
    amount += qel_mips_rem(libc_rand(), amount / 15 + 2);
  } else {
    amount += s32(static_cast<u32>(libc_rand()) % 3);
  }
  amount = resisted(cmd, amount);
  switch (hit) {
    case kHitFull:
      result(n) = kResultDamage;
      break;
    case kHitHalved: {
      result(n) = kResultHalved;
      const u8 guard = target_gear().guard;
      // Guard counts up to 9: without guard half the amount remains, with guard 4 an amount of 200
      // becomes 60, and from 9 on a twentieth is left.
      if (amount != 0) amount = amount * (10 - s32(guard < 9 ? guard : 9)) / 20;
      break;
    }
    case kHitMissed:
      result(n) = kResultMissed;
      amount = 0;
      break;
    case kHitAbsorbed:
      result(n) = kResultRecovery;
      break;
    default:
      break;
  }
  if (at<u8>(kEtherCheckFailed) != 0 && ether) amount /= 3;
  damage(n) = amount < 1 ? 0 : (amount > s32(kLargestAmount) ? kLargestAmount : u32(amount));
}

void battle_gear_formula1_inflict_status() {
  if (battle_resolve_gear_status_roll(0) == 0) result(target_slot()) = kResultFailed;
}

// Zeroes the percentage that gear_defense takes off, so the target's defence and armor count in
// full afterwards.
void battle_gear_formula2_clear_defense() { target_gear().defense = 0; }

void battle_gear_formula3_heal_by_part_amount() {
  const GearRecord& g = target_gear();
  result(target_slot()) = kResultRecovery;
  // Tenths of the target's maximum: 5000 HP with a field of 3 restores 1500. Multiplying first
  // keeps the precision.
  damage(target_slot()) = g.maxHp * g.field4F / 10u;
}

void battle_gear_formula4_heal_by_power() {
  result(target_slot()) = kResultRecovery;
  damage(target_slot()) = target_gear().maxHp * command().power / 20u;
}

// No result code or damage is written here, so the slot keeps what it held before.
void battle_gear_formula5_set_attack_level4() {
  at<u8>(at<u32>(kTargetAttackLevel)) = 4;
  target().statusTimers[6] = 3;
}

void battle_gear_formula6_drain_fuel() {
  result(target_slot()) = kResultFuelDamage;
  // Power is in twentieths of the maximum, not of the fuel left: power 10 on 3000 gives 1500.
  // visit may still zero it afterwards.
  damage(target_slot()) = u32(command().power) * target_gear().maxFuel / 20u;
}

void battle_gear_formula7_restore_fuel() {
  result(target_slot()) = kResultFuelRecovery;
  damage(target_slot()) = u32(command().power) * target_gear().maxFuel / 20u;
}

void battle_gear_formula8_cure_statuses() {
  // The mask clears bits 0x07F4, among them the 0x0010 that shifts the hit threshold, and keeps
  // 0x0800 and 0x0001.
  target_gear().status7C &= 0xF80B;
  target().pilot.status7A &= u16(~0x0020);
}

void battle_gear_formula10_heal_by_ether() {
  result(target_slot()) = kResultRecovery;
  // The attacking pilot's ether is multiplied, not scaled down: power 20 with ether 50 heals 1000.
  // The cap used by the damage formula is not applied here.
  damage(target_slot()) = u32(command().power) * attacker().pilot.ether;
}

}  // extern "C"
