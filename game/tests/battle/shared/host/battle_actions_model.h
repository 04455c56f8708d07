// A host model of the resolution of a whole action, written from the rules: on foot (the
// command, the deathblow seal, the ether check, the entry attribute, the forced target, the
// target walk with counter-attacks, formulas and after-effects, then the attributes, the
// deathblow opening, ammunition, use counts and damage totals) and in a gear (the gear command,
// the moves to on-foot variants, the gear formulas with the gear damage in full, the gear
// status rolls, attack levels and combo tallies, gear ammunition). It runs on the battle work
// record as the module holds it, with the combat model's formulas, values and rolls beneath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/battle/combat/battle_combat_model.h"

namespace battle_combat_test {

// Console memory the resolution reads or writes beside the work record.
struct ActionState {
  kit::BattleWork work;
  u8 ammo[304];  // from 0x8006F8BA: the ammunition counts by item id, the gear's from + 48
  // foot_target() puts these back into a party member's G0 word when a hit clears bit 0x0002 of
  // its G1. The model reads them and does not fill them, so they must be set before resolve().
  u16 saved_seals[3];
  u8 party_count = 3;
  u32 seed = 0;
  // The globals, as the slots whose records or bytes their pointers name.
  u8 attacker_slot = 0, target_slot = 0;
  u8 target_record = 0;  // the walk's slot ends at 11, its record pointer at the last target
  u8 attacker_gear = 0, target_gear = 0;
  u8 attacker_level = 0, target_level = 0;
  // Whoever moves this must call load_command() next, because the formulas read the copy in w.cmd
  // and not the record.
  u32 command_at = 0;  // the current command's offset in the work record
  u8 ether_failed = 0, item_broken = 0, resolve_status = 0;
};

// Byte offsets rather than pointers, so that command_at can name a descriptor in any of the three
// tables.
constexpr u32 kPartyCommandsAt = offsetof(kit::BattleWork, partyCommands);
constexpr u32 kGearCommandsAt = offsetof(kit::BattleWork, gearCommands);
constexpr u32 kEnemyCommandsAt = offsetof(kit::BattleWork, enemyCommands);
constexpr u32 kGearHudLevelAt = 24396;
constexpr u32 kDescriptorBytes = sizeof(kit::CommandDescriptor);

// resolve() is the entry point. Between open() and close() the combatants, damage, results,
// message and command states live in w, where the combat model's formulas work on them; a write to
// the same fields of s.work in that span is lost when close() copies w back. The target mask, the
// totals and the shown command stay in s.work throughout.
struct ActionModel {
  ActionState& s;
  World w{};

  // ---- the combat model's world over the work record ----

  kit::BattleWork& work() { return s.work; }
  u8* bytes() { return reinterpret_cast<u8*>(&s.work); }
  void load_command() { std::memcpy(&w.cmd, bytes() + s.command_at, kDescriptorBytes); }
  void open() {
    std::memcpy(w.rec, s.work.records, sizeof(w.rec));
    std::memcpy(w.damage, s.work.damage, sizeof(w.damage));
    std::memcpy(w.result, s.work.resultCode, sizeof(w.result));
    // This takes as many bytes as the combat world's table holds; the counts beyond it stay in
    // s.ammo, and gear_ammo() chooses between the two.
    std::memcpy(w.ammo, s.ammo, sizeof(w.ammo));
    for (u32 m = 0; m < 3; ++m) {
      // Just the state of each command is carried over, 38 on foot and 42 in a gear per member.
      // The descriptors stay in the record and are loaded one at a time.
      for (u32 k = 0; k < 38; ++k) w.foot_states[m][k] = s.work.partyCommands[m][k].state;
      for (u32 k = 0; k < 42; ++k) w.gear_states[m][k] = s.work.gearCommands[m][k].state;
    }
    w.party_count = s.party_count;
    w.message = s.work.message;
    w.revived = s.work.revived;
    w.seed = s.seed;
    sync_slots();
  }
  // This must mirror open() field by field: a field copied in but not out would lose what the
  // action did to it.
  void close() {
    std::memcpy(s.work.records, w.rec, sizeof(w.rec));
    std::memcpy(s.work.damage, w.damage, sizeof(w.damage));
    std::memcpy(s.work.resultCode, w.result, sizeof(w.result));
    std::memcpy(s.ammo, w.ammo, sizeof(w.ammo));
    for (u32 m = 0; m < 3; ++m) {
      for (u32 k = 0; k < 38; ++k) s.work.partyCommands[m][k].state = w.foot_states[m][k];
      for (u32 k = 0; k < 42; ++k) s.work.gearCommands[m][k].state = w.gear_states[m][k];
    }
    s.work.message = w.message;
    s.work.revived = w.revived;
    s.seed = w.seed;
  }
  // The copy runs one way, from s to w, and m() repeats it. A flag that a formula sets in w is
  // therefore overwritten at the next roll unless take_flags() has saved it first.
  void sync_slots() {
    w.attacker = s.attacker_slot, w.target = s.target_slot;
    w.attacker_gear = static_cast<s8>(s.attacker_gear);
    w.target_gear = static_cast<s8>(s.target_gear);
    w.ether_failed = s.ether_failed, w.item_broken = s.item_broken;
  }
  // The slots are copied before each use, so a change to s.target_slot or s.attacker_slot reaches
  // the next formula or roll without a further call.
  Model m() {
    sync_slots();
    return Model{w};
  }
  void take_flags() { s.item_broken = w.item_broken; }

