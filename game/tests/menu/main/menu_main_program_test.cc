// The main menu program over doubles: the set-up's blocks and card state, the party slots from
// the game data (an entry past the characters counts as empty), the cursor's start and wrap,
// the refused gear command, the save title line bounded by the loaded file, the title load
// menu's idle timeout and disc requests, and the save prompt's two questions.
#include <algorithm>
#include <array>

#include "menu_main_fixture.h"

namespace menu_main_test {
namespace {

// One of these bytes is taken by each frame of a run. kPrevious and kNext move the cursor,
// kConfirm runs the entry under it, kCancel leaves the main menu but not the title load menu, and
// kNothing lets a frame pass idle.
constexpr u8 kPrevious = 1, kNext = 3, kConfirm = 4, kCancel = 5, kNothing = 8;

class MenuMainProgram : public MenuMainTest {
 protected:
  // Tests with several cases call this again inside their loop, so it must put back whatever a run
  // changes: the zeroed MenuState, the heap's start, the disc number and the count of answers
  // given. It leaves kAnswers and kFileScreenResult alone, so a case that depends on them sets
  // them itself.
  void SetUp() override {
    MenuMainTest::SetUp();
    set_half(kJoined, 0x7);
    // Both are bit masks with one bit per character, so 0x7 makes characters 0, 1 and 2 members.
    set_half(kAvailable, 0x7);
    for (u32 i = 0; i < 3; ++i) set_byte(kParty + i, static_cast<u8>(i));
    // A gear id of 255 means the character has no gear.
    for (u32 c = 0; c < 11; ++c) set_byte(kCharacters + kCharacterBytes * c + kGearId, 255);
    set_byte(kScreen, 0);
    set_byte(kScreenParameter, 0);
    set_byte(kSavedCursor, 0);
    set(kTitleTextSize, 0);
    set(kAnswerCount, 0);
  }
  // Runs the whole program once. Clearing the log and rewinding the events makes the checks see
  // this run alone, but memory carries over from an earlier run. The events must include one that
  // leaves the menu, or enough idle frames to time it out, because the frame double stops the
  // program when they run out.
  void run(u8 screen, const std::vector<u8>& e) {
    set_byte(kScreen, screen);
    events(e);
    clear_calls();
    call(kMain);
  }
  // The cursor each redraw showed.
  std::vector<u32> cursors() const {
    std::vector<u32> out;
    for (const Call& c : calls({kCallCommandWindowCursor})) out.push_back(c.args[1]);
    return out;
  }
  std::vector<u8> title() const {
    std::vector<u8> out;
    // Thirty bytes of text and the zero that must follow them.
    for (u32 k = 0; k < 31; ++k) out.push_back(card(kTitleTextAt + k));
    return out;
  }
};

TEST_F(MenuMainProgram, PartySlotsAreMembersBothJoinedAndAvailable) {
  struct Case {
    u16 joined, available;
    std::array<u8, 3> party;
    std::array<u8, 3> gears;  // gear of the slot's character
    std::array<u8, 3> ids;
    // Filled only for a slot that holds a member: in the third case character 2 has gear 3 but is
    // not available, so its slot counts no gear.
    std::array<u8, 3> has_gear;
    // The member slot is the first filled one. With no member at all it is still the 2 written
    // before the run.
    u8 members, gear_members, member_slot;
  };
  // A slot is kept only when its character's bit is set in both masks: 0x6 lacks bit 0, so
  // character 0 drops out and two members remain. Entries 20 and 254 are past the characters.
  // Entry 11 is refused even though bit 11 is set in both 0x801 masks, since the characters end at
  // 10.
  const Case cases[] = {
      {0x7, 0x7, {0, 1, 2}, {255, 4, 255}, {0, 1, 2}, {0, 1, 0}, 3, 1, 0},
      {0x6, 0x7, {0, 1, 2}, {255, 255, 255}, {255, 1, 2}, {0, 0, 0}, 2, 0, 1},
      {0x7, 0x3, {255, 1, 2}, {255, 255, 3}, {255, 1, 255}, {0, 0, 0}, 1, 0, 1},
      {0xFFFF, 0xFFFF, {20, 254, 5}, {255, 255, 9}, {255, 255, 5}, {0, 0, 1}, 1, 1, 2},
      {0x801, 0x801, {11, 0, 255}, {255, 255, 255}, {255, 0, 255}, {0, 0, 0}, 1, 0, 1},
      {0, 0, {0, 1, 2}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, 0, 0, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.joined << " " << int{k.party[0]});
    SetUp();
    set_half(kJoined, k.joined);
    set_half(kAvailable, k.available);
    // Starting from 2 shows that the program moves the slot itself: the first case must bring it
    // down to 0.
    set_byte(kState + kMemberSlot, 2);
    for (u32 i = 0; i < 3; ++i) {
      set_byte(kParty + i, k.party[i]);
      // There are only eleven records, so a larger party entry would write outside them.
      if (k.party[i] < 11)
        set_byte(kCharacters + kCharacterBytes * k.party[i] + kGearId, k.gears[i]);
      // What lies past the sixteen entries reads as a member to a scan that indexes it.
      if (k.party[i] >= 16 && k.party[i] != 255)
        set_byte(kState + kMemberAvailable + k.party[i], 1);
    }
    run(0, {kCancel});
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(flag(kPartySlotIds + i), k.ids[i]) << i;
      EXPECT_EQ(flag(kSlotHasGear + i), k.has_gear[i]) << i;
    }
    EXPECT_EQ(byte(kState + kPartyMemberCount), k.members);
    EXPECT_EQ(byte(kState + kGearMemberCount), k.gear_members);
    EXPECT_EQ(byte(kState + kMemberSlot), k.member_slot);
    // The mask 0x7FF keeps the eleven characters' bits: 0x801 in both fields leaves only character
    // 0 available.
    for (u32 i = 0; i < 11; ++i) {
      EXPECT_EQ(byte(kState + kMemberAvailable + i), (k.joined & k.available & 0x7FF) >> i & 1);
    }
    // The resources see the slots; each filled slot renders its name and its gear's.
    EXPECT_EQ(calls({kCallLoadResources}),
              std::vector{logged(kCallLoadResources, {k.ids[0], k.ids[1], k.ids[2]})});
    std::vector<Call> names;
    for (u32 i = 0; i < 3; ++i) {
      if (k.ids[i] == 255) continue;
      // Gear names are numbered after the eleven characters, so gear 4 is name 15. A member
      // without a gear still gets the call, with 255.
      const u32 g = k.has_gear[i] != 0 ? k.gears[i] + 11u : 255u;
      names.push_back(logged(kCallNameImage, {k.ids[i], 2 * i}));
      // The names of slot i go to image 2 * i and its gear's to 2 * i + 6, so slot 1 uses images 2
      // and 8.
      names.push_back(logged(kCallNameImage, {g, 2 * i + 6}));
    }
    EXPECT_EQ(calls({kCallNameImage}), names);
  }
}

TEST_F(MenuMainProgram, TheSetUpTakesEachScreensBlocksAndClearsTheCardState) {
  struct Case {
    u8 screen;
    std::vector<u32> allocators;
  };
  // The order matters here: the tags are compared as a sequence, with these five first on every
  // screen.
  const std::vector<u32> shared = {kCallAllocFlags, kCallAllocScreenImages, kCallAllocSpriteLists,
                                   kCallAllocTableDirectory, kCallAllocPrims};
  auto with = [&](std::initializer_list<u32> more) {
    std::vector<u32> v = shared;
    v.insert(v.end(), more);
    return v;
  };
  const Case cases[] = {
      {0, with({kCallAllocCardState, kCallAllocFieldMenu, kCallAllocFieldMenu2,
                kCallAllocFieldBlocks})},
      {2, with({kCallAllocCardState})},
      {6, with({kCallAllocCardState})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.screen});
    SetUp();
    set(kAnswers, 0x0101);
    set(kAnswers + 2, 0x0001);
    // Each screen needs its own way out. The title load menu ignores cancel, so it is left idle
    // for 601 frames. The save prompt takes one frame and ends by itself, as both its questions
    // get the second answer.
    run(k.screen, k.screen == 2 ? std::vector<u8>(601, kNothing) : std::vector<u8>{kCancel});
    EXPECT_EQ(tags({kCallAllocFlags, kCallAllocScreenImages, kCallAllocSpriteLists,
                    kCallAllocTableDirectory, kCallAllocPrims, kCallAllocCardState,
                    kCallAllocFieldMenu, kCallAllocFieldMenu2, kCallAllocFieldBlocks}),
              k.allocators);
    const u32 images = word(kState + kScreenImages);
    // Each word packs two halfwords, the first in the low half: 704 and 256, then 320 and 224.
    EXPECT_EQ(word(images + kBackground), 704u | 256u << 16);
    EXPECT_EQ(word(images + kBackground + 4), 320u | 224u << 16);
    EXPECT_EQ(byte(word(kState + kHighlightBlock) + kHighlightWidth), k.screen == 2 ? 76 : 64);
    EXPECT_EQ(byte(kState + 806), 60);  // card_poll_timer
    EXPECT_EQ(byte(kState + kScreenRunning), 1);
    EXPECT_EQ(byte(kState + kSoundsOn), 1);
    // The card state is not cleared to one value: these bytes start at zero, while the two bytes
    // and the table of 32 below start at 255.
    for (const u32 b : {20360u, 20361u, 20362u, 20363u, 20454u}) EXPECT_EQ(card(b), 0) << b;
    EXPECT_EQ(card(20364), 255);
    EXPECT_EQ(card(20365), 255);
    for (u32 k2 = 0; k2 < 32; ++k2) EXPECT_EQ(card(20398 + k2), 255) << k2;
    EXPECT_EQ(calls({kCallLabelRenderPairs}).front(),
              logged(kCallLabelRenderPairs, {kState + kStartLabels, kStartLabelIds, 0, 4}));
    EXPECT_EQ(calls({kCallTextPalette}), std::vector{logged(kCallTextPalette, {0, 465})});
    EXPECT_EQ(calls({kCallShutDown}).size(), 1u);
    // Nothing logged may follow the shutdown.
    EXPECT_EQ(tags().back(), kCallShutDown);
  }
}

