// The movie flow: what the field gives up and takes back in each presentation mode, the drive
// set for the movie or paused, the movie's sound bank and its cues, the player started on the
// request's values, and the end tests: the last frame, the skip with its fade and wait, a
// script's end count, the development monitor's buttons.
#include <algorithm>

#include "field/global_addresses.h"
#include "field_movies_fixture.h"

namespace field_movies_test {
namespace {

constexpr u32 kSprite1 = 0x80140000;
constexpr u32 kSprite2 = 0x80160000;
constexpr u32 kSector = 0x1234;

class MovieFlowTest : public FieldMoviesTest {
 protected:
  void SetUp() override {
    FieldMoviesTest::SetUp();
    set(kMovieRequested, 1);
    set(kFrameStep, 1);
    set(kFileSector, kSector);
    set(kPartySpriteBlocks + 4, kSprite1);
    set(kPartySpriteBlocks + 8, kSprite2);
    for (u32 slot = 0; slot < 3; ++slot) {
      set(kPartyFileIds + 4 * slot, 255);
      set(kPartyMembers + 4 * slot, 255);
    }
    std::vector<u8> player(96);
    for (u32 k = 0; k < player.size(); ++k) player[k] = static_cast<u8>(0xA0 ^ k);
    place_file(169, player);
    request(40, 6);
  }
  // A movie of `file` ending at `last`.
  void request(s16 file, u16 last) {
    set_half(kRequestFile, static_cast<u16>(file));
    for (u32 k = 0; k < 4; ++k) set_half(kRequestX + 2 * k, static_cast<u16>(10 + k));
    set_half(kMovieRequest + 10, 3);  // unk2A
    set_half(kRequestSoundStart, 1);
    set_half(kRequestLastFrame, last);
    set_half(kRequestDepth24, 1);
  }
  std::vector<Call> uploads_to(u32 where) const {
    std::vector<Call> out;
    for (const Call& c : calls({kCallLoadImage, kCallStoreImage})) {
      if (c.args[0] == where) out.push_back(c);
    }
    return out;
  }
  bool selected(u32 group) const {
    for (const Call& c : calls({kCallSelectDirectory})) {
      if (c.args[0] == group) return true;
    }
    return false;
  }
  // The calls of `tag` while the movie played.
  u32 played(u32 tag) const {
    u32 n = 0;
    for (const Call& c : after(kCallMovieStart)) {
      if (c.tag == kCallMovieClose) break;
      n += c.tag == tag;
    }
    return n;
  }
  // The calls from the first of `from` on.
  std::vector<Call> after(u32 from) const {
    const std::vector<Call> all = calls();
    auto it = std::find_if(all.begin(), all.end(), [from](const Call& c) { return c.tag == from; });
    return std::vector<Call>(it, all.end());
  }
};

TEST_F(MovieFlowTest, EachModeGivesUpAndTakesBackWhatItMust) {
  for (const u32 mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    SetUp();
    clear_calls();
    set(kTransitionKind, 0);
    set(kTransitionFrames, 0);
    set(kMovieMode, mode);
    set(kPartyFileIds + 4, 7);  // slot 1's sprite file is 12
    set(kPartyMembers + 4, 3);
    set(kPartyFileIds + 8, 9);  // slot 2 is read but holds nobody
    call(kRunMovie);
    const bool parks = mode != 2;
    const std::vector<Call> parked = uploads_to(xy(512, 0));
    ASSERT_EQ(parked.size(), parks ? 2u : 0u);
    if (parks) {
      EXPECT_EQ(parked[0].tag, kCallLoadImage);
      EXPECT_EQ(parked[0].args[2], kSprite1);
      EXPECT_EQ(parked[1].tag, kCallStoreImage);
      EXPECT_EQ(uploads_to(xy(512, 128)).size(), 2u);
    }
    EXPECT_TRUE(has_call(logged(kCallHeapUnprotect, {kSprite1})));
    EXPECT_TRUE(has_call(logged(kCallHeapFree, {kSprite2})));
    const std::vector<Call> list = calls({kCallReadFileList});
    const std::vector<Call> unpacked = calls({kCallUnpack});
    EXPECT_EQ(count_calls(kCallHeapProtect), parks ? 2u : 0u);
    if (parks) {
      EXPECT_TRUE(list.empty());
    } else {
      ASSERT_EQ(list.size(), 2u);
      EXPECT_EQ(list[0].args[0], 12u);
      EXPECT_EQ(list[1].args[0], 14u);
      ASSERT_EQ(unpacked.size(), 1u);
      EXPECT_EQ(unpacked[0].args[0], list[0].args[1]);
      EXPECT_EQ(unpacked[0].args[1], word(kPartySpriteBlocks + 4));
      EXPECT_TRUE(has_call(logged(kCallHeapFree, {list[1].args[1]})));
    }
    EXPECT_EQ(count_calls(kCallStreamStart), parks ? 1u : 0u);
    EXPECT_EQ(count_calls(kCallConvert24), parks ? 1u : 0u);
    EXPECT_EQ(word(kTransitionKind), parks ? 1u : 0u);
    EXPECT_EQ(word(kTransitionFrames), parks ? 32u : 0u);
    EXPECT_EQ(calls({kCallMovieOpen}),
              (std::vector<Call>{logged(kCallMovieOpen, {224, 1, mode == 2 ? 1u : 0u})}));
    EXPECT_EQ(calls({kCallMovieStart}),
              (std::vector<Call>{logged(kCallMovieStart, {42, 3, 1, 6})}));
    EXPECT_EQ(calls({kCallMovieStartMore}),
              (std::vector<Call>{logged(kCallMovieStartMore, {1u | 1u << 4 | 224u << 24, xy(10, 11),
                                                              xy(12, 13), kFrameRoutine})}));
    EXPECT_EQ(count_calls(kCallLayerLoad), 1u);
    EXPECT_EQ(count_calls(kCallLayerStart), 1u);
    EXPECT_EQ(count_calls(kCallMovieClose), 1u);
    // The field frames keep running only in the window.
    EXPECT_EQ(played(kCallRunFrame) > 0, mode == 2);
    EXPECT_EQ(played(kCallRunAllActors) > 0, mode == 1);
    EXPECT_EQ(word(kMovieRequested), 0u);
    EXPECT_EQ(sword(kMovieStopped), -1);
    EXPECT_EQ(word(kMovieMode), 0u);
    EXPECT_EQ(word(kMoviePresenting), 1u);
    EXPECT_EQ(half(kRequestSoundBank), 255);
  }
}

// The player's image runs from the block that ends the heap at its address; unless the movie
// is windowed it passes through video memory on its way.
TEST_F(MovieFlowTest, PlacesThePlayerAtTheTopOfTheHeap) {
  const u32 size = (kHeapTopValue & 0xFFFFFF) - 0x1D3008;
  const auto player_block = [&] {
    for (const Call& c : calls({kCallHeapAlloc})) {
      if (c.args[0] == size && c.args[1] == 1) return c.args[2];
    }
    return 0u;
  };
  set(kMovieMode, 2);
  call(kRunMovie);
  u32 player = player_block();
  ASSERT_NE(player, 0u);
  for (u32 k = 0; k < 96; ++k) ASSERT_EQ(byte(player + k), 0xA0 ^ k) << k;
  EXPECT_EQ(size, 0x1008u);
  EXPECT_TRUE(uploads_to(xy(320, 0)).empty());
  const std::vector<Call> tail = after(kCallMovieClose);
  EXPECT_NE(std::find(tail.begin(), tail.end(), logged(kCallHeapFree, {player})), tail.end());

  clear_calls();
  set(kMovieRequested, 1);
  call(kRunMovie);
  ASSERT_NE(player_block(), 0u);
  const std::vector<Call> through = uploads_to(xy(320, 0));
  ASSERT_EQ(through.size(), 2u);
  EXPECT_EQ(through[0].tag, kCallLoadImage);
  EXPECT_EQ(through[0].args[1], xy(192, 256));
  EXPECT_EQ(through[1].tag, kCallStoreImage);
  EXPECT_TRUE(has_call(logged(kCallHeapAlloc, {0x18000, 0, through[1].args[2]})));

  clear_calls();
  set(kFieldStandalone, 1);
  set(kMovieRequested, 1);
  call(kRunMovie);
  EXPECT_EQ(player_block(), 0u);
  EXPECT_EQ(calls({kCallHeapAlloc})[2],
            logged(kCallHeapAlloc, {8, 1, calls({kCallHeapAlloc})[2].args[2]}));
}

TEST_F(MovieFlowTest, SetsTheDriveOnTheMovieOrPausesIt) {
  struct Case {
    s16 file;
    u32 names;
    u32 state;
  };
  for (const Case& c : {Case{40, 0, 3}, Case{0, 0, 5}, Case{-3, 0, 5}, Case{40, 1, 9}}) {
    SCOPED_TRACE(testing::Message() << "file " << c.file << " names " << c.names);
    clear_calls();
    set(kMovieRequested, 1);
    set(kCommandState, 9);
    set(kPcFileNames, c.names);
    request(c.file, 6);
    call(kRunMovie);
    EXPECT_EQ(word(kCommandState), c.state);
    const std::vector<Call> drive = calls({kCallIntToPos, kCallSyncCallback, kCallControlF});
    if (c.state == 3) {
      EXPECT_EQ(drive, (std::vector<Call>{logged(kCallIntToPos, {kSector, kSetlocParameter}),
                                          logged(kCallSyncCallback, {kAdvanceCommandState}),
                                          logged(kCallControlF, {2, kSetlocParameter})}));
    } else if (c.state == 5) {
      EXPECT_EQ(drive, (std::vector<Call>{logged(kCallSyncCallback, {kAdvanceCommandState}),
                                          logged(kCallControlF, {9, 0})}));
    } else {
      EXPECT_TRUE(drive.empty());
    }
    EXPECT_EQ(calls({kCallMovieStart})[0].args[0], u(c.file + 2));
  }
}

TEST_F(MovieFlowTest, NoSoundBankNeverTouchesTheSoundDirectory) {
  for (const u32 bits : {0u, 0x40u}) {
    SCOPED_TRACE(bits);
    clear_calls();
    set(kMovieRequested, 1);
    set(kFadeBits, bits);
    set(kTimelineIndex, 0x5A5A);
    call(kRunMovie);
    EXPECT_FALSE(selected(28));
    EXPECT_EQ(word(kTimelineIndex), 0x5A5Au);
    EXPECT_EQ(count_calls(kCallAddBank) + count_calls(kCallRemoveBank), 0u);
    EXPECT_EQ((calls({kCallMovieStartMore})[0].args[0] >> 4) & 0xF, bits ? 3u : 1u);
  }
}

TEST_F(MovieFlowTest, LoadsTheMoviesSoundBankAndFindsItsCues) {
  const std::vector<std::pair<u16, u16>> table = {{0xFFFF, 0}, {0, 1},      {0xFFFF, 0}, {4, 2},
                                                  {0xFFFF, 0}, {2, 0x0103}, {0xFFFF, 0}};
  for (u32 k = 0; k < table.size(); ++k) {
    set_half(kCues + 4 * k, table[k].first);
    set_half(kCues + 4 * k + 2, table[k].second);
  }
  set_half(kRequestSoundBank, 2);
  std::vector<u8> bank(32, 0);
  bank[20] = 0x31;
  place_file(279, bank);
  call(kRunMovie);
  const std::vector<Call> reads = calls({kCallReadFile});
  const auto read =
      std::find_if(reads.begin(), reads.end(), [](const Call& c) { return c.args[0] == 279; });
  ASSERT_NE(read, reads.end());
  const u32 block = read->args[1];
  EXPECT_TRUE(selected(28));
  EXPECT_TRUE(has_call(logged(kCallAddBank, {block})));
  EXPECT_TRUE(has_call(logged(kCallSyncTransfer, {0x10})));
  EXPECT_EQ(word(kSoundBank), block);
  EXPECT_EQ(word(kTimelineIndex), 6u);  // the cue after bank 2's has fired; bank 2's is entry 5
  EXPECT_EQ(calls({kCallPlayEffect}),
            (std::vector<Call>{logged(kCallPlayEffect, {0x310003, 2, 3})}));
  const std::vector<Call> tail = after(kCallMovieClose);
  EXPECT_NE(std::find(tail.begin(), tail.end(), logged(kCallRemoveBank, {block})), tail.end());
  EXPECT_NE(std::find(tail.begin(), tail.end(), logged(kCallHeapFree, {block})), tail.end());
  EXPECT_EQ((calls({kCallMovieStartMore})[0].args[0] >> 4) & 0xF, 3u);
}

// Without the monitor the pad ends a movie only while the skip is allowed; the skip fades the
// CD audio out over ten steps and waits five frames, and every ending waits one more.
TEST_F(MovieFlowTest, TheSkipFadesTheCdAudioAndWaitsBeforeClosing) {
  request(40, 400);
  for (const u32 allowed : {0u, 0x80u}) {
    SCOPED_TRACE(allowed);
    clear_calls();
    set(kMovieRequested, 1);
    set(kMovieFrame, 0);
    set(kFadeBits, allowed);
    pad_answers({0, 0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    call(kRunMovie);
    const std::vector<Call> fade = calls({kCallCdVolume});
    if (!allowed) {
      EXPECT_TRUE(fade.empty());
      EXPECT_EQ(count_calls(kCallPadDrain), 0u);
      EXPECT_GE(calls({kCallMoviePoll}).back().args[0], 399u);
      continue;
    }
    EXPECT_EQ(fade, (std::vector<Call>{logged(kCallCdVolume, {0, 10})}));
    EXPECT_EQ(count_calls(kCallPadDrain), 3u);
    std::vector<u32> waits;
    for (const Call& c : after(kCallCdVolume)) {
      if (c.tag == kCallMovieClose) break;
      waits.push_back(c.tag == kCallVSync ? c.args[0] + 100 : c.tag);
    }
    EXPECT_EQ(waits, (std::vector<u32>{kCallCdVolume, 100, 100, 100, 100, 100, 100, kCallSync}));
  }
}

TEST_F(MovieFlowTest, AWindowedMovieEndsOnTheScriptsEndCount) {
  request(40, 400);
  set(kMovieMode, 2);
  set(kEndCountFrame, 30);
  call(kRunMovie);
  const u32 last = calls({kCallMoviePoll}).back().args[0];
  EXPECT_GE(last, 29u);
  EXPECT_LT(last, 40u);
  EXPECT_EQ(count_calls(kCallPadDrain), 0u);
}

// With the hold value set, the last frame does not end the movie; the skip does.
TEST_F(MovieFlowTest, AHeldMoviePlaysOnPastItsLastFrame) {
  set_half(kRequestHold, 1);
  set(kFadeBits, 0x80);
  pad_answers({0, 0, 0, 0, 0, 0x20});
  call(kRunMovie);
  EXPECT_GT(calls({kCallMoviePoll}).back().args[0], 20u);
  EXPECT_EQ(count_calls(kCallCdVolume), 1u);
}

// With the development monitor its buttons end a movie whatever the skip bit says.
TEST_F(MovieFlowTest, TheMonitorsButtonsEndAMovie) {
  set(kMonitorAbsent, 0);
  request(40, 400);
  struct Case {
    u32 mode;
    u16 button;
  };
  for (const Case& c : {Case{0, 0x20}, Case{2, 0x80}}) {
    SCOPED_TRACE(c.mode);
    clear_calls();
    set(kMovieRequested, 1);
    set(kMovieMode, c.mode);
    set(kMovieFrame, 0);
    set_half(kPadRepeated, 0);
    if (c.mode == 2) {
      set(kEndCountFrame, 0);
      set_half(kPadRepeated, c.button);
    } else {
      pad_answers({0, c.button});
    }
    call(kRunMovie);
    EXPECT_LT(calls({kCallMoviePoll}).back().args[0], 40u);
    EXPECT_EQ(count_calls(kCallCdVolume), 0u);
  }
}

TEST_F(MovieFlowTest, GivesUpTheLayerModelsAndGetsThemBack) {
  set(kWorkLayerModels, 2);
  set(kLayerModule, game_globals::field_layer_module_address);
  call(kRunMovie);
  const std::vector<u32> order =
      tags({kCallGearShutDown, kCallHeapFree, kCallMovieOpen, kCallLayerLoad, kCallLayerStart});
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], kCallGearShutDown);
  EXPECT_TRUE(has_call(logged(kCallHeapFree, {game_globals::field_layer_module_address})));
  EXPECT_EQ(count_calls(kCallReleaseSlots), 1u);
  const std::vector<u32> rebuilt = tags({kCallMovieClose, kCallLayerLoad, kCallLayerStart});
  EXPECT_EQ(rebuilt, (std::vector<u32>{kCallMovieClose, kCallLayerLoad, kCallLayerStart}));
}

}  // namespace
}  // namespace field_movies_test

