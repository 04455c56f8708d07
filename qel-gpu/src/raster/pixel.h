#pragma once

// The per-pixel rules shared by every fill, written to inline into their inner loops.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "qel_gpu/raster.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace qel_gpu::raster::pixel {

inline constexpr int kNoBlend = -1;
// Channel values reach 494 when a texel is modulated by 255; the tables cover 0..511.
inline constexpr std::uint32_t kChannelRange = 512;

// clamp(value + dither offset, 0, 255) >> 3 for each of the 16 dither positions.
struct DitherClamp {
  std::uint8_t at[4][4][kChannelRange];

  constexpr DitherClamp() : at{} {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        for (int c = 0; c < static_cast<int>(kChannelRange); ++c) {
          at[y][x][c] = static_cast<std::uint8_t>(std::clamp(c + kDitherMatrix[y][x], 0, 255) >> 3);
        }
      }
    }
  }
};

inline constexpr DitherClamp kDitherClamp{};

// Row y's four dither clamp tables by column, so that a pixel's is one load.
struct DitherRow {
  const std::uint8_t* by_column[4];

  explicit DitherRow(std::int32_t y)
      : by_column{kDitherClamp.at[y & 3][0], kDitherClamp.at[y & 3][1], kDitherClamp.at[y & 3][2],
                  kDitherClamp.at[y & 3][3]} {}

  const std::uint8_t* at(std::int32_t x) const { return by_column[x & 3]; }
};

// min(value, 255) >> 3: the undithered clamp as a table, cheaper than compare and select in the
// modulation loops.
struct Clamp {
  std::uint8_t at[kChannelRange];

  constexpr Clamp() : at{} {
    for (int c = 0; c < static_cast<int>(kChannelRange); ++c) {
      at[c] = static_cast<std::uint8_t>(std::min(c, 255) >> 3);
    }
  }
};

inline constexpr Clamp kClamp{};

// A clip area cut to video memory, so that no fill can write outside it.
inline ClipRect inside_vram(const ClipRect& a) {
  return {std::max(a.left, 0), std::max(a.top, 0), std::min(a.right, kVramWidth - 1),
          std::min(a.bottom, kVramHeight - 1)};
}

inline std::uint16_t pack(std::uint32_t r5, std::uint32_t g5, std::uint32_t b5) {
  return static_cast<std::uint16_t>(r5 | (g5 << 5) | (b5 << 10));
}

inline std::uint16_t pack_clamped(std::int32_t r, std::int32_t g, std::int32_t b) {
  return pack(std::clamp(r, 0, 255) >> 3, std::clamp(g, 0, 255) >> 3, std::clamp(b, 0, 255) >> 3);
}

// A mask repeated in every pixel lane of W: one pixel in a u32, four 16-bit pixels in a u64,
// eight in a vector of 16-bit lanes.
template <class W>
constexpr W lanes(std::uint32_t mask) {
  if constexpr (sizeof(W) == 16) {
    return W{} + static_cast<std::uint16_t>(mask);
  } else if constexpr (sizeof(W) == 8) {
    return W{mask} * 0x0001000100010001ull;
  } else {
    return W{mask};
  }
}

// Per-channel min(31, b + f) on 15-bit colours without unpacking: the top bit of each field is
// added apart so that no carry crosses into the next field (or the next pixel's lane).
template <class W>
inline W add_saturate(W b, W f) {
  const W top = lanes<W>(0x4210);
  const W low = (b & lanes<W>(0x3DEF)) + (f & lanes<W>(0x3DEF));
  const W sum = low ^ ((b ^ f) & top);
  const W carry = ((b & f) | ((b | f) & ~sum)) & top;
  return (sum | ((carry << 1) - (carry >> 4))) & lanes<W>(0x7FFF);
}

// Semi-transparency of colour f over pixel b, both 15-bit (with bit 15 clear in every lane).
template <int kMode, class W>
inline W blend_lanes(W b, W f) {
  if constexpr (kMode == 0) {
    return (((b & lanes<W>(0x7BDE)) + (f & lanes<W>(0x7BDE))) >> 1) + (b & f & lanes<W>(0x0421));
  } else if constexpr (kMode == 1) {
    return add_saturate(b, f);
  } else if constexpr (kMode == 2) {
    return ~add_saturate(~b & lanes<W>(0x7FFF), f) & lanes<W>(0x7FFF);
  } else {
    return add_saturate(b, (f >> 2) & lanes<W>(0x1CE7));
  }
}

template <int kMode>
inline std::uint16_t blend(std::uint32_t b, std::uint32_t f) {
  return static_cast<std::uint16_t>(blend_lanes<kMode, std::uint32_t>(b, f));
}