  kit::CommandDescriptor& cmd() { return w.cmd; }
  // The command's attribute byte 2, changed in the work record as the module changes it.
  void set_attribute2(u8 v) {
    w.cmd.attributes[2] = v;
    bytes()[s.command_at + offsetof(kit::CommandDescriptor, attributes) + 2] = v;
  }
  bool ether() const { return (w.cmd.flagsA & 0x0100) != 0; }
  kit::Combatant& rec(u32 slot) { return w.rec[slot]; }
  // A() and T() follow the slots as they stand at the call. A reference taken before foot_target()
  // swaps attacker and target still names the old combatant.
  kit::Combatant& A() { return w.rec[s.attacker_slot]; }
  kit::Combatant& T() { return w.rec[s.target_slot]; }
  // The gear lookups have slots of their own, and the swap for a counter-attack leaves those
  // unchanged.
  kit::GearRecord& AG() { return w.rec[s.attacker_gear].gear; }
  kit::GearRecord& TG() { return w.rec[s.target_gear].gear; }
  static bool riding(const kit::Combatant& c) { return (c.battleFlags & 0x80) != 0; }
  static u16& word(kit::Combatant& c, u32 g) { return c.pilot.statusWords[g]; }
  // A bit counts when either the named word or the one after it has it set.
  static u16 pair(kit::Combatant& c, u32 first) {
    return static_cast<u16>(c.pilot.statusWords[first] | c.pilot.statusWords[first + 1]);
  }
  // The rolls share the seed that open() and close() carry, so adding, dropping or reordering a
  // call shifts the results of later ones. The order of the conditions around each roll is part of
  // the rules.
  s32 r100() { return m().r100(); }
  // The gear's counts follow the character's: the first 208 lie in the combat world's table.
  u8& gear_ammo(u8 id) {
    // Id 10 gives 58, in w.ammo; id 208 gives 256, the first one in s.ammo. The largest id, 255,
    // gives 303, the last of the 304 bytes. A count within w.ammo must be changed there, since
    // close() copies that table over s.ammo.
    const u32 at = 48u + id;
    return at < sizeof(w.ammo) ? w.ammo[at] : s.ammo[at];
  }
  // An empty count stays at 0 instead of wrapping to 255.
  static void spend(u8& count) {
    if (count != 0) --count;
  }

  // ---- shared steps ----

  void clear_results() {
    // Code 255 means that nothing has been decided for a slot. Code 0 cannot serve for that, as
    // add_damage_totals() counts it as damage taken.
    for (u32 k = 0; k < 12; ++k) w.damage[k] = 0, w.result[k] = 255;
  }

  void ether_check() {
    // With an ether of 30 and an accuracy of 60 the chance is 90: a roll of 89 passes and one of
    // 90 fails. A failure does not end the action; gear_formula0() later divides the amount of an
    // ether command by three.
    const u32 chance = u32(A().pilot.ether) + w.cmd.accuracy;
    if (u32(r100()) >= chance) w.message = 56, s.ether_failed = 1;
  }

  void enable_deathblows(u8 slot) {
    // Slots above 2 have no row in the party's command tables. resolve() passes the attacker as it
    // stands after the walk, which after a counter-attack may be the member who countered.
    if (slot > 2) return;
    kit::Combatant& c = rec(slot);
    if (riding(c)) {
      if (!(c.gear.status80 & 0x2000)) return;
      for (const u32 k : {21, 23, 24, 25, 26, 27, 28}) w.gear_states[slot][k] = 1;
    } else {
      if (!(word(c, G7) & 0x0400)) return;
      for (const u32 k : {22, 24, 25, 26, 27, 28, 29, 30, 31, 32}) w.foot_states[slot][k] = 1;
    }
  }

  void add_damage_totals() {
    for (u32 k = 0; k < 3; ++k) {
      // Code 0 alone adds to the totals, so the amounts that come with codes such as 2, 10 or 11
      // are left out.
      if (w.result[k] != 0) continue;
      s32& total = riding(rec(k)) ? s.work.gearDamageTaken[k] : s.work.characterDamageTaken[k];
      // The sum is made unsigned so that an overflow wraps instead of being undefined.
      total = static_cast<s32>(static_cast<u32>(total) + w.damage[k]);
    }
  }

  // The halving of flags32 0x0080 and the reflection of flags32 0x0020 on a code-0 result.
  void halve_and_reflect(u8 n) {
    kit::Combatant& t = T();
    if (t.pilot.traitFlags & 0x0080) {
      // A roll below the threshold halves the damage and any other roll adds half: 101 becomes 50
      // or 151. Character 0 has the better odds of the halving.
      const s32 threshold = t.pilot.characterId == 0 ? 80 : 60;
      const u32 d = w.damage[n];
      w.damage[n] = r100() < threshold ? d / 2 : d + d / 2;
    }
    // This comes after the halving, so the attacker gets the already changed amount. The target
    // keeps its own damage, and whatever the formula had stored for the attacker is replaced.
    if (t.pilot.traitFlags & 0x0020) {
      w.result[s.attacker_slot] = 0;
      w.damage[s.attacker_slot] = w.damage[n];
    }
  }

