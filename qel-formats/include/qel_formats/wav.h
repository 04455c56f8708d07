#pragma once

// The audio capture file: 16-bit stereo PCM at 44,100 sample frames per second.

#include <cstdint>
#include <span>
#include <vector>

namespace qel_formats {

// The 44-byte header and the samples (left and right interleaved), all little-endian; the two
// size fields hold their values modulo 2^32.
std::vector<std::uint8_t> wav(std::span<const std::int16_t> samples);

// The largest magnitude of any sample (-32768 gives 32768); 0 without samples.
std::uint32_t peak(std::span<const std::int16_t> samples);

}  // namespace qel_formats
