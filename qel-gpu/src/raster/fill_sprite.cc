// The sprite fill family: rectangles with a per-pixel texture step of +1 or -1, never dithered.

#include <algorithm>
#include <array>
#include <cstring>

#include "qel_gpu/raster.h"
#include "raster/pixel.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QEL_GPU_WIDE_SPRITES 1
#endif

namespace qel_gpu::raster {
namespace {

using pixel::kNoBlend;

struct Area {
  std::int32_t left;
  std::int32_t right;
  std::int32_t top;
  std::int32_t bottom;
};

#if defined(__x86_64__) && defined(__GNUC__)
// A blended untextured sprite without mask test on the AVX2 path, sixteen pixels a register.
template <int kBlend>
__attribute__((target("avx2"))) void untextured_wide(std::uint16_t* vram, const Shader& shader,
                                                     const Area& a, std::uint16_t colour) {
  const std::int32_t count = a.right - a.left + 1;
  for (std::int32_t y = a.top; y <= a.bottom; ++y) {
    pixel::blend_run_wide<kBlend>(vram + y * kVramWidth + a.left, count, colour, shader.mask_or);
  }
}
#endif

template <int kBlend>
void untextured(std::uint16_t* vram, const Shader& shader, const Area& a, std::uint16_t colour) {
  const std::uint16_t mask_test = shader.check_mask ? 0x8000 : 0;
  const std::int32_t count = a.right - a.left + 1;
#if defined(__x86_64__) && defined(__GNUC__)
  if constexpr (kBlend != kNoBlend) {
    if (mask_test == 0 && span_path() == SpanPath::kAvx2) {
      return untextured_wide<kBlend>(vram, shader, a, colour);
    }
  }
#endif
  for (std::int32_t y = a.top; y <= a.bottom; ++y) {
    std::uint16_t* p = vram + y * kVramWidth + a.left;
    if (mask_test == 0) {
      if constexpr (kBlend == kNoBlend) {
        pixel::fill_run(p, count, static_cast<std::uint16_t>(shader.mask_or | colour));
      } else {
        pixel::blend_run<kBlend>(p, count, colour, shader.mask_or);
      }
      continue;
    }
    for (std::int32_t i = 0; i < count; ++i) {
      pixel::put_plain<kBlend>(p + i, colour, shader.mask_or, mask_test);
    }
  }
}

struct Texturing {
  std::int32_t x, y, u, v, du, dv;
  std::uint32_t r, g, b;
};

// A texel (zero when transparent) and its colour with the texel's bit 15, which selects
// blending and is written through.
struct TexelColour {
  std::uint16_t texel;
  std::uint16_t colour;
};

template <int kBlend, bool kMaskTest>
void put(std::uint16_t* p, TexelColour c, std::uint16_t mask_or) {
  if (c.texel != 0) {
    pixel::put_textured<kBlend>(p, c.colour, c.colour & 0x7FFF, mask_or, kMaskTest ? 0x8000 : 0);
  }
}

// A 4-bit sprite's sixteen texels finished once, and two at a time: pair b holds the colours
// of indices b & 15 and b >> 4 (with their texel's bit 15) in its low two 16-bit lanes, and
// 0xFFFF in its high two lanes for each texel that is drawn (not 0x0000). Kept with what they
// were made from, so that a run of sprites with the same table and colour shares them.
struct Palette4 {
  std::array<std::uint64_t, 256> pairs;
  std::array<TexelColour, 16> single;
  // For byte shuffles: each colour's low and high byte, and 0xFF for each texel drawn.
  alignas(16) std::array<std::uint8_t, 16> low;
  alignas(16) std::array<std::uint8_t, 16> high;
  alignas(16) std::array<std::uint8_t, 16> drawn;
  std::array<std::uint16_t, 16> table;
  std::uint32_t colour;  // r | g << 8 | b << 16, with bit 24 when modulated
  bool made = false;
};

// The table must not wrap its row's end (as clut16_under makes sure): it is read as one run.
template <bool kModulated>
const Palette4& palette4_of(const pixel::Texture& t, const Texturing& s) {
  thread_local Palette4 last;
  std::array<std::uint16_t, 16> table;
  std::memcpy(table.data(), t.clut_row + t.clut_x, sizeof table);
  const std::uint32_t colour = kModulated ? (s.r | s.g << 8 | s.b << 16 | 1u << 24) : 0;
  if (last.made && last.colour == colour &&
      std::memcmp(last.table.data(), table.data(), sizeof table) == 0) {
    return last;
  }
  last.made = true;
  last.colour = colour;
  last.table = table;
  std::array<std::uint64_t, 16> lanes{};
  for (std::uint32_t i = 0; i < 16; ++i) {
    const std::uint16_t texel = table[i];
    const std::uint16_t shade =
        kModulated ? static_cast<std::uint16_t>(
                         (texel & 0x8000) | pixel::modulate<false>(texel, s.r, s.g, s.b, nullptr))
                   : texel;
    last.single[i] = {texel, shade};
    last.low[i] = static_cast<std::uint8_t>(shade);
    last.high[i] = static_cast<std::uint8_t>(shade >> 8);
    last.drawn[i] = texel != 0 ? 0xFF : 0;
    lanes[i] = shade | (texel != 0 ? std::uint64_t{0xFFFF} << 32 : 0);
  }
  for (std::uint32_t b = 0; b < 256; ++b) {
    last.pairs[b] = lanes[b & 15] | lanes[b >> 4] << 16;
  }
  return last;
}

// Four pixels in the lanes of one word: `colours` where `drawn`, after the mask test, with the
// texels that carry bit 15 blended.
template <int kBlend, bool kMaskTest>
[[gnu::always_inline]] inline void put4(std::uint16_t* p, std::uint64_t colours,
                                        std::uint64_t drawn, std::uint64_t mask_or) {
  constexpr std::uint64_t kOnes = pixel::lanes<std::uint64_t>(1);
  std::uint64_t back;
  std::memcpy(&back, p, sizeof back);
  if constexpr (kMaskTest) {
    drawn &= ~(((back >> 15) & kOnes) * 0xFFFF);
  }
  std::uint64_t front = colours | mask_or;
  if constexpr (kBlend != kNoBlend) {
    const std::uint64_t semi = ((colours >> 15) & kOnes) * 0xFFFF;
    const std::uint64_t blended =
        pixel::blend_lanes<kBlend>(back & pixel::lanes<std::uint64_t>(0x7FFF),
                                   colours & pixel::lanes<std::uint64_t>(0x7FFF)) |
        pixel::lanes<std::uint64_t>(0x8000) | mask_or;
    front = (front & ~semi) | (blended & semi);
  }
  const std::uint64_t out = (back & ~drawn) | (front & drawn);
  std::memcpy(p, &out, sizeof out);
}

// An unwindowed 4-bit row whose texels step by `du` (+1 or -1) a pixel: the four texels of each
// whole texture word from one read and two pair lookups, four pixels a step; the pixels before
// the first whole word and after the last one at a time.
template <int kBlend, bool kMaskTest>
void palette4_row(std::uint16_t* p, std::int32_t count, std::uint32_t u, std::int32_t du,
                  const std::uint16_t* texture_row, std::uint32_t page_x, const Palette4& palette,
                  std::uint16_t mask_or) {
  const auto word_at = [&](std::uint32_t at) {
    return std::uint32_t{texture_row[(page_x + ((at & 0xFF) >> 2)) & 1023]};
  };
  const auto one = [&](std::uint16_t* q) {
    put<kBlend, kMaskTest>(q, palette.single[(word_at(u) >> ((u & 3) * 4)) & 0xF], mask_or);
    u += static_cast<std::uint32_t>(du);
  };
  // A word's first texel in drawing order: index 0 forwards, index 3 backwards.
  const std::uint32_t first = du > 0 ? 0 : 3;
  std::int32_t i = 0;
  for (; i < count && (u & 3) != first; ++i) {
    one(p + i);
  }
  const std::uint64_t mask_lanes = pixel::lanes<std::uint64_t>(mask_or);
  for (; count - i >= 4; i += 4) {
    const std::uint32_t word = word_at(u);
    const std::uint64_t low = palette.pairs[word & 0xFF], high = palette.pairs[word >> 8];
    std::uint64_t colours = (low & 0xFFFFFFFF) | high << 32;
    std::uint64_t drawn = (low >> 32) | (high & 0xFFFFFFFF00000000);
    if (du < 0) {  // the lanes in reverse
      const auto reverse = [](std::uint64_t x) {
        x = x >> 32 | x << 32;
        return (x >> 16 & 0x0000FFFF0000FFFF) | (x & 0x0000FFFF0000FFFF) << 16;
      };
      colours = reverse(colours);
      drawn = reverse(drawn);
    }
    put4<kBlend, kMaskTest>(p + i, colours, drawn, mask_lanes);
    u += static_cast<std::uint32_t>(4 * du);
  }
  for (; i < count; ++i) {
    one(p + i);
  }
}

// Whether a sprite may draw over its own page's texels: then each texel must be read as the
// row is drawn, not a texture word or four ahead.
bool page_under(const pixel::Texture& t, const Area& a) {
  const auto page_x = static_cast<std::int32_t>(t.page_x);
  const auto page_y = static_cast<std::int32_t>(t.page_y);
  if (a.right < page_x || a.left > std::min(page_x + 63, kVramWidth - 1)) {
    return false;
  }
  const std::int32_t last_row = page_y + 255;  // may pass the bottom, wrapping to the top
  return (a.bottom >= page_y && a.top <= last_row) || a.top <= last_row - kVramHeight;
}

#ifdef QEL_GPU_WIDE_SPRITES
using Lanes8 = std::uint16_t __attribute__((vector_size(16)));

// The bytes of each of sixteen texel indices.
__attribute__((target("avx2"), always_inline)) inline __m128i pick(
    const std::array<std::uint8_t, 16>& bytes, __m128i index) {
  return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data())), index);
}

