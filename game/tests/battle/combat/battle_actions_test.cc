// Whole actions through the resolution on foot and in gears, and the gear formulas, on eleven
// slots of zeroed records with the rolls chosen through the generator's seed.
#include <array>
#include <cstring>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_combat_fixture.h"
#include "mode/global_addresses.h"

namespace battle_combat_test {
namespace battle_actions_test {
namespace {

constexpr u32 kEnemyCommands = kWork + 13784;
constexpr u32 kTargetMask = kWork + 24492, kShownCommand = kWork + 24496;
constexpr u32 kCommandAttributes = kWork + 24508, kAttackerIndex = kWork + 24513;
constexpr u32 kCommandIndex = kWork + 24514;
constexpr u32 kGearAmmunition = game_globals::game_data + 8886;  // + item id
constexpr u32 kSavedSeals = game_globals::battle_saved_command_seals,
              kAttackerLevel = game_globals::battle_attacker_attack_level,
              kGearHudLevel = game_globals::battle_gear_hud_attack_level;
// The target walk leaves its index at 11 when it is done, which is why several tests expect
// kTargetSlot to be 11. The result codes and amounts are handled as 12 entries, one more than the
// slots.
constexpr u32 kSlots = 11;
// Status words by group: 7A, 7C, 7E, 80, 82, 84 active, 84 permanent, 88 active, ...
enum Word : u32 { W7A = 0, W7C, W7E, W80, W82, W84A, W84P, W88A, W88P, W8CA, W8CP };

// The console generator, stepped as the game steps it.
u32 draw(u32& seed) {
  // The product wraps modulo 2^32. The result is bits 16 to 30 of the new seed, so bit 31 never
  // shows in a draw, while the low 16 bits only affect later draws.
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) & 0x7FFF;
}

// A seed whose next percent rolls are `rolls` (found by trying the draws of the first roll).
u32 seed_for_rolls(std::initializer_list<u32> rolls) {
  // Needs at least one roll, since want[0] is read unconditionally, and each roll must be below
  // 100 because draws are compared after % 100.
  const std::vector<u32> want(rolls);
  constexpr u32 kMultiplier = 1103515245u;
  // Newton's iteration for the inverse of an odd number modulo 2^32. An odd number is its own
  // inverse modulo 8, so the start is right in 3 bits and each step doubles that: 6, 12, 24, 48.
  // Five steps are more than enough for 32 bits.
  u32 inverse = kMultiplier;
  for (u32 k = 0; k < 5; ++k) inverse *= 2 - kMultiplier * inverse;
  // The search varies two things: which of 327 draws gives the first roll, and the low bits below
  // it. With d = roll + 100 * 326 the largest draw is 32699, still inside the 15 bits a draw can
  // have.
  for (u32 candidate = 0; candidate < (1u << 22); ++candidate) {
    // The seed after the first step: its draw bits give the first roll, the others are free.
    const u32 d = want[0] + 100 * (candidate % 327);
    // For a first roll of 54, candidate 0 gives d = 54 and candidate 1 gives d = 154. The low half
    // moves on only after all 327 draws have been tried, and it is what changes the second roll.
    const u32 after = (d << 16) | ((candidate / 327) & 0xFFFF);
    // Undoes one generator step, so the first draw from this seed lands exactly on `after`.
    u32 s = (after - 12345u) * inverse;
    const u32 start = s;
    bool all = true;
    // The first roll matches by construction and is drawn again only to advance s. The && stops
    // drawing at the first mismatch, and start was saved beforehand because draw changes s.
    for (const u32 r : want) all = all && draw(s) % 100 == r;
    if (all) return start;
  }
  // This marks the test as failed but does not stop it, so the caller carries on with seed 0.
  ADD_FAILURE() << "no seed gives the rolls";
  return 0;
}

// Tests fill `rec`, call stage to copy it into the module, write the command, then call resolve,
// which copies the records back. Changes made to `rec` after stage never reach the module, and
// resolve overwrites them. Codes, amounts and messages are read straight from module memory
// instead.
class BattleActions : public BattleCombat {
 protected:
  // Tests with a case table call this again for every case, so that no record or module state
  // carries over from the previous one.
  void SetUp() override {
    BattleCombat::SetUp();
    for (auto& r : rec) {
      std::memset(&r, 0, sizeof(r));
      // Has to follow the memset, which would leave gear id 0 in every record.
      r.pilot.gearId = 255;
    }
  }

  // Records and the action's work fields into the module; the results and messages cleared.
  void stage(u8 attacker, u8 command, u16 mask) {
    // All eleven records are copied, not just those taking part, so slots a test left alone are
    // zeroed in the module as well.
    for (u32 s = 0; s < kSlots; ++s) std::memcpy(memory + record(s), &rec[s], sizeof(rec[s]));
    memory[kAttackerIndex] = attacker;
    memory[kCommandIndex] = command;
    set_half(kTargetMask, mask);
    memory[kMessage] = 0;
  }
  void resolve(u32 seed) {
    set(kRandSeed, seed);
    call(kResolveAction);
    for (u32 s = 0; s < kSlots; ++s) std::memcpy(&rec[s], memory + record(s), sizeof(rec[s]));
  }
  // Writes the raw bytes of the descriptor, so kit::CommandDescriptor must have the module's own
  // layout.
  void put_command(u32 address, const kit::CommandDescriptor& c) {
    std::memcpy(memory + address, &c, sizeof(c));
  }
  kit::CommandDescriptor command_at(u32 address) const {
    kit::CommandDescriptor c;
    std::memcpy(&c, memory + address, sizeof(c));
    return c;
  }
  // Enemy commands are addressed by command index alone, whereas foot_command and gear_command
  // also take a slot.
  static u32 enemy_command(u32 k) { return kEnemyCommands + kCommandBytes * k; }
  // Amounts are 32-bit values, one per slot.
  u32 amount(u32 s) const { return word(kDamage + 4 * s); }
  // One byte per slot. 255 means that no formula wrote a result for the slot.
  u8 code(u32 s) const { return memory[kResultCodes + s]; }

