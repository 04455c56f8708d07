// The eight battle formulas: what one command does to one target, left as an amount and a
// result code per slot (and, for some, as statuses, marks and maxima changed in place). The
// resolution reaches them through the formula table's dispatch rows.
#include "battle/combat/combat.h"
#include "battle/turn/turn.h"
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace battle;
using namespace battle::combat;

namespace {

constexpr u8 kCharacterWithAmmunition = 4;
constexpr u8 kCharacterWithDeathblows = 2;
constexpr u32 kAmmunitionBase = 8838;  // game data + item id: the stock of that ammunition
constexpr u16 kImmuneToEther = 0x4000, kImmuneToPhysical = 0x8000;
constexpr u16 kGuardsAgainstFlagged = 0x0008;
constexpr u16 kDefenceMark = 0x0040, kAttackMark = 0x0080;
// Indices into the pilot's status words. Group 7 holds the bit that opens the deathblow commands,
// which ties this list to the order of steps in formula 6.
constexpr u8 kClearedOnRevival[] = {1, 3, 5, 7, 9};  // status groups

u32& damage(u32 slot) { return work_area().damage[slot]; }
u8& result(u32 slot) { return work_area().resultCode[slot]; }
u8 ammunition(u8 item) { return at<u8>(mode::game_data_field(kAmmunitionBase + item)); }
s32 clamp_amount(s32 v) { return v < 1 ? 0 : (v > s32(kLargestAmount) ? kLargestAmount : v); }

// The hit outcome of the damage formula, drawing as its rules say.
u8 roll_hit(const CommandDescriptor& cmd, const Combatant& a, const Combatant& t) {
  // The first rule that applies wins, so the order is part of the rules: status 0x0100 makes even
  // a command that always hits miss. The early returns also decide how many random numbers are
  // drawn.
  const u16 flags = cmd.flagsA;
  if ((flags & kCommandMissesGears) && rides_gear(t)) return kHitMissed;
  if (a.pilot.characterId == kCharacterWithAmmunition) {
    const bool first = (cmd.itemKinds & 0x80) && ammunition(a.pilot.entryItems[0]) == 0;
    const bool fourth = (cmd.itemKinds & 0x10) && ammunition(a.pilot.entryItems[3]) == 0;
    if (first || fourth) {
      at<u8>(kAttackItemBroken) = 1;
      return kHitMissed;
    }
  }
  if ((flags & kCommandBlockedByGuard) &&
      ((t.pilot.protectionFlags & kGuardsAgainstFlagged) || rides_gear(t))) {
    return kHitMissed;
  }
  if (flags & kCommandAlwaysMisses) return kHitMissed;
  const u16 s = either(t.pilot.status84);
  if (s & 0x0100) return kHitMissed;
  if (t.pilot.status7C & 0x2000) return kHitFull;
  if (flags & kCommandAlwaysHits) return kHitFull;
  if (t.pilot.status80 & 0x1000) return kHitFull;
  if (flags & kCommandHitsWithoutRoll) return kHitUnrolled;
  // A defending target is hit at half strength on 95 draws of 100 and in full on the rest,
  // whatever the hit and evasion rates are.
  if (t.battleFlags & kDefendingFlag) return percent_roll() < 95 ? kHitHalved : kHitFull;

  const s32 rating = s32(a.pilot.hitRate) - s32(t.pilot.evasionRate) + cmd.hitBonus;
  // A rating of 10 turns the even chance into 60 in 100, as draws 0 to 59 pass.
  if (s & 0x0020) return s32(percent_roll()) - rating < 50 ? kHitFull : kHitMissed;
  if (s & 0x0040) return s32(percent_roll()) - rating < 50 ? kHitFull : kHitHalved;
  s32 shift = 0;
  if (s & 0x0800) shift -= 50;
  if (a.pilot.status7C & 0x0400) shift -= 50;
  if (either(a.pilot.status84) & 0x1000) shift += 30;
  // Two separate draws: the first decides a miss, the second full or halved. With rating and shift
  // 0, 10 in 100 miss, and 85 in 100 of the others hit in full. The rating and the shift move both
  // limits.
  if (s32(percent_roll()) - rating >= shift + 90) return kHitMissed;
  return s32(percent_roll()) - rating < shift + 85 ? kHitFull : kHitHalved;
}

// The chance of formulas 3 and 4 by the command's source.
u32 source_chance(const CommandDescriptor& cmd, const Combatant& a) {
  // Callers fail when the chance is below the draw, so an equal draw succeeds: a chance of 30
  // passes on draws 0 to 30, and the 0 given for other sources still passes on a draw of 0.
  if (cmd.chanceSource == 0) return a.pilot.effectRate;
  if (cmd.chanceSource == 1) return cmd.chance;
  return 0;
}

}  // namespace

