// The top command loop over doubles: each command's flow, result and return to the main view
// from a table, the way back on each screen, every command's clean-up in its order, the file
// clean-up with the CD callbacks put back, the reset every command ends with, and the gear
// command's release.
#include <algorithm>

#include "menu_main_fixture.h"

namespace menu_main_test {
namespace {

// Stand-alone addresses, each different, so that a logged free tells which block it was given.
constexpr u32 kPage = 0x80150000, kEquip = 0x80151000, kEquipList = 0x80152000;
constexpr u32 kItemLabels = 0x80153000, kFileBlock = 0x80154000, kFileEntries = 0x80155000;

class MenuTopCommand : public MenuMainTest {
 protected:
  void SetUp() override {
    MenuMainTest::SetUp();
    place_blocks();
    set(kState + kPageBlock, kPage);
    set(kState + kEquipBlock, kEquip);
    set(kState + kEquipListBlock, kEquipList);
    set(kState + kItemLabelBlock, kItemLabels);
    set(kState + kFileScreenBlock, kFileBlock);
    // The 32 entry addresses are 16 bytes apart, which lets the file clean-up test check the order
    // in which they are freed.
    for (u32 k = 0; k < 32; ++k) set(kState + kFileEntryBlocks + 4 * k, kFileEntries + 16 * k);
    set_byte(kState + kMemberSlot, 2);
    set_byte(kScreen, 0);
    // The bytes set from here on start at values other than those expect_final_reset looks for,
    // such as 0 for the soft reset byte that must end as 1, so a reset that never ran cannot pass.
    set_byte(kSoftReset, 0);
    set_byte(kInsideCommand, 0);
    set_byte(kResultCode, 0);
    set_byte(kStaysOpen, 0);
    set_byte(kState + kCursorShown, 3);
    set_byte(kCard + kPollMode, 2);
    set_byte(kFlags + 10, 1);
    // Three different values, so that a callback handed to the wrong setter shows.
    for (u32 k = 0; k < 3; ++k) set(kSavedCallbacks + 4 * k, 0x80010100 + k);
    events(std::vector<u8>(4, 8));
  }
  // Delta is added to the cursor to choose the command, so 7 with cursor 1 is command 8. The log
  // is cleared first and holds just this command's calls.
  u32 run(u32 delta, u32 cursor) {
    set_byte(kState + kCommandCursor, static_cast<u8>(cursor));
    clear_calls();
    return call(kTopCommand, {delta});
  }
  // Compares the whole list of sounds, so a second sound or other arguments make it false too.
  bool zoomed_out() const {
    return calls({kCallPlaySound}) == std::vector{logged(kCallPlaySound, {92, 4})};
  }
  // Every call but the heap's, the sounds' and the slide's, in order.
  std::vector<u32> steps() const {
    std::vector<u32> out;
    for (const Call& c : calls()) {
      if (c.tag != kCallPlaySound && c.tag != kCallBlocksSlide && c.tag != kCallHeapAlloc) {
        out.push_back(c.tag);
      }
    }
    return out;
  }
  std::vector<Call> frees() const { return calls({kCallHeapFree}); }
  void expect_final_reset() const {
    EXPECT_EQ(byte(kState + kCursorShown), 255);
    EXPECT_EQ(byte(kSoftReset), 1);
    EXPECT_EQ(byte(kInsideCommand), 1);
    EXPECT_EQ(byte(kImages + kDimRequest), 0);
    EXPECT_EQ(byte(kImages + kDimState), 1);
    EXPECT_EQ(byte(kFlags + 3), 1);
    EXPECT_EQ(byte(kFlags + 4), 1);
    EXPECT_EQ(byte(kFlags + 10), 0);
    EXPECT_EQ(byte(kCard + kPollMode), 0);
    EXPECT_EQ(count_calls(kCallMarksHide), 1u);
    // Hiding the marks has to be the very last call logged, after the command's own clean-up.
    EXPECT_EQ(tags().back(), kCallMarksHide);
  }
};

TEST_F(MenuTopCommand, EachCommandRunsItsFlowAndTellsWhetherTheMenuStays) {
  struct Case {
    u32 delta, cursor;
    s32 file_result;
    u32 flow;  // the flow's call, 0 for none
    bool zoom;
    u32 result;
    u8 result_code;
  };
  // The file screen's result counts differently by delta: 0 skips the way back with delta 0 but
  // takes it with delta 7, and -1 with delta 7 ends the menu with result code 2. A choice that
  // matches no command, such as 250, takes the way back and the menu stays.
  const Case cases[] = {
      {0, 0, 0, 0, false, 0, 0},
      {0, 1, 0, kCallFileScreen, false, 1, 0},
      {0, 1, 1, kCallFileScreen, true, 1, 0},
      {0, 2, 0, kCallGearCommand, true, 1, 0},
      {0, 3, 0, kCallArtsRun, true, 1, 0},
      {0, 4, 0, kCallItemCommand, true, 1, 0},
      {0, 5, 0, kCallEquipRun, true, 1, 0},
      {0, 6, 0, kCallStatusCommand, true, 1, 0},
      {7, 0, 0, kCallSoundModeCommand, true, 1, 0},
      {7, 1, 0, kCallFileScreen, true, 1, 0},
      {7, 1, -1, kCallFileScreen, true, 0, 2},
      {7, 2, 0, kCallNewGameData, false, 0, 0},
      {7, 3, 0, 0, true, 1, 0},
      {0, 250, 0, 0, true, 1, 0},
  };
  // The log is filtered by all the flows, not just the expected one, so a second flow run by
  // mistake fails the case.
  const std::initializer_list<u32> flows = {
      kCallFileScreen, kCallGearCommand,   kCallArtsRun,          kCallItemCommand,
      kCallEquipRun,   kCallStatusCommand, kCallSoundModeCommand, kCallNewGameData};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.delta << " + " << k.cursor << " file " << k.file_result);
    // Set up again for each case, because a command leaves its reset values behind and one row
    // leaves result code 2.
    SetUp();
    set(kFileScreenResult, static_cast<u32>(k.file_result));
    EXPECT_EQ(run(k.delta, k.cursor), k.result);
    EXPECT_EQ(tags(flows), k.flow == 0 ? std::vector<u32>{} : std::vector<u32>{k.flow});
    EXPECT_EQ(zoomed_out(), k.zoom);
    EXPECT_EQ(byte(kState + kViewZoom), k.zoom ? 4 : 0);
    EXPECT_EQ(byte(kResultCode), k.result_code);
    expect_final_reset();
  }
}

