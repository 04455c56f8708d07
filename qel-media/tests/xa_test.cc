/*
 * Tests an ADPCM audio decoder from sector to queue: a sector is accepted or handed back, its
 * sound groups become 16-bit samples, and a resampler turns six input pairs into seven queued
 * ones. Expected values come from hand-worked cases, from a second copy of the filter tables and
 * from a plain word-by-word decoder kept here as the reference. Sample history, ring position and
 * countdown carry over from one sector to the next, so the longer tests compare whole decoder
 * states and not just output. The last tests save that state to a blob, load it back and reject
 * damaged blobs.
 */
#include "qel_media/xa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace qel_media::xa {
namespace {

// Bits of the coding byte. Stereo and eight-bit each halve the pairs a sector yields, half rate
// doubles them, and emphasis must leave the result unchanged.
constexpr std::uint8_t kStereo = 0x01;
constexpr std::uint8_t kHalfRate = 0x04;
constexpr std::uint8_t kEightBit = 0x10;
constexpr std::uint8_t kEmphasis = 0x40;
// Both bits are needed for a sector to be decoded; the delivery test shows that either one alone
// gets the sector handed back.
constexpr std::uint8_t kAudioRealTime = kSubmodeAudio | kSubmodeRealTime;

// Packs the four bytes with the file lowest and the coding highest. The coding byte is widened to
// unsigned before its shift by 24, since as a plain int a value of 0x80 or more would run into the
// sign bit.
std::uint32_t subheader(std::uint8_t file, std::uint8_t channel, std::uint8_t submode,
                        std::uint8_t coding) {
  return file | channel << 8 | submode << 16 | static_cast<std::uint32_t>(coding) << 24;
}

// A delivered sector payload of random sound groups with the given parameter bytes' mask.
std::vector<std::uint8_t> random_sector(std::mt19937& rng, std::uint8_t parameter_mask = 0x3F) {
  std::vector<std::uint8_t> data(kDeliveredLength);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  // The eight parameter bytes sit at offsets 4 to 11 of a group. The default mask keeps the shift
  // (low four bits) and the filter number (next two) and clears the top two bits.
  for (std::size_t g = 0; g < kGroups; ++g) {
    for (std::size_t u = 0; u < 8; ++u) data[g * kGroupBytes + 4 + u] &= parameter_mask;
  }
  return data;
}

// One group whose units all share the parameter byte, with sample words filled by `word`.
std::vector<std::uint8_t> group_of(std::uint8_t parameter, std::uint32_t word) {
  // Bytes 0 to 3 and 12 to 15 stay zero. The 28 sample words start at offset 16, low byte first,
  // which fills the group: 16 + 28 * 4 = 128 bytes.
  std::vector<std::uint8_t> group(kGroupBytes);
  for (std::size_t u = 0; u < 8; ++u) group[4 + u] = parameter;
  for (std::size_t k = 0; k < 28; ++k) {
    for (int b = 0; b < 4; ++b) group[16 + 4 * k + b] = static_cast<std::uint8_t>(word >> (8 * b));
  }
  return group;
}

// Each row changes one condition of acceptance. In the mode byte 0x40 turns playback on and 0x08
// adds the filter, which compares the sector's file and channel with the decoder's own, here 1 and
// 2.
TEST(XaDeliver, DecodesOnlyWantedSectors) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::uint32_t subheader;
    std::size_t length;
    bool handed_back;
  };
  const Case cases[] = {
      {"playback off", 0x08, subheader(1, 2, kAudioRealTime, 0), kDeliveredLength, true},
      {"audio without real time", 0x40, subheader(1, 2, kSubmodeAudio, 0), kDeliveredLength, true},
      {"real time without audio", 0x40, subheader(1, 2, kSubmodeRealTime, 0), kDeliveredLength,
       true},
      {"filter, other file", 0x48, subheader(3, 2, kAudioRealTime, 0), kDeliveredLength, true},
      {"filter, other channel", 0x48, subheader(1, 3, kAudioRealTime, 0), kDeliveredLength, true},
      {"filter, same stream", 0x48, subheader(1, 2, kAudioRealTime, 0), kDeliveredLength, false},
      {"no filter, any stream", 0x40, subheader(7, 9, kAudioRealTime | 0x20, 0), kDeliveredLength,
       false},
      {"short payload", 0x40, subheader(1, 2, kAudioRealTime, 0), kSoundBytes - 1, true},
      {"sound groups only", 0x40, subheader(1, 2, kAudioRealTime, 0), kSoundBytes, false},
  };
  std::mt19937 rng(5);
  const auto data = random_sector(rng);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XaAudio xa;
    xa.mode = c.mode;
    xa.file = 1;
    xa.channel = 2;
    // A sector that is handed back must leave no trace, so the whole state is compared with this
    // copy and not just the queue.
    const XaAudio before = xa;
    EXPECT_EQ(xa.deliver(c.subheader, std::span(data).first(c.length)), c.handed_back);
    if (c.handed_back) {
      EXPECT_EQ(xa, before);
    } else {
      EXPECT_FALSE(xa.queue.empty());
    }
  }
}

