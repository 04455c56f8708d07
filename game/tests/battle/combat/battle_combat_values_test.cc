// The attack and defence values and the element adjustment, case by case from the rules.
#include "battle_combat_fixture.h"

namespace battle_combat_test {
namespace {

using Values = BattleCombat;

// A plain world: attacker and target on foot, a physical command of amount and defence kind 0.
World plain(u8 attacker, u8 target) {
  World w{};
  w.attacker = attacker, w.target = target;
  // Full hit points and character 1 keep the hit-point and character rules out of a case unless
  // its shape function changes them.
  for (auto& r : w.rec) r.pilot.characterId = 1, r.pilot.maxHp = 100, r.pilot.hp = 100;
  w.seed = seed_for_draw(99);  // no lucky blow
  return w;
}

// Shape functions run on a plain World with attacker 0 and target 3, and may swap the two. The top
// four bits of itemKinds pick entries 0 to 3, 0x80 being entry 0 and 0x40 entry 1. Division drops
// the remainder at each step: 100 with a quarter more twice goes 125, then 156.
TEST_F(Values, AttackValueCasesOnFootAndInGear) {
  struct Case {
    const char* name;
    void (*shape)(World&);
    u16 expected;
    bool draws;  // the party's lucky-blow draw
  };
  // The gear row is 10 x 2 + 1 + 2 + 3 = 26, its fourth entry being left out despite its bit. On
  // foot, attack 10 with two entries of 10 gives 40, not 45, so the extra half is not taken on the
  // whole sum.
  const Case cases[] = {
      {"a small maximum makes the factor m + 11",
       [](World& w) {
         w.attacker = 3, w.target = 0;
         auto& p = w.rec[3].pilot;
         p.attack = 40, p.hp = 5, p.maxHp = 9, p.statusWords[5] = 0x0400;
       },
       150, false},
      {"the hit-point factor by tenths of the maximum",
       [](World& w) {
         w.attacker = 3, w.target = 0;
         auto& p = w.rec[3].pilot;
         p.attack = 40, p.hp = 5, p.maxHp = 20, p.statusWords[5] = 0x0400;
       },
       120, false},
      {"an amount kind of 3 gives 0",
       [](World& w) { w.rec[0].pilot.attack = 90, w.cmd.amountKind = 3; }, 0, true},
      {"a negative amount kind gives 0",
       [](World& w) { w.rec[0].pilot.attack = 90, w.cmd.amountKind = 0xFF; }, 0, true},
      {"an enemy gets no element bonus, no character bonus and no draw",
       [](World& w) {
         w.attacker = 3, w.target = 0;
         w.rec[3].pilot.attack = 100, w.rec[3].pilot.characterId = 10;
         w.cmd.attributes[2] = 0x30, w.rec[0].pilot.weakness = 0x70;
       },
       100, false},
      {"element 0x10 against its weakness twice a quarter more",
       [](World& w) {
         w.rec[0].pilot.attack = 100, w.cmd.attributes[2] = 0x10, w.rec[3].pilot.weakness = 0x10;
       },
       156, true},
      {"element 0x20 against a strong weakness twice a quarter more",
       [](World& w) {
         w.rec[0].pilot.attack = 100, w.cmd.attributes[2] = 0x20, w.rec[3].pilot.weakness = 0x60;
       },
       156, true},
      {"a gear's fourth entry adds nothing",
       [](World& w) {
         auto& a = w.rec[0];
         a.battleFlags = 0x80, a.gear.attack = 10, a.gear.attackScale = 2;
         a.gear.entries[0].valueE = 1, a.gear.entries[1].valueE = 2, a.gear.entries[2].valueE = 3;
         a.gear.entries[3].valueE = 50, a.pilot.entries[3].value4 = 50;
         w.cmd.itemKinds = 0xF0;
       },
       26, true},
      {"on foot the fourth entry counts and a half more with status 9 bit 0",
       [](World& w) {
         auto& p = w.rec[0].pilot;
         p.attack = 10;
         for (auto& e : p.entries) e.value4 = 10;
         p.statusWords[9] = 0x0001;
         w.cmd.itemKinds = 0x90;
       },
       40, true},
      {"a gear base of 255 x 257 and one more wraps to 0",
       [](World& w) {
         w.attacker = 3, w.target = 0;
         auto& a = w.rec[3];
         a.battleFlags = 0x80, a.gear.attack = 255, a.gear.attackScale = 255;
         // The status raises the scale from 255 to 257, so the base is 65535, and the entry's 1
         // carries it past 16 bits to 0.
         a.gear.status82 = 0x1000, a.gear.entries[0].valueE = 1;
         w.cmd.itemKinds = 0x80;
       },
       0, false},
      {"kind 2 takes six tenths of character 4's shares and the power in twentieths",
       [](World& w) {
         auto& p = w.rec[0].pilot;
         p.characterId = 4, p.attack = 20, p.entries[0].value4 = 100;
         w.cmd.itemKinds = 0x80, w.cmd.amountKind = 2, w.cmd.power = 30;
       },
       // (60 + 20) x 30 / 20, then a quarter more twice against nothing: 120.
       120, true},
      {"an ether command: ether x 5 / 4, doubled, kind 1",
       [](World& w) {
         auto& p = w.rec[0].pilot;
         // The first status turns 40 into 50 and the second doubles that to 100.
         p.ether = 40, p.statusWords[7] = 0x8000, p.statusWords[8] = 0x2000;
         w.cmd.flagsA = 0x0100, w.cmd.amountKind = 1;
       },
       100, true},
      {"character 8's ether by its gear's frame factor",
       [](World& w) {
         auto& a = w.rec[0];
         a.pilot.characterId = 8, a.pilot.ether = 40, a.gear.frameFactor = 6;
         w.cmd.flagsA = 0x0100, w.cmd.amountKind = 1;
       },
       60, true},
      {"no base attack with flag 0x20",
       [](World& w) {
         w.rec[0].pilot.attack = 50, w.rec[0].pilot.entries[1].value4 = 7;
         w.cmd.flagsA = 0x0020, w.cmd.itemKinds = 0x40;
       },
       7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = plain(0, 3);
    c.shape(w);
    put(w);
    // Only the low 16 bits of the returned register are the value.
    EXPECT_EQ(static_cast<u16>(call(kAttackValue)), c.expected);
    const u32 after = word(kRandSeed);
    // A moved seed is the sign of a draw. Party attackers draw even when the value is 0, so
    // skipping the draw for them would shift every later random result.
    EXPECT_EQ(after != w.seed, c.draws);
  }
}

TEST_F(Values, CharacterSevensCountAndEveryPartyAttackersLuckyBlow) {
  // A blow is lucky when the draw is below 10, or below 60 with trait 0x0200, so 9 and 59 succeed
  // where 10 and 60 fail. It adds a half, 250 becoming 375, or doubles with trait 0x0400, giving
  // 500. The count of weakened members is for character 7 alone: character 1 starts from 100 in
  // the same party.
  struct Case {
    u16 traits;
    u32 draw;
    u8 character;
    u16 expected;
  };
  // Slot 1 (character 0) below a quarter counts 2, slot 2 (character 3, in its gear) below half
  // counts 1: 100 + 3 x 50 = 250 for character 7, then the lucky blow.
  const Case cases[] = {
      {0x0000, 99, 7, 250}, {0x0000, 9, 7, 375},  {0x0000, 10, 7, 250}, {0x0400, 9, 7, 500},
      {0x0200, 59, 7, 375}, {0x0200, 60, 7, 250}, {0x0000, 9, 1, 150},  {0x0600, 59, 1, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    World w = plain(0, 3);
    auto& a = w.rec[0].pilot;
    a.characterId = c.character, a.attack = 100, a.traitFlags = c.traits;
    w.rec[1].pilot.characterId = 0, w.rec[1].pilot.hp = 24;
    // Slot 2's pilot keeps full hit points, so it can count only through its gear's 49 of 100.
    w.rec[2].pilot.characterId = 3, w.rec[2].battleFlags = 0x80;
    w.rec[2].gear.hp = 49, w.rec[2].gear.maxHp = 100;
    w.seed = seed_for_draw(c.draw);
    put(w);
    EXPECT_EQ(static_cast<u16>(call(kAttackValue)), c.expected);
  }
}

TEST_F(Values, DefenceValueCases) {
  struct Case {
    const char* name;
    void (*shape)(World&);
    u16 expected;
  };
  // The extra half goes to the defence alone: 10 + 20 x 3 / 2 = 40, where the whole sum would give
  // 45. In its gear the target uses neither the pilot's defence nor the factors for fallen party
  // members, so 300 stays 300.
  const Case cases[] = {
      {"body and defence, a half more defence with status 5 bit 8",
       [](World& w) {
         auto& p = w.rec[3].pilot;
         p.bodyDefense = 10, p.defense = 20, p.statusWords[6] = 0x0100;
       },
       40},
      {"in its gear: the gear's body defence, no party factors",
       [](World& w) {
         auto& t = w.rec[3];
         t.battleFlags = 0x80, t.gear.bodyDefense = 300, t.pilot.defense = 20;
         t.pilot.traitFlags = 0x0007, w.rec[1].pilot.statusWords[1] = 0x8000;
       },
       300},
      {"ether defence a half more, kind 1",
       [](World& w) {
         auto& p = w.rec[3].pilot;
         p.etherDefense = 30, p.statusWords[8] = 0x4000;
         w.cmd.flagsA = 0x0100, w.cmd.defenseKind = 1;
       },
       45},
      {"kind 2 is the body alone",
       [](World& w) {
         w.rec[3].pilot.bodyDefense = 10, w.rec[3].pilot.defense = 20, w.cmd.defenseKind = 2;
       },
       10},
      {"another kind is 0",
       [](World& w) { w.rec[3].pilot.bodyDefense = 10, w.cmd.defenseKind = 0x80; }, 0},
      {"two of the party down: factor 2/4, then 4/2",
       [](World& w) {
         auto& p = w.rec[3].pilot;
         // An odd base shows the order and the rounding: 101 x 2 / 4 is 50, and 50 x 4 / 2 is 100,
         // where the opposite order would give 101.
         p.bodyDefense = 101, p.traitFlags = 0x0006;
         w.rec[0].pilot.statusWords[1] = 0x8000, w.rec[2].pilot.statusWords[1] = 0x8000;
       },
       100},
      {"factor 0x1 for an ether command, 0x4 not",
       [](World& w) {
         auto& p = w.rec[3].pilot;
         // With one member down, factor 0x1 makes 10 x 3 / 2 = 15; the 0x4 beside it must leave
         // that alone.
         p.etherDefense = 10, p.traitFlags = 0x0005;
         w.cmd.flagsA = 0x0100, w.cmd.defenseKind = 1;
         w.rec[1].pilot.statusWords[1] = 0x8000;
       },
       15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = plain(0, 3);
    c.shape(w);
    put(w);
    EXPECT_EQ(static_cast<u16>(call(kDefenseValue)), c.expected);
  }
}

// The attack is multiplied by M tenths, with M starting at 10. A weakness makes it 15, a strong
// one 18, a matching imbued element adds 2, and an opposed guard makes it 13. Guard cuts are 6 for
// an ether command and 3 for a physical one, which skips the first cut.
TEST_F(Values, ElementAdjustmentCases) {
  struct Case {
    const char* name;
    void (*shape)(World&);
    u16 attack, defense;
    u8 hit;
  };
  const Case cases[] = {
      {"no element", [](World&) {}, 100, 50, 1},
      {"weakness 15 tenths",
       [](World& w) { w.cmd.attributes[2] = 0x10, w.rec[3].pilot.weakness = 0x10; }, 150, 50, 1},
      {"strong weakness 18 tenths",
       [](World& w) { w.cmd.attributes[2] = 0x10, w.rec[3].pilot.weakness = 0x50; }, 180, 50, 1},
      {"the imbued element adds 2",
       [](World& w) {
         w.cmd.attributes[2] = 0x01, w.rec[3].pilot.weakness = 0x01;
         // The element's number sits in the top four bits, so 0x1000 imbues element 0x01: 15 + 2 =
         // 17 tenths, or 170.
         w.rec[0].pilot.statusWords[10] = 0x1000;
       },
       170, 50, 1},
      {"no command element: the imbued one",
       [](World& w) { w.rec[0].pilot.statusWords[9] = 0x2000, w.rec[3].pilot.weakness = 0x42; },
       200, 50, 1},
      {"two guard cuts of 6: M is -2, a tenth, absorbed",
       [](World& w) {
         w.cmd.flagsA = 0x0100, w.cmd.attributes[2] = 0x01;
         // Both cuts apply, 10 - 6 - 6 = -2. A negative M is not used as a factor; the attack
         // falls to a tenth and the hit code becomes 4.
         w.rec[3].pilot.statusWords[9] = 0x010E;
       },
       10, 50, 4},
      {"a physical command gets only the second cut of 3",
       [](World& w) { w.cmd.attributes[2] = 0x01, w.rec[3].pilot.statusWords[10] = 0x0102; }, 70,
       50, 1},
      {"a gear's guard from its status word",
       [](World& w) {
         w.cmd.attributes[2] = 0x04, w.rec[3].battleFlags = 0x80;
         // One cut of 3 leaves 7 tenths, yet the hit code is 4 here too, so absorption does not
         // depend on M being negative.
         w.rec[3].gear.status84.half.permanent = 0x040A;
       },
       70, 50, 4},
      {"opposed element 1 against guard bit 1",
       [](World& w) { w.cmd.attributes[2] = 0x01, w.rec[3].pilot.statusWords[9] = 0x0200; }, 130,
       50, 1},
      {"opposed element 8 against guard bit 2",
       [](World& w) { w.cmd.attributes[2] = 0x08, w.rec[3].pilot.statusWords[9] = 0x0400; }, 130,
       50, 1},
      {"two elements have no opposite",
       [](World& w) { w.cmd.attributes[2] = 0x03, w.rec[3].pilot.statusWords[9] = 0x0300; }, 100,
       50, 1},
      {"flat fifths of both records",
       [](World& w) { w.rec[0].pilot.traitFlags = 0x0010, w.rec[3].pilot.traitFlags = 0x0010; },
       120, 60, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = plain(0, 3);
    c.shape(w);
    put(w);
    // The routine changes attack, defence and hit code in place, so all three are set again for
    // each case.
    set_half(kScratch, 100), set_half(kScratch + 2, 50), memory[kScratch + 4] = 1;
    call(kAdjustForElements);
    EXPECT_EQ(half(kScratch), c.attack);
    EXPECT_EQ(half(kScratch + 2), c.defense);
    EXPECT_EQ(memory[kScratch + 4], c.hit);
  }
}

}  // namespace
}  // namespace battle_combat_test