  void copy_attributes(u16 element_status) {
    for (u32 k = 0; k < 4; ++k) s.work.commandAttributes[k] = w.cmd.attributes[k];
    s.work.commandIndexCopy = s.work.commandIndex;
    // If the low six bits are clear, the top four status bits move down into the low four: 0x4000
    // gives 0x04. An attribute the command already has takes precedence.
    if ((s.work.commandAttributes[2] & 0x3F) == 0) {
      s.work.commandAttributes[2] =
          static_cast<u8>(s.work.commandAttributes[2] | (element_status >> 12));
    }
  }

  // ---- on foot ----

  bool counters(u8 n) {
    kit::Combatant& t = rec(n);
    if (n > 2) return false;
    if (word(t, G1) & 0xA000) return false;
    if (word(t, G3) & 0x1000) return false;
    // When the attacker is itself a party member, the target must have bit 0x2000 of G3 to
    // counter.
    if (!(word(t, G3) & 0x2000) && s.attacker_slot <= 2) return false;
    if (!(word(t, G7) & 0x1000)) return false;
    if (w.cmd.flagsA & (0x0100 | 0x2000)) return false;
    if (riding(A())) return false;
    const s32 threshold = t.pilot.characterId == 0 ? 60 : 50;
    // The roll comes before the formula test, so a command with formula 2 still uses one up. The
    // tests above return before rolling.
    return r100() <= threshold && w.cmd.formula != 2;
  }

  void foot_target(u8 n) {
    // The four target indices start out together; a counter-attack below then moves just the slot
    // and the record.
    s.target_slot = n, s.target_record = n, s.target_gear = n, s.target_level = n;
    // The member becomes the attacker with command 20 of its own row, so member 1 uses descriptor
    // 38 + 20 = 58. Its own slot gets code 7 and no damage, and the formula below strikes the
    // original attacker. The roles are not swapped back afterwards.
    if (counters(n)) {
      const u8 a = s.attacker_slot;
      s.attacker_slot = n, s.target_slot = a, s.target_record = a;
      s.command_at = kPartyCommandsAt + (38 * n + 20) * kDescriptorBytes;
      load_command();
      w.result[n] = 7, w.damage[n] = 0, w.message = 52;
    }
    m().formula(w.cmd.formula);
    // This has to precede the next roll, which would copy the old item_broken back over the one
    // the formula set.
    take_flags();
    // After a counter the steps below act on the swapped target.
    const u8 t = s.target_slot;
    kit::Combatant& tr = T();
    if (w.result[t] == 0) {
      // The finish is judged on the formula's damage, before halve_and_reflect() can change it,
      // and needs it to equal the hit points exactly. The tally stops at 65000.
      if (w.damage[t] == tr.pilot.hp && s.attacker_slot <= 2) {
        const u32 tally = u32(A().pilot.finishCount) + 1;
        if (tally <= 65000) A().pilot.finishCount = static_cast<u16>(tally);
      }
      word(tr, G3) &= static_cast<u16>(~0x1000);
      if ((word(tr, G3) & 0x2000) && r100() <= 69) word(tr, G3) &= static_cast<u16>(~0x2000);
      // The code may become 2 here, but the remaining steps of this block still run, as the test
      // for code 0 was made on entry.
      if (ether()) {
        if (tr.pilot.flags36 & 0x4000) w.result[t] = 2;
        if ((tr.pilot.flags36 & 0x2000) && (w.cmd.attributes[2] & 0x0F) == 0) w.result[t] = 2;
      }
      halve_and_reflect(t);
      if (s.attacker_slot <= 2 && t != s.attacker_slot && (word(tr, G1) & 0x0002)) {
        word(tr, G1) &= static_cast<u16>(~0x0002);
        if (t <= 2) word(tr, G0) = s.saved_seals[t];
      }
    }
    // The bit cleared on slots 3 to 10 is the one resolve() tests to force an attack onto
    // character 3, so the forcing ends when that character's damage reaches its hit points.
    if (tr.pilot.characterId == 3 && w.damage[t] >= tr.pilot.hp) {
      for (u32 k = 3; k < 11; ++k) word(rec(k), G3) &= static_cast<u16>(~0x0020);
    }
    // Codes 0 and 2 change places, and 5 also becomes 2. An ether hit turned into 2 above comes
    // back as 0. The else keeps a fresh 2 from being turned back at once.
    if (tr.pilot.flags36 & 0x8000) {
      if (w.result[t] == 0 || w.result[t] == 5) {
        w.result[t] = 2;
      } else if (w.result[t] == 2) {
        w.result[t] = 0;
      }
    }
    // These two tests read the code after the exchange above, so they must stay below it.
    if ((tr.pilot.statusWords[G6] & 0x0080) && w.result[t] == 2) w.damage[t] *= 2;
    if ((tr.pilot.statusWords[G8] & 0x0200) && w.result[t] == 1) w.damage[t] = 0;
    // The effects need a code that is still 0 here, and the first matching flag wins: 0x0800, then
    // 0x4000, then 0x0004.
    if (w.result[t] == 0) {
      const u16 f = w.cmd.flagsA;
      if (f & 0x0800) {
        const auto& e = A().pilot.entries[0];
        Model model = m();
        if (model.status_roll(e.value2, e.value3, e.field0)) {
          model.set_duration(t, w.cmd.statusGroup, w.cmd.statusBits, 5);
        }
      } else if (f & 0x4000) {
        m().formula2();
      } else if (f & 0x0004) {
        // The roll is used up even when the status group is not 110. Each bit then clears a whole
        // status word, so 0xC000 empties G5 and G6.
        if (r100() <= w.cmd.chance && w.cmd.statusGroup == 110) {
          const u16 b = w.cmd.statusBits;
          if (b & 0x8000) tr.pilot.statusWords[G5] = 0;
          if (b & 0x4000) tr.pilot.statusWords[G6] = 0;
          if (b & 0x2000) tr.pilot.statusWords[G7] = 0;
          if (b & 0x1000) tr.pilot.statusWords[G8] = 0;
          if (b & 0x0800) tr.pilot.statusWords[G9] = 0;
          if (b & 0x0400) tr.pilot.statusWords[G10] = 0;
          w.message = 58;
        }
      }
    }
    s.work.shownCommand = (w.cmd.flagsA & 0x0001) ? w.cmd.name : s.work.commandIndex;
  }