// Mono four-bit sound gives 18 groups * 8 units * 28 samples = 4032 pairs, and seven out for six
// in makes 4704. Stereo spends two samples on a pair, so 2016 pairs become 2352.
TEST(XaDeliver, OutputPairsPerSector) {
  struct Case {
    std::uint8_t coding;
    std::size_t pairs;
  };
  const Case cases[] = {
      {0, 4704},         {kStereo, 2352},
      {kHalfRate, 9408}, {kHalfRate | kStereo, 4704},
      {kEightBit, 2352}, {kEightBit | kStereo, 1176},
  };
  std::mt19937 rng(6);
  const auto data = random_sector(rng);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coding);
    XaAudio xa;
    xa.mode = kModeXaAdpcm;
    ASSERT_FALSE(xa.deliver(subheader(0, 0, kAudioRealTime, c.coding), data));
    EXPECT_EQ(xa.queue.size(), c.pairs);
    // Each coding pushes a multiple of six pairs (eight-bit stereo, the smallest, pushes 1008), so
    // a sector ends exactly on a burst and the countdown is back at 6.
    EXPECT_EQ(xa.resampler.countdown, 6);
  }
}

// A sample is its nibble or byte moved to the top of 16 bits, shifted down by the parameter's low
// four bits, plus a prediction from the two samples before it. With parameter 0x0C the nibble 8
// becomes -32768, and -32768 >> 12 = -8.
TEST(XaDecode, UnitSamples) {
  // (parameter, word, history s1, s2, first sample, eight-bit)
  struct Case {
    std::uint8_t parameter;
    std::uint32_t word;
    History history;
    bool eight_bit;
    std::int16_t first;
  };
  const Case cases[] = {
      {0x00, 0x7, {1234, -99}, false, 0x7000},    // filter 0 ignores the history, shift 0
      {0x0C, 0x8, {1234, -99}, false, -8},        // shift 12
      {0x2C, 0x3, {1000, -500}, false, 2206},     // 3 + (115*1000 + 52*500 + 32) >> 6
      {0x3C, 0xF, {-1000, 400}, false, -1876},    // -1 + (-98000 - 22000 + 32) >> 6
      {0x1C, 0x1, {-1, 0}, false, 0},             // 1 + (-60 + 32) >> 6 = 1 - 1
      {0x10, 0x7, {32767, 32767}, false, 32767},  // clamps high
      {0x10, 0x8, {-32768, 0}, false, -32768},    // clamps low
      {0x08, 0x81, {0, 0}, true, -127},           // eight-bit: -127 * 256 >> 8
      {0x00, 0x7F, {0, 0}, true, 0x7F00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.parameter} << " " << c.word);
    // Both sides start from the same history, though mono decoding is expected to write to the
    // left output alone.
    std::array<History, 2> history{c.history, c.history};
    std::vector<std::int16_t> left, right;
    decode_adpcm(group_of(c.parameter, c.word), {.eight_bit = c.eight_bit}, history, left, right);
    // Four-bit groups hold eight units of 28 samples, 224 in all; eight-bit groups hold four
    // units, so 112.
    ASSERT_EQ(left.size(), c.eight_bit ? 112u : 224u);
    // Only the first sample is worked out by hand, because from the second one on the history is
    // made of decoded samples and no longer of the case's numbers.
    EXPECT_EQ(left[0], c.first);
    EXPECT_TRUE(right.empty());
  }
}