TEST_F(MenuMainProgram, TheMainMenuOpensWithItsWindowBlocksAndPlayTime) {
  run(0, {kCancel});
  EXPECT_EQ(calls({kCallPanelInit}),
            (std::vector{logged(kCallPanelInit, {0}), logged(kCallPanelInit, {1})}));
  EXPECT_EQ(calls({kCallPlaySound}).front(), logged(kCallPlaySound, {94}));
  EXPECT_EQ(calls({kCallCommandWindowOpen}),
            std::vector{logged(kCallCommandWindowOpen, {8, kFieldImages})});
  EXPECT_EQ(calls({kCallBlocksSlide}), std::vector{logged(kCallBlocksSlide, {1})});
  EXPECT_EQ(calls({kCallPanelOpen}),
            std::vector{logged(kCallPanelOpen, {1, 204 | 198 << 16, 80 | 16 << 16, 0})});
  EXPECT_EQ(count_calls(kCallPlayTimeDigits), 1u);
  EXPECT_EQ(flag(6), 1);
  const u32 shown = word(kState + kFlagBlock) + kCommandLabelsShown;
  // The last argument is an address inside the flag block, from where the eight labels' shown
  // flags start.
  EXPECT_EQ(
      calls({kCallLabelPlace}),
      std::vector{logged(kCallLabelPlace, {8, kState + kCommandLabels, kFieldXOffsets, shown})});
  EXPECT_EQ(frames_run(), 1u);
}