TEST_F(MenuTopCommand, TheFileScreenSavesWithTheStaysOpenByteAndLoadsWithZero) {
  // Not zero, so that the byte passed on when saving can be told from the fixed 0 passed when
  // loading.
  set_byte(kStaysOpen, 1);
  run(0, 1);
  EXPECT_EQ(calls({kCallFileScreen}), std::vector{logged(kCallFileScreen, {0, 1})});
  run(7, 1);
  EXPECT_EQ(calls({kCallFileScreen}), std::vector{logged(kCallFileScreen, {1, 0})});
}

TEST_F(MenuTopCommand, TheWayBackSlidesTheBlocksInOnTheMainMenuAndRedrawsTheTitleWords) {
  struct Case {
    u8 screen;
    std::vector<Call> slides, words;
    u8 width;
  };
  const Case cases[] = {
      {0, {logged(kCallBlocksSlide, {1})}, {}, 0},
      {2, {}, {logged(kCallLabelRenderTable, {8, kState + kCommandLabels, kTitleLabelIds})}, 76},
      {1, {}, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.screen});
    SetUp();
    // Must follow SetUp, which puts the screen byte back to 0.
    set_byte(kScreen, k.screen);
    run(0, 3);
    EXPECT_TRUE(zoomed_out());
    EXPECT_EQ(calls({kCallBlocksSlide}), k.slides);
    EXPECT_EQ(calls({kCallLabelRenderTable}), k.words);
    EXPECT_EQ(byte(kHighlight + kHighlightWidth), k.width);
  }
}