  // The order matters: open() fills w, the results are cleared before a formula writes them, and
  // each path out ends in close(), without which the record would keep its old combatants and
  // damage.
  void resolve() {
    open();
    clear_results();
    s.resolve_status = 0, s.item_broken = 0;
    const u8 a = s.work.attackerIndex;
    s.attacker_slot = a, s.attacker_gear = a;
    // An attacker already in a gear leaves without add_damage_totals(); a command on foot that
    // flag 0x0010 sends to the gear path below does add them.
    if (riding(rec(a))) {
      gear_action();
      enable_deathblows(s.attacker_slot);
      return close();
    }
    const u8 ci = s.work.commandIndex;
    // Party rows hold 38 descriptors, so command 5 of member 2 is number 81. Enemies share one
    // table, indexed by the command alone.
    s.command_at = a < 3 ? kPartyCommandsAt + (38u * a + ci) * kDescriptorBytes
                         : kEnemyCommandsAt + u32(ci) * kDescriptorBytes;
    load_command();
    m().seal_deathblows(a, 1);
    if (w.cmd.flagsA & 0x0010) {
      gear_action();
      enable_deathblows(s.attacker_slot);
      add_damage_totals();
      return close();
    }
    s.ether_failed = 0;
    if (ether() && A().pilot.characterId == 1) ether_check();
    // Commands 4 and 5 take their attribute from entries 1 and 2, which is the index less 3.
    if (A().pilot.characterId == 4 && (ci == 4 || ci == 5)) {
      set_attribute2(A().pilot.entries[ci - 3].value4);
    }
    u16& mask = s.work.targetMask;
    // Masks 1 to 6 aim at one or two party members. An attack on all three, mask 7, is not
    // redirected, and without a character 3 in the party the mask stays as it was. The change is
    // made in the work record itself.
    if ((word(A(), G3) & 0x0020) && mask >= 1 && mask <= 6) {
      for (u32 k = 0; k < 3; ++k) {
        if (rec(k).pilot.characterId == 3) mask = static_cast<u16>(1u << k);
      }
    }
    u32 bit = 1;
    // The walk counts in target_slot itself, which a counter-attack changes: the count then goes
    // on from the swapped slot while bit still moves one place per pass. A local counter would
    // give a different walk.
    for (s.target_slot = 0; s.target_slot < 11; ++s.target_slot) {
      if (mask & bit) foot_target(s.target_slot);
      bit = (bit << 1) & 0xFFFF;
    }
    copy_attributes(pair(A(), G9));
    enable_deathblows(s.attacker_slot);
    kit::Combatant& at = A();
    if (at.pilot.characterId == 4 && s.item_broken == 0) {
      // Commands 0 to 3 spend from the first entry's item, 6 from the fourth's, and 7 to 19 from
      // both; 4 and 5 spend nothing here. If both entries hold the same item, its count drops
      // twice.
      const bool first = ci <= 3 || (ci >= 7 && ci <= 19);
      const bool fourth = ci == 6 || (ci >= 7 && ci <= 19);
      if (first) spend(w.ammo[at.pilot.entryItems[0]]);
      if (fourth) spend(w.ammo[at.pilot.entryItems[3]]);
    }
    // The limit is tested before the gain is added: 64999 with a gain of 10 becomes 65009 and then
    // stays there.
    if (s.attacker_slot <= 2 && ci <= 6 && at.pilot.useCounts[ci] <= 64999) {
      at.pilot.useCounts[ci] =
          static_cast<u16>(at.pilot.useCounts[ci] + at.pilot.useGain + at.pilot.useGainBonus);
    }
    add_damage_totals();
    close();
  }

