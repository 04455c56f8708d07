// The inverse DCT: the 64-bit reference, and the 16- and 32-bit lane paths equal to it.
#include "qel_media/idct.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_IDCT_SSE2 1
#endif
// Eight-lane multiply-adds where the processor has them, chosen when the program runs.
#if defined(QEL_IDCT_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define QEL_IDCT_AVX2 1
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
// Both passes by pairwise 16-bit multiply-adds, exact while every input is within +-4096: each
// product with a pre-shifted entry (|s| <= 4096) fits in 25 bits and eight of them in 28, so a
// first-pass result fits 16 bits (2^27 >> 13 is 16384) and the second pass's sums fit 32.
//
// The first pass makes the columns of t, eight lanes k each: column x is the sum over row pairs
// of the input of (c[z][k], c[z+1][k]) times (s[z][x], s[z+1][x]); it uses the first `kRowPairs`
// pairs, the rest being zero.
template <int kRowPairs>
void first_pass(const __m128i* rows, const IdctMatrix& m, __m128i* columns) {
  __m128i low[kRowPairs], high[kRowPairs];
  for (int p = 0; p < kRowPairs; ++p) {
    low[p] = _mm_unpacklo_epi16(rows[2 * p], rows[2 * p + 1]);
    high[p] = _mm_unpackhi_epi16(rows[2 * p], rows[2 * p + 1]);
  }
  const __m128i round = _mm_set1_epi32(0xFFF);
  for (int x = 0; x < 8; ++x) {
    __m128i lo = round, hi = round;
    for (int p = 0; p < kRowPairs; ++p) {
      const __m128i entries = _mm_load_si128(reinterpret_cast<const __m128i*>(m.columns[p][x]));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(low[p], entries));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(high[p], entries));
    }
    columns[x] = _mm_packs_epi32(_mm_srai_epi32(lo, 13), _mm_srai_epi32(hi, 13));
  }
}

// The second pass makes the output rows: row k is the sum over pairs z, z+1 of column k of t,
// broadcast, times matrix rows z and z+1; rows of t past the first `kPairs` pairs are zero (their
// columns of the input were). Saturating packs give the final clamp to 16 bits.
template <int kPairs>
void second_pass(const __m128i* columns, const IdctMatrix& m, std::int16_t* out) {
  const __m128i round = _mm_set1_epi32(0xFFF);
  for (int k = 0; k < 8; ++k) {
    __m128i lo = round, hi = round;
    for (int q = 0; q < kPairs; ++q) {
      const __m128i both = _mm_shuffle_epi32(columns[k], q * 0x55);
      lo = _mm_add_epi32(
          lo,
          _mm_madd_epi16(both, _mm_load_si128(reinterpret_cast<const __m128i*>(m.pairs[q][0]))));
      hi = _mm_add_epi32(
          hi,
          _mm_madd_epi16(both, _mm_load_si128(reinterpret_cast<const __m128i*>(m.pairs[q][1]))));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k),
                     _mm_packs_epi32(_mm_srai_epi32(lo, 13), _mm_srai_epi32(hi, 13)));
  }
}

template <int kRowPairs>
void both_passes(const __m128i* rows, int column_pairs, const IdctMatrix& m, std::int16_t* out) {
  __m128i columns[8];
  first_pass<kRowPairs>(rows, m, columns);
  switch (column_pairs) {
    case 1:
      return second_pass<1>(columns, m, out);
    case 2:
      return second_pass<2>(columns, m, out);
    case 3:
      return second_pass<3>(columns, m, out);
    default:
      return second_pass<4>(columns, m, out);
  }
}

// What a block's shape allows: its rows, whether every value is within +-4096 (as in every
// decoded block), and the pairs of rows and of columns up to the last non-zero one (0 for an
// all-zero block).
struct Shape {
  __m128i rows[8];
  bool small = false;
  int row_pairs = 0;
  int column_pairs = 0;
};

