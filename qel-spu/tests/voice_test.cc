#include "qel_spu/voice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "qel_spu/spu.h"
#include "scenario.h"

namespace qel_spu {
namespace voice_test {
namespace {

using testing::write_block;

adpcm::Block block_of(std::uint8_t header, std::uint8_t flags, std::uint8_t fill) {
  adpcm::Block b;
  b.fill(fill);
  b[0] = header;
  b[1] = flags;
  return b;
}

std::array<std::int16_t, 28> decode(const adpcm::Block& b, std::int32_t s1, std::int32_t s2) {
  std::array<std::int16_t, 28> out{};
  adpcm::decode_block(b, s1, s2, out);
  return out;
}

TEST(AdpcmDecode, AppliesShiftFilterAndClamp) {
  struct Case {
    std::uint8_t header;
    std::uint8_t byte2;
    std::int32_t s1, s2;
    std::int16_t first, second;
  };
  const Case cases[] = {
      {0x00, 0x21, 0, 0, 4096, 8192},             // shift 0, filter 0: nibbles 1 then 2
      {0x00, 0xF8, 0, 0, -32768, -4096},          // nibbles 8 and F are negative
      {0x1C, 0x01, 1000, 0, 939, 880},            // filter 1 rounds (s1 * 60 + 32) >> 6
      {0x2C, 0x00, 1000, 500, 1391, 1687},        // filter 2 uses both history samples
      {0x1C, 0x00, -1001, 0, -938, -879},         // arithmetic shifts round down
      {0x4C, 0x07, 32767, -32768, 32767, 31743},  // filter 4 limits to 16 bits
  };
  for (const Case& c : cases) {
    adpcm::Block b{};
    b[0] = c.header;
    b[2] = c.byte2;
    const auto out = decode(b, c.s1, c.s2);
    EXPECT_EQ(out[0], c.first) << int{c.header};
    EXPECT_EQ(out[1], c.second) << int{c.header};
  }
}

TEST(AdpcmDecode, CarriesHistoryAndTreatsLargeShiftsAndFiltersAsDocumented) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    adpcm::Block b;
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    const std::int32_t s1 = static_cast<std::int16_t>(rng()), s2 = static_cast<std::int16_t>(rng());
    const unsigned filter = (b[0] >> 4) & 7;
    auto with = [&](unsigned shift, unsigned f) {
      adpcm::Block c = b;
      c[0] = static_cast<std::uint8_t>(shift | (f << 4) | (b[0] & 0x80));
      return decode(c, s1, s2);
    };
    for (unsigned shift : {13u, 14u, 15u}) EXPECT_EQ(with(shift, filter % 5), with(9, filter % 5));
    for (unsigned f : {5u, 6u, 7u}) EXPECT_EQ(with(b[0] & 0xF, f), with(b[0] & 0xF, 0));

