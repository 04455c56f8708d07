// A host model of the combat arithmetic, written from the rules: the attack and defence values,
// the element adjustment, the status rolls and durations, the deathblow seal the revival uses
// and the eight formulas, on a world of eleven combat slots (0 to 2 the party, 3 to 10 the
// enemies). The gear records the formulas read are those the attacker's and target's gear
// pointers name, which a counter-attack leaves with the slots that had them.
#pragma once

#include <cstdint>
#include <cstring>

#include "qel_testkit/battle/records.h"

namespace battle_combat_test {

namespace kit = qel_testkit::battle;
using u8 = std::uint8_t;
using s8 = std::int8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;
using s32 = std::int32_t;

constexpr u32 kModelSlots = 11;

// Status groups by number.
enum Group : u32 { G0 = 0, G1, G2, G3, G4, G5, G6, G7, G8, G9, G10 };

// A plain value that can be copied whole: the model changes one in place, and the tests copy it to
// keep the state before a call.
struct World {
  kit::Combatant rec[kModelSlots];
  kit::CommandDescriptor cmd;
  // The party's deathblow commands' states: on foot entries 0..37, riding 0..41.
  u16 foot_states[3][38];
  u16 gear_states[3][42];
  u8 attacker = 0, target = 0;
  // The slots whose gear records the gear pointers name; -1: the attacker's or target's own.
  s8 attacker_gear = -1, target_gear = -1;
  // ether_failed cuts ether damage to a third in formula 0; item_broken is set by hit_roll when
  // character 4 attacks with an empty item.
  u8 ether_failed = 0, item_broken = 0;
  u8 party_count = 3;
  u8 message = 0;
  // One bit for each slot, added by formula 6 without clearing those already there: slot 1 gives
  // 0x0002.
  u16 revived = 0;
  u32 seed = 0;
  u32 damage[12] = {};
  u8 result[12] = {};
  u8 ammo[256] = {};  // by item id
};

// A command of formula 4 by `power` (the target's hit points divided by it) whose roll always
// passes.
inline kit::CommandDescriptor sure_division(u8 power) {
  kit::CommandDescriptor c{};
  c.formula = 4;
  c.power = power;
  // Source 1 reads the chance field, and 100 is above the highest draw of 99. amountKind stays 0,
  // the division: 300 hit points by power 3 give 100.
  c.chanceSource = 1;
  c.chance = 100;
  return c;
}

// Holds a reference, so every formula changes the caller's world, which must outlive the model.
// The order and number of draws are part of the result: one draw more or less shifts all later
// ones and the final seed.
struct Model {
  World& w;

  // The console's generator and its divisions.
  s32 rand() {
    w.seed = w.seed * 1103515245u + 12345u;
    return static_cast<s32>((w.seed >> 16) & 0x7FFF);
  }
  s32 r100() { return rand() % 100; }
  // A zero divisor has a defined result here, -1 for a dividend of 0 or more and 1 for a negative
  // one, where the host's own division would be undefined.
  static s32 div(s32 a, s32 b) {
    if (b == 0) return a >= 0 ? -1 : 1;
    return a / b;
  }
  static s32 rem(s32 a, s32 b) { return b == 0 ? a : a % b; }
  static u32 divu(u32 a, u32 b) { return b == 0 ? 0xFFFFFFFFu : a / b; }

  // Returns the record itself, not a copy. When attacker and target are the same slot, A() and T()
  // are one record and a write through one shows in the other.
  kit::Combatant& A() { return w.rec[w.attacker]; }
  kit::Combatant& T() { return w.rec[w.target]; }
  kit::GearRecord& AG() { return w.rec[w.attacker_gear < 0 ? w.attacker : w.attacker_gear].gear; }
  kit::GearRecord& TG() { return w.rec[w.target_gear < 0 ? w.target : w.target_gear].gear; }
  static u16 word(const kit::Combatant& c, u32 g) { return c.pilot.statusWords[g]; }
  static u16& word_ref(kit::Combatant& c, u32 g) { return c.pilot.statusWords[g]; }
  // An effect counts when either word holds its bit. Clearing only the first word, as formulas 5
  // and 6 do, leaves the bits of the second in force.
  static u16 pair(const kit::Combatant& c, u32 first) {
    return static_cast<u16>(c.pilot.statusWords[first] | c.pilot.statusWords[first + 1]);
  }
  static bool riding(const kit::Combatant& c) { return (c.battleFlags & 0x80) != 0; }
  bool ether() const { return (w.cmd.flagsA & 0x0100) != 0; }

