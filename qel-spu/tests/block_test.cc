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
        ASSERT_TRUE(got.state == want.state)
            << "buffer " << buffer << " delta " << delta << ": "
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
