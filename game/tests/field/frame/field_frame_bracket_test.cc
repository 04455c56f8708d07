// The frame bracket: the pre-frame step's order, the post-frame step's random step, music step
// and cut countdown, the music loader's cases, the waits and the scratchpad allocator.
#include "field_frame_fixture.h"

namespace field_frame_test {
namespace {

using FieldFrameBracketTest = FieldFrameTest;

// The track selected in the loader tests. Its wave table entry starts at byte 18, and its sequence
// is file 2 * 9 + 20 = 38.
constexpr u32 kTrack = 9;
// The address that the sequence creation double answers with, through kCreatedSeq. It differs from
// the cached sequence's address, so the tests can tell the two apart.
constexpr u32 kSeq = 0x80077700;

TEST_F(FieldFrameBracketTest, PreFrameTimesSwitchesDrainsThenRecords) {
  set(kHorizontalTime, 57);
  call(kPreFrame);
  EXPECT_EQ(word(kFrameStartTime), 57u);
  const std::vector<u32> expected = {kCallVSync, kCallSwapAndClearOts, kCallPadClearQueue,
                                     kCallSaveMapAndVariables};
  // The filter includes kCallCpuMark although the expected list does not, so the test also fails
  // if a CPU mark is made under the fixture's own monitor setting.
  EXPECT_EQ(tags({kCallVSync, kCallSwapAndClearOts, kCallPadClearQueue, kCallSaveMapAndVariables,
                  kCallCpuMark}),
            expected);
  // Mode 1 reads the horizontal count without waiting for a blank; the 57 set above is what ends
  // up as the frame's start time.
  EXPECT_EQ(calls({kCallVSync}).front(), logged(kCallVSync, {1}));
}

// The flag is inverted: zero in kMonitorAbsent means that a monitor is there.
TEST_F(FieldFrameBracketTest, PreFrameMarksTheCpuTimeBeforeTheRecordWithAMonitor) {
  set(kMonitorAbsent, 0);
  call(kPreFrame);
  const std::vector<u32> expected = {kCallPadClearQueue, kCallCpuMark, kCallSaveMapAndVariables};
  EXPECT_EQ(tags({kCallPadClearQueue, kCallCpuMark, kCallSaveMapAndVariables}), expected);
}

TEST_F(FieldFrameBracketTest, DrawBlocksAlternateFromFrameToFrame) {
  set(kDrawBufferIndex, 1);
  // The index starts at 1 and is switched before the block is picked, so the first frame gets
  // block 0.
  std::vector<u32> blocks;
  for (int f = 0; f < 3; ++f) {
    call(kPreFrame);
    blocks.push_back(word(kCurrentDrawBlock));
  }
  EXPECT_EQ(blocks, (std::vector<u32>{draw_block(0), draw_block(1), draw_block(0)}));
}

// Without a pending change only the random step and the countdown run.
TEST_F(FieldFrameBracketTest, PostFrameWithoutPendingMusicOnlyStepsRandomAndCut) {
  struct Case {
    s32 pending;
    u32 cut_before, cut_after;
  };
  // The pending value 5 shows that a positive number does not wake the music step. The cut timer
  // goes from 7 to 6 and from 1 to 0, and a timer already at 0 stays there instead of wrapping.
  for (const Case c : {Case{0, 0, 0}, Case{5, 1, 0}, Case{0, 7, 6}}) {
    clear_calls();
    set(kLoadPending, u(c.pending));
    set(kCutTimer, c.cut_before);
    set(kWaveStreaming, 1);
    call(kPostFrame);
    // Without a filter this compares the whole log, so a single random call also proves that no
    // stream step ran although kWaveStreaming is set.
    EXPECT_EQ(tags(), std::vector<u32>{kCallRand}) << c.pending;
    EXPECT_EQ(sword(kLoadPending), c.pending);
    EXPECT_EQ(word(kCutTimer), c.cut_after) << c.cut_before;
  }
}

// Starts each test with a load pending (-1), track 9 selected while 3 is loaded, and a wave bank
// of the track's own. A test then sets only the flags for the stage it wants to enter.
class FieldMusicLoaderTest : public FieldFrameTest {
 protected:
  void SetUp() override {
    FieldFrameTest::SetUp();
    set(kLoadPending, u(-1));
    set(kSelectedTrack, kTrack);
    set(kLoadedTrack, 3);
    // The table has two bytes per track, so track 9 uses bytes 18 and 19. A zero in the second one
    // puts the track on the shared bank.
    set_byte(kWaveTable + 2 * kTrack, 7);      // its own wave bank 7
    set_byte(kWaveTable + 2 * kTrack + 1, 1);  // no shared bank
    set(kGatherBuffer, 0x80190000);
    set(kCreatedSeq, kSeq);
    set(kStartFullVolume, u(-1));
  }
};

TEST_F(FieldMusicLoaderTest, AStreamEndingOnTheThirdStepRecordsItsBankAndRequestsTheSequence) {
  set(kWaveStreaming, 1);
  set(kStreamEndsAt, 3);
  set(kSeqReadPendingField, 1);
  call(kPostFrame);
  // The loop leaves at the step that reports the end, without using up its five steps for the
  // frame.
  EXPECT_EQ(count_calls(kCallStepStream), 3u);
  // The transfer is waited for before the gather buffer is freed. Directory 28 is selected just
  // for the read of file 38, and 4, 0 is selected again after it.
  const std::vector<Call> expected = {
      logged(kCallSyncTransfer, {0x10}), logged(kCallHeapFree, {0x80190000}),
      logged(kCallSelectDirectory, {28, 0}),
      logged(kCallReadFile, {2 * kTrack + 20, kMusicBuffer, 0, 128}),
      logged(kCallSelectDirectory, {4, 0})};
  EXPECT_EQ(calls({kCallSyncTransfer, kCallHeapFree, kCallSelectDirectory, kCallReadFile}),
            expected);
  EXPECT_EQ(word(kWaveStreaming), 0u);
  EXPECT_EQ(word(kWaveBankLoaded), 1u);
  EXPECT_EQ(word(kLoadedWave), 7u);
  // The request moves from the field's flag to the mode's: the read has been asked for, but the
  // sequence is not created yet, so the load stays pending.
  EXPECT_EQ(word(kSeqReadPendingMode), 1u);
  EXPECT_EQ(word(kSeqReadPendingField), 0u);
  EXPECT_EQ(sword(kLoadPending), -1);
}

TEST_F(FieldMusicLoaderTest, AStreamStillRunningTakesFiveStepsAFrame) {
  set(kWaveStreaming, 1);
  set(kSeqReadPendingField, 1);
  call(kPostFrame);
  // Five is the limit per frame. The stream is still marked as running, so the sequence request is
  // held back for a later frame.
  EXPECT_EQ(count_calls(kCallStepStream), 5u);
  EXPECT_EQ(count_calls(kCallReadFile), 0u);
  EXPECT_EQ(word(kWaveStreaming), 1u);
  EXPECT_EQ(sword(kLoadPending), -1);
}

// A track on the shared bank reads it, then opens it, before its sequence is asked for.
TEST_F(FieldMusicLoaderTest, TheSharedBankIsReadAndOpenedFirst) {
  set_byte(kWaveTable + 2 * kTrack + 1, 0);
  set(kSeqReadPendingField, 1);
  struct Case {
    u32 state;
    s32 open_answer;
    std::vector<u32> tags;
  };
  // State 0 only starts the read. With 0x80 the bank is opened, and an answer of -1 holds the
  // sequence back; with 0x81 and an answer of 0 both happen in one frame. State 1 goes straight to
  // the sequence.
  const Case cases[] = {{0, 0, {kCallReadShared}},
                        {0x80, -1, {kCallOpenShared}},
                        {0x81, 0, {kCallOpenShared, kCallReadFile}},
                        {1, 0, {kCallReadFile}}};
  for (const Case& c : cases) {
    // The log and the flags are set again for each case, since a case that reads the sequence uses
    // up its request.
    clear_calls();
    set(kLoadPending, u(-1));
    set(kSeqReadPendingField, 1);
    set(kSharedState, c.state);
    set(kOpenSharedAnswer, u(c.open_answer));
    call(kPostFrame);
    EXPECT_EQ(tags({kCallReadShared, kCallOpenShared, kCallReadFile}), c.tags) << c.state;
    EXPECT_EQ(sword(kLoadPending), -1);
  }
}

// The track already loaded is neither read nor started; the load ends a frame later.
TEST_F(FieldMusicLoaderTest, TheLoadedTrackEndsTheLoadOneFrameLater) {
  set(kLoadedTrack, kTrack);
  set(kSeqReadPendingField, 1);
  // The first frame only drops the sequence request; the second finds nothing left to wait for and
  // marks the music as started.
  call(kPostFrame);
  EXPECT_EQ(sword(kLoadPending), -1);
  EXPECT_EQ(word(kSeqReadPendingField), 0u);
  EXPECT_EQ(word(kMusicStarted), 0u);
  call(kPostFrame);
  EXPECT_EQ(sword(kLoadPending), 0);
  EXPECT_EQ(word(kMusicStarted), 1u);
  EXPECT_EQ(count_calls(kCallReadFile) + count_calls(kCallCreateSeq) + count_calls(kCallPlaySeq),
            0u);
}

TEST_F(FieldMusicLoaderTest, TheSequenceWaitsForItsRead) {
  set(kSeqReadPendingMode, 1);
  set(kPendingReads, 2);
  call(kPostFrame);
  EXPECT_EQ(sword(kLoadPending), -1);
  EXPECT_EQ(count_calls(kCallCreateSeq), 0u);
}

TEST_F(FieldMusicLoaderTest, ANewSequenceStartsAtFullVolumeOrSilent) {
  struct Case {
    s32 full_volume;
    std::vector<Call> calls;
  };
  // At full volume the sequence plays at 127 and gets no fade call. Otherwise it plays at 0,
  // followed by a fade to level 0 over 0 ticks.
  const Case cases[] = {
      {-1, {logged(kCallCreateSeq, {kMusicBuffer}), logged(kCallPlaySeq, {kSeq, 127})}},
      {0,
       {logged(kCallCreateSeq, {kMusicBuffer}), logged(kCallPlaySeq, {kSeq, 0}),
        logged(kCallSeqFade, {kSeq, 0, 0})}}};
  for (const Case& c : cases) {
    clear_calls();
    set(kLoadPending, u(-1));
    set(kSeqReadPendingMode, 1);
    set(kStartFullVolume, u(c.full_volume));
    call(kPostFrame);
    EXPECT_EQ(calls({kCallCreateSeq, kCallPlaySeq, kCallSeqFade, kCallRestartSeq}), c.calls);
    EXPECT_EQ(word(kMusicSeq), kSeq);
    EXPECT_EQ(word(kLoadedTrack), kTrack);
    EXPECT_EQ(word(kSeqReadPendingMode), 0u);
    EXPECT_EQ(word(kSeqActive), 1u);
    EXPECT_EQ(word(kMusicStarted), 1u);
    // The setting returns to -1 after either case, so a silent start holds for one load only.
    EXPECT_EQ(sword(kStartFullVolume), -1);
    EXPECT_EQ(sword(kLoadPending), 0);
  }
}

TEST_F(FieldMusicLoaderTest, TheCachedSequenceIsRestartedWhenReused) {
  set(kSeqReadPendingMode, 1);
  set(kReuseSeq, 1);
  set(kCachedSeq, 0x80066000);
  call(kPostFrame);
  // The cached sequence is restarted in place, with no create or play call. Its address then moves
  // to kMusicSeq and the cached cell is cleared, so a later load does not reuse it.
  EXPECT_EQ(calls({kCallCreateSeq, kCallPlaySeq, kCallRestartSeq}),
            std::vector<Call>{logged(kCallRestartSeq, {0x80066000})});
  EXPECT_EQ(word(kMusicSeq), 0x80066000u);
  EXPECT_EQ(word(kReuseSeq), 0u);
  EXPECT_EQ(word(kCachedSeq), 0u);
  EXPECT_EQ(word(kLoadedTrack), kTrack);
}

TEST_F(FieldFrameBracketTest, TheScratchpadIsABumpAllocator) {
  EXPECT_EQ(call(kScratchpadAlloc, {32}), 0x1F800000u);
  // Sizes are in words: the first 32 take 128 bytes, so the next block starts 0x80 further on.
  // Together they use 32 + 184 = 216 words.
  EXPECT_EQ(call(kScratchpadAlloc, {184}), 0x1F800080u);
  EXPECT_EQ(word(kScratchpadUsedWords), 216u);
  // Freeing takes a size and no address, so blocks have to go back in reverse order; the used
  // count then returns to 0.
  call(kScratchpadFree, {184});
  call(kScratchpadFree, {32});
  EXPECT_EQ(word(kScratchpadUsedWords), 0u);
}

TEST_F(FieldFrameBracketTest, TheWaitsAndTheGpuTimeCallback) {
  call(kSyncAndFlushCache);
  // Drawing is waited for first, then the vertical blank, and only then is the critical section
  // entered.
  EXPECT_EQ(calls(), (std::vector<Call>{logged(kCallSync), logged(kCallVSync, {0}),
                                        logged(kCallEnterCritical), logged(kCallExitCritical)}));
  set(kHorizontalTime, 201);
  call(kRecordGpuTime);
  EXPECT_EQ(word(kFrameGpuTime), 201u);
}

}  // namespace
}  // namespace field_frame_test
