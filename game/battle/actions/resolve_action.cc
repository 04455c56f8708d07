// One committed action on foot: its command, the ether check, the target walk with the
// counter-attacks and each result's after-effects, then the action's bookkeeping.
#include "battle/actions/actions.h"
#include "battle/combat/combat.h"
#include "battle/resolve/resolve.h"
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "runtime/runtime.h"

using namespace battle;
using namespace battle::actions;
using namespace battle::combat;

namespace {

constexpr u8 kCharacterForcedTarget = 3;
constexpr u8 kCounterCommand = 20;
constexpr u8 kDispelKind = 110;
constexpr u32 kLargestUseCount = 64999;
constexpr u16 kLargestTally = 65000;

// `flagsA` bits this step decides on.
constexpr u16 kCaptionName = 0x0001;
constexpr u16 kDispelChance = 0x0004;
constexpr u16 kGearScale = 0x0010;
constexpr u16 kWeaponStatus = 0x0800;
constexpr u16 kNotCountered = 0x2000;
constexpr u16 kCommandStatus = 0x4000;

// Status bits.
constexpr u16 kOutOfAction = 0x0002;             // status7C
constexpr u16 kCannotCounter = 0x2000 | 0x8000;  // status7C
constexpr u16 kForcedToTarget = 0x0020;          // status80
constexpr u16 kBlocksCounters = 0x1000;          // status80
constexpr u16 kCountersAllies = 0x2000;          // status80
constexpr u16 kCounterStance = 0x1000;           // status88 active

// Returns a reference into the work area, so assigning through damage() or result() changes the
// stored value for that slot.
u32& damage(u32 slot) { return work_area().damage[slot]; }
u8& result(u32 slot) { return work_area().resultCode[slot]; }
u32 record_address(u32 slot) { return address_of(&slot_combatant(slot)); }

// Slot number and record address must change together, because later steps read the attacker
// through either one.
void set_attacker(u8 slot) {
  at<u8>(kAttackerSlot) = slot;
  at<u32>(kAttackerRecord) = record_address(slot);
}

void run_formula(u8 formula) {
  // A formula past the table calls nothing: the target keeps its code.
  if (formula >= kFormulaCount) return;
  qel_icall_void__aa9e61f5(at<u32>(kFormulaTable + 4 * formula));
}

// Tells whether target n answers the current attack. Only a party slot can, and a party attacker
// is answered only while kCountersAllies is set. The roll comes after the status, flag and gear
// tests, so a target ruled out by those uses up no roll.
bool counters(u8 n) {
  const CommandDescriptor& cmd = command();
  const CharacterRecord& t = slot_combatant(n).pilot;
  const u8 as = attacker_slot();
  if (n >= kPartySlotCount) return false;
  if (t.status7C & kCannotCounter) return false;
  if (t.status80 & kBlocksCounters) return false;
  if ((t.status80 & kCountersAllies) == 0 && as < kPartySlotCount) return false;
  if ((t.status88.half.active & kCounterStance) == 0) return false;
  if (cmd.flagsA & (kCommandEther | kNotCountered)) return false;
  if (rides_gear(slot_combatant(as))) return false;
  const u32 threshold = t.characterId == 0 ? 60 : 50;
  return percent_roll() <= threshold && cmd.formula != 2;
}

// Swaps the two roles and gives n its counter command. With attacker 5 and target 1, slot 1
// becomes the attacker, slot 5 the target, and the command is partyCommands[1][20]. n indexes the
// party's commands, so counters() must have accepted it first.
void counter_attack(u8 n) {
  const u8 as = attacker_slot();
  const u32 attacker_record = at<u32>(kAttackerRecord);
  at<u8>(kAttackerSlot) = n;
  at<u32>(kAttackerRecord) = at<u32>(kTargetRecord);
  at<u8>(kTargetSlot) = as;
  at<u32>(kTargetRecord) = attacker_record;
  at<u32>(kCurrentCommand) = address_of(&work_area().partyCommands[n][kCounterCommand]);
  // The countering slot was not hit after all, so its own result and damage start afresh.
  result(n) = kResultUnrolled;
  damage(n) = 0;
  work_area().message = kMessageCounterAttack;
}

// The top six bits of words each clear one half of a status group, in pairs from the highest down:
// 0xC000 clears both halves of status84 and nothing else. The lower ten bits have no effect here.
void dispel(CharacterRecord& t, u16 words) {
  if (words & 0x8000) t.status84.half.active = 0;
  if (words & 0x4000) t.status84.half.permanent = 0;
  if (words & 0x2000) t.status88.half.active = 0;
  if (words & 0x1000) t.status88.half.permanent = 0;
  if (words & 0x0800) t.status8C.half.active = 0;
  if (words & 0x0400) t.status8C.half.permanent = 0;
}

// What follows a code-0 result for the target (steps in their order).
void after_a_hit(u8 n) {
  CharacterRecord& t = target().pilot;
  const u8 as = attacker_slot();
  const CommandDescriptor& cmd = command();
  if (damage(n) == t.hp && as < kPartySlotCount) {
    u16& tally = attacker().pilot.field3A;
    // The sum is made in 32 bits, so it cannot wrap before the comparison; the tally stops at
    // 65000.
    if (tally + 1u <= kLargestTally) ++tally;
  }
  // A hit lifts the block on counters, so the target may answer a later attack.
  t.status80 &= u16(~kBlocksCounters);
  if ((t.status80 & kCountersAllies) && percent_roll() <= 69) t.status80 &= u16(~kCountersAllies);
  if (is_ether(cmd)) {
    // A recovery code set here can still be turned round: visit() changes it back to damage when
    // flags36 also has 0x8000.
    if (t.flags36 & 0x4000) result(n) = kResultRecovery;
    if ((t.flags36 & 0x2000) && (cmd.attributes[2] & 0x0F) == 0) result(n) = kResultRecovery;
  }
  halve_or_raise_and_reflect(n);
  // A party attacker's hit on someone other than itself ends the out-of-action state and, for a
  // party target, puts back the saved seals.
  if (as < kPartySlotCount && n != as && (t.status7C & kOutOfAction)) {
    t.status7C &= u16(~kOutOfAction);
    // An enemy has no saved seal word: its seals stay as they are.
    if (n < kPartySlotCount) t.status7A = at<u16>(kSavedCommandSeals + 2 * n);
  }
}

// The flags are tried in order and the first one set wins: a command with both kWeaponStatus and
// kCommandStatus uses only the weapon branch, even when its roll fails.
void statuses_of_a_hit(u8 n) {
  const CommandDescriptor& cmd = command();
  if (cmd.flagsA & kWeaponStatus) {
    const CharacterEntry& weapon = attacker().pilot.entries[0];
    if (battle_resolve_status_roll(weapon.value2, weapon.value3, weapon.field0) != 0) {
      // The weapon entry only decides the roll; the status applied is the command's own group and
      // bits.
      battle_status_set_duration(n, cmd.statusGroup, cmd.statusBits, 5);
    }
  } else if (cmd.flagsA & kCommandStatus) {
    battle_formula2_inflict_status();
  } else if (cmd.flagsA & kDispelChance) {
    if (percent_roll() <= cmd.chance && cmd.statusGroup == kDispelKind) {
      // For this kind, statusBits choose which status halves to clear rather than a status to
      // give.
      dispel(target().pilot, cmd.statusBits);
      work_area().message = kMessageDispelled;
    }
  }
}

void visit(u8 n) {
  set_target(n);
  if (counters(n)) counter_attack(n);
  // A counter has exchanged the slots, so the target is read again; the formula and all later
  // steps then work on the original attacker.
  n = target_slot();
  run_formula(command().formula);
  if (result(n) == kResultDamage) after_a_hit(n);
  const CharacterRecord& t = target().pilot;
  // Once the damage covers this character's hp, the enemies lose the bit that makes force_target()
  // redirect them.
  if (t.characterId == kCharacterForcedTarget && damage(n) >= t.hp) {
    for (u32 s = kPartySlotCount; s < kSlotCount; ++s) {
      slot_combatant(s).pilot.status80 &= u16(~kForcedToTarget);
      qel_loop_poll();
    }
  }
  u8& code = result(n);
  // Damage and halved results become recovery, and recovery becomes damage. This must precede the
  // next two tests and the statuses, which go by the final code.
  if (t.flags36 & 0x8000) {
    if (code == kResultDamage || code == kResultHalved) {
      code = kResultRecovery;
    } else if (code == kResultRecovery) {
      code = kResultDamage;
    }
  }
  // A hit of 40 turned into recovery above therefore heals 80.
  if ((t.status84.half.permanent & 0x0080) && code == kResultRecovery) damage(n) *= 2;
  if ((t.status88.half.permanent & 0x0200) && code == kResultEtherDamage) damage(n) = 0;
  if (code == kResultDamage) statuses_of_a_hit(n);
  const CommandDescriptor& cmd = command();
  work_area().shownCommand = (cmd.flagsA & kCaptionName) ? cmd.name : work_area().commandIndex;
}

// Acts on masks 1 to 6, meaning some but not all of the lowest three slots. With character 3 in
// slot 2, mask 1 becomes 4; mask 7 and enemy targets stay as they are, as does the mask when that
// character is absent.
void force_target() {
  BattleWork& w = work_area();
  if ((attacker().pilot.status80 & kForcedToTarget) == 0) return;
  if (w.targetMask < 1 || w.targetMask > 6) return;
  for (u32 s = 0; s < kPartySlotCount; ++s) {
    if (slot_combatant(s).pilot.characterId == kCharacterForcedTarget) w.targetMask = u16(1u << s);
    qel_loop_poll();
  }
}

void spend_ammunition() {
  const CharacterRecord& a = attacker().pilot;
  if (a.characterId != kCharacterWithAmmunition || at<u8>(kAttackItemBroken) != 0) return;
  const u8 c = work_area().commandIndex;
  // Commands 0 to 3 use the first item, 6 the fourth, and 7 to 19 both; 4 and 5 use neither.
  const bool first = c <= 3 || (c >= 7 && c <= 19);
  const bool fourth = c == 6 || (c >= 7 && c <= 19);
  if (first) spend(foot_ammunition(a.entryItems[0]));
  if (fourth) spend(foot_ammunition(a.entryItems[3]));
}

void count_use() {
  const u8 c = work_area().commandIndex;
  if (attacker_slot() >= kPartySlotCount || c > 6) return;
  CharacterRecord& a = attacker().pilot;
  // A count of 100 with gains 2 and 1 becomes 103. battle_commit_action compares the counts before
  // and after the action to double the gain, giving 106.
  if (a.useCounts[c] <= kLargestUseCount)
    a.useCounts[c] = u16(a.useCounts[c] + a.useGain + a.fieldA1);
}

}  // namespace

