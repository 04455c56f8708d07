// The exit dispatch after the frame: the battle and its encounter music, the in-place map change
// in its kinds, the gear buttons' latch, the exits to other modes and their teardown.
#include "field_exits_fixture.h"

namespace field_exits_test {
namespace {

constexpr u32 kLoopState = 0x80043000;  // FieldLoopState: encounter music, gear latch

// Each test sets request cells, runs one or more passes of the dispatch and reads the log of calls
// made to the doubles. A pass that leaves the field ends in a stop, because the dispatch double
// does not return, while other passes return a value. SetUp selects draw block 1, on which a
// battle may start, and makes the selected and loaded tracks both 20, so no music change is due
// until a test asks for one.
class FieldDispatchTest : public FieldExitsTest {
 protected:
  void SetUp() override {
    FieldExitsTest::SetUp();
    set(kDrawBufferIndex, 1);
    set(kSoundEffectBank, 0x80120000);
    set(kHeapTop, 0x80121000);
    set(kFieldMapId, 12);
    set(kSelectedTrack, 20);
    set(kLoadedTrack, 20);
    // Differs from the field's track 20, so an encounter has to change the music.
    set_half(kWorkBattleMusic, 30);
    set(kMusicSeq, 0x77);
    set(kLoopState, 0);
    set(kLoopState + 4, 0);
    set(kPictureTable, 0xFFFF);
  }
  // Hands back the result unchecked, for passes expected to stop in the dispatch; pass_ok is for
  // passes that should return.
  std::expected<u32, qel_core::module::Trap> pass() { return run(kRunRequests, {kLoopState}); }
  u32 pass_ok() { return call(kRunRequests, {kLoopState}); }
  void expect_dispatched(const std::expected<u32, qel_core::module::Trap>& r, s32 mode) {
    // No value means that the pass stopped, and the message check makes sure it stopped in the
    // dispatch and not through some other trap. The mode must have been chosen exactly once.
    EXPECT_FALSE(r.has_value());
    EXPECT_EQ(stopped_at(), stop_message(kStopDispatch));
    EXPECT_EQ(calls({kCallSelectNextMode}),
              std::vector<Call>{logged(kCallSelectNextMode, {u(mode)})});
    EXPECT_EQ(calls({kCallDispatch}), std::vector<Call>{logged(kCallDispatch, {0})});
  }
  // The common teardown's calls, in order.
  static std::vector<u32> teardown_tags() {
    return {kCallGearRidingLock, kCallColumnRestore,    kCallPlayRecord,
            kCallReleaseSlots,   kCallClearEmitters,    kCallCloseWindows,
            kCallResetGraph,     kCallFreeSpriteBlocks, kCallRemoveEffectBank};
  }
  std::vector<u32> teardown_seen() const {
    // Filtering the log by these tags ignores unrelated calls in between, but a repeated or
    // misplaced teardown call still shows.
    return tags({kCallGearRidingLock, kCallColumnRestore, kCallPlayRecord, kCallReleaseSlots,
                 kCallClearEmitters, kCallCloseWindows, kCallResetGraph, kCallFreeSpriteBlocks,
                 kCallRemoveEffectBank});
  }
};

TEST_F(FieldDispatchTest, BattleWaitsForTheSecondDrawBlock) {
  set(kBattleNotRequested, 0);
  set(kDrawBufferIndex, 0);
  EXPECT_EQ(pass_ok(), 0u);
  EXPECT_EQ(count_calls(kCallSelectNextMode), 0u);
  // The request must survive the pass that could not take it, or the battle would be lost.
  EXPECT_EQ(sword(kBattleNotRequested), 0);
  set(kDrawBufferIndex, 1);
  expect_dispatched(pass(), 2);
}

TEST_F(FieldDispatchTest, ScriptedBattleSavesTheSnapshotAndTearsDown) {
  set(kBattleNotRequested, 0);
  set(kReturnPending, 2);
  set(kSelectedTrack, 21);
  set_variable(1, 0x44);  // saved into the game data's variables, then kept as the entry
  const auto r = pass();
  expect_dispatched(r, 2);
  // The return count goes up, 2 to 3, and the cursor is written only when a snapshot is kept; the
  // next test shows both left alone.
  EXPECT_EQ(sword(kReturnPending), 3);
  EXPECT_NE(word(kCursor), 0u);  // written
  EXPECT_EQ(sword(kMusicSavedForBattle), 21);
  EXPECT_EQ(sword(kSelectedTrack), 21);
  EXPECT_EQ(half(kGameFlagWord0), 21);
  EXPECT_EQ(half(kGameEntry + 4), 0x44);
  auto seen = teardown_seen();
  // The windows close once for the battle, then again in the teardown.
  ASSERT_GE(seen.size(), 1u);
  // Drops the battle's own closing of the windows, which comes before the first teardown call.
  seen.erase(seen.begin());
  EXPECT_EQ(seen, teardown_tags());
  // No fade here, since no encounter music was started.
  EXPECT_EQ(count_calls(kCallSeqFade), 0u);
  EXPECT_EQ(sword(kEffectBankNotPreloaded), -1);
  EXPECT_EQ(byte(kBattleReturnFade), 0);
  const auto frees = calls({kCallHeapFree});
  // The block at the heap top goes last, after whatever else the exit frees.
  EXPECT_EQ(frees.back(), logged(kCallHeapFree, {0x80121000}));
}

TEST_F(FieldDispatchTest, BattleWithSkipSnapshotCountsNoReturnButFadesTheMusic) {
  set(kBattleNotRequested, 0);
  set(kSkipExitSnapshot, 1);
  set(kEncounterMusicStarted, 1);
  set(kReturnPending, 2);
  set(kCursor, 0x1234);
  expect_dispatched(pass(), 2);
  EXPECT_EQ(sword(kReturnPending), 2);
  EXPECT_EQ(word(kCursor), 0x1234u);
  EXPECT_EQ(calls({kCallSeqFade}), std::vector<Call>{logged(kCallSeqFade, {0x77, 127, 0})});
  EXPECT_EQ(sword(kEncounterMusicStarted), 0);
}

// An encounter first changes to its battle music and frees the read-ahead once; the battle is
// taken in a later pass, with the field track saved in the first.
TEST_F(FieldDispatchTest, EncounterChangesTheMusicThenTakesTheBattle) {
  // Track 30 forces a change of music; track 20 is already playing, so the same pass must do its
  // other work without stopping or loading anything.
  for (const s16 battle_track : {s16{30}, s16{20}}) {
    SCOPED_TRACE(battle_track);
    set_half(kWorkBattleMusic, static_cast<u16>(battle_track));
    set(kSelectedTrack, 20);
    set(kLoadedTrack, 20);
    set(kLoopState, 0);
    set(kBattleNotRequested, 0);
    set(kEncounterBattlePending, 1);
    set(kEncounterMusicStarted, 0);
    set_byte(kWorkEncounterKind, 4);
    set(kReadAheadSlot, 0);
    set(kReadAheadBlock, 0x80122000);
    clear_calls();
    EXPECT_EQ(pass_ok(), 0u);
    const bool changes = battle_track != 20;
    EXPECT_EQ(count_calls(kCallChangeTrack), changes ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallStopMusic), changes ? 1u : 0u);
    EXPECT_EQ(sword(kLoadPending), changes ? -1 : 0);
    EXPECT_EQ(sword(kSelectedTrack), battle_track);
    EXPECT_EQ(sword(kReuseSeq), changes ? 1 : 0);
    // The field's track has to be saved before the battle track replaces the selection, or the 30
    // would be remembered in its place.
    EXPECT_EQ(sword(kMusicSavedForBattle), 20);
    EXPECT_EQ(sword(kEncounterBattlePending), 0);
    EXPECT_EQ(sword(kEncounterMusicStarted), 1);
    EXPECT_EQ(byte(kBattleKind), 4);
    EXPECT_EQ(calls({kCallHeapFree}), std::vector<Call>{logged(kCallHeapFree, {0x80122000})});
    EXPECT_EQ(sword(kReadAheadSlot), -1);
    // The first pass only prepares; even with no music to change, the battle waits for a later
    // one.
    EXPECT_EQ(count_calls(kCallSelectNextMode), 0u);
    // The change done, the battle: the read-ahead is not freed again.
    set(kLoadPending, 0);
    set(kReuseSeq, 0);
    clear_calls();
    expect_dispatched(pass(), 2);
    // Still 20 although the selected track may now be 30: the second pass must not save the track
    // again.
    EXPECT_EQ(sword(kMusicSavedForBattle), 20);
    EXPECT_EQ(half(kGameFlagWord0), 20);
    EXPECT_EQ(calls({kCallSeqFade}), std::vector<Call>{logged(kCallSeqFade, {0x77, 127, 0})});
    for (const Call& c : calls({kCallHeapFree})) EXPECT_NE(c.args[0], 0x80122000u);
    set(kBattleNotRequested, u(-1));
  }
}

TEST_F(FieldDispatchTest, EncounterHeldByTheControlledActorsFlag) {
  set(kBattleNotRequested, 0);
  set(kEncounterBattlePending, 1);
  set(kWorkControlled, 1);
  set(actors.actor(1), 0x800);
  EXPECT_EQ(pass_ok(), 0u);
  // The encounter stays pending, so it can go ahead once the flag on actor 1, the controlled one,
  // is gone.
  EXPECT_EQ(sword(kEncounterBattlePending), 1);
  EXPECT_EQ(count_calls(kCallCloseWindows), 0u);
}

// The kinds differ in what they save, copy and draw around the load.
TEST_F(FieldDispatchTest, InPlaceMapChangeByKind) {
  struct Case {
    s32 kind;
    bool column, copy, pieces_init, pieces_show;
  };
  // Kinds 0 and 9 behave alike, with the screen copied and the pieces initialised. Kind 4 shows
  // pieces without a copy, and kind 6 does neither and leaves the video-memory column alone.
  for (const Case& c : {Case{0, true, true, true, false}, Case{4, true, false, false, true},
                        Case{6, false, false, false, false}, Case{9, true, true, true, false}}) {
    SCOPED_TRACE(c.kind);
    // Every round sets the kind and length again, because a finished change puts them back to 2
    // and 32.
    place_actors(0);
    set(kMapChangeNotRequested, 0);
    set(kMapChangeKind, u(c.kind));
    set(kMapChangeFrames, 3);
    set(kReadAheadSize, 0x100);
    set(kReadAheadBlock, 0x80123000);
    set(kPendingReads, 0);
    clear_calls();
    EXPECT_EQ(pass_ok(), 0u);
    EXPECT_EQ(count_calls(kCallLoadFromBundle), 1u);
    EXPECT_EQ(count_calls(kCallColumnSave), c.column ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallColumnRelocate), c.column ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallColumnRestore), c.column ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallScreenCopy), c.copy ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallPiecesInit), c.pieces_init ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallPiecesShow), c.pieces_show ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallFadeIn), 1u);
    // The bundle moves to the top of the heap; after the change the kind and length are the
    // defaults again.
    const auto allocs = calls({kCallHeapAlloc});
    ASSERT_EQ(allocs.size(), 2u);
    // The second argument asks for the top of the heap and the third logged value is the block
    // handed out, which must become the new read-ahead address.
    EXPECT_EQ(allocs[1].args[1], 1u);
    EXPECT_EQ(word(kReadAheadBlock), allocs[1].args[2]);
    EXPECT_EQ(sword(kMapChangeKind), 2);
    EXPECT_EQ(sword(kMapChangeFrames), 32);
    EXPECT_EQ(byte(kEncountersEnabled), 1);
    EXPECT_EQ(sword(kMapChangeNotRequested), -1);
    EXPECT_EQ(count_calls(kCallSyncPartyFiles), 1u);
    // Kind 6 fades without pieces: three fade frames, no pieces drawn.
    if (c.kind == 6) {
      // One update for each frame of the length set above, 3.
      EXPECT_EQ(count_calls(kCallFadeUpdate), 3u);
      EXPECT_EQ(count_calls(kCallPiecesDraw), 0u);
    }
  }
}

