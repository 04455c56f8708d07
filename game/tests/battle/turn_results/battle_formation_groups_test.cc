// Formation groups: joins by bank and first free member place with the side's standing point,
// refused joins, lone joins in the gear banks, leaving, and a group of one's own on boarding.
#include "battle_turn_results_fixture.h"

namespace battle_turn_results_test {
namespace {

class FormationGroups : public BattleTurnResults {
 protected:
  void SetUp() override {
    BattleTurnResults::SetUp();
    if (HasFatalFailure()) return;
    // Every halfword of the formation tells its own offset: 1000 + offset.
    for (u32 o = 0; o < 832; o += 2) set_half(kFormationBlock + o, static_cast<u16>(1000 + o));
    std::memset(memory + kGroups, 0, 128);
  }
  void stand(u32 s, u8 g, u8 member) {
    set_byte(slot(s) + kSlotGroup, g);
    set_byte(slot(s) + kSlotMember, member);
  }
  void fill_group(u32 index, u8 count, u8 members) {
    set_byte(group(index), count);
    set_byte(group(index) + 1, members);
  }
  u16 x(u32 s) const { return half(slot(s) + kSlotX); }
  u16 z(u32 s) const { return half(slot(s) + kSlotZ); }
};

TEST_F(FormationGroups, JoiningTakesTheTargetsGroupAtTheFirstFreePlace) {
  struct Case {
    const char* name;
    u32 mover, target;
    u8 mover_group, target_group;
    u32 entry;  // bank + the target's group
    u8 count, members;
    u8 member;  // the place the mover takes
    u32 point;  // the formation offset of its standing point
  };
  const Case cases[] = {
      // An enemy joins a party member's group: enemy bank, enemy member points.
      {"enemy into a party group", 4, 1, 5, 2, 8 + 2, 2, 0b0101, 1, 2 * 32 + 16 + 4 * 1},
      // A party member joins an enemy's group: bank 0, party member points.
      {"party into an enemy group", 0, 6, 1, 3, 0 + 3, 1, 0b0001, 1, 3 * 32 + 4 + 4 * 1},
      {"enemy into an enemy group", 7, 9, 0, 6, 0 + 6, 0, 0, 0, 6 * 32 + 16},
      {"three places taken", 2, 5, 0, 7, 0 + 7, 3, 0b0111, 3, 7 * 32 + 4 + 4 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    stand(c.mover, c.mover_group, 2);
    stand(c.target, c.target_group, 0);
    const u32 own = (c.mover < 3 ? 0 : 8) + c.mover_group;
    fill_group(own, 3, 0b1101);
    fill_group(c.entry, c.count, c.members);
    call(kJoinGroup, {c.mover, c.target});
    EXPECT_EQ(byte(slot(c.mover) + kSlotGroup), c.target_group);
    EXPECT_EQ(byte(slot(c.mover) + kSlotMember), c.member);
    EXPECT_EQ(byte(group(c.entry)), c.count + 1);
    EXPECT_EQ(byte(group(c.entry) + 1), c.members | 1 << c.member);
    // The old group lost one and the mover's place bit (place 2).
    EXPECT_EQ(byte(group(own)), 2);
    EXPECT_EQ(byte(group(own) + 1), 0b1001);
    EXPECT_EQ(x(c.mover), 1000 + c.point);
    EXPECT_EQ(z(c.mover), 1000 + c.point + 2);
  }
}

TEST_F(FormationGroups, RefusedJoinsChangeNothing) {
  struct Case {
    const char* name;
    u32 entry;
    u8 count, members;
    u8 target_group;
    u32 routine;
  };
  const Case cases[] = {
      {"a full group", 8 + 4, 4, 0b1111, 4, kJoinGroup},
      // Inconsistent data: the count says a place is free, the bits say none is.
      {"a group whose four places are taken by a count of 3", 8 + 4, 3, 0b1111, 4, kJoinGroup},
      {"the mover's own group", 8 + 1, 1, 0b0001, 1, kJoinGroup},
      {"a lone join into an occupied gear group", 24 + 4, 1, 0b0001, 4, kJoinEmptyGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    stand(5, 1, 0);  // the enemy mover in group 1
    stand(0, c.target_group, 0);
    place(5, 77, 88);
    fill_group(8 + 1, 1, 0b0001);
    fill_group(c.entry, c.count, c.members);
    std::vector<u8> before(memory + kGroups, memory + kGroups + 128);
    call(c.routine, {5, 0});
    EXPECT_EQ(std::vector<u8>(memory + kGroups, memory + kGroups + 128), before);
    EXPECT_EQ(byte(slot(5) + kSlotGroup), 1);
    EXPECT_EQ(x(5), 77);
    EXPECT_EQ(z(5), 88);
  }
}

TEST_F(FormationGroups, StandingAloneTakesAnEmptyGearGroupAtTheLonePoint) {
  struct Case {
    const char* name;
    u32 mover, target;
    u32 bank;
    u32 point;
  };
  const Case cases[] = {
      {"an enemy beside a party member", 6, 2, 24, 256 + 3 * 8 + 4},
      {"a party member beside an enemy", 1, 8, 16, 256 + 3 * 8},
      {"an enemy beside an enemy", 9, 8, 16, 256 + 3 * 8 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    stand(c.mover, 5, 1);
    stand(c.target, 3, 0);
    const u32 own = (c.mover < 3 ? 0 : 8) + 5;
    fill_group(own, 2, 0b0011);
    call(kJoinEmptyGroup, {c.mover, c.target});
    EXPECT_EQ(byte(slot(c.mover) + kSlotGroup), 3);
    EXPECT_EQ(byte(slot(c.mover) + kSlotMember), 0);
    EXPECT_EQ(byte(group(c.bank + 3)), 1);
    EXPECT_EQ(byte(group(c.bank + 3) + 1), 1);
    EXPECT_EQ(byte(group(own)), 1);
    EXPECT_EQ(byte(group(own) + 1), 0b0001);
    EXPECT_EQ(x(c.mover), 1000 + c.point);
    EXPECT_EQ(z(c.mover), 1000 + c.point + 2);
  }
}

TEST_F(FormationGroups, LeavingUsesTheSlotsOwnBankAndKeepsItsFields) {
  stand(4, 2, 3);
  set_byte(kSlotFlags + 8 * 4 + 1, 1);  // the enemy fights in its gear: bank 24
  fill_group(24 + 2, 2, 0b1001);
  fill_group(8 + 2, 2, 0b1001);
  call(kLeaveGroup, {4});
  EXPECT_EQ(byte(group(24 + 2)), 1);
  EXPECT_EQ(byte(group(24 + 2) + 1), 0b0001);
  EXPECT_EQ(byte(group(8 + 2)), 2);
  EXPECT_EQ(byte(slot(4) + kSlotGroup), 2);
  EXPECT_EQ(byte(slot(4) + kSlotMember), 3);
}

TEST_F(FormationGroups, AGroupOfOnesOwnKeepsAFreeNumberElseTakesTheFirstFree) {
  struct Case {
    const char* name;
    u8 taken;  // party gear groups with a member, bit g for group g
    u8 group;  // the group it ends in
  };
  const Case cases[] = {
      {"its group free in the gear bank", 0b11011011, 2},
      {"its group taken", 0b00000111, 3},
      {"all eight taken", 0xFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    stand(1, 2, 3);
    fill_group(0 + 2, 1, 0b1000);  // its foot group, which it does not leave
    for (u32 g = 0; g < 8; ++g)
      fill_group(16 + g, c.taken >> g & 1 ? 2 : 0, c.taken >> g & 1 ? 3 : 0);
    call(kOwnGroup, {1});
    EXPECT_EQ(byte(slot(1) + kSlotGroup), c.group);
    EXPECT_EQ(byte(slot(1) + kSlotMember), 0);
    EXPECT_EQ(byte(group(16 + c.group)), 1);
    EXPECT_EQ(byte(group(16 + c.group) + 1), 1);
    EXPECT_EQ(byte(group(0 + 2)), 1);
    EXPECT_EQ(x(1), 1000 + 256 + 8 * c.group);
    EXPECT_EQ(z(1), 1000 + 256 + 8 * c.group + 2);
  }
}

}  // namespace
}  // namespace battle_turn_results_test