TEST_F(MenuMainProgram, TheCursorStartsOnTheSavedEntryUnlessAParameterOrAnotherScreenSaysOne) {
  struct Case {
    u8 screen, parameter;
    u32 first;
  };
  // The saved entry 4 counts only on the main menu with parameter 0. Parameter 1 puts the cursor
  // on entry 1, and so does the title load menu whatever was saved.
  for (const Case& k : {Case{0, 0, 4}, Case{0, 1, 1}, Case{2, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << int{k.screen} << " " << int{k.parameter});
    SetUp();
    set_byte(kSavedCursor, 4);
    set_byte(kScreenParameter, k.parameter);
    set(kFileScreenResult, 1);
    // The title load menu leaves through a load (entry 1, command 8).
    run(k.screen, {k.screen == 0 ? kCancel : kConfirm});
    ASSERT_FALSE(cursors().empty());
    EXPECT_EQ(cursors().front(), k.first);
  }
}

TEST_F(MenuMainProgram, TheCursorWrapsAroundBothWindows) {
  set_byte(kScreenParameter, 0);
  run(0, {kPrevious, kPrevious, kNext, kNext, kNext, kCancel});
  // Seven entries, starting from 0: previous wraps to 6, and the second next after 5 wraps back to
  // 0. The first event is handled before the first draw, so no 0 is shown ahead of the 6, and the
  // cancel draws nothing.
  EXPECT_EQ(cursors(), (std::vector<u32>{6, 5, 6, 0, 1}));
  EXPECT_EQ(calls({kCallShutDown}), std::vector{logged(kCallShutDown, {1, 0, 1})});
  set(kDiscNumber, 2);
  set(kFileScreenResult, 1);
  run(2, {kNext, kNext, kPrevious, kPrevious, kPrevious, kNext, kConfirm});
  // Three entries, starting from 1: next gives 2 and then wraps to 0, and previous from 0 gives 2.
  // The final 1 is one more draw on the confirm, not a move.
  EXPECT_EQ(cursors(), (std::vector<u32>{2, 0, 2, 1, 0, 1, 1}));
}

TEST_F(MenuMainProgram, TheGearEntryIsRefusedWithoutAGearAndRunsWithOne) {
  set_byte(kSavedCursor, 2);
  // The refusal keeps the menu running, so a cancel is needed to end the run.
  run(0, {kConfirm, kCancel});
  EXPECT_EQ(count_calls(kCallGearCommand), 0u);
  EXPECT_EQ(calls({kCallPlaySound}).back(), logged(kCallPlaySound, {4}));
  // A refused command must not start putting the menu away.
  EXPECT_EQ(count_calls(kCallHighlightHide), 0u);
  SetUp();
  set_byte(kSavedCursor, 2);
  set_byte(kCharacters + kCharacterBytes * 1 + kGearId, 3);
  // The idle first frame draws the cursor before the confirm, which lets the second 2 in the list
  // below stand for the redraw after the command.
  run(0, {kNothing, kConfirm, kCancel});
  EXPECT_EQ(count_calls(kCallGearCommand), 1u);
  // Before the command: the words hidden, the highlight off, the command window dimmed.
  const auto all = tags({kCallHighlightHide, kCallLabelClearShown, kCallGearCommand});
  EXPECT_EQ(all, (std::vector<u32>{kCallHighlightHide, kCallLabelClearShown, kCallGearCommand}));
  EXPECT_EQ(calls({kCallLabelClearShown}).front(),
            logged(kCallLabelClearShown, {8, word(kState + kFlagBlock) + kCommandLabelsShown}));
  // After it the cursor is drawn again.
  EXPECT_EQ(cursors(), (std::vector<u32>{2, 2}));
}

TEST_F(MenuMainProgram, CommandZeroClosesTheMainMenu) {
  run(0, {kConfirm});
  // The confirm alone closes the menu, with no further event to take.
  EXPECT_EQ(frames_run(), 1u);
  EXPECT_EQ(calls({kCallShutDown}), std::vector{logged(kCallShutDown, {0, 0, 1})});
}

TEST_F(MenuMainProgram, TheSaveTitleIsThirtyBytesFromItsLineAndNeverPastTheFile) {
  auto text = [](const std::string& s) { return std::vector<u8>(s.begin(), s.end()); };
  auto padded = [](std::vector<u8> v) {
    v.resize(31, 0);
    return v;
  };
  std::vector<u8> long_text = text("first\nsecond line\nthird\n");
  long_text.resize(64, 'x');
  std::vector<u8> wide = text("ab");
  wide.push_back(0x8A);  // a two-byte letter whose second byte is a line end
  wide.push_back(10);
  wide.push_back('c');
  wide.push_back(10);
  for (const char c : std::string("dd")) wide.push_back(static_cast<u8>(c));
  struct Case {
    std::vector<u8> file;
    u16 line;
    std::vector<u8> want;
  };
  const Case cases[] = {
      {long_text, 0, padded({long_text.begin(), long_text.begin() + 30})},
      {long_text, 1, padded({long_text.begin() + 6, long_text.begin() + 36})},
      {long_text, 3, padded({long_text.begin() + 24, long_text.begin() + 54})},
      {text("one\ntwo"), 1, padded(text("two"))},
      {text("one\ntwo\n"), 2, padded({})},
      {text("one\ntwo\n"), 40000, padded({})},
      {wide, 1, padded(text("dd"))},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    SetUp();
    // Bytes past the file are 0xEE rather than zero, so a copy that runs over the end shows up in
    // the title.
    std::memset(memory + kTitleText, 0xEE, 256);
    std::memcpy(memory + kTitleText, k.file.data(), k.file.size());
    set(kTitleTextSize, static_cast<u32>(k.file.size()));
    // The first of the game variables holds the line number.
    set_half(kVars, k.line);
    run(0, {kCancel});
    EXPECT_EQ(title(), k.want);
    const auto read = calls({kCallReadFile});
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].args[0], 1u);
    EXPECT_EQ(read[0].args[3], 128u);
    // The second selection must come as well, even though only one file is read.
    EXPECT_EQ(calls({kCallSelectDirectory}), (std::vector{logged(kCallSelectDirectory, {16, 1}),
                                                          logged(kCallSelectDirectory, {16, 0})}));
    const auto allocs = calls({kCallHeapAlloc});
    // The heap double logs the block it gave as its third argument, which ties the read's buffer
    // to its allocation.
    const auto buffer = std::find_if(allocs.begin(), allocs.end(),
                                     [&](const Call& c) { return c.args[2] == read[0].args[1]; });
    ASSERT_NE(buffer, allocs.end());
    EXPECT_EQ(buffer->args[1], 1u);  // a temporary buffer
    EXPECT_EQ(count_calls(kCallHeapFree), 1u);
    // The block freed is the one the file was read into.
    EXPECT_EQ(calls({kCallHeapFree}).front().args[0], read[0].args[1]);
  }
}

