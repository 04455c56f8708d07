// A colour macroblock's conversion into pixel words, plain and in SSE2 and AVX2 lanes that give
// the same words.
#include "qel_media/colour.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_COLOUR_SSE2 1
#endif
// Sixteen-lane conversion where the processor has it, chosen when the program runs.
#if defined(QEL_COLOUR_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define QEL_COLOUR_AVX2 1
#endif

namespace qel_media::mdec {
namespace {

// The 768 bytes of a 24-bit macroblock as 192 words, low byte first.
void pack_true_colour(const std::uint8_t* rgb, std::uint32_t* out) {
  for (int w = 0; w < 192; ++w) {
    const std::uint8_t* p = rgb + 4 * w;
    out[w] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
}

// A colour channel: clamped to a signed byte, then moved to 0..255 for unsigned output (for
// signed output the byte's bits as they are).
template <bool kSigned>
std::int32_t channel_byte(std::int32_t v) {
  v = std::clamp(v, -128, 127);
  return kSigned ? v & 0xFF : v + 128;
}

// A row's three channels as red, green, blue bytes pixel by pixel.
template <class T>
void interleave_row(const T (&channel)[3][16], std::uint8_t* rgb) {
  for (int x = 0; x < 16; ++x) {
    for (int c = 0; c < 3; ++c) rgb[3 * x + c] = static_cast<std::uint8_t>(channel[c][x]);
  }
}

// Each chroma sample serves a 2x2 square of pixels: its three offsets (red, green, blue) are
// worked out once.
struct ChromaOffsets {
  std::int32_t at[3][64];

  explicit ChromaOffsets(const std::array<Block, 6>& blocks) {
    const Block& cr = blocks[0];
    const Block& cb = blocks[1];
    for (int c = 0; c < 64; ++c) {
      at[0][c] = (cr[c] * 5743 + 2048) >> 12;
      at[1][c] = (cr[c] * -2926 + cb[c] * -1408 + 2048) >> 12;
      at[2][c] = (cb[c] * 7258 + 2048) >> 12;
    }
  }
};

// Plain loops over rows of 16, which the compiler can vectorise.
template <bool kSigned, bool kTrueColor>
void convert_plain(const std::array<Block, 6>& blocks, std::uint32_t bit15, std::uint32_t* out) {
  const ChromaOffsets offsets(blocks);
  [[maybe_unused]] std::uint8_t rgb[16 * 16 * 3];
  for (int y = 0; y < 16; ++y) {
    const std::int16_t* left = &blocks[y < 8 ? 2 : 4][(y % 8) * 8];
    const std::int16_t* right = &blocks[y < 8 ? 3 : 5][(y % 8) * 8];
    const int chroma_row = (y / 2) * 8;
    std::int32_t channel[3][16];
    for (int c = 0; c < 3; ++c) {
      for (int x = 0; x < 16; ++x) {
        const std::int32_t luma = x < 8 ? left[x] : right[x - 8];
        channel[c][x] = channel_byte<kSigned>(luma + offsets.at[c][chroma_row + x / 2]);
      }
    }
    if constexpr (kTrueColor) {
      interleave_row(channel, rgb + y * 48);
    } else {
      std::uint32_t pixel[16];
      for (int x = 0; x < 16; ++x) {
        pixel[x] = static_cast<std::uint32_t>((channel[0][x] >> 3) | (channel[1][x] >> 3) << 5 |
                                              (channel[2][x] >> 3) << 10) |
                   bit15;
      }
      for (int w = 0; w < 8; ++w) out[y * 8 + w] = pixel[2 * w] | pixel[2 * w + 1] << 16;
    }
  }
  if constexpr (kTrueColor) pack_true_colour(rgb, out);
}

#ifdef QEL_COLOUR_SSE2
// The chroma offsets with 128 added (so that a channel comes out as its unsigned byte), split
// into two 16-bit halves of the same sign: two saturating adds then give luma + offset exactly
// wherever it can still land inside 0..255, since once a partial sum saturates the other half
// (of the same sign) can only push it further out. Worked out eight samples at a time by
// pairwise multiply-adds, exact in 32 bits.
struct SplitOffsets {
  alignas(16) std::int16_t first[3][64];
  alignas(16) std::int16_t second[3][64];

  explicit SplitOffsets(const std::array<Block, 6>& blocks) {
    const __m128i one = _mm_set1_epi16(1);
    // (cr, 1) * (5743, 2048), (cr, cb) * (-2926, -1408) + 2048, (cb, 1) * (7258, 2048).
    const __m128i red = _mm_set1_epi32(5743 | 2048 << 16);
    const __m128i green = _mm_set1_epi32(static_cast<int>(0xF492u | 0xFA80u << 16));
    const __m128i blue = _mm_set1_epi32(7258 | 2048 << 16);
    const __m128i bias = _mm_set1_epi32(128 << 12);
    const __m128i green_bias = _mm_set1_epi32(2048 + (128 << 12));
    for (int i = 0; i < 64; i += 8) {
      const __m128i cr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&blocks[0][i]));
      const __m128i cb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&blocks[1][i]));
      const __m128i offsets[3][2] = {
          {_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cr, one), red), bias),
           _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cr, one), red), bias)},
          {_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cr, cb), green), green_bias),
           _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cr, cb), green), green_bias)},
          {_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cb, one), blue), bias),
           _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cb, one), blue), bias)}};
      for (int c = 0; c < 3; ++c) {
        const __m128i low = _mm_srai_epi32(offsets[c][0], 12);
        const __m128i high = _mm_srai_epi32(offsets[c][1], 12);
        const __m128i low_half = _mm_srai_epi32(low, 1), high_half = _mm_srai_epi32(high, 1);
        _mm_store_si128(reinterpret_cast<__m128i*>(&first[c][i]),
                        _mm_packs_epi32(low_half, high_half));
        _mm_store_si128(
            reinterpret_cast<__m128i*>(&second[c][i]),
            _mm_packs_epi32(_mm_sub_epi32(low, low_half), _mm_sub_epi32(high, high_half)));
      }
    }
  }
};