Shape shape_of(const Block& coefficients) {
  Shape shape;
  __m128i* const rows = shape.rows;
  for (int z = 0; z < 8; ++z)
    rows[z] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients.data() + 8 * z));
  __m128i highest = rows[0], lowest = rows[0], any = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (int p = 0; p < 4; ++p) {
    highest = _mm_max_epi16(highest, _mm_max_epi16(rows[2 * p], rows[2 * p + 1]));
    lowest = _mm_min_epi16(lowest, _mm_min_epi16(rows[2 * p], rows[2 * p + 1]));
    const __m128i pair = _mm_or_si128(rows[2 * p], rows[2 * p + 1]);
    any = _mm_or_si128(any, pair);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(pair, zero)) != 0xFFFF) shape.row_pairs = p + 1;
  }
  const __m128i outside = _mm_or_si128(_mm_cmpgt_epi16(highest, _mm_set1_epi16(4096)),
                                       _mm_cmplt_epi16(lowest, _mm_set1_epi16(-4096)));
  shape.small = _mm_movemask_epi8(outside) == 0;
  // Two bytes a column: the highest non-zero column's pair bounds the rows of t.
  const unsigned nonzero =
      ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero))) & 0xFFFF;
  if (nonzero != 0) shape.column_pairs = (31 - __builtin_clz(nonzero)) / 4 + 1;
  return shape;
}

// The transform of a block whose every value is within +-4096, as every decoded block is;
// returns false, writing nothing, for any other block.
bool idct_small(const Block& coefficients, const IdctMatrix& m, Block& out) {
  const Shape shape = shape_of(coefficients);
  if (!shape.small) return false;
  std::int16_t* const o = out.data();
  if (shape.row_pairs == 0) {
    out.fill(0);  // (0 + 0xFFF) >> 13 in both passes
    return true;
  }
  switch (shape.row_pairs) {
    case 1:
      both_passes<1>(shape.rows, shape.column_pairs, m, o);
      break;
    case 2:
      both_passes<2>(shape.rows, shape.column_pairs, m, o);
      break;
    case 3:
      both_passes<3>(shape.rows, shape.column_pairs, m, o);
      break;
    default:
      both_passes<4>(shape.rows, shape.column_pairs, m, o);
      break;
  }
  return true;
}

#ifdef QEL_IDCT_AVX2
// The same passes with eight 32-bit lanes: a first-pass column, or a second-pass row, is one
// register, so each pair of rows costs one multiply-add instead of two. `pairs` holds rows 2p
// and 2p + 1 in its halves.
template <int kRowPairs>
__attribute__((target("avx2"))) void first_pass_wide_lanes(const __m256i* pairs,
                                                           const IdctMatrix& m, __m128i* columns) {
  // Interleaved value by value, columns 0-3 in the low half and 4-7 in the high half.
  __m256i inputs[kRowPairs];
  for (int p = 0; p < kRowPairs; ++p) {
    inputs[p] = _mm256_unpacklo_epi16(_mm256_permute4x64_epi64(pairs[p], _MM_SHUFFLE(3, 1, 2, 0)),
                                      _mm256_permute4x64_epi64(pairs[p], _MM_SHUFFLE(1, 3, 0, 2)));
  }
  const __m256i round = _mm256_set1_epi32(0xFFF);
  for (int x = 0; x < 8; ++x) {
    __m256i sum = round;
    for (int p = 0; p < kRowPairs; ++p) {
      sum = _mm256_add_epi32(
          sum, _mm256_madd_epi16(inputs[p], _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                                m.wide_columns[p][x]))));
    }
    sum = _mm256_srai_epi32(sum, 13);
    columns[x] = _mm_packs_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  }
}

template <int kPairs>
__attribute__((target("avx2"))) void second_pass_wide_lanes(const __m128i* columns,
                                                            const IdctMatrix& m,
                                                            std::int16_t* out) {
  const __m256i round = _mm256_set1_epi32(0xFFF);
  for (int k = 0; k < 8; ++k) {
    const __m256i column = _mm256_broadcastsi128_si256(columns[k]);
    __m256i sum = round;
    for (int q = 0; q < kPairs; ++q) {
      sum = _mm256_add_epi32(
          sum, _mm256_madd_epi16(_mm256_shuffle_epi32(column, q * 0x55),
                                 _mm256_load_si256(reinterpret_cast<const __m256i*>(m.pairs[q]))));
    }
    sum = _mm256_srai_epi32(sum, 13);
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + 8 * k),
        _mm_packs_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)));
  }
}

template <int kRowPairs>
__attribute__((target("avx2"))) void both_passes_wide_lanes(const __m256i* pairs, int column_pairs,
                                                            const IdctMatrix& m,
                                                            std::int16_t* out) {
  __m128i columns[8];
  first_pass_wide_lanes<kRowPairs>(pairs, m, columns);
  switch (column_pairs) {
    case 1:
      return second_pass_wide_lanes<1>(columns, m, out);
    case 2:
      return second_pass_wide_lanes<2>(columns, m, out);
    case 3:
      return second_pass_wide_lanes<3>(columns, m, out);
    default:
      return second_pass_wide_lanes<4>(columns, m, out);
  }
}