  // Attack value.
  u16 attack_value() {
    // Works in 16 bits, with a cut after most steps, so the order of the factors affects both
    // rounding and overflow. A party attacker costs exactly one draw, an enemy none.
    kit::Combatant& a = A();
    const auto& c = w.cmd;
    const bool gear = riding(w.rec[w.attacker]);
    u32 B, s[4];
    if (gear) {
      const kit::GearRecord& g = AG();
      u32 scale = g.attackScale;
      // The bit in either status word raises the scale by 2: attack 100 at scale 10 gives 1200
      // instead of 1000.
      if ((g.status80 | g.status82) & 0x1000) scale += 2;
      B = (g.attack * scale) & 0xFFFF;
      s[0] = g.entries[0].valueE, s[1] = g.entries[1].valueE;
      s[2] = g.entries[2].valueE, s[3] = 0;
    } else {
      B = a.pilot.attack;
      for (int i = 0; i < 4; ++i) s[i] = a.pilot.entries[i].value4;
    }
    u32 X = a.pilot.ether;
    if (ether()) {
      // Counts in quarters, from 3 to 5: with only the raising bit set, ether 100 becomes 100 x 5
      // / 4 = 125. The doubling that follows works on this rounded value.
      s32 f = 4 + ((pair(a, G7) >> 15) & 1) - ((word(a, G3) >> 10) & 1);
      X = (X * static_cast<u32>(f) / 4) & 0xFFFF;
      if (pair(a, G7) & 0x2000) X = (X * 2) & 0xFFFF;
    } else if (!gear) {
      u32 m = 4;
      if (word(a, G1) & 0x0200) m -= 1;
      if (pair(a, G5) & 0x2000) m += 1;
      if (pair(a, G5) & 0x0400) {
        // The lower the hit points, the larger the factor: 250 of 1000 gives 250 / 100 = 2, so m =
        // 4 + 10 - 2 = 12 and B is tripled. A maximum below 10 divides by zero and yields -1,
        // hence m = 15 from a base of 4.
        const s32 q = div(a.pilot.hp, a.pilot.maxHp / 10);
        m = static_cast<u8>(static_cast<s32>(m) + 10 - q);
      }
      B = (B * m / 4) & 0xFFFF;
    }
    u32 S = 0;
    if (c.itemKinds & 0x80) S += s[0];
    if (c.itemKinds & 0x40) S += s[1];
    if (c.itemKinds & 0x20) S += s[2];
    if (c.itemKinds & 0x10) S += s[3];
    // Adds half of the chosen entries' sum, rounded down: 15 becomes 22. The body's attack B is
    // not part of it.
    if (pair(a, G9) & 1) S = S + S / 2;
    if (c.flagsA & 0x20) B = 0;
    u32 V = 0;
    const s8 kind = static_cast<s8>(c.amountKind);
    if (kind == 0) V = (B + S) & 0xFFFF;
    if (kind == 1) V = X;
    if (kind == 2) {
      if (a.pilot.characterId == 4) S = S * 6 / 10;
      // Kind 2 takes the power here, which is why formula 0 scales only kinds 0 and 1. Any kind
      // outside 0 to 2 leaves V at 0.
      V = (ether() ? X * c.power / 20 : (S + B) * c.power / 20) & 0xFFFF;
    }
    // Enemies stop here, before the draw below. Moving this line past it would shift the seed for
    // every enemy attack.
    if (w.attacker > 2) return static_cast<u16>(V);
    if (a.pilot.characterId == 7) {
      u32 count = 0;
      for (u32 k = 0; k < 3; ++k) {
        const auto& m = w.rec[k];
        if (m.pilot.characterId != 0 && m.pilot.characterId != 3) continue;
        const u32 hp = riding(m) ? m.gear.hp : m.pilot.hp;
        const u32 max = riding(m) ? m.gear.maxHp : m.pilot.maxHp;
        // Each matching party member adds 1 below half and 1 more below a quarter of the maximum.
        // One at 20 of 100 gives 2, so V = 100 becomes 100 + 2 x 50 = 200.
        count += (hp < (max >> 1)) + (hp < (max >> 2));
      }
      if (count) V = (V + count * (V / 2)) & 0xFFFF;
    }
    const u16 F = a.pilot.traitFlags;
    // The draw is made whatever the traits are. 0x200 raises the odds from 10 to 60 in a hundred,
    // and 0x400 turns one and a half times into double.
    if (r100() < ((F & 0x200) ? 60 : 10)) V = (V * ((F & 0x400) ? 4 : 3) / 2) & 0xFFFF;
    const u16 W = T().pilot.weakness;
    if (a.pilot.characterId == 4 || (c.attributes[2] & 0x20)) {
      if (W & 0x20) V = (V + V / 4) & 0xFFFF;
      // Needs both bits, so it comes on top of the quarter above: 100 becomes 125 and then 156.
      if ((W & 0x60) == 0x60) V = (V + V / 4) & 0xFFFF;
    }
    // The factor, in quarters, comes from the attacker's own gear record even on foot, not from
    // the record that AG() would name.
    if (a.pilot.characterId == 8 && !gear && ether()) V = (V * a.gear.frameFactor / 4) & 0xFFFF;
    if (a.pilot.characterId == 10) V = (V + V / 5) & 0xFFFF;
    if ((c.attributes[2] & 0x10) && (W & 0x10)) {
      V = (V + V / 4) & 0xFFFF;
      V = (V + V / 4) & 0xFFFF;
    }
    return static_cast<u16>(V);
  }

