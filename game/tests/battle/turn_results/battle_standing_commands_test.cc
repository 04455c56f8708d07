// The standing commands: boarding a gear (character 7's gear hit points, the statuses it
// clears, the group it takes, the game data's in-gear entries), defending, escaping with its one
// draw, the out-of-action rule and the party's gear restart.
#include "battle_turn_results_fixture.h"

namespace battle_turn_results_test {
namespace {

using StandingCommands = BattleTurnResults;

// Character 7's gear hit points are 50 times its own, capped at 99999, and the maximum follows the
// same rule: 1999 gives 99950, while 2000 would give 100000 and is cut. The stored 123 must be
// replaced, also by 0.
TEST_F(StandingCommands, CharacterSevensGearHitPointsComeFromItsOwn) {
  struct Case {
    u16 hp, max_hp;
    u32 gear_hp, gear_max;
  };
  const Case cases[] = {
      {1999, 1999, 99950, 99950},
      {1999, 2500, 99950, 99999},
      {2000, 2500, 99999, 99999},
      {0, 100, 0, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    SetUp();
    set_byte(record(1) + kCharacterId, 7);
    set_half(record(1) + kHp, c.hp);
    set_half(record(1) + kMaxHp, c.max_hp);
    set(record(1) + kGearHp, 123);
    call(kBoardGear, {1});
    EXPECT_EQ(word(record(1) + kGearHp), c.gear_hp);
    EXPECT_EQ(word(record(1) + kGearMaxHp), c.gear_max);
  }
}

// Boarding changes the pilot's record, the enemies' records, two group tables and the game data in
// one call. The setup fills each with values that show both what must change and what must stay.
TEST_F(StandingCommands, BoardingResetsThePilotLeavesItsFootGroupAndRidesTheGear) {
  const u32 s = 2;
  set_byte(record(s) + kCharacterId, 3);
  set_byte(kPartyIds + s, 3);
  set_byte(kCommandIndex, 9);
  for (const u32 g : {kStatus1, kStatus5, kStatus7, kStatus9}) set_half(record(s) + g, 0xFFFF);
  // This group is not cleared like the four above: of 0xFFFF the bit 0x2000 survives.
  set_half(record(s) + kStatus3, 0xFFFF);
  // Boarding takes bit 0x0020 from the enemies, so 0x0031 becomes 0x0011 in slots 3 to 10.
  for (u32 e = 3; e < 11; ++e) set_half(record(e) + kStatus3, 0x0031);
  set_half(record(1) + kStatus3, 0x0031);  // a party member keeps its status
  // On foot at place 1 of group 4; gear group 4 is taken, so it takes gear group 0.
  set_byte(slot(s) + kSlotGroup, 4);
  set_byte(slot(s) + kSlotMember, 1);
  // A group entry starts with its member count, followed by a mask of the places taken. Foot
  // groups start at entry 0 and gear groups at entry 16. Here places 0 and 1 are taken, and
  // leaving place 1 must give count 1 and mask 0b0001.
  set_byte(group(0 + 4), 2);
  set_byte(group(0 + 4) + 1, 0b0011);
  // Foot group 0 has the same number as the gear group that will be taken, so a mix-up of the two
  // tables would change its count.
  set_byte(group(0 + 0), 1);
  set_byte(group(0 + 0) + 1, 0b0001);
  set_byte(group(16 + 4), 1);
  set_byte(group(16 + 4) + 1, 0b0001);
  // The party's second and third positions hold character 3.
  set_byte(kParty, 0), set_byte(kParty + 1, 3), set_byte(kParty + 2, 3);
  // The game data's entries go by party position, not by battle slot. Positions 1 and 2 hold
  // character 3 and become 1, while position 0 holds another character and stays 0.
  set_byte(kInGear, 0), set_byte(kInGear + 1, 0), set_byte(kInGear + 2, 0);
  call(kBoardGear, {s});
  for (const u32 g : {kStatus1, kStatus5, kStatus7, kStatus9}) EXPECT_EQ(half(record(s) + g), 0);
  EXPECT_EQ(half(record(s) + kStatus3), 0x2000);
  for (u32 e = 3; e < 11; ++e) EXPECT_EQ(half(record(e) + kStatus3), 0x0011) << e;
  EXPECT_EQ(half(record(1) + kStatus3), 0x0031);
  EXPECT_EQ(byte(kCommandIndex), 0);
  EXPECT_EQ(byte(record(s) + kBattleFlags), 0x80);
  EXPECT_EQ(byte(kSlotFlags + 8 * s + 1), 2);
  EXPECT_EQ(byte(kGraphicsBlock + 34109 + 484 * s), 2);
  EXPECT_EQ(byte(slot(s) + kSlotGear), 1);
  EXPECT_EQ(byte(kTurnStateBlock + kChangedSlots + s), 1);
  // It left its foot group's place 1 and nothing else, and stands alone in gear group 0.
  EXPECT_EQ(byte(group(0 + 4)), 1);
  EXPECT_EQ(byte(group(0 + 4) + 1), 0b0001);
  EXPECT_EQ(byte(group(0 + 0)), 1);
  EXPECT_EQ(byte(group(0 + 0) + 1), 0b0001);
  EXPECT_EQ(byte(slot(s) + kSlotGroup), 0);
  EXPECT_EQ(byte(slot(s) + kSlotMember), 0);
  EXPECT_EQ(byte(group(16 + 0)), 1);
  EXPECT_EQ(byte(group(16 + 0) + 1), 1);
  // The occupied gear group was passed over, not joined, so its count is still 1.
  EXPECT_EQ(byte(group(16 + 4)), 1);
  EXPECT_EQ(logged({kTagSwapSprite}), (std::vector<Call>{{kTagSwapSprite, {s, 0, 0, 0, 0}}}));
  EXPECT_EQ(byte(kInGear), 0);
  EXPECT_EQ(byte(kInGear + 1), 1);
  EXPECT_EQ(byte(kInGear + 2), 1);
}

// The lock holds back just the game data's entry. The pilot still boards, as the battle flag 0x80
// shows.
TEST_F(StandingCommands, ARidingLockKeepsTheGameDatasInGearEntries) {
  set_byte(record(0) + kCharacterId, 5);
  set_byte(kParty, 5);
  set_byte(kRidingLock, 1);
  set_byte(kInGear, 0);
  call(kBoardGear, {0});
  EXPECT_EQ(byte(kInGear), 0);
  EXPECT_EQ(byte(record(0) + kBattleFlags), 0x80);
  // Character 7 fights as its gear: the graphics block's byte stays.
  SetUp();
  set_byte(kGraphicsBlock + 34109, 0);
  // The exception is chosen by the party id; this case does not write the record's character id.
  set_byte(kPartyIds, 7);
  call(kBoardGear, {0});
  EXPECT_EQ(byte(kGraphicsBlock + 34109), 0);
}

// Two conditions must meet before defending clears anything: battle flag 0x80 for being in the
// gear and switch 0x10. Then the gear's status loses 0x01B0 (0xFFFF to 0xFE4F) and the pilot's
// loses 0x1000. The first two rows each lack one condition. Message 61 depends on the attack level
// and not on the gear.
TEST_F(StandingCommands, DefendingLiftsTheGearsGuardOnlyWithItsSwitch) {
  struct Case {
    const char* name;
    u8 flags;
    u16 switches;
    u8 level;
    u16 gear_status, pilot_status;
    u8 message;
  };
  const Case cases[] = {
      {"on foot", 0x00, 0x10, 0, 0xFFFF, 0xFFFF, 0},
      {"in its gear without the switch", 0x80, 0x00, 0, 0xFFFF, 0xFFFF, 0},
      {"in its gear with the switch", 0x80, 0x10, 0, 0xFE4F, 0xEFFF, 0},
      {"at attack level 4", 0x00, 0x00, 4, 0xFFFF, 0xFFFF, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    set_byte(record(1) + kBattleFlags, c.flags);
    set_half(record(1) + kGearSwitches, c.switches);
    set_half(record(1) + kGearStatus, 0xFFFF);
    set_half(record(1) + kStatus1, 0xFFFF);
    set_byte(kAttackLevel, c.level);
    set_byte(kCommandIndex, 7);
    call(kStartDefending, {1});
    EXPECT_EQ(byte(record(1) + kBattleFlags), c.flags | 1);
    EXPECT_EQ(half(record(1) + kGearStatus), c.gear_status);
    EXPECT_EQ(half(record(1) + kStatus1), c.pilot_status);
    EXPECT_EQ(byte(kMessage), c.message);
    EXPECT_EQ(byte(kCommandIndex), 0);
    call(kEndDefending, {1});
    // Ending the defence takes back bit 1 alone, so a pilot in a gear keeps 0x80.
    EXPECT_EQ(byte(record(1) + kBattleFlags), c.flags);
  }
}

// The chance is the draw's remainder by 100, compared with 50: 149 leaves 49 and escapes, 150
// leaves 50 and fails, 32767 leaves 67 and fails.
TEST_F(StandingCommands, EscapeTakesOneDrawAndSucceedsBelowFiftyInAHundred) {
  struct Case {
    u32 draw, escaped;
  };
  for (const Case c : {Case{149, 1}, Case{150, 0}, Case{0, 1}, Case{32767, 0}}) {
    SCOPED_TRACE(c.draw);
    SetUp();
    const u32 seed = seed_for_draw(c.draw);
    set(kRandSeed, seed);
    EXPECT_EQ(call(kTryEscape), c.escaped);
    // This is one step of the generator in wrapping 32-bit arithmetic. A second draw, or none,
    // would leave another seed and shift later random results.
    EXPECT_EQ(word(kRandSeed), seed * 1103515245u + 12345u);
    // The expected result doubles as the expected count: one write-back on success, none on
    // failure.
    EXPECT_EQ(logged({kTagWriteBack}).size(), c.escaped);
    clear_log();
  }
}

// Bits 0x8000, 0x4000 and 0x0002 count a member as out; 0x0001 and 0x2000 do not. The answer is 0
// when the number out is one less than the party count. With 3 members, one out still allows
// another (1 is not 2), two out do not, and all three out give 1 again.
TEST_F(StandingCommands, SomeoneMustStayAbleToFight) {
  struct Case {
    u8 members;
    u16 status[3];
    u32 may;
  };
  const Case cases[] = {
      {3, {0, 0, 0}, 1},           {3, {0x8000, 0, 0}, 1},      {3, {0x8000, 0x0002, 0}, 0},
      {3, {0, 0x4000, 0x0002}, 0}, {3, {0x8000, 0x4000, 2}, 1}, {2, {0, 0, 0}, 1},
      {2, {0x4000, 0, 0}, 0},      {2, {0, 0, 0x0002}, 0},      {1, {0, 0, 0}, 0},
      {3, {0x0001, 0x2000, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.members) << " " << c.status[0] << " " << c.status[1]
                                    << " " << c.status[2]);
    // No new SetUp is needed, since each case writes the party count and all three status words.
    set_byte(kPartyCount, c.members);
    for (u32 k = 0; k < 3; ++k) set_half(record(k) + kStatus1, c.status[k]);
    EXPECT_EQ(call(kCanPutOutOfAction), c.may);
  }
}

// Mode 1 reloads the party's gears and mode 2 leaves out the acting slot, which is found through
// the acting sprite. The mode goes back to 0 afterwards, so a request is served once.
TEST_F(StandingCommands, GearRestartLoadsThePartysGearsAndWaitsForThem) {
  struct Case {
    const char* name;
    u8 mode;
    std::vector<u32> loads;
  };
  const Case cases[] = {
      {"nothing to restart", 0, {}},
      {"every gear", 1, {0, 2}},
      {"all but the acting slot's", 2, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    clear_log();
    for (u32 k = 0; k < 3; ++k) set_byte(slot(k) + kSlotGear, 1);
    // Slot 1 is in a gear like the others but its class excludes it, which is why it is missing
    // from both lists of loads.
    set_byte(slot(1) + kSlotClass, 17);  // past the gears' classes
    put_sprite(0);
    set(kActingSprite, sprite(0));
    set_byte(kRestartMode, c.mode);
    call(kRestartGears);
    std::vector<u32> loads;
    for (const Call& l : logged({kTagGearLoad})) loads.push_back(l.args[0]);
    EXPECT_EQ(loads, c.loads);
    EXPECT_EQ(byte(kRestartMode), 0);
    EXPECT_EQ(word(kGearLoads), 0u);
    // Two frames after the loads finish, then one a load.
    EXPECT_EQ(logged({kTagRunFrame}).size(), c.mode == 0 ? 0 : 2 + c.loads.size());
    EXPECT_EQ(logged({kTagFinishLoads}).size(), c.mode == 0 ? 0u : 1u);
  }
}

}  // namespace
}  // namespace battle_turn_results_test