TEST_F(MenuMainProgram, TheTitleLoadMenuLeftIdleOnTheFirstDiscEndsAfter601Frames) {
  run(2, std::vector<u8>(700, kNothing));
  // More events are queued than needed, so the count shows that the timeout ended the run and not
  // the end of the events.
  EXPECT_EQ(frames_run(), 601u);
  EXPECT_EQ(byte(kResultCode), 1);
  EXPECT_EQ(count_calls(kCallAskForDisc), 0u);
  EXPECT_EQ(calls({kCallCommandWindowOpen}),
            std::vector{logged(kCallCommandWindowOpen, {4, kTitleImages})});
  EXPECT_EQ(calls({kCallLabelRenderTable}).front(),
            logged(kCallLabelRenderTable, {8, kState + kCommandLabels, kTitleLabelIds}));
  EXPECT_EQ(flag(9), 0);
  EXPECT_EQ(flag(4), 0);
  EXPECT_EQ(flag(3), 0);
  // A move restarts the count.
  std::vector<u8> e(1000, kNothing);
  // Index 299 is frame 300, and 601 idle frames after it make 901.
  e[299] = kNext;
  run(2, e);
  EXPECT_EQ(frames_run(), 901u);
}

TEST_F(MenuMainProgram, TheTitleLoadMenuOnAnotherDiscWaitsForACommand) {
  struct Case {
    u8 moves;  // entries down from entry 1
    s32 file_result;
    u8 result;
    std::vector<Call> discs;
  };
  set_half(kVars + 2 * 82, 0x0301);
  const Case cases[] = {
      {1, 0, 0, {logged(kCallAskForDisc, {0})}},  // new game
      {0, 1, 2, {logged(kCallAskForDisc, {1})}},  // a load
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.moves});
    set(kDiscNumber, 2);
    set(kFileScreenResult, static_cast<u32>(k.file_result));
    // 1500 idle frames are far past the 601 that end the menu on disc 1, so reaching the confirm
    // shows there is no timeout here.
    std::vector<u8> e(1500, kNothing);
    // The cursor starts on entry 1, the load; one move down reaches entry 2, the new game.
    for (u8 m = 0; m < k.moves; ++m) e.push_back(kNext);
    e.push_back(kConfirm);
    run(2, e);
    // The menu must last until the confirm, which is the last event, and leave on it.
    EXPECT_EQ(frames_run(), e.size());
    EXPECT_EQ(byte(kResultCode), k.result);
    EXPECT_EQ(calls({kCallAskForDisc}), k.discs);
    // The command ran with the title's delta and the soft reset held back after it.
    EXPECT_EQ(count_calls(k.moves == 1 ? kCallNewGameData : kCallFileScreen), 1u);
    EXPECT_EQ(byte(kSoftReset), 0);
  }
  // A load declined keeps the menu open; cancel changes nothing.
  set(kFileScreenResult, 0);
  // The file screen's result 0 sends the first confirm back to the menu, the cancel is ignored,
  // and the move to entry 2 lets the second confirm start a new game, which ends the run.
  run(2, {kConfirm, kCancel, kNext, kConfirm});
  EXPECT_EQ(count_calls(kCallFileScreen), 1u);
  EXPECT_EQ(count_calls(kCallNewGameData), 1u);
}

