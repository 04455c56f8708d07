// The block path of `run` against the sample-by-sample reference, `tick`.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qel_spu/spu.h"
#include "scenario.h"

namespace qel_spu {
namespace {

// Where two core records first differ, named by region, for the failure message.
std::string first_difference(const std::vector<std::uint8_t>& a,
                             const std::vector<std::uint8_t>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "none";
  constexpr std::size_t kVoices = 8 + kSoundRamSize + 4 * kRegisterCount;
  constexpr std::size_t kVoiceRecord = 95;
  if (i < 8 + kSoundRamSize) return "sound RAM at " + std::to_string(i - 8);
  if (i < kVoices) return "registers at " + std::to_string(i - 8 - kSoundRamSize);
  if (i < kVoices + kVoiceCount * kVoiceRecord) {
    return "voice " + std::to_string((i - kVoices) / kVoiceRecord) + " byte " +
           std::to_string((i - kVoices) % kVoiceRecord);
  }
  return "core byte " + std::to_string(i - kVoices - kVoiceCount * kVoiceRecord);
}

struct Rendered {
  std::vector<std::int16_t> out;
  std::vector<std::uint8_t> state;
  std::vector<TapFrame> taps;
};

Rendered by_blocks(Spu& spu, std::size_t samples, bool tapped) {
  Rendered r{std::vector<std::int16_t>(2 * samples), {}, {}};
  if (tapped) {
    r.taps.resize(samples);
    spu.run_tapped(samples, r.out, r.taps);
  } else {
    spu.run(samples, r.out);
  }
  spu.save_into(r.state);
  return r;
}

Rendered by_samples(Spu& spu, std::size_t samples, bool tapped) {
  Rendered r;
  for (std::size_t i = 0; i < samples; ++i) {
    TapFrame frame{};
    const std::uint32_t pair = spu.tick(tapped ? &frame : nullptr);
    const auto left = static_cast<std::int16_t>(pair & 0xFFFF);
    const auto right = static_cast<std::int16_t>(pair >> 16);
    r.out.push_back(left);
    r.out.push_back(right);
    if (tapped) {
      frame.mix = {left, right};
      r.taps.push_back(frame);
    }
  }
  spu.save_into(r.state);
  return r;
}

// The first sample whose tap frames differ, or -1.
long first_tap_difference(const std::vector<TapFrame>& a, const std::vector<TapFrame>& b) {
  if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
  const auto at = std::mismatch(a.begin(), a.end(), b.begin());
  return at.first == a.end() ? -1 : at.first - a.begin();
}

// Both cores get the same register writes between runs whose lengths cross block boundaries,
// so key-ons, key-offs, pitch modulation, noise, sweeps, loops, reverb, CD input, capture and
// the armed interrupt all meet the block path mid-block.
// `each_round`, when given, makes further writes to both cores before each round's run.
using RoundWrites = std::function<void(Spu&, std::mt19937&)>;
void expect_same_as_reference(std::uint32_t seed, bool loops_only, int rounds, bool tapped = false,
                              const RoundWrites& each_round = {}) {
  std::vector<testing::Instrument> instruments;
  Spu block = testing::busy_spu(seed, instruments, loops_only);
  Spu reference = block;
  std::mt19937 rng(seed * 7919);
  for (int round = 0; round < rounds; ++round) {
    if (each_round) {
      const std::mt19937 before = rng;
      each_round(block, rng);
      std::mt19937 again = before;
      each_round(reference, again);
    }
    const unsigned writes = rng() % 6;
    for (unsigned i = 0; i < writes; ++i) {
      const std::mt19937 before = rng;
      testing::random_write(block, rng, instruments);
      std::mt19937 again = before;
      testing::random_write(reference, again, instruments);
    }
    if (rng() % 3 == 0) {
      const auto cd = testing::random_cd_audio(rng, rng() % 400);
      block.push_cd_audio(cd);
      reference.push_cd_audio(cd);
    }
    const std::size_t samples = rng() % 4 == 0 ? rng() % 8 : 1 + rng() % 300;
    const Rendered got = by_blocks(block, samples, tapped);
    const Rendered want = by_samples(reference, samples, tapped);
    ASSERT_EQ(got.out, want.out) << "seed " << seed << " round " << round;
    ASSERT_EQ(first_tap_difference(got.taps, want.taps), -1)
        << "seed " << seed << " round " << round;
    ASSERT_TRUE(got.state == want.state)
        << "seed " << seed << " round " << round << ": " << first_difference(got.state, want.state);
    ASSERT_EQ(block.irq_at, reference.irq_at) << "seed " << seed << " round " << round;
    for (unsigned v = 0; v < kVoiceCount; ++v) {
      ASSERT_EQ(block.voices[v].pending_count, reference.voices[v].pending_count)
          << "seed " << seed << " round " << round << " voice " << v;
    }
  }
}

TEST(BlockPath, MatchesTheSampleReferenceOnRandomVoiceSetUps) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) expect_same_as_reference(seed, false, 60);
}