  // ---- in a gear ----

  void gear_action() {
    const u8 a = s.work.attackerIndex;
    const u8 ci = s.work.commandIndex;
    s.command_at = a < 3 ? kGearCommandsAt + (42u * a + ci) * kDescriptorBytes
                         : kEnemyCommandsAt + u32(ci) * kDescriptorBytes;
    load_command();
    m().seal_deathblows(a, 1);
    s.attacker_level = a;
    s.ether_failed = 0;
    if (ether() && A().pilot.characterId == 1) ether_check();
    if ((A().pilot.gearId == 5 || A().pilot.gearId == 13) && ci == 1) {
      set_attribute2(AG().entries[1].valueE);
    }
    const u16 mask = s.work.targetMask;
    u32 bit = 1;
    // Unlike the walk on foot, this one counts in a local, so nothing done to a target can move
    // it.
    for (u8 n = 0; n < 11; ++n, bit = (bit << 1) & 0xFFFF) {
      if (!(mask & bit)) continue;
      s.target_slot = n, s.target_record = n, s.target_gear = n, s.target_level = n;
      // Against a target on foot, commands 0 to 2 and 12 to 14 both move to 15 to 17. The choices
      // below still go by ci, the index first chosen, while command_at stays moved for the rest of
      // the walk.
      if (!riding(rec(n))) {
        if (ci >= 12 && ci <= 14) s.command_at += 3 * kDescriptorBytes, load_command();
        if (ci <= 2) s.command_at += 15 * kDescriptorBytes, load_command();
      }
      gear_formula(w.cmd.formula);
      if (w.result[n] == 0) {
        if (w.cmd.flagsA & 0x0800) {
          gear_status_roll(1);
        } else if (w.cmd.flagsA & 0x4000) {
          gear_status_roll(0);
        }
      }
      s.work.shownCommand = w.cmd.name;
      if (s.attacker_slot <= 2) {
        kit::Combatant& level = rec(s.attacker_level);
        const u8 hud = bytes()[kGearHudLevelAt];
        if (ci <= 2) {
          // The level rises by one per target and stops at field149.
          const u32 up = u32(level.attackLevel) + 1;
          if (up <= level.field149) level.attackLevel = static_cast<u8>(up);
        } else if (ci <= 5) {
          level.attackLevel = static_cast<u8>(hud - 1);
        } else if (ci <= 8) {
          level.attackLevel = static_cast<u8>(hud - 2);
        } else if (ci <= 11) {
          level.attackLevel = static_cast<u8>(hud - 3);
        }
        if (ci >= 3 && ci <= 11) {
          // Commands 3 and 4 add 1, 5 adds 2, 6 and 7 add 2, 8 adds 4, 9 and 10 add 3, and 11 adds
          // 6. This runs once per target, so two targets double the gain.
          u32 gain = ci / 3u;
          if (ci == 5) gain += 1;
          if (ci == 8) gain += 2;
          if (ci == 11) gain += 3;
          A().pilot.field54 = static_cast<u8>(A().pilot.field54 + gain);
        }
      }
      kit::Combatant& t = T();
      if (w.result[n] == 0 && (word(t, G3) & 0x2000) && r100() <= 79) {
        word(t, G3) &= static_cast<u16>(~0x2000);
        TG().status7C &= static_cast<u16>(~0x1000);
      }
      if (w.result[n] == 10 && (TG().field7E & 0x0080)) w.damage[n] = 0;
      if (w.result[n] == 0) halve_and_reflect(n);
      if ((t.pilot.statusWords[G8] & 0x0200) && w.result[n] == 1) w.damage[n] = 0;
      // Bit 0x0020 of G5 is rebuilt from the gear's bit 0x0200 for each target: it is cleared when
      // the gear lacks it, whatever it was before.
      t.pilot.statusWords[G5] = static_cast<u16>((t.pilot.statusWords[G5] & ~0x0020) |
                                                 ((TG().status80 & 0x0200) ? 0x0020 : 0));
    }
    // The walk on foot also leaves 11 here. No target is current from this point on, so T() must
    // not be used below.
    s.target_slot = 11;
    kit::Combatant& at = A();
    if (at.pilot.characterId == 4) {
      // Commands 15 and 17 are the on-foot variants of 0 and 2 and spend from the same part as
      // those do.
      const bool first = ci == 0 || ci == 15 || (ci >= 3 && ci <= 14);
      const bool fourth = ci == 2 || ci == 17 || (ci >= 3 && ci <= 14);
      if (first) spend(gear_ammo(AG().partItems[0]));
      if (fourth) spend(gear_ammo(AG().partItems[3]));
    }
    copy_attributes(static_cast<u16>(at.pilot.statusWords[G8] | AG().status84.half.active));
  }

