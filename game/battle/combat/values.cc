// The attack and defence values of the current command against one target, and the element
// adjustment between them. Every named value is a 16-bit slot: each step computes in 32 bits and
// keeps the low 16.
#include "battle/combat/combat.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace battle;
using namespace battle::combat;

namespace {

constexpr u8 kCharacterLeanShares = 4;  // its kind-2 shares count six tenths
constexpr u8 kCharacterRallied = 7;     // stronger while its allies are hurt
constexpr u8 kCharacterFramed = 8;      // its gear's frame factor scales its ether
constexpr u8 kCharacterFierce = 10;     // a fifth more
constexpr u8 kAlliesCounted[] = {0, 3};
constexpr u16 kScaleBoost = 0x1000;  // gear status80 / status82
constexpr u16 kPartyDown = 0x8000;   // status7C: counts for the defence's party factors
constexpr u8 kElementBits = 0x3F;
constexpr u8 kElementPierce = 0x20;
constexpr u8 kElementFrost = 0x10;
// Not an element: it marks the weaknesses held as strong, and kElementBits leaves it out.
constexpr u16 kWeaknessStrong = 0x40;

bool slot_rides_gear(u32 slot) { return rides_gear(slot_combatant(slot)); }
u16 low16(u32 v) { return static_cast<u16>(v); }

// Character 7's count: one for each counted ally below half its maximum, one more below a quarter.
u8 hurt_allies() {
  // An ally below a quarter passes both tests and counts twice: 20 of 100 HP adds 2, 40 of 100
  // adds 1.
  u8 c = 0;
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    const Combatant& ally = slot_combatant(k);
    const u8 id = ally.pilot.characterId;
    if (id != kAlliesCounted[0] && id != kAlliesCounted[1]) continue;
    u32 hp = ally.pilot.hp, max = ally.pilot.maxHp;
    // A rider is judged by its gear's HP, not the pilot's.
    if (rides_gear(ally)) hp = ally.gear.hp, max = ally.gear.maxHp;
    if (hp < (max >> 1)) ++c;
    if (hp < (max >> 2)) ++c;
  }
  return c;
}

// The quarter is rounded down at each step, so applying it twice to 100 gives 125, then 156.
u16 quarter_more(u16 v) { return low16(v + v / 4); }

}  // namespace