// Semi-transparency of eight pixels in 16-bit lanes.
template <int kBlend>
__attribute__((target("avx2"), always_inline)) inline __m128i blend8(__m128i back, __m128i front) {
  return reinterpret_cast<__m128i>(
      pixel::blend_lanes<kBlend>(reinterpret_cast<Lanes8>(back), reinterpret_cast<Lanes8>(front)));
}

// Sixteen pixels from four whole texture words read at once: the texels' indices pick their
// colours' bytes by shuffles, and the pixels are drawn as put4 draws them, in 16-bit lanes.
// With kPartial only the first `count` of them (the others are written back as read).
template <int kBlend, bool kMaskTest, bool kPartial>
__attribute__((target("avx2"), always_inline)) inline void put16(std::uint16_t* p,
                                                                 const std::uint16_t* words,
                                                                 const Palette4& palette,
                                                                 std::uint16_t mask_or,
                                                                 std::int32_t count) {
  const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(words));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i index = _mm_unpacklo_epi8(_mm_and_si128(packed, nibble),
                                          _mm_and_si128(_mm_srli_epi16(packed, 4), nibble));
  const __m256i colours =
      _mm256_or_si256(_mm256_cvtepu8_epi16(pick(palette.low, index)),
                      _mm256_slli_epi16(_mm256_cvtepu8_epi16(pick(palette.high, index)), 8));
  __m256i drawn = _mm256_cvtepi8_epi16(pick(palette.drawn, index));
  if constexpr (kPartial) {
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    drawn = _mm256_and_si256(
        drawn, _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<std::int16_t>(count)), lane));
  }
  const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (kMaskTest) {
    drawn = _mm256_andnot_si256(_mm256_srai_epi16(back, 15), drawn);
  }
  const __m256i mask_lanes = _mm256_set1_epi16(static_cast<std::int16_t>(mask_or));
  __m256i front = _mm256_or_si256(colours, mask_lanes);
  if constexpr (kBlend != kNoBlend) {
    const __m256i low15 = _mm256_set1_epi16(0x7FFF);
    const __m256i b = _mm256_and_si256(back, low15), f = _mm256_and_si256(colours, low15);
    const __m256i blended = _mm256_set_m128i(
        blend8<kBlend>(_mm256_extracti128_si256(b, 1), _mm256_extracti128_si256(f, 1)),
        blend8<kBlend>(_mm256_castsi256_si128(b), _mm256_castsi256_si128(f)));
    const __m256i written = _mm256_or_si256(
        blended, _mm256_or_si256(mask_lanes, _mm256_set1_epi16(static_cast<std::int16_t>(0x8000))));
    front = _mm256_blendv_epi8(front, written, _mm256_srai_epi16(colours, 15));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(back, front, drawn));
}