    std::int32_t h1 = s1, h2 = s2;
    std::array<std::int16_t, 28> out{};
    adpcm::decode_block(b, h1, h2, out);
    EXPECT_EQ(h1, out[27]);
    EXPECT_EQ(h2, out[26]);
  }
}

// Every sample of random blocks at every shift and filter, and the history handed on, as the
// decoding rule forms them one nibble at a time.
TEST(AdpcmDecode, EverySampleFollowsTheNibbleRule) {
  constexpr std::int32_t kPos[8] = {0, 60, 115, 98, 122, 0, 0, 0};
  constexpr std::int32_t kNeg[8] = {0, 0, -52, -55, -60, 0, 0, 0};
  std::mt19937 rng(31);
  for (int round = 0; round < 400; ++round) {
    adpcm::Block b;
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    b[0] = static_cast<std::uint8_t>((round & 0xF) | (((round >> 4) & 7) << 4) | (b[0] & 0x80));
    const std::int32_t s1 = static_cast<std::int16_t>(rng());
    const std::int32_t s2 = static_cast<std::int16_t>(rng());
    std::int32_t got1 = s1, got2 = s2;
    std::array<std::int16_t, 28> got{};
    adpcm::decode_block(b, got1, got2, got);

    const unsigned shift = (b[0] & 0xF) > 12 ? 9 : b[0] & 0xF;
    const unsigned filter = (b[0] >> 4) & 7;
    std::int32_t h1 = s1, h2 = s2;
    for (unsigned i = 0; i < 28; ++i) {
      const unsigned nibble = (b[2 + i / 2] >> (4 * (i % 2))) & 0xF;
      const std::int32_t raw = static_cast<std::int16_t>(nibble << 12) >> shift;
      const std::int32_t sample =
          std::clamp(raw + ((h1 * kPos[filter] + h2 * kNeg[filter] + 32) >> 6), -32768, 32767);
      ASSERT_EQ(got[i], sample) << "round " << round << " sample " << i;
      h2 = h1;
      h1 = sample;
    }
    EXPECT_EQ(got1, h1);
    EXPECT_EQ(got2, h2);
  }
}

TEST(Envelope, StepsByRateDirectionAndShape) {
  struct Case {
    std::int16_t level;
    std::uint16_t counter;
    EnvelopeRate rate;
    std::int16_t level_after;
    std::uint16_t counter_after;
  };
  const Case cases[] = {
      {0, 0, {0}, 14336, 0},                           // fastest linear rise
      {30000, 0, {0}, 32767, 0},                       // limited to 16 bits
      {0, 5, {127, false, false, false, true}, 0, 5},  // never steps
      {0, 5, {127}, 0, 6},                             // slowest rate still counts
      {32767, 0, {0, true, true}, 16383, 0},           // exponential fall
      {100, 0, {0, true}, 0, 0},                       // linear fall stops at 0
      {0x7000, 0, {0, false, true}, 32256, 0},         // exponential rise, quarter step
      {0x7000, 0x4000, {40, false, true}, 0x7007, 0},  // rates 40..43: half step
      {0x7000, 0, {44, false, true}, 0x7000, 0x2000},  // rates 44 up: slower counter
      {0x7000, 0x6000, {44, false, true}, 0x7007, 0},
      {-100, 0, {0, true, false, true}, 0, 0},  // negative phase stops at 0
      {-20000, 0, {0, true, false, true}, -5664, 0},
      {-20000, 0, {0, false, false, true}, -32768, 0},  // rising with negative phase
  };
  for (const Case& c : cases) {
    std::int16_t level = c.level;
    std::uint16_t counter = c.counter;
    envelope_step(level, counter, c.rate);
    EXPECT_EQ(level, c.level_after) << c.level << " rate " << c.rate.rate;
    EXPECT_EQ(counter, c.counter_after) << c.level << " rate " << c.rate.rate;
  }
}

TEST(Envelope, FixedVolumesAreSigned15Bit) {
  struct Case {
    std::uint16_t reg;
    std::int16_t current;
  };
  for (const Case c : {Case{0x3FFF, 0x7FFE}, Case{0x4000, -32768}, Case{0x7FFF, -2}, Case{0, 0}}) {
    std::int16_t current = 123;
    std::uint16_t counter = 9;
    sweep_volume(c.reg, current, counter);
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(counter, 0);
  }
  std::int16_t current = 0;
  std::uint16_t counter = 0;
  sweep_volume(0x8000, current, counter);  // a sweep up at rate 0
  EXPECT_EQ(current, 14336);
}

// A core with the sound processor enabled and one voice set up on a block at 0x1000.
struct VoiceFixture : ::testing::Test {
  Spu spu;
  void SetUp() override {
    spu.write16(kControl, 0xC000);
    spu.write16(kMainVolumeLeft, 0x3FFF);
    spu.write16(kMainVolumeRight, 0x3FFF);
  }
  void voice(unsigned v, std::uint16_t pitch, std::uint16_t address, std::uint16_t adsr1,
             std::uint16_t adsr2) {
    spu.write16(v * 16 + 0, 0x3FFF);
    spu.write16(v * 16 + 2, 0x3FFF);
    spu.write16(v * 16 + 4, pitch);
    spu.write16(v * 16 + 6, address);
    spu.write16(v * 16 + 8, adsr1);
    spu.write16(v * 16 + 10, adsr2);
  }
  void key_on(std::uint32_t mask) {
    spu.write16(kKeyOnLow, static_cast<std::uint16_t>(mask));
    spu.write16(kKeyOnHigh, static_cast<std::uint16_t>(mask >> 16));
  }
  std::vector<std::int16_t> run(std::size_t n) {
    std::vector<std::int16_t> out(2 * n);
    spu.run(n, out);
    return out;
  }
};

TEST_F(VoiceFixture, FirstSampleAfterKeyOnIsSilent) {
  write_block(spu, 0x1000, block_of(0x00, 0, 0x77));
  voice(0, 0x1000, 0x200, 0x0000, 0x1FC0);
  key_on(1);
  spu.tick();
  EXPECT_EQ(spu.voices[0].output, 0);
  EXPECT_EQ(spu.voices[0].envelope_level, 14336);
  spu.tick();
  EXPECT_NE(spu.voices[0].output, 0);
}

TEST_F(VoiceFixture, LoopEndWithoutRepeatStopsTheVoiceInTheSameSample) {
  write_block(spu, 0x1000, block_of(0x00, 0x01, 0x77));
  voice(0, 0x4000, 0x200, 0x2000, 0x1FC0);
  spu.write16(0x0E, 0x300);  // repeat address 0x1800
  key_on(1);
  for (int i = 0; i < 6; ++i) spu.tick();
  EXPECT_EQ(spu.voices[0].phase, Phase::Attack);
  EXPECT_EQ(spu.end_flags, 0u);
  spu.tick();  // seven samples at 0x4000 cover the 28 of the block
  EXPECT_EQ(spu.voices[0].phase, Phase::Off);
  EXPECT_EQ(spu.voices[0].envelope_level, 0);
  EXPECT_EQ(spu.end_flags, 1u);
  EXPECT_EQ(spu.voices[0].current_address, 0x1800u);
}

TEST_F(VoiceFixture, LoopStartMovesTheRepeatRegisterAndOffVoicesKeepStepping) {
  write_block(spu, 0x1000, block_of(0x00, 0x00, 0));
  write_block(spu, 0x1010, block_of(0x00, 0x04, 0));
  write_block(spu, 0x1020, block_of(0x00, 0x03, 0));
  voice(2, 0x4000, 0x200, 0, 0);
  key_on(4);
  spu.write16(kKeyOffLow, 4);
  spu.run(40);
  EXPECT_EQ(spu.reg(2 * 16 + 0xE), 0x1010 >> 3);
  EXPECT_EQ(spu.end_flags, 4u);
  EXPECT_EQ(spu.voices[2].current_address, 0x1010u);
}

TEST_F(VoiceFixture, SustainField15GoesStraightFromAttackToSustain) {
  for (const auto& [adsr1, phase] : {std::pair{std::uint16_t{0x000F}, Phase::Sustain},
                                     std::pair{std::uint16_t{0x000E}, Phase::Decay}}) {
    voice(0, 0, 0x200, adsr1, 0x1FC0);
    key_on(1);
    for (int i = 0; i < 3; ++i) spu.tick();
    EXPECT_EQ(spu.voices[0].envelope_level, 0x7FFF);
    EXPECT_EQ(spu.voices[0].phase, Phase::Attack);
    spu.tick();
    EXPECT_EQ(spu.voices[0].phase, phase);
  }
}

TEST_F(VoiceFixture, DecayEntersSustainAtFieldPlusOneTimes0x800AndHoldsIt) {
  // Attack rate 0 reaches 0x7FFF in three samples; the fourth enters Decay at rate 60 (one step
  // of (-8 x level) >> 15 every 16 samples); the level is then set to the sustain level or one
  // above it. Sustain rises by 7 a sample (linear rate 44) and stays in Sustain.
  constexpr std::size_t kSamples = 48;
  for (std::uint16_t field = 0; field < 15; ++field) {
    const std::int32_t sustain = (field + 1) * 0x800;
    for (const std::int32_t start : {sustain, sustain + 1}) {
      // The level after each sample from the rules: from the sustain level Sustain starts at
      // once; from one above, the decay step at the 15th sample brings it to or below the
      // sustain level and Sustain starts at the 16th.
      std::vector<std::int32_t> want;
      const std::int32_t stepped = start + ((-8 * start) >> 15);
      for (std::size_t k = 1; k <= kSamples; ++k) {
        if (start == sustain) {
          want.push_back(start + 7 * static_cast<std::int32_t>(k));
        } else {
          want.push_back(k < 15 ? start : stepped + 7 * static_cast<std::int32_t>(k - 15));
        }
      }
      for (const bool one_call : {false, true}) {
        voice(0, 0, 0x200, static_cast<std::uint16_t>(0x00F0 | field), 0x0B00);
        key_on(1);
        for (int i = 0; i < 4; ++i) spu.tick();
        ASSERT_EQ(spu.voices[0].phase, Phase::Decay) << field;
        spu.write16(12, static_cast<std::uint16_t>(start));
        if (one_call) {
          spu.run(kSamples);
          EXPECT_EQ(spu.voices[0].envelope_level, want.back()) << field << " " << start;
        } else {
          std::vector<std::int32_t> got;
          for (std::size_t k = 0; k < kSamples; ++k) {
            spu.tick();
            got.push_back(spu.voices[0].envelope_level);
          }
          EXPECT_EQ(got, want) << field << " " << start;
        }
        EXPECT_EQ(spu.voices[0].phase, Phase::Sustain) << field << " " << start;
      }
    }
  }
}

TEST_F(VoiceFixture, SlowestRatesNeverMoveTheLevel) {
  voice(0, 0, 0x200, 0x7F00, 0x1FC0);  // attack rate 127
  key_on(1);
  spu.run(2000);
  EXPECT_EQ(spu.voices[0].envelope_level, 0);
  EXPECT_EQ(spu.voices[0].phase, Phase::Attack);

  voice(1, 0, 0x200, 0x000F, 0x1FC0 | 0x1F);  // sustain rate 127, release rate 31
  key_on(2);
  spu.run(4);
  EXPECT_EQ(spu.voices[1].phase, Phase::Sustain);
  spu.write16(1 * 16 + 12, 0x5000);
  spu.run(2000);
  EXPECT_EQ(spu.voices[1].envelope_level, 0x5000);
  spu.write16(kKeyOffLow, 2);
  spu.run(2000);
  EXPECT_EQ(spu.voices[1].phase, Phase::Release);
  EXPECT_EQ(spu.voices[1].envelope_level, 0x5000);
}

TEST_F(VoiceFixture, PitchAbove0x4000PlaysAt0x4000AndVoice0IgnoresModulation) {
  std::mt19937 rng(3);
  for (unsigned b = 0; b < 8; ++b)
    write_block(spu, 0x1000 + 16 * b, testing::random_block(rng, b == 0 ? 4 : b == 7 ? 3 : 0));
  const Spu start = spu;
  const auto play = [&](std::uint16_t pitch, bool modulate) {
    spu = start;
    voice(0, pitch, 0x200, 0x000F, 0x1FC0);
    spu.write16(kPitchModLow, modulate ? 1 : 0);
    key_on(1);
    return run(300);
  };
  EXPECT_EQ(play(0x4000, false), play(0x5000, false));
  EXPECT_EQ(play(0x4000, false), play(0xFFFF, false));
  EXPECT_EQ(play(0x1234, false), play(0x1234, true));
}

TEST_F(VoiceFixture, ModulationFollowsThePreviousVoiceOfTheSameSample) {
  std::mt19937 rng(9);
  for (unsigned b = 0; b < 8; ++b)
    write_block(spu, 0x1000 + 16 * b, testing::random_block(rng, b == 0 ? 4 : b == 7 ? 3 : 0));
  voice(0, 0x0800, 0x200, 0x000F, 0x1FC0);
  voice(1, 0x1800, 0x200, 0x000F, 0x1FC0);
  spu.write16(kPitchModLow, 2);
  key_on(3);
  std::uint32_t position = 0;
  int modulated = 0;
  for (int i = 0; i < 500; ++i) {
    spu.tick();
    const std::int32_t product = (spu.voices[0].output + 32768) * 0x1800;
    position =
        (position + std::min<std::uint32_t>(static_cast<std::uint32_t>(product) >> 15, 0x4000)) %
        0x1C000;
    ASSERT_EQ(spu.voices[1].pitch_counter, position) << i;
    modulated += spu.voices[0].output != 0;
  }
  EXPECT_GT(modulated, 400);
}

TEST_F(VoiceFixture, BlockAtTheTopOfSoundRamWrapsToItsStart) {
  std::mt19937 rng(11);
  const adpcm::Block block = testing::random_block(rng, 0);
  write_block(spu, 0x7FFF8, block);
  EXPECT_EQ(spu.ram[0x0], block[8]);
  voice(0, 0, 0xFFFF, 0x000F, 0x1FC0);
  key_on(1);
  spu.tick();
  const auto expected = decode(block, 0, 0);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), spu.voices[0].window.begin() + 3));
}