// A map change requested with a world-map exit runs first; the world map follows in the same
// pass, whether the change could run or still waits for its bundle.
TEST_F(FieldDispatchTest, MapChangeRunsBeforeTheWorldMapExit) {
  for (const bool bundle_in : {true, false}) {
    SCOPED_TRACE(bundle_in);
    set(kMapChangeNotRequested, 0);
    set(kWorldmapNotRequested, 0);
    set(kReadAheadAnswers, bundle_in ? 0 : 1);
    set(kReadAheadAnswers + 4, 0);
    set(kReadAheadAnswers + 8, u(-1));
    set(kReadAheadSize, 0x100);
    clear_calls();
    expect_dispatched(pass(), 3);
    // The 24 is twice the map number 12 from SetUp.
    EXPECT_EQ(calls({kCallReadMapAhead})[0], logged(kCallReadMapAhead, {24, 0}));
    const auto order = tags({kCallLoadFromBundle, kCallSelectNextMode});
    // With an answer of -1 the bundle is not in, so nothing is loaded, but the world map must
    // still be chosen.
    EXPECT_EQ(order, bundle_in ? (std::vector<u32>{kCallLoadFromBundle, kCallSelectNextMode})
                               : std::vector<u32>{kCallSelectNextMode});
  }
}

TEST_F(FieldDispatchTest, WorldMapExitWithTheSharedBankReloaded) {
  for (const s16 reload : {s16{0}, s16{1}}) {
    SCOPED_TRACE(reload);
    set(kWorldmapNotRequested, 0);
    set_half(kSharedNeedsReload, static_cast<u16>(reload));
    set(kReturnPending, 1);
    set(kCursor, 0x1234);
    set(kReadAheadSlot, 0);
    set(kReadAheadBlock, 0x80124000);
    clear_calls();
    expect_dispatched(pass(), 3);
    // The count and the cursor keep their values: a world-map exit saves no snapshot to return to.
    EXPECT_EQ(sword(kReturnPending), 1);
    EXPECT_EQ(word(kCursor), 0x1234u);
    EXPECT_EQ(calls({kCallHeapFree})[0], logged(kCallHeapFree, {0x80124000}));
    const std::vector<u32> reloaded = {kCallStopMusic, kCallReadSharedBank, kCallSyncReads,
                                       kCallOpenSharedBank, kCallStopMusic};
    const auto seen = tags({kCallStopMusic, kCallReadSharedBank, kCallOpenSharedBank});
    // Four without the read wait, which is left out of this filter: stop, read, open, stop.
    EXPECT_EQ(seen.size(), reload ? 4u : 0u);
    if (reload) {
      auto all = tags({kCallStopMusic, kCallReadSharedBank, kCallSyncReads, kCallOpenSharedBank});
      // Other waits for reads may come earlier in the pass, so only the last five calls are
      // compared. The wait has to stand between reading the bank and opening it.
      EXPECT_EQ(std::vector<u32>(all.end() - 5, all.end()), reloaded);
    }
  }
}