// The shape of the block as in `shape_of`, two rows at a time.
__attribute__((target("avx2"))) bool idct_small_wide_lanes(const Block& coefficients,
                                                           const IdctMatrix& m, Block& out) {
  __m256i pairs[4];
  for (int p = 0; p < 4; ++p)
    pairs[p] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(coefficients.data() + 16 * p));
  const __m256i highest =
      _mm256_max_epi16(_mm256_max_epi16(pairs[0], pairs[1]), _mm256_max_epi16(pairs[2], pairs[3]));
  const __m256i lowest =
      _mm256_min_epi16(_mm256_min_epi16(pairs[0], pairs[1]), _mm256_min_epi16(pairs[2], pairs[3]));
  const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi16(highest, _mm256_set1_epi16(4096)),
                                          _mm256_cmpgt_epi16(_mm256_set1_epi16(-4096), lowest));
  if (!_mm256_testz_si256(outside, outside)) return false;
  int row_pairs = 0;
  for (int p = 0; p < 4; ++p) {
    if (!_mm256_testz_si256(pairs[p], pairs[p])) row_pairs = p + 1;
  }
  std::int16_t* const o = out.data();
  if (row_pairs == 0) {
    out.fill(0);  // (0 + 0xFFF) >> 13 in both passes
    return true;
  }
  const __m256i any =
      _mm256_or_si256(_mm256_or_si256(pairs[0], pairs[1]), _mm256_or_si256(pairs[2], pairs[3]));
  const __m128i columns =
      _mm_or_si128(_mm256_castsi256_si128(any), _mm256_extracti128_si256(any, 1));
  // Two bytes a column: the highest non-zero column's pair bounds the rows of t.
  const unsigned nonzero =
      ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(columns, _mm_setzero_si128()))) &
      0xFFFF;
  const int column_pairs = (31 - __builtin_clz(nonzero)) / 4 + 1;
  switch (row_pairs) {
    case 1:
      both_passes_wide_lanes<1>(pairs, column_pairs, m, o);
      break;
    case 2:
      both_passes_wide_lanes<2>(pairs, column_pairs, m, o);
      break;
    case 3:
      both_passes_wide_lanes<3>(pairs, column_pairs, m, o);
      break;
    default:
      both_passes_wide_lanes<4>(pairs, column_pairs, m, o);
      break;
  }
  return true;
}

// Read once before main; until then (zero) the narrower path serves.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif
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
      for (int lane = 0; lane < 8; ++lane) {
        m.wide_columns[p][x][2 * lane] = static_cast<std::int16_t>(m.s[2 * p * 8 + x]);
        m.wide_columns[p][x][2 * lane + 1] = static_cast<std::int16_t>(m.s[(2 * p + 1) * 8 + x]);
        if (lane < 4) {
          m.columns[p][x][2 * lane] = m.wide_columns[p][x][2 * lane];
          m.columns[p][x][2 * lane + 1] = m.wide_columns[p][x][2 * lane + 1];
        }
      }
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

bool idct_path_available(IdctPath path) {
  switch (path) {
    case IdctPath::kPlain:
      return true;
    case IdctPath::kSse2:
#ifdef QEL_IDCT_SSE2
      return true;
#else
      return false;
#endif
    case IdctPath::kAvx2:
#ifdef QEL_IDCT_AVX2
      return kHasAvx2;
#else
      return false;
#endif
  }
  return false;
}

void idct_with(IdctPath path, const Block& coefficients, const IdctMatrix& matrix, Block& out) {
  // Values past +-4096 come only from a loaded state: the plain path is exact for every input.
  switch (path) {
#ifdef QEL_IDCT_AVX2
    case IdctPath::kAvx2:
      if (kHasAvx2 && idct_small_wide_lanes(coefficients, matrix, out)) return;
      break;
#endif
#ifdef QEL_IDCT_SSE2
    case IdctPath::kSse2:
      if (idct_small(coefficients, matrix, out)) return;
      break;
#endif
    default:
      break;
  }
  idct_portable(coefficients, matrix, out);
}

void idct(const Block& coefficients, const IdctMatrix& matrix, Block& out) {
#ifdef QEL_IDCT_AVX2
  if (kHasAvx2) {
    if (!idct_small_wide_lanes(coefficients, matrix, out)) idct_portable(coefficients, matrix, out);
    return;
  }
#endif
#ifdef QEL_IDCT_SSE2
  if (idct_small(coefficients, matrix, out)) return;
#endif
  idct_portable(coefficients, matrix, out);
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