TEST(XaDecode, LargeShiftsActAsNine) {
  std::mt19937 rng(7);
  // The mask 0x30 keeps the random filter number and clears the shift, so the OR below sets the
  // shift to exactly 9.
  auto reference = random_sector(rng, 0x30);
  for (std::size_t g = 0; g < kGroups; ++g) {
    for (std::size_t u = 0; u < 8; ++u) reference[g * kGroupBytes + 4 + u] |= 9;
  }
  for (std::uint8_t shift : {13, 14, 15}) {
    auto data = reference;
    for (std::size_t g = 0; g < kGroups; ++g) {
      // XOR with 9 ^ shift swaps the 9 for the new shift and leaves the filter bits alone: for 13,
      // 9 ^ 13 = 4 and 9 ^ 4 = 13.
      for (std::size_t u = 0; u < 8; ++u) data[g * kGroupBytes + 4 + u] ^= 9 ^ shift;
    }
    std::array<History, 2> h1{}, h2{};
    std::vector<std::int16_t> l1, r1, l2, r2;
    decode_adpcm(reference, {.stereo = true}, h1, l1, r1);
    decode_adpcm(data, {.stereo = true}, h2, l2, r2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(r1, r2);
  }
}

TEST(XaDecode, StereoSendsEvenUnitsLeftAndOddUnitsRight) {
  // Filter 0, shift 12: each sample is its unit's nibble; unit u holds nibble u.
  const auto group = group_of(0x0C, 0x76543210);
  std::array<History, 2> history{};
  std::vector<std::int16_t> left, right;
  decode_adpcm(group, {.stereo = true}, history, left, right);
  ASSERT_EQ(left.size(), 112u);
  ASSERT_EQ(right.size(), 112u);
  for (int u = 0; u < 4; ++u) {
    // A unit adds 28 samples in a row to its side, so index 28 * u is the first sample of that
    // side's unit u: left[28] comes from unit 2, right[28] from unit 3.
    EXPECT_EQ(left[28 * u], 2 * u);
    EXPECT_EQ(right[28 * u], 2 * u + 1);
  }
  // Each side keeps its own history, ending with the last unit it decoded: unit 6 on the left and
  // unit 7 on the right.
  EXPECT_EQ(history[0].s1, 6);
  EXPECT_EQ(history[1].s1, 7);
}

TEST(XaDecode, PartialGroupIsNotRead) {
  std::mt19937 rng(8);
  const auto data = random_sector(rng);
  std::array<History, 2> history{};
  std::vector<std::int16_t> left, right;
  // Two whole groups and one byte less than a third: the odd 127 bytes must give no samples and
  // must not be read past.
  decode_adpcm(std::span(data).first(2 * kGroupBytes + 127), {}, history, left, right);
  EXPECT_EQ(left.size(), 2u * 224u);
}

// Two decoders get the same payload, one with the emphasis bit set in the coding byte, and must
// end up equal in output and in kept state.
TEST(XaDecode, EmphasisChangesNothing) {
  std::mt19937 rng(9);
  const auto data = random_sector(rng);
  XaAudio plain, emphasised;
  plain.mode = emphasised.mode = kModeXaAdpcm;
  plain.deliver(subheader(0, 0, kAudioRealTime, kStereo), data);
  emphasised.deliver(subheader(0, 0, kAudioRealTime, kStereo | kEmphasis), data);
  EXPECT_EQ(plain, emphasised);
}

// The tables as published, written out again so that a slip in either copy shows.
// clang-format off
constexpr std::int16_t kExpectedTables[7][29] = {
    {0, 0, 0, 0, 0, -2, 10, -34, 65, -84, 52, 9, -266, 1024, -2680, 9036, 26516, -6016, 3021, -1571, 848,
     -365, 107, 10, -16, 17, -8, 3, -1},
    {0, 0, 0, -2, 0, 3, -19, 60, -75, 162, -227, 306, -67, -615, 3229, 29883, -4532, 2488, -1471, 882,
     -424, 166, -27, 5, 6, -8, 3, -1, 0},
    {0, 0, -1, 3, -2, -5, 31, -74, 179, -402, 689, -926, 1272, -1446, 31033, -1446, 1272, -926, 689, -402,
     179, -74, 31, -5, -2, 3, -1, 0, 0},
    {0, -1, 3, -8, 6, 5, -27, 166, -424, 882, -1471, 2488, -4532, 29883, 3229, -615, -67, 306, -227, 162,
     -75, 60, -19, 3, 0, -2, 0, 0, 0},
    {-1, 3, -8, 17, -16, 10, 107, -365, 848, -1571, 3021, -6016, 26516, 9036, -2680, 1024, -266, 9, 52,
     -84, 65, -34, 10, -1, 0, 1, 0, 0, 0},
    {2, -8, 16, -35, 43, 26, -235, 635, -1352, 2810, -5882, 21472, 15367, -4681, 2062, -839, 347, -68, -23,
     70, -35, 17, -5, 0, 0, 0, 0, 0, 0},
    {-5, 17, -35, 70, -23, -68, 347, -839, 2062, -4681, 15367, 21472, -5882, 2810, -1352, 635, -235, 26,
     43, -35, 16, -8, 2, 0, 0, 0, 0, 0, 0},
};
// clang-format on

TEST(XaResampler, ImpulseResponseIsTheTables) {
  // An impulse of -32768 makes every term exactly minus its tap; starting it 0..5 pushes into
  // the cycle lets the bursts see it at every age.
  for (int lead = 0; lead < 6; ++lead) {
    SCOPED_TRACE(lead);
    Resampler resampler;
    Fifo<Pair> queue;
    int pushes = 0;
    for (; pushes < lead; ++pushes) resampler.push(0, queue);
    resampler.push(make_pair(-32768, -32768), queue);
    ++pushes;
    // Counted from 1, so it equals lead + 1. The 36 pushes make six bursts of seven pairs, hence
    // the 42 expected below.
    const int impulse = pushes;
    for (; pushes < 36; ++pushes) resampler.push(0, queue);
    ASSERT_EQ(queue.size(), 42u);
    for (int burst = 0; burst < 6; ++burst) {
      // Burst b comes out at push 6 * (b + 1). With a lead of 2 the impulse is push 3, so the
      // first burst sees it at age 3 and the next at age 9. Over the six leads the ages run from 0
      // to 35 without a gap, which covers all 29 taps and the silence after them.
      const int age = 6 * (burst + 1) - impulse;  // the newest sample has age 0
      for (int t = 0; t < 7; ++t) {
        const Pair pair = queue[7 * burst + t];
        const int expected = age >= 0 && age < 29 ? -kExpectedTables[t][age] : 0;
        EXPECT_EQ(left_of(pair), expected) << "burst " << burst << " table " << t;
        EXPECT_EQ(right_of(pair), expected);
      }
    }
  }
}

// The order of rounding matters here: shifting each product down before adding gives -11 for the
// first table, which has eleven negative taps, while shifting the finished sum could not give less
// than -1.
TEST(XaResampler, EachTermRoundsDown) {
  // A steady input of 1: every negative tap contributes -1, every other tap 0.
  Resampler resampler;
  Fifo<Pair> queue;
  for (int i = 0; i < 36; ++i) resampler.push(make_pair(1, 0), queue);
  for (int t = 0; t < 7; ++t) {
    int negative = 0;
    for (std::int16_t tap : kExpectedTables[t]) negative += tap < 0;
    // Index 35 starts the sixth burst. By then 36 ones have been pushed, more than the 29 taps
    // reach back, so no tap still meets the initial silence.
    EXPECT_EQ(left_of(queue[35 + t]), -negative);
    EXPECT_EQ(right_of(queue[35 + t]), 0);
  }
}

TEST(XaResampler, SixPushesMakeOneBurst) {
  Resampler resampler;
  Fifo<Pair> queue;
  for (int i = 0; i < 5; ++i) resampler.push(make_pair(1000, -1000), queue);
  EXPECT_TRUE(queue.empty());
  // The countdown holds the pushes left until the next burst. It falls to 1 after five, and the
  // sixth push emits seven pairs and sets it back to 6.
  EXPECT_EQ(resampler.countdown, 1);
  resampler.push(make_pair(1000, -1000), queue);
  EXPECT_EQ(queue.size(), 7u);
  EXPECT_EQ(resampler.countdown, 6);
  EXPECT_EQ(resampler.position, 6);
}

TEST(XaResampler, SumSaturates) {
  // Full-scale samples with the signs of T1's taps (left) or against them (right) drive the
  // first table's sum past either end.
  Resampler resampler;
  Fifo<Pair> queue;
  for (int push = 1; push <= 30; ++push) {
    // The burst under test comes at push 30, so a push's age then is 30 - push. The first push has
    // age 29, beyond the last tap, and gets sign 0.
    const int age = 30 - push;
    const int sign = age < 29 ? (kExpectedTables[0][age] > 0) - (kExpectedTables[0][age] < 0) : 0;
    // Using 32767 for both signs keeps the negated value within 16 bits. The first table's taps
    // add up to 51,761 in size, so the aligned sum goes well past the 16-bit limits.
    resampler.push(make_pair(static_cast<std::int16_t>(sign * 32767),
                             static_cast<std::int16_t>(-sign * 32767)),
                   queue);
  }
  ASSERT_EQ(queue.size(), 35u);
  // Pair 28 is the first table's output in the fifth burst, after four bursts of seven.
  EXPECT_EQ(left_of(queue[28]), 32767);
  EXPECT_EQ(right_of(queue[28]), -32768);
}

// The groups unit by unit from their 32-bit sample words, each output pushed as it comes: the
// decoder the sector path must match.
void decode_by_words(std::span<const std::uint8_t> data, Coding coding,
                     std::array<History, 2>& history, std::vector<std::int16_t>& left,
                     std::vector<std::int16_t>& right) {
  // Weights of the last two samples, in 64ths; the sum below adds 32 before its shift by 6 to
  // round to the nearest.
  constexpr int kFilter[4][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}};
  const unsigned units = coding.eight_bit ? 4 : 8;
  // Takes whole groups only and never more than a sector's worth, so longer payloads and cut-off
  // groups are left alone.
  for (std::size_t g = 0; g < std::min(kGroups, data.size() / kGroupBytes); ++g) {
    const std::uint8_t* group = data.data() + g * kGroupBytes;
    for (unsigned u = 0; u < units; ++u) {
      // Odd units go right in stereo. The history is held by reference, so a unit continues from
      // where the previous unit on its side stopped.
      const unsigned c = coding.stereo ? u & 1 : 0;
      History& h = history[c];
      const std::uint8_t p = group[4 + u];
      const int shift = (p & 15) >= 13 ? 9 : p & 15;
      for (std::size_t k = 0; k < 28; ++k) {
        const std::uint8_t* w = group + 16 + 4 * k;
        const std::uint32_t word = w[0] | w[1] << 8 | w[2] << 16 | std::uint32_t{w[3]} << 24;
        // Unit u owns byte u or nibble u of each word. The value goes to the top of 16 bits and
        // the narrow cast gives it its sign before the shift down.
        const int t = coding.eight_bit ? static_cast<std::int8_t>(word >> (8 * u)) * 256
                                       : static_cast<std::int16_t>((word >> (4 * u)) << 12);
        const int s =
            (t >> shift) +
            ((kFilter[(p >> 4) & 3][0] * h.s1 + kFilter[(p >> 4) & 3][1] * h.s2 + 32) >> 6);
        // The older slot must take the previous sample before that is overwritten. The clamped
        // value is stored, so later predictions build on what was output and not on the raw sum.
        h.s2 = h.s1;
        h.s1 = static_cast<std::int16_t>(std::clamp(s, -32768, 32767));
        (c == 1 ? right : left).push_back(h.s1);
      }
    }
  }
}