// The rows of an unwindowed 4-bit sprite stepping forwards: sixteen pixels a step where four
// whole texture words lie side by side in the page's row and in video memory (the same steps
// in every row), the pixels around them as the plain rows draw them.
template <int kBlend, bool kMaskTest>
__attribute__((target("avx2"))) void wide_palette4_rows(std::uint16_t* vram,
                                                        const pixel::Texture& t,
                                                        std::uint16_t mask_or, const Area& a,
                                                        const Texturing& s,
                                                        const Palette4& palette) {
  const std::int32_t count = a.right - a.left + 1;
  const auto u_left = static_cast<std::uint32_t>(s.u + (a.left - s.x));
  const std::int32_t head = std::min<std::int32_t>(count, (4 - (u_left & 3)) & 3);
  const std::uint32_t first_word = ((u_left + static_cast<std::uint32_t>(head)) & 0xFF) >> 2;
  std::int32_t steps = 0;
  while (count - head - 16 * steps >= 16 && first_word + 4 * steps + 4 <= 64 &&
         t.page_x + first_word + 4 * steps + 4 <= kVramWidth) {
    ++steps;
  }
  const std::int32_t rest = head + 16 * steps;
  const std::uint32_t u_rest = u_left + static_cast<std::uint32_t>(rest);
  // The pixels after the last whole sixteen as one masked step, where their texels do not wrap
  // the page's row and the sixteen pixels of the step lie inside video memory.
  const std::uint32_t rest_word = first_word + 4 * static_cast<std::uint32_t>(steps);
  const bool masked_rest = rest < count &&
                           rest_word + (static_cast<std::uint32_t>(count - rest) + 3) / 4 <= 64 &&
                           t.page_x + rest_word + 4 <= kVramWidth &&
                           a.bottom * kVramWidth + a.left + rest + 16 <= std::int32_t{kVramPixels};
  std::uint32_t v = static_cast<std::uint32_t>(s.v + s.dv * (a.top - s.y));
  const auto dv = static_cast<std::uint32_t>(s.dv);
  if (head == 0 && (rest == count || masked_rest)) {
    // Every pixel in steps of sixteen: rows with no calls, all in registers.
    std::uint16_t* p = vram + a.top * kVramWidth + a.left;
    for (std::int32_t y = a.top; y <= a.bottom; ++y, v += dv, p += kVramWidth) {
      const std::uint16_t* words = t.row(v & 0xFF) + t.page_x + first_word;
      for (std::int32_t k = 0; k < steps; ++k) {
        put16<kBlend, kMaskTest, false>(p + 16 * k, words + 4 * k, palette, mask_or, 16);
      }
      if (masked_rest) {
        put16<kBlend, kMaskTest, true>(p + rest, words + 4 * steps, palette, mask_or, count - rest);
      }
    }
    return;
  }
  for (std::int32_t y = a.top; y <= a.bottom; ++y, v += dv) {
    const std::uint16_t* texture_row = t.row(v & 0xFF);
    std::uint16_t* p = vram + y * kVramWidth + a.left;
    if (head > 0) {
      palette4_row<kBlend, kMaskTest>(p, head, u_left, 1, texture_row, t.page_x, palette, mask_or);
    }
    const std::uint16_t* words = texture_row + t.page_x + first_word;
    for (std::int32_t k = 0; k < steps; ++k) {
      put16<kBlend, kMaskTest, false>(p + head + 16 * k, words + 4 * k, palette, mask_or, 16);
    }
    if (masked_rest) {
      put16<kBlend, kMaskTest, true>(p + rest, words + 4 * steps, palette, mask_or, count - rest);
    } else if (rest < count) {
      palette4_row<kBlend, kMaskTest>(p + rest, count - rest, u_rest, 1, texture_row, t.page_x,
                                      palette, mask_or);
    }
  }
}
#endif

