#include "qel_spu/voice.h"

#include <array>

namespace qel_spu::adpcm {
namespace {

constexpr std::int32_t kPositive[8] = {0, 60, 115, 98, 122, 0, 0, 0};
constexpr std::int32_t kNegative[8] = {0, 0, -52, -55, -60, 0, 0, 0};

}  // namespace

void decode_block(std::span<const std::uint8_t, kBlockBytes> block, std::int32_t& s1,
                  std::int32_t& s2, std::span<std::int16_t, kBlockSamples> out) {
  unsigned shift = block[0] & 0xF;
  if (shift > 12) shift = 9;
  const unsigned filter = (block[0] >> 4) & 7;
  const std::int32_t pos = kPositive[filter];
  const std::int32_t neg = kNegative[filter];
  // The shifted nibbles first, in a loop without a chain through the history.
  std::array<std::int32_t, kBlockSamples> raw;
  for (std::size_t b = 0; b < kBlockSamples / 2; ++b) {
    const unsigned byte = block[2 + b];
    raw[2 * b] = static_cast<std::int16_t>(byte << 12) >> shift;
    raw[2 * b + 1] = static_cast<std::int16_t>((byte & 0xF0) << 8) >> shift;
  }
  if (pos == 0 && neg == 0) {
    // No prediction: the samples are the shifted nibbles.
    for (std::size_t i = 0; i < kBlockSamples; ++i) out[i] = static_cast<std::int16_t>(raw[i]);
    s2 = raw[kBlockSamples - 2];
    s1 = raw[kBlockSamples - 1];
    return;
  }
  // raw * 64 joins the sum before the shift (exact), keeping only s1 on the critical path.
  for (std::size_t i = 0; i < kBlockSamples; ++i) raw[i] = raw[i] * 64 + 32;
  std::int32_t a = s1;
  std::int32_t b = s2;
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    const std::int32_t sample = clamp16((a * pos + b * neg + raw[i]) >> 6);
    b = a;
    a = sample;
    out[i] = static_cast<std::int16_t>(sample);
  }
  s1 = a;
  s2 = b;
}

}  // namespace qel_spu::adpcm