TEST_F(FieldDispatchTest, ModeChangeExitChoosesTheNextMode) {
  // 0x81 leads to mode 1 with the game data initialised, and 0x03 to mode 3 without it.
  for (const auto& [mode, next, init] : {std::tuple{0x81, 1, true}, std::tuple{0x03, 3, false}}) {
    SCOPED_TRACE(mode);
    set(kModeExitNotRequested, 0);
    set(kExitGameMode, u(mode));
    set(kReturnPending, 2);
    set(kUnreadArenaCount, 2);
    clear_calls();
    expect_dispatched(pass(), next);
    EXPECT_EQ(count_calls(kCallInitGameData), init ? 1u : 0u);
    // Both counts drop from 2 to 0, so nothing remains to return to after this exit.
    EXPECT_EQ(sword(kReturnPending), 0);
    EXPECT_EQ(sword(kUnreadArenaCount), 0);
    EXPECT_EQ(count_calls(kCallStopMusic), 1u);
    // Unlike the battle's, this list needs no entry removed: the windows close only in the
    // teardown.
    EXPECT_EQ(teardown_seen(), teardown_tags());
  }
}

TEST_F(FieldDispatchTest, ArenaExitCountsTheReturnAfterChoosingTheMode) {
  set(kArenaNotRequested, 0);
  set(kReturnPending, 0);
  set(kUnreadArenaCount, 0);
  set(kSelectedTrack, 9);
  expect_dispatched(pass(), 4);
  // Like a battle, the arena keeps a snapshot: the count goes from 0 to 1 and the cursor is
  // written.
  EXPECT_EQ(sword(kReturnPending), 1);
  EXPECT_EQ(sword(kUnreadArenaCount), 1);
  EXPECT_EQ(half(kGameFlagWord0), 9);
  EXPECT_NE(word(kCursor), 0u);
}

