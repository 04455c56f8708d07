// The field's main routine: start-up, display, map entry picture, music choice and fade-in on
// the kinds of entry, and the frame loop with its two pauses and the soft reset; runs end at
// the requests double's frame limit.
#include "field/global_addresses.h"
#include "field_frame_fixture.h"
#include "gear_model/global_addresses.h"

namespace field_frame_test {
namespace field_frame_main_test {
namespace {

constexpr u16 kCross = 0x0040;
constexpr u16 kStart = 0x0800;
// A combination of held buttons that includes Start's bit 0x0800. The test queues it as held,
// whereas Start alone is read from the repeated buttons.
constexpr u16 kSoftReset = 0x090C;

// The defaults describe a plain later entry: the field was entered before, no monitor is there,
// and the wanted and the loaded track are both 255, so the music is left alone unless a test
// changes one of them.
class FieldMainTest : public FieldFrameTest {
 protected:
  void SetUp() override {
    // Has to come first, because the base SetUp sets the frame limit to 1 and this one raises it
    // to 2.
    FieldFrameTest::SetUp();
    set(kMonitorWord, 0xFFFFFFFF);
    set(kEnteredOnce, 1);
    set(kEffectBankNotPreloaded, u(-1));
    set(kFileSize, 0x800);
    set(kLoadedTrack, 255);
    // The track the map entry asks for; tests put 7 here and set kLoadedTrack to match or differ.
    set_half(kGameDataFlagWord0, 255);
    set_half(kGameDataMap, 21);
    set(kFrameLimit, 2);
  }
  // Runs field_main until the requests double stops it at the frame limit.
  void run_main() {
    // The main routine does not return in these tests, so a stop is the normal end. Checking the
    // message tells the frame limit from any other stop.
    const auto result = run(kMain);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(stopped_at(), stop_message(kStopFrameLimit));
  }
  // The frames the frame routine ran before the loop's first frame (whose frame comes just
  // before its requests).
  u32 entry_frames() const {
    // Counts kCallRunAllActors up to the first kCallRequests, then takes off the loop's own first
    // frame: 33 such calls before the first request give 32. At least one must precede it, as n is
    // unsigned and 0 - 1 would wrap.
    u32 n = 0;
    for (const u32 t : tags({kCallRunAllActors, kCallRequests})) {
      if (t == kCallRequests) break;
      ++n;
    }
    return n - 1;
  }
  std::vector<Call> only(std::initializer_list<u32> t) const { return calls(t); }
};

TEST_F(FieldMainTest, TheFirstEntryConvertsTheScreenAndStartsWithoutMusic) {
  set(kEnteredOnce, 0);
  set_byte(kResultCode, 1);
  // Track 7 is asked for and 3 is loaded, yet the first entry is expected to select 255 and pass
  // that to the track change.
  set_half(kGameDataFlagWord0, 7);
  set(kLoadedTrack, 3);
  run_main();
  EXPECT_EQ(count_calls(kCallConvert24Bit), 1u);
  // The rectangle is packed as x | y << 16, then width | height << 16: 320 by 224 pixels move from
  // (0, 256) to (0, 0).
  EXPECT_EQ(only({kCallMoveImage}),
            std::vector<Call>{logged(kCallMoveImage, {256u << 16, 320 | 224u << 16, 0, 0})});
  EXPECT_EQ(byte(kResultCode), 0u);
  EXPECT_EQ(word(kSelectedTrack), 255u);
  EXPECT_EQ(only({kCallChangeTrack}), std::vector<Call>{logged(kCallChangeTrack, {255})});
  EXPECT_EQ(word(kEnteredOnce), 1u);
  EXPECT_EQ(only({kCallPiecesShow}), std::vector<Call>{logged(kCallPiecesShow, {1, 1})});
  // The same number as the argument of the fade-in below: the fade has its 32 frames before the
  // loop begins.
  EXPECT_EQ(entry_frames(), 32u);
  EXPECT_EQ(only({kCallFadeIn}), std::vector<Call>{logged(kCallFadeIn, {32})});
}

TEST_F(FieldMainTest, ASequenceEndEntryPlaysTrack14AfterEightPlainFrames) {
  // The same result code as in the first entry, but here the field was entered before, and that
  // selects track 14 over the 7 asked for.
  set_byte(kResultCode, 1);
  set_half(kGameDataFlagWord0, 7);
  run_main();
  EXPECT_EQ(word(kSelectedTrack), 14u);
  // The order counts: the cached sequence is released and the music stopped before the new track
  // is asked for.
  EXPECT_EQ(tags({kCallReleaseCachedSeq, kCallStopMusic, kCallChangeTrack}),
            (std::vector<u32>{kCallReleaseCachedSeq, kCallStopMusic, kCallChangeTrack}));
  EXPECT_EQ(only({kCallChangeTrack}), std::vector<Call>{logged(kCallChangeTrack, {14})});
  EXPECT_EQ(sword(kLoadPending), -1);
  // The reverse of the first entry: the picture is taken from (0, 0) and kept at (512, 0).
  EXPECT_EQ(only({kCallMoveImage}),
            std::vector<Call>{logged(kCallMoveImage, {0, 320 | 224u << 16, 512, 0})});
  EXPECT_EQ(only({kCallPiecesShow}), std::vector<Call>{logged(kCallPiecesShow, {0, 0})});
  EXPECT_EQ(count_calls(kCallFadeIn), 0u);
  EXPECT_EQ(entry_frames(), 8u);
  EXPECT_EQ(count_calls(kCallPiecesShade), 0u);
}

TEST_F(FieldMainTest, TheTrackAlreadyLoadedIsNotRestarted) {
  // The track asked for equals the loaded one, so there is neither a stop nor a change and no load
  // is left pending. The cached sequence is released all the same.
  set_half(kGameDataFlagWord0, 7);
  set(kLoadedTrack, 7);
  run_main();
  EXPECT_EQ(count_calls(kCallChangeTrack) + count_calls(kCallStopMusic), 0u);
  EXPECT_EQ(count_calls(kCallReleaseCachedSeq), 1u);
  EXPECT_EQ(sword(kLoadPending), 0);
}

TEST_F(FieldMainTest, StartUpLoadsWaitsAndSetsTheFieldUp) {
  set(kReadAheadTries, 3);
  set(kPendingReads, 2);
  // The expected values come from these two: 0x1400 >> 9 = 10 goes to kGameDataVars + 8, and the 9
  // goes unchanged to + 2.
  set_half(kGameDataEntry, 0x1400);
  set_half(kGameDataEntry + 4, 9);
  run_main();
  // With 3 in kReadAheadTries the same request is expected four times, so start-up repeats it
  // until it is taken.
  EXPECT_EQ(only({kCallReadMapAhead}), std::vector<Call>(4, logged(kCallReadMapAhead, {42, 0})));
  EXPECT_EQ(word(kFieldMapId), 21u);
  EXPECT_EQ(half(kGameDataVars + 2), 9u);
  EXPECT_EQ(half(kGameDataVars + 8), 0x1400u >> 9);
  EXPECT_EQ(variable(80), 1);
  EXPECT_EQ(word(kMonitorAbsent), 1u);
  EXPECT_EQ(count_calls(kCallLoadTim), 8u);
  EXPECT_EQ(count_calls(kCallAddEffectBank), 1u);
  // The second buffer starts 0x800 after the first, the size SetUp gave each file in kFileSize.
  EXPECT_EQ(only({kCallReadFile}),
            (std::vector<Call>{logged(kCallReadFile, {168, kHeap, 0, 128}),
                               logged(kCallReadFile, {167, kHeap + 0x800, 0, 128})}));
  // Two frames of the entry picture while the stream's reads run.
  EXPECT_EQ(count_calls(kCallPresentOverlay), 2u);
  EXPECT_EQ(word(kDialogueOpenBlocked), 0u);
  EXPECT_EQ(byte(kEncountersEnabled), 1u);
  EXPECT_EQ(sword(game_globals::field_mode_exit_not_requested), -1);
  EXPECT_EQ(variable(80), 1);
}

TEST_F(FieldMainTest, AMonitorStopsTheStartUpAfterTheRequestsAreReset) {
  set(kMonitorWord, 0);
  // run_main() does not fit, since this run ends at stop 10 and not at the frame limit.
  const auto result = run(kMain);
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(stopped_at(), stop_message(10));
  EXPECT_EQ(word(kMonitorAbsent), 0u);
  EXPECT_EQ(sword(game_globals::field_mode_exit_not_requested), -1);
  // These two counts mark how far start-up came: the sprite blocks are allocated, the pointer's
  // bounds are not yet set.
  EXPECT_EQ(count_calls(kCallAllocSpriteBlocks), 1u);
  EXPECT_EQ(count_calls(kCallPointerBounds), 0u);
}

// Start pauses the field unless Cross is held or the map forbids it; Start again ends it.
TEST_F(FieldMainTest, StartPausesUnlessCrossIsHeldOrTheMapForbidsIt) {
  struct Case {
    u16 held;
    u8 no_start_pause;
    u32 pauses;
  };
  for (const Case c : {Case{0, 0, 1}, Case{kCross, 0, 0}, Case{0, 1, 0}}) {
    // Each case needs a fresh start, as the previous run left the globals changed. The log is
    // emptied as well, because the counts below are per case.
    SetUp();
    clear_calls();
    set(kFramesRun, 0);
    set(kFrameLimit, 3);
    set(kPadQueueAtFrame, 1);
    set(kPadStatesPerDrain, 1);
    set_byte(kWorkNoStartPause, c.no_start_pause);
    // Start is given as repeated, the fifth field. The first state opens the pause, the empty one
    // keeps it going for a pass and the third closes it. Where Cross is held or the map forbids
    // it, neither Start may silence the voices.
    queue_pads({{c.held, 0, 0, 0, kStart, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, kStart, 0}});
    run_main();
    EXPECT_EQ(count_calls(kCallSilenceVoices), c.pauses) << c.held << " " << int{c.no_start_pause};
    EXPECT_EQ(count_calls(kCallRestoreVoices), c.pauses);
    // The fixture's own assignments do not touch this byte or the two words after it, so the case
    // puts them back itself.
    set_byte(kWorkNoStartPause, 0);
    set(kPadQueueAtFrame, 0);
    set(kPadStatesPerDrain, 0);
  }
}

TEST_F(FieldMainTest, AnUnpluggedPadPausesUntilItAnswersWithThePadCountKept) {
  set(kPadVblankCount, 1234);
  // The first 0 is read at the top of a frame and opens the pause, the next two keep it open and
  // the 4 ends it. The fifth reading, at the top of the second frame, must not open another.
  controller_answers({0, 0, 0, 4});
  run_main();
  EXPECT_EQ(count_calls(kCallControllerKind), 5u);  // the top of two frames, three in the pause
  const auto image = only({kCallPauseImage});
  ASSERT_EQ(image.size(), 1u);
  // 356 is 100 + 256, the same place on the other of two screens one above the other. The second
  // argument says which, so the check holds whichever is current.
  EXPECT_EQ(image[0].args[0], image[0].args[1] == 1 ? 100u : 356u);
  EXPECT_EQ(count_calls(kCallSilenceVoices), 1u);
  EXPECT_EQ(count_calls(kCallRestoreVoices), 1u);
  // Vertical blanks during the pause must not show in this count; it comes out with the value it
  // had going in.
  EXPECT_EQ(sword(kPadVblankCount), 1234);
  std::vector<u32> pause = tags({kCallSync, kCallVSync, kCallPadClearQueue, kCallSoftReset,
                                 kCallSilenceVoices, kCallRestoreVoices});
  // The calls before the pause also contain syncs and queue clears, so the comparison starts at
  // the silencing of the voices and checks the order of one pass from there.
  const auto from = std::find(pause.begin(), pause.end(), kCallSilenceVoices);
  ASSERT_NE(from, pause.end());
  const std::vector<u32> one_pass = {kCallSilenceVoices, kCallSync, kCallVSync, kCallPadClearQueue,
                                     kCallSoftReset};
  EXPECT_TRUE(std::equal(one_pass.begin(), one_pass.end(), from));
}

TEST_F(FieldMainTest, TheSoftResetHappensFromInsideAPause) {
  controller_answers({0});
  set(kPadQueueInPauseOnly, 1);
  set(kPadStatesPerDrain, 1);
  // The answer 0 keeps the pad unplugged, so the pause does not end by itself. The first pass sees
  // no buttons and a later one sees the combination held.
  queue_pads({{0, 0, 0, 0, 0, 0}, {kSoftReset, 0, 0, 0, 0, 0}});
  const auto result = run(kMain);
  EXPECT_FALSE(result.has_value());
  EXPECT_EQ(stopped_at(), stop_message(kStopSoftReset));
  EXPECT_EQ(count_calls(kCallSilenceVoices), 1u);
  // No restored voices and no requests show that the reset came from within the pause and not from
  // the frame loop after it.
  EXPECT_EQ(count_calls(kCallRestoreVoices), 0u);
  EXPECT_EQ(count_calls(kCallRequests), 0u);
}

// After a battle the entry picture darkens from shade 128 to black over the stream's frames and
// the darkening frames that follow, without zooming; the fade-in has no frames of its own.
TEST_F(FieldMainTest, ABattleReturnDarkensThePiecesAndSkipsTheFadeFrames) {
  set_byte(kBattleReturnFade, 1);
  set(kReturnPending, 1);
  set(kPendingReads, 3);
  set(kScreenPiecesScale, 4096);
  run_main();
  EXPECT_EQ(only({kCallPiecesShow}), std::vector<Call>{logged(kCallPiecesShow, {0, 0})});
  std::vector<u32> shades;
  for (const Call& c : only({kCallPiecesShade})) shades.push_back(c.args[0]);
  std::vector<u32> expected;
  // Builds 128, 124, down to 0, which is 33 shades. The test for 0 sits inside the loop because s
  // is unsigned and would wrap past it.
  for (u32 s = 128;; s -= 4) {
    expected.push_back(s);
    if (s == 0) break;
  }
  EXPECT_EQ(shades, expected);
  // The scale must stay at the 4096 set above on every draw, which is what not zooming means here.
  for (const Call& c : only({kCallPiecesDraw})) EXPECT_EQ(c.args[0], 4096u);
  EXPECT_EQ(only({kCallRunActor0Event}), std::vector<Call>{logged(kCallRunActor0Event, {2})});
  EXPECT_EQ(only({kCallFadeIn}), std::vector<Call>{logged(kCallFadeIn, {32})});
  EXPECT_EQ(entry_frames(), 0u);
  EXPECT_EQ(word(kReturnPending), 0u);
}

// A return to a field already set up: four descriptors, of which the first two belong to script
// actors, and a displacement of (10, 20, 30) to be applied to them.
class FieldResumeTest : public FieldMainTest {
 protected:
  static constexpr u32 kWorkPieceDriftMode = L::kWork + 0x15A;
  static constexpr u32 kWorkGearArguments = L::kWork + 364;
  static constexpr u32 kWorkDisplacement = L::kWork + 324;
  static constexpr u32 kDescriptorCount = L::kView + 0x28C;
  void SetUp() override {
    FieldMainTest::SetUp();
    set(kReturnPending, 1);
    set(kFrameLimit, 1);
    set(kDescriptorCount, 4);
    set(L::kEventActorCount, 2);  // descriptors 2 and 3 belong to no script actor
    for (u32 k = 0; k < 3; ++k) set(kWorkDisplacement + 4 * k, 10 * (k + 1));
  }
  std::vector<s32> translation(u32 i) const {
    // The translation is three words from + 32 in the descriptor.
    const u32 t = field.descriptor(i) + 32;
    return {sword(t), sword(t + 4), sword(t + 8)};
  }
};

TEST_F(FieldResumeTest, TheDisplacementMovesTheDescriptorsTheDriftModeNames) {
  struct Case {
    u8 drift;
    bool script_moved, other_moved;
  };
  const std::vector<s32> moved = {10, 20, 30}, kept = {0, 0, 0};
  // Mode 0 moves just the descriptors without a script actor, 0x81 moves both kinds and 2 moves
  // none.
  for (const Case c : {Case{0, false, true}, Case{0x81, true, true}, Case{2, false, false}}) {
    SetUp();
    for (u32 i = 0; i < 4; ++i) {
      // The run of the case before may have moved the descriptors, and the displacement is added
      // to what is there, so each translation starts at zero.
      for (u32 k = 0; k < 12; k += 4) set(field.descriptor(i) + 32 + k, 0);
    }
    set_byte(field.actor(1) + 0x12C, 2);  // a script actor busy in its state is left alone
    set_byte(kWorkPieceDriftMode, c.drift);
    run_main();
    EXPECT_EQ(translation(0), c.script_moved ? moved : kept) << int{c.drift};
    // Descriptor 1 belongs to the busy actor and stays put even in mode 0x81, which moves
    // descriptor 0.
    EXPECT_EQ(translation(1), kept) << int{c.drift};
    EXPECT_EQ(translation(2), c.other_moved ? moved : kept) << int{c.drift};
    EXPECT_EQ(translation(3), c.other_moved ? moved : kept) << int{c.drift};
    set_byte(field.actor(1) + 0x12C, 0);
  }
}

TEST_F(FieldResumeTest, GearRidersLayerModelsAndARiderAreRestored) {
  set(kWorkPartyInGears, 1);
  set(L::kModePartyActors, 1);
  set(L::kModePartyActors + 4, 2);
  // Slot 0 is in its gear and slot 1 is not. Both actors start with the same word, 0x501, so the
  // two results differ through this byte alone: actor 1 ends with 0x201 and actor 2 is unchanged.
  set_byte(kGameDataInGear, 1);
  set(field.actor(1), 0x501);
  set(field.actor(2), 0x501);
  set(kWorkLayerModels, 2);
  // One halfword per layer model, passed on as the last argument of that model's kCallGearEntry: 5
  // for model 0 and 6 for model 1.
  set_half(kWorkGearArguments, 5);
  set_half(kWorkGearArguments + 2, 6);
  set_byte(field.actor(0) + 0x74, 3);  // the controlled actor rides actor 3
  set(field.actor(0) + 0x24, u(fixed(40)));
  run_main();
  EXPECT_EQ(word(field.actor(1)), 0x201u);
  EXPECT_EQ(word(field.actor(2)), 0x501u);
  EXPECT_EQ(only({kCallGearEntry}), (std::vector<Call>{logged(kCallGearEntry, {0, 0, 5}),
                                                       logged(kCallGearEntry, {1, 0, 6})}));
  EXPECT_EQ(only({kCallInstantKeyframes}), std::vector<Call>{logged(kCallInstantKeyframes, {0})});
  EXPECT_EQ(word(game_globals::gear_model_instant_keyframes), 1u);
  // The 8 is in raw units of the 16.16 number and not in whole ones, so 40 goes from 2621440 to
  // 2621432.
  EXPECT_EQ(sword(field.actor(0) + 0x24), fixed(40) - 8);
}

}  // namespace
}  // namespace field_frame_main_test
}  // namespace field_frame_test
