// The main menu end to end, the commands that act through the target window: an item used on a
// hurt member from the item command, and a healing art from the arts screen, each leaving its
// effect in GameData, the menu still running and leaving for the next mode.
#include <gtest/gtest.h>

#include "menu_main_disc.h"

namespace menu_main_disc_visits_test {
namespace {

using namespace menu_main_disc;
using u16 = std::uint16_t;

// GameData: the characters' records, the skills and the item inventory.
constexpr u32 kCharacters = 620, kRecordBytes = 164, kHp = 76, kMaxHp = 78, kEp = 80;
constexpr u32 kEther = 91;
constexpr u32 kSkills = 5824, kSkillBytes = 32, kLevelSkills = 2;
constexpr u32 kItemCounts = 8080, kItemIds = 8230;
// The main menu's entries.
constexpr u32 kArtsEntry = 3, kItemEntry = 4;

class MainMenuVisits : public ::testing::Test, public Runner {
 protected:
  void SetUp() override { ASSERT_TRUE(ready()) << error; }
  u32 character(u32 c) { return kGameData + kCharacters + kRecordBytes * c; }
  u16 half(u32 address) { return static_cast<u16>(word(address) & 0xFFFF); }
  void set_half(u32 address, u16 value) {
    const u32 shift = 8 * (address & 2);
    set(address & ~3u, (word(address & ~3u) & ~(0xFFFFu << shift)) | u32{value} << shift);
  }
  // The main menu open with its command cursor on `entry`, confirmed.
  void open_entry(u32 entry) {
    ASSERT_TRUE(enter_screen(0)) << error;
    ASSERT_TRUE(main_menu_open()) << error;
    idle(5);
    const u32 state = word(kStateCurrent);
    for (int k = 0; k < 9 && byte(state + kCommandCursor) != entry; ++k) tap(kPadDown);
    ASSERT_EQ(byte(state + kCommandCursor), entry);
    tap(kPadCircle);
  }
};

TEST_F(MainMenuVisits, AnItemUsedOnAHurtMemberHealsItAndIsSpentOnce) {
  open_entry(kItemEntry);
  idle(60);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_EQ(byte(kGameData + kItemIds + 1), kVisitItem);
  ASSERT_EQ(byte(kGameData + kItemCounts + 1), 2);
  const u32 member = flag(kPartySlotIds);
  const u16 hp = half(character(member) + kHp), max_hp = half(character(member) + kMaxHp);
  const u16 ep = half(character(member) + kEp);
  ASSERT_LE(hp + 50, max_hp) << "the member is hurt by at least what the potion heals";

  // Right to slot 1; Circle picks it, Circle again opens the target window; Circle uses it on
  // the first member.
  tap(kPadRight);
  idle(5);
  tap(kPadCircle);
  idle(5);
  tap(kPadCircle);
  idle(20);
  ASSERT_TRUE(error.empty()) << error;
  tap(kPadCircle);
  idle(20);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(half(character(member) + kHp), hp + 50);
  EXPECT_EQ(half(character(member) + kEp), ep);
  EXPECT_EQ(byte(kGameData + kItemCounts + 1), 1);
  EXPECT_EQ(byte(kGameData + kItemIds + 1), kVisitItem);

  // Cross closes the target window, Cross leaves the item screen; the menu goes on and leaves.
  tap(kPadCross);
  idle(20);
  tap(kPadCross);
  idle(40);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(half(character(member) + kHp), hp + 50);
  ASSERT_TRUE(main_menu_left()) << error;
}

TEST_F(MainMenuVisits, AHealingArtHealsAHurtMemberForItsEp) {
  ASSERT_TRUE(enter_screen(0)) << error;
  // Character 0 has learned its first art, the kit's healing art.
  set_half(kGameData + kSkills + kSkillBytes * 0 + kLevelSkills, 0x8000);
  ASSERT_TRUE(main_menu_open()) << error;
  idle(5);
  const u32 state = word(kStateCurrent);
  for (int k = 0; k < 9 && byte(state + kCommandCursor) != kArtsEntry; ++k) tap(kPadDown);
  ASSERT_EQ(byte(state + kCommandCursor), kArtsEntry);
  ASSERT_EQ(flag(kPartySlotIds), 0);
  const u32 member = character(0);
  const u16 hp = half(member + kHp), ep = half(member + kEp);
  const u16 healed = static_cast<u16>(hp + kHealPower * byte(member + kEther));
  ASSERT_LE(healed, half(member + kMaxHp)) << "the member is hurt by at least what the art heals";

  // The arts screen opens on the first member's arts; Circle on the first picks the target
  // mode, Circle heals the first member.
  tap(kPadCircle);
  idle(60);
  ASSERT_TRUE(error.empty()) << error;
  tap(kPadCircle);
  idle(20);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(half(member + kHp), hp);
  tap(kPadCircle);
  idle(20);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(half(member + kHp), healed);
  EXPECT_EQ(half(member + kEp), ep - kHealCost);

  // Cross leaves the target mode, Cross the arts screen; the menu leaves for the next mode.
  tap(kPadCross);
  idle(20);
  tap(kPadCross);
  idle(40);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(half(member + kHp), healed);
  EXPECT_EQ(half(member + kEp), ep - kHealCost);
  ASSERT_TRUE(main_menu_left()) << error;
}

}  // namespace
}  // namespace menu_main_disc_visits_test