// The binaural renderer's taps: every voice's output and volumes, the reverb, CD, main volume
// and mix of each sample, as the reference records them.
TEST(BlockPath, TappedRunMatchesTheSampleReferenceFrameForFrame) {
  for (std::uint32_t seed = 20; seed <= 25; ++seed) expect_same_as_reference(seed, false, 40, true);
}

TEST(BlockPath, MatchesTheSampleReferenceWithLoopingVoicesOnly) {
  for (std::uint32_t seed = 40; seed <= 43; ++seed) expect_same_as_reference(seed, true, 40);
}

// Envelopes and sweeps of every rate and direction, on every voice, some pitch-modulated: the
// block path's stretches where only counters move end exactly where the reference changes a
// level or a phase.
TEST(BlockPath, EnvelopesAndSweepsOfEveryRateMatchTheReference) {
  const RoundWrites rates = [](Spu& spu, std::mt19937& rng) {
    for (unsigned v = 0; v < kVoiceCount; ++v) {
      spu.write16(v * 16 + 8, static_cast<std::uint16_t>(rng()));
      spu.write16(v * 16 + 10, static_cast<std::uint16_t>(rng()));
      for (unsigned ch = 0; ch < 2; ++ch) {
        spu.write16(v * 16 + 2 * ch, static_cast<std::uint16_t>(
                                         rng() % 2 ? 0x8000 | (rng() & 0x707F) : rng() & 0x7FFF));
      }
      if (rng() % 4 == 0) spu.write16(v * 16 + 12, static_cast<std::uint16_t>(rng()));
    }
    spu.write16(kPitchModLow, static_cast<std::uint16_t>(rng()));
    spu.write16(kKeyOnLow, static_cast<std::uint16_t>(rng() & rng()));
    spu.write16(kKeyOffHigh, static_cast<std::uint16_t>(rng() & rng()));
  };
  for (std::uint32_t seed = 60; seed <= 65; ++seed) {
    expect_same_as_reference(seed, seed % 2 == 0, 30, seed % 3 == 0, rates);
  }
}

// Voices that play the capture buffers, the reverb's work area or addresses that wrap past the
// top of sound RAM read what earlier samples of the same block wrote, as in the reference.
TEST(BlockPath, VoicesPlayingWhatTheBlockWritesMatchTheReference) {
  const RoundWrites placed = [](Spu& spu, std::mt19937& rng) {
    const std::uint16_t starts[] = {0x0000, 0x0080, 0x0100, 0x01F8, 0xF000, 0xF800, 0xFFFE};
    for (unsigned i = 0; i < 3; ++i) {
      const unsigned v = rng() % kVoiceCount;
      spu.write16(v * 16 + 6, starts[rng() % std::size(starts)]);
      spu.write16(v * 16 + 14, starts[rng() % std::size(starts)]);
      spu.write16(v < 16 ? kKeyOnLow : kKeyOnHigh, static_cast<std::uint16_t>(1u << (v % 16)));
    }
  };
  for (std::uint32_t seed = 70; seed <= 74; ++seed) {
    expect_same_as_reference(seed, false, 30, seed % 2 == 0, placed);
  }
}

// A voice playing just behind, at or ahead of the capture position, in each capture buffer and
// at several pitches: its fetches within a block read bytes captured earlier in the same block.
TEST(BlockPath, VoicesReadingAtTheCapturePositionMatchTheReference) {
  std::mt19937 rng(11);
  for (std::uint32_t buffer = 0; buffer < 0x1000; buffer += 0x400) {
    for (int delta = -200; delta <= 200; delta += 8) {
      for (const std::uint16_t pitch : {0x0800, 0x1000, 0x3FFF}) {
        Spu block;
        block.write16(kControl, 0xC001);  // CD audio in, captured into the first two buffers
        block.write16(kMainVolumeLeft, 0x3FFF);
        block.write16(kMainVolumeRight, 0x3FFF);
        block.write16(kCdVolumeLeft, 0x4000);
        block.write16(kCdVolumeRight, 0x4000);
        block.push_cd_audio(testing::random_cd_audio(rng, 600));
        block.run(rng() % 0x200);  // any capture position, some blocks wrapping the buffers
        const int at = static_cast<int>(buffer) + 2 * block.capture_position + delta;
        const auto unit = static_cast<std::uint16_t>(((at + 0x1000) % 0x1000) / 8);
        for (const unsigned v : {0u, 1u, 3u}) {  // voices 1 and 3 fill the other two buffers
          block.write16(v * 16 + 0, 0x3FFF);
          block.write16(v * 16 + 2, 0x3FFF);
          block.write16(v * 16 + 4, pitch);
          block.write16(v * 16 + 6, static_cast<std::uint16_t>(v == 0 ? unit : 0x200));
          block.write16(v * 16 + 8, 0x00FF);
          block.write16(v * 16 + 10, 0x1FC0 | 0x0E);
        }
        block.write16(kKeyOnLow, 0x000B);
        Spu reference = block;
        const Rendered got = by_blocks(block, 200, false);
        const Rendered want = by_samples(reference, 200, false);
        ASSERT_EQ(got.out, want.out) << "buffer " << buffer << " delta " << delta;
        ASSERT_TRUE(got.state == want.state) << "buffer " << buffer << " delta " << delta << ": "
                                             << first_difference(got.state, want.state);
      }
    }
  }
}