// Where a sprite's rows start in the texture, and a texel source: the page through the
// lookup table as the fill goes, or a 4-bit palette made once. With kPalette4, unwindowed rows
// read whole texture words through `palette` unless it is null.
template <int kDepth, bool kWindowed, bool kModulated, int kBlend, bool kMaskTest, bool kPalette4,
          class Texel>
void textured_rows(std::uint16_t* vram, const pixel::Texture& t, std::uint16_t mask_or,
                   const Area& a, const Texturing& s, const Texel& texel_at,
                   const Palette4* palette) {
  const std::uint32_t du = static_cast<std::uint32_t>(s.du);
  const std::uint32_t u_left = static_cast<std::uint32_t>(s.u + s.du * (a.left - s.x));
  std::uint32_t v = static_cast<std::uint32_t>(s.v + s.dv * (a.top - s.y));
  for (std::int32_t y = a.top; y <= a.bottom; ++y) {
    const std::uint16_t* texture_row = t.row(t.window_v<kWindowed>(v & 0xFF));
    std::uint16_t* p = vram + y * kVramWidth + a.left;
    if (kPalette4 && !kWindowed && palette != nullptr) {
      palette4_row<kBlend, kMaskTest>(p, a.right - a.left + 1, u_left, s.du, texture_row, t.page_x,
                                      *palette, mask_or);
    } else {
      std::uint32_t u = u_left;
      for (std::int32_t x = a.left; x <= a.right; ++x, ++p, u += du) {
        put<kBlend, kMaskTest>(p, texel_at(texture_row, t.window_u<kWindowed>(u & 0xFF)), mask_or);
      }
    }
    v += static_cast<std::uint32_t>(s.dv);
  }
}