TEST_F(VoiceFixture, SilentVoiceDefersFilterTwoBlocksWithoutChangingTheSamples) {
  std::mt19937 rng(5);
  for (unsigned b = 0; b < 60; ++b) {
    adpcm::Block block = testing::random_block(rng, 0);
    block[0] = static_cast<std::uint8_t>(0x20 | (4 + rng() % 8));
    write_block(spu, 0x1000 + 16 * b, block);
  }
  voice(0, 0x4000, 0x200, 0x000F, 0x1FC0);
  key_on(1);
  spu.write16(kKeyOffLow, 1);
  spu.run(40 * 7);  // 40 blocks fetched while silent
  EXPECT_EQ(spu.voices[0].phase, Phase::Off);
  EXPECT_GT(spu.voices[0].pending_count, 0);
  Spu immediate = spu;
  immediate.voices[0].decode_pending();

  for (Spu* s : {&spu, &immediate}) s->write16(0x0C, 0x6000);
  int audible = 0;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(spu.tick(), immediate.tick()) << i;
    ASSERT_EQ(spu.voices[0].output, immediate.voices[0].output) << i;
    audible += spu.voices[0].output != 0;
  }
  EXPECT_GT(audible, 50);
  EXPECT_EQ(spu.voices[0].window, immediate.voices[0].window);
}