TEST_F(MenuTopCommand, EachCommandCleansUpAfterTheWayBackInItsOwnOrder) {
  struct Case {
    u32 cursor;
    // Steps holds call tags alone; which blocks were freed and which data sets were asked for is
    // checked through the two lists after it.
    std::vector<u32> steps;
    std::vector<u32> freed;
    std::vector<u32> data_sets;
    std::vector<u32> cleared;  // flag block bytes
  };
  const Case cases[] = {
      {2,
       {kCallGearCommand, kCallHeapFree, kCallHeapFree, kCallHeapFree, kCallDataSet,
        kCallMarksHide},
       {kPage, kEquip, kEquipList},
       {19},
       {7, 8, 75}},
      {3, {kCallArtsRun, kCallArtsClose, kCallMarksHide}, {}, {}, {}},
      {4,
       {kCallItemCommand, kCallScrollBarHide, kCallPanelClose, kCallPanelClose, kCallDataSet,
        kCallHeapFree, kCallMarksHide},
       {kItemLabels},
       {16},
       {72}},
      {6,
       {kCallStatusCommand, kCallRowLabelsHide, kCallHeapFree, kCallHeapFree, kCallHeapFree,
        kCallDataSet, kCallMarksHide},
       {kPage, kEquip, kEquipList},
       {19},
       {7, 8, 75}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cursor);
    SetUp();
    // All four bytes start set, so the check below finds both a byte that was not cleared and one
    // that another command should have cleared.
    for (const u32 b : {7u, 8u, 72u, 75u}) set_byte(kFlags + b, 1);
    run(0, k.cursor);
    EXPECT_EQ(steps(), k.steps);
    std::vector<u32> freed, sets;
    for (const Call& c : frees()) freed.push_back(c.args[0]);
    for (const Call& c : calls({kCallDataSet})) sets.push_back(c.args[0]);
    EXPECT_EQ(freed, k.freed);
    EXPECT_EQ(sets, k.data_sets);
    for (const u32 b : {7u, 8u, 72u, 75u}) {
      const bool cleared = std::find(k.cleared.begin(), k.cleared.end(), b) != k.cleared.end();
      EXPECT_EQ(byte(kFlags + b), cleared ? 0 : 1) << "flag byte " << b;
    }
    // The way back comes before the clean-up.
    const auto all = tags();
    // Searched in the full log, as steps() leaves sounds out. The call just before the sound must
    // be the flow itself, so no clean-up can come between them.
    const auto sound = std::find(all.begin(), all.end(), kCallPlaySound);
    ASSERT_NE(sound, all.end());
    EXPECT_EQ(*(sound - 1), k.steps.front());
  }
}

TEST_F(MenuTopCommand, TheItemCommandClosesPanelsThreeAndFour) {
  // The order test sees two panel closes but not their arguments; this one pins them to 3, then 4.
  run(0, 4);
  EXPECT_EQ(calls({kCallPanelClose}),
            (std::vector{logged(kCallPanelClose, {3}), logged(kCallPanelClose, {4})}));
}

TEST_F(MenuTopCommand, TheEquipmentFlowTakesClearedBlocksAndGivesThemBackAfterAFrame) {
  // Filled with 0xAA so that the zeros found later come from the flow's clearing. The 0x4000 bytes
  // are more than the two blocks' 13044 + 684 = 13728.
  std::memset(memory + kHeap, 0xAA, 0x4000);
  for (const u32 b : {8u, 75u, 7u}) set_byte(kFlags + b, 1);
  run(0, 5);
  const auto allocs = calls({kCallHeapAlloc});
  ASSERT_EQ(allocs.size(), 2u);
  EXPECT_EQ(allocs[0], logged(kCallHeapAlloc, {13044, 0, kHeap}));
  EXPECT_EQ(allocs[1].args[0], 684u);
  // The third logged value is the address the allocation gave back.
  const u32 list = allocs[1].args[2];
  // The large block is sampled every 97 bytes, the small one is checked in full.
  for (u32 k = 0; k < 13044; k += 97) ASSERT_EQ(byte(kHeap + k), 0) << k;
  for (u32 k = 0; k < 684; ++k) ASSERT_EQ(byte(list + k), 0) << k;
  EXPECT_EQ(calls({kCallEquipRun}), std::vector{logged(kCallEquipRun, {2, 1, 0, kHeap})});
  // The frame runs between the equipment screen's close and the two frees, so the blocks are still
  // allocated while it is drawn.
  EXPECT_EQ(steps(),
            (std::vector<u32>{kCallDataSet, kCallEquipRun, kCallDataSet, kCallEquipClose,
                              kCallRunFrame, kCallHeapFree, kCallHeapFree, kCallMarksHide}));
  std::vector<u32> sets;
  for (const Call& c : calls({kCallDataSet})) sets.push_back(c.args[0]);
  EXPECT_EQ(sets, (std::vector<u32>{3, 19}));
  EXPECT_EQ(frees(), (std::vector{logged(kCallHeapFree, {kHeap}), logged(kCallHeapFree, {list})}));
  EXPECT_EQ(byte(kFlags + 8), 0);
  EXPECT_EQ(byte(kFlags + 75), 0);
  // Byte 7 stays set here, unlike after the gear and status commands, which clear it along with 8
  // and 75.
  EXPECT_EQ(byte(kFlags + 7), 1);
}