  std::array<kit::Combatant, kSlots> rec{};
};

// Value initialisation zeroes every other field, so a test sets only the flags, chances or
// attributes it is about.
kit::CommandDescriptor formula_command(u8 formula, u8 power = 10) {
  kit::CommandDescriptor c{};
  c.formula = formula;
  c.power = power;
  return c;
}
// Battle formula 4's "damage equal to the target's HP": code 0 after one roll that always
// passes.
kit::CommandDescriptor exact_hit() {
  // The hit still uses up one draw. Tests that care about a later roll therefore pass a leading 0
  // to seed_for_rolls, as in {0, 69}.
  kit::CommandDescriptor c = formula_command(4);
  c.chanceSource = 1;
  c.chance = 100;
  c.amountKind = 5;
  return c;
}

// With mask 0 no target is visited, yet the use count, the ammunition and the displayed attributes
// are still updated. All of that is done without touching the generator.
TEST_F(BattleActions, AnEmptyMaskStillKeepsTheBooks) {
  struct Case {
    u8 command;
    // The gain is 3 + 7 = 10, and the limit is tested before adding: 64999 still gets the full 10
    // and ends at 65009, while 65000 stays put. In the stocks, command 2 spends only the first, 6
    // only the fourth, 7 both, and 4 and 20 neither.
    u16 use_count;
    u16 want_count;
    u8 want_first, want_fourth;  // stocks after, from 5 and 3
  } cases[] = {
      {2, 64999, 65009, 4, 3}, {2, 65000, 65000, 4, 3}, {6, 10, 20, 5, 2},
      {7, 0, 0, 4, 2},         {4, 0, 10, 5, 3},        {20, 0, 0, 5, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    auto& a = rec[0];
    a.pilot.characterId = 4;
    a.pilot.entryItems[0] = 60;
    a.pilot.entryItems[3] = 61;
    a.pilot.useGain = 3;
    a.pilot.useGainBonus = 7;
    // Only commands 0 to 6 are checked for a use count, so 7 and 20 neither set nor read one.
    if (c.command <= 6) a.pilot.useCounts[c.command] = c.use_count;
    // Together these two status bits add 0x03 to the command's third attribute byte, making 0x40
    // into 0x43. Command 4 shows entry 1's 0x05 alone, with neither the 0x40 nor the 0x03.
    a.pilot.statusWords[W8CA] = 0x2000;
    a.pilot.statusWords[W8CP] = 0x1000;
    memory[kAmmunition + 60] = 5;
    memory[kAmmunition + 61] = 3;
    a.pilot.entries[1].value4 = 0x05;  // character 4's command 4 takes entry 1's attribute
    kit::CommandDescriptor cmd = formula_command(0);
    cmd.attributes[0] = 9, cmd.attributes[1] = 8, cmd.attributes[2] = 0x40, cmd.attributes[3] = 7;
    stage(0, c.command, 0);
    put_command(foot_command(0, c.command), cmd);
    resolve(1);
    EXPECT_EQ(memory[kTargetSlot], 11);
    // Covers the twelfth code too, beyond the last slot.
    for (u32 s = 0; s < 12; ++s) EXPECT_EQ(code(s), 255) << s;
    const u8 element = c.command == 4 ? 0x05 : u8(0x40 | 0x03);
    const u8 want[4] = {9, 8, element, 7};
    EXPECT_EQ(std::memcmp(memory + kCommandAttributes, want, 4), 0) << int(c.command);
    EXPECT_EQ(memory[kCommandAttributes + 4], c.command);
    if (c.command <= 6) {
      EXPECT_EQ(rec[0].pilot.useCounts[c.command], c.want_count) << int(c.command);
    }
    EXPECT_EQ(memory[kAmmunition + 60], c.want_first) << int(c.command);
    EXPECT_EQ(memory[kAmmunition + 61], c.want_fourth) << int(c.command);
    EXPECT_EQ(word(kRandSeed), 1u) << "no target, no roll";
  }
}

// Command 7 normally spends both the first and the fourth item's stock. Here the first is at 0 and
// the command has item kind 0x80, so the target gets code 4, the item is reported broken, and the
// fourth stock stays at 4.
TEST_F(BattleActions, NoAmmunitionIsSpentWhenTheWeaponIsEmpty) {
  auto& a = rec[0];
  a.pilot.characterId = 4;
  a.pilot.entryItems[0] = 60;
  a.pilot.entryItems[3] = 61;
  rec[3].pilot.hp = 50;
  kit::CommandDescriptor cmd = formula_command(0);
  cmd.itemKinds = 0x80;
  memory[kAmmunition + 60] = 0;
  memory[kAmmunition + 61] = 4;
  stage(0, 7, 1u << 3);
  put_command(foot_command(0, 7), cmd);
  resolve(5);
  EXPECT_EQ(code(3), 4);
  EXPECT_EQ(memory[kItemBroken], 1);
  EXPECT_EQ(memory[kAmmunition + 61], 4);
}

// An enemy's command against party slot 1 in counter stance, with slots 1 and 2 in the mask:
// a counter swaps the slots, so the walk goes on from slot 3 and meets bit 2 at slot 4.
TEST_F(BattleActions, ACounterSwapsTheAttackerAndTheWalkGoesOnFromTheSwappedSlot) {
  // The counter roll is inclusive and depends on the character: character 0 counters up to 60,
  // character 2 up to 50. The last three cases fail even on roll 0, because of formula 2 or one of
  // the flags 0x0100 and 0x2000.
  struct Case {
    u8 character;
    u8 roll;
    u8 formula;
    u16 flags;
    bool counters;
  } cases[] = {
      {0, 60, 7, 0, true}, {0, 61, 7, 0, false},     {2, 50, 7, 0, true},      {2, 51, 7, 0, false},
      {2, 0, 2, 0, false}, {2, 0, 7, 0x0100, false}, {2, 0, 7, 0x2000, false},
  };
  for (const Case& c : cases) {
    SetUp();
    rec[1].pilot.characterId = c.character;
    rec[1].pilot.statusWords[W88A] = 0x1000;
    // Formula 7 restores maxHp * power / 20 here. The enemy's power 10 gives 50 and the counter's
    // power 20 gives 100, so the amount tells which of the two commands ran.
    for (u32 s = 0; s < kSlots; ++s) rec[s].gear.maxHp = 100;
    stage(3, 5, 0b0110);
    kit::CommandDescriptor enemy = formula_command(c.formula, 10);
    enemy.flagsA = c.flags;
    enemy.name = 77;
    put_command(enemy_command(5), enemy);
    kit::CommandDescriptor counter = formula_command(7, 20);
    counter.flagsA = 0x0001;
    counter.name = 300;
    // Entry 20 of the defender's own foot commands is the one used for the counter.
    put_command(foot_command(1, 20), counter);
    resolve(seed_for_draw(c.roll));
    const std::string at = "character " + std::to_string(c.character) + " roll " +
                           std::to_string(c.roll) + " formula " + std::to_string(c.formula);
    if (c.counters) {
      // The countering slot gets code 7 with no amount, and the counter command's result lands on
      // slot 3, the enemy that started the action.
      EXPECT_EQ(code(1), 7) << at;
      EXPECT_EQ(amount(1), 0u) << at;
      EXPECT_EQ(code(3), 2) << at;
      EXPECT_EQ(amount(3), 100u) << at;
      EXPECT_EQ(code(4), 2) << at << ": the swapped walk visits slot 4 with bit 2";
      // Slot 2 was in the mask but is skipped, since the walk resumes after slot 3.
      EXPECT_EQ(code(2), 255) << at;
      EXPECT_EQ(memory[kMessage], 52) << at;
      EXPECT_EQ(half(kShownCommand), 300) << at;
      EXPECT_EQ(memory[kAttackerSlot], 1) << at;
    } else {
      EXPECT_NE(code(1), 7) << at;
      EXPECT_NE(memory[kMessage], 52) << at;
      EXPECT_EQ(memory[kAttackerSlot], 3) << at;
      if (c.formula == 7) {
        EXPECT_EQ(code(1), 2) << at;
        EXPECT_EQ(code(2), 2) << at;
        EXPECT_EQ(amount(2), 50u) << at;
        // An enemy's action shows its command index, 5, and not the descriptor's name, 77. A
        // counter shows the name of the party command, 300.
        EXPECT_EQ(half(kShownCommand), 5) << at;
      }
    }
    // Only slot 1 meets the counter's conditions and draws; an uncounterable command draws none.
    u32 seed = seed_for_draw(c.roll);
    // The draw is spent whether the counter succeeds or not. The seed can be compared for formula
    // 7 because that formula draws nothing itself.
    if (c.flags == 0) draw(seed);
    if (c.formula == 7) {
      EXPECT_EQ(word(kRandSeed), seed) << at;
    }
  }
}

// A hit whose amount equals the target's whole HP adds one to finishCount, which stops at 65000.
TEST_F(BattleActions, AnExactHitRaisesTheTallyUpTo65000) {
  for (const auto& [before, after] :
       {std::pair<u16, u16>{10, 11}, {64999, 65000}, {65000, 65000}}) {
    SetUp();
    rec[0].pilot.finishCount = before;
    rec[3].pilot.hp = 40;
    stage(0, 1, 1u << 3);
    put_command(foot_command(0, 1), exact_hit());
    resolve(seed_for_draw(0));
    EXPECT_EQ(code(3), 0);
    EXPECT_EQ(amount(3), 40u);
    EXPECT_EQ(rec[0].pilot.finishCount, after) << before;
  }
}

TEST_F(BattleActions, AHitClearsAndRollsTheTargetsStatuses) {
  // 0x1000 goes with the hit whatever the second roll is, while 0x2000 goes only on a roll below
  // 70. So 0x3000 becomes 0 on 69 and 0x2000 on 70. Other bits, such as 0x0004, are left alone.
  struct Case {
    u16 status80;
    u8 second_roll;
    u16 want80;
  } cases[] = {{0x1000, 0, 0}, {0x3000, 69, 0}, {0x3000, 70, 0x2000}, {0x2004, 99, 0x2004}};
  for (const Case& c : cases) {
    SetUp();
    rec[3].pilot.hp = 40;
    rec[3].pilot.statusWords[W80] = c.status80;
    stage(0, 1, 1u << 3);
    put_command(foot_command(0, 1), exact_hit());
    resolve(seed_for_rolls({0, c.second_roll}));
    EXPECT_EQ(rec[3].pilot.statusWords[W80], c.want80) << c.status80 << " " << int(c.second_roll);
  }
}

TEST_F(BattleActions, HalvingInversionDoublingAndEtherCancelling) {
  // Trait 0x0080 halves the hit below a roll of 80 for character 0, or 60 for character 2, and
  // otherwise raises it by half: 40 becomes 20 or 60. flags36 0x8000 swaps codes 0 and 2. Status
  // 84 bit 0x0080 doubles recovery, and it acts after the swap, so a hit of 41 ends as a recovery
  // of 82.
  struct Case {
    u8 character;
    u16 traits, flags36, w84p, w88p;
    u8 formula;
    u8 roll;
    u8 want_code;
    u32 want_amount;
  } cases[] = {
      {0, 0x0080, 0, 0, 0, 4, 79, 0, 20}, {0, 0x0080, 0, 0, 0, 4, 80, 0, 60},
      {2, 0x0080, 0, 0, 0, 4, 59, 0, 20}, {2, 0x0080, 0, 0, 0, 4, 60, 0, 60},
      {2, 0, 0x8000, 0, 0, 4, 0, 2, 41},  {2, 0, 0x8000, 0, 0, 7, 0, 0, 50},
      {2, 0, 0, 0x0080, 0, 7, 0, 2, 100}, {2, 0, 0x8000, 0x0080, 0, 4, 0, 2, 82},
  };
  for (const Case& c : cases) {
    SetUp();
    auto& t = rec[3];
    t.pilot.characterId = c.character;
    // The trait cases use 40 and the rest 41, and exact_hit makes this HP the amount before any
    // change.
    t.pilot.hp = c.traits != 0 ? 40 : 41;
    t.pilot.traitFlags = c.traits;
    t.pilot.flags36 = c.flags36;
    t.pilot.statusWords[W84P] = c.w84p;
    t.pilot.statusWords[W88P] = c.w88p;
    t.gear.maxHp = 100;
    stage(0, 1, 1u << 3);
    kit::CommandDescriptor cmd = c.formula == 4 ? exact_hit() : formula_command(7, 10);
    put_command(foot_command(0, 1), cmd);
    resolve(seed_for_rolls({0, c.roll}));
    const std::string at =
        std::to_string(c.traits) + " " + std::to_string(c.flags36) + " " + std::to_string(c.roll);
    EXPECT_EQ(code(3), c.want_code) << at;
    EXPECT_EQ(amount(3), c.want_amount) << at;
  }
}

// Trait 0x0020 sends slot 1's hit back to the attacker, so slot 0 receives the 30. Slot 1 still
// loses its 7C bit 0x0002, even though the damage went elsewhere.
TEST_F(BattleActions, AReflectedHitAndTheEndOfBeingOutOfAction) {
  rec[1].pilot.hp = 30;
  rec[1].pilot.traitFlags = 0x0020;
  rec[1].pilot.statusWords[W7C] = 0x0002;
  rec[4].pilot.hp = 30;
  rec[4].pilot.statusWords[W7C] = 0x0002;
  rec[4].pilot.statusWords[W7A] = 0x0055;
  stage(0, 1, (1u << 1) | (1u << 4));
  // The saved words are 16 bits per slot, so +2 is slot 1's. They are copied back over 7A when a
  // party slot loses the 7C bit.
  set_half(kSavedSeals + 2, 0x0123);
  put_command(foot_command(0, 1), exact_hit());
  // Only the first two draws are fixed. Any later hit roll may have any value, since exact_hit's
  // chance of 100 passes them all.
  resolve(seed_for_rolls({0, 0}));
  EXPECT_EQ(code(0), 0);
  EXPECT_EQ(amount(0), 30u);
  EXPECT_EQ(rec[1].pilot.statusWords[W7C], 0);
  EXPECT_EQ(rec[1].pilot.statusWords[W7A], 0x0123);
  EXPECT_EQ(rec[4].pilot.statusWords[W7C], 0) << "an enemy's bit is cleared";
  EXPECT_EQ(rec[4].pilot.statusWords[W7A], 0x0055) << "and its seals stay";
}

// The mask names slots 0 and 1, but bit 0x0020 on the attacker sends the hit to slot 2, where
// character 3 stands. The release also reaches slot 5, which neither acts nor is hit, and takes
// only the 0x0020 from its 0x0021.
TEST_F(BattleActions, AForcedTargetAndItsRelease) {
  rec[3].pilot.statusWords[W80] = 0x0020;
  rec[5].pilot.statusWords[W80] = 0x0021;
  rec[2].pilot.characterId = 3;
  rec[2].pilot.hp = 20;
  stage(3, 0, 0b011);
  put_command(enemy_command(0), exact_hit());
  resolve(seed_for_draw(0));
  EXPECT_EQ(code(0), 255);
  EXPECT_EQ(code(2), 0) << "the forced slot takes the hit";
  EXPECT_EQ(rec[3].pilot.statusWords[W80], 0) << "a hit of its whole HP releases it";
  EXPECT_EQ(rec[5].pilot.statusWords[W80], 0x0001);
}

TEST_F(BattleActions, TheEtherCheckFailsAtTheSumOfEtherAndAccuracy) {
  // Ether 10 plus accuracy 20 gives 30, so a roll of 29 passes and 30 fails.
  for (const auto& [roll, fails] : {std::pair<u8, bool>{29, false}, {30, true}}) {
    SetUp();
    rec[0].pilot.characterId = 1;
    rec[0].pilot.ether = 10;
    // The mask is empty, which shows that the check and its message do not depend on a target
    // being visited.
    stage(0, 1, 0);
    kit::CommandDescriptor cmd = formula_command(7);
    cmd.flagsA = 0x0100;
    cmd.accuracy = 20;
    put_command(foot_command(0, 1), cmd);
    resolve(seed_for_draw(roll));
    EXPECT_EQ(memory[kEtherFailed], fails ? 1 : 0) << int(roll);
    EXPECT_EQ(memory[kMessage], fails ? 56 : 0) << int(roll);
  }
}

TEST_F(BattleActions, TheDispelZeroesTheNamedWords) {
  // The roll is inclusive, so a chance of 40 passes on 40 and fails on 41. Group 109 does nothing
  // even on roll 0.
  for (const auto& [roll, kind, dispels] :
       {std::tuple<u8, u8, bool>{40, 110, true}, {41, 110, false}, {0, 109, false}}) {
    SetUp();
    auto& t = rec[3].pilot;
    t.hp = 40;
    for (u32 g = W84A; g <= W8CP; ++g) t.statusWords[g] = 0x0F0F;
    stage(0, 1, 1u << 3);
    // The dispel chance is the command's chance byte, which formula 4 passes with roll 0.
    kit::CommandDescriptor cmd = exact_hit();
    cmd.flagsA = 0x0004;
    cmd.chance = 40;
    cmd.statusGroup = kind;
    // Bit 15 stands for the first of the six words from W84A, bit 14 for the next, down to bit 10
    // for W8CP. 0xA400 has bits 15, 13 and 10 set, so W84P between two cleared words must keep its
    // value.
    cmd.statusBits = 0xA400;  // 84 active, 88 active, 8C permanent
    put_command(foot_command(0, 1), cmd);
    resolve(seed_for_rolls({0, roll}));
    const u16 cleared = dispels ? 0 : 0x0F0F;
    EXPECT_EQ(rec[3].pilot.statusWords[W84A], cleared) << int(roll);
    EXPECT_EQ(rec[3].pilot.statusWords[W84P], 0x0F0F);
    EXPECT_EQ(rec[3].pilot.statusWords[W88A], cleared);
    EXPECT_EQ(rec[3].pilot.statusWords[W8CP], cleared);
    EXPECT_EQ(memory[kMessage], dispels ? 58 : 0);
  }
}

TEST_F(BattleActions, EtherImmunityTurnsAHitIntoRecovery) {
  // flags36 0x4000 turns the ether hit into recovery even with element 0x01. 0x2000 does so for
  // elements 0x00 and 0x10 but leaves 0x01 as a normal hit.
  struct Case {
    u16 flags36;
    u8 element;
    u8 want_code;
  } cases[] = {
      {0x4000, 0x01, 2}, {0x2000, 0x00, 2}, {0x2000, 0x10, 2}, {0x2000, 0x01, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SetUp();
    rec[3].pilot.hp = 40;
    rec[3].pilot.flags36 = c.flags36;
    kit::CommandDescriptor cmd = exact_hit();
    cmd.flagsA = 0x0100;
    cmd.attributes[2] = c.element;
    stage(0, 1, 1u << 3);
    put_command(foot_command(0, 1), cmd);
    resolve(seed_for_draw(0));
    EXPECT_EQ(code(3), c.want_code) << c.flags36 << " " << int(c.element);
  }
}

// Formulas past the table call nothing: the target keeps code 255.
TEST_F(BattleActions, AFormulaPastTheTableCallsNothing) {
  // These are the values past the end for commands on foot. The gear table is longer: the loop
  // below leaves out 10, which is a working gear formula.
  for (const u8 formula : {8, 9, 255}) {
    SetUp();
    stage(0, 1, 1u << 3);
    put_command(foot_command(0, 1), formula_command(formula));
    resolve(1);
    EXPECT_EQ(code(3), 255) << int(formula);
    EXPECT_EQ(memory[kTargetSlot], 11);
  }
  for (const u8 formula : {9, 11, 200}) {
    SetUp();
    // Bit 0x80 on a record puts it in gear, so the action takes its command from gear_command and
    // its formula from the gear table.
    rec[0].battleFlags = 0x80;
    rec[3].battleFlags = 0x80;
    stage(0, 3, 1u << 3);
    put_command(gear_command(0, 3), formula_command(formula));
    resolve(1);
    EXPECT_EQ(code(3), 255) << "gear " << int(formula);
  }
}

}  // namespace
}  // namespace battle_actions_test
}  // namespace battle_combat_test

namespace battle_combat_test {
namespace battle_actions_test {
namespace {

// Gear formulas are tested in two ways. aim and gear_formula call one formula directly, with the
// globals set by hand, while the walk tests go through stage and resolve as on foot.
class BattleGearActions : public BattleActions {
 protected:
  // The action's globals for attacker slot 0 against slot 3, the command at the command block.
  void aim(const kit::CommandDescriptor& cmd, u8 ether_failed = 0) {
    // stage copies the records, so a test must finish filling `rec` before it calls aim.
    stage(0, 0, 1u << 3);
    put_command(kCommandBlock, cmd);
    set(kCurrentCommand, kCommandBlock);
    set(kAttackerRecord, record(0));
    set(kTargetRecord, record(3));
    set(kAttackerGear, record(0) + kGearOffset);
    set(kTargetGear, record(3) + kGearOffset);
    set(kAttackerLevel, record(0) + 328);
    set(game_globals::battle_target_attack_level, record(3) + 328);
    memory[kAttackerSlot] = 0;
    memory[kTargetSlot] = 3;
    // The ether check does not run when a formula is called directly, so its outcome is given
    // here.
    memory[kEtherFailed] = ether_failed;
    // Presetting code 255 and amount 0 lets a test see whether the formula wrote a result.
    for (u32 s = 0; s < 12; ++s) memory[kResultCodes + s] = 255, set(kDamage + 4 * s, 0);
  }
  // k alone selects the formula called. The records are copied back afterwards so that changes to
  // defence, levels and statuses show in `rec`.
  void gear_formula(u32 k, u32 seed = 1) {
    set(kRandSeed, seed);
    call(kGearFormula, {k});
    for (u32 s = 0; s < kSlots; ++s) std::memcpy(&rec[s], memory + record(s), sizeof(rec[s]));
  }
};

TEST_F(BattleGearActions, TheSmallGearFormulas) {
  // The amount expected of formula 3 relies on 32-bit wrapping: 0x80000000 * 3 wraps to
  // 0x80000000, and a tenth of that is 214748364. Formulas 6 and 7 give maxFuel * power / 20, here
  // 200 * 3 / 20 = 30. Formulas 2, 5 and 8 change the target's record and leave the code at 255.
  struct Case {
    u8 formula;
    u8 want_code;
    u32 want_amount;
  } cases[] = {{3, 2, 0x80000000u * 3u / 10u},
               {4, 2, 350},
               {6, 10, 30},
               {7, 11, 30},
               {10, 2, 60},
               {2, 255, 0},
               {5, 255, 0},
               {8, 255, 0}};
  for (const Case& c : cases) {
    SetUp();
    rec[0].pilot.ether = 20;
    auto& g = rec[3].gear;
    g.maxHp = c.formula == 3 ? 0x80000000u : 1000;
    g.field4F = 3;
    g.maxFuel = 200;
    g.defense = 40;
    // Starting from all ones shows exactly which bits formula 8 clears: 0x07F4 here and 0x0020 in
    // the pilot's 7A word.
    g.status7C = 0xFFFF;
    rec[3].pilot.statusWords[W7A] = 0xFFFF;
    rec[3].attackLevel = 9;
    kit::CommandDescriptor cmd = formula_command(c.formula, c.formula == 4 ? 7 : 3);
    aim(cmd);
    gear_formula(c.formula);
    EXPECT_EQ(code(3), c.want_code) << int(c.formula);
    EXPECT_EQ(amount(3), c.want_amount) << int(c.formula);
    EXPECT_EQ(rec[3].gear.defense, c.formula == 2 ? 0 : 40) << int(c.formula);
    EXPECT_EQ(rec[3].attackLevel, c.formula == 5 ? 4 : 9) << int(c.formula);
    EXPECT_EQ(rec[3].statusTimers[6], c.formula == 5 ? 3 : 0) << int(c.formula);
    EXPECT_EQ(rec[3].gear.status7C, c.formula == 8 ? 0xF80B : 0xFFFF) << int(c.formula);
    EXPECT_EQ(rec[3].pilot.statusWords[W7A], c.formula == 8 ? 0xFFDF : 0xFFFF) << int(c.formula);
  }
}

// The gear damage formula against the amount the rules give from the module's own attack and
// defence values: 4 x attack - 3 x defence (5 and 4 for ether), the variance draw, then the
// element, the hit kind with the guard, and the third of a failed ether check.
TEST_F(BattleGearActions, TheGearDamageFormulasAmount) {
  // `want` turns the varied damage into the final amount. Resistance leaves (20 - resistance) /
  // 20, and only the highest element bit set is looked up, so 0x8001 uses resistances[0]. A halved
  // hit leaves (10 - guard) / 20 but never less than 1/20: guard 4 gives 6/20, and both 9 and 12
  // give 1/20.
  struct Case {
    const char* what;
    u16 flags, elements;
    u8 res0, res15, guard;
    bool defending, ether_failed;
    u8 want_code;
    u32 (*want)(u32);
  } cases[] = {
      {"always hit", 0, 0, 0, 0, 0, false, false, 0, [](u32 v) { return v; }},
      {"first element bit counts", 0, 0x8001, 10, 20, 0, false, false, 0,
       [](u32 v) { return v * 10 / 20; }},
      {"resistance 20", 0, 0x8000, 20, 0, 0, false, false, 0, [](u32) { return 0u; }},
      {"halved against guard 9", 0, 0, 0, 0, 9, true, false, 5, [](u32 v) { return v / 20; }},
      {"halved against guard 12", 0, 0, 0, 0, 12, true, false, 5, [](u32 v) { return v / 20; }},
      {"halved against guard 4", 0, 0, 0, 0, 4, true, false, 5, [](u32 v) { return v * 6 / 20; }},
      {"failed ether", 0x0100, 0, 0, 0, 0, false, true, 0, [](u32 v) { return v / 3; }},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const u32 s : {0u, 3u}) {
      rec[s].battleFlags = 0x80;
      rec[s].pilot.attack = 40, rec[s].pilot.defense = 10, rec[s].pilot.ether = 30;
      rec[s].pilot.etherDefense = 5;
      rec[s].gear.attack = 90, rec[s].gear.bodyDefense = 15, rec[s].gear.attackScale = 4;
      rec[s].gear.field74 = 4;
    }
    auto& tg = rec[3].gear;
    if (c.defending) {
      rec[3].battleFlags |= 0x01;
    } else {
      // This status makes the hit certain without a roll, so these cases have one draw fewer than
      // the defending ones.
      tg.status7C = 0x0800;
    }
    tg.resistances[0] = c.res0;
    tg.resistances[15] = c.res15;
    tg.guard = c.guard;
    kit::CommandDescriptor cmd = formula_command(0, 20);
    cmd.flagsA = c.flags;
    cmd.elements = c.elements;
    aim(cmd, c.ether_failed ? 1 : 0);
    // The values draw as they do inside the formula: after the hit kind's roll, in this order.
    u32 seed = c.defending ? seed_for_rolls({94}) : 77;
    // Kept because the formula must later start from the same seed, before the hit roll that is
    // skipped by hand on the next line.
    const u32 start = seed;
    if (c.defending) draw(seed);
    set(kRandSeed, seed);
    // The attack value must be taken before the defence value, since both calls advance the
    // module's generator. The seed is then read back, so that the variance draw below continues
    // from the same point as in the formula.
    const u32 attack = call(kAttackValue) & 0xFFFF;
    const u32 defense = call(kDefenseValue) & 0xFFFF;
    seed = word(kRandSeed);
    const bool ether = c.flags & 0x0100;
    const s32 base =
        ether ? 5 * s32(attack) - 4 * s32(defense) : 4 * s32(attack) - 3 * s32(defense);
    // Stops the test if the base is too small. A negative base would turn into a huge unsigned
    // number in the next step.
    ASSERT_GE(base, 15) << c.what << ": attack " << attack << " defence " << defense;
    // The variance runs from 0 to base / 15 + 1. A base of 300, for example, gains 0 to 21.
    const u32 varied = u32(base) + draw(seed) % u32(base / 15 + 2);
    gear_formula(0, start);
    EXPECT_EQ(code(3), c.want_code) << c.what;
    // The limit of 9999 is applied last, after element, guard and ether.
    EXPECT_EQ(amount(3), std::min(c.want(varied), 9999u)) << c.what;
    // Equal seeds prove that the formula made exactly the draws counted here, and no more.
    EXPECT_EQ(word(kRandSeed), seed) << c.what;
  }
}

// A gear attack of slot 0 on two targets: the on-foot variants of a basic step, the caption,
// the attack level and combo tally (raised once per target), the gear ammunition and the
// display element.
TEST_F(BattleGearActions, TheGearWalk) {
  // Commands 0, 1 and 2 add one level per target up to the cap, so level 2 with cap 3 ends at 3
  // and with cap 9 at 4. With the HUD level at 6, commands 5, 8 and 9 end at levels 5, 4 and 3,
  // and each of the two targets raises the tally by 2, 4 and 3.
  struct Case {
    u8 command;
    bool on_foot;
    u8 level, cap, want_level, want_tally;
    u8 want_first, want_fourth;  // from 5 and 3
  } cases[] = {
      {0, true, 3, 3, 3, 0, 4, 3},  {1, false, 2, 3, 3, 0, 5, 3},  {2, false, 2, 9, 4, 0, 5, 2},
      {5, false, 0, 0, 5, 4, 4, 2}, {8, false, 0, 0, 4, 8, 4, 2},  {9, false, 0, 0, 3, 6, 4, 2},
      {12, true, 0, 0, 0, 0, 4, 2}, {20, false, 1, 9, 1, 0, 5, 3},
  };
  for (const Case& c : cases) {
    SetUp();
    auto& a = rec[0];
    a.battleFlags = 0x80;
    a.pilot.characterId = 4;
    a.gear.partItems[0] = 50;
    a.gear.partItems[3] = 51;
    a.attackLevel = c.level;
    a.field149 = c.cap;
    a.pilot.statusWords[W88P] = 0x4000;
    // Together with the pilot's 88 permanent bit above, this gives the display element 0x05. The
    // command's own attribute bytes are zero.
    a.gear.status84.half.active = 0x1000;
    for (const u32 s : {3u, 4u}) {
      rec[s].gear.maxFuel = 20;
      if (!c.on_foot) rec[s].battleFlags = 0x80;
    }
    memory[kGearAmmunition + 50] = 5;
    memory[kGearAmmunition + 51] = 3;
    memory[kGearHudLevel] = 6;
    stage(0, c.command, (1u << 3) | (1u << 4));
    for (u32 k = 0; k < kGearCommandsPerSlot; ++k) {
      // Power k with a maxFuel of 20 restores exactly k, so the amount on a target reveals which
      // entry was used.
      kit::CommandDescriptor cmd = formula_command(k == c.command ? 9 : 7, u8(k));
      cmd.name = u16(1000 + k);
      put_command(gear_command(0, k), cmd);
    }
    resolve(1);
    const std::string at = "command " + std::to_string(c.command);
    // The shift adds up over the targets instead of starting again. Command 0 uses entry 15 on
    // slot 3 and entry 30 on slot 4, and command 12 uses 15 and then 18. The size of the step
    // depends on the command first chosen.
    const u32 first = c.on_foot ? c.command + (c.command <= 2 ? 15 : 3) : c.command;
    const u32 second = c.on_foot ? first + (c.command <= 2 ? 15 : 3) : c.command;
    // The acting entry has gear formula 9, which calls nothing; the moved ones restore fuel.
    EXPECT_EQ(code(3), c.on_foot ? 11 : 255) << at;
    EXPECT_EQ(code(4), c.on_foot ? 11 : 255) << at;
    if (c.on_foot) {
      EXPECT_EQ(amount(3), first) << at;
      EXPECT_EQ(amount(4), second) << at;
    }
    // The caption is left by the last target, so command 0 on foot ends with the name 1030.
    EXPECT_EQ(half(kShownCommand), 1000 + second) << at;
    EXPECT_EQ(rec[0].attackLevel, c.want_level) << at;
    EXPECT_EQ(rec[0].pilot.field54, c.want_tally) << at;
    EXPECT_EQ(memory[kGearAmmunition + 50], c.want_first) << at;
    EXPECT_EQ(memory[kGearAmmunition + 51], c.want_fourth) << at;
    EXPECT_EQ(memory[kCommandAttributes + 2], 0x05) << at;
    EXPECT_EQ(memory[kTargetSlot], 11) << at;
  }
}

// The hit kind's rolls: accuracy 50 against evasion 20 (the accuracy halved against a target on
// foot), the first roll against the miss threshold, the second against the full-hit one.
TEST_F(BattleGearActions, TheGearHitKind) {
  // With attacker status 0x0010 the limit is 25 + accuracy - evasion: 25 + 50 - 20 = 55, so 54
  // hits and 55 misses. Without that status the base is 85, and the limit of 115 is beyond any
  // roll. On foot the accuracy drops to 25, giving 30. Codes 0, 5 and 4 are full, halved and
  // missed.
  struct Case {
    const char* what;
    bool target_in_gear;
    u16 attacker_gear7C, target_gear7C, target84;
    u8 item_kinds;
    u8 r1, r2;
    u8 want_code;
  } cases[] = {
      {"full", true, 0x0010, 0, 0, 0, 54, 54, 0},
      {"halved", true, 0x0010, 0, 0, 0, 54, 55, 5},
      {"missed", true, 0x0010, 0, 0, 0, 55, 0, 4},
      {"threshold 85 never misses", true, 0, 0, 0, 0, 99, 84, 0},
      {"threshold 85 never halves at 30 points", true, 0, 0, 0, 0, 99, 99, 0},
      {"target gear bonus 30", true, 0x0010, 0x0010, 0, 0, 84, 0, 0},
      {"target gear bonus 30, missed", true, 0x0010, 0x0010, 0, 0, 85, 0, 4},
      {"on foot, accuracy halved", false, 0x0010, 0, 0, 0, 29, 29, 0},
      {"on foot, missed", false, 0x0010, 0, 0, 0, 30, 0, 4},
      {"mark 0x20 hit", true, 0, 0, 0x0020, 0, 79, 0, 0},
      {"mark 0x20 missed", true, 0, 0, 0x0020, 0, 80, 0, 4},
      {"mark 0x40 halved", true, 0, 0, 0x0040, 0, 80, 0, 5},
      {"no ammunition", true, 0, 0, 0, 0x80, 0, 0, 4},
      {"always hit", true, 0x0010, 0x0400, 0, 0, 99, 99, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    auto& a = rec[0];
    a.battleFlags = 0x80;
    a.pilot.characterId = 4;
    a.pilot.hitRate = 50;
    a.pilot.attack = 40;
    a.gear.attack = 90;
    a.gear.partItems[0] = 52;
    a.gear.status7C = c.attacker_gear7C;
    // The stock is empty only in the case with item kind 0x80, which then misses even on a roll of
    // 0.
    memory[kGearAmmunition + 52] = c.item_kinds != 0 ? 0 : 1;
    auto& t = rec[3];
    if (c.target_in_gear) t.battleFlags = 0x80;
    t.pilot.evasionRate = 20;
    t.pilot.statusWords[W84A] = c.target84;
    t.gear.status7C = c.target_gear7C;
    kit::CommandDescriptor cmd = formula_command(0, 20);
    cmd.itemKinds = c.item_kinds;
    aim(cmd);
    // A case that is decided before the second roll, such as a miss, simply never uses r2.
    gear_formula(0, seed_for_rolls({c.r1, c.r2}));
    EXPECT_EQ(code(3), c.want_code) << c.what;
  }
}

// After a gear formula: fuel drain against a gear immune to it, EP damage cancelled, and the
// pilot's status84 0x0020 mirroring its gear's status80 0x0200.
TEST_F(BattleGearActions, TheGearWalksAfterEffects) {
  rec[0].battleFlags = 0x80;
  for (const u32 s : {3u, 4u}) {
    rec[s].battleFlags = 0x80;
    rec[s].gear.maxFuel = 40;
  }
  rec[3].gear.field7E = 0x0080;
  rec[3].gear.status80 = 0x0200;
  // The mirroring works both ways. Slot 4's gear lacks 0x0200, so the pilot's 0x0020 is removed
  // and 0x0001 stays, while slot 3's pilot gains the bit.
  rec[4].pilot.statusWords[W84A] = 0x0021;
  stage(0, 3, (1u << 3) | (1u << 4));
  put_command(gear_command(0, 3), formula_command(6, 10));
  resolve(1);
  EXPECT_EQ(code(3), 10);
  EXPECT_EQ(amount(3), 0u);
  EXPECT_EQ(code(4), 10);
  EXPECT_EQ(amount(4), 20u);
  EXPECT_EQ(rec[3].pilot.statusWords[W84A], 0x0020);
  EXPECT_EQ(rec[4].pilot.statusWords[W84A], 0x0001);
}

}  // namespace
}  // namespace battle_actions_test
}  // namespace battle_combat_test