// A silent voice passing runs of blocks that look at the history (past the sixteen it may
// defer) and blocks that do not, in several orders: once its deferred blocks are decoded, its
// history and window are those of decoding every block as it was fetched.
TEST(DeferredDecoding, SilentVoiceEndsWithTheHistoryAndWindowOfImmediateDecoding) {
  struct Pattern {
    const char* what;
    unsigned (*filter)(unsigned block, std::mt19937& rng);
  };
  const Pattern patterns[] = {
      {"filter 2 throughout", [](unsigned, std::mt19937&) { return 2u; }},
      {"predicted, one history-free in twenty",
       [](unsigned b, std::mt19937& rng) { return b % 20 == 19 ? 0u : unsigned(1 + rng() % 4); }},
      {"history-free pairs among predicted runs",
       [](unsigned b, std::mt19937& rng) {
         return unsigned(b % 23 < 2 ? 5 + rng() % 3 : 1 + rng() % 4);
       }},
      {"every filter", [](unsigned, std::mt19937& rng) { return unsigned(rng() % 8); }},
  };
  for (const Pattern& p : patterns) {
    for (const bool in_blocks : {false, true}) {
      for (const unsigned fetches : {5u, 16u, 17u, 18u, 33u, 40u, 61u}) {
        SCOPED_TRACE(p.what);
        std::mt19937 rng(fetches);
        std::vector<adpcm::Block> blocks;
        Spu spu;
        for (unsigned b = 0; b < 64; ++b) {
          adpcm::Block block = testing::random_block(rng, 0);
          block[0] = static_cast<std::uint8_t>((p.filter(b, rng) << 4) | (rng() % 13));
          write_block(spu, 0x1000 + 16 * b, block);
          blocks.push_back(block);
        }
        spu.write16(kControl, 0xC000);
        spu.write16(0x4, 0x4000);  // a block each seven samples
        spu.write16(0x6, 0x1000 >> 3);
        spu.write16(kKeyOnLow, 1);
        spu.write16(kKeyOffLow, 1);  // silent from the first sample
        const std::size_t samples = 7 * (fetches - 1) + 1;
        if (in_blocks) {
          spu.run(samples);
        } else {
          for (std::size_t i = 0; i < samples; ++i) spu.tick();
        }
        ASSERT_TRUE(spu.voices[0].silent());
        ASSERT_EQ(spu.voices[0].current_address, 0x1000 + 16 * (fetches - 1));
        std::int32_t s1 = 0;
        std::int32_t s2 = 0;
        std::array<std::int16_t, 31> window{};
        for (unsigned b = 0; b < fetches; ++b) {
          std::copy(window.begin() + 28, window.end(), window.begin());
          adpcm::decode_block(blocks[b], s1, s2,
                              std::span<std::int16_t, 28>(window.data() + 3, 28));
        }
        Voice decoded = spu.voices[0];
        decoded.decode_pending();
        EXPECT_EQ(decoded.window, window) << fetches << (in_blocks ? " in blocks" : "");
        EXPECT_EQ(decoded.s1, s1) << fetches;
        EXPECT_EQ(decoded.s2, s2) << fetches;
      }
    }
  }
}