  u32 gear_status_roll(u8 source) {
    kit::Combatant& t = T();
    kit::GearRecord& g = TG();
    // The result is 1 when the roll takes hold and 0 when the target is on foot, the roll fails or
    // the gear resists. gear_formula() turns a 0 into result code 6.
    if (!riding(t)) return 0;
    u16 bits;
    u8 chance, kind, duration;
    // Source 1 takes the status from the attacking gear's first entry and lasts 5. Otherwise the
    // command supplies it, with its power serving as the duration.
    if (source == 1) {
      const auto& e = AG().entries[0];
      bits = e.field0, chance = e.value10, kind = e.value11, duration = 5;
    } else {
      bits = w.cmd.statusBits, chance = w.cmd.chance, kind = w.cmd.statusGroup;
      duration = w.cmd.power;
    }
    // The chance is compared as a signed byte, so a value of 128 or more counts as negative.
    if (r100() > static_cast<s8>(chance)) return 0;
    u8* timers = t.statusTimers;
    auto message = [this](u8 v) { w.message = v; };
    switch (kind) {
      case 0:
        // Here the new status cancels an existing one instead of being added: bit 0x8000 goes from
        // both records, with no timer or message.
        if ((bits & 0x0020) && (g.status80 & 0x8000)) {
          g.status80 &= 0x7FFF;
          t.pilot.statusWords[G5] &= 0x7FFF;
          return 1;
        }
        if (g.field7E & bits) return 0;
        // The cases match a single bit exactly. A value with several bits is still added to
        // status7C below, but starts no timer and gives no message.
        switch (bits) {
          case 0x0010:
            timers[5] = duration, message(42);
            break;
          case 0x0020:
            timers[4] = duration, word(t, G1) |= 0x1000, message(41);
            break;
          case 0x0080:
            timers[3] = duration, message(39);
            break;
          case 0x0100:
            timers[2] = duration, message(38);
            break;
          case 0x0200:
            timers[1] = duration, message(37);
            break;
          case 0x0400:
            timers[0] = duration, word(t, G1) |= 0x2000, message(36);
            break;
          case 0x1000:
            word(t, G3) |= 0x2000;
            break;
          case 0x0004:
            message(43);
            break;
          case 0x0040:
            message(40);
            break;
          default:
            break;
        }
        g.status7C |= bits;
        break;
      case 1:
        // Bits 0xA and 0x5 are opposites: in gear_formula0() 0x8 raises attack by a fifth and 0x4
        // lowers it by as much. If the opposite is present it is removed and the new one is not
        // set, so 0x8 on a gear with 0x4 leaves neither.
        if ((bits & 0xA) && (g.status80 & 0x5)) return g.status80 &= u16(~0x5), 1;
        if ((bits & 0x5) && (g.status80 & 0xA)) return g.status80 &= u16(~0xA), 1;
        g.status80 |= bits;
        switch (bits) {
          case 0x0020:
            timers[12] = duration, message(22);
            break;
          case 0x0040:
            timers[11] = duration, message(21);
            break;
          case 0x1000:
            timers[10] = duration, message(45);
            break;
          case 0x0001:
          case 0x0004:
            message(26);
            break;
          case 0x0002:
          case 0x0008:
            message(25);
            break;
          case 0x0400:
            message(47);
            break;
          case 0x0800:
            message(46);
            break;
          default:
            break;
        }
        break;
      case 3: {
        u16& active = g.status84.half.active;
        // The top digit is replaced, not merged: active 0x1200 with bits 0x4000 becomes 0x4200. A
        // permanent status in the same digit refuses the new one.
        if (bits >= 0x1000) {
          if (g.status84.half.permanent > 0x0FFF) return 0;
          active = static_cast<u16>((active & 0x0FFF) | bits);
          timers[7] = duration;
        }
        if (bits & 0x0F00) {
          if (g.status84.half.permanent & 0x0F00) return 0;
          active = static_cast<u16>((active & 0xF0FF) | bits);
          timers[8] = duration;
        }
        if (bits >= 0x1000) {
          if (bits == 0x1000) message(30);
          if (bits == 0x2000) message(29);
          if (bits == 0x4000) message(28);
          if (bits == 0x8000) message(27);
        } else {
          if (bits == 0x0100) message(33);
          if (bits == 0x0200) message(34);
          if (bits == 0x0400) message(31);
          if (bits == 0x0800) message(32);
        }
        break;
      }
      case 10:
        g.status84.half.active &= static_cast<u16>(~bits);
        break;
      case 11:
        if (!(g.field7E & 0x0040)) {
          const u8 d = static_cast<u8>(g.defense + bits);
          g.defense = d > 99 ? 99 : d;
          message(40);
        }
        break;
      case 12:
        w.result[s.target_slot] = 0;
        w.damage[s.target_slot] = Model::divu(g.hp, bits);
        break;
      case 13:
        w.result[s.target_slot] = 0;
        w.damage[s.target_slot] = g.hp - 1;
        break;
      case 14:
        g.status80 = 0, g.status84.half.active = 0;
        if (bits == 1) g.status82 = 0, g.status84.half.permanent = 0;
        break;
      case 15:
        g.status7C &= 0xFFFE, word(t, G1) &= static_cast<u16>(~0x0080);
        break;
      case 16:
        g.status7C |= 1, word(t, G1) |= 0x0080;
        break;
      default:
        break;
    }
    return 1;
  }