// The offsets of one chroma row, each sample doubled for its two pixels: [channel][half][share],
// pixels 0-7 then 8-15, both halves of the split.
struct ChromaRow {
  __m128i at[3][2][2];
};

ChromaRow chroma_row(const SplitOffsets& offsets, int row) {
  ChromaRow r;
  for (int c = 0; c < 3; ++c) {
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(&offsets.first[c][row * 8]));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(&offsets.second[c][row * 8]));
    r.at[c][0][0] = _mm_unpacklo_epi16(a, a);
    r.at[c][1][0] = _mm_unpackhi_epi16(a, a);
    r.at[c][0][1] = _mm_unpacklo_epi16(b, b);
    r.at[c][1][1] = _mm_unpackhi_epi16(b, b);
  }
  return r;
}

// Luma plus 128 plus the offset, exact wherever the sum can land inside 0..255.
__m128i biased(__m128i luma, const ChromaRow& chroma, int c, int h) {
  return _mm_adds_epi16(_mm_adds_epi16(luma, chroma.at[c][h][0]), chroma.at[c][h][1]);
}

// The six blocks as 256 pixels in rows, sixteen at a time, each pair of rows sharing its chroma.
// A signed channel byte is its unsigned one with the top bit flipped, so both come from the
// biased sums: 15-bit pixels flip the top bit of each five-bit field, 24-bit ones of each byte.
void convert_vector(const std::array<Block, 6>& blocks, bool is_signed, bool truecolor, bool bit15,
                    std::uint32_t* out) {
  const SplitOffsets offsets(blocks);
  const __m128i zero = _mm_setzero_si128();
  const __m128i top =
      _mm_set1_epi16(static_cast<std::int16_t>((is_signed ? 0x4210 : 0) | (bit15 ? 0x8000 : 0)));
  const __m128i flip = _mm_set1_epi8(static_cast<char>(is_signed ? 0x80 : 0));
  const __m128i most = _mm_set1_epi16(31);
  // Each pixel is stored as four bytes (little-endian, as on every host with these
  // instructions), the fourth overwritten by the next or landing in the spare word.
  auto* const bytes = reinterpret_cast<std::uint8_t*>(out);
  for (int row = 0; row < 8; ++row) {
    const ChromaRow chroma = chroma_row(offsets, row);
    for (int y = 2 * row; y < 2 * row + 2; ++y) {
      const __m128i luma[2] = {
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&blocks[y < 8 ? 2 : 4][(y % 8) * 8])),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&blocks[y < 8 ? 3 : 5][(y % 8) * 8]))};
      if (!truecolor) {
        for (int h = 0; h < 2; ++h) {
          // clamp(v, 0, 255) >> 3 is clamp(v >> 3, 0, 31).
          __m128i five[3];
          for (int c = 0; c < 3; ++c) {
            five[c] = _mm_min_epi16(
                _mm_max_epi16(_mm_srai_epi16(biased(luma[h], chroma, c, h), 3), zero), most);
          }
          const __m128i pixels =
              _mm_xor_si128(_mm_or_si128(_mm_or_si128(five[0], _mm_slli_epi16(five[1], 5)),
                                         _mm_slli_epi16(five[2], 10)),
                            top);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * 8 + h * 4), pixels);
        }
        continue;
      }
      __m128i channel[3];
      for (int c = 0; c < 3; ++c) {
        channel[c] = _mm_xor_si128(
            _mm_packus_epi16(biased(luma[0], chroma, c, 0), biased(luma[1], chroma, c, 1)), flip);
      }
      const __m128i red_green[2] = {_mm_unpacklo_epi8(channel[0], channel[1]),
                                    _mm_unpackhi_epi8(channel[0], channel[1])};
      const __m128i blue[2] = {_mm_unpacklo_epi8(channel[2], zero),
                               _mm_unpackhi_epi8(channel[2], zero)};
      alignas(16) std::uint32_t pixel[16];
      for (int h = 0; h < 2; ++h) {
        _mm_store_si128(reinterpret_cast<__m128i*>(pixel + 8 * h),
                        _mm_unpacklo_epi16(red_green[h], blue[h]));
        _mm_store_si128(reinterpret_cast<__m128i*>(pixel + 8 * h + 4),
                        _mm_unpackhi_epi16(red_green[h], blue[h]));
      }
      std::uint8_t* p = bytes + y * 48;
      for (int k = 0; k < 16; ++k) std::memcpy(p + 3 * k, &pixel[k], 4);
    }
  }
}
#endif

