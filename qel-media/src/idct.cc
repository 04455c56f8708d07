#include "qel_media/idct.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_IDCT_SSE2 1
#endif

namespace qel_media::mdec {
namespace {

std::int16_t saturate(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

template <class In, class Out>
void pass_wide(const In& c, const IdctMatrix& m, Out& t) {
  for (int k = 0; k < 8; ++k) {
    for (int x = 0; x < 8; ++x) {
      std::int64_t sum = 0;
      for (int z = 0; z < 8; ++z) {
        sum += static_cast<std::int64_t>(c[z * 8 + k]) * m.s[z * 8 + x];
      }
      t[k * 8 + x] = static_cast<typename Out::value_type>((sum + 0xFFF) >> 13);
    }
  }
}

// One pass in 32-bit lanes: row k of the result accumulates row z of the matrix scaled by
// column k of the input, which the compiler turns into vector multiply-adds. Input rows that
// are all zero add nothing and are skipped (`rows`, bit z); result rows whose input column is
// all zero come out as zero (`columns`, bit k), since (0 + 0xFFF) >> 13 is 0.
template <class In>
void pass_narrow(const In& c, const IdctMatrix& m, unsigned rows, unsigned columns,
                 std::array<std::int32_t, 64>& t) {
  for (int k = 0; k < 8; ++k) {
    std::int32_t acc[8] = {};
    if (columns & (1u << k)) {
      for (int z = 0; z < 8; ++z) {
        if (!(rows & (1u << z))) continue;
        const std::int32_t cz = c[z * 8 + k];
        for (int x = 0; x < 8; ++x) {
          acc[x] += cz * m.s[z * 8 + x];
        }
      }
    }
    for (int x = 0; x < 8; ++x) {
      t[k * 8 + x] = (acc[x] + 0xFFF) >> 13;
    }
  }
}

// Bit z set when row z of the block holds a non-zero value, and the same for columns.
template <class In>
void nonzero_lines(const In& c, unsigned& rows, unsigned& columns) {
  rows = columns = 0;
  for (int z = 0; z < 8; ++z) {
    for (int x = 0; x < 8; ++x) {
      if (c[z * 8 + x] != 0) {
        rows |= 1u << z;
        columns |= 1u << x;
      }
    }
  }
}

#ifdef QEL_IDCT_SSE2
// Input rows 2p and 2p + 1 interleaved value by value (columns 0-3 low, 4-7 high), with the
// matching pairs of matrix rows; pairs of all-zero rows add nothing and are left out. Also which
// columns hold a non-zero value (their result rows are the only non-zero ones) and whether
// every value is within +-4096, which keeps every result within 16 bits.
struct RowPairs {
  __m128i low[4];
  __m128i high[4];
  const __m128i* matrix[4];
  unsigned present = 0;
  unsigned columns = 0;
  bool small = false;
};

RowPairs nonzero_pairs(const std::int16_t* in, const IdctMatrix& m) {
  RowPairs pairs;
  const __m128i zero = _mm_setzero_si128();
  __m128i any = zero;
  __m128i highest = _mm_set1_epi16(-32768);
  __m128i lowest = _mm_set1_epi16(32767);
  for (int p = 0; p < 4; ++p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * p + 8));
    highest = _mm_max_epi16(highest, _mm_max_epi16(a, b));
    lowest = _mm_min_epi16(lowest, _mm_min_epi16(a, b));
    const __m128i both = _mm_or_si128(a, b);
    any = _mm_or_si128(any, both);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(both, zero)) != 0xFFFF) pairs.present |= 1u << p;
    pairs.low[p] = _mm_unpacklo_epi16(a, b);
    pairs.high[p] = _mm_unpackhi_epi16(a, b);
    pairs.matrix[p] = reinterpret_cast<const __m128i*>(m.pairs[p][0]);
  }
  const unsigned zero_bytes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)));
  for (int k = 0; k < 8; ++k) {
    if (!((zero_bytes >> (2 * k)) & 1)) pairs.columns |= 1u << k;
  }
  const __m128i outside = _mm_or_si128(_mm_cmpgt_epi16(highest, _mm_set1_epi16(4096)),
                                       _mm_cmplt_epi16(lowest, _mm_set1_epi16(-4096)));
  pairs.small = _mm_movemask_epi8(outside) == 0;
  return pairs;
}

// Row k of the result: each pair's column k broadcast and multiplied pairwise into the matrix.
template <int kRow>
void pass_row(const RowPairs& pairs, __m128i* out) {
  if (!((pairs.columns >> kRow) & 1)) {
    out[2 * kRow] = out[2 * kRow + 1] = _mm_setzero_si128();  // (0 + 0xFFF) >> 13
    return;
  }
  const __m128i round = _mm_set1_epi32(0xFFF);
  __m128i low = _mm_setzero_si128();
  __m128i high = _mm_setzero_si128();
  for (int q = 0; q < 4; ++q) {
    if (!((pairs.present >> q) & 1)) continue;
    const __m128i source = kRow < 4 ? pairs.low[q] : pairs.high[q];
    const __m128i both = _mm_shuffle_epi32(source, (kRow % 4) * 0x55);
    low = _mm_add_epi32(low, _mm_madd_epi16(both, _mm_load_si128(pairs.matrix[q])));
    high = _mm_add_epi32(high, _mm_madd_epi16(both, _mm_load_si128(pairs.matrix[q] + 1)));
  }
  out[2 * kRow] = _mm_srai_epi32(_mm_add_epi32(low, round), 13);
  out[2 * kRow + 1] = _mm_srai_epi32(_mm_add_epi32(high, round), 13);
}

