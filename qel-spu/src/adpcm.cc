// The ADPCM blocks: 28 samples decoded from 16 bytes with their history, and the passes that
// remember what a block does from each history.
#include <algorithm>
#include <array>
#include <cstring>

#include "qel_spu/voice.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_SPU_SSE2 1
#endif

namespace qel_spu::adpcm {
namespace {

constexpr std::int32_t kPositive[8] = {0, 60, 115, 98, 122, 0, 0, 0};
constexpr std::int32_t kNegative[8] = {0, 0, -52, -55, -60, 0, 0, 0};

// The block's 28 nibbles in sample order (low nibble first), each in the top of a 16-bit value
// and shifted down arithmetically by `shift`; four entries of padding follow.
using Nibbles = std::array<std::int16_t, 32>;

void shifted_nibbles(std::span<const std::uint8_t, kBlockBytes> block, unsigned shift,
                     Nibbles& raw) {
#ifdef QEL_SPU_SSE2
  const __m128i bytes =
      _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data())), 2);
  const __m128i low_mask = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_and_si128(bytes, low_mask);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_mask);
  // One nibble a byte, in sample order, then each in the top four bits of its own halfword.
  const __m128i first = _mm_unpacklo_epi8(low, high);
  const __m128i second = _mm_unpackhi_epi8(low, high);
  const __m128i zero = _mm_setzero_si128();
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
  const __m128i halves[4] = {_mm_unpacklo_epi8(zero, first), _mm_unpackhi_epi8(zero, first),
                             _mm_unpacklo_epi8(zero, second), _mm_unpackhi_epi8(zero, second)};
  for (unsigned i = 0; i < 4; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(raw.data() + 8 * i),
                     _mm_sra_epi16(_mm_slli_epi16(halves[i], 4), count));
  }
#else
  for (std::size_t b = 0; b < kBlockSamples / 2; ++b) {
    const unsigned byte = block[2 + b];
    raw[2 * b] = static_cast<std::int16_t>(static_cast<std::int16_t>(byte << 12) >> shift);
    raw[2 * b + 1] =
        static_cast<std::int16_t>(static_cast<std::int16_t>((byte & 0xF0) << 8) >> shift);
  }
#endif
}

}  // namespace

void decode_block(std::span<const std::uint8_t, kBlockBytes> block, std::int32_t& s1,
                  std::int32_t& s2, std::span<std::int16_t, kBlockSamples> out) {
  unsigned shift = block[0] & 0xF;
  if (shift > 12) shift = 9;
  const unsigned filter = (block[0] >> 4) & 7;
  const std::int32_t pos = kPositive[filter];
  const std::int32_t neg = kNegative[filter];
  // The shifted nibbles first, without a chain through the history.
  Nibbles raw;
  shifted_nibbles(block, shift, raw);
  if (pos == 0 && neg == 0) {
    // No prediction: the samples are the shifted nibbles.
    std::copy_n(raw.begin(), kBlockSamples, out.begin());
    s2 = raw[kBlockSamples - 2];
    s1 = raw[kBlockSamples - 1];
    return;
  }
  // raw * 64 + 32 joins the sum before the shift (exact), and so does the older sample's term
  // ahead of the newer's: only one multiply, an add and the shift lie on the chain from one
  // sample to the next.
  std::int32_t a = s1;
  std::int32_t b = s2;
#pragma GCC unroll 28
  for (std::size_t i = 0; i < kBlockSamples; ++i) {
    const std::int32_t rest = b * neg + (raw[i] * 64 + 32);
    // The limit as a branch that is rarely taken, off the chain too.
    std::int32_t sample = (a * pos + rest) >> 6;
    if (static_cast<std::uint32_t>(sample + 32768) > 0xFFFF) [[unlikely]] {
      sample = sample < 0 ? -32768 : 32767;
    }
    b = a;
    a = sample;
    out[i] = static_cast<std::int16_t>(sample);
  }
  s1 = a;
  s2 = b;
}

void BlockPasses::pass(const Block& block, std::int32_t& s1, std::int32_t& s2, Tail& tail) {
  std::uint64_t halves[2];
  std::memcpy(halves, block.data(), sizeof halves);
  const std::uint64_t history =
      std::uint64_t{static_cast<std::uint32_t>(s1)} << 32 | static_cast<std::uint32_t>(s2);
  std::uint64_t h = (halves[0] ^ (halves[1] * 0x9E3779B97F4A7C15u) ^ history) * 0xD6E8FEB86659FD93u;
  h ^= h >> 32;
  Slot& slot = slots_[(h * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
  std::uint64_t held[2];
  std::memcpy(held, slot.block.data(), sizeof held);
  if (!slot.used || slot.s1 != s1 || slot.s2 != s2 || held[0] != halves[0] ||
      held[1] != halves[1]) {
    slot.block = block;
    slot.s1 = s1;
    slot.s2 = s2;
    slot.next_s1 = s1;
    slot.next_s2 = s2;
    std::array<std::int16_t, kBlockSamples> samples;
    decode_block(block, slot.next_s1, slot.next_s2, samples);
    std::copy(samples.end() - 3, samples.end(), slot.tail.begin());
    slot.used = true;
  } else {
    ++hits_;
  }
  s1 = slot.next_s1;
  s2 = slot.next_s2;
  tail = slot.tail;
}

void BlockPasses::pass_run(std::span<const Block> blocks, std::int32_t& s1, std::int32_t& s2,
                           Tail& tail) {
  if (blocks.empty()) return;
  if (blocks.size() > kRunBlocks) {
    for (const Block& block : blocks) pass(block, s1, s2, tail);
    return;
  }
  const std::size_t bytes = blocks.size() * kBlockBytes;
  // The place follows from the history, the length and the first and last blocks, which tell
  // a loop's runs apart; the compare below holds the rest.
  std::uint64_t ends[4];
  std::memcpy(ends, blocks.front().data(), kBlockBytes);
  std::memcpy(ends + 2, blocks.back().data(), kBlockBytes);
  const std::uint64_t history =
      std::uint64_t{static_cast<std::uint32_t>(s1)} << 32 | static_cast<std::uint32_t>(s2);
  std::uint64_t h = ((ends[0] ^ history) * 0x9E3779B97F4A7C15u) ^
                    ((ends[1] + blocks.size()) * 0xD6E8FEB86659FD93u) ^
                    (ends[2] * 0xC2B2AE3D27D4EB4Fu) ^ (ends[3] * 0x165667B19E3779F9u);
  h ^= h >> 32;
  RunSlot& slot = runs_[(h * 0x9E3779B97F4A7C15u) >> (64 - kRunSlotBits)];
  if (slot.count == blocks.size() && slot.s1 == s1 && slot.s2 == s2 &&
      std::memcmp(slot.blocks.data(), blocks.data(), bytes) == 0) {
    ++hits_;
  } else {
    slot.count = static_cast<std::uint8_t>(blocks.size());
    std::memcpy(slot.blocks.data(), blocks.data(), bytes);
    slot.s1 = s1;
    slot.s2 = s2;
    slot.next_s1 = s1;
    slot.next_s2 = s2;
    for (const Block& block : blocks) pass(block, slot.next_s1, slot.next_s2, slot.tail);
  }
  s1 = slot.next_s1;
  s2 = slot.next_s2;
  tail = slot.tail;
}

}  // namespace qel_spu::adpcm