  // Draws nothing. Kinds other than 0, 1 and 2 give a defence of 0, and a riding target returns
  // before the party traits are looked at.
  u16 defense_value() {
    kit::Combatant& t = T();
    const bool gear = riding(t);
    u32 Bd = gear ? TG().bodyDefense : t.pilot.bodyDefense;
    u32 P = gear ? 0 : t.pilot.defense;
    u32 E = t.pilot.etherDefense;
    if (ether() && (pair(t, G7) & 0x4000)) E += E / 2;
    if (!ether() && !gear && (pair(t, G5) & 0x100)) P += P / 2;
    u32 D = 0;
    switch (static_cast<s8>(w.cmd.defenseKind)) {
      case 0:
        D = Bd + P;
        break;
      case 1:
        D = E;
        break;
      case 2:
        D = Bd;
        break;
      default:
        break;
    }
    D &= 0xFFFF;
    if (gear) return static_cast<u16>(D);
    u32 n = 0;
    for (u32 k = 0; k < 3; ++k) n += (word(w.rec[k], G1) & 0x8000) ? 1 : 0;
    const u16 F = t.pilot.traitFlags;
    if (n) {
      // With n = 1 the first trait leaves three quarters and the others give one and a half times;
      // with n = 2 they are a half and double. Only trait 1 also works against ether.
      if ((F & 4) && !ether()) D = (D * (4 - n) / 4) & 0xFFFF;
      if ((F & 2) && !ether()) D = (D * (n + 2) / 2) & 0xFFFF;
      if (F & 1) D = (D * (n + 2) / 2) & 0xFFFF;
    }
    return static_cast<u16>(D);
  }