extern "C" {

// Builds a base, an ether value and a sum of item shares, lets amountKind choose between them,
// then applies bonuses that only party attackers get. The order matters because each step
// truncates.
s16 battle_resolve_attack_value() {
  const CommandDescriptor& cmd = command();
  const Combatant& a = attacker();
  const CharacterRecord& p = a.pilot;
  const bool ether = is_ether(cmd);
  const bool in_gear = slot_rides_gear(attacker_slot());

  u16 base;
  u8 shares[4];
  if (in_gear) {
    const GearRecord& g = attacker_gear();
    const bool boosted = ((g.status80 | g.status82) & kScaleBoost) != 0;
    base = low16(g.attack * (g.attackScale + (boosted ? 2u : 0u)));
    for (u32 i = 0; i < 3; ++i) shares[i] = g.entries[i].valueE;
    // A gear supplies three shares, so the fourth itemKinds bit adds nothing.
    shares[3] = 0;
  } else {
    base = p.attack;
    for (u32 i = 0; i < 4; ++i) shares[i] = p.entries[i].value4;
  }

  u16 x = p.ether;
  if (ether) {
    // Counted in quarters: 5 turns 100 into 125, 3 turns it into 75, and both statuses together
    // leave it alone.
    s32 f = 4;
    if (either(p.status88) & 0x8000) f += 1;
    if (p.status80 & 0x0400) f -= 1;
    x = low16(static_cast<u32>(x * f) / 4);
    if (either(p.status88) & 0x2000) x = low16(x * 2u);
  }

  if (!ether && !in_gear) {
    u8 m = 4;
    if (p.status7C & 0x0200) m -= 1;
    if (either(p.status84) & 0x2000) m += 1;
    if (either(p.status84) & 0x0400) {
      // Adds a quarter for each tenth of HP lost: at 300 of 1000, q is 3 and m rises from 4 to 11,
      // so a base of 40 becomes 110.
      const s32 q = qel_mips_div(p.hp, p.maxHp / 10);
      m = static_cast<u8>(m + 10 - q);
    }
    base = low16(base * static_cast<u32>(m) / 4);
  }

  u16 sum = 0;
  for (u32 i = 0; i < 4; ++i) {
    // Bits run from the top: 0xA0 takes shares 0 and 2.
    if (cmd.itemKinds & (0x80u >> i)) sum = low16(sum + shares[i]);
  }
  if (either(p.status8C) & 0x0001) sum = low16(sum + sum / 2);
  // Cleared only after its factors, and the shares survive, so a command without base still
  // strikes with its items.
  if (cmd.flagsA & kCommandNoBaseAttack) base = 0;

  u16 v = 0;
  switch (static_cast<s8>(cmd.amountKind)) {
    case 0:
      v = low16(base + sum);
      break;
    case 1:
      v = x;
      break;
    case 2:
      if (p.characterId == kCharacterLeanShares) sum = low16(sum * 6u / 10);
      // Power counts in twentieths: 20 leaves the value as it is, 30 turns 100 into 150.
      v = ether ? low16(x * static_cast<u32>(cmd.power) / 20)
                : low16((static_cast<u32>(sum) + base) * cmd.power / 20);
      break;
    default:
      break;
  }
  // Attackers outside the party stop here, without weakness bonuses and without drawing a random
  // number.
  if (attacker_slot() >= kPartySlotCount) return static_cast<s16>(v);

  if (p.characterId == kCharacterRallied) {
    const u8 c = hurt_allies();
    // Half of v for each count: 100 with a count of 3 becomes 250.
    if (c != 0) v = low16(v + c * static_cast<u32>(v / 2));
  }
  // Every party attacker's lucky blow, drawn after the count.
  const u32 chance = (p.flags32 & 0x0200) ? 60 : 10;
  // Strictly below, so 10 means exactly ten values in a hundred, unlike the status rolls, which
  // also accept equality.
  if (percent_roll() < chance) v = low16(v * ((p.flags32 & 0x0400) ? 4u : 3u) / 2);

  const u16 weakness = target().pilot.weakness;
  // Character 4 gets this bonus even when the command lacks the element.
  if (p.characterId == kCharacterLeanShares || (cmd.attributes[2] & kElementPierce)) {
    if (weakness & kElementPierce) v = quarter_more(v);
    if ((weakness & kElementPierce) && (weakness & kWeaknessStrong)) v = quarter_more(v);
  }
  if (p.characterId == kCharacterFramed && !in_gear && ether) {
    // The factor counts in quarters, and is read from the gear record although the character is on
    // foot.
    v = low16(v * static_cast<u32>(a.gear.frameFactor) / 4);
  } else if (p.characterId == kCharacterFierce) {
    v = low16(v + v / 5);
  }
  if ((cmd.attributes[2] & kElementFrost) && (weakness & kElementFrost)) {
    v = quarter_more(v);
    v = quarter_more(v);
  }
  return static_cast<s16>(v);
}

s16 battle_resolve_defense_value() {
  const CommandDescriptor& cmd = command();
  const CharacterRecord& p = target().pilot;
  const bool ether = is_ether(cmd);
  const bool in_gear = slot_rides_gear(target_slot());

  // In a gear the body value is the gear's and the physical part is zero, while ether defence
  // still comes from the pilot.
  u16 body = in_gear ? target_gear().bodyDefense : p.bodyDefense;
  u16 physical = in_gear ? 0 : p.defense;
  u16 e = p.etherDefense;
  if (ether) {
    if (either(p.status88) & 0x4000) e = low16(e + e / 2);
  } else if (!in_gear && (either(p.status84) & 0x0100)) {
    physical = low16(physical + physical / 2);
  }

  u16 d = 0;
  switch (static_cast<s8>(cmd.defenseKind)) {
    case 0:
      d = low16(body + physical);
      break;
    case 1:
      d = e;
      break;
    case 2:
      d = body;
      break;
    default:
      break;
  }
  // The party factors below apply only to a target on foot.
  if (in_gear) return static_cast<s16>(d);

  u32 down = 0;
  for (u32 k = 0; k < kPartySlotCount; ++k) {
    if (slot_combatant(k).pilot.status7C & kPartyDown) ++down;
  }
  const u16 f = p.flags32;
  if (down > 0) {
    // With two down, 80 falls to 40 here, while the two rises below would each double it. The
    // flags are tested separately, so their factors can combine.
    if ((f & 0x0004) && !ether) d = low16(d * (4 - down) / 4);
    if ((f & 0x0002) && !ether) d = low16(d * (down + 2) / 2);
    if (f & 0x0001) d = low16(d * (down + 2) / 2);
  }
  return static_cast<s16>(d);
}

// Takes addresses and changes the values in place: attack is rescaled, defense changes only
// through its flag, and hit_kind is written only on absorption.
void battle_resolve_adjust_for_elements(u32 attack_at, u32 defense_at, u32 hit_kind_at) {
  u16& attack = folded<u16>(attack_at);
  u16& defense = folded<u16>(defense_at);
  u8& hit_kind = folded<u8>(hit_kind_at);
  const CommandDescriptor& cmd = command();
  const Combatant& a = attacker();
  const Combatant& t = target();

  const u16 imbued = slot_rides_gear(attacker_slot()) ? either(attacker_gear().status84)
                                                      : either(a.pilot.status8C);
  u32 element = cmd.attributes[2] & kElementBits;
  // A command without an element borrows the attacker's high group: 0x4000 becomes element 4.
  if (element == 0 && imbued >= 0x1000) element = imbued >> 12;

  // The multiplier in tenths, 10 being unchanged; a strong weakness struck with a matching imbued
  // element reaches 20, double.
  s32 m = 10;
  const u16 weakness = t.pilot.weakness;
  if (element & weakness) {
    m = (weakness & kWeaknessStrong) ? 18 : 15;
    if (element & (imbued >> 12)) m += 2;
  }

  const u16 guard =
      slot_rides_gear(target_slot()) ? either(target_gear().status84) : either(t.pilot.status8C);
  // Brings the guard's 0x0F00 group down to the element bits: 0x0200 lines up with element 2. The
  // mask below then limits guarding to the first four elements.
  const u32 guarded = guard >> 8;
  if (element & guarded & 0xF) {
    // An ether command against a guard that also has 0x0002 is cut twice: 10 - 6 - 6 gives -2.
    const s32 cut = (guard & 0x0004) ? 6 : 3;
    if (is_ether(cmd)) {
      m -= cut;
      if (guard & 0x0008) hit_kind = kHitAbsorbed;
    }
    if (guard & 0x0002) {
      m -= cut;
      if (guard & 0x0008) hit_kind = kHitAbsorbed;
    }
  }

  // Each single element has its opposite among the guards.
  if ((element == 1 && (guarded & 0x2)) || (element == 2 && (guarded & 0x1)) ||
      (element == 4 && (guarded & 0x8)) || (element == 8 && (guarded & 0x4))) {
    // Equality is needed, so a mixed element such as 3 never gets this bonus.
    m += 3;
  }

  // Catches zero and negative multipliers, which would become huge in the unsigned product below;
  // the attack keeps a tenth.
  if (static_cast<s8>(m) <= 1) {
    attack = low16(attack / 10u);
  } else {
    attack = low16(static_cast<u32>(attack) * static_cast<u32>(m) / 10);
  }
  if (a.pilot.flags32 & 0x0010) attack = low16(attack + attack / 5);
  if (t.pilot.flags32 & 0x0010) defense = low16(defense + defense / 5);
}

}  // extern "C"

// Gives 0 to 99 and advances the shared generator, so adding, dropping or reordering a call
// changes later rolls.
u32 battle::combat::percent_roll() { return static_cast<u32>(libc_rand()) % 100; }
