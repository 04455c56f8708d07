#pragma once

// The movie decoder's inverse DCT: the reference as written, and the vector paths that equal it.

#include <array>
#include <cstdint>

namespace qel_media::mdec {

// An 8x8 block of signed 16-bit values, row-major.
using Block = std::array<std::int16_t, 64>;

// The decoder's IDCT as written: two passes of t[k*8+x] = (sum_z c[z*8+k] * (s[z*8+x] >> 3)
// + 0xFFF) >> 13 in 64-bit arithmetic, then saturation to 16 bits.
Block idct_reference(const Block& coefficients, const Block& scale);

// The scale table with its entries pre-shifted, ready for `idct`.
struct IdctMatrix {
  std::array<std::int32_t, 64> s{};
  // s again, rows 2p and 2p + 1 interleaved entry by entry, for pairwise multiply-adds:
  // pairs[p][h] holds x = 4h..4h+3.
  alignas(32) std::int16_t pairs[4][2][8] = {};
  // The same pairs one column at a time: columns[p][x] holds (s[2p][x], s[2p+1][x]) four times.
  alignas(16) std::int16_t columns[4][8][8] = {};
  // The same eight times, for eight-lane multiply-adds.
  alignas(32) std::int16_t wide_columns[4][8][16] = {};
  static IdctMatrix from_scale(const Block& scale);
};

// The same transform in 16- and 32-bit lanes; equal to idct_reference for every input (blocks
// with values past +-4096, which decoding never makes, take the plain path).
void idct(const Block& coefficients, const IdctMatrix& matrix, Block& out);
// The same without vector instructions: what `idct` runs where SSE2 is missing.
void idct_portable(const Block& coefficients, const IdctMatrix& matrix, Block& out);

// The ways `idct` can run: it takes the fastest one this build and processor have. Each gives
// the same result for every input.
enum class IdctPath { kPlain, kSse2, kAvx2 };
bool idct_path_available(IdctPath path);
// `idct` by the given path; one this machine lacks gives way to the plain one.
void idct_with(IdctPath path, const Block& coefficients, const IdctMatrix& matrix, Block& out);

}  // namespace qel_media::mdec