// Voices at high pitch through the capture buffers and the reverb's work area, silent (an
// envelope of 0 that never rises) or audible, some pitch-modulated, over sound RAM of random
// blocks whose flags loop them anywhere: each is placed from just behind to just ahead of the
// capture position or of a reverb store, so that its fetches in a block read bytes written by
// earlier samples of it, by the same sample, or later. Reverb on and off, the work area at the
// top, small, from inside the capture buffers or over all of sound RAM; CD audio captured.
TEST(BlockPath, VoicesCrossingTheCaptureBuffersAndTheWorkAreaMatchTheReference) {
  struct Case {
    std::uint16_t control;
    std::uint16_t reverb_start;
  };
  const Case cases[] = {{0xC085, 0xE000}, {0xC005, 0xE000}, {0xC085, 0x0000},
                        {0xC085, 0x0180}, {0xC085, 0xFFF0}, {0xC081, 0xC000}};
  const std::uint16_t pitches[] = {0x3FFF, 0x4000, 0x3000, 0x1800};
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      std::mt19937 rng(seed * 131 + c.reverb_start);
      Spu block;
      for (auto& b : block.ram) b = static_cast<std::uint8_t>(rng());
      testing::write_reverb(block, rng);
      for (unsigned i = 0; i < 32; ++i) {  // taps near the position, some apart
        block.write16(kReverbRegisters + 2 * i, static_cast<std::uint16_t>(rng() % 0x40));
      }
      block.write16(kReverbStart, c.reverb_start);
      block.write16(kControl, c.control);
      block.write16(kMainVolumeLeft, 0x3FFF);
      block.write16(kMainVolumeRight, 0x3FFF);
      block.write16(kCdVolumeLeft, 0x4000);
      block.write16(kCdVolumeRight, 0x4000);
      block.write16(kPitchModLow, static_cast<std::uint16_t>(rng() & rng()));
      block.write16(kReverbOnLow, static_cast<std::uint16_t>(rng()));
      block.push_cd_audio(testing::random_cd_audio(rng, 3000));
      block.run(rng() % 0x200);
      // A voice keyed on from behind or ahead of where the block's writes begin.
      const auto place = [&](Spu& spu, unsigned v) {
        const std::uint32_t base = std::uint32_t{c.reverb_start} * 8;
        std::uint32_t at = 0x400 * (rng() % 4) + 2u * spu.capture_position;
        if (rng() % 2) {
          const unsigned stores[] = {reverb::kSameLeft, reverb::kDiffLeft, reverb::kApf1Left,
                                     reverb::kApf2Left};
          const std::uint32_t tap =
              8u * spu.reg(kReverbRegisters + 2 * (stores[rng() % 4] + rng() % 2));
          at = base + (spu.reverb.address - base + tap) % (kSoundRamSize - base);
        }
        const std::int32_t delta = static_cast<std::int32_t>(rng() % 400) - 200;
        const std::uint32_t start = (at + static_cast<std::uint32_t>(delta)) & kSoundRamMask;
        const bool silent = rng() % 2 == 0;
        spu.write16(v * 16 + 0, 0x3FFF);
        spu.write16(v * 16 + 2, 0x2000);
        spu.write16(v * 16 + 4, pitches[rng() % std::size(pitches)]);
        spu.write16(v * 16 + 6, static_cast<std::uint16_t>(start / 8));
        spu.write16(v * 16 + 8, silent ? 0x7F00 : 0x00FF);  // an attack that never steps
        spu.write16(v * 16 + 10, 0x1FC0 | 0x0E);
        spu.write16(v < 16 ? kKeyOnLow : kKeyOnHigh, static_cast<std::uint16_t>(1u << (v % 16)));
      };
      for (unsigned v = 0; v < kVoiceCount; ++v) place(block, v);
      Spu reference = block;
      for (int round = 0; round < 12; ++round) {
        const std::size_t samples = 1 + rng() % 200;
        const bool tapped = round % 4 == 3;
        const Rendered got = by_blocks(block, samples, tapped);
        const Rendered want = by_samples(reference, samples, tapped);
        ASSERT_EQ(got.out, want.out) << c.reverb_start << " seed " << seed << " round " << round;
        ASSERT_EQ(first_tap_difference(got.taps, want.taps), -1)
            << c.reverb_start << " seed " << seed << " round " << round;
        ASSERT_TRUE(got.state == want.state)
            << c.reverb_start << " seed " << seed << " round " << round << ": "
            << first_difference(got.state, want.state);
        ASSERT_EQ(block.end_flags, reference.end_flags);
        for (int i = 0; i < 4; ++i) {  // again near where the writes are now
          const std::mt19937 before = rng;
          const unsigned v = rng() % kVoiceCount;
          place(block, v);
          rng = before;
          rng();
          place(reference, v);
        }
      }
    }
  }
}