namespace battle::actions {

// Sets the addresses only; kTargetSlot must already hold the same slot, as it does in the walk.
void set_target(u8 slot) {
  Combatant& c = slot_combatant(slot);
  at<u32>(kTargetRecord) = address_of(&c);
  at<u32>(kTargetGear) = address_of(&c.gear);
  at<u32>(kTargetAttackLevel) = address_of(&c.field148);
}

void halve_or_raise_and_reflect(u8 n) {
  const CharacterRecord& t = target().pilot;
  if (t.flags32 & 0x0080) {
    const u32 threshold = t.characterId == 0 ? 80 : 60;
    const u32 d = damage(n);
    // Integer halves: 101 becomes 50 or 151.
    damage(n) = percent_roll() < threshold ? d / 2 : d + d / 2;
  }
  // Runs after the change above, so the attacker takes the adjusted amount, while the target keeps
  // its own damage.
  if (t.flags32 & 0x0020) {
    const u8 as = attacker_slot();
    result(as) = kResultDamage;
    damage(as) = damage(n);
  }
}

u8& foot_ammunition(u8 item) { return at<u8>(mode::game_data_field(kFootAmmunition + item)); }
u8& gear_ammunition(u8 item) { return at<u8>(mode::game_data_field(kGearAmmunition + item)); }
void spend(u8& stock) {
  if (stock != 0) --stock;
}

}  // namespace battle::actions