  u8 gear_hit_kind() {
    kit::Combatant& a = A();
    kit::Combatant& t = T();
    kit::GearRecord& ag = AG();
    kit::GearRecord& tg = TG();
    const u16 f = w.cmd.flagsA;
    // Flag 0x1000 gives a miss with or without 0x0200; 0x0200 alone misses just when the target
    // has protection bit 0x0008.
    if (f & 0x0200) {
      if ((f & 0x1000) || (t.pilot.protectionFlags & 0x0008)) return 3;
    } else if (f & 0x1000) {
      return 3;
    }
    // This stands before the certain hits below, so the target's bit 0x0100 beats them.
    if (pair(t, G5) & 0x0100) return 3;
    if ((word(t, G1) & 0x2000) || (f & 0x8000) || (word(t, G3) & 0x1000)) return 1;
    s32 A_ = a.pilot.hitRate;
    if (gear_ammo(ag.partItems[0]) == 0) A_ += ag.hitBonus;
    s32 E = t.pilot.evasionRate;
    if (tg.hitBonus != 0) E += tg.hitBonus / 2;
    if (a.pilot.characterId == 4) {
      if (((w.cmd.itemKinds & 0x80) && gear_ammo(ag.partItems[0]) == 0) ||
          ((w.cmd.itemKinds & 0x20) && gear_ammo(ag.partItems[3]) == 0)) {
        return 3;
      }
    }
    if ((ag.status80 | ag.status82) & 0x0800) A_ += A_ / 2;
    s32 B = 0;
    if (riding(t)) {
      if ((tg.status80 | tg.status82) & 0x0400) E += E / 2;
      if (tg.status7C & 0x0C00) return 1;
      B = (tg.status7C & 0x0010) ? 30 : 0;
    } else {
      A_ = static_cast<s16>(A_) / 2;
      if (pair(t, G5) & 0x0800) E += E / 2;
    }
    if (t.battleFlags & 1) return r100() <= 94 ? 2 : 1;
    // A roll that exceeds H by T_ or more misses; a second roll then separates a hit from a guard.
    // With H at 40 and T_ at 25, a first roll of 65 misses, while 50 followed by 70 is guarded.
    // Without status 0x0010 on the attacking gear T_ is 60 higher.
    const s32 H = A_ - E + w.cmd.hitBonus;
    const s32 D = static_cast<s16>(r100() - H);
    const u16 S = pair(t, G5);
    if (S & 0x0020) return D <= 49 ? 1 : 3;
    if (S & 0x0040) return D <= 49 ? 1 : 2;
    const s32 T_ = 25 + B + ((ag.status7C & 0x0010) ? 0 : 60);
    if (D >= T_) return 3;
    return r100() - H < T_ ? 1 : 2;
  }