// An opaque untextured span without mask test: eight pixels a store, the last eight overlapping
// the ones before (the build's loop vectoriser leaves a run of unknown length one pixel a store).
inline void fill_run(std::uint16_t* p, std::int32_t count, std::uint16_t colour) {
  using Eight = std::uint16_t __attribute__((vector_size(16)));
  if (count < 8) {
    for (std::int32_t i = 0; i < count; ++i) {
      p[i] = colour;
    }
    return;
  }
  const Eight eight = lanes<Eight>(colour);
  for (std::int32_t i = 0; i + 8 < count; i += 8) {
    std::memcpy(p + i, &eight, sizeof eight);
  }
  std::memcpy(p + count - 8, &eight, sizeof eight);
}

// An untextured span without mask test blended eight pixels at a time, then four.
template <int kBlend>
inline void blend_run(std::uint16_t* p, std::int32_t count, std::uint16_t colour,
                      std::uint16_t mask_or) {
  using Eight = std::uint16_t __attribute__((vector_size(16)));
  const Eight front_eight = lanes<Eight>(colour);
  const Eight mask_eight = lanes<Eight>(mask_or);
  std::int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Eight back;
    std::memcpy(&back, p + i, sizeof back);
    const Eight out = blend_lanes<kBlend>(back & lanes<Eight>(0x7FFF), front_eight) | mask_eight;
    std::memcpy(p + i, &out, sizeof out);
  }
  const std::uint64_t front = lanes<std::uint64_t>(colour);
  const std::uint64_t mask = lanes<std::uint64_t>(mask_or);
  for (; i + 4 <= count; i += 4) {
    std::uint64_t back;
    std::memcpy(&back, p + i, sizeof back);
    const std::uint64_t out =
        blend_lanes<kBlend>(back & lanes<std::uint64_t>(0x7FFF), front) | mask;
    std::memcpy(p + i, &out, sizeof out);
  }
  for (; i < count; ++i) {
    p[i] = mask_or | blend<kBlend>(p[i] & 0x7FFF, colour);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// add_saturate and blend_lanes over sixteen 16-bit lanes of a 256-bit register, in intrinsics
// (a vector type of that width would pass through the generic helpers above outside AVX).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i add_saturate_sixteen(
    __m256i b, __m256i f) {
  const __m256i top = _mm256_set1_epi16(0x4210);
  const __m256i low_bits = _mm256_set1_epi16(0x3DEF);
  const __m256i low =
      _mm256_add_epi16(_mm256_and_si256(b, low_bits), _mm256_and_si256(f, low_bits));
  const __m256i sum = _mm256_xor_si256(low, _mm256_and_si256(_mm256_xor_si256(b, f), top));
  const __m256i carry = _mm256_and_si256(
      _mm256_or_si256(_mm256_and_si256(b, f), _mm256_andnot_si256(sum, _mm256_or_si256(b, f))),
      top);
  return _mm256_and_si256(_mm256_or_si256(sum, _mm256_sub_epi16(_mm256_slli_epi16(carry, 1),
                                                                _mm256_srli_epi16(carry, 4))),
                          _mm256_set1_epi16(0x7FFF));
}

template <int kMode>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i blend_sixteen_lanes(
    __m256i b, __m256i f) {
  const __m256i colour = _mm256_set1_epi16(0x7FFF);
  if constexpr (kMode == 0) {
    const __m256i high = _mm256_set1_epi16(0x7BDE);
    return _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_and_si256(b, high), _mm256_and_si256(f, high)),
                          1),
        _mm256_and_si256(_mm256_and_si256(b, f), _mm256_set1_epi16(0x0421)));
  } else if constexpr (kMode == 1) {
    return add_saturate_sixteen(b, f);
  } else if constexpr (kMode == 2) {
    return _mm256_andnot_si256(add_saturate_sixteen(_mm256_andnot_si256(b, colour), f), colour);
  } else {
    return add_saturate_sixteen(
        b, _mm256_and_si256(_mm256_srli_epi16(f, 2), _mm256_set1_epi16(0x1CE7)));
  }
}

// blend_run sixteen pixels at a time, for the AVX2 path's row loops (inlined into them, as a
// call a row costs more than a short row's pixels); the rest as blend_run does them.
template <int kBlend>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void blend_run_wide(
    std::uint16_t* p, std::int32_t count, std::uint16_t colour, std::uint16_t mask_or) {
  const __m256i front = _mm256_set1_epi16(static_cast<std::int16_t>(colour));
  const __m256i mask = _mm256_set1_epi16(static_cast<std::int16_t>(mask_or));
  const __m256i colour_bits = _mm256_set1_epi16(0x7FFF);
  std::int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    auto* at = reinterpret_cast<__m256i*>(p + i);
    const __m256i back = _mm256_and_si256(_mm256_loadu_si256(at), colour_bits);
    _mm256_storeu_si256(at, _mm256_or_si256(blend_sixteen_lanes<kBlend>(back, front), mask));
  }
  blend_run<kBlend>(p + i, count - i, colour, mask_or);
}
#endif