// Fixed main volumes of each sign and size, left and right apart, over loud voices whose sums
// pass 16 bits: the mix limits each sum, then scales it (a product of -32768 by itself limited
// too), as the reference does sample by sample.
TEST(BlockPath, MixAtFixedMainVolumesMatchesTheReference) {
  const std::uint16_t volumes[][2] = {
      {0x3FFF, 0x2000}, {0x4000, 0x4000}, {0x7FFF, 0x0001}, {0x4000, 0x3FFF}, {0x0000, 0x5000}};
  for (const auto& volume : volumes) {
    std::vector<testing::Instrument> instruments;
    Spu block = testing::busy_spu(13, instruments, true);
    for (unsigned v = 0; v < kVoiceCount; ++v) {
      block.write16(v * 16 + 0, v % 2 ? 0x3FFF : 0x4000);  // -32768 on every other voice
      block.write16(v * 16 + 2, 0x3FFF);
    }
    block.write16(kCdVolumeLeft, 0x7FFF);
    block.write16(kMainVolumeLeft, volume[0]);
    block.write16(kMainVolumeRight, volume[1]);
    std::mt19937 rng(volume[0] ^ volume[1]);
    block.push_cd_audio(testing::random_cd_audio(rng, 1000));
    Spu reference = block;
    const Rendered got = by_blocks(block, 700, false);
    const Rendered want = by_samples(reference, 700, false);
    ASSERT_EQ(got.out, want.out) << volume[0] << " " << volume[1];
    ASSERT_TRUE(got.state == want.state) << first_difference(got.state, want.state);
    for (unsigned ch = 0; ch < 2; ++ch) {  // some sums were limited in each channel
      const std::int32_t v = static_cast<std::int16_t>(static_cast<std::uint16_t>(volume[ch] << 1));
      const std::int32_t loudest[2] = {std::min((32767 * v) >> 15, 32767),
                                       std::min((-32768 * v) >> 15, 32767)};
      long limited = 0;
      for (std::size_t k = ch; k < got.out.size(); k += 2) {
        limited += got.out[k] == loudest[0] || got.out[k] == loudest[1];
      }
      EXPECT_GT(limited, 0) << volume[0] << " " << volume[1] << " channel " << ch;
    }
  }
}

// The mix muted or not, with CD audio sent to the dry mix, to the reverb, to both or neither,
// the reverb on or off, at fixed or sweeping main volumes and CD volumes of every size, over CD
// audio at its extremes: the block path's mix matches the reference's, tapped or not.
TEST(BlockPath, MutedOrNotWithCdSentAnyWayMatchesTheReference) {
  const RoundWrites routing = [](Spu& spu, std::mt19937& rng) {
    const auto bit = [&](std::uint16_t b) { return static_cast<std::uint16_t>(rng() % 2 ? b : 0); };
    spu.write16(kControl, static_cast<std::uint16_t>(0x8000 | bit(0x4000) | bit(0x80) | bit(4) |
                                                     bit(1) | (spu.control() & 0x3F00)));
    const std::uint16_t cd_volumes[] = {0x8000, 0x7FFF, 0x4000, 0xC000, 0};
    const auto volume = [&]() -> std::uint16_t {
      switch (rng() % 4) {
        case 0:  // sweeping, any direction and rate
          return static_cast<std::uint16_t>(0x8000 | (rng() & 0x707F));
        case 1:
          return rng() % 2 ? 0x4000 : 0x3FFF;
        default:
          return static_cast<std::uint16_t>(rng() & 0x7FFF);
      }
    };
    for (unsigned ch = 0; ch < 2; ++ch) {
      spu.write16(kMainVolumeLeft + 2 * ch, volume());
      spu.write16(kCdVolumeLeft + 2 * ch, cd_volumes[rng() % std::size(cd_volumes)]);
    }
    std::vector<std::int16_t> cd = testing::random_cd_audio(rng, rng() % 300);
    for (auto& v : cd) v = rng() % 3 == 0 ? (rng() % 2 ? -32768 : 32767) : v;
    spu.push_cd_audio(cd);
  };
  for (std::uint32_t seed = 80; seed <= 85; ++seed) {
    expect_same_as_reference(seed, seed % 3 == 0, 30, seed % 2 == 0, routing);
  }
}

// Deferred blocks of a silent voice made audible by a direct envelope write decode at its
// first audible sample, as in the reference.
TEST(BlockPath, AudibleVoiceWithDeferredBlocksMatchesTheReference) {
  std::vector<testing::Instrument> instruments;
  Spu block = testing::busy_spu(5, instruments, true);
  block.write16(kKeyOffLow, 0xFFFF);
  block.write16(kKeyOffHigh, 0x00FF);
  for (unsigned v = 0; v < kVoiceCount; ++v) block.write16(v * 16 + 12, 0);
  block.run(200);  // silent voices step on, deferring their blocks
  Spu reference = block;
  for (unsigned v = 0; v < kVoiceCount; v += 3) {
    block.write16(v * 16 + 12, 0x3000);
    reference.write16(v * 16 + 12, 0x3000);
  }
  ASSERT_GT(block.voices[0].pending_count, 0);
  const Rendered got = by_blocks(block, 300, true);
  const Rendered want = by_samples(reference, 300, true);
  EXPECT_EQ(first_tap_difference(got.taps, want.taps), -1);
  EXPECT_EQ(got.out, want.out);
  EXPECT_TRUE(got.state == want.state) << first_difference(got.state, want.state);
  EXPECT_NE(std::count(got.out.begin(), got.out.end(), 0), static_cast<long>(got.out.size()));
}