  // Changes formula 0's attack, defence and hit kind in place. M is the attack factor in tenths
  // and starts at 10, which changes nothing.
  void adjust(u16& attack, u16& defense, u8& hit) {
    kit::Combatant& a = A();
    kit::Combatant& t = T();
    const u32 As =
        riding(a) ? (AG().status84.half.active | AG().status84.half.permanent) : pair(a, G9);
    u32 El = w.cmd.attributes[2] & 0x3F;
    // A command without an element borrows the attacker's from the top four bits: 0x4000 becomes
    // element 4.
    if (El == 0 && As >= 0x1000) El = As >> 12;
    s32 M = 10;
    const u32 W = t.pilot.weakness;
    // The comma puts both assignments under the if, so the extra 2 tenths for the attacker's
    // matching element need a weakness hit first.
    if (El & W) M = (W & 0x40) ? 18 : 15, M += (El & (As >> 12)) ? 2 : 0;
    const u32 Ts =
        riding(t) ? (TG().status84.half.active | TG().status84.half.permanent) : pair(t, G9);
    const u32 G = Ts >> 8;
    if (El & G & 0xF) {
      const s32 cut = (Ts & 4) ? 6 : 3;
      // An ether command and the target's bit 2 each make their own cut, so both can apply: with a
      // cut of 6, M falls from 10 to -2. Hit kind 4 replaces whatever hit_roll returned, a miss
      // included.
      if (ether()) {
        M -= cut;
        if (Ts & 8) hit = 4;
      }
      if (Ts & 2) {
        M -= cut;
        if (Ts & 8) hit = 4;
      }
    }
    // Elements 1 and 2 oppose each other, as do 4 and 8: striking a target that guards the
    // opposite element adds 3 tenths. El must be that single element, so a mix gets nothing.
    if ((El == 1 && (G & 2)) || (El == 2 && (G & 1)) || (El == 4 && (G & 8)) ||
        (El == 8 && (G & 4))) {
      M += 3;
    }
    // A factor of 1 or less, negative ones included, leaves a tenth of the attack: at M = -2, 100
    // becomes 10. At M = 7 it becomes 70.
    attack = static_cast<u16>(static_cast<s8>(M) <= 1 ? attack / 10 : attack * M / 10);
    if (a.pilot.traitFlags & 0x10) attack = static_cast<u16>(attack + attack / 5);
    if (t.pilot.traitFlags & 0x10) defense = static_cast<u16>(defense + defense / 5);
  }

  // Status rolls.
  bool out_of_action_allowed() const {
    u32 down = 0;
    for (u32 k = 0; k < 3; ++k) down += (word(w.rec[k], G1) & 0xC002) ? 1 : 0;
    // The count is taken before the target's own bit 2 is set. In a party of three only a count of
    // exactly two refuses; in a party of two one is enough; a party of one is refused outright.
    if (w.party_count == 3) return down != 2;
    if (w.party_count == 2) return down == 0;
    return false;
  }

  // Matches the whole bit value, so a combination finds a message only if it has its own row, as
  // 0x1800 of kind 5 has. 0 means none, and the caller then leaves the old message.
  static u8 message_of(u8 kind, u16 bits) {
    struct E {
      u8 kind;
      u16 bits;
      u8 m;
    };
    static constexpr E table[] = {
        {0, 1, 8},       {0, 0x200, 5},   {0, 0x400, 4},   {0, 0x800, 3},   {0, 0x1000, 2},
        {0, 0x2000, 1},  {2, 1, 13},      {2, 0x20, 7},    {2, 0x400, 12},  {2, 0x800, 11},
        {2, 0x1000, 10}, {2, 0x2000, 9},  {5, 0x800, 18},  {5, 0x1000, 17}, {5, 0x1800, 19},
        {5, 0x2000, 16}, {5, 0x4000, 15}, {5, 0x8000, 14}, {7, 1, 26},      {7, 4, 26},
        {7, 2, 25},      {7, 8, 25},      {7, 0x1000, 24}, {7, 0x4000, 22}, {7, 0x8000, 21},
        {9, 0x100, 33},  {9, 0x200, 34},  {9, 0x400, 31},  {9, 0x800, 32},  {9, 0x1000, 30},
        {9, 0x2000, 29}, {9, 0x4000, 28}, {9, 0x8000, 27}};
    for (const E& e : table) {
      if (e.kind == kind && e.bits == bits) return e.m;
    }
    return 0;
  }

  // A target holds one choice from the top four bits and one from the next four. A new one clears
  // the old in word 9, but a bit of that group in word 10 refuses it with message 57.
  bool element_rules(kit::Combatant& t, u16 bits) {
    if (bits >= 0x1000) {
      if (word(t, G10) > 0x0FFF) return w.message = 57, false;
      word_ref(t, G9) &= 0x0FFF;
    }
    if (bits & 0x0F00) {
      if (word(t, G10) & 0x0F00) return w.message = 57, false;
      word_ref(t, G9) &= 0xF0FF;
    }
    return true;
  }