#ifdef QEL_COLOUR_AVX2
// The split offsets of `SplitOffsets`, sixteen samples at a time.
__attribute__((target("avx2"))) void split_offsets_wide_lanes(const std::array<Block, 6>& blocks,
                                                              std::int16_t (&first)[3][64],
                                                              std::int16_t (&second)[3][64]) {
  const __m256i one = _mm256_set1_epi16(1);
  const __m256i red = _mm256_set1_epi32(5743 | 2048 << 16);
  const __m256i green = _mm256_set1_epi32(static_cast<int>(0xF492u | 0xFA80u << 16));
  const __m256i blue = _mm256_set1_epi32(7258 | 2048 << 16);
  const __m256i bias = _mm256_set1_epi32(128 << 12);
  const __m256i green_bias = _mm256_set1_epi32(2048 + (128 << 12));
  for (int i = 0; i < 64; i += 16) {
    // Unpacking and packing both work within each half, so the samples come back in order.
    const __m256i cr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&blocks[0][i]));
    const __m256i cb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&blocks[1][i]));
    const __m256i offsets[3][2] = {
        {_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(cr, one), red), bias),
         _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(cr, one), red), bias)},
        {_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(cr, cb), green), green_bias),
         _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(cr, cb), green), green_bias)},
        {_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(cb, one), blue), bias),
         _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(cb, one), blue), bias)}};
    for (int c = 0; c < 3; ++c) {
      const __m256i low = _mm256_srai_epi32(offsets[c][0], 12);
      const __m256i high = _mm256_srai_epi32(offsets[c][1], 12);
      const __m256i low_half = _mm256_srai_epi32(low, 1), high_half = _mm256_srai_epi32(high, 1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(&first[c][i]),
                          _mm256_packs_epi32(low_half, high_half));
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(&second[c][i]),
          _mm256_packs_epi32(_mm256_sub_epi32(low, low_half), _mm256_sub_epi32(high, high_half)));
    }
  }
}