// A silent voice still stepping defers the blocks it passes; past the deferral limit the
// oldest decode through its history and window, which the block path keeps as the reference
// does. Every block looks at the history, so none lets the deferral drop the ones before it.
TEST(BlockPath, SilentVoicePastTheDeferralLimitMatchesTheReference) {
  for (const std::uint16_t pitch : {0x4000, 0x2C00, 0x1000}) {
    Spu block;
    block.write16(kControl, 0xC000);
    std::mt19937 rng(pitch);
    constexpr unsigned kBlocks = 40;
    for (unsigned b = 0; b < kBlocks; ++b) {
      adpcm::Block data = testing::random_block(rng, b == 0 ? 4 : (b + 1 == kBlocks ? 3 : 0));
      data[0] = static_cast<std::uint8_t>(0x10 + (rng() % 4) * 0x10 + rng() % 12);  // filters 1-4
      testing::write_block(block, 0x1000 + 16 * b, data);
    }
    for (const unsigned v : {0u, 5u}) {
      block.write16(v * 16 + 0, 0x3FFF);
      block.write16(v * 16 + 2, 0x3FFF);
      block.write16(v * 16 + 4, pitch);
      block.write16(v * 16 + 6, 0x200);
      block.write16(v * 16 + 8, 0x00FF);
      block.write16(v * 16 + 10, 0x0000);  // the fastest linear release
    }
    block.write16(kKeyOnLow, 0x0021);
    block.run(50);
    block.write16(kKeyOffLow, 0x0021);
    Spu reference = block;
    for (int round = 0; round < 12; ++round) {
      const std::size_t samples = 40 + rng() % 100;
      const Rendered got = by_blocks(block, samples, false);
      const Rendered want = by_samples(reference, samples, false);
      ASSERT_EQ(got.out, want.out) << pitch << " round " << round;
      ASSERT_TRUE(got.state == want.state)
          << pitch << " round " << round << ": " << first_difference(got.state, want.state);
    }
    EXPECT_TRUE(block.voices[0].silent());
  }
}

// The noise generator at every clock (its shift and step), from timers at, just past and far
// above a step, and from one below zero (only a loaded state holds one), every voice on noise:
// the block path hears and keeps the levels the reference steps to.
TEST(BlockPath, NoiseAtEveryClockMatchesTheReference) {
  for (unsigned shift = 0; shift < 16; ++shift) {
    for (unsigned step = 0; step < 4; ++step) {
      for (const std::int32_t timer : {0, 3, 7, 0x1FFFF, 0x40000, -9}) {
        std::vector<testing::Instrument> instruments;
        Spu block = testing::busy_spu(shift * 4 + step + 1, instruments);
        block.write16(kControl, static_cast<std::uint16_t>(0xC000 | shift << 10 | step << 8));
        block.write16(kNoiseLow, 0xFFFF);
        block.write16(kNoiseHigh, 0x00FF);
        block.noise_timer = timer;
        block.noise_level = 0x1234;
        Spu reference = block;
        const Rendered got = by_blocks(block, 700, false);
        const Rendered want = by_samples(reference, 700, false);
        const std::string clock = "shift " + std::to_string(shift) + " step " +
                                  std::to_string(step) + " timer " + std::to_string(timer);
        ASSERT_EQ(got.out, want.out) << clock;
        ASSERT_TRUE(got.state == want.state)
            << clock << ": " << first_difference(got.state, want.state);
      }
    }
  }
}