// Every voice and register stream plays the same whether silent voices defer their decoding
// or not.
TEST(DeferredDecoding, EqualsImmediateDecodingOnRandomStreams) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    std::vector<testing::Instrument> instruments;
    Spu deferred = testing::busy_spu(seed, instruments);
    Spu immediate = deferred;
    std::mt19937 rng(seed * 977);
    std::size_t deferrals = 0;
    for (int sample = 0; sample < 20000; ++sample) {
      if (rng() % 24 == 0) {
        const std::uint32_t state = rng();
        std::mt19937 a(state), b(state);
        testing::random_write(deferred, a, instruments);
        testing::random_write(immediate, b, instruments);
      }
      ASSERT_EQ(deferred.tick(), immediate.tick()) << "seed " << seed << " sample " << sample;
      for (Voice& v : immediate.voices) {
        deferrals += v.pending_count;
        v.decode_pending();
      }
    }
    std::vector<std::uint8_t> a, b;
    deferred.save_into(a);
    immediate.save_into(b);
    EXPECT_EQ(a, b) << "seed " << seed;
    EXPECT_GT(deferrals, 0u) << "seed " << seed;
  }
}

}  // namespace
}  // namespace voice_test
}  // namespace qel_spu

namespace qel_spu {
namespace voice_test {
namespace {

// A loop of predicting blocks passed over and over, as an Off voice steps through its sample:
// its histories soon repeat, and each pass gives the history and the last three samples that
// decoding the block gives, also after a block of the loop is rewritten in place.
TEST(BlockPasses, GiveWhatDecodingGivesAndRepeatWhatTheyMet) {
  std::mt19937 rng(3);
  std::vector<adpcm::Block> loop;
  for (unsigned b = 0; b < 4; ++b) {
    adpcm::Block block = testing::random_block(rng, 0);
    block[0] = static_cast<std::uint8_t>(((1 + b) << 4) | (6 + rng() % 4));
    loop.push_back(block);
  }
  adpcm::BlockPasses passes;
  std::int32_t s1 = 0, s2 = 0, d1 = 0, d2 = 0;
  constexpr int kPasses = 800;
  for (int k = 0; k < kPasses; ++k) {
    if (k == kPasses / 2) loop[1][5] ^= 0x5A;
    const adpcm::Block& block = loop[k % loop.size()];
    adpcm::Tail tail{};
    passes.pass(block, s1, s2, tail);
    std::array<std::int16_t, adpcm::kBlockSamples> decoded{};
    adpcm::decode_block(block, d1, d2, decoded);
    ASSERT_EQ(s1, d1) << k;
    ASSERT_EQ(s2, d2) << k;
    ASSERT_EQ(tail, (adpcm::Tail{decoded[25], decoded[26], decoded[27]})) << k;
  }
  EXPECT_GT(passes.hits(), kPasses / 2u) << "the loop's histories repeat";

  // More meetings than the passes hold, each twice: one block from histories that share one of
  // their two samples, and blocks that share all but two bytes (in either half) from one
  // history. Those that meet in one place tell each other apart.
  struct Meeting {
    adpcm::Block block;
    std::int32_t s1, s2;
  };
  std::vector<Meeting> meetings;
  for (std::int32_t n = 0; n < 3000; ++n) {
    meetings.push_back({loop[2], 7 * n - 21000, -200});
    meetings.push_back({loop[2], 1000, 5 * n - 15000});
    for (const std::size_t at : {3u, 11u}) {
      adpcm::Block block = loop[2];
      block[at] = static_cast<std::uint8_t>(n);
      block[at + 1] = static_cast<std::uint8_t>(n >> 8);
      meetings.push_back({block, 1000, -200});
    }
  }
  for (int round = 0; round < 2; ++round) {
    for (const Meeting& m : meetings) {
      std::int32_t p1 = m.s1, p2 = m.s2, q1 = m.s1, q2 = m.s2;
      adpcm::Tail tail{};
      passes.pass(m.block, p1, p2, tail);
      std::array<std::int16_t, adpcm::kBlockSamples> decoded{};
      adpcm::decode_block(m.block, q1, q2, decoded);
      ASSERT_EQ(std::pair(p1, p2), std::pair(q1, q2)) << m.s1 << " " << m.s2;
      ASSERT_EQ(tail, (adpcm::Tail{decoded[25], decoded[26], decoded[27]})) << m.s1 << " " << m.s2;
    }
  }
}

// Runs of a loop's blocks passed as one, as a silent voice's full deferrals pass them: each
// gives the history and the last three samples that decoding its blocks one after another
// gives, for every length up to past the longest remembered, from histories met before and
// new ones, also after a block of the run is rewritten in place or when a run differs from
// one met before in one byte.
TEST(BlockPasses, RunsGiveWhatDecodingTheirBlocksGives) {
  std::mt19937 rng(11);
  std::vector<adpcm::Block> loop;
  for (unsigned b = 0; b < 48; ++b) {
    adpcm::Block block = testing::random_block(rng, 0);
    block[0] = static_cast<std::uint8_t>(((1 + b % 4) << 4) | (6 + rng() % 4));
    loop.push_back(block);
  }
  const auto decode = [](std::span<const adpcm::Block> blocks, std::int32_t& s1, std::int32_t& s2,
                         adpcm::Tail& tail) {
    for (const adpcm::Block& block : blocks) {
      std::array<std::int16_t, adpcm::kBlockSamples> samples{};
      adpcm::decode_block(block, s1, s2, samples);
      tail = {samples[25], samples[26], samples[27]};
    }
  };
  adpcm::BlockPasses passes;
  const std::size_t lengths[] = {
      0, 1, 2, 15, adpcm::BlockPasses::kRunBlocks, adpcm::BlockPasses::kRunBlocks + 1, 33};
  for (int round = 0; round < 700; ++round) {
    if (round == 350) loop[3][9] ^= 0x21;
    const std::size_t length = lengths[round % std::size(lengths)];
    const std::size_t from = (round / std::size(lengths)) % 3 * 5;
    std::vector<adpcm::Block> run(loop.begin() + from, loop.begin() + from + length);
    if (length > 0 && round % 5 == 4) run[length / 2][2 + round % 14] ^= 0x80;
    std::int32_t s1 = 0, s2 = 0;
    if (round % 2 == 1) {
      s1 = static_cast<std::int32_t>(rng() % 65536) - 32768;
      s2 = static_cast<std::int32_t>(rng() % 65536) - 32768;
    }
    std::int32_t d1 = s1, d2 = s2;
    adpcm::Tail want{1, 2, 3}, got{1, 2, 3};
    decode(run, d1, d2, want);
    passes.pass_run(run, s1, s2, got);
    ASSERT_EQ(std::pair(s1, s2), std::pair(d1, d2)) << "round " << round;
    ASSERT_EQ(got, want) << "round " << round;
  }
  EXPECT_GT(passes.hits(), 100u) << "runs from the same history repeat";

  // More runs than the passes hold, each met twice: runs that differ in two bytes from one
  // history, and one run from histories that share one of their two samples. Those that meet
  // in one place tell each other apart.
  struct Meeting {
    std::vector<adpcm::Block> run;
    std::int32_t s1, s2;
  };
  std::vector<Meeting> meetings;
  const std::vector<adpcm::Block> start(loop.begin() + 1, loop.begin() + 5);  // filter 2 first
  for (std::int32_t n = 0; n < 1500; ++n) {
    std::vector<adpcm::Block> changed = start;
    changed[1][5] = static_cast<std::uint8_t>(n);
    changed[1][6] = static_cast<std::uint8_t>(n >> 8);
    meetings.push_back({changed, 1000, -200});
    meetings.push_back({start, 7 * n - 10500, -200});
    meetings.push_back({start, 1000, 5 * n - 7500});
  }
  for (int round = 0; round < 2; ++round) {
    for (const Meeting& m : meetings) {
      std::int32_t p1 = m.s1, p2 = m.s2, q1 = m.s1, q2 = m.s2;
      adpcm::Tail got{}, want{};
      passes.pass_run(m.run, p1, p2, got);
      decode(m.run, q1, q2, want);
      ASSERT_EQ(std::pair(p1, p2), std::pair(q1, q2)) << m.s1 << " " << m.s2;
      ASSERT_EQ(got, want) << m.s1 << " " << m.s2;
    }
  }
}

}  // namespace
}  // namespace voice_test
}  // namespace qel_spu
