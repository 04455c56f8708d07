#include "qel_spu/voice.h"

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
  if (pos == 0 && neg == 0) {
    // No prediction: the samples are the shifted nibbles, with no chain through the history.
    for (std::size_t i = 0; i < kBlockSamples; ++i) {
      const unsigned nibble = (block[2 + i / 2] >> ((i & 1) * 4)) & 0xF;
      out[i] = static_cast<std::int16_t>(static_cast<std::int16_t>(nibble << 12) >> shift);
    }
    s2 = out[kBlockSamples - 2];
    s1 = out[kBlockSamples - 1];
    return;
  }
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    const unsigned nibble = (block[2 + i / 2] >> ((i & 1) * 4)) & 0xF;
    const std::int32_t raw = static_cast<std::int16_t>(nibble << 12) >> shift;
    // raw * 64 joins the sum before the shift (exact), keeping only s1 on the critical path.
    const std::int32_t rest = s2 * neg + 32 + raw * 64;
    const std::int32_t sample = clamp16((s1 * pos + rest) >> 6);
    s2 = s1;
    s1 = sample;
    out[i] = static_cast<std::int16_t>(sample);
  }
}

}  // namespace qel_spu::adpcm