// Silence (dormant voices, no CD audio, a quiet reverb) still captures zeros, sweeps the main
// volume and keeps the reverb's bookkeeping, as the reference does; CD audio and a ringing
// reverb tail end it; tapped or not.
TEST(BlockPath, SilenceMatchesTheReference) {
  std::vector<testing::Instrument> instruments;
  Spu block = testing::busy_spu(9, instruments);
  block.run(300);
  block.write16(kKeyOffLow, 0xFFFF);
  block.write16(kKeyOffHigh, 0x00FF);
  for (unsigned v = 0; v < kVoiceCount; ++v) {
    block.write16(v * 16 + 4, 0);
    block.write16(v * 16 + 12, 0);
  }
  block.write16(kControl, 0xC005);                         // reverb off
  block.write16(kMainVolumeLeft, 0x8000 | 0x1000 | 0x60);  // sweeping down
  block.write16(kMainVolumeRight, 0x0200);
  const auto set_reverb_volume = [](Spu& spu, std::uint16_t v) {
    spu.write16(kReverbVolumeLeft, v);
    spu.write16(kReverbVolumeRight, v);
  };
  set_reverb_volume(block, 0);
  Spu reference = block;
  std::mt19937 rng(3);
  for (int round = 0; round < 14; ++round) {
    if (round % 5 == 0) {  // captured into the buffers the silence then overwrites
      const auto cd = testing::random_cd_audio(rng, 300);
      block.push_cd_audio(cd);
      reference.push_cd_audio(cd);
    }
    if (round == 7 || round == 10) {
      set_reverb_volume(block, round == 7 ? 0x3000 : 0);
      set_reverb_volume(reference, round == 7 ? 0x3000 : 0);
    }
    const std::size_t samples = 1 + rng() % 700;
    const bool tapped = round % 2 == 1;
    const Rendered got = by_blocks(block, samples, tapped);
    const Rendered want = by_samples(reference, samples, tapped);
    ASSERT_EQ(got.out, want.out) << round;
    ASSERT_EQ(first_tap_difference(got.taps, want.taps), -1) << round;
    ASSERT_TRUE(got.state == want.state)
        << round << ": " << first_difference(got.state, want.state);
    ASSERT_EQ(block.capture_position, reference.capture_position) << round;
    ASSERT_EQ(block.reverb.tail, reference.reverb.tail) << round;
  }
}

}  // namespace
}  // namespace qel_spu