  u32 status_roll(u8 chance, u8 kind, u16 bits) {
    kit::Combatant& t = T();
    if (riding(w.rec[w.target])) return 0;
    // Fails only above the chance, so a chance of 0 still passes on a draw of 0. A riding target
    // has already returned without a draw.
    if (r100() > chance) return 0;
    switch (kind) {
      case 0:
        if (word(t, G2) & bits & 0xFFFD) return 0;
        if (bits & 0x1000) word_ref(t, G5) &= 0x7FFF;
        word_ref(t, G1) |= bits & 0xFFFD;
        if (bits & 2) {
          // Bit 2 is left out of the writes above because it depends on the rest of the party. A
          // refusal changes only the message; the roll still counts as passed.
          if (out_of_action_allowed()) {
            word_ref(t, G1) |= 2;
            w.message = 49;
            word_ref(t, G0) = 0xFFEF;
          } else {
            w.message = 50;
          }
        }
        break;
      case 2:
        if (word(t, G4) & bits) return 0;
        word_ref(t, G3) |= bits;
        if (bits & 0x800) word_ref(t, G0) |= 0x20;
        break;
      case 5:
        if ((word(t, G1) | word(t, G2)) & 1) return 0;
        if (bits & 0x8000) word_ref(t, G1) &= static_cast<u16>(~0x1000);
        word_ref(t, G5) |= bits;
        break;
      case 7: {
        if ((word(t, G3) | word(t, G4)) & 1) return 0;
        u16& a7 = word_ref(t, G7);
        // The bits 0xA and 0x5 oppose each other. A new one is spent on removing the old: it is
        // not set itself, shows no message and returns 1.
        if ((bits & 0xA) && (a7 & 0x5)) return a7 &= static_cast<u16>(~5), 1;
        if ((bits & 0x5) && (a7 & 0xA)) return a7 &= static_cast<u16>(~0xA), 1;
        if ((bits & 0xF) == 0 && !element_rules(t, bits)) return 0;
        a7 |= bits;
        break;
      }
      case 9:
        if (!element_rules(t, bits)) return 0;
        word_ref(t, G9) |= bits;
        break;
      default:
        break;
    }
    if (const u8 m = message_of(kind, bits)) w.message = m;
    return 1;
  }

  // Writes nothing for a status without a timer. For kinds 0, 2, 5 and 7 the bits must match a row
  // exactly; kind 9 goes by group, with the top four bits first.
  void set_duration(u8 slot, u8 kind, u16 bits, u8 duration) {
    s32 index = -1;
    struct E {
      u8 kind;
      u16 bits;
      u8 index;
    };
    static constexpr E table[] = {{0, 0x2000, 0}, {0, 0x1000, 1},  {2, 0x1000, 2},
                                  {2, 0x800, 3},  {5, 0x8000, 4},  {5, 0x4000, 5},
                                  {7, 0x8000, 9}, {7, 0x4000, 10}, {7, 0x1000, 11}};
    for (const E& e : table) {
      if (e.kind == kind && e.bits == bits) index = e.index;
    }
    if (kind == 9) index = bits >= 0x1000 ? 12 : (bits & 0x0F00) ? 13 : -1;
    if (index < 0) return;
    u32 d = duration;
    if (word(A(), G8) & 0x2000) d *= 2;
    if (kind == 5 || kind == 7 || kind == 9) {
      const u16 L = pair(T(), G7);
      // The byte cut comes before the halving: a duration of 100 doubled by the attacker and again
      // here is 400, which leaves 144. The later store cuts to a byte once more.
      d = ((L & 5) ? d * 2 : d) & 0xFF;
      if (L & 0xA) d /= 2;
      if (w.rec[slot].pilot.traitFlags & 0x40) d *= 2;
    }
    w.rec[slot].statusTimers[index] = static_cast<u8>(d);
  }

  void seal_deathblows(u8 slot, u8 only_flagged) {
    if (only_flagged && !(w.cmd.flagsA & 0x100)) return;
    // The state arrays have rows for the three party slots only, so this keeps the index in range.
    if (slot > 2) return;
    kit::Combatant& c = w.rec[slot];
    if (riding(c)) {
      if (!(c.gear.status80 & 0x2000)) return;
      for (const u32 k : {21, 23, 24, 25, 26, 27, 28}) w.gear_states[slot][k] = 0x2000;
      c.gear.status80 &= static_cast<u16>(~0x2000);
    } else {
      if (!(word(c, G7) & 0x0400)) return;
      for (const u32 k : {22, 24, 25, 26, 27, 28, 29, 30, 31, 32}) w.foot_states[slot][k] = 0x2000;
      // Clears the bit that armed the seal, so a second call does nothing until it is set again.
      word_ref(c, G7) &= static_cast<u16>(~0x0400);
    }
  }