TEST_F(MenuTopCommand, TheFileCleanUpFreesTheFileBlocksAndPutsTheCdCallbacksBack) {
  for (u32 k = 0; k < 32; ++k) set_byte(kCard + 88 + 92 * k, 7);
  set_byte(kCard + 20364, 1);
  set_byte(kCard + 20365, 0);
  set(kBlocksUsed, 5);
  set(kBlocksUsed + 4, 6);
  set_byte(kFlags + 11, 1);
  set_byte(kState + kFileScreenFlag, 1);
  // Command 1 saves and command 8 loads. There is no SetUp in between, and the second pass expects
  // the same 33 frees, so the clean-up must leave the block addresses in the menu's state.
  for (const u32 cursor : {1u, 8u}) {
    SCOPED_TRACE(cursor);
    run(cursor == 1 ? 0 : 7, 1);
    std::vector<u32> want = {kCallFileScreen, kCallFileInfoClear};
    // The 32 entry blocks are freed first and the file screen's own block last.
    for (u32 k = 0; k < 33; ++k) want.push_back(kCallHeapFree);
    // The three callbacks are put back inside the critical section, where the console's interrupts
    // are off, so no CD interrupt can find only some of them restored.
    for (const u32 t :
         {kCallSync, kCallVSync, kCallEnterCritical, kCallCdSyncCallback, kCallCdReadyCallback,
          kCallCdReadCallback, kCallExitCritical, kCallMarksHide}) {
      want.push_back(t);
    }
    EXPECT_EQ(steps(), want);
    const auto freed = frees();
    for (u32 k = 0; k < 32; ++k) EXPECT_EQ(freed[k].args[0], kFileEntries + 16 * k);
    EXPECT_EQ(freed[32].args[0], kFileBlock);
    EXPECT_EQ(calls({kCallCdSyncCallback, kCallCdReadyCallback, kCallCdReadCallback}),
              (std::vector{logged(kCallCdSyncCallback, {0x80010100}),
                           logged(kCallCdReadyCallback, {0x80010101}),
                           logged(kCallCdReadCallback, {0x80010102})}));
    for (u32 k = 0; k < 32; ++k) EXPECT_EQ(card(88 + 92 * k), 0) << k;
    EXPECT_EQ(card(20364), 255);
    EXPECT_EQ(card(20365), 255);
    EXPECT_EQ(word(kBlocksUsed), 0u);
    EXPECT_EQ(word(kBlocksUsed + 4), 0u);
    EXPECT_EQ(byte(kFlags + 11), 0);
    EXPECT_EQ(byte(kState + kFileScreenFlag), 0);
  }
}

TEST_F(MenuTopCommand, TheGearCommandsReleaseFreesItsThreeBlocksThenDataSetThree) {
  // The comparison below takes the entire log, so calls made during set-up have to be dropped
  // first.
  clear_calls();
  call(kGearClose);
  EXPECT_EQ(calls(),
            (std::vector{logged(kCallHeapFree, {kPage}), logged(kCallHeapFree, {kEquip}),
                         logged(kCallHeapFree, {kEquipList}), logged(kCallDataSet, {19})}));
}

}  // namespace
}  // namespace menu_main_test
