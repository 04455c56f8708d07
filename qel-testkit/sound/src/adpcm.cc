/*
 * Turns 16-bit samples into 16-byte ADPCM blocks by exhaustive search, and generates the test
 * waveforms to feed it. For each block the encoder tries every filter and shift pair, decodes as
 * it goes, and keeps the pair whose largest single error is smallest. Blocks must be encoded in
 * order, because the two last decoded samples of one block feed the predictions of the next.
 */
#include "qel_testkit/sound/adpcm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qel_testkit::sound {
namespace {

constexpr std::int32_t kPositive[5] = {0, 60, 115, 98, 122};
constexpr std::int32_t kNegative[5] = {0, 0, -52, -55, -60};
constexpr unsigned kFilters = 5;
constexpr unsigned kShifts = 13;

std::int32_t clamp16(std::int32_t v) { return std::clamp<std::int32_t>(v, -32768, 32767); }

// One block tried with one filter and shift: its nibbles, its worst error and the history it
// leaves, decoding exactly as the hardware does.
struct Trial {
  std::array<std::uint8_t, kBlockSamples> nibbles{};
  std::int32_t worst = 0;
  std::int32_t s1 = 0;
  std::int32_t s2 = 0;
};

Trial try_block(std::span<const std::int16_t, kBlockSamples> samples, unsigned filter,
                unsigned shift, std::int32_t s1, std::int32_t s2) {
  Trial t;
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    const std::int32_t prediction = s1 * kPositive[filter] + s2 * kNegative[filter] + 32;
    std::int32_t best_error = std::numeric_limits<std::int32_t>::max();
    std::int32_t best_value = 0;
    for (std::int32_t nibble = -8; nibble <= 7; ++nibble) {
      // The nibble sits in the top four bits before the arithmetic shift: 7 at shift 4 gives 28672
      // >> 4 = 1792, and neighbouring nibbles lie 256 apart.
      const std::int32_t raw = static_cast<std::int16_t>(nibble * 4096) >> shift;
      const std::int32_t value = clamp16((prediction + raw * 64) >> 6);
      const std::int32_t error = std::abs(value - samples[i]);
      if (error < best_error) {
        best_error = error;
        best_value = value;
        t.nibbles[i] = static_cast<std::uint8_t>(nibble & 0xF);
      }
    }
    t.worst = std::max(t.worst, best_error);
    // The history takes the decoded value, not the source sample, since that is all a decoder has;
    // otherwise errors would build up unseen.
    s2 = s1;
    s1 = best_value;
  }
  t.s1 = s1;
  t.s2 = s2;
  return t;
}

}  // namespace

Bytes encode_adpcm(std::span<const std::int16_t> samples, std::size_t loop_block) {
  // Rounds up, so 29 samples make 2 blocks; empty input still gives one silent block.
  const std::size_t blocks =
      std::max<std::size_t>(1, (samples.size() + kBlockSamples - 1) / kBlockSamples);
  Samples padded(samples.begin(), samples.end());
  padded.resize(blocks * kBlockSamples, 0);
  Bytes out(blocks * kBlockBytes, 0);
  std::int32_t s1 = 0;
  std::int32_t s2 = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::span<const std::int16_t, kBlockSamples> block(padded.data() + b * kBlockSamples,
                                                             kBlockSamples);
    Trial best;
    unsigned best_filter = 0;
    unsigned best_shift = 0;
    best.worst = std::numeric_limits<std::int32_t>::max();
    for (unsigned filter = 0; filter < kFilters; ++filter) {
      for (unsigned shift = 0; shift < kShifts; ++shift) {
        const Trial t = try_block(block, filter, shift, s1, s2);
        // Strictly less, so a tie keeps the lowest filter, then the lowest shift.
        if (t.worst < best.worst) {
          best = t;
          best_filter = filter;
          best_shift = shift;
        }
      }
    }
    std::uint8_t* o = out.data() + b * kBlockBytes;
    o[0] = static_cast<std::uint8_t>(best_filter << 4 | best_shift);
    // A loop_block past the last block matches nothing and leaves the data without a loop start.
    if (b == loop_block) o[1] |= block_flag::kLoopStart;
    if (b == blocks - 1) o[1] |= block_flag::kLoopEnd | block_flag::kRepeat;
    for (std::size_t i = 0; i < kBlockSamples; i += 2) {
      // The earlier sample goes in the low nibble: 3 then 10 is stored as 0xA3.
      o[2 + i / 2] = static_cast<std::uint8_t>(best.nibbles[i] | best.nibbles[i + 1] << 4);
    }
    s1 = best.s1;
    s2 = best.s2;
  }
  return out;
}

std::int32_t quantisation_step(std::span<const std::uint8_t, kBlockBytes> block) {
  const unsigned shift = block[0] & 0xF;
  // Shift 0 gives 4096 and shift 12, the largest the encoder picks, gives 1.
  return std::int32_t{1} << (12 - std::min(shift, 12u));
}

Samples sine(std::size_t period, std::size_t length, std::int16_t amplitude) {
  Samples out(length);
  for (std::size_t i = 0; i < length; ++i) {
    // Taking the remainder first makes every period repeat identically. The period must not be 0.
    const double phase =
        2.0 * std::numbers::pi * static_cast<double>(i % period) / static_cast<double>(period);
    out[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(phase)));
  }
  return out;
}

Samples square(std::size_t period, std::size_t length, std::int16_t amplitude) {
  Samples out(length);
  for (std::size_t i = 0; i < length; ++i) {
    // An odd period has the longer half low: 5 gives 2 high and 3 low samples.
    out[i] = i % period < period / 2 ? amplitude : static_cast<std::int16_t>(-amplitude);
  }
  return out;
}

Samples noise_burst(std::size_t length, std::uint32_t seed, std::int16_t amplitude) {
  Samples out(length);
  std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  // Counts the values from -amplitude to amplitude with zero: 100 gives 201, so the remainder 0 to
  // 200 becomes -100 to 100.
  const std::uint32_t span = 2u * static_cast<std::uint32_t>(amplitude) + 1;
  for (std::size_t i = 0; i < length; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(x % span) - amplitude);
  }
  return out;
}

}  // namespace qel_testkit::sound