// A row's worth of biased sums, luma plus both shares of its chroma, for each channel.
struct WideRow {
  __m256i at[3];
};

// The chroma of one chroma row, each sample doubled for its two pixels: samples 0-3 in the low
// half, 4-7 high; [channel][share].
struct WideChroma {
  __m256i at[3][2];
};

__attribute__((target("avx2"))) WideChroma wide_chroma(const std::int16_t (&first)[3][64],
                                                       const std::int16_t (&second)[3][64],
                                                       int row) {
  WideChroma chroma;
  for (int c = 0; c < 3; ++c) {
    const std::int16_t* shares[2] = {&first[c][row * 8], &second[c][row * 8]};
    for (int share = 0; share < 2; ++share) {
      const __m256i samples = _mm256_permute4x64_epi64(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shares[share]))),
          _MM_SHUFFLE(1, 1, 0, 0));
      chroma.at[c][share] = _mm256_unpacklo_epi16(samples, samples);
    }
  }
  return chroma;
}

__attribute__((target("avx2"))) WideRow wide_row(const std::array<Block, 6>& blocks,
                                                 const WideChroma& chroma, int y) {
  const __m256i luma = _mm256_inserti128_si256(
      _mm256_castsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&blocks[y < 8 ? 2 : 4][(y % 8) * 8]))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(&blocks[y < 8 ? 3 : 5][(y % 8) * 8])), 1);
  WideRow row;
  for (int c = 0; c < 3; ++c) {
    row.at[c] = _mm256_adds_epi16(_mm256_adds_epi16(luma, chroma.at[c][0]), chroma.at[c][1]);
  }
  return row;
}

// 15-bit output a whole row of sixteen pixels at a time, from the same biased sums as
// `convert_vector`.
__attribute__((target("avx2"))) void convert_fifteen_wide_lanes(const std::array<Block, 6>& blocks,
                                                                bool is_signed, bool bit15,
                                                                std::uint32_t* out) {
  std::int16_t first[3][64], second[3][64];
  split_offsets_wide_lanes(blocks, first, second);
  const __m256i zero = _mm256_setzero_si256(), most = _mm256_set1_epi16(31);
  const __m256i top =
      _mm256_set1_epi16(static_cast<std::int16_t>((is_signed ? 0x4210 : 0) | (bit15 ? 0x8000 : 0)));
  for (int chroma_row = 0; chroma_row < 8; ++chroma_row) {
    const WideChroma chroma = wide_chroma(first, second, chroma_row);
    for (int y = 2 * chroma_row; y < 2 * chroma_row + 2; ++y) {
      const WideRow row = wide_row(blocks, chroma, y);
      __m256i five[3];
      for (int c = 0; c < 3; ++c) {
        five[c] = _mm256_min_epi16(_mm256_max_epi16(_mm256_srai_epi16(row.at[c], 3), zero), most);
      }
      const __m256i pixels =
          _mm256_xor_si256(_mm256_or_si256(_mm256_or_si256(five[0], _mm256_slli_epi16(five[1], 5)),
                                           _mm256_slli_epi16(five[2], 10)),
                           top);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + y * 8), pixels);
    }
  }
}

// For each sixteen bytes t of a row's 48 and each channel, the pixel whose byte of that channel
// lands at each position (the top bit set where another channel's does).
constexpr std::array<std::array<std::array<std::int8_t, 16>, 3>, 3> kInterleave = [] {
  std::array<std::array<std::array<std::int8_t, 16>, 3>, 3> masks{};
  for (int t = 0; t < 3; ++t) {
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < 16; ++i) {
        const int at = 16 * t + i;
        masks[t][c][i] = static_cast<std::int8_t>(at % 3 == c ? at / 3 : -128);
      }
    }
  }
  return masks;
}();

