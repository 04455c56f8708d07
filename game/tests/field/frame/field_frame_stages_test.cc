// The field frame: its stages in order with the conditions that skip some, the actors' kept
// positions, and the frame end's clearing, uploads, linking, queueing and pacing.
#include "field_frame_fixture.h"

namespace field_frame_test {
namespace field_frame_stages_test {
namespace {

// Each test here starts with draw buffer 1 current, so the expected addresses are those of block 1
// and of its overlay entries, and with a depth of 300, the count that the expected link calls
// carry.
class FieldStagesTest : public FieldFrameTest {
 protected:
  void SetUp() override {
    FieldFrameTest::SetUp();
    set(kDrawBufferIndex, 1);
    set(kCurrentDrawBlock, draw_block(1));
    set_half(kWorkOtDepth, 300);
  }
  // Counts the VSync calls made with -1, which read the blank counter without waiting. The log
  // holds unsigned words, so the argument is cast back to signed before the comparison.
  u32 vsync_reads() const {
    u32 n = 0;
    for (const Call& c : calls({kCallVSync})) n += static_cast<s32>(c.args[0]) == -1 ? 1 : 0;
    return n;
  }
};

// Serves both as the expected order and as the filter: a logged tag that is not listed here is
// ignored, while a stage that ran twice would appear twice and fail the comparison.
const std::vector<u32> kStageOrder = {
    kCallRunAllActors,     kCallMotionStep,       kCallContactStage,
    kCallPositionStage,    kCallTriggerStage,     kCallFollowerStage,
    kCallCameraStep,       kCallSoundStage,       kCallFadeStage,
    kCallCompassStage,     kCallHostCameraStage,  kCallInstanceStage,
    kCallSpriteStages,     kCallEffectStage,      kCallDistortionStage,
    kCallStatusPanelStage, kCallLayerStage,       kCallCloseExpiredWindows,
    kCallDrawWindows,      kCallHeapDelayedFrees, kCallClearImage,
    kCallPutDispEnv,       kCallPutDrawEnv,       kCallSpriteUploads,
    kCallLinkOt,           kCallDrawOTag};

// Takes the order by value, so the shared constant stays whole for the next case. An empty list of
// dropped tags returns the full order.
std::vector<u32> without(std::vector<u32> order, std::initializer_list<u32> dropped) {
  std::erase_if(
      order, [&](u32 t) { return std::find(dropped.begin(), dropped.end(), t) != dropped.end(); });
  return order;
}

TEST_F(FieldStagesTest, TheStagesRunInOrderAndTheFrameEndsQueued) {
  set(kHorizontalTime, 11);
  call(kRunFrame);
  std::vector<u32> stages;
  for (const u32 t : tags()) {
    if (std::find(kStageOrder.begin(), kStageOrder.end(), t) != kStageOrder.end())
      stages.push_back(t);
  }
  EXPECT_EQ(stages, kStageOrder);
  // The VSync double answers mode 1 with the cell set to 11 above, hence the same number for both
  // times.
  EXPECT_EQ(word(kFrameStartTime), 11u);
  EXPECT_EQ(word(kFrameCpuTime), 11u);
  EXPECT_EQ(sword(kMovementHistoryNotRecorded), -1);
  EXPECT_EQ(word(kUpdateRan), 1u);
  // The list is sent from entry 7 of the overlay table, whereas the windows below are handed entry
  // 0 together with the buffer index 1.
  EXPECT_EQ(calls({kCallDrawOTag}),
            std::vector<Call>{logged(kCallDrawOTag, {overlay_entry(1, 7)})});
  EXPECT_EQ(calls({kCallDrawWindows}),
            std::vector<Call>{logged(kCallDrawWindows, {overlay_entry(1, 0), 1})});
  EXPECT_EQ(calls({kCallPutDispEnv, kCallPutDrawEnv}),
            (std::vector<Call>{logged(kCallPutDispEnv, {draw_block(1) + 184}),
                               logged(kCallPutDrawEnv, {draw_block(1)})}));
  // The previous frame's drawing is waited for before the blank that starts the clearing.
  const std::vector<u32> waits = {kCallSync, kCallVSync, kCallHeapDelayedFrees};
  // Only these three tags are kept, so the search demands that they follow one another among
  // themselves; calls of other kinds may lie between them.
  std::vector<u32> seen = tags({kCallSync, kCallVSync, kCallHeapDelayedFrees});
  EXPECT_TRUE(std::search(seen.begin(), seen.end(), waits.begin(), waits.end()) != seen.end());
  // The marks need a monitor; the last test clears kMonitorAbsent and gets them.
  EXPECT_EQ(count_calls(kCallCpuMark), 0u);
}

// Each case changes one cell and names the stages that must then be missing. The pair for
// kCharactersHidden shows that 1 skips the sprite stages and 2 does not.
TEST_F(FieldStagesTest, InhibitedTriggersAndHiddenCharactersAndASavedColumnSkipTheirStages) {
  struct Case {
    u32 address;
    u32 value;
    std::initializer_list<u32> skipped;
  };
  const Case cases[] = {{kWorkEncounterInhibition, 0xFFFF, {kCallTriggerStage}},
                        {kWorkPartyProcessingMode, 1, {kCallTriggerStage}},
                        {kCharactersHidden, 1, {kCallSpriteStages}},
                        {kCharactersHidden, 2, {}},
                        {kVramColumnSaved, 1, {kCallEffectStage}}};
  for (const Case& c : cases) {
    // The set-up is repeated for each case, and the log is emptied after it so that only the
    // frame's own calls are compared.
    SetUp();
    clear_calls();
    // Saved as a full word, which covers the cell whether the case writes a byte, a halfword or a
    // word.
    const u32 before = word(c.address);
    if (c.address == kVramColumnSaved) {
      set(c.address, c.value);
    } else {
      // Narrow writes leave the neighbouring fields alone. The value 1 goes in as one byte; 0xFFFF
      // first writes 0xFF and then the whole halfword.
      set_byte(c.address, static_cast<u8>(c.value));
      if (c.value == 0xFFFF) set_half(c.address, 0xFFFF);
    }
    call(kRunFrame);
    std::vector<u32> stages;
    for (const u32 t : tags()) {
      if (std::find(kStageOrder.begin(), kStageOrder.end(), t) != kStageOrder.end())
        stages.push_back(t);
    }
    EXPECT_EQ(stages, without(kStageOrder, c.skipped)) << std::hex << c.address;
    set(c.address, before);
  }
}

TEST_F(FieldStagesTest, TheKeptPositionIsTheOneAfterTheScripts) {
  const u32 a = field.actor(0);
  set(a + 0x20, u(fixed(10)));
  set(a + 0x24, u(fixed(-4) + 0x4000));
  set(a + 0x28, u(fixed(77)));
  set(kMoveActor, u(fixed(5)));
  call(kRunFrame);
  // The double for the scripts adds 5 to x, so 15 rather than 10 shows that the copy is made after
  // them. The fraction is dropped by rounding down: -4 plus 0x4000 is kept as -4, where rounding
  // toward zero would give -3.
  EXPECT_EQ((std::vector<s16>{shalf(a + 0x68), shalf(a + 0x6A), shalf(a + 0x6C)}),
            (std::vector<s16>{15, -4, 77}));
}

TEST_F(FieldStagesTest, WithoutActorsTheFrameStillDrawsAndEnds) {
  set(L::kEventActorCount, 0);
  const u32 a = field.actor(0);
  // A marker value: if the frame stored a position for this actor despite the count of 0, it would
  // be overwritten.
  set_half(a + 0x68, 0x1234);
  call(kRunFrame);
  EXPECT_EQ(half(a + 0x68), 0x1234u);
  // The motion step is still called, and its double logs the actor count it finds, here 0.
  EXPECT_EQ(calls({kCallMotionStep}), std::vector<Call>{logged(kCallMotionStep, {0})});
  EXPECT_EQ(count_calls(kCallCameraStep), 1u);
  EXPECT_EQ(count_calls(kCallDrawOTag), 1u);
}

TEST_F(FieldStagesTest, TheAreaIsClearedToTheMapColourOrBlackOrKeepsThePicture) {
  set_byte(kWorkClearColor, 10);
  set_byte(kWorkClearColor + 1, 20);
  set_byte(kWorkClearColor + 2, 30);
  const u32 clip = draw_block(1) + 92;
  struct Case {
    u32 cut, kind;
    std::vector<Call> calls;
    u32 links;
  };
  // Without a cut the map colour is used and the main table is linked. With a cut of 2, kind 0
  // clears to black and kind 3 copies the 320 by 224 picture from (704, 256) to (0, 256); neither
  // links the table. The overlay list is drawn in all three.
  const Case cases[] = {
      {0, 3, {logged(kCallClearImage, {clip, 10, 20, 30})}, 1},
      {2, 0, {logged(kCallClearImage, {clip, 0, 0, 0})}, 0},
      {2, 3, {logged(kCallMoveImage, {704 | 256u << 16, 320 | 224u << 16, 0, 256})}, 0}};
  for (const Case& c : cases) {
    clear_calls();
    set(kCutTimer, c.cut);
    set(kMapChangeKind, c.kind);
    call(kRunFrame);
    EXPECT_EQ(calls({kCallClearImage, kCallMoveImage}), c.calls) << c.cut << " " << c.kind;
    EXPECT_EQ(count_calls(kCallLinkOt), c.links);
    EXPECT_EQ(calls({kCallDrawOTag}),
              std::vector<Call>{logged(kCallDrawOTag, {overlay_entry(1, 7)})});
  }
}

TEST_F(FieldStagesTest, TheBackdropTableIsLinkedOnlyWhileEnabled) {
  // The main table starts 204 bytes into the block and the second one 4 * 4097 bytes later, at
  // 16592.
  const u32 ot = draw_block(1) + 204;
  const u32 ot2 = draw_block(1) + 16592;
  for (const u32 enabled : {0u, 1u}) {
    clear_calls();
    set(kSecondOtEnabled, enabled);
    call(kRunFrame);
    std::vector<Call> expected;
    // The second table is linked into entry 300 of the main one, and this comes before the main
    // table is itself linked to the overlay.
    if (enabled != 0) expected.push_back(logged(kCallLinkOt, {ot + 4 * 300, ot2, 300}));
    expected.push_back(logged(kCallLinkOt, {overlay_entry(1, 7), ot, 300}));
    EXPECT_EQ(calls({kCallLinkOt}), expected) << enabled;
  }
}

TEST_F(FieldStagesTest, TextureScrollsAndTheScreenBandUpload) {
  struct Case {
    s16 count;
    u32 scrolls;
  };
  // The count is a signed halfword: -1 must mean no scrolls, not 65535. The scroll addresses
  // follow it from offset 4, one word each.
  for (const Case c : {Case{0, 0}, Case{-1, 0}, Case{2, 2}}) {
    clear_calls();
    set_half(kTextureScrolls, static_cast<u16>(c.count));
    set(kTextureScrolls + 4, 0x80150000);
    set(kTextureScrolls + 8, 0x80150018);
    call(kRunFrame);
    std::vector<Call> expected;
    if (c.scrolls == 2) {
      expected = {logged(kCallTextureScroll, {0x80150000}),
                  logged(kCallTextureScroll, {0x80150018})};
    }
    EXPECT_EQ(calls({kCallTextureScroll}), expected) << c.count;
  }
  clear_calls();
  set(kScreenBandPending, 1);
  set(kScreenBandPixels, 0x80160000);
  call(kRunFrame);
  EXPECT_EQ(calls({kCallLoadImage}),
            std::vector<Call>{logged(kCallLoadImage, {kScreenBandRect, 0x80160000})});
  // The request is used up by the upload, so it does not repeat in the next frame.
  EXPECT_EQ(word(kScreenBandPending), 0u);
}

TEST_F(FieldStagesTest, WideOverlaySpritesLinkTheirModeBeforeEachSprite) {
  set_half(kWideOverlayShown, 0);
  call(kRunFrame);
  EXPECT_EQ(count_calls(kCallAddPrim), 0u);
  clear_calls();
  set_half(kWideOverlayShown, 1);
  call(kRunFrame);
  std::vector<Call> expected;
  // Ten 12-byte mode primitives come first, then ten 20-byte sprites, in pairs with one for each
  // buffer. For i = 2 in buffer 1 the index is 5: sprite at 120 + 100, mode at 60. AddPrim puts a
  // primitive at the head of its entry, so the mode added after the sprite is drawn before it.
  for (u32 i = 0; i < 5; ++i) {
    expected.push_back(
        logged(kCallAddPrim, {overlay_entry(1, 0), kWideOverlaySprites + 120 + 20 * (2 * i + 1)}));
    expected.push_back(
        logged(kCallAddPrim, {overlay_entry(1, 0), kWideOverlaySprites + 12 * (2 * i + 1)}));
  }
  EXPECT_EQ(calls({kCallAddPrim}), expected);
}

// The frame lasts until its start count + 2 + the extra blanks; a slow frame ends at once.
TEST_F(FieldStagesTest, TheFrameIsPacedToTwoBlanksPlusTheExtraOnes) {
  struct Case {
    s32 extra;
    u32 stage_vblanks;
    u32 pacing_reads;
  };
  for (const Case c :
       {Case{0, 0, 1}, Case{1, 0, 2}, Case{3, 0, 4}, Case{1, 6, 1}, Case{-1, 0, 1}}) {
    clear_calls();
    set(kVblankCounter, 100);
    set(kWorkExtraVblanks, u(c.extra));
    set(kStageVblanks, c.stage_vblanks);
    call(kRunFrame);
    // The extra 1 is the read at the frame's start. It returns 100 and leaves 101, and the wait
    // for a blank makes that 102. With 1 extra blank the target is 103, so the reads give 102 and
    // 103: two. With 6 blanks spent in a stage the first read is already past the target.
    EXPECT_EQ(vsync_reads(), 1 + c.pacing_reads) << c.extra << " " << c.stage_vblanks;
  }
}

TEST_F(FieldStagesTest, WithAMonitorTheCheckpointsMarkUntilTheFrameEndStops) {
  set(kMonitorAbsent, 0);
  // Uses run instead of call because this frame is expected to stop, leaving no result to return.
  const auto result = run(kRunFrame);
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(stopped_at(), stop_message(5));
  EXPECT_EQ(count_calls(kCallCpuMark), 8u);
  // The stop comes before the list is sent to the GPU.
  EXPECT_EQ(count_calls(kCallDrawOTag), 0u);
}

}  // namespace
}  // namespace field_frame_stages_test
}  // namespace field_frame_test