  void gear_formula0() {
    const u8 n = s.target_slot, as = s.attacker_slot;
    kit::Combatant& a = A();
    kit::Combatant& t = T();
    kit::GearRecord& ag = AG();
    kit::GearRecord& tg = TG();
    u8 hit = gear_hit_kind();
    u16 attack = m().attack_value();
    if (ether()) {
      u32 f = ag.frameFactor;
      // The factor counts quarters, and 4 leaves the attack unchanged. An attack of 100 with
      // factor 6 becomes 150, and bit 0x0040 adds half of that again, giving 225.
      if (f == 0 || (ag.status7C & 0x0001)) f = 4;
      u32 v = u32(attack) * f / 4;
      if ((ag.status80 | ag.status82) & 0x0040) v += u32(attack) * f / 8;
      attack = static_cast<u16>(v);
    }
    u16 defense = m().defense_value();
    const u32 d = tg.defense;
    // The gear's defense value is a percentage taken off: 25 turns 200 into 150. For ether it
    // reduces the armor instead, which counts only for a target in a gear.
    if (!ether()) {
      if (d != 0) defense = static_cast<u16>((100 - d) * defense / 100);
    } else {
      u32 X = tg.armor;
      if (d != 0 && X != 0) X = (100 - d) * X / 100;
      if (riding(t)) defense = static_cast<u16>(defense + X);
      if ((tg.status80 | tg.status82) & 0x0020) defense = static_cast<u16>(defense + defense / 2);
    }
    m().adjust(attack, defense, hit);
    const u16 ab = ag.status80 | ag.status82;
    // Each step works on the result of the one before, so 100 with both raising bits becomes 120
    // and then 132. The same bits act the opposite way on the defense.
    if (ab & 0x0008) attack = static_cast<u16>(attack + attack / 5);
    if (ab & 0x0002) attack = static_cast<u16>(attack + attack / 10);
    if (ab & 0x0004) attack = static_cast<u16>(attack - attack / 5);
    if (ab & 0x0001) attack = static_cast<u16>(attack - attack / 10);
    const u16 tb = tg.status80 | tg.status82;
    if (tb & 0x0004) defense = static_cast<u16>(defense + defense / 5);
    if (tb & 0x0001) defense = static_cast<u16>(defense + defense / 10);
    if (tb & 0x0008) defense = static_cast<u16>(defense - defense / 5);
    if (tb & 0x0002) defense = static_cast<u16>(defense - defense / 10);
    const u8 at2 = w.cmd.attributes[2];
    if (at2 & 0x10) {
      if (!(word(t, G4) & 0x0040)) word(t, G3) |= 0x0040;
      const u16 drains = ag.status84.half.active | ag.status84.half.permanent;
      // The drain goes into the attacker's own slot, in whole tenths: a maxHp of 1234 gives 2 *
      // 123 = 246. With both bits set, the second replaces the first.
      if (drains & 0x4000) w.result[as] = 3, w.damage[as] = 2u * (a.pilot.maxEp / 10u);
      if (drains & 0x1000) w.result[as] = 2, w.damage[as] = 2u * (ag.maxHp / 10u);
    }
    if ((at2 & 0x20) && !(word(t, G4) & 0x0080)) word(t, G3) |= 0x0080;
    // The mark set a few lines up is used by this same hit and then cleared. Bit 0x0080 instead
    // waits on the target until that combatant attacks, when it costs a quarter of the attack.
    if (word(t, G3) & 0x0040) {
      defense = static_cast<u16>(defense - defense / 4);
      word(t, G3) &= static_cast<u16>(~0x0040);
    }
    if (word(a, G3) & 0x0080) {
      attack = static_cast<u16>(attack - attack / 4);
      word(a, G3) &= static_cast<u16>(~0x0080);
    }
    const s32 mul = ether() ? 5 : 4, sub = ether() ? 4 : 3;
    // Attack 100 against defense 80 gives 400 - 240 = 160, or 500 - 320 = 180 for ether.
    s32 amount = defense != 0 ? mul * attack - sub * defense : mul * attack;
    if (w.cmd.amountKind <= 1) {
      // Power counts in twentieths, so 30 turns 160 into 240; flag 0x0400 uses 20, which changes
      // nothing.
      amount = amount * ((w.cmd.flagsA & 0x0400) ? 20 : s32(w.cmd.power)) / 20;
    }
    if (amount < 1) {
      amount = 0;
    } else {
      // A random number is drawn only for an amount of at least 1. An amount of 160 gains the
      // remainder of a division by 160 / 15 + 2 = 12.
      const s32 r = m().rand();
      amount += amount >= 15 ? Model::rem(r, amount / 15 + 2) : r % 3;
    }
    for (u32 i = 0; i < 16; ++i) {
      // The highest bit goes with resistances[0], and the break lets just the first element found
      // count. A resistance of 5 leaves 15 twentieths, so 160 becomes 120, and 20 or more leaves
      // nothing.
      if (!(w.cmd.elements & (1u << (15 - i)))) continue;
      const u8 v = tg.resistances[i];
      if (v >= 20) {
        amount = 0;
      } else if (v != 0) {
        amount = amount * (20 - v) / 20;
      }
      break;
    }
    switch (hit) {
      case 1:
        w.result[n] = 0;
        break;
      case 2: {
        w.result[n] = 5;
        // A guard of 0 halves the amount and 9, the most that counts, leaves a twentieth: 200
        // becomes 100 or 10.
        const s32 guard = tg.guard < 9 ? tg.guard : 9;
        if (amount != 0) amount = amount * (10 - guard) / 20;
        break;
      }
      case 3:
        w.result[n] = 4, amount = 0;
        break;
      case 4:
        w.result[n] = 2;
        break;
      default:
        break;
    }
    if (s.ether_failed && ether()) amount /= 3;
    w.damage[n] = amount < 1 ? 0 : amount > 9998 ? 9999 : static_cast<u32>(amount);
  }

  void gear_formula(u32 k) {
    // Formulas that store no code, such as 2, 5 and 8, leave the slot at 255, so the steps in
    // gear_action() that need code 0 pass them by.
    const u8 n = s.target_slot;
    kit::GearRecord& tg = TG();
    const u32 power = w.cmd.power;
    switch (k) {
      case 0:
        gear_formula0();
        break;
      case 1:
        if (!gear_status_roll(0)) w.result[n] = 6;
        break;
      case 2:
        tg.defense = 0;
        break;
      case 3:
        w.result[n] = 2, w.damage[n] = tg.maxHp * tg.field4F / 10u;
        break;
      case 4:
        w.result[n] = 2, w.damage[n] = tg.maxHp * power / 20u;
        break;
      case 5:
        rec(s.target_level).attackLevel = 4;
        T().statusTimers[6] = 3;
        break;
      case 6:
        w.result[n] = 10, w.damage[n] = power * tg.maxFuel / 20u;
        break;
      case 7:
        w.result[n] = 11, w.damage[n] = power * tg.maxFuel / 20u;
        break;
      case 8:
        // The mask removes 0x07F4, the bits for which gear_status_roll() has a message under kind
        // 0, and keeps the others, among them 0x0001 and 0x1000.
        tg.status7C &= 0xF80B;
        word(T(), G0) &= static_cast<u16>(~0x0020);
        break;
      case 10:
        w.result[n] = 2, w.damage[n] = power * A().pilot.ether;
        break;
      default:
        break;
    }
  }
};

}  // namespace battle_combat_test