TEST(XaDecode, SectorsOfEveryCodingMatchTheWordByWordDecoder) {
  std::mt19937 rng(11);
  for (int n = 0; n < 64; ++n) {
    // Bit 0 of n picks stereo and bit 1 eight-bit, so any four rounds in a row cover the four
    // layouts.
    const Coding coding{.stereo = n % 2 == 1, .eight_bit = n % 4 >= 2};
    // Every parameter byte: large shifts and filter bits above the four filters included, and
    // a short payload that ends inside a group.
    auto data = random_sector(rng, 0xFF);
    if (n % 8 == 7) data.resize(kGroupBytes * 5 + 60);
    std::array<History, 2> history{
        {{static_cast<std::int16_t>(rng()), static_cast<std::int16_t>(rng())}, {}}};
    std::array<History, 2> want_history = history;
    // The outputs start with samples already in them, so a decoder that overwrote or cleared them,
    // where it should append, would fail.
    std::vector<std::int16_t> left{1, 2}, right{3};
    std::vector<std::int16_t> want_left = left, want_right = right;
    decode_adpcm(data, coding, history, left, right);
    decode_by_words(data, coding, want_history, want_left, want_right);
    ASSERT_EQ(left, want_left) << n;
    ASSERT_EQ(right, want_right) << n;
    ASSERT_EQ(history, want_history) << n;
  }
}

