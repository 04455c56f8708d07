// The battle frame: its steps in order with the catch-up repetitions, the buffers it swaps, the
// blanks it measures, the development path, the tail only the outermost frame runs, and the
// waits that run frames while disc reads are pending.
#include <gtest/gtest.h>

#include "battle/global_addresses.h"
#include "battle_frame_fixture.h"
#include "system/global_addresses.h"

namespace battle_frame_test {
namespace battle_frame_loop_test {
namespace {

constexpr u32 kFrameMode = kit::kFrameMode;
constexpr u32 kMenu = 0x80183000;
constexpr u32 kMenuUpdateRow = 0x800B9F78;           // battle_menu_update in the battle overlay
constexpr u32 kMenuState = 28, kGearStepsState = 9;  // a menu stepping its gear events
constexpr u32 kStageObject = 0x80184000;
constexpr u32 kStageAnims = 0x80184400;
constexpr u32 kPool = kit::kEffectSpritePool;
constexpr u32 kView = kit::kCamera + 32;

class BattleFrame : public BattleFrameTest {
 protected:
  // Every frame's own tick burns that many blanks, until stopped.
  void burn(u32 blanks) {
    set(kBurnEvery, 1);
    set(kBurnBlanks, blanks);
  }
  void stop_burning() { set(kBurnEvery, 0); }
};

TEST_F(BattleFrame, OneBlankPerFrameCountsNoCatchUpAndSwapsTheBuffersEachFrame) {
  for (u32 frame = 0; frame < 6; ++frame) {
    const u32 blanks = word(kVblankCount);
    clear_log();
    call(kRunFrame);
    const u32 current = frame % 2 == 0 ? kBuffer0 : kBuffer1;
    EXPECT_EQ(word(kCurrent), current) << frame;
    EXPECT_EQ(word(kOt), current + 112) << frame;
    EXPECT_EQ(byte(kBufferIndex), frame % 2 == 0 ? 1 : 0) << frame;
    EXPECT_EQ(shalf(kCatchUpCount), 0) << frame;
    EXPECT_EQ(word(kFrameTicks), 0u) << frame;
    EXPECT_EQ(count(kTagTick), 1u) << frame;
    EXPECT_EQ(count(kTagMainList), 1u) << frame;
    EXPECT_EQ(word(kVblankCount), blanks + 1) << frame;
    EXPECT_EQ(word(kCameraStart), blanks) << frame;
    EXPECT_EQ(word(kit::kFrameNesting), 0u);
  }
  // The table the frame built ends at entry 0, and its last entry is where the drawing starts.
  EXPECT_EQ(word(kBuffer1 + 112) & 0xFFFFFF, kOtEnd & 0xFFFFFF);
  EXPECT_EQ(word(kBuffer1 + 112 + 4 * 4095) & 0xFFFFFF, (kBuffer1 + 112 + 4 * 4094) & 0xFFFFFF);
}

// The blanks a frame's work crosses become the next frame's catch-up: its task update and its
// tick run once more for each, at most four; frameTicks carries the same count.
TEST_F(BattleFrame, OverrunBlanksAreCaughtUpInTheNextFrameUpToFour) {
  struct Case {
    const char* name;
    u32 burnt;  // blanks the work waits out
    u32 jump;   // blanks the count jumps by
    s32 skip;   // sprite_frame_skip
    s16 count;
  };
  const Case cases[] = {
      {"one blank", 0, 0, 0, 0},
      {"two blanks", 2, 0, 0, 2},
      {"three", 3, 0, 0, 3},
      {"four", 4, 0, 0, 4},
      {"five are four", 5, 0, 0, 4},
      {"ten are four", 10, 0, 0, 4},
      {"negative as 16 bits", 0, 40000, 0, 4},
      {"a 16-bit wrap", 0, 65536 + 2, 0, 2},
      {"a frame skip of 2 within its blanks", 2, 0, 2, 0},
      {"a frame skip of 2 with one more", 3, 0, 2, 1},
      // Work that costs no time ends inside the first blank, before the step's blanks pass.
      {"a frame skip of 1, the work inside the first blank", 0, 0, 1, 0},
      {"a frame skip of 2, the work inside the first blank", 0, 0, 2, 0},
      {"a frame skip of 2, the work inside the second blank", 1, 0, 2, 0},
      {"a frame skip of 1, negative as 16 bits", 0, 40000, 1, 4},
  };
  for (const Case& c : cases) {
    SetUp();
    set(kFrameSkip, static_cast<u32>(c.skip));
    call(kRunFrame);
    burn(c.burnt);
    set(kJumpBlanks, c.jump);
    call(kRunFrame);
    stop_burning();
    EXPECT_EQ(shalf(kCatchUpCount), c.count) << c.name;
    EXPECT_EQ(static_cast<s32>(word(kFrameTicks)), c.skip + c.count) << c.name;
    clear_log();
    call(kRunFrame);
    EXPECT_EQ(count(kTagMainList), 1u + c.count) << c.name;
    EXPECT_EQ(count(kTagTick), 1u + c.count) << c.name;
    EXPECT_EQ(count(kTagCameraStep), 1u + c.count) << c.name;
  }
}

TEST_F(BattleFrame, TheFramePacingWaitsSkipPlusOneBlanks) {
  struct Case {
    s32 skip;
    u32 blanks;
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{3, 4}}) {
    set(kFrameSkip, static_cast<u32>(c.skip));
    call(kRunFrame);
    const u32 before = word(kVblankCount);
    call(kRunFrame);
    EXPECT_EQ(word(kVblankCount) - before, c.blanks) << c.skip;
  }
}

// Every step of a frame with two blanks to catch up, in the order of the frame's steps, with
// the stage, both object steps and the tail's three parts on.
TEST_F(BattleFrame, TheDoublesSeeTheStepsInTheFramesOrder) {
  set_byte(kFrameMode, 1);
  set_byte(kit::kObjectDrawingOn, 1);
  set_byte(kit::kCameraChannelsActive, 1);
  set(kit::kObjects + 4 * 31, kStageObject);
  set_byte(kStageObject + 270, 2);
  set(kStageObject + 280, kStageAnims);
  set(kit::kCurrentMenu, kMenu);
  set(kMenu + 8, kMenuUpdateRow);
  set(kMenu + kMenuState, kGearStepsState);
  set(kit::kModeSceneData, 0x80185000);
  set_byte(0x80185000 + 1140, 100);  // the ambient colour's red; green and blue 0
  call(kRunFrame);
  burn(2);
  call(kRunFrame);
  stop_burning();
  set_half(kSingleActionRequest, 0x1234);
  set_byte(kGearObjectsLoaded, 1);
  const u32 ticks = word(kFrameTicks);
  ASSERT_EQ(ticks, 2u);
  clear_log();
  call(kRunFrame);

  // This frame builds buffer 0 again and takes one stage step; the red of 100 and the green
  // and blue of 0 are pulsed at the frame's pulse level.
  const u32 ot = kBuffer0 + 112;
  const u32 steps = 1;
  const u32 lift = static_cast<u32>(shalf(game_globals::battle_highlight_pulse_level) * 32 / 256);
  const u32 pulsed = (100 + lift) | lift << 8 | lift << 16;
  const std::vector<Call> want = {
      call_of(kTagSoftReset),
      call_of(kTagQueueFill, {1}),
      call_of(kTagCameraStep),
      call_of(kTagLookAt, {kView, kit::kCameraViewEye, kit::kCameraViewTarget}),
      call_of(kTagImageAnim, {kStageAnims, ticks}),
      call_of(kTagImageAnim, {kStageAnims + 48, ticks}),
      call_of(kTagStageLights),
      call_of(kTagStageScenery),
      call_of(kTagStageSky),
      call_of(kTagViewMatrix, {kView}),
      call_of(kTagSpriteOt, {ot}),
      call_of(kTagClearance),
      call_of(kTagUpdateObjects, {steps}),
      call_of(kTagCameraChannels, {steps}),
      call_of(kTagAttached),
      call_of(kTagLightTrackers),
      call_of(kTagDrawObjects, {pulsed}),
      call_of(kTagSpritePool, {kPool, kView, ticks, ot, 1}),
      call_of(kTagPendingFrames),
      call_of(kTagDrawList),
      call_of(kTagMainList),
      call_of(kTagCameraStep),
      call_of(kTagMainList),
      call_of(kTagCameraStep),
      call_of(kTagMainList),
      call_of(kTagPartyPanel),
      call_of(kTagHudPrims),
      call_of(kTagTick, {0, 2}),
      call_of(kTagTick, {1, 1}),
      call_of(kTagTick, {1, 0}),
      call_of(kTagUploads),
      call_of(kTagLoadModule),
      call_of(kTagGearStep, {kMenu, 1}),
      call_of(kTagSingleLoad, {0x1234}),
      call_of(kTagSingleStart),
      call_of(kTagObjectsIdle),
  };
  EXPECT_EQ(log(), want);
  EXPECT_EQ(half(kSingleActionRequest), 0u);
  EXPECT_EQ(byte(kSingleActionDone), 1u);
  EXPECT_EQ(byte(kGearObjectsLoaded), 0u);
  EXPECT_EQ(word(kit::kFrameNesting), 0u);
}

TEST_F(BattleFrame, TheHudFollowsTheFrameMode) {
  struct Case {
    u8 mode;
    u8 hud_hidden;
    std::vector<u32> tags;
    u8 debug_page;
  };
  const Case cases[] = {
      {0, 0, {kTagResultsHud}, 0},
      {1, 0, {kTagPartyPanel, kTagHudPrims}, 7},
      {1, 1, {}, 7},
      {2, 0, {kTagLateHud}, 7},
      {3, 0, {}, 7},
  };
  for (const Case& c : cases) {
    set_byte(kFrameMode, c.mode);
    set_byte(game_globals::battle_turn_hud_hidden, c.hud_hidden);
    set_byte(kit::kModeDebugPage, 7);
    clear_log();
    call(kRunFrame);
    std::vector<Call> want;
    for (const u32 tag : c.tags) want.push_back(call_of(tag));
    EXPECT_EQ(logged({kTagResultsHud, kTagPartyPanel, kTagHudPrims, kTagLateHud}), want)
        << int(c.mode) << " " << int(c.hud_hidden);
    EXPECT_EQ(byte(kit::kModeDebugPage), c.debug_page) << int(c.mode);
  }
}

TEST_F(BattleFrame, TheQuakeMovesTheViewsTranslation) {
  set(kLookAtTranslation, 100);
  set(kLookAtTranslation + 4, static_cast<u32>(-200));
  set(kLookAtTranslation + 8, 0x7FFFFFF0);
  set_half(kit::kQuakeViewOffset, static_cast<u16>(-5));
  set_half(kit::kQuakeViewOffset + 2, 7);
  set_half(kit::kQuakeViewOffset + 4, 0x8000);  // -32768
  call(kRunFrame);
  EXPECT_EQ(static_cast<s32>(word(kView + 20)), 95);
  EXPECT_EQ(static_cast<s32>(word(kView + 24)), -193);
  EXPECT_EQ(static_cast<s32>(word(kView + 28)), 0x7FFFFFF0 - 32768);
}

TEST_F(BattleFrame, StageDrawingOffSkipsOnlyTheStage) {
  set(kit::kObjects + 4 * 31, kStageObject);
  set_byte(kStageObject + 270, 3);
  set(kStageObject + 280, kStageAnims);
  set_byte(kit::kObjectDrawingOn, 1);
  set_byte(kFrameMode, 2);
  const std::initializer_list<u32> stage = {kTagImageAnim, kTagStageLights, kTagStageScenery,
                                            kTagStageSky};
  const std::initializer_list<u32> rest = {kTagUpdateObjects, kTagDrawObjects, kTagSpritePool,
                                           kTagMainList,      kTagLateHud,     kTagTick};
  call(kRunFrame);
  EXPECT_EQ(logged(stage).size(), 6u);
  const std::size_t rest_on = logged(rest).size();
  set_byte(kit::kStageDrawingOff, 1);
  clear_log();
  call(kRunFrame);
  EXPECT_TRUE(logged(stage).empty());
  EXPECT_EQ(logged(rest).size(), rest_on);
  // Without a stage object there are no image animations, but the rest of the stage draws.
  set_byte(kit::kStageDrawingOff, 0);
  set(kit::kObjects + 4 * 31, 0);
  clear_log();
  call(kRunFrame);
  EXPECT_EQ(logged(stage).size(), 3u);
  EXPECT_EQ(count(kTagImageAnim), 0u);
}

TEST_F(BattleFrame, ObjectDrawingAndCameraChannelsRunOnlyWhileTheirFlagsAreSet) {
  call(kRunFrame);
  EXPECT_EQ(count(kTagDrawObjects), 0u);
  EXPECT_EQ(count(kTagCameraChannels), 0u);
  EXPECT_EQ(count(kTagLightTrackers), 1u);
  set_byte(kit::kObjectDrawingOn, 1);
  set_byte(kit::kCameraChannelsActive, 1);
  clear_log();
  call(kRunFrame);
  EXPECT_EQ(count(kTagDrawObjects), 1u);
  EXPECT_EQ(count(kTagCameraChannels), 1u);
}

// The menu's update runs a frame of its own: that frame draws, ticks and presents, and runs no
// tail; the outer frame's tail goes on after it.
TEST_F(BattleFrame, ANestedFrameRunsNoTail) {
  set(kit::kCurrentMenu, kMenu);
  set(kMenu + 8, kMenuUpdateRow);
  set(kMenu + kMenuState, kGearStepsState);
  set(kNestFrames, 1);
  set_half(kSingleActionRequest, 9);
  call(kRunFrame);
  const auto tail =
      logged({kTagGearStep, kTagSingleLoad, kTagSingleStart, kTagTick, kTagUploads, kTagSoftReset});
  const std::vector<Call> want = {call_of(kTagSoftReset),  call_of(kTagTick, {0, 0}),
                                  call_of(kTagUploads),    call_of(kTagGearStep, {kMenu, 1}),
                                  call_of(kTagSoftReset),  call_of(kTagTick, {0, 0}),
                                  call_of(kTagUploads),    call_of(kTagSingleLoad, {9}),
                                  call_of(kTagSingleStart)};
  EXPECT_EQ(tail, want);
  EXPECT_EQ(word(kit::kFrameNesting), 0u);
  // The nested frame swapped the buffers as well: two frames, back on buffer 1.
  EXPECT_EQ(word(kCurrent), kBuffer1);
}

TEST_F(BattleFrame, GearObjectsWaitForTheReadsToEnd) {
  set_byte(kGearObjectsLoaded, 1);
  set(kPendingReads, 2);  // each frame's tick takes one
  call(kRunFrame);
  EXPECT_EQ(byte(kGearObjectsLoaded), 1u);
  EXPECT_EQ(count(kTagObjectsIdle), 0u);
  call(kRunFrame);
  EXPECT_EQ(byte(kGearObjectsLoaded), 0u);
  EXPECT_EQ(count(kTagObjectsIdle), 1u);
  call(kRunFrame);
  EXPECT_EQ(count(kTagObjectsIdle), 1u);
}

TEST_F(BattleFrame, TheDiscWaitsRunFramesOnlyWhileReadsArePending) {
  for (const u32 entry : {kWaitForDisc, kCdWaitForReads}) {
    for (const u32 pending : {0u, 1u, 3u}) {
      set(kPendingReads, pending);
      set(kFramesTicked, 0);
      clear_log();
      call(entry);
      EXPECT_EQ(word(kFramesTicked), pending) << entry << " " << pending;
      EXPECT_EQ(count(kTagSoftReset), pending) << entry << " " << pending;
    }
  }
}

TEST_F(BattleFrame, ActiveTasksLeaveOutTheTotalPopup) {
  struct Case {
    s32 active;
    u32 popup;
    s32 counted;
  };
  for (const Case c : {Case{5, 0, 5}, Case{5, 1, 4}, Case{0, 1, -1}, Case{1, 7, 0}}) {
    set(kActiveMainCount, static_cast<u32>(c.active));
    set(kPopupShown, c.popup);
    EXPECT_EQ(static_cast<s32>(call(kCountActiveTasks)), c.counted) << c.active << " " << c.popup;
  }
}

TEST_F(BattleFrame, ABlockIsFreedOnlyAfterTheDrawingIsDone) {
  // One list waits in the GPU queue: the drawing sync sends it, and only then the block goes.
  constexpr u32 kQueueEnabled = game_globals::gpu_queue_enabled,
                kQueueWrite = game_globals::gpu_queue_write,
                kQueueRead = game_globals::gpu_queue_read;
  constexpr u32 kQueueEntries = game_globals::gpu_queue_entries, kCwc = 0x800465EC,
                kList = 0x80186000;
  set(kList, kTerminator);
  set_byte(kQueueEnabled, 1);
  set(kQueueRead, 0);
  set(kQueueWrite, 1);
  set(kQueueEntries, kCwc);
  set(kQueueEntries + 4, kList);
  call(kFreeAfterDrawsync, {0x80187000});
  EXPECT_EQ(word(kHeapFreed), 0x80187000u);
  EXPECT_EQ(word(kQueueAtFree), 0u);
  EXPECT_EQ(word(kQueueRead), 1u);
}

class DevelopmentPath : public BattleFrameTest {};

TEST_F(DevelopmentPath, WaitFrameStopsWithMissingRoutineZeroBeforeAnyFrame) {
  set(kDiscModeWord, 0);
  const auto trap = stopped(kWaitFrame);
  EXPECT_EQ(import_args("missing"), (std::vector<u32>{0}));
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(word(kit::kFrameNesting), 0u);
  EXPECT_EQ(word(kCurrent), kBuffer1);
}

// A frame entered directly follows the pads, records a change of pad 0, waits eight blanks while
// Select is held, then reports debug stop 1 and missing routine 1.
TEST_F(DevelopmentPath, ADirectFrameFollowsThePadsAndStops) {
  struct Case {
    const char* name;
    u16 old_held, old_held2, pad0, pad1;
    bool recorded;
    u32 blanks;
  };
  const Case cases[] = {
      {"a change with Select", 0x0021, 0x0010, 0x0130, 0x0030, true, 8},
      {"no change", 0x0020, 0x0000, 0x0020, 0x0004, false, 0},
      {"Select held on", 0x0100, 0x0000, 0x0100, 0x0000, false, 8},
  };
  constexpr u32 kHeld = kit::kArea + 35928, kHistory = kit::kArea + 35940;
  for (const Case& c : cases) {
    SetUp();
    imports.clear();
    set(kDiscModeWord, 0x80000);
    set_half(kHeld, c.old_held);
    set_half(kHeld + 2, c.old_held2);
    for (u32 k = 0; k < 4; ++k) {
      set_half(kHistory + 8 * k, k == 0 ? c.old_held : static_cast<u16>(0x1000 + k));
      set_half(kHistory + 8 * k + 2, static_cast<u16>(0x2000 + k));
    }
    set(kPad0, c.pad0);
    set(kPad1, c.pad1);
    set_half(kCatchUpCount, 3);
    const u32 blanks = word(kVblankCount);
    stopped(kRunFrame);
    const u16 held = c.pad0, held2 = c.pad1;
    const u16 pressed = c.pad0 & ~c.old_held, released = c.old_held & ~c.pad0;
    EXPECT_EQ(half(kHeld), held) << c.name;
    EXPECT_EQ(half(kHeld + 2), held2) << c.name;
    EXPECT_EQ(half(kHeld + 4), pressed) << c.name;
    EXPECT_EQ(half(kHeld + 6), static_cast<u16>(c.pad1 & ~c.old_held2)) << c.name;
    EXPECT_EQ(half(kHeld + 8), released) << c.name;
    EXPECT_EQ(half(kHeld + 10), static_cast<u16>(held & ~held2)) << c.name;
    if (c.recorded) {
      EXPECT_EQ(half(kHistory), held) << c.name;
      EXPECT_EQ(half(kHistory + 2), pressed) << c.name;
      EXPECT_EQ(half(kHistory + 4), released) << c.name;
      EXPECT_EQ(half(kHistory + 6), static_cast<u16>(word(kCameraStart))) << c.name;
      EXPECT_EQ(half(kHistory + 8), c.old_held) << c.name;
      EXPECT_EQ(half(kHistory + 16), 0x1001) << c.name;
      EXPECT_EQ(half(kHistory + 24), 0x1002) << c.name;
    } else {
      EXPECT_EQ(half(kHistory + 2), 0x2000) << c.name;
      EXPECT_EQ(half(kHistory + 24), 0x1003) << c.name;
    }
    EXPECT_EQ(word(kVblankCount) - blanks, c.blanks) << c.name;
    EXPECT_EQ(shalf(kCatchUpCount), c.blanks != 0 ? 0 : 3) << c.name;
    EXPECT_EQ(import_args("debug_break"), (std::vector<u32>{1})) << c.name;
    EXPECT_EQ(import_args("missing"), (std::vector<u32>{1})) << c.name;
    // Stopped at the pad step: nothing after the swap ran.
    EXPECT_EQ(count(kTagQueueFill), 0u) << c.name;
  }
}

TEST_F(DevelopmentPath, InNormalPlayThePadFieldsNeverChange) {
  constexpr u32 kPadFields = kit::kArea + 35928, kPadFieldBytes = 44;
  for (u32 k = 0; k < kPadFieldBytes; ++k) set_byte(kPadFields + k, static_cast<u8>(0xA0 + k));
  set(kPad0, 0x0130);
  set(kPad1, 0x0020);
  call(kFrames, {50});
  for (u32 k = 0; k < kPadFieldBytes; ++k) {
    EXPECT_EQ(byte(kPadFields + k), static_cast<u8>(0xA0 + k)) << k;
  }
  EXPECT_EQ(count(kTagPadRead), 0u);
  EXPECT_TRUE(import_args("missing").empty());
}

}  // namespace
}  // namespace battle_frame_loop_test
}  // namespace battle_frame_test
