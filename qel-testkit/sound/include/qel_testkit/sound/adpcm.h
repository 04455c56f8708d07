#pragma once

// The sound processor's ADPCM as a small encoder for synthetic instruments: 28 samples to a
// 16-byte block, each block taking the filter and shift that follow its samples most closely.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qel_testkit::sound {

using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

inline constexpr std::size_t kBlockBytes = 16;
inline constexpr std::size_t kBlockSamples = 28;

// Bits of a block's flag byte (its second byte).
namespace block_flag {
inline constexpr std::uint8_t kLoopEnd = 0x01;
inline constexpr std::uint8_t kRepeat = 0x02;  // with kLoopEnd: go on at the loop start
inline constexpr std::uint8_t kLoopStart = 0x04;
}  // namespace block_flag

// The samples as blocks (the last one filled up with silence). The block at loop_block starts
// the loop; the last block ends it and repeats from there.
Bytes encode_adpcm(std::span<const std::int16_t> samples, std::size_t loop_block);

// What one nibble step of a block stands for: its samples decode to within this of the source.
std::int32_t quantisation_step(std::span<const std::uint8_t, kBlockBytes> block);

// Synthetic sources: a sine and a square of a period in samples, and noise from a seed.
Samples sine(std::size_t period, std::size_t length, std::int16_t amplitude);
Samples square(std::size_t period, std::size_t length, std::int16_t amplitude);
Samples noise_burst(std::size_t length, std::uint32_t seed, std::int16_t amplitude);

}  // namespace qel_testkit::sound
