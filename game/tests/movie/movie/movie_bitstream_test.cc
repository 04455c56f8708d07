// The bitstream decoder against the kit's encoder: the run-level codes it writes, for both
// versions and both budgets, the frame's end, predicted DC values, escapes, and where a call
// stops and the next one goes on.
#include "movie/global_addresses.h"
#include "movie_fixture.h"

namespace movie_test {
namespace {

namespace kit = qel_testkit::movie;

constexpr u32 kBitstream = 0x80120000;
constexpr u32 kOutput = 0x80140000;
constexpr u32 kOutputBytes = 320 * 240;
constexpr u16 kEnd = 0xFE00;

class Bitstream : public MovieModule {
 protected:
  void SetUp() override {
    MovieModule::SetUp();
    set_half(kImageHeight, 240);
    set(kVlcBuffers, kOutput);
    set(kVlcIndex, 0);
    set(kVlcLimit, 2048);
  }

  // Decodes the frame from kBitstream into kOutput; returns the calls it took.
  u32 decode(const kit::Frame& frame, u32 calls_allowed = 100) {
    set_bytes(kBitstream, frame.bitstream);
    call(kBitstreamStart, kBitstream, kOutput);
    u32 calls = 1;
    while (word(kVlcPending) != 0 && calls < calls_allowed) {
      call(kBitstreamResume);
      calls++;
    }
    return calls;
  }