extern "C" {

void battle_formula0_deal_damage() {
  const CommandDescriptor& cmd = command();
  Combatant& a = attacker();
  Combatant& t = target();
  const u8 as = attacker_slot(), ts = target_slot();
  const bool ether = is_ether(cmd);
  // An immune target leaves before any draw and before marks are used up; its amount is not
  // written here.
  if (t.pilot.protectionFlags & (ether ? kImmuneToEther : kImmuneToPhysical)) {
    result(ts) = kResultDamage;
    return;
  }
  u8 hit = roll_hit(cmd, a, t);
  u16 attack = static_cast<u16>(battle_resolve_attack_value());
  u16 defense = static_cast<u16>(battle_resolve_defense_value());
  // The steps compound: an attack of 100 with bits 0x08 and 0x02 becomes 120, then 132. Only the
  // low byte of the status word takes part.
  attack = tenth_steps(attack, static_cast<u8>(either(a.pilot.status88)), kAttackSteps);
  defense = tenth_steps(defense, static_cast<u8>(either(t.pilot.status88)), kDefenceSteps);

  // This runs whatever the hit outcome. The defence mark set here is used up just below, so it
  // already weakens the target against this same blow.
  if (cmd.attributes[2] & 0x10) {
    if ((t.pilot.status82 & kDefenceMark) == 0) t.pilot.status80 |= kDefenceMark;
    const u16 drains = either(a.pilot.status8C);
    // Dividing first drops the remainder: a maximum of 95 gives 9 * 2 = 18. When both bits are
    // set, the HP recovery replaces the EP recovery, as they share one slot.
    if (drains & 0x4000) result(as) = kResultEtherRecovery, damage(as) = a.pilot.maxEp / 10 * 2;
    if (drains & 0x1000) result(as) = kResultRecovery, damage(as) = a.pilot.maxHp / 10 * 2;
  }
  // This mark waits on the target until it attacks through this formula itself, when it costs a
  // quarter of its attack value.
  if ((cmd.attributes[2] & 0x20) && (t.pilot.status82 & kAttackMark) == 0) {
    t.pilot.status80 |= kAttackMark;
  }
  if (t.pilot.status80 & kDefenceMark) {
    defense = u16(defense - defense / 4);
    t.pilot.status80 &= u16(~kDefenceMark);
  }
  if (a.pilot.status80 & kAttackMark) {
    attack = u16(attack - attack / 4);
    a.pilot.status80 &= u16(~kAttackMark);
  }
  // Passed by address, all three may change. An absorbed hit can come only from here, since
  // roll_hit does not return it.
  battle_resolve_adjust_for_elements(address_of(&attack), address_of(&defense), address_of(&hit));

  // Attack 50 against defence 40 gives 200 - 120 = 80, or 250 - 160 = 90 for ether. Power 20 is
  // the full amount, so power 10 turns 80 into 40.
  s32 v = ether ? 5 * s32(attack) - 4 * s32(defense) : 4 * s32(attack) - 3 * s32(defense);
  if (cmd.amountKind < 2) v = v * s32((cmd.flagsA & kCommandFullPower) ? 20 : cmd.power) / 20;
  // The spread grows with the amount: 1 to 9 gain 0 or 1, while 80 gains a remainder of 10, that
  // is 0 to 9.
  if (v < 1) {
    v = 0;
  } else if (v <= 9) {
    v += s32(static_cast<u32>(libc_rand()) % 2);
  } else {
    v += qel_mips_rem(libc_rand(), v / 10 + 2);
  }
  switch (hit) {
    case kHitFull:
      result(ts) = kResultDamage;
      // A full hit deals at least 1 at this point, but a halved one may come to 0.
      if (v < 1) v = 1;
      break;
    case kHitHalved:
      result(ts) = kResultHalved;
      v /= 2;
      break;
    case kHitMissed:
      result(ts) = kResultMissed;
      v = 0;
      break;
    case kHitAbsorbed:
      result(ts) = kResultRecovery;
      break;
    case kHitUnrolled:
      result(ts) = kResultUnrolled;
      break;
    default:
      break;
  }
  // This comes after the minimum of a full hit, so an ether amount of 1 or 2 ends as 0.
  if (at<u8>(kEtherCheckFailed) != 0 && ether) v /= 3;
  damage(ts) = u32(clamp_amount(v));
}

void battle_formula1_heal_by_ether() {
  const CommandDescriptor& cmd = command();
  const Combatant& a = attacker();
  const Combatant& t = target();
  // Every step is cut to a signed 16-bit value, so power times ether, doubled or not, has to stay
  // within 32767. Power 20 and ether 200 give 4000, doubled 8000, and 5600 after the seven tenths.
  s16 w = static_cast<s16>(cmd.power * a.pilot.ether);
  if (a.pilot.status88.half.permanent & 0x2000) w = static_cast<s16>(w << 1);
  const u16 f = t.pilot.status8C.half.active | (t.pilot.status8C.half.permanent & 0xFF00);
  if (f & 0x0100) w = static_cast<s16>(w * 7 / 10);
  if (f & 0x0200) w = static_cast<s16>(w * 13 / 10);
  const u8 ts = target_slot();
  result(ts) = kResultRecovery;
  // A target in a gear still gets the recovery result, with an amount of 0.
  damage(ts) = rides_gear(t) ? 0 : static_cast<u32>(static_cast<s32>(w));
}

void battle_formula2_inflict_status() {
  const CommandDescriptor& cmd = command();
  const u32 ok = battle_resolve_status_roll(cmd.chance, cmd.statusGroup, cmd.statusBits);
  const u8 ts = target_slot();
  // The timer is set whatever the roll gave. With a fixed duration the function returns before a
  // failed roll could be put into the result.
  if (cmd.flagsA & kCommandFixedDuration) {
    battle_status_set_duration(ts, cmd.statusGroup, cmd.statusBits, 5);
    return;
  }
  battle_status_set_duration(ts, cmd.statusGroup, cmd.statusBits, cmd.power);
  if (ok == 0) result(ts) = kResultFailed;
}

void battle_formula3_drain_hp_or_ep() {
  const CommandDescriptor& cmd = command();
  const Combatant& a = attacker();
  const Combatant& t = target();
  const u8 as = attacker_slot(), ts = target_slot();
  if (source_chance(cmd, a) < percent_roll()) {
    result(ts) = kResultFailed;
    return;
  }
  // The amount kind is the index here: even kinds take the attacker's maximum, odd ones the
  // target's. A maximum of 300 with power 5 gives 75.
  const u32 bases[] = {a.pilot.maxHp, t.pilot.maxHp, a.pilot.maxEp, t.pilot.maxEp};
  const u8 k = cmd.amountKind;
  u16 amount;
  if (k <= 3) {
    amount = static_cast<u16>(bases[k] * cmd.power / 20);
  } else if (k == 5) {
    // Kind 5 takes all but one of the target's HP; kinds 4 and above 5 write neither result nor
    // amount.
    amount = static_cast<u16>(t.pilot.hp - 1);
  } else {
    return;
  }
  const bool ether = k == 2 || k == 3;
  if (ether && (either(t.pilot.status88) & 0x0200)) {
    result(ts) = kResultFailed;
    return;
  }
  result(as) = ether ? kResultEtherRecovery : kResultRecovery;
  result(ts) = ether ? kResultEtherDamage : kResultDamage;
  // Both sides get the same amount, with no check here against what the target has left.
  damage(as) = amount;
  damage(ts) = amount;
}

void battle_formula4_deal_damage_by_kind() {
  const CommandDescriptor& cmd = command();
  const Combatant& a = attacker();
  Combatant& t = target();
  const u8 ts = target_slot();
  if (source_chance(cmd, a) < percent_roll()) {
    result(ts) = kResultFailed;
    return;
  }
  result(ts) = kResultDamage;
  const bool t_gear = rides_gear(t);
  switch (cmd.amountKind) {
    case 0:
      // Power is the divisor here, not a factor: 300 HP with power 4 gives 75.
      damage(ts) = t_gear ? qel_mips_divu(target_gear().hp, cmd.power)
                          : static_cast<u32>(qel_mips_div(t.pilot.hp, cmd.power));
      break;
    case 1:
      damage(ts) = t_gear ? target_gear().hp - 1 : static_cast<u32>(s32(t.pilot.hp) - 1);
      break;
    case 2:
      damage(ts) = rides_gear(a) ? attacker_gear().maxHp - attacker_gear().hp
                                 : static_cast<u32>(s32(a.pilot.maxHp) - s32(a.pilot.hp));
      break;
    case 3:
      damage(ts) = t.pilot.ep * 10u;
      break;
    case 4:
      damage(ts) = 1;
      break;
    case 5:
      damage(ts) = t.pilot.hp;
      break;
    case 6:
      if (t_gear) {
        GearRecord& g = target_gear();
        // The amount is read before the maximum is cut to 9999, so it can be larger than that.
        damage(ts) = g.maxHp;
        if (g.maxHp > kLargestAmount) g.maxHp = kLargestAmount;
      } else {
        damage(ts) = t.pilot.maxHp;
        if (t.pilot.maxHp > kLargestAmount) t.pilot.maxHp = kLargestAmount;
      }
      break;
    case 7:
      if (t_gear) {
        result(ts) = kResultFailed;
      } else {
        // Kind 7 works through these status bits alone and leaves the amount as it was; against a
        // gear it fails.
        t.pilot.status7C |= 0x0001;
        t.pilot.status80 |= 0x0001;
      }
      break;
    default:
      break;
  }
}

void battle_formula5_cure_statuses() {
  const CommandDescriptor& cmd = command();
  CharacterRecord& p = target().pilot;
  if (cmd.chance < percent_roll()) {
    result(target_slot()) = kResultFailed;
    return;
  }
  const u8 g = cmd.statusGroup;
  // Each bit of the group names a status word to clear. The top two bits of the first word
  // survive, and the last three clear the active half while the permanent half stays.
  if (g & 0x80) p.status7C &= 0xC000;
  if (g & 0x40) p.status80 = 0, p.status7A &= u16(~0x0020);
  if (g & 0x20) p.status84.half.active = 0;
  if (g & 0x10) p.status88.half.active = 0;
  if (g & 0x08) p.status8C.half.active = 0;
}

void battle_formula6_revive() {
  Combatant& t = target();
  const u8 ts = target_slot();
  // Sealing has to come before the clearing loop: it acts only while the opening status is set,
  // and clearing group 7 first would leave the commands open.
  if (t.pilot.characterId == kCharacterWithDeathblows) battle_seal_deathblow_commands(ts, 1);
  for (const u8 g : kClearedOnRevival) t.pilot.statusWords[g] = 0;
  result(ts) = kResultRecovery;
  // Power counts tenths of the maximum: 300 HP with power 5 gives 150.
  damage(ts) = command().power * u32(t.pilot.maxHp) / 10;
  if (ts < kMaskBits) work_area().revived |= u16(1u << ts);
}

void battle_formula7_heal_by_gear_max_hp() {
  const u8 ts = target_slot();
  result(ts) = kResultRecovery;
  // Power counts twentieths here: a gear maximum of 2000 with power 5 gives 500. The target's gear
  // record is read without checking that the target rides one.
  damage(ts) = target_gear().maxHp * command().power / 20;
}

}  // extern "C"