template <int kDepth, bool kWindowed, bool kModulated, int kBlend, bool kMaskTest>
void textured_masked(std::uint16_t* vram, const Shader& shader, const Area& a, const Texturing& s) {
  const pixel::Texture t = pixel::Texture::of(vram, shader);
  if constexpr (kDepth == 1) {
    // The sixteen texels and their colours once, unless the sprite may draw over its table.
    if (!t.clut16_under(a.left, a.top, a.right, a.bottom)) {
      const Palette4& palette = palette4_of<kModulated>(t, s);
      const bool whole_words = !page_under(t, a);
#ifdef QEL_GPU_WIDE_SPRITES
      if (!kWindowed && s.du > 0 && whole_words && span_path() == SpanPath::kAvx2) {
        return wide_palette4_rows<kBlend, kMaskTest>(vram, t, shader.mask_or, a, s, palette);
      }
#endif
      textured_rows<kDepth, kWindowed, kModulated, kBlend, kMaskTest, true>(
          vram, t, shader.mask_or, a, s,
          [&t, &palette](const std::uint16_t* row, std::uint32_t u) {
            return palette.single[t.index4(row, u)];
          },
          whole_words ? &palette : nullptr);
      return;
    }
  }
  const auto colour_of = [&s](std::uint16_t texel) {
    return kModulated
               ? static_cast<std::uint16_t>((texel & 0x8000) |
                                            pixel::modulate<false>(texel, s.r, s.g, s.b, nullptr))
               : texel;
  };
  textured_rows<kDepth, kWindowed, kModulated, kBlend, kMaskTest, false>(
      vram, t, shader.mask_or, a, s,
      [&t, &colour_of](const std::uint16_t* row, std::uint32_t u) {
        const std::uint16_t texel = t.at<kDepth>(row, u);
        return TexelColour{texel, texel == 0 ? std::uint16_t{0} : colour_of(texel)};
      },
      nullptr);
}

template <int kDepth, bool kWindowed, bool kModulated, int kBlend>
void textured(std::uint16_t* vram, const Shader& shader, const Area& a, const Texturing& s) {
  // Without a mask test an opaque sprite never reads what it covers.
  if (shader.check_mask) {
    textured_masked<kDepth, kWindowed, kModulated, kBlend, true>(vram, shader, a, s);
  } else {
    textured_masked<kDepth, kWindowed, kModulated, kBlend, false>(vram, shader, a, s);
  }
}

template <int kDepth, bool kWindowed, bool kModulated, int kBlend>
void fill(std::uint16_t* vram, const Shader& shader, const Area& a, const Texturing& s) {
  if constexpr (kDepth == 0) {
    untextured<kBlend>(
        vram, shader, a,
        pixel::pack_clamped(static_cast<std::int32_t>(s.r), static_cast<std::int32_t>(s.g),
                            static_cast<std::int32_t>(s.b)));
  } else {
    textured<kDepth, kWindowed, kModulated, kBlend>(vram, shader, a, s);
  }
}

}  // namespace