TEST(XaResampler, EveryBurstIsTheTablesWeighedOneAtATime) {
  std::mt19937 rng(5);
  Resampler resampler;
  Fifo<Pair> queue;
  // A quarter of the samples are at full scale and a quarter lie from -3 to 3, where rounding down
  // term by term shows; the rest are arbitrary.
  const auto sample = [&]() -> std::int16_t {
    switch (rng() % 4) {
      case 0:  // full scale, to reach both limits of the sums
        return rng() % 2 ? 32767 : -32768;
      case 1:
        return static_cast<std::int16_t>(static_cast<int>(rng() % 7) - 3);
      default:
        return static_cast<std::int16_t>(rng());
    }
  };
  int bursts = 0;
  for (int push = 0; push < 6000; ++push) {
    // A loaded state may hold any position and countdown: every burst position is reached.
    if (push % 200 == 0) {
      // Positions 1 to 30 are set in turn, one for each block of 200 pushes, which stays below the
      // 32 that loading a blob refuses. The countdown stays within its valid 1 to 6.
      resampler.position = static_cast<std::uint8_t>(push / 200 + 1);
      resampler.countdown = static_cast<std::uint8_t>(1 + rng() % 6);
    }
    const std::size_t before = queue.size();
    resampler.push(make_pair(sample(), sample()), queue);
    if (queue.size() == before) continue;
    ASSERT_EQ(queue.size(), before + Resampler::kTables);
    ++bursts;
    for (std::size_t t = 0; t < Resampler::kTables; ++t) {
      // interpolate can be asked after the push because nothing has entered the ring since the
      // burst, so it weighs the same samples the burst used.
      ASSERT_EQ(queue[before + t],
                make_pair(resampler.interpolate(0, t), resampler.interpolate(1, t)))
          << "push " << push << " table " << t;
    }
  }
  // A block of 200 pushes gives 33 or 34 bursts depending on its starting countdown, so the 30
  // blocks give 990 at the least. This guards against the loop skipping its checks.
  EXPECT_GT(bursts, 990);
}

