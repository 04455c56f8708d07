// The player's life cycle: its buffers and ring, the start's read modes and display areas, the
// stream's (re)positioning with refused commands repeated, stop and close, and host-file mode.
#include "movie_fixture.h"

namespace movie_test {
namespace {

// Drives the player from open to close through the module's entries, then compares the cells it
// wrote in console RAM and the calls its doubles logged. Start and restart take their words from
// kArgs, so these are written before the call. Calls are filtered by tag and compared in order, so
// a tag in the filter that is missing from the expected list shows that the call was not made.
// Open comes before start, and kSplitDisplay and kPcFileNames are set before open, which acts on
// them.
class Player : public MovieModule {};

// Bit 0 of the colour mode selects 24-bit output. Widths count 16-bit units, so it stretches them
// by 3/2: 320 becomes 480 and a slice of 16 becomes 24. Bit 1 leaves the widths alone, and a split
// display makes one slice as wide as the picture.
TEST_F(Player, OpenSizesTheBuffersAndAreasByDepthAndSplit) {
  struct Case {
    u32 height, color, split;
    u32 width, slice_width;
  };
  for (const Case c : {Case{240, 0, 0, 320, 16}, Case{240, 1, 0, 480, 24},
                       Case{224, 1, 1, 480, 480}, Case{224, 2, 1, 320, 320}}) {
    set(kSplitDisplay, c.split);
    set(kHeapNext, kHeapBase);
    clear_log();
    // Bit 2 is passed on top of the mode to show that open does not keep it in kColorMode.
    call(kOpen, c.height, c.color | 4);
    const u32 vlc = 320 * c.height;
    // With 240 rows in 15-bit mode a code buffer takes 76800 bytes and a slice buffer 240 * 16 * 2
    // = 7680.
    const u32 slice = c.height * c.slice_width * 2;
    // The blocks lie end to end in allocation order. The last, the ring, is 32 slots of a 32-byte
    // header and 2016 data bytes: 32 * 2048 = 65536.
    EXPECT_EQ(calls({kHeapAlloc}),
              (std::vector<Call>{logged(kHeapAlloc, {vlc, 0, kHeapBase}),
                                 logged(kHeapAlloc, {vlc, 0, kHeapBase + vlc}),
                                 logged(kHeapAlloc, {slice, 0, kHeapBase + 2 * vlc}),
                                 logged(kHeapAlloc, {slice, 0, kHeapBase + 2 * vlc + slice}),
                                 logged(kHeapAlloc, {65536, 0, kHeapBase + 2 * vlc + 2 * slice})}))
        << c.height << c.color << c.split;
    EXPECT_EQ(word(kColorMode), c.color);
    EXPECT_EQ(word(kVlcLimit), 2048u);
    EXPECT_EQ(half(kImageWidth), c.width);
    EXPECT_EQ(half(kImageHeight), c.height);
    for (u32 a = 0; a < 2; a++) {
      EXPECT_EQ(halves(kDisplay + 8 * a, 4),
                (std::vector<u16>{0, 0, static_cast<u16>(c.width), static_cast<u16>(c.height)}));
      EXPECT_EQ(halves(kSlice + 8 * a, 4), (std::vector<u16>{0, 0, static_cast<u16>(c.slice_width),
                                                             static_cast<u16>(c.height)}));
    }
    EXPECT_EQ(byte(kPlayerState), 1);
    EXPECT_EQ(word(kSectorRing), kHeapBase + 2 * vlc + 2 * slice);
    EXPECT_EQ(word(kSectorRingSize), 32u);
    EXPECT_EQ(calls({kDecReset}).size(), 1u);
  }
}

// The ring is allocated last, so starting the heap two code buffers and two slice buffers below
// 0x801A0000 lands it on the headers dirtied here. Their low half, 2, is the ready mark, so an
// uncleared slot would pass for a frame.
TEST_F(Player, OpenClearsEveryRingSlot) {
  for (u32 slot = 0; slot < 32; slot++) set(0x801A0000 + 32 * slot, 0xFFFF0002);
  set(kHeapNext, 0x801A0000 - 2 * 76800 - 2 * 7680);
  call(kOpen, 240, 0);
  ASSERT_EQ(word(kSectorRing), 0x801A0000u);
  for (u32 slot = 0; slot < 32; slot++) EXPECT_EQ(word(0x801A0000 + 32 * slot), 0u) << slot;
}

// No open has run, so the state is still 0. The 77 differs from the end frame of 100 in the
// arguments, which makes a stray write visible.
TEST_F(Player, StartOnAPlayerNotReadyChangesNothing) {
  set_args({3, 0, 1, 100, 1, 1, 0, 0, 0, 0, 240, -1, 0});
  set(kEndFrame, 77);
  call(kStart);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(word(kEndFrame), 77u);
  EXPECT_EQ(byte(kPlayerState), 0);
}

// Left edges are given in pixels and stored in 16-bit units, so 20 becomes 30 and 40 becomes 60.
// Rows are not scaled.
TEST_F(Player, A24BitStartPlacesTheAreasInHalfwordUnits) {
  open_and_start(240, 1, {3, 0, 1, 100, 1, 0, 0, 20, 0, 40, 240, -1, 0});
  EXPECT_EQ(shalf(kDisplay), 30);
  EXPECT_EQ(shalf(kDisplay + 8), 60);
  EXPECT_EQ(shalf(kDisplay + 2), 0);
  EXPECT_EQ(shalf(kDisplay + 10), 240);
  EXPECT_EQ(half(kSliceWidth), 24);
  EXPECT_EQ(word(kStream24), 1u);
  EXPECT_EQ(sword(kShownFrame), -1);
  EXPECT_EQ(byte(kMdecIdle), 1);
  EXPECT_EQ(byte(kFrameWaiting), 1);
  EXPECT_EQ(word(kStreamStartPending), 1u);
  EXPECT_EQ(sword(kStreamEndFrame), -1);
}

// Flag bit 0 adds 0x48 to the mode and sends the filter; bit 1 takes 0x40 of that away again. The
// read command carries the mode with 0x80 added, so 0x148 is sent as 0x1C8.
TEST_F(Player, TheStartsFlagsChooseTheReadModeAndTheFilter) {
  struct Case {
    std::int32_t flags;
    u32 mode, read;
    bool filter;
  };
  for (const Case c :
       {Case{0, 0x100, 0x180, false}, Case{1, 0x148, 0x1C8, true}, Case{3, 0x108, 0x188, true}}) {
    call(kOpen, 240, 0);
    set_args({3, 10, 1, 100, 1, c.flags, 0, 0, 0, 0, 240, -1, 0});
    clear_log();
    call(kStart);
    EXPECT_EQ(word(kCdMode), c.mode) << c.flags;
    std::vector<Call> drive;
    if (c.filter) drive.push_back(logged(kControl, {kSetfilter, 0x0101}));
    // The file sector double returns 5000 + 3 for file 3, and the start sector 10 makes it 5013.
    drive.push_back(logged(kControl, {kSetloc, 5013}));
    drive.push_back(logged(kRead2, {c.read}));
    EXPECT_EQ(calls({kControl, kRead2}), drive) << c.flags;
    EXPECT_EQ(calls({kDecOutCallback}), (std::vector<Call>{logged(kDecOutCallback, {kSliceCode})}));
  }
}

// Two refusals make the filter go out three times. With one seek and one read that is five calls,
// and the seek must not go out before the filter is taken.
TEST_F(Player, RefusedDriveCommandsAreRepeatedUntilTaken) {
  call(kOpen, 240, 0);
  set_args({3, 10, 1, 100, 1, 1, 0, 0, 0, 0, 240, -1, 0});
  set(kRefusals, 2);
  call(kStart);
  const std::vector<Call> drive = calls({kControl, kRead2});
  ASSERT_EQ(drive.size(), 5u);
  EXPECT_EQ(drive[0], logged(kControl, {kSetfilter, 0x0101}));
  EXPECT_EQ(drive[2], logged(kControl, {kSetfilter, 0x0101}));
  EXPECT_EQ(drive[3], logged(kControl, {kSetloc, 5013}));
  clear_log();
  set(kRefusals, 3);
  call(kStop);
  // Three refused pauses and the one that is taken.
  EXPECT_EQ(calls({kControl}).size(), 4u);
}

// The start saved directory 24, 1. Restart selects it for the seek and read, then puts back the
// caller's 4, 0. The fifth argument points at a disc position, which is used as it stands, so no
// file sector is looked up.
TEST_F(Player, RestartSilencesTheCdAudioAndResumesFromAPositionInTheSavedDirectory) {
  set(kSelectedGroup, 24);
  set(kSelectedIndex, 1);
  open_and_start(240, 0, {3, 10, 1, 100, 1, 0, 0, 0, 0, 0, 240, -1, 0});
  set(kSelectedGroup, 4);
  set(kSelectedIndex, 0);
  set(0x80000E00, 0x00331201);
  set_args({3, 10, 1, 0x100, static_cast<std::int32_t>(0x80000E00)});
  call(kRestart);
  EXPECT_EQ(
      calls({kSoundCdVolume, kStopRead, kSyncReads, kSelectDir, kControl, kRead2, kFileSector}),
      (std::vector<Call>{logged(kSoundCdVolume, {0, 0}), logged(kStopRead), logged(kSyncReads),
                         logged(kSelectDir, {24, 1}), logged(kControl, {kSetloc, 0x00331201}),
                         logged(kRead2, {0x180}), logged(kSelectDir, {4, 0})}));
  EXPECT_EQ(word(kFadeInPending), 1u);
  EXPECT_EQ(word(kFadeOutPending), 1u);
}

// The callback cells and the critical section flag are made non-zero first, so that the zeros
// afterwards can come only from the stop.
TEST_F(Player, StopPausesTheDriveAndRemovesTheStreamsCallbacks) {
  open_and_start(240, 0, {3, 10, 1, 100, 1, 0, 0, 0, 0, 0, 240, -1, 0});
  set(kCdDataCallbackCell, 0x801D5A04);
  set(kCdReadyCallbackCell, 0x801D5900);
  set_byte(kCriticalSection, 1);
  call(kStop);
  EXPECT_EQ(calls({kSoundCdVolume, kStopRead, kDecOutCallback, kDecReset, kControl, kSetMode,
                   kSyncReads}),
            (std::vector<Call>{logged(kSoundCdVolume, {0, 0}), logged(kStopRead),
                               logged(kDecOutCallback, {0}), logged(kDecReset),
                               logged(kControl, {kPause}), logged(kSetMode, {0xA0}),
                               logged(kSyncReads)}));
  EXPECT_EQ(word(kCdDataCallbackCell), 0u);
  EXPECT_EQ(word(kCdReadyCallbackCell), 0u);
  EXPECT_EQ(byte(kCriticalSection), 0);
  // The state is a signed byte, so stopped reads as 255 without the cast.
  EXPECT_EQ(static_cast<std::int8_t>(byte(kPlayerState)), -1);
}

TEST_F(Player, CloseFreesTheFiveBlocksInOrderAndLeavesThePlayerStopped) {
  open_and_start(240, 0, {3, 10, 1, 100, 1, 0, 0, 0, 0, 0, 240, -1, 0});
  // The addresses are taken before the close, so the expected list does not depend on what it
  // leaves in these cells.
  const u32 blocks[5] = {word(kVlcBuffers), word(kVlcBuffers + 4), word(kSliceBuffers),
                         word(kSliceBuffers + 4), word(kRingBuffer)};
  call(kClose);
  std::vector<Call> frees;
  for (const u32 b : blocks) frees.push_back(logged(kHeapFree, {b}));
  EXPECT_EQ(calls({kHeapFree}), frees);
  EXPECT_EQ(static_cast<std::int8_t>(byte(kPlayerState)), -1);
}

// In host-file mode the mode carries 0x200 in place of 0x100, and the drive gets no commands,
// neither at the start nor at the stop. Without flag bit 0 the channel asked for is ignored and 1
// is used: 5 in the arguments gives 1 in the second case.
TEST_F(Player, HostFileModeStreamsThroughTheStreamRing) {
  set(kPcFileNames, 0x80040000);
  call(kOpen, 240, 0);
  EXPECT_EQ(calls({kCreateRing}), (std::vector<Call>{logged(kCreateRing, {32, 0})}));
  EXPECT_EQ(byte(kHostStream), 1);
  EXPECT_EQ(byte(kPlayerState), 1);
  struct Case {
    std::int32_t flags;
    u32 mode, channel;
  };
  for (const Case c : {Case{1, 0x248, 5}, Case{0, 0x200, 1}}) {
    set_args({3, 10, 1, 100, 5, c.flags, 0, 0, 0, 0, 240, -1, 0});
    clear_log();
    call(kStart);
    EXPECT_EQ(word(kCdMode), c.mode);
    EXPECT_EQ(half(kXaChannel), c.channel);
    EXPECT_EQ(calls({kResetRing, kControl, kReadFile, kPcLseek}),
              (std::vector<Call>{logged(kResetRing),
                                 logged(kReadFile, {3, word(kRingBuffer), c.channel, c.mode}),
                                 logged(kPcLseek)}));
  }
  clear_log();
  call(kStop);
  EXPECT_EQ(calls({kResetRing, kControl, kSyncReads}),
            (std::vector<Call>{logged(kResetRing), logged(kSyncReads)}));
}

}  // namespace
}  // namespace movie_test