  std::vector<u16> output(std::size_t count) { return halves(kOutput, count); }
};

kit::Frame picture_frame(u32 version, u32 seed) {
  return kit::encode(kit::test_picture(320, 240, seed), version, 3);
}

TEST_F(Bitstream, WritesExactlyTheEncodersCodesForBothVersionsAndBudgets) {
  struct Case {
    u32 version;
    u32 limit;
  };
  for (const Case c : {Case{2, 2048}, Case{2, 1}, Case{3, 2048}, Case{3, 1}}) {
    const kit::Frame frame = picture_frame(c.version, 7);
    ASSERT_LT(frame.codes.size() * 2, kOutputBytes);
    set(kVlcLimit, c.limit);
    const u32 calls = decode(frame);
    EXPECT_EQ(word(kVlcPending), 0u);
    EXPECT_TRUE(output(frame.codes.size()) == frame.codes)
        << "version " << c.version << " limit " << c.limit;
    if (c.limit == 1) {
      EXPECT_EQ(calls, 1u);
    } else {
      EXPECT_GE(calls, 2u) << "version " << c.version;
    }
  }
}

TEST_F(Bitstream, AFrameWhoseFirstDcIsTheEndCodeIsTheCommandAndSixtyFiveEndCodes) {
  const kit::Frame frame = kit::encode_blocks({}, 2, 1);
  decode(frame);
  EXPECT_EQ(word(kVlcPending), 0u);
  std::vector<u16> expected = {frame.codes[0], frame.codes[1]};
  expected.insert(expected.end(), 65, kEnd);
  EXPECT_EQ(output(67), expected);
  EXPECT_EQ(frame.codes, expected);
}

TEST_F(Bitstream, PredictedDcDifferencesOfThreeBitsAreSignedByTheirFirstBit) {
  // Block 1 from 0 to -4 (bits 011), block 2 from 0 to 5 (bits 101).
  const kit::Block blocks[] = {{-4, {}}, {5, {}}};
  const kit::Frame frame = kit::encode_blocks(blocks, 3, 2);
  decode(frame);
  const std::vector<u16> got = output(6);
  EXPECT_EQ(got[2], 2 << 10 | ((-4 & 0xFF) << 2));
  EXPECT_EQ(got[3], kEnd);
  EXPECT_EQ(got[4], 2 << 10 | 5 << 2);
  EXPECT_EQ(got[5], kEnd);
}

TEST_F(Bitstream, PredictorsStartAtZeroForEveryFrame) {
  // The luma blocks share their predictor within the frame.
  const kit::Block blocks[] = {{10, {}}, {-3, {}}, {20, {}}, {22, {}}, {21, {}}, {-5, {}}};
  const kit::Frame frame = kit::encode_blocks(blocks, 3, 4);
  decode(frame);
  EXPECT_EQ(output(frame.codes.size()), frame.codes);
  // A second frame of the same bits decodes to the same values.
  set_bytes(kOutput, Bytes(frame.codes.size() * 2, 0));
  decode(frame);
  EXPECT_EQ(output(frame.codes.size()), frame.codes);
}

TEST_F(Bitstream, AnEscapeWritesExactlyTheSixteenBitsThatFollowIt) {
  const kit::Block blocks[] = {{3, {{40, 300}, {0, 1}}}};
  const kit::Frame frame = kit::encode_blocks(blocks, 2, 1);
  decode(frame);
  const std::vector<u16> got = output(7);
  EXPECT_EQ(got[2], 1 << 10 | 3);
  EXPECT_EQ(got[3], 40 << 10 | 300);
  EXPECT_EQ(got[4], 1);
  EXPECT_EQ(got[5], kEnd);
  EXPECT_EQ(got[6], kEnd);
}

TEST_F(Bitstream, ALimitBelowTwoDecodesAnyFrameInOneCall) {
  for (const u32 limit : {1u, 0u}) {
    const kit::Frame frame = picture_frame(2, 3);
    set(kVlcLimit, limit);
    set_bytes(kBitstream, frame.bitstream);
    call(kBitstreamStart, kBitstream, kOutput);
    EXPECT_EQ(word(kVlcPending), 0u) << limit;
    EXPECT_EQ(word(game_globals::movie_vlc_budget), 0xFFFFFFu) << limit;
    EXPECT_EQ(output(frame.codes.size()), frame.codes) << limit;
  }
}

TEST_F(Bitstream, ACallStopsAtTheFirstDcAtOrPastItsLimitAndTheNextGoesOnWithThatBlock) {
  const kit::Frame frame = picture_frame(3, 11);
  set_bytes(kBitstream, frame.bitstream);
  call(kBitstreamStart, kBitstream, kOutput);
  ASSERT_EQ(word(kVlcPending), 1u);
  EXPECT_EQ(word(game_globals::movie_vlc_budget), 4096u);
  const u32 next = word(game_globals::movie_vlc_output);
  const u32 dc = next - 2;
  EXPECT_GE(dc, kOutput + 2 * 4096);
  // The DC just written is the first DC past the limit: the one before it lies below.
  const std::size_t at = (dc - kOutput) / 2;
  EXPECT_EQ(half(dc), frame.codes[at]);
  EXPECT_EQ(frame.codes[at - 1], kEnd);
  std::size_t previous_dc = at - 1;
  while (frame.codes[previous_dc - 1] != kEnd) previous_dc--;
  EXPECT_LT(kOutput + 2 * previous_dc, kOutput + 2 * 4096);
  // Nothing past it is written yet; the next call writes that block's AC codes on.
  EXPECT_EQ(half(next), 0);
  call(kBitstreamResume);
  EXPECT_EQ(half(next), frame.codes[at + 1]);
  const std::size_t written = (word(game_globals::movie_vlc_output) - kOutput) / 2;
  EXPECT_GT(written, at + 1);
  EXPECT_TRUE(output(written) == std::vector<u16>(frame.codes.begin(), frame.codes.begin() + written));
}

TEST_F(Bitstream, AStreamOfInvalidCodesStopsAtTheEndOfItsBuffer) {
  // Sixteen zero bits or more are no code; the decoder keeps to its buffer.
  set_bytes(kOutput + kOutputBytes, Bytes(64, 0xAB));
  Bytes zeros(0x8000, 0);
  zeros[3] = 0x38;
  zeros[4] = 1;
  zeros[6] = 2;
  set(kVlcLimit, 1);
  set_bytes(kBitstream, zeros);
  call(kBitstreamStart, kBitstream, kOutput);
  EXPECT_EQ(word(kVlcPending), 0u);
  const u32 end_codes = word(game_globals::movie_vlc_output);
  EXPECT_LE(end_codes + 2 * 65, kOutput + kOutputBytes);
  EXPECT_EQ(halves(end_codes, 65), std::vector<u16>(65, kEnd));
  EXPECT_EQ(byte(kOutput + kOutputBytes), 0xAB);
  EXPECT_EQ(byte(kOutput + kOutputBytes + 63), 0xAB);
}

}  // namespace
}  // namespace movie_test
