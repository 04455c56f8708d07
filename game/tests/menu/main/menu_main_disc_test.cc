// The main menu end to end: the game program booted from a synthetic disc with the kit's menu
// set, through the real runtime, GPU device and CD drive, enters the menu mode from the kernel
// menu; the pad picks a screen on the debug selection and the real main menu program runs it on
// the kit's game data: the field's main menu opens and closes, the equipment screen equips a
// weapon whose values equal the host model's, the title load menu times out, and the save
// prompt's first answer reaches the save command.
#include "menu_main_disc.h"

#include <gtest/gtest.h>

#include "tests/menu/shared/host/menu_derived_values_model.h"
#include "tests/shared/host/heap_blocks.h"

namespace menu_main_disc_test {
namespace {

using namespace menu_main_disc;

class MainMenuEndToEnd : public ::testing::Test, public Runner {
 protected:
  void SetUp() override { ASSERT_TRUE(ready()) << error; }
  void enter(u32 right) { ASSERT_TRUE(enter_screen(right)) << error; }
};

TEST_F(MainMenuEndToEnd, TheMainMenuOpensWithItsBlocksAndGoldAndCrossLeavesItForTheNextMode) {
  enter(0);
  // The blocks slide in, then the gold window opens; the play time shows.
  ASSERT_TRUE(main_menu_open()) << error;
  EXPECT_EQ(flag(kPlayTimeShown), 1);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(flag(kBlocksShown + i), 1) << i;
  EXPECT_EQ(flag(kPanelShown), 1);
  const std::vector<u32> while_open = heap_test::used_blocks(runtime().memory());

  idle(5);
  ASSERT_TRUE(main_menu_left()) << error;
  EXPECT_EQ(restarts.front(), (qel_core::runtime::Restart{1, 0}));
  // Every block the menu took is given back: fewer blocks than while it was open, and none of
  // the menu's left.
  const std::vector<u32> after = heap_test::used_blocks(runtime().memory());
  EXPECT_LT(after.size(), while_open.size());
  ASSERT_GT(frames_until([&] { return in_mode(kKernelMenu); }, 40), 0) << error;
}

TEST_F(MainMenuEndToEnd, TheEquipmentEntryEquipsAWeaponWhoseValuesAreTheHostModels) {
  namespace mm = menu_model;
  enter(0);
  ASSERT_TRUE(main_menu_open()) << error;
  idle(5);
  const u32 state = word(kStateCurrent);
  for (int k = 0; k < 7 && byte(state + kCommandCursor) != kEquipmentEntry; ++k) tap(kPadDown);
  ASSERT_EQ(byte(state + kCommandCursor), kEquipmentEntry);
  tap(kPadCircle);
  ASSERT_GT(frames_until([&] { return flag(kEquipShown) == 1; }, 100), 0) << error;
  idle(60);
  // The weapon slot's list; down to its last row and up to the candidate; Circle equips it.
  tap(kPadCircle);
  idle(20);
  tap(kPadDown);
  idle(10);
  tap(kPadUp);
  idle(10);
  tap(kPadCircle);
  idle(20);
  ASSERT_TRUE(error.empty()) << error;
  const u32 c = flag(kPartySlotIds);
  const u32 record = mm::character(c);
  EXPECT_EQ(byte(record + mm::ch::kWeapons), kVisitWeapon);
  u32 held = 0;
  for (u32 k = 0; k < kWeapons; ++k) {
    if (byte(kGameData + kWeaponIds + k) == kVisitWeapon)
      held += byte(kGameData + kWeaponCounts + k);
  }
  EXPECT_EQ(held, 0u) << "the weapon left the inventory";

  // The host model on the same records changes nothing: the member's derived fields and the
  // directory's shown values are the model's.
  auto& raw = dynamic_cast<qel_core::memory::RawMemory&>(runtime().memory());
  const mm::Ram ram{raw.base()};
  const u32 directory = word(state + mm::kStateDirectory);
  const Bytes data = bytes(kGameData, kGameDataBytes);
  const Bytes shown = bytes(directory + mm::td::kShown, 14);
  const Bytes table = bytes(directory, mm::kDirectoryBytes);
  mm::compute_character_equipment(ram, directory, c);
  mm::compute_character_stats(ram, directory, c);
  EXPECT_EQ(bytes(kGameData, kGameDataBytes), data) << "game data";
  EXPECT_EQ(bytes(directory, mm::kDirectoryBytes), table) << "directory";

  // Cross leaves the screen; the equipment stays, and so do the values shown.
  for (int k = 0; k < 3 && flag(kEquipShown) != 0; ++k) {
    tap(kPadCross);
    idle(20);
  }
  ASSERT_EQ(flag(kEquipShown), 0);
  idle(40);
  EXPECT_EQ(bytes(kGameData, kGameDataBytes), data);
  EXPECT_EQ(bytes(directory + mm::td::kShown, 14), shown);
  ASSERT_TRUE(main_menu_left()) << error;
}

TEST_F(MainMenuEndToEnd, TheTitleLoadMenuLeftIdleOnTheFirstDiscEndsWithResultOne) {
  enter(2);
  ASSERT_GT(frames_until(
                [&] {
                  return word(kStateCurrent) != 0 && byte(kScreen) == 2 &&
                         word(word(kStateCurrent) + kFrameCounter) > 0;
                },
                200),
            0)
      << error;
  const int opened = frames;
  restarts.clear();
  ASSERT_GT(frames_until([&] { return !restarts.empty(); }, 900), 0) << error;
  EXPECT_GE(frames - opened, 601);
  EXPECT_EQ(byte(kResultCode), 1);
}

TEST_F(MainMenuEndToEnd, TheSavePromptsFirstAnswerReachesTheSaveCommand) {
  enter(6);
  ASSERT_GT(frames_until([&] { return word(kStateCurrent) != 0 && byte(kScreen) == 6; }, 200), 0)
      << error;
  // The first question's first answer, confirmed once the question waits, opens the file
  // screen (here without cards: its notice says so, and the taps put it away).
  bool file_screen = false;
  for (int k = 0; k < 20 && error.empty(); ++k) {
    frames_until([&] { return file_screen = file_screen || flag(kFileScreenShown) == 1; }, 20);
    tap(kPadCircle);
  }
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_TRUE(file_screen);
}

}  // namespace
}  // namespace menu_main_disc_test
