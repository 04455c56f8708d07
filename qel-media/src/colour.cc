#include "qel_media/colour.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QEL_COLOUR_SSE2 1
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

// The offsets of one chroma row, each sample doubled for its two pixels: [channel][half][part],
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

}  // namespace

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
#ifdef QEL_COLOUR_SSE2
  convert_vector(blocks, is_signed, truecolor, bit15, out);
#else
  convert_macroblock_portable(blocks, is_signed, truecolor, bit15, out);
#endif
}

}  // namespace qel_media::mdec