namespace qel_spu {
namespace {

// Silent voices (Off at level 0) still step through sound RAM, deferring their blocks; the
// block path steps them by their block ends alone. Every case keeps all 24 voices silent but
// for the ones it names, and compares each round with the reference: output, tap frames, the
// record (addresses, pitch counters, history and window after the deferred blocks), the
// deferred blocks themselves, the history and window as they stand, end flags and the
// interrupt.
enum class Filters { HistoryFree, Predicted, Mixed };
enum class Ending { None, Repeat, OneShot };
struct SilentCase {
  const char* name;
  std::vector<std::uint16_t> pitches;  // voice v plays pitches[v % size]
  Filters filters = Filters::Mixed;
  Ending ending = Ending::Repeat;
  std::uint32_t pitch_mod = 0;
  bool audible_leaders = false;  // even voices keyed on and audible
  bool sweeps = false;           // swept volumes on some voices
  bool made_audible = false;     // envelope writes between blocks
  bool save_and_load = false;
  bool control_clear = false;  // control bit 15 cleared in some rounds
  bool armed = false;          // the interrupt armed over the voices' blocks
  bool tapped = false;
};

constexpr std::uint32_t kSilentArea = 0x2000;  // where the silent voices' samples start
constexpr unsigned kSilentBlocks = 0x1000;     // 64 KiB of blocks

// Samples of 18 to 40 blocks one after another, most starting with a loop start (and some with
// another inside) and ending as the case asks, with filters of the case's kind and some blocks
// all zero.
std::vector<std::uint16_t> write_silent_samples(Spu& spu, std::mt19937& rng, const SilentCase& c) {
  std::vector<std::uint16_t> starts;
  unsigned b = 0;
  while (b < kSilentBlocks) {
    const unsigned length = std::min(18 + static_cast<unsigned>(rng() % 23), kSilentBlocks - b);
    starts.push_back(static_cast<std::uint16_t>((kSilentArea + 16 * b) / 8));
    for (unsigned i = 0; i < length; ++i, ++b) {
      std::uint8_t flags = ((i == 0 && rng() % 4 != 0) || rng() % 16 == 0) ? 4 : 0;
      if (i + 1 == length && c.ending != Ending::None) {
        flags |= c.ending == Ending::Repeat ? 3 : 1;
      }
      adpcm::Block block = testing::random_block(rng, flags);
      unsigned filter = 0;
      switch (c.filters) {
        case Filters::HistoryFree:
          filter = rng() % 2 ? 0 : 5 + rng() % 3;
          break;
        case Filters::Predicted:
          filter = 1 + rng() % 4;
          break;
        case Filters::Mixed:
          filter = rng() % 8;
          break;
      }
      block[0] = static_cast<std::uint8_t>((block[0] & 0x8F) | (filter << 4));
      if (c.filters != Filters::Predicted && rng() % 6 == 0) {
        block.fill(0);
        block[1] = flags;
      }
      testing::write_block(spu, kSilentArea + 16 * b, block);
    }
  }
  return starts;
}

void expect_silent_voices_match(const SilentCase& c, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Spu block;
  const std::vector<std::uint16_t> starts = write_silent_samples(block, rng, c);
  block.write16(kControl, 0xC000);
  block.write16(kMainVolumeLeft, 0x3FFF);
  block.write16(kMainVolumeRight, 0x3FFF);
  block.write16(kPitchModLow, static_cast<std::uint16_t>(c.pitch_mod));
  block.write16(kPitchModHigh, static_cast<std::uint16_t>(c.pitch_mod >> 16));
  for (unsigned v = 0; v < kVoiceCount; ++v) {
    const bool swept = c.sweeps && v % 3 == 0;
    block.write16(v * 16 + 0, swept ? static_cast<std::uint16_t>(0x8000 | (rng() & 0x707F))
                                    : static_cast<std::uint16_t>(rng() & 0x7FFF));
    block.write16(v * 16 + 2, swept ? static_cast<std::uint16_t>(0x8000 | (rng() & 0x707F))
                                    : static_cast<std::uint16_t>(rng() & 0x7FFF));
    block.write16(v * 16 + 4, c.pitches[v % c.pitches.size()]);
    block.write16(v * 16 + 6, starts[rng() % starts.size()]);
    block.write16(v * 16 + 8, 0x0A0F);  // attack in steps, straight to a sustain of full level
    block.write16(v * 16 + 10, 0x1FC0 | 0x0E);
  }
  block.write16(kKeyOnLow, 0xFFFF);
  block.write16(kKeyOnHigh, 0x00FF);
  block.run(37);                    // fetched, with the envelope counters part way
  block.write16(kControl, 0x4000);  // every voice Off at level 0, its counter kept
  block.write16(kControl, 0xC000);
  if (c.audible_leaders) {
    block.write16(kKeyOnLow, 0x5555);
    block.write16(kKeyOnHigh, 0x0055);
  }
  Spu reference = block;

  std::size_t most_pending = 0;
  std::uint32_t ends = 0;
  bool sounded = false;
  bool fired = false;
  for (int round = 0; round < 24; ++round) {
    const auto both = [&](auto write) {
      write(block);
      write(reference);
    };
    // Writes between blocks, the same to both.
    const unsigned v = rng() % kVoiceCount;
    const std::uint16_t value = static_cast<std::uint16_t>(rng());
    switch (round % 4) {
      case 0:
        both([&](Spu& s) {
          s.write16(v * 16 + 4, c.pitches[value % c.pitches.size()]);
          const bool swept = c.sweeps && value % 2 == 0;
          s.write16(v * 16 + 2 * (value % 2), swept ? 0x8000 | (value & 0x707F) : value & 0x7FFF);
        });
        break;
      case 1:
        if (c.made_audible) {
          // Audible at once from its deferred blocks, or silent again.
          both([&](Spu& s) { s.write16(v * 16 + 12, value % 3 ? 0x2000 | (value & 0x1FFF) : 0); });
        }
        break;
      case 2:
        if (c.control_clear) {
          // Sometimes just after a key-on, which leaves its block to the first sample.
          both([&](Spu& s) {
            if (value % 2) s.write16(v < 16 ? kKeyOnLow : kKeyOnHigh, 1u << (v % 16));
            s.write16(kControl, 0x4000);
            if (round % 8 != 2) s.write16(kControl, 0xC000);
          });
        }
        break;
      default:
        if (c.armed) {
          // Armed afresh at a block one of the voices is about to fetch.
          const Voice& target = block.voices[value % kVoiceCount];
          const auto unit = static_cast<std::uint16_t>(
              ((target.current_address + 16 * (1 + value % 4)) & kSoundRamMask) / 8);
          both([&](Spu& s) {
            s.write16(kIrqAddress, unit);
            s.write16(kControl, 0xC000);
            s.write16(kControl, 0xC040);
          });
        }
        break;
    }
    if (c.save_and_load && round % 3 == 1) {
      both([&](Spu& s) {
        std::vector<std::uint8_t> blob;
        s.save_into(blob);
        ASSERT_TRUE(s.load(blob).has_value());
      });
    }
    const std::size_t samples = round % 5 == 4 ? 1 + rng() % 6 : 1 + rng() % 400;
    const bool tapped = c.tapped && round % 2 == 0;
    const Rendered got = by_blocks(block, samples, tapped);
    const Rendered want = by_samples(reference, samples, tapped);
    const std::string at =
        std::string(c.name) + " seed " + std::to_string(seed) + " round " + std::to_string(round);
    ASSERT_EQ(got.out, want.out) << at;
    ASSERT_EQ(first_tap_difference(got.taps, want.taps), -1) << at;
    ASSERT_TRUE(got.state == want.state) << at << ": " << first_difference(got.state, want.state);
    ASSERT_EQ(block.end_flags, reference.end_flags) << at;
    ASSERT_EQ(block.irq_at, reference.irq_at) << at;
    for (unsigned w = 0; w < kVoiceCount; ++w) {
      const Voice& a = block.voices[w];
      const Voice& b = reference.voices[w];
      ASSERT_EQ(a.pending_count, b.pending_count) << at << " voice " << w;
      ASSERT_TRUE(
          std::equal(a.pending.begin(), a.pending.begin() + a.pending_count, b.pending.begin()))
          << at << " voice " << w;
      ASSERT_EQ(a.phase, b.phase) << at << " voice " << w;
      ASSERT_EQ(a.window, b.window) << at << " voice " << w;
      ASSERT_EQ(a.s1, b.s1) << at << " voice " << w;
      ASSERT_EQ(a.s2, b.s2) << at << " voice " << w;
      most_pending = std::max<std::size_t>(most_pending, a.pending_count);
    }
    ends |= block.end_flags;
    fired |= block.irq_at.has_value();
    sounded |= std::any_of(got.out.begin(), got.out.end(), [](std::int16_t s) { return s != 0; });
  }
  // The cases reach what they are named for.
  if (c.ending != Ending::None && c.pitches[0] >= 0x1000) {
    EXPECT_NE(ends, 0u) << c.name;
  }
  if (c.filters == Filters::Predicted && c.pitches[0] >= 0x1000) {
    EXPECT_GE(most_pending, 10u) << c.name;
  }
  if (c.made_audible || c.audible_leaders) {
    EXPECT_TRUE(sounded) << c.name;
  }
  if (c.armed) {
    EXPECT_TRUE(fired) << c.name;
  }
}

TEST(BlockPath, SilentVoicesStepLikeTheReference) {
  const std::vector<std::uint16_t> high = {0x3FFF, 0x3000, 0x2A7B};
  const std::uint32_t odd = 0xAAAAAA;
  const SilentCase cases[] = {
      {.name = "high pitches", .pitches = high},
      {.name = "low pitches", .pitches = {0x0100, 0x0013, 0x0800, 0x0000}},
      {.name = "pitch 0x4000 and above", .pitches = {0x4000, 0x5123, 0xFFFF}},
      {.name = "history-free blocks", .pitches = high, .filters = Filters::HistoryFree},
      {.name = "predicted blocks, deferred past the limit",
       .pitches = high,
       .filters = Filters::Predicted},
      {.name = "no loops", .pitches = high, .ending = Ending::None},
      {.name = "one-shot loops release", .pitches = high, .ending = Ending::OneShot},
      {.name = "one-shot predicted",
       .pitches = {0x4000, 0x1234},
       .filters = Filters::Predicted,
       .ending = Ending::OneShot},
      {.name = "modulated by silent voices",
       .pitches = {0x3FFF, 0x8123, 0xC000},
       .pitch_mod = 0xFFFFFF},
      {.name = "modulated by audible voices",
       .pitches = {0x3FFF, 0x8123, 0x2000},
       .pitch_mod = odd,
       .audible_leaders = true},
      {.name = "swept volumes", .pitches = high, .sweeps = true, .tapped = true},
      {.name = "made audible by envelope writes",
       .pitches = high,
       .filters = Filters::Predicted,
       .made_audible = true},
      {.name = "made audible, history-free",
       .pitches = high,
       .filters = Filters::HistoryFree,
       .made_audible = true,
       .tapped = true},
      {.name = "saved and loaded",
       .pitches = high,
       .filters = Filters::Predicted,
       .made_audible = true,
       .save_and_load = true},
      {.name = "control bit 15 clear",
       .pitches = high,
       .ending = Ending::OneShot,
       .control_clear = true},
      {.name = "interrupt armed", .pitches = high, .filters = Filters::Predicted, .armed = true},
  };
  for (const SilentCase& c : cases) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(c.name);
      expect_silent_voices_match(c, seed);
    }
  }
}

}  // namespace
}  // namespace qel_spu