template <int... kRows>
void pass_rows(const RowPairs& pairs, __m128i* out, std::integer_sequence<int, kRows...>) {
  (pass_row<kRows>(pairs, out), ...);
}

// One pass by pairwise 16-bit multiply-adds: exact, since every product of a 16-bit input and a
// pre-shifted entry (|s| <= 4096) fits in 28 bits and eight of them in 31. Returns whether the
// input was small.
bool pass_pairs(const std::int16_t* in, const IdctMatrix& m, __m128i* out) {
  const RowPairs pairs = nonzero_pairs(in, m);
  pass_rows(pairs, out, std::make_integer_sequence<int, 8>{});
  return pairs.small;
}
#endif

}  // namespace

IdctMatrix IdctMatrix::from_scale(const Block& scale) {
  IdctMatrix m;
  for (int i = 0; i < 64; ++i) {
    m.s[i] = scale[i] >> 3;
  }
  for (int p = 0; p < 4; ++p) {
    for (int x = 0; x < 8; ++x) {
      m.pairs[p][x / 4][2 * (x % 4)] = static_cast<std::int16_t>(m.s[2 * p * 8 + x]);
      m.pairs[p][x / 4][2 * (x % 4) + 1] = static_cast<std::int16_t>(m.s[(2 * p + 1) * 8 + x]);
    }
  }
  return m;
}

Block idct_reference(const Block& coefficients, const Block& scale) {
  const IdctMatrix m = IdctMatrix::from_scale(scale);
  std::array<std::int64_t, 64> t{};
  std::array<std::int64_t, 64> u{};
  pass_wide(coefficients, m, t);
  pass_wide(t, m, u);
  Block out{};
  std::transform(u.begin(), u.end(), out.begin(), saturate);
  return out;
}

void idct(const Block& coefficients, const IdctMatrix& matrix, Block& out) {
#ifdef QEL_IDCT_SSE2
  // The first pass always fits; the second takes the pairwise path when every intermediate
  // fits 16 bits: always so for small inputs (8 * 4096 * 4096 >> 13 is 16384), as decoded
  // levels are, which are clamped to 11 bits; otherwise as checked.
  __m128i t[16];
  const bool small = pass_pairs(coefficients.data(), matrix, t);
  alignas(16) std::int16_t narrow[64];
  __m128i same = _mm_set1_epi32(-1);
  for (int i = 0; i < 8; ++i) {
    const __m128i packed = _mm_packs_epi32(t[2 * i], t[2 * i + 1]);
    _mm_store_si128(reinterpret_cast<__m128i*>(narrow + 8 * i), packed);
    if (small) continue;
    same = _mm_and_si128(
        same, _mm_cmpeq_epi32(_mm_unpacklo_epi16(packed, _mm_srai_epi16(packed, 15)), t[2 * i]));
    same = _mm_and_si128(
        same,
        _mm_cmpeq_epi32(_mm_unpackhi_epi16(packed, _mm_srai_epi16(packed, 15)), t[2 * i + 1]));
  }
  if (_mm_movemask_epi8(same) == 0xFFFF) {
    __m128i u[16];
    pass_pairs(narrow, matrix, u);
    for (int i = 0; i < 8; ++i) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + 8 * i),
                       _mm_packs_epi32(u[2 * i], u[2 * i + 1]));
    }
    return;
  }
  std::array<std::int32_t, 64> wide;
  for (int i = 0; i < 16; ++i)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wide.data() + 4 * i), t[i]);
  std::array<std::int64_t, 64> u;
  pass_wide(wide, matrix, u);
  std::transform(u.begin(), u.end(), out.begin(), saturate);
#else
  idct_portable(coefficients, matrix, out);
#endif
}

void idct_portable(const Block& coefficients, const IdctMatrix& matrix, Block& out) {
  // |c| <= 32768 and |s| <= 4096 keep eight products inside 32 bits in the first pass; the
  // second stays inside only while every |t| is below 65536 (always so for decoded levels).
  unsigned rows, columns;
  nonzero_lines(coefficients, rows, columns);
  std::array<std::int32_t, 64> t;
  pass_narrow(coefficients, matrix, rows, columns, t);
  const bool narrow =
      std::all_of(t.begin(), t.end(), [](std::int32_t v) { return std::abs(v) < 65536; });
  if (narrow) {
    // Row z of t is zero wherever column z of the coefficients was.
    std::array<std::int32_t, 64> v;
    pass_narrow(t, matrix, columns, 0xFF, v);
    std::transform(v.begin(), v.end(), out.begin(), saturate);
    return;
  }
  std::array<std::int64_t, 64> u;
  pass_wide(t, matrix, u);
  std::transform(u.begin(), u.end(), out.begin(), saturate);
}

}  // namespace qel_media::mdec