// The drive's decoder over a run of sectors of every coding: what it queues and keeps is what
// the word-by-word decoder pushed through the resampler pair by pair gives.
// The sector path resamples a whole run of pushes at a time, in place; the reference pushes
// each pair through the ring.
TEST(XaAudio, SectorRunMatchesDecodingAndResamplingPairByPair) {
  for (const unsigned seed : {9u, 21u, 33u, 47u}) {
    std::mt19937 rng(seed);
    XaAudio xa;
    XaAudio want;
    for (int n = 0; n < 48; ++n) {
      const auto coding = static_cast<std::uint8_t>(rng() & (kStereo | kHalfRate | kEightBit));
      const auto data = random_sector(rng);
      // Called directly, past the mode and subheader tests, so both decoders keep their default
      // settings and can be compared whole.
      xa.decode_sector(coding, data);
      const Coding c = Coding::unpack(coding);
      std::vector<std::int16_t> left, right;
      decode_by_words(data, c, want.history, left, right);
      for (std::size_t i = 0; i < left.size(); ++i) {
        // Half rate pushes each pair twice, and mono puts the left sample on both sides.
        for (int r = 0; r < (c.half_rate ? 2 : 1); ++r) {
          want.resampler.push(make_pair(left[i], c.stereo ? right[i] : left[i]), want.queue);
        }
      }
      // Comparing after each sector checks the carried history, ring and countdown too, and names
      // the first sector that goes wrong.
      ASSERT_EQ(xa, want) << "seed " << seed << " sector " << n << " coding " << int{coding};
    }
    EXPECT_GT(xa.queue.size(), 0u);
  }
}

TEST(XaAudio, PopSamplesLeavesTheRestOfTheBuffer) {
  XaAudio xa;
  for (int i = 0; i < 3; ++i) xa.queue.push(static_cast<Pair>(i + 1));
  // The filler value shows that slots beyond the three popped pairs are not written.
  std::vector<Pair> out(5, 0xDEAD);
  EXPECT_EQ(xa.pop_samples(out), 3u);
  EXPECT_EQ(out, (std::vector<Pair>{1, 2, 3, 0xDEAD, 0xDEAD}));
  EXPECT_TRUE(xa.queue.empty());
  xa.queue.push(9);
  xa.queue.push(10);
  std::vector<Pair> one(1);
  EXPECT_EQ(xa.pop_samples(one), 1u);
  EXPECT_EQ(one[0], 9u);
  // A buffer smaller than the queue takes the oldest pair and leaves the other for the next call.
  EXPECT_EQ(xa.queue.size(), 1u);
}