namespace qel_spu {
namespace {

// A silent voice whose pitch counter lies just short of, on, or just past the count of steps
// to its block's end, over runs that stop just before, at and just after that sample: the
// fetch falls on the reference's sample exactly.
TEST(BlockPath, SilentVoiceReachesItsBlockEndOnTheReferenceSample) {
  for (const std::uint16_t pitch : {0x0001, 0x0013, 0x0FFF, 0x3FFF, 0x4000}) {
    for (const std::uint32_t steps : {1u, 2u, 7u, 63u, 64u, 65u}) {
      for (const int delta : {-1, 0, 1}) {
        const std::int64_t counter = std::int64_t{0x1C000} - std::int64_t{steps} * pitch + delta;
        if (counter < 0 || counter > 0x1BFFF) continue;
        for (const std::uint32_t samples : {steps - 1, steps, steps + 1}) {
          if (samples == 0) continue;
          Spu block;
          std::mt19937 rng(pitch + steps);
          for (std::uint32_t a = 0x1000; a < 0x1400; a += 16) {
            testing::write_block(block, a, testing::random_block(rng, a == 0x1010 ? 1 : 0));
          }
          block.write16(kControl, 0xC000);
          block.write16(4, pitch);
          block.write16(6, 0x1000 / 8);
          block.write16(14, 0x1200 / 8);
          block.write16(kKeyOnLow, 1);
          block.write16(kKeyOffLow, 1);
          block.run(1);
          block.voices[0].envelope_level = 0;
          block.voices[0].phase = Phase::Off;
          block.voices[0].pitch_counter = static_cast<std::uint32_t>(counter);
          Spu reference = block;
          const Rendered got = by_blocks(block, samples, false);
          const Rendered want = by_samples(reference, samples, false);
          const std::string at = std::to_string(pitch) + " " + std::to_string(steps) + " " +
                                 std::to_string(delta) + " " + std::to_string(samples);
          ASSERT_TRUE(got.state == want.state)
              << at << ": " << first_difference(got.state, want.state);
          ASSERT_EQ(block.voices[0].pending_count, reference.voices[0].pending_count) << at;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qel_spu