extern "C" {

// With ether 40 and accuracy 50, a roll of 89 passes and 90 fails. Failure only sets the message
// and the flag; the caller carries on to the walk either way.
void battle_resolve_ether_check() {
  const u32 chance = u32(attacker().pilot.ether) + command().accuracy;
  if (percent_roll() >= chance) {
    work_area().message = kMessageEtherFailed;
    at<u8>(kEtherCheckFailed) = 1;
  }
}

// Clears old results, then sets the attacker before the command, since the command table depends
// on the slot. Gear riders and gear-scale commands go to the gear resolver and return early; the
// rest walk the target mask.
void qel_original_battle_resolve_action() {
  battle_clear_damage_and_results();
  at<u8>(kResolveStatus) = 0;
  at<u8>(kAttackItemBroken) = 0;
  BattleWork& w = work_area();
  const u8 first = w.attackerIndex;
  set_attacker(first);
  at<u32>(kAttackerGear) = address_of(&slot_combatant(first).gear);
  if (rides_gear(slot_combatant(first))) {
    battle_resolve_gear_action();
    battle_enable_deathblow_commands(attacker_slot());
    return;
  }
  const u8 c = w.commandIndex;
  at<u32>(kCurrentCommand) =
      address_of(first < kPartySlotCount ? &w.partyCommands[first][c] : &w.enemyCommands[c]);
  battle_seal_deathblow_commands(first, 1);
  if (command().flagsA & kGearScale) {
    battle_resolve_gear_action();
    battle_enable_deathblow_commands(attacker_slot());
    battle_add_to_party_damage_totals();
    return;
  }
  // The check only ever writes 1, so the flag has to be cleared beforehand.
  at<u8>(kEtherCheckFailed) = 0;
  CharacterRecord& a = attacker().pilot;
  if (is_ether(command()) && a.characterId == kCharacterEtherChecked) battle_resolve_ether_check();
  if (a.characterId == kCharacterWithAmmunition && (c == 4 || c == 5)) {
    // Command 4 takes its value from entry 1 and command 5 from entry 2, written before the walk
    // because the hit steps read attributes[2].
    command().attributes[2] = a.entries[c - 3].value4;
  }
  // Must come before the walk, which reads the mask this may rewrite.
  force_target();

  at<u8>(kTargetSlot) = 0;
  u16 bit = 1;
  while (target_slot() < kEndOfWalk) {
    if (w.targetMask & bit) visit(target_slot());
    at<u8>(kTargetSlot) = u8(target_slot() + 1);
    bit = u16(bit << 1);
    qel_loop_poll();
  }

  const CommandDescriptor& cmd = command();
  for (u32 i = 0; i < 4; ++i) w.commandAttributes[i] = cmd.attributes[i];
  w.commandIndexCopy = c;
  // Only the copy is changed. When its low six bits are empty, the top bits of the attacker's
  // status8C fill in: 0x3000 gives 3.
  if ((w.commandAttributes[2] & 0x3F) == 0) {
    w.commandAttributes[2] = u8(w.commandAttributes[2] | (either(attacker().pilot.status8C) >> 12));
  }
  battle_enable_deathblow_commands(attacker_slot());
  spend_ammunition();
  count_use();
  battle_add_to_party_damage_totals();
}

}  // extern "C"