// 24-bit output a whole row at a time: each channel's sixteen bytes clamped by an unsigned
// saturating pack, then spread to their places among the row's 48 bytes by byte shuffles.
__attribute__((target("avx2"))) void convert_true_colour_wide_lanes(
    const std::array<Block, 6>& blocks, bool is_signed, std::uint32_t* out) {
  std::int16_t first[3][64], second[3][64];
  split_offsets_wide_lanes(blocks, first, second);
  const __m128i flip = _mm_set1_epi8(static_cast<char>(is_signed ? 0x80 : 0));
  __m128i masks[3][3];
  for (int t = 0; t < 3; ++t) {
    for (int c = 0; c < 3; ++c)
      masks[t][c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kInterleave[t][c].data()));
  }
  auto* const bytes = reinterpret_cast<std::uint8_t*>(out);
  for (int chroma_row = 0; chroma_row < 8; ++chroma_row) {
    const WideChroma chroma = wide_chroma(first, second, chroma_row);
    for (int y = 2 * chroma_row; y < 2 * chroma_row + 2; ++y) {
      const WideRow row = wide_row(blocks, chroma, y);
      __m128i channel[3];
      for (int c = 0; c < 3; ++c) {
        channel[c] = _mm_xor_si128(_mm_packus_epi16(_mm256_castsi256_si128(row.at[c]),
                                                    _mm256_extracti128_si256(row.at[c], 1)),
                                   flip);
      }
      for (int t = 0; t < 3; ++t) {
        const __m128i chunk = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(channel[0], masks[t][0]),
                                                        _mm_shuffle_epi8(channel[1], masks[t][1])),
                                           _mm_shuffle_epi8(channel[2], masks[t][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 48 * y + 16 * t), chunk);
      }
    }
  }
}

// Read once before main; until then (zero) the narrower path serves.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

bool colour_path_available(ColourPath path) {
  switch (path) {
    case ColourPath::kPlain:
      return true;
    case ColourPath::kSse2:
#ifdef QEL_COLOUR_SSE2
      return true;
#else
      return false;
#endif
    case ColourPath::kAvx2:
#ifdef QEL_COLOUR_AVX2
      return kHasAvx2;
#else
      return false;
#endif
  }
  return false;
}

void convert_macroblock_with(ColourPath path, const std::array<Block, 6>& blocks, bool is_signed,
                             bool truecolor, bool bit15, std::uint32_t* out) {
  switch (path) {
#ifdef QEL_COLOUR_AVX2
    case ColourPath::kAvx2:
      if (!kHasAvx2) break;
      if (truecolor) return convert_true_colour_wide_lanes(blocks, is_signed, out);
      return convert_fifteen_wide_lanes(blocks, is_signed, bit15, out);
#endif
#ifdef QEL_COLOUR_SSE2
    case ColourPath::kSse2:
      return convert_vector(blocks, is_signed, truecolor, bit15, out);
#endif
    default:
      break;
  }
  convert_macroblock_portable(blocks, is_signed, truecolor, bit15, out);
}

void convert_macroblock_portable(const std::array<Block, 6>& blocks, bool is_signed, bool truecolor,
                                 bool bit15, std::uint32_t* out) {
  const std::uint32_t top = bit15 ? 1u << 15 : 0;
  if (truecolor) {
    is_signed ? convert_plain<true, true>(blocks, top, out)
              : convert_plain<false, true>(blocks, top, out);
  } else {
    is_signed ? convert_plain<true, false>(blocks, top, out)
              : convert_plain<false, false>(blocks, top, out);
  }
}

void convert_macroblock(const std::array<Block, 6>& blocks, bool is_signed, bool truecolor,
                        bool bit15, std::uint32_t* out) {
#ifdef QEL_COLOUR_AVX2
  if (kHasAvx2)
    return convert_macroblock_with(ColourPath::kAvx2, blocks, is_signed, truecolor, bit15, out);
#endif
#ifdef QEL_COLOUR_SSE2
  convert_vector(blocks, is_signed, truecolor, bit15, out);
#else
  convert_macroblock_portable(blocks, is_signed, truecolor, bit15, out);
#endif
}

}  // namespace qel_media::mdec