// A decoder with something in each part of its state. The subheader matches the file and channel
// set here, as mode 0x48 has the filter on, and the extra push after the sector leaves the
// countdown at 5.
XaAudio busy_decoder() {
  std::mt19937 rng(11);
  XaAudio xa;
  xa.mode = 0x48;
  xa.file = 3;
  xa.channel = 4;
  const auto data = random_sector(rng);
  xa.deliver(subheader(3, 4, kAudioRealTime, kStereo), data);
  // Leave the resampler between bursts.
  xa.resampler.push(make_pair(5, 6), xa.queue);
  return xa;
}

TEST(XaBlob, LayoutAndRoundTrip) {
  const XaAudio fresh;
  const auto empty = fresh.save();
  // With no pairs queued the blob is 150 bytes: the tag, the version at 4, the mode at 5, the ring
  // position at 144, the countdown at 145, and the pair count ending at 149. Each queued pair then
  // adds four bytes.
  ASSERT_EQ(empty.size(), 150u);
  EXPECT_EQ((std::vector<std::uint8_t>(empty.begin(), empty.begin() + 5)),
            (std::vector<std::uint8_t>{'X', 'A', 'A', 'D', 1}));
  EXPECT_EQ(empty[144], 0);
  EXPECT_EQ(empty[145], 6);

  const XaAudio xa = busy_decoder();
  const auto blob = xa.save();
  EXPECT_EQ(blob.size(), 150 + 4 * xa.queue.size());
  EXPECT_EQ(blob[5], 0x48);
  EXPECT_EQ(blob[144], xa.resampler.position);
  auto loaded = XaAudio::load(blob);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
  EXPECT_EQ(*loaded, xa);
  EXPECT_EQ(loaded->save(), blob);
}

// A loaded copy must also behave the same afterwards, so both get one more sector, starting in the
// middle of a burst.
TEST(XaBlob, LoadedDecoderContinuesIdentically) {
  XaAudio xa = busy_decoder();
  auto copy = *XaAudio::load(xa.save());
  std::mt19937 rng(12);
  const auto data = random_sector(rng);
  xa.deliver(subheader(3, 4, kAudioRealTime, kStereo | kHalfRate), data);
  copy.deliver(subheader(3, 4, kAudioRealTime, kStereo | kHalfRate), data);
  EXPECT_EQ(copy, xa);
}

TEST(XaBlob, CorruptBlobs) {
  const auto good = busy_decoder().save();
  // Returns a copy of the good blob with one byte changed, so that each case has a single cause
  // for its message.
  auto with = [&](std::size_t at, std::uint8_t value) {
    auto b = good;
    b[at] = value;
    return b;
  };
  auto extra = good;
  extra.push_back(0);
  struct Case {
    std::vector<std::uint8_t> blob;
    std::string message;
  };
  const Case cases[] = {
      {{'X', 'A', 'A'}, "snapshot belongs to another device"},
      {with(0, 'Y'), "snapshot belongs to another device"},
      {{'X', 'A', 'A', 'D'}, "snapshot is truncated"},
      {with(4, 2), "unsupported snapshot version 2, expected 1"},
      {with(145, 0), "snapshot field xa resampler is out of range"},
      {with(145, 7), "snapshot field xa resampler is out of range"},
      {with(144, 32), "snapshot field xa resampler is out of range"},
      {with(149, 0x40), "snapshot is truncated"},  // a pair count far beyond the bytes
      {extra, "snapshot has trailing bytes"},
  };
  for (const Case& c : cases) {
    auto loaded = XaAudio::load(c.blob);
    ASSERT_FALSE(loaded.has_value()) << c.message;
    EXPECT_EQ(loaded.error().message, c.message);
  }
  // Every cut short of the whole blob past the tag is a truncation.
  for (std::size_t n = 4; n < good.size(); ++n) {
    auto loaded = XaAudio::load(std::span(good).first(n));
    ASSERT_FALSE(loaded.has_value()) << n;
    EXPECT_EQ(loaded.error().message, "snapshot is truncated") << n;
  }
}

}  // namespace
}  // namespace qel_media::xa