  // The formulas.
  u8 hit_roll() {
    // The order of the tests is their priority, and most end without a draw. Returns 1 for a full
    // hit, 2 halved, 3 a miss and 5 a hit without a roll; formula 0 turns these into result codes.
    kit::Combatant& a = A();
    kit::Combatant& t = T();
    const u16 f = w.cmd.flagsA;
    if ((f & 0x40) && riding(t)) return 3;
    if (a.pilot.characterId == 4) {
      if (((w.cmd.itemKinds & 0x80) && w.ammo[a.pilot.entryItems[0]] == 0) ||
          ((w.cmd.itemKinds & 0x10) && w.ammo[a.pilot.entryItems[3]] == 0)) {
        w.item_broken = 1;
        return 3;
      }
    }
    if ((f & 0x200) && ((t.pilot.protectionFlags & 8) || riding(t))) return 3;
    if (f & 0x1000) return 3;
    const u16 S = pair(t, G5);
    if (S & 0x100) return 3;
    if (word(t, G1) & 0x2000) return 1;
    if (f & 0x8000) return 1;
    if (word(t, G3) & 0x1000) return 1;
    if (f & 2) return 5;
    if (t.battleFlags & 1) return r100() < 95 ? 2 : 1;
    const s32 R = s32(a.pilot.hitRate) - s32(t.pilot.evasionRate) + w.cmd.hitBonus;
    if (S & 0x20) return r100() - R < 50 ? 1 : 3;
    if (S & 0x40) return r100() - R < 50 ? 1 : 2;
    const s32 X = ((S & 0x800) ? -50 : 0) + ((word(a, G1) & 0x400) ? -50 : 0) +
                  ((pair(a, G5) & 0x1000) ? 30 : 0);
    // Two separate draws, the second made only if the first passes. With R and X at 0, a first
    // draw below 90 connects, and a second below 85 decides between a full and a halved hit.
    if (r100() - R < X + 90) return r100() - R < X + 85 ? 1 : 2;
    return 3;
  }

  void formula0() {
    kit::Combatant& a = A();
    kit::Combatant& t = T();
    const u8 ts = w.target, as = w.attacker;
    // An immune target gets code 0 and nothing else: no draw is made and the damage cell keeps its
    // old value.
    if (t.pilot.protectionFlags & (ether() ? 0x4000 : 0x8000)) {
      w.result[ts] = 0;
      return;
    }
    // Hit, attack and defence are worked out in this order even for a miss, because the first two
    // draw from the generator.
    u8 h = hit_roll();
    u16 P = attack_value();
    u16 D = defense_value();
    const u32 ab = pair(a, G7) & 0xFF;
    // The steps build on each other: with bits 8 and 2, 100 becomes 120 and then 132. The target's
    // side reads the same bits the other way round.
    if (ab & 8) P = static_cast<u16>(P + P / 5);
    if (ab & 2) P = static_cast<u16>(P + P / 10);
    if (ab & 4) P = static_cast<u16>(P - P / 5);
    if (ab & 1) P = static_cast<u16>(P - P / 10);
    const u32 tb = pair(t, G7) & 0xFF;
    if (tb & 4) D = static_cast<u16>(D + D / 5);
    if (tb & 1) D = static_cast<u16>(D + D / 10);
    if (tb & 8) D = static_cast<u16>(D - D / 5);
    if (tb & 2) D = static_cast<u16>(D - D / 10);
    if (w.cmd.attributes[2] & 0x10) {
      if (!(word(t, G4) & 0x40)) word_ref(t, G3) |= 0x40;
      if (pair(a, G9) & 0x4000) w.result[as] = 3, w.damage[as] = a.pilot.maxEp / 10 * 2;
      // Runs after the ether drain and overwrites its code and amount when the attacker has both.
      if (pair(a, G9) & 0x1000) w.result[as] = 2, w.damage[as] = a.pilot.maxHp / 10 * 2;
    }
    if ((w.cmd.attributes[2] & 0x20) && !(word(t, G4) & 0x80)) word_ref(t, G3) |= 0x80;
    // Runs after the mark was set above, so the same blow already profits from it: a defence of 40
    // drops to 30 and the mark is gone.
    if (word(t, G3) & 0x40) D = static_cast<u16>(D - D / 4), word_ref(t, G3) &= 0xFFBF;
    if (word(a, G3) & 0x80) P = static_cast<u16>(P - P / 4), word_ref(a, G3) &= 0xFF7F;
    adjust(P, D, h);
    s32 V = ether() ? 5 * P - 4 * D : 4 * P - 3 * D;
    if (w.cmd.amountKind < 2) V = V * ((w.cmd.flagsA & 0x400) ? 20 : w.cmd.power) / 20;
    if (V < 1) {
      V = 0;
    } else if (V <= 9) {
      V += rand() % 2;
    } else {
      // Adds 0 to V / 10 + 1: for 210 the modulus is 23, so at most 22. Values below 1 draw
      // nothing at all.
      V += rem(rand(), V / 10 + 2);
    }
    // The minimum of 1 belongs to the full hit alone. The third for failed ether comes later and
    // can take that 1 back to 0.
    if (h == 1) w.result[ts] = 0, V = V < 1 ? 1 : V;
    if (h == 2) w.result[ts] = 5, V /= 2;
    if (h == 3) w.result[ts] = 4, V = 0;
    if (h == 4) w.result[ts] = 2;
    if (h == 5) w.result[ts] = 7;
    if (w.ether_failed && ether()) V /= 3;
    w.damage[ts] = V >= 1 ? static_cast<u32>(V > 9999 ? 9999 : V) : 0;
  }