template <int kDepth, bool kWindowed, bool kModulated, bool kBlended>
void fill_sprite(Vram vram, const Shader& shader, std::int32_t left, std::int32_t right,
                 std::int32_t top, std::int32_t bottom, std::int32_t x, std::int32_t y,
                 std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, std::int32_t r,
                 std::int32_t g, std::int32_t b) {
  if (bottom < top || right < left) {
    return;
  }
  constexpr bool kWindow = kWindowed && kDepth > 0;
  constexpr bool kModulate = kModulated && kDepth > 0;
  const Area a{left, right, top, bottom};
  // Untextured colours are clamped when packed; modulating colours are 0..255 already.
  const Texturing s{x,
                    y,
                    u,
                    v,
                    du,
                    dv,
                    static_cast<std::uint32_t>(kDepth == 0 ? r : r & 255),
                    static_cast<std::uint32_t>(kDepth == 0 ? g : g & 255),
                    static_cast<std::uint32_t>(kDepth == 0 ? b : b & 255)};
  std::uint16_t* const pixels = vram.data();
  if constexpr (kBlended) {
    if (shader.semi_transparent) {
      switch (shader.blend_mode & 3) {
        case 0:
          return fill<kDepth, kWindow, kModulate, 0>(pixels, shader, a, s);
        case 1:
          return fill<kDepth, kWindow, kModulate, 1>(pixels, shader, a, s);
        case 2:
          return fill<kDepth, kWindow, kModulate, 2>(pixels, shader, a, s);
        default:
          return fill<kDepth, kWindow, kModulate, 3>(pixels, shader, a, s);
      }
    }
  }
  fill<kDepth, kWindow, kModulate, kNoBlend>(pixels, shader, a, s);
}

namespace {

template <int kDepth, bool kWindowed, bool kModulated>
constexpr std::array<SpriteFill, 2> kByBlend = {&fill_sprite<kDepth, kWindowed, kModulated, false>,
                                                &fill_sprite<kDepth, kWindowed, kModulated, true>};

template <int kDepth>
constexpr std::array<std::array<std::array<SpriteFill, 2>, 2>, 2> kByFlags = {{
    {{kByBlend<kDepth, false, false>, kByBlend<kDepth, false, true>}},
    {{kByBlend<kDepth, true, false>, kByBlend<kDepth, true, true>}},
}};

// Depth 0 has only its two unwindowed, unmodulated members.
constexpr std::array<std::array<std::array<SpriteFill, 2>, 2>, 2> kUntextured = {{
    {{kByBlend<0, false, false>, kByBlend<0, false, false>}},
    {{kByBlend<0, false, false>, kByBlend<0, false, false>}},
}};

constexpr std::array<std::array<std::array<std::array<SpriteFill, 2>, 2>, 2>, 4> kSpriteFills = {
    kUntextured, kByFlags<1>, kByFlags<2>, kByFlags<3>};

}  // namespace

SpriteFill sprite_fill(const SpriteMember& m) {
  return kSpriteFills[std::clamp(m.depth, 0, 3)][m.windowed][m.modulated][m.blended];
}

SpriteMember sprite_member(const Shader& shader, const Sprite& sprite) {
  if (!shader.textured) {
    return {0, false, false, shader.semi_transparent};
  }
  const int depth = static_cast<int>(std::min(shader.texture_depth, 2u)) + 1;
  const bool grey = sprite.r == 128 && sprite.g == 128 && sprite.b == 128;
  return {depth, shader.windowed(), !grey && !shader.raw_texture, shader.semi_transparent};
}

void run_sprite(Vram vram, const ClipRect& area, const Shader& shader, const Sprite& op) {
  const ClipRect a = pixel::inside_vram(area);
  sprite_fill(sprite_member(shader, op))(vram, shader, a.left, a.right, a.top, a.bottom, op.x, op.y,
                                         op.u, op.v, op.du, op.dv, op.r, op.g, op.b);
}

}  // namespace qel_gpu::raster
