// The frame pump and the CD data callback: fades, the end of a movie and its loop, frames taken
// from the sector ring with its wrap mark, gaps counted, frames handed to the movie decoder and
// their slots given back, the stall recovery and host-file mode.
#include "movie_fixture.h"

namespace movie_test {
namespace {

namespace kit = qel_testkit::movie;

// Runs the frame pump one poll at a time over a sector ring that the tests fill by hand, in place
// of the stream intake. A poll can stop or loop the movie, ask for a fade, take a ready frame from
// the ring, go on decoding its codes or hand a decoded frame to the movie decoder. These steps
// share cells: kFrameWaiting is 1 while the pump wants a frame, kVlcPending is 1 while one is
// partly decoded, and kStallCount grows on polls that find the ring empty. The data callback is
// the other side, marking frames ready.
constexpr u16 kStatusWrap = 1;
// A frame's first slot is marked ready and its further slots held. Taking the frame puts the first
// slot in use, and 0 is a free slot.
constexpr u16 kStatusReady = 2;
constexpr u16 kStatusHeld = 3;
constexpr u16 kStatusInUse = 4;

class Pump : public MovieModule {
 protected:
  // One test also calls this by hand to begin each of its cases from a newly started player.
  void SetUp() override {
    MovieModule::SetUp();
    // File 3, sector 10, frames 1 to 100, channel 1, no XA, play once, areas at rows 0 and 240.
    open_and_start(240, 0, {3, 10, 1, 100, 1, 0, 0, 0, 0, 0, 240, -1, kRecordingRoutine});
  }

  // The 32 headers of 32 bytes fill the first 1024 bytes of the ring.
  u32 header(u32 slot) { return word(kSectorRing) + 32 * slot; }
  // Data areas adjoin, so a frame over several slots is one unbroken run of bytes. Slot 3 begins
  // at 1024 + 3 * 2016 = 7072.
  u32 data(u32 slot) { return word(kSectorRing) + 1024 + 2016 * slot; }

  // A complete frame in the ring from `slot` on, as the stream intake leaves it.
  void put_frame(u32 slot, u32 frame, const Bytes& bytes, u16 width = 320, u16 height = 240) {
    // Rounds up: 2016 bytes take one slot and 2017 take two. An empty stream still gets one, so
    // that there is a ready header to find. The frame is not wrapped, so it must fit between its
    // first slot and slot 31.
    const u16 sectors = static_cast<u16>(std::max<std::size_t>((bytes.size() + 2015) / 2016, 1));
    for (u16 s = 0; s < sectors; s++) {
      const u32 h = header(slot + s);
      set_half(h, s == 0 ? kStatusReady : kStatusHeld);
      set_half(h + 4, s);
      set_half(h + 6, sectors);
      set(h + 8, frame);
      set_half(h + 16, width);
      set_half(h + 18, height);
    }
    set_bytes(data(slot), bytes);
  }

  Bytes small_frame(u32 seed) {
    return kit::encode(kit::test_picture(320, 240, seed), 2, 8).bitstream;
  }