TEST_F(FieldDispatchTest, StandaloneFieldReturnsAfterTheWholeTeardown) {
  for (const u32 flag :
       {kBattleNotRequested, kWorldmapNotRequested, kArenaNotRequested, kModeExitNotRequested}) {
    SCOPED_TRACE(flag);
    set(flag, 0);
    set(kFieldStandalone, 1);
    clear_calls();
    // A result of 1 reports the exit to the caller in place of a dispatch. Each flag goes back to
    // -1 after its round, so a single request is tested at a time.
    EXPECT_EQ(pass_ok(), 1u);
    EXPECT_EQ(count_calls(kCallSelectNextMode), 0u);
    EXPECT_EQ(count_calls(kCallDispatch), 0u);
    EXPECT_EQ(count_calls(kCallRemoveEffectBank), 1u);
    set(flag, u(-1));
  }
}

TEST_F(FieldDispatchTest, GearButtonsToggleOnceUntilReleased) {
  set(kPlayerControlPolled, 1);
  set(kPartyMembers, 2);
  set(kPartyMembers + 4, 3);
  set(kPartyMembers + 8, 255);
  // Character 2 has gear 7 and character 3 has 255, no gear; the third party slot is empty. Only
  // the first slot may therefore be marked for refresh.
  set_byte(kGearIds + 2, 7);
  set_byte(kGearIds + 3, 255);
  set_bytes(kGameInGear, {0, 0, 0});
  set_half(kPadPort0Held, 0x0003);
  // Holding both buttons for three passes must board once, not three times.
  for (int frame = 0; frame < 3; ++frame) pass_ok();
  EXPECT_EQ(calls({kCallBoardOrLeaveGears}),
            (std::vector<Call>{logged(kCallBoardOrLeaveGears, {1})}));
  EXPECT_EQ(half(kGearRefreshFlags), 1);
  EXPECT_EQ(half(kGearRefreshFlags + 2), 0);  // no gear
  EXPECT_EQ(half(kGearRefreshFlags + 4), 0);
  set_half(kPadPort0Held, 0x0001);  // one button: the latch holds
  pass_ok();
  set_half(kPadPort0Held, 0x0003);
  pass_ok();
  EXPECT_EQ(count_calls(kCallBoardOrLeaveGears), 1u);
  set_half(kPadPort0Held, 0);  // released: armed again
  pass_ok();
  set_half(kPadPort0Held, 0x0003);
  set_bytes(kGameInGear, {1, 1, 0});  // leaving
  pass_ok();
  EXPECT_EQ(count_calls(kCallBoardOrLeaveGears), 2u);
  EXPECT_EQ(half(kGearRefreshFlags), 1);
  // With a menu requested the latch is taken and nobody boards.
  set_half(kPadPort0Held, 0);
  pass_ok();
  set_half(kPadPort0Held, 0x0003);
  set(kMenuRequest, 3);
  set(kDrawBufferIndex, 1);
  clear_calls();
  pass_ok();
  // The menu waits on block 1, so this pass does not open it. The latch is set all the same, and
  // the buttons must be released before they count again.
  EXPECT_EQ(count_calls(kCallGearRidingLock), 1u);
  EXPECT_EQ(count_calls(kCallBoardOrLeaveGears), 0u);
  EXPECT_EQ(word(kLoopState + 4), 1u);
}

TEST_F(FieldDispatchTest, MenuOpensOnTheFirstBlockAndTriangleAsksForIt) {
  set(kPlayerControlPolled, 1);
  set_half(kMenuParameter, 0x0102);
  set_half(kPadPort0Repeated, 0x0010);
  pass_ok();  // Triangle: a request for a later pass
  EXPECT_EQ(sword(kMenuRequest), 128);
  EXPECT_EQ(byte(kMenuScreenParameter), 2);
  EXPECT_EQ(count_calls(kCallMenuExit), 0u);
  // The menu needs block 0, where a battle needs block 1.
  pass_ok();  // on block 1 the menu waits
  EXPECT_EQ(count_calls(kCallMenuExit), 0u);
  set(kDrawBufferIndex, 0);
  pass_ok();
  EXPECT_EQ(count_calls(kCallMenuExit), 1u);
}

}  // namespace
}  // namespace field_exits_test
