// The stream ring's consumers: chunks and movie frames in sequence order, their release, the
// movie stream's frame drop, and host-file mode's first check.
#include "stream_fixture.h"

namespace cd_test {
namespace {

constexpr u32 kHeaderOut = 0x80003000;
constexpr u32 kPayloadOut = 0x80003004;
constexpr u32 kUntouched = 0xEEEEEEEE;

constexpr u32 kStRing = 0x80060000;

class StreamFrames : public StreamSuite {
 protected:
  StreamFrames() {
    ring = create_ring(8);
    run_on(ring);
  }

  // Complete slots from `first` on, with consecutive sequence numbers from `sequence`.
  void complete(u32 first, u32 n, u32 sequence) {
    for (u32 k = 0; k < n; k++) set_slot(ring, first + k, {3, sequence + k, 0, 0});
  }
  void frame_header(u32 i, u32 sectors) {
    set_half(buffer(ring, i) + 6, static_cast<u16>(sectors));
  }
  u32 next_frame() {
    set(kHeaderOut, kUntouched);
    set(kPayloadOut, kUntouched);
    return run(kGetNextMovieFrame, kPayloadOut, kHeaderOut);
  }

  using u16 = std::uint16_t;
  u32 ring = 0;
};

TEST_F(StreamFrames, ChunksAreTakenInSequenceOrderOnly) {
  set_slot(ring, 1, {3, 5, 0, 0});
  set_slot(ring, 3, {3, 4, 0, 0});
  set_slot(ring, 0, {3, 9, 0, 0});  // never the expected number
  set_slot(ring, 5, {1, 6, 0, 0});  // stored, not complete
  set_half(kStreamNextChunkSequence, 4);
  EXPECT_EQ(run(kGetNextChunk), buffer(ring, 3));
  EXPECT_EQ(run(kGetNextChunk), buffer(ring, 1));
  for (int wait = 0; wait < 3; wait++) EXPECT_EQ(run(kGetNextChunk), 0u);
  EXPECT_EQ(half(kStreamNextChunkSequence), 6u);
  EXPECT_EQ(slot(ring, 3).state, 3u);  // taking leaves the slot complete
  run(kSelectRing, 0);
  EXPECT_EQ(run(kGetNextChunk), 0u);
}

struct FrameCase {
  const char* name;
  u32 first;     // the frame's first slot
  u32 sectors;   // in its header
  u32 complete;  // slots complete from the first on
  u32 result;
  u32 advance;  // of the next chunk sequence
};

TEST_F(StreamFrames, AFrameIsReportedWhenItsSlotsAreCompleteAndInsideTheRing) {
  const FrameCase cases[] = {
      {"whole", 1, 3, 3, 0, 3},
      {"a slot still missing", 1, 3, 2, 1, 0},
      {"would need slot 8", 6, 3, 2, 1, 0},
      {"ends at the last slot", 5, 3, 3, 0, 3},
      {"no sectors", 2, 0, 1, 0, 0},
  };
  for (const FrameCase& c : cases) {
    run(kResetRing);
    set_half(kStreamNextChunkSequence, 10);
    complete(c.first, c.complete, 10);
    set_slot(ring, 8, {3, 0, 0, 0});  // the spare bytes past the table look complete
    frame_header(c.first, c.sectors);
    for (u32 call = 0; call < 2; call++) {
      EXPECT_EQ(next_frame(), c.result) << c.name;
      // Both addresses are written once the first slot is found, whole or not.
      EXPECT_EQ(word(kHeaderOut), buffer(ring, c.first)) << c.name;
      EXPECT_EQ(word(kPayloadOut), buffer(ring, c.first) + 32 * c.sectors) << c.name;
      if (c.advance != 0) break;
    }
    EXPECT_EQ(half(kStreamNextChunkSequence), 10 + c.advance) << c.name;
  }
}

TEST_F(StreamFrames, WithoutAFrameNothingButTheHeaderAddressIsWritten) {
  EXPECT_EQ(next_frame(), 1u);
  EXPECT_EQ(word(kHeaderOut), 0u);
  EXPECT_EQ(word(kPayloadOut), kUntouched);
  run(kSelectRing, 0);
  EXPECT_EQ(next_frame(), 1u);
  EXPECT_EQ(word(kHeaderOut), kUntouched);
}

TEST_F(StreamFrames, ReleasingAFrameFreesItsSlotsAndMergesItsRun) {
  complete(1, 3, 0);
  set_slot(ring, 1, {3, 0, 3, 0});
  set_slot(ring, 4, {0, 0, 4, 0});
  frame_header(1, 3);
  run(kReleaseMovieFrame, buffer(ring, 1));
  for (u32 i = 1; i <= 3; i++) EXPECT_EQ(slot(ring, i).state, 0u) << i;
  EXPECT_EQ(slot(ring, 1).length, 7u);
  // A frame of no sectors only merges the free run at its slot.
  set_slot(ring, 6, {3, 7, 1, 0});
  set_slot(ring, 7, {0, 0, 1, 0});
  frame_header(6, 0);
  run(kReleaseMovieFrame, buffer(ring, 6));
  EXPECT_EQ(slot(ring, 6), (Slot{3, 7, 2, 0}));
  run(kReleaseMovieFrame, 0);
  run(kSelectRing, 0);
  run(kReleaseMovieFrame, buffer(ring, 6) + 32);
  EXPECT_EQ(slot(ring, 6), (Slot{3, 7, 2, 0}));
}

TEST_F(StreamFrames, DroppingTheFrameClearsTheHeadersItGathered) {
  const auto header = [](u32 k) { return kStRing + 32 * k; };
  for (u32 k = 0; k < 6; k++) set(header(k), 0x04000160 + k);
  set(kStRingHeaders, kStRing);
  set(kStCurrentHeader, header(5));
  set(kStCurrentFrame, 7);
  set(kStSectorCount, 2);
  set(kStFrameFirstSlot, 1);
  set(kStWriteIndex, 4);
  run(kDropFrame);
  EXPECT_EQ(word(kStCurrentFrame), 0u);
  EXPECT_EQ(half(kStSectorCount), 0u);
  EXPECT_EQ(word(kStWriteIndex), 1u);
  const std::vector<u32> after{0x04000160, 0, 0, 0, 0x04000164, 0x04000000};
  for (u32 k = 0; k < 6; k++) EXPECT_EQ(word(header(k)), after[k]) << k;
  // At the frame's start only the counters and the current header's magic change.
  for (u32 k = 0; k < 6; k++) set(header(k), 0x04000160 + k);
  set(kStCurrentFrame, 7);
  set(kStCurrentHeader, header(2));
  set(kStFrameFirstSlot, 3);
  set(kStWriteIndex, 3);
  run(kDropFrame);
  EXPECT_EQ(word(kStWriteIndex), 3u);
  EXPECT_EQ(word(kStCurrentFrame), 0u);
  for (u32 k = 0; k < 6; k++) {
    EXPECT_EQ(word(header(k)), k == 2 ? 0x04000000u : 0x04000160u + k) << k;
  }
}

TEST_F(StreamFrames, InHostFileModeWithoutAnOpenFileTheGettersEndAtTheirFirstCheck) {
  set(kPcFileNames, 0x80040000);
  complete(0, 1, 0);
  frame_header(0, 1);
  EXPECT_EQ(run(kGetNextChunk), 0u);
  EXPECT_EQ(half(kStreamNextChunkSequence), 0u);
  EXPECT_EQ(next_frame(), 0u);  // straight to the frame search
  EXPECT_EQ(word(kHeaderOut), buffer(ring, 0));
  EXPECT_EQ(imports.count("debug_break"), 0u);
}

}  // namespace
}  // namespace cd_test