namespace field_movies_test {
namespace {

// Under the scripts' windows each pass copies the decoded picture into the block being shown
// and draws the overlay over it; the blocks take turns.
TEST_F(MovieFlowTest, WithScriptsEachPassCopiesTheDecodedPictureUnderTheWindows) {
  set(kMovieMode, 1);
  request(40, 30);
  call(kRunMovie);
  std::vector<Call> copies;
  for (const Call& c : after(kCallMovieStart)) {
    if (c.tag == kCallMovieClose) break;
    if (c.tag == kCallMoveImage) copies.push_back(c);
  }
  ASSERT_GE(copies.size(), 2u);
  for (u32 k = 0; k < copies.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(copies[k].args[0] == xy(320, 0) || copies[k].args[0] == xy(320, 256));
    EXPECT_EQ(copies[k].args[1], xy(320, 224));
    if (k > 0) {
      EXPECT_NE(copies[k].args[2], copies[k - 1].args[2]) << "the blocks take turns";
    }
  }
  EXPECT_EQ(played(kCallMoveImage), played(kCallDrawWindows));
  for (const Call& c : calls({kCallDrawOTag})) {
    EXPECT_TRUE(c.args[0] == kDrawBlocks + 32980 + 28 ||
                c.args[0] == kDrawBlocks + kDrawBlockBytes + 32980 + 28);
  }
}

// With the roll enabled, the full-screen movie sets it up before the player starts and runs it
// once the movie's frames reach 1671, to frame 6370; then the movie plays on to its end.
TEST_F(MovieFlowTest, AFullScreenMovieRunsTheStaffRollInItsFrames) {
  set(kStaffRollEnabled, 1);
  set(kFrameStep, 50);
  request(40, 7000);
  call(kRunMovie);
  const std::vector<Call> reads = calls({kCallReadFile});
  std::vector<u32> files;
  for (const Call& c : reads) files.push_back(c.args[0]);
  EXPECT_EQ(files, (std::vector<u32>{169, 171, 172}));
  const std::vector<Call> polls = calls({kCallMoviePoll});
  EXPECT_GE(polls.back().args[0], 6950u);
  EXPECT_EQ(word(kStaffRollDrawing), 0u);
  EXPECT_EQ(word(kLoadRestart), 1u);
  const std::vector<Call> wide = calls({kCallDefDrawEnv});
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[0].args[2], 640u);
  EXPECT_EQ(wide[2].args[2], 320u);
  // Each of the roll's frames steps the movie five times.
  std::vector<u32> order;
  for (const Call& c : after(kCallClearImage)) {  // from the roll's start
    if (c.tag == kCallSwitchBlock || c.tag == kCallMoviePoll) order.push_back(c.tag);
    if (c.tag == kCallDefDrawEnv && c.args[2] == 320) break;  // to its end
  }
  std::vector<u32> between;
  for (u32 k = 0, polls_since = 0, seen = 0; k < order.size(); ++k) {
    if (order[k] == kCallSwitchBlock) {
      if (seen++ > 0) between.push_back(polls_since);
      polls_since = 0;
    } else {
      polls_since += 1;
    }
  }
  ASSERT_GE(between.size(), 10u);
  EXPECT_EQ(between, std::vector<u32>(between.size(), 5u));
}

}  // namespace
}  // namespace field_movies_test