  void formula1() {
    kit::Combatant& a = A();
    kit::Combatant& t = T();
    // The cast keeps 16 bits with their sign: 200 x 200 = 40000 becomes -25536, which is later
    // stored sign-extended in the 32-bit amount.
    s32 W = static_cast<s16>(w.cmd.power * a.pilot.ether);
    if (word(a, G8) & 0x2000) W = static_cast<s16>(W * 2);
    const u16 F = static_cast<u16>(word(t, G9) | (word(t, G10) & 0xFF00));
    if (F & 0x100) W = static_cast<s16>(W * 7 / 10);
    if (F & 0x200) W = static_cast<s16>(W * 13 / 10);
    w.result[w.target] = 2;
    w.damage[w.target] = riding(t) ? 0 : static_cast<u32>(W);
  }

  void formula2() {
    // Rolls first, as the roll may change word 7, which the duration reads. The timer is written
    // whether or not the roll passed.
    const u32 ok = status_roll(w.cmd.chance, w.cmd.statusGroup, w.cmd.statusBits);
    if (w.cmd.flagsA & 0x4000) {
      set_duration(w.target, w.cmd.statusGroup, w.cmd.statusBits, 5);
      return;
    }
    set_duration(w.target, w.cmd.statusGroup, w.cmd.statusBits, w.cmd.power);
    if (!ok) w.result[w.target] = 6;
  }

  s32 chance_of_source() {
    if (w.cmd.chanceSource == 0) return A().pilot.effectRate;
    if (w.cmd.chanceSource == 1) return w.cmd.chance;
    return 0;
  }

  void formula3() {
    kit::Combatant& a = A();
    kit::Combatant& t = T();
    // The chance must be at least the draw, so 100 cannot fail, and an unknown source, worth 0,
    // passes on a draw of 0.
    if (chance_of_source() < r100()) return void(w.result[w.target] = 6);
    const u8 K = w.cmd.amountKind;
    u32 amount;
    if (K == 0)
      amount = a.pilot.maxHp * w.cmd.power / 20;
    else if (K == 1)
      amount = t.pilot.maxHp * w.cmd.power / 20;
    else if (K == 2)
      amount = a.pilot.maxEp * w.cmd.power / 20;
    else if (K == 3)
      amount = t.pilot.maxEp * w.cmd.power / 20;
    else if (K == 5)
      amount = t.pilot.hp - 1u;
    else
      return;
    // Amounts are kept to 16 bits; with kind 5, hit points of 0 wrap to 65535. Kinds 4 and above 5
    // have already returned without writing anything.
    amount &= 0xFFFF;
    const bool ep = K == 2 || K == 3;
    if (ep && (pair(t, G7) & 0x200)) return void(w.result[w.target] = 6);
    // The attacker is written before the target, so when both are one slot the target's code
    // stays.
    w.result[w.attacker] = ep ? 3 : 2;
    w.result[w.target] = ep ? 1 : 0;
    w.damage[w.attacker] = amount;
    w.damage[w.target] = amount;
  }