  std::vector<Call> volumes() { return calls({kSoundCdVolume}); }
};

// The stop does not end the poll: the ring is still looked at once, which counts a stall. On the
// next poll the player is stopped and the count stays at 1.
TEST_F(Pump, APlayOnceMovieAtItsEndFrameStopsInThatPollAndStillRunsTheGate) {
  set(kShownFrame, 100);
  call(kPoll, 1);
  EXPECT_EQ(static_cast<std::int8_t>(byte(kPlayerState)), -1);
  // The gate found the ring empty.
  EXPECT_EQ(word(kStallCount), 1u);
  // The start's own commands are no longer in the log here, so the pause stands alone.
  EXPECT_EQ(calls({kControl}), (std::vector<Call>{logged(kControl, {kPause})}));
  call(kPoll, 1);
  EXPECT_EQ(word(kStallCount), 1u);
}

TEST_F(Pump, ALoopingMovieStartsOverAtItsEndFrame) {
  // State 2 is a movie that loops; the set-up's start asked for a single play.
  set_byte(kPlayerState, 2);
  set_byte(kRestarted, 1);
  set(kShownFrame, 100);
  call(kPoll, 1);
  EXPECT_EQ(byte(kPlayerState), 2);
  EXPECT_EQ(sword(kShownFrame), -1);
  EXPECT_EQ(byte(kRestarted), 0);
  EXPECT_EQ(calls({kControl, kRead2}),
            (std::vector<Call>{logged(kControl, {kSetloc, 5003 + 10}), logged(kRead2, {0x180})}));
}

// The end frame is 100, so the fade-out is due at 97. At 96 the fade-in is still pending and is
// the one call logged. The two polls at 97 show that the fade-out is not repeated.
TEST_F(Pump, TheFadeOutComesOnceThreeFramesBeforeTheEnd) {
  set(kShownFrame, 96);
  call(kPoll, 1);
  EXPECT_EQ(volumes(), (std::vector<Call>{logged(kSoundCdVolume, {0x7FFF, 40})}));
  clear_log();
  set(kShownFrame, 97);
  call(kPoll, 2);
  EXPECT_EQ(volumes(), (std::vector<Call>{logged(kSoundCdVolume, {0, 40})}));
}

TEST_F(Pump, TheFadeInComesAtTheFirstPollPastTheFirstFrame) {
  set(kShownFrame, 1);
  call(kPoll, 1);
  EXPECT_TRUE(volumes().empty());
  set(kShownFrame, 2);
  call(kPoll, 2);
  EXPECT_EQ(volumes(), (std::vector<Call>{logged(kSoundCdVolume, {0x7FFF, 40})}));
  EXPECT_EQ(word(kFadeInPending), 0u);
}

// The mark costs no poll: the same one frees slot 5, goes to slot 0 and takes the frame there.
TEST_F(Pump, AWrapMarkSendsTheReaderBackToSlotZero) {
  set(kReadSlot, 5);
  set_half(header(5), kStatusWrap);
  put_frame(0, 1, small_frame(1));
  call(kPoll, 1);
  EXPECT_EQ(half(header(5)), 0);
  EXPECT_EQ(word(kFrameBitstream), data(0));
  // Despite its name this cell holds the address of the slot's header; the data address is in
  // kFrameBitstream.
  EXPECT_EQ(word(kDecodedBitstream), header(0));
  EXPECT_EQ(word(kRingFrame), 1u);
  EXPECT_EQ(word(kStallCount), 0u);
}

// Going from frame 10 to 12 skips 12 - 10 - 1 = 1, and 11 skips none. The waiting and pending
// cells are reset because the first case leaves a frame already taken, and the pump would not take
// another.
TEST_F(Pump, GapsInTheFrameNumbersAreCounted) {
  struct Case {
    u32 next;
    u32 skipped;
  };
  for (const Case c : {Case{12, 1}, Case{11, 0}}) {
    set(kSkippedFrames, 0);
    set(kRingFrame, 10);
    set(kReadSlot, 0);
    set_byte(kFrameWaiting, 1);
    set(kVlcPending, 0);
    put_frame(0, c.next, small_frame(2));
    call(kPoll, 1);
    EXPECT_EQ(word(kSkippedFrames), c.skipped) << c.next;
    EXPECT_EQ(word(kPreviousFrame), 10u);
  }
}

TEST_F(Pump, AFrameIsDecodedOverPollsThenItsSlotsAreFreedAndItGoesToTheDecoder) {
  const kit::Frame frame = kit::encode(kit::test_picture(320, 240, 4), 3, 2);
  put_frame(0, 1, frame.bitstream);
  const u16 sectors = half(header(0) + 6);
  ASSERT_GT(sectors, 1);
  call(kPoll, 1);
  EXPECT_EQ(word(kVlcPending), 1u);
  EXPECT_EQ(half(header(0)), kStatusInUse);
  EXPECT_EQ(half(kFrameWidth), 320);
  // Once a frame is taken, the area's third and fourth halves hold its right and bottom edges, not
  // its size. The second area starts at row 240, so its bottom is 480.
  EXPECT_EQ(shalf(kDisplay + 4), 320);
  EXPECT_EQ(shalf(kDisplay + 8 + 6), 480);
  u32 polls = 1;
  // The bound turns a decode that never finishes into a failure instead of a hang.
  while (word(kVlcPending) != 0 && polls < 50) {
    call(kPoll, 1);
    polls++;
  }
  EXPECT_GT(polls, 1u);
  for (u32 s = 0; s < sectors; s++) EXPECT_EQ(half(header(s)), 0) << s;
  EXPECT_EQ(word(kReadSlot), sectors);
  EXPECT_EQ(byte(kFrameWaiting), 0);
  EXPECT_EQ(halves(word(kVlcBuffers), frame.codes.size()), frame.codes);
  ASSERT_EQ(imports.count("mdec_in"), 0u);
  // The next poll hands it to the movie decoder with the 15-bit depth bit set.
  call(kPoll, 1);
  const u32 buffer = word(kVlcBuffers);
  ASSERT_EQ(imports.count("mdec_in"), 1u);
  EXPECT_EQ(imports.calls().back().args, (std::vector<u32>{buffer, frame.codes[0]}));
  // The first two codes form the command word. In 15-bit output bit 27 is set, and bit 25 is clear
  // because bit 1 of the colour mode is.
  EXPECT_EQ(word(buffer), (frame.codes[0] | frame.codes[1] << 16 | 1u << 27) & ~(1u << 25));
  EXPECT_EQ(calls({kMdecInSync, kDecOut}),
            (std::vector<Call>{logged(kMdecInSync),
                               logged(kDecOut, {word(kSliceBuffers), 16 * 240 / 2})}));
  EXPECT_EQ(byte(kMdecIdle), 0);
  EXPECT_EQ(word(kLoadedFrame), 1u);
  EXPECT_EQ(word(kDecodeDisplay), 1u);
  EXPECT_EQ(word(kVlcIndex), 1u);
  // The pump wants a frame again although the decoder is still busy. The next one goes to the
  // other code buffer and display area, whose indexes have just become 1.
  EXPECT_EQ(byte(kFrameWaiting), 1);
}

// The decoded codes must end as many blocks as the header's picture holds, or the frame is
// dropped: one block fewer or more in the count and a whole frame would wait or be dropped.
TEST_F(Pump, AFrameWhoseBlocksTheSlicesWouldNotTakeWholeLeavesThePumpWaiting) {
  struct Case {
    u16 width;
    u16 height;
    u8 waiting;
  };
  // A macroblock covers 16 by 16 pixels and has six blocks, so the 320x240 stream ends 20 * 15 * 6
  // = 1800. The other headers call for 1680, 1710 and 1890.
  const Case cases[] = {{320, 240, 0}, {320, 224, 1}, {304, 240, 1}, {336, 240, 1}};
  for (const unsigned seed : {3u, 8u, 13u}) {
    const kit::Frame frame = kit::encode(kit::test_picture(320, 240, seed), 2, 8);
    for (const Case& c : cases) {
      SetUp();
      set(kVlcLimit, 1);
      put_frame(0, 1, frame.bitstream, c.width, c.height);
      call(kPoll, 1);
      // With the limit at 1 the frame is decoded within one poll, so a waiting pump means the
      // frame was dropped and not that it is unfinished.
      ASSERT_EQ(word(kVlcPending), 0u);
      EXPECT_EQ(byte(kFrameWaiting), c.waiting)
          << "seed " << seed << " " << c.width << "x" << c.height;
    }
  }
}

// Colour mode 3 has both bits set: bit 0 for 24-bit output, which clears bit 27 of the command
// word, and bit 1, which sets bit 25. The first poll decodes and the second hands over. A slice is
// 24 * 240 / 2 = 2880 words.
TEST_F(Pump, TwentyFourBitOutputClearsTheDepthBitAndTheMaskBitFollowsTheColourMode) {
  open_and_start(240, 3, {3, 10, 1, 100, 1, 0, 0, 0, 0, 0, 240, -1, kRecordingRoutine});
  const kit::Frame frame = kit::encode(kit::test_picture(320, 240, 5), 2, 30);
  set(kVlcLimit, 1);
  put_frame(0, 1, frame.bitstream);
  call(kPoll, 2);
  const u32 buffer = word(kVlcBuffers);
  EXPECT_EQ(word(buffer), (frame.codes[0] | frame.codes[1] << 16 | 1u << 25) & ~(1u << 27));
  EXPECT_EQ(shalf(kDisplay + 4), 480);
  EXPECT_EQ(calls({kDecOut}),
            (std::vector<Call>{logged(kDecOut, {word(kSliceBuffers), 24 * 240 / 2})}));
}

TEST_F(Pump, AFrameWhoseFirstSlotIsNoLongerInUseFreesNothing) {
  set(kVlcLimit, 1);
  put_frame(3, 1, small_frame(6));
  set(kReadSlot, 3);
  // The streaming side took the slot back while the frame was decoded.
  set(kLog, 0);
  set_half(header(4), kStatusHeld);
  set(kVlcPending, 1);
  set(kFrameBitstream, data(3));
  // Slots are given back only if the first is still marked in use. Here it is ready, so slot 4
  // keeps its mark and the reader stays at 3.
  set_half(header(3), kStatusReady);
  call(kPoll, 1);
  EXPECT_EQ(half(header(4)), kStatusHeld);
  EXPECT_EQ(word(kReadSlot), 3u);
}

// The limit is passed, not reached: 2160 empty polls only count, and the next one restarts. The
// last completed frame, 5, lies within the movie, so reading resumes one sector after its
// position.
TEST_F(Pump, StallingPollsRestartTheStreamOnTheTwoThousandOneHundredSixtyFirst) {
  set(kShownFrame, 4);
  call(kPoll, 2160);
  EXPECT_EQ(word(kStallCount), 2160u);
  EXPECT_TRUE(calls({kControl}).empty());
  set_bytes(kCompletedPosition, {0x00, 0x02, 0x74, 0x09});
  set(kCompletedFrame, 5);
  call(kPoll, 1);
  EXPECT_EQ(word(kStallCount), 0u);
  EXPECT_EQ(sword(kShownFrame), -1);
  EXPECT_EQ(word(kCdErrorCount), 1u);
  EXPECT_EQ(half(kStreamFrameNumber), 5);
  // The cell holds the new position, lowest byte first: minute 00, second 03, sector 00. The 0x09
  // in the fourth byte of the completed position is not carried over.
  EXPECT_EQ(word(kStatStopOkCount), 0x00000300u);
  EXPECT_EQ(word(kStatStopFailCount), 10u);
  // 00:02:74 plus one sector is 00:03:00.
  EXPECT_EQ(calls({kControl, kRead2}),
            (std::vector<Call>{logged(kControl, {kSetloc, 0x00000300}), logged(kRead2, {0x180})}));
}

// The completed position is used only with a usable frame number. A headerless stream, frame 0 and
// 101 in a movie that ends at 100 each fall back to the start sector, 5013. Presetting the count
// to 2160 makes a single poll enough.
TEST_F(Pump, AStallWithAnUnknownFrameRestartsFromTheMoviesStart) {
  struct Case {
    const char* name;
    u32 headerless;
    u32 frame;
  };
  for (const Case c :
       {Case{"headerless", 1, 5}, Case{"frame 0", 0, 0}, Case{"past the end", 0, 101}}) {
    clear_log();
    set(kStallCount, 2160);
    set(kStreamHeaderless, c.headerless);
    set(kCompletedFrame, c.frame);
    call(kPoll, 1);
    EXPECT_EQ(calls({kControl}), (std::vector<Call>{logged(kControl, {kSetloc, 5013})})) << c.name;
  }
}

// The finished frame begins at slot 2 and the next will begin at the write slot, 6. Its number and
// disc position are copied from the header, where the stall recovery later finds them.
TEST_F(Pump, TheDataCallbackMarksTheFrameReadyAndMovesTheFrameSlotOn) {
  set(kFrameSlot, 2);
  set(kWriteSlot, 6);
  set(kTransferBusy, 1);
  set(header(2) + 8, 33);
  set(header(2) + 28, 0x00140302);
  call(kDataReady);
  EXPECT_EQ(half(header(2)), kStatusReady);
  EXPECT_EQ(word(kCompletedPosition), 0x00140302u);
  EXPECT_EQ(word(kCompletedFrame), 33u);
  EXPECT_EQ(word(kFrameSlot), 6u);
  EXPECT_EQ(word(kTransferBusy), 0u);
  EXPECT_TRUE(calls({kReadyCallback}).empty());
  set(kFrameReadyCallback, kRecordingRoutine + 8);
  // This second call works on slot 6, as the first moved the frame slot on.
  call(kDataReady);
  EXPECT_EQ(calls({kReadyCallback}),
            (std::vector<Call>{logged(kReadyCallback, {kRecordingRoutine + 8})}));
}

// The end frame is noticed as it is taken from the ring, not when it is shown. The read stops at
// once, yet the frame is still decoded and its ring entry released, all in one poll.
TEST_F(Pump, InHostFileModeAFrameAtTheEndFrameStopsTheReadButIsDecoded) {
  set(kPcFileNames, 0x80040000);
  open_and_start(240, 0, {3, 10, 1, 100, 1, 1, 0, 0, 0, 0, 240, -1, kRecordingRoutine});
  const Bytes bytes = small_frame(8);
  set_bytes(0x80180000, bytes);
  set(0x80178000 + 8, 100);
  set_half(0x80178000 + 16, 320);
  set_half(0x80178000 + 18, 240);
  set(kHostFrameData, 0x80180000);
  set(kHostFrameHeader, 0x80178000);
  set(kVlcLimit, 1);
  call(kPoll, 1);
  EXPECT_EQ(calls({kNextFrame, kStopRead, kReleaseFrame}),
            (std::vector<Call>{logged(kNextFrame), logged(kStopRead),
                               logged(kReleaseFrame, {0x80178000})}));
  EXPECT_EQ(word(kRingFrame), 100u);
  EXPECT_EQ(byte(kFrameWaiting), 0);
  // The stall counter is the disc's only.
  call(kPoll, 3000);
  // 3000 polls would have passed the limit of 2160 had they been counted.
  EXPECT_EQ(word(kStallCount), 0u);
}

}  // namespace
}  // namespace movie_test
