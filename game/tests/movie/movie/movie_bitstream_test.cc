// The bitstream decoder against the kit's encoder: the run-level codes it writes, for both
// versions and both budgets, the frame's end, predicted DC values, escapes, and where a call
// stops and the next one goes on.
#include <random>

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
  EXPECT_TRUE(output(written) ==
              std::vector<u16>(frame.codes.begin(), frame.codes.begin() + written));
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

// Random bits after a frame header, into buffers of several sizes and places (mirrors, and one
// across a 2 MiB fold), from poll counts that make the poll point yield within the frame,
// against what the decoder wrote when the corpus was kept: all of RAM, its kept state included,
// the calls the frame took and the poll count after.
TEST_F(Bitstream, RandomBitsDecodeAsTheKeptCorpus) {
  struct Case {
    u32 seed;
    u16 version;
    u32 limit;
    u16 height;
    u32 output;
    u32 polls;  // the poll count before: the poll point yields on the block after 0xFFFF
    std::uint64_t digest;
  };
  const Case cases[] = {
      {1, 2, 1, 240, 0x80140000, 0, 0x5FE6A359EAFB0915},
      {2, 3, 1, 240, 0x80140000, 0xFFF0, 0xB97D4579E9C5836D},
      {3, 2, 64, 240, 0x00140000, 0xFFFF, 0x845A26749B9279E0},
      {4, 3, 64, 240, 0xA0150000, 0xFFFE, 0xDE09DC04C1C4A393},
      {5, 3, 2048, 2, 0x80140000, 0, 0xAC90190EFF670C46},
      {6, 2, 2048, 8, 0x801FFC00, 0xFFFA, 0x2DB0B9D97F807C3A},
      {7, 3, 1, 8, 0x801FFC00, 0xFFFF, 0xDB996F05A55ED9D0},
      {8, 3, 2048, 240, 0x80140000, 0x12345, 0x223660C76B770CBA},
  };
  for (const Case& c : cases) {
    std::mt19937 random(c.seed);
    Bytes stream(0x10000);
    for (u8& b : stream) b = static_cast<u8>(random());
    stream[4] = static_cast<u8>(c.seed);  // the quantiser scale
    stream[5] = 0;
    stream[6] = static_cast<u8>(c.version);
    stream[7] = 0;
    set_half(kImageHeight, c.height);
    set(kVlcBuffers, c.output);
    set(kVlcLimit, c.limit);
    set(cells::kPollCount, c.polls);
    set_bytes(kBitstream, stream);
    call(kBitstreamStart, kBitstream, c.output);
    std::uint64_t calls = 1;
    while (word(kVlcPending) != 0 && calls < 2000) {
      call(kBitstreamResume);
      calls++;
    }
    // FNV-1a over RAM, then the calls and the poll count.
    std::uint64_t digest = 0xCBF29CE484222325;
    const u8* ram = module.memory().base() + 0x80000000u;
    for (std::size_t i = 0; i < 0x200000; i++) digest = (digest ^ ram[i]) * 0x100000001B3;
    digest = (digest ^ calls) * 0x100000001B3;
    digest = (digest ^ word(cells::kPollCount)) * 0x100000001B3;
    EXPECT_EQ(digest, c.digest) << "seed " << c.seed << " calls " << calls;
  }
}

}  // namespace
}  // namespace movie_test