// Mask test, blending and write of an untextured pixel.
template <int kBlend>
inline void put_plain(std::uint16_t* dst, std::uint16_t colour, std::uint16_t mask_or,
                      std::uint16_t mask_test) {
  const std::uint16_t back = *dst;
  if (back & mask_test) {
    return;
  }
  if constexpr (kBlend != kNoBlend) {
    colour = blend<kBlend>(back & 0x7FFF, colour);
  }
  *dst = mask_or | colour;
}

// The same for a textured pixel: only texels with bit 15 blend, and bit 15 is written through.
template <int kBlend>
inline void put_textured(std::uint16_t* dst, std::uint16_t texel, std::uint16_t colour,
                         std::uint16_t mask_or, std::uint16_t mask_test) {
  const std::uint16_t back = *dst;
  if (back & mask_test) {
    return;
  }
  if constexpr (kBlend != kNoBlend) {
    if (texel & 0x8000) {
      colour = blend<kBlend>(back & 0x7FFF, colour);
    }
  }
  *dst = mask_or | (texel & 0x8000) | colour;
}

// Texel t modulated by colour c, per channel ((t * 8) * c) >> 7, clamped and packed.
// `dither` is the clamp table of the pixel's dither position, or null.
// Always inlined: as a call it costs the plain direct-colour spans more than its own work.
template <bool kDither>
[[gnu::always_inline]] inline std::uint16_t modulate(std::uint16_t texel, std::uint32_t r,
                                                     std::uint32_t g, std::uint32_t b,
                                                     const std::uint8_t* dither) {
  const std::uint32_t mr = ((texel & 0x1F) * r) >> 4;
  const std::uint32_t mg = (((texel >> 5) & 0x1F) * g) >> 4;
  const std::uint32_t mb = (((texel >> 10) & 0x1F) * b) >> 4;
  const std::uint8_t* clamp = kDither ? dither : kClamp.at;
  return pack(clamp[mr & (kChannelRange - 1)], clamp[mg & (kChannelRange - 1)],
              clamp[mb & (kChannelRange - 1)]);
}

// Where texels come from: the page, the lookup table and the window of one primitive.
struct Texture {
  const std::uint16_t* vram;
  std::uint32_t page_x;
  std::uint32_t page_y;
  const std::uint16_t* clut_row;
  std::uint32_t clut_x;
  std::uint32_t and_u;
  std::uint32_t and_v;
  std::uint32_t or_u;
  std::uint32_t or_v;

  static Texture of(const std::uint16_t* vram, const Shader& shader) {
    return Texture{vram,
                   static_cast<std::uint32_t>(shader.page_x & 1023),
                   static_cast<std::uint32_t>(shader.page_y & 511),
                   vram + (shader.clut_y & 511) * kVramWidth,
                   static_cast<std::uint32_t>(shader.clut_x & 1023),
                   shader.window_and_u,
                   shader.window_and_v,
                   shader.window_or_u,
                   shader.window_or_v};
  }

  template <bool kWindowed>
  std::uint32_t window_u(std::uint32_t u) const {
    return kWindowed ? (u & and_u) | or_u : u;
  }
  template <bool kWindowed>
  std::uint32_t window_v(std::uint32_t v) const {
    return kWindowed ? (v & and_v) | or_v : v;
  }

  const std::uint16_t* row(std::uint32_t v) const {
    return vram + ((page_y + v) & 511) * kVramWidth;
  }

  // The lookup-table index of a 4-bit texel; u already windowed.
  std::uint32_t index4(const std::uint16_t* texture_row, std::uint32_t u) const {
    const std::uint16_t word = texture_row[(page_x + (u >> 2)) & 1023];
    return (word >> ((u & 3) * 4)) & 0xF;
  }

  // Entry i of the lookup table.
  std::uint16_t clut(std::uint32_t i) const { return clut_row[(clut_x + i) & 1023]; }

  // Whether a fill of the rectangle may draw over the sixteen entries of a 4-bit table (one
  // wrapping the row's end counts), which must then be read as they are drawn over rather
  // than once.
  bool clut16_under(std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom) const {
    const auto y = static_cast<std::int32_t>((clut_row - vram) / kVramWidth);
    const auto x = static_cast<std::int32_t>(clut_x);
    return x + 15 >= kVramWidth || (y >= top && y <= bottom && x <= right && x + 15 >= left);
  }

  // kDepth 1 4-bit indexed, 2 8-bit indexed, 3 15-bit direct; u already windowed.
  template <int kDepth>
  std::uint16_t at(const std::uint16_t* texture_row, std::uint32_t u) const {
    if constexpr (kDepth == 1) {
      return clut(index4(texture_row, u));
    } else if constexpr (kDepth == 2) {
      const std::uint16_t word = texture_row[(page_x + (u >> 1)) & 1023];
      return clut_row[(clut_x + ((word >> ((u & 1) * 8)) & 0xFF)) & 1023];
    } else {
      return texture_row[(page_x + u) & 1023];
    }
  }
};

}  // namespace qel_gpu::raster::pixel