  void formula4() {
    kit::Combatant& a = A();
    kit::Combatant& t = T();
    const u8 ts = w.target;
    if (chance_of_source() < r100()) return void(w.result[ts] = 6);
    // Set before the switch so that each kind starts as a plain hit; kind 7 on a gear replaces it
    // with 6.
    w.result[ts] = 0;
    const bool tg = riding(t);
    const u8 power = w.cmd.power;
    switch (w.cmd.amountKind) {
      case 0:
        w.damage[ts] = tg ? divu(TG().hp, power) : u32(div(t.pilot.hp, power));
        break;
      case 1:
        w.damage[ts] = tg ? TG().hp - 1 : u32(t.pilot.hp) - 1;
        break;
      case 2:
        w.damage[ts] = riding(a) ? AG().maxHp - AG().hp : u32(a.pilot.maxHp) - a.pilot.hp;
        break;
      case 3:
        w.damage[ts] = t.pilot.ep * 10u;
        break;
      case 4:
        w.damage[ts] = 1;
        break;
      case 5:
        w.damage[ts] = t.pilot.hp;
        break;
      case 6:
        if (tg) {
          // Stores the amount before the cap: a maximum of 12000 reports 12000 and then becomes
          // 9999.
          w.damage[ts] = TG().maxHp;
          if (TG().maxHp > 9999) TG().maxHp = 9999;
        } else {
          w.damage[ts] = t.pilot.maxHp;
          if (t.pilot.maxHp > 9999) t.pilot.maxHp = 9999;
        }
        break;
      case 7:
        if (tg)
          w.result[ts] = 6;
        else
          word_ref(t, G1) |= 1, word_ref(t, G3) |= 1;
        break;
      default:
        break;
    }
  }

  void formula5() {
    kit::Combatant& t = T();
    if (w.cmd.chance < r100()) return void(w.result[w.target] = 6);
    // Here the group byte is a set of flags, one for each status word to clear, not the group
    // number that formula 2 passes on. 0x80 spares the bits 0xC000, and success writes no code.
    const u8 g = w.cmd.statusGroup;
    if (g & 0x80) word_ref(t, G1) &= 0xC000;
    if (g & 0x40) word_ref(t, G3) = 0, word_ref(t, G0) &= 0xFFDF;
    if (g & 0x20) word_ref(t, G5) = 0;
    if (g & 0x10) word_ref(t, G7) = 0;
    if (g & 0x08) word_ref(t, G9) = 0;
  }

  void formula6() {
    kit::Combatant& t = T();
    // Must come before the loop below, which clears word 7 and with it the bit that arms the seal
    // on foot.
    if (t.pilot.characterId == 2) seal_deathblows(w.target, 1);
    for (const u32 g : {G1, G3, G5, G7, G9}) word_ref(t, g) = 0;
    w.result[w.target] = 2;
    w.damage[w.target] = w.cmd.power * u32(t.pilot.maxHp) / 10;
    w.revived |= static_cast<u16>(1u << w.target);
  }

  void formula7() {
    w.result[w.target] = 2;
    // The product wraps in 32 bits before the division. Unlike formula 1, the target need not be
    // riding.
    w.damage[w.target] = TG().maxHp * w.cmd.power / 20;
  }

  void formula(u32 k) {
    switch (k) {
      case 0:
        formula0();
        break;
      case 1:
        formula1();
        break;
      case 2:
        formula2();
        break;
      case 3:
        formula3();
        break;
      case 4:
        formula4();
        break;
      case 5:
        formula5();
        break;
      case 6:
        formula6();
        break;
      case 7:
        formula7();
        break;
      default:
        break;
    }
  }
};

}  // namespace battle_combat_test