TEST_F(MenuMainProgram, TheSavePromptSavesOnTheFirstAnswerOfEitherQuestion) {
  struct Case {
    std::vector<u8> answers;  // answer, cancelled, per question
    u32 questions;
    bool saved;
  };
  // Only answer 0 without the cancelled byte saves. In the second case the 0 was cancelled, so the
  // second question is asked, and its plain 0 saves. Two answers of 1 end the prompt without
  // saving.
  const Case cases[] = {
      {{0, 0}, 1, true},
      {{0, 1, 0, 0}, 2, true},
      {{1, 0, 0, 0}, 2, true},
      {{1, 0, 1, 0}, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int{k.answers[0]} << int{k.answers[1]});
    // This also rewinds the count of answers, so each case is answered from its first pair.
    SetUp();
    set_byte(kInsideCommand, 1);
    std::memcpy(memory + kAnswers, k.answers.data(), k.answers.size());
    set(kFileScreenResult, 1);
    run(6, {kNothing});
    // The questions are answered by a double and take no frames, so one event is enough for every
    // case.
    EXPECT_EQ(frames_run(), 1u);  // the zoom in
    EXPECT_EQ(byte(kScreenParameter), 1);
    // The double logs the answer it gave as the fourth argument, after the question's own.
    std::vector<Call> asked = {logged(kCallAskYesNo, {125, 255, 1, k.answers[0]})};
    if (k.questions == 2) asked.push_back(logged(kCallAskYesNo, {128, 255, 1, k.answers[2]}));
    EXPECT_EQ(calls({kCallAskYesNo}), asked);
    EXPECT_EQ(calls({kCallFileScreen}),
              k.saved ? std::vector{logged(kCallFileScreen, {0, 1, 1})} : std::vector<Call>{});
    // Both flags must be zero at the end, whether or not the prompt saved.
    EXPECT_EQ(byte(kStaysOpen), 0);
    EXPECT_EQ(byte(kForNextDisc), 0);
    // The zoom in has to come before the questions, the markers and the file screen.
    EXPECT_EQ(tags({kCallZoomIn, kCallRunFrame, kCallMarkersLayout, kCallAskYesNo, kCallMarkersHide,
                    kCallFileScreen, kCallAskForDisc, kCallShutDown})
                  .front(),
              kCallZoomIn);
    EXPECT_EQ(calls({kCallMarkersLayout}), std::vector{logged(kCallMarkersLayout, {0})});
    EXPECT_EQ(count_calls(kCallMarkersHide), 1u);
    // The disc is asked for once in every case, even when nothing was saved.
    EXPECT_EQ(calls({kCallAskForDisc}), std::vector{logged(kCallAskForDisc, {1})});
    EXPECT_EQ(flag(3), 0);
    EXPECT_EQ(flag(4), 0);
    EXPECT_EQ(tags().back(), kCallShutDown);
  }
}

}  // namespace
}  // namespace menu_main_test
