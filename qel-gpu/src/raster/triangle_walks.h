// The triangle fill family: one member per texture depth, window, modulation, shading and
// blending, each walking the exact coverage rows and interpolating in 46-bit fixed point. Read
// by the units that compile groups of members (fill_triangle.cc, triangle_*.cc), each its own
// copy.

#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "qel_gpu/raster.h"
#include "raster/pixel.h"
#include "raster/texel_cache.h"
#include "raster/triangle_fill.h"

#ifdef QEL_GPU_WIDE_SPANS
#include <immintrin.h>
#endif

namespace qel_gpu::raster {
namespace {

using triangles::Box;
using triangles::Columns;
using triangles::Coverage;
using triangles::kReciprocals;
using triangles::kReciprocalShift;
using triangles::kReciprocalSpan;
using triangles::MemberFills;
using triangles::MemberGroup;

using pixel::kNoBlend;

constexpr int kFraction = 46;

// An attribute's fixed-point value at (x0, current row) and its change per column and row.
struct Gradient {
  std::uint64_t row = 0;
  std::uint64_t dx = 0;
  std::uint64_t dy = 0;

  std::uint64_t at(std::int64_t columns_from_x0) const {
    return row + dx * static_cast<std::uint64_t>(columns_from_x0);
  }
};

enum Attribute { kR, kG, kB, kU, kV };
using Gradients = std::array<Gradient, 5>;

// The finished colours of an unshaded 4-bit primitive's sixteen texels (bit 15 from the texel,
// and the mask bit when unblended): modulated, for each dither offset -4..3, undithered spans
// using offset 0; unmodulated, the texels themselves at offset 0. And what they were made from.
struct Shades {
  std::array<std::array<std::uint16_t, 16>, 8> by_offset;
  // When dithered, the rows again by position: [y & 3][j] for column j & 3, twice over, so
  // that a span starting at column c finds its columns' rows at [c], [c + 1], ...
  std::array<std::array<std::array<std::uint16_t, 16>, 8>, 4> by_position;
  std::array<std::uint16_t, 16> palette;
  std::uint32_t colour;  // r | g << 8 | b << 16, with bit 24 when dithered
  std::uint16_t mask_or;
  bool made = false;
};

// For the wide spans: each lifted attribute's steps to pixels 0, 1, 4, 5 and 2, 3, 6, 7 of an
// eight and to the next eight, and the palette's low and high bytes.
struct WideTables {
  alignas(32) std::uint64_t steps[5][8];
  std::uint64_t eight[5];
  alignas(16) std::uint8_t low[16];
  alignas(16) std::uint8_t high[16];
};

struct Setup {
  std::int32_t x0 = 0;
  Gradients gradients{};
  std::uint32_t r = 0;  // flat colour for modulation
  std::uint32_t g = 0;
  std::uint32_t b = 0;
  std::uint16_t flat = 0;  // flat untextured colour, packed
  std::uint16_t mask_or = 0;
  std::uint16_t mask_test = 0;
  pixel::Texture texture{};
  // For a modulated 4-bit texture, its sixteen lookup-table texels read once per primitive;
  // under flat modulation their finished colours (`shades`, below); under shading their
  // channels.
  // Filled by read_palette before any walk reads them; `opaque` when no entry is transparent.
  std::array<std::uint16_t, 16> palette;
  bool opaque = false;
  const Shades* shades = nullptr;
  std::array<std::uint8_t, 16> red, green, blue;
  // Texel (0, 0) of a page whose 256 rows of 64 (4-bit) or 128 (8-bit) words lie inside video
  // memory unwrapped.
  const std::uint16_t* page = nullptr;
  // An 8-bit table's 256 entries, unwrapped.
  const std::uint16_t* clut = nullptr;
  // The image's expanded 8-bit textures, when its owner keeps them, and an unshaded 8-bit
  // primitive's texels from them (kDepth 4 walks): texel (u, v) at [v << 8 | u]. The texel rows
  // an 8-bit primitive reads, and whether its coordinates all lie within its page's 256 (when
  // unwindowed, its vertices' do; inside the triangle they lie between those).
  TexelCache* texel_cache = nullptr;
  const std::uint16_t* texels = nullptr;
  std::uint32_t v_first = 0;
  std::uint32_t v_last = 255;
  bool in_page = false;
  // Whether an unwindowed primitive's page (where its coordinates, 0..255 inside it, read) lies
  // off the rows it draws, so that no span of it reads a pixel it draws.
  bool page_apart = false;
  // Whether a shaded palette primitive's spans take eight pixels at a time in vector lanes,
  // and what those lanes start from.
  bool wide = false;
  WideTables wide_tables;
  // Whether this thread's fills take the AVX2 path, read once a primitive.
  bool avx2 = false;
};

constexpr int kUndithered = 4;  // the shade row of dither offset 0

// The depth of the walks reading an 8-bit texture's texels expanded (Setup::texels).
constexpr int kExpanded8 = 4;

// The shortest row a flat-modulated primitive draws by wide spans.
constexpr std::int32_t kWideDirectLeast = 4;
// The narrowest raw direct-colour primitive drawn by wide spans: the plain span does so little a
// pixel that narrower ones are quicker by it.
constexpr std::int32_t kWideRawLeast = 32;

// The shade row of each dither position.
struct ShadeRows {
  std::uint8_t at[4][4];

  constexpr ShadeRows() : at{} {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        at[y][x] = static_cast<std::uint8_t>(kDitherMatrix[y][x] + kUndithered);
      }
    }
  }
};

constexpr ShadeRows kShadeRows{};

// A modulated unshaded primitive's shades of `last.palette` by colour r, g, b: each entry's
// channels ((t * 8) * c) >> 7, dithered by every offset or by none, clamped and packed.
[[gnu::always_inline]] inline void make_shades(Shades& last, std::int32_t r, std::int32_t g,
                                               std::int32_t b, bool dither, std::uint16_t mask_or) {
  std::array<std::int16_t, 16> red{}, green{}, blue{}, top{};
  for (std::size_t i = 0; i < 16; ++i) {
    const std::int32_t texel = last.palette[i];
    red[i] = static_cast<std::int16_t>(((texel & 0x1F) * r) >> 4);
    green[i] = static_cast<std::int16_t>((((texel >> 5) & 0x1F) * g) >> 4);
    blue[i] = static_cast<std::int16_t>((((texel >> 10) & 0x1F) * b) >> 4);
    top[i] = static_cast<std::int16_t>(texel & 0x8000);
  }
  // In 16-bit lanes throughout, so that the clamps vectorise (inlined, so that each offset's
  // clamps are its own).
  const auto shade = [&](int offset) __attribute__((always_inline)) {
    std::array<std::uint16_t, 16>& out = last.by_offset[offset + kUndithered];
    const auto clamped = [offset](std::int16_t c) {
      const auto shifted = static_cast<std::int16_t>(c + offset);
      return static_cast<std::int16_t>(
          std::min<std::int16_t>(std::max<std::int16_t>(shifted, 0), 255) >> 3);
    };
    for (std::size_t i = 0; i < 16; ++i) {
      out[i] = static_cast<std::uint16_t>(mask_or | top[i] | clamped(red[i]) |
                                          clamped(green[i]) << 5 | clamped(blue[i]) << 10);
    }
  };
  if (dither) {
    for (int offset = -4; offset < 4; ++offset) {
      shade(offset);
    }
    for (int y = 0; y < 4; ++y) {
      for (int j = 0; j < 8; ++j) {
        last.by_position[y][j] = last.by_offset[kShadeRows.at[y][j & 3]];
      }
    }
  } else {
    shade(0);
  }
}

void make_shades_plain(Shades& last, std::int32_t r, std::int32_t g, std::int32_t b, bool dither,
                       std::uint16_t mask_or) {
  make_shades(last, r, g, b, dither, mask_or);
}

#ifdef QEL_GPU_WIDE_SPANS
// The same in the AVX2 path's wider lanes.
__attribute__((target("avx2,bmi2"))) void make_shades_avx2(Shades& last, std::int32_t r,
                                                           std::int32_t g, std::int32_t b,
                                                           bool dither, std::uint16_t mask_or) {
  make_shades(last, r, g, b, dither, mask_or);
}
#endif

// The palette of a 4-bit primitive; false, with nothing read, when the rows it draws may cross
// its lookup table or its page wraps video memory's edge (never for the pages commands can
// name). `mask_or` is set in every shade; an unmodulated primitive's shades are its texels.
template <bool kGouraud, bool kModulated>
bool read_palette(Setup& s, const Box& rows, bool dither, std::uint16_t mask_or) {
  const pixel::Texture& t = s.texture;
  if (t.clut16_under(rows.x_min, rows.y_min, rows.x_max, rows.y_max) ||
      t.page_x + 63 >= kVramWidth || t.page_y + 255 >= kVramHeight) {
    return false;
  }
  s.page = t.vram + t.page_y * kVramWidth + t.page_x;
  // The entries do not wrap the row's end (checked above): one run, in loops that vectorise.
  std::copy_n(t.clut_row + t.clut_x, 16, s.palette.begin());
  if constexpr (kGouraud) {
    for (std::size_t i = 0; i < 16; ++i) {
      s.red[i] = static_cast<std::uint8_t>(s.palette[i] & 0x1F);
      s.green[i] = static_cast<std::uint8_t>((s.palette[i] >> 5) & 0x1F);
      s.blue[i] = static_cast<std::uint8_t>((s.palette[i] >> 10) & 0x1F);
    }
    return true;
  }
  // Four entries a word: a zero lane is one whose top bit survives x - 1 and not x.
  std::uint64_t zero_lanes = 0;
  for (std::size_t i = 0; i < 16; i += 4) {
    std::uint64_t x;
    std::memcpy(&x, s.palette.data() + i, sizeof x);
    zero_lanes |= (x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull;
  }
  s.opaque = zero_lanes == 0;
  const std::int32_t r = kModulated ? s.r & 255 : 0, g = kModulated ? s.g & 255 : 0;
  const std::int32_t b = kModulated ? s.b & 255 : 0;
  // The last shades made, kept so that a quadrilateral's second half, and each primitive
  // after one with the same table and colour, reuse them; modulated and unmodulated members
  // keep theirs apart.
  thread_local Shades last;
  s.shades = &last;
  const std::uint32_t colour =
      static_cast<std::uint32_t>(r | g << 8 | b << 16) | (dither ? 1u << 24 : 0);
  if (last.made && last.colour == colour && last.mask_or == mask_or && last.palette == s.palette) {
    return true;
  }
  last.made = true;
  last.colour = colour;
  last.mask_or = mask_or;
  last.palette = s.palette;
  if constexpr (!kModulated) {
    for (std::size_t i = 0; i < 16; ++i) {
      last.by_offset[kUndithered][i] = static_cast<std::uint16_t>(mask_or | s.palette[i]);
    }
    return true;
  }
#ifdef QEL_GPU_WIDE_SPANS
  if (s.avx2) {
    make_shades_avx2(last, r, g, b, dither, mask_or);
    return true;
  }
#endif
  make_shades_plain(last, r, g, b, dither, mask_or);
  return true;
}

// For an unmodulated 8-bit primitive, its page and table read straight from their rows, as
// the fill goes; false when either wraps video memory's edge.
bool unwrapped_table8(Setup& s) {
  const pixel::Texture& t = s.texture;
  if (t.clut_x + 255 >= kVramWidth || t.page_x + 127 >= kVramWidth ||
      t.page_y + 255 >= kVramHeight) {
    return false;
  }
  s.page = t.vram + t.page_y * kVramWidth + t.page_x;
  s.clut = t.clut_row + t.clut_x;
  return true;
}

// K = floor(2^46 / area) + 1, so that an attribute that is an integer at a pixel is never
// rounded down. A member handed no area interpolates nothing. Up to 2^46 the quotient is taken
// in floating point, much quicker than an integer division and the same floor: a quotient that
// is not an integer lies at least 1 / area below the next one, and its rounding moves it by at
// most 2^-53 of itself, 2^-7 / area.
std::uint64_t scale_of(std::int64_t area) {
  constexpr std::uint64_t kOne = std::uint64_t{1} << kFraction;
  if (area <= 0) {
    return 0;
  }
  if (static_cast<std::uint64_t>(area) <= kOne) {
    return static_cast<std::uint64_t>(static_cast<double>(kOne) / static_cast<double>(area)) + 1;
  }
  return kOne / static_cast<std::uint64_t>(area) + 1;
}

[[gnu::always_inline]] inline Gradient gradient_of(const std::array<Vertex, 3>& v,
                                                   std::int64_t area, std::uint64_t k,
                                                   std::int32_t y_min, std::int32_t Vertex::*c) {
  const std::int64_t c0 = v[0].*c;
  const std::int64_t d1 = v[1].*c - c0;
  const std::int64_t d2 = v[2].*c - c0;
  const std::int64_t nx = (static_cast<std::int64_t>(v[2].y) - v[0].y) * d1 -
                          (static_cast<std::int64_t>(v[1].y) - v[0].y) * d2;
  const std::int64_t ny = (static_cast<std::int64_t>(v[1].x) - v[0].x) * d2 -
                          (static_cast<std::int64_t>(v[2].x) - v[0].x) * d1;
  const std::uint64_t start =
      static_cast<std::uint64_t>(area * c0) +
      static_cast<std::uint64_t>(ny) * static_cast<std::uint64_t>(std::int64_t{y_min} - v[0].y);
  return {start * k, static_cast<std::uint64_t>(nx) * k, static_cast<std::uint64_t>(ny) * k};
}

template <bool kGouraud, bool kTextured>
Setup set_up(Vram vram, const Box& rows, const std::array<Vertex, 3>& v, std::int64_t area,
             const Shader& shader) {
  Setup s;
  s.x0 = v[0].x;
  s.r = static_cast<std::uint32_t>(v[0].r);
  s.g = static_cast<std::uint32_t>(v[0].g);
  s.b = static_cast<std::uint32_t>(v[0].b);
  if constexpr (!kGouraud && !kTextured) {
    s.flat = pixel::pack_clamped(v[0].r, v[0].g, v[0].b);
  }
  s.mask_or = shader.mask_or;
  s.mask_test = shader.check_mask ? 0x8000 : 0;
  if constexpr (kGouraud || kTextured) {
    const std::uint64_t k = scale_of(area);
    if constexpr (kGouraud) {
      s.gradients[kR] = gradient_of(v, area, k, rows.y_min, &Vertex::r);
      s.gradients[kG] = gradient_of(v, area, k, rows.y_min, &Vertex::g);
      s.gradients[kB] = gradient_of(v, area, k, rows.y_min, &Vertex::b);
    }
    if constexpr (kTextured) {
      s.gradients[kU] = gradient_of(v, area, k, rows.y_min, &Vertex::u);
      s.gradients[kV] = gradient_of(v, area, k, rows.y_min, &Vertex::v);
      s.texture = pixel::Texture::of(vram.data(), shader);
    }
  }
  return s;
}

std::uint32_t integer(std::uint64_t fixed) {
  return static_cast<std::uint32_t>(fixed >> kFraction);
}

// One flat untextured span; opaque spans without a mask test are written as runs.
template <int kBlend>
void flat_span(std::uint16_t* p, std::int32_t count, const Setup& s) {
  if (s.mask_test == 0) {
    if constexpr (kBlend == kNoBlend) {
      pixel::fill_run(p, count, static_cast<std::uint16_t>(s.mask_or | s.flat));
    } else {
      pixel::blend_run<kBlend>(p, count, s.flat, s.mask_or);
    }
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    pixel::put_plain<kBlend>(p + i, s.flat, s.mask_or, s.mask_test);
  }
}

// How far a shaded untextured walk lifts its colours, so that one shift reads what a pixel
// uses: the low nine integer bits when dithered (the dither tables' reach), else the top five
// of the low eight.
constexpr int gouraud_lift(bool dither) { return 64 - kFraction - (dither ? 9 : 8); }

// A shaded untextured span from the lifted `gradients`.
template <int kBlend, bool kDither, bool kMaskTest>
void gouraud_span(std::uint16_t* p, std::int32_t left, std::int32_t right, std::int32_t y,
                  const Setup& s, const Gradients& gradients) {
  const std::int64_t from_x0 = left - s.x0;
  std::uint64_t r = gradients[kR].at(from_x0);
  std::uint64_t g = gradients[kG].at(from_x0);
  std::uint64_t b = gradients[kB].at(from_x0);
  const std::uint64_t dr = gradients[kR].dx;
  const std::uint64_t dg = gradients[kG].dx;
  const std::uint64_t db = gradients[kB].dx;
  const pixel::DitherRow dither(y);
  const std::uint16_t mask_or = s.mask_or;
  for (std::int32_t x = left; x <= right; ++x, ++p) {
    std::uint16_t colour;
    if constexpr (kDither) {
      const std::uint8_t* d = dither.at(x);
      colour = pixel::pack(d[r >> 55], d[g >> 55], d[b >> 55]);
    } else {
      colour = pixel::pack(static_cast<std::uint32_t>(r >> 59), static_cast<std::uint32_t>(g >> 59),
                           static_cast<std::uint32_t>(b >> 59));
    }
    pixel::put_plain<kBlend>(p, colour, mask_or, kMaskTest ? 0x8000 : 0);
    r += dr;
    g += dg;
    b += db;
  }
}

#ifdef QEL_GPU_WIDE_SPANS

// The top halves of two registers of 64-bit lanes holding pixels 0, 1, 4, 5 and 2, 3, 6, 7:
// eight 32-bit lanes in pixel order.
__attribute__((target("avx2"))) inline __m256i top_halves(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Eight 32-bit lanes, each below 65536, as eight 16-bit ones.
__attribute__((target("avx2"))) inline __m128i narrow(__m256i x) {
  return _mm_packus_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
}

// The top 32 bits of a lifted attribute at the eight pixels of an eight starting at `at`.
__attribute__((target("avx2"))) inline __m256i tops(std::uint64_t at, const std::uint64_t* steps) {
  const __m256i base = _mm256_set1_epi64x(static_cast<long long>(at));
  return top_halves(
      _mm256_add_epi64(base, _mm256_load_si256(reinterpret_cast<const __m256i*>(steps))),
      _mm256_add_epi64(base, _mm256_load_si256(reinterpret_cast<const __m256i*>(steps + 4))));
}

// Eight pixels' dither offsets by row and starting column, in 16-bit lanes.
struct LaneOffsets {
  alignas(16) std::int16_t at[4][4][8];

  constexpr LaneOffsets() : at{} {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        for (int j = 0; j < 8; ++j) {
          at[y][x][j] = kDitherMatrix[y][(x + j) & 3];
        }
      }
    }
  }
};

constexpr LaneOffsets kLaneOffsets{};

// The lifted attributes at a span's first pixel.
struct Lifted {
  std::uint64_t u, v, r, g, b;
};

// Eight pixels stored, those `keep` marks and the lanes from `left` on (when fewer than eight
// are left in the span) keeping what they cover.
__attribute__((target("avx2"), always_inline)) inline void store_eight(std::uint16_t* p,
                                                                       __m128i out, __m128i back,
                                                                       __m128i keep,
                                                                       std::int32_t left) {
  if (left < 8) {
    const __m128i lane = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
    keep = _mm_or_si128(keep,
                        _mm_cmpgt_epi16(lane, _mm_set1_epi16(static_cast<std::int16_t>(left - 1))));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_blendv_epi8(out, back, keep));
}

// A shaded palette span eight pixels a register: the same texels, modulation, dither,
// blending and mask test as the plain span. A last part-eight leaves the pixels past the span
// as they were (read and written back). `x` is p's column.
template <int kBlend, bool kDither, bool kMaskTest>
__attribute__((target("avx2"), always_inline)) inline void wide_shaded_span(
    std::uint16_t* p, std::int32_t count, std::int32_t x, std::int32_t y, const Setup& s,
    Lifted a) {
  using Lanes = std::uint16_t __attribute__((vector_size(16)));
  const WideTables& w = s.wide_tables;
  const __m128i palette_low = _mm_load_si128(reinterpret_cast<const __m128i*>(w.low));
  const __m128i palette_high = _mm_load_si128(reinterpret_cast<const __m128i*>(w.high));
  const __m128i dither =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneOffsets.at[y & 3][x & 3]));
  const __m128i five = _mm_set1_epi16(0x1F);
  const __m128i limit = _mm_set1_epi16(255);
  const __m128i zero = _mm_setzero_si128();
  const __m128i mask_or = _mm_set1_epi16(static_cast<std::int16_t>(s.mask_or));
  const __m128i top_bit = _mm_set1_epi16(static_cast<std::int16_t>(0x8000));
  const auto* page = reinterpret_cast<const int*>(s.page);
  // (c * m) >> 4 for a texel's five-bit channel c and a shade byte m, dithered and clamped to
  // 0..255, as five bits.
  const auto channel = [&](__m128i texel, int at, __m128i m) {
    const __m128i c = _mm_and_si128(_mm_srli_epi16(texel, at), five);
    __m128i v = _mm_srli_epi16(_mm_mullo_epi16(c, m), 4);
    if constexpr (kDither) {
      v = _mm_max_epi16(_mm_add_epi16(v, dither), zero);
    }
    return _mm_srli_epi16(_mm_min_epi16(v, limit), 3);
  };
  for (std::int32_t i = 0; i < count; i += 8, p += 8) {
    const __m256i u = tops(a.u, w.steps[kU]), v = tops(a.v, w.steps[kV]);
    // The page word (v << 10 | u >> 2) and the texel's nibble in it; the gather's second
    // halfword is dropped.
    const __m256i at =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(v, 14), _mm256_set1_epi32(0x3FC00)),
                        _mm256_srli_epi32(u, 26));
    const __m256i shift = _mm256_and_si256(_mm256_srli_epi32(u, 22), _mm256_set1_epi32(12));
    const __m256i words = _mm256_i32gather_epi32(page, at, 2);
    const __m128i index =
        narrow(_mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(15)));
    // Each lane's index byte with a zeroing byte above it picks the entry's two bytes.
    const __m128i pick = _mm_or_si128(index, top_bit);
    const __m128i texel = _mm_or_si128(_mm_shuffle_epi8(palette_low, pick),
                                       _mm_slli_epi16(_mm_shuffle_epi8(palette_high, pick), 8));
    const __m128i mr = narrow(_mm256_srli_epi32(tops(a.r, w.steps[kR]), 24));
    const __m128i mg = narrow(_mm256_srli_epi32(tops(a.g, w.steps[kG]), 24));
    const __m128i mb = narrow(_mm256_srli_epi32(tops(a.b, w.steps[kB]), 24));
    __m128i colour = _mm_or_si128(channel(texel, 0, mr),
                                  _mm_or_si128(_mm_slli_epi16(channel(texel, 5, mg), 5),
                                               _mm_slli_epi16(channel(texel, 10, mb), 10)));
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (kBlend != kNoBlend) {
      // Only texels with bit 15 blend.
      const Lanes blended = pixel::blend_lanes<kBlend, Lanes>(
          reinterpret_cast<Lanes>(_mm_andnot_si128(top_bit, back)),
          reinterpret_cast<Lanes>(colour));
      colour =
          _mm_blendv_epi8(colour, reinterpret_cast<__m128i>(blended), _mm_srai_epi16(texel, 15));
    }
    const __m128i out = _mm_or_si128(mask_or, _mm_or_si128(_mm_and_si128(texel, top_bit), colour));
    // Transparent texels, masked pixels and lanes past the span keep what they cover.
    __m128i keep = _mm_cmpeq_epi16(texel, zero);
    if constexpr (kMaskTest) {
      keep = _mm_or_si128(keep, _mm_srai_epi16(back, 15));
    }
    store_eight(p, out, back, keep, count - i);
    a.u += w.eight[kU];
    a.v += w.eight[kV];
    a.r += w.eight[kR];
    a.g += w.eight[kG];
    a.b += w.eight[kB];
  }
}
// A shaded untextured channel's five bits at eight pixels: dithered, its low nine integer bits
// with the offsets added and clamped to 0..255; else the top five of its low eight.
template <bool kDither>
__attribute__((target("avx2"), always_inline)) inline __m128i gouraud_channel(
    std::uint64_t at, const std::uint64_t* steps, __m128i dither, __m128i zero, __m128i limit) {
  if constexpr (kDither) {
    const __m128i c = narrow(_mm256_srli_epi32(tops(at, steps), 23));
    return _mm_srli_epi16(_mm_min_epi16(_mm_max_epi16(_mm_add_epi16(c, dither), zero), limit), 3);
  } else {
    return narrow(_mm256_srli_epi32(tops(at, steps), 27));
  }
}

// The colours of the eight pixels from `a` on, which then moves past them.
template <bool kDither>
__attribute__((target("avx2"), always_inline)) inline __m128i gouraud_eight(
    Lifted& a, const WideTables& w, __m128i dither, __m128i zero, __m128i limit) {
  const __m128i r = gouraud_channel<kDither>(a.r, w.steps[kR], dither, zero, limit);
  const __m128i g = gouraud_channel<kDither>(a.g, w.steps[kG], dither, zero, limit);
  const __m128i b = gouraud_channel<kDither>(a.b, w.steps[kB], dither, zero, limit);
  a.r += w.eight[kR];
  a.g += w.eight[kG];
  a.b += w.eight[kB];
  return _mm_or_si128(r, _mm_or_si128(_mm_slli_epi16(g, 5), _mm_slli_epi16(b, 10)));
}

// A shaded untextured span sixteen or eight pixels a register: the same colours, dither,
// blending and mask test as the plain span, from colours lifted as the plain span lifts them. A
// last part leaves the pixels past the span as they were. `x` is p's column.
template <int kBlend, bool kDither, bool kMaskTest>
__attribute__((target("avx2"), always_inline)) inline void wide_gouraud_span(
    std::uint16_t* p, std::int32_t count, std::int32_t x, std::int32_t y, const Setup& s,
    Lifted a) {
  using Lanes = std::uint16_t __attribute__((vector_size(16)));
  const WideTables& w = s.wide_tables;
  const __m128i dither =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneOffsets.at[y & 3][x & 3]));
  const __m128i limit = _mm_set1_epi16(255);
  const __m128i zero = _mm_setzero_si128();
  const __m128i mask_or = _mm_set1_epi16(static_cast<std::int16_t>(s.mask_or));
  // Colours that do not change along the rows (a sky's gradient) give every eight of a row the
  // same pixels, the dither offsets repeating every four: made once.
  const bool level = (w.eight[kR] | w.eight[kG] | w.eight[kB]) == 0;
  const __m128i level_eight = level ? gouraud_eight<kDither>(a, w, dither, zero, limit) : zero;
  std::int32_t i = 0;
  // Sixteen pixels a register while more than eight are left (eight further on, the dither
  // offsets are the same): a last part of nine to fifteen reads and writes back at most seven
  // pixels past the span, as a last part-eight does.
  for (; count - i > 8; i += 16, p += 16) {
    const __m128i first = level ? level_eight : gouraud_eight<kDither>(a, w, dither, zero, limit);
    const __m128i second = level ? level_eight : gouraud_eight<kDither>(a, w, dither, zero, limit);
    __m256i colour = _mm256_setr_m128i(first, second);
    if constexpr (kBlend == kNoBlend && !kMaskTest) {
      // A whole sixteen is written without waiting to read what it covers.
      if (count - i >= 16) {
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(p),
            _mm256_or_si256(_mm256_set1_epi16(static_cast<std::int16_t>(s.mask_or)), colour));
        continue;
      }
    }
    const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if constexpr (kBlend != kNoBlend) {
      colour = pixel::blend_sixteen_lanes<kBlend>(
          _mm256_andnot_si256(_mm256_set1_epi16(static_cast<std::int16_t>(0x8000)), back), colour);
    }
    const __m256i out =
        _mm256_or_si256(_mm256_set1_epi16(static_cast<std::int16_t>(s.mask_or)), colour);
    // Masked pixels and lanes past the span keep what they cover.
    __m256i keep = _mm256_setzero_si256();
    if constexpr (kMaskTest) {
      keep = _mm256_srai_epi16(back, 15);
    }
    if (count - i < 16) {
      const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      keep = _mm256_or_si256(
          keep,
          _mm256_cmpgt_epi16(lane, _mm256_set1_epi16(static_cast<std::int16_t>(count - i - 1))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(out, back, keep));
  }
  for (; i < count; i += 8, p += 8) {
    __m128i colour = level ? level_eight : gouraud_eight<kDither>(a, w, dither, zero, limit);
    if constexpr (kBlend == kNoBlend && !kMaskTest) {
      if (count - i >= 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(mask_or, colour));
        continue;
      }
    }
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (kBlend != kNoBlend) {
      colour = reinterpret_cast<__m128i>(pixel::blend_lanes<kBlend, Lanes>(
          reinterpret_cast<Lanes>(
              _mm_andnot_si128(_mm_set1_epi16(static_cast<std::int16_t>(0x8000)), back)),
          reinterpret_cast<Lanes>(colour)));
    }
    const __m128i out = _mm_or_si128(mask_or, colour);
    // Masked pixels and lanes past the span keep what they cover.
    __m128i keep = zero;
    if constexpr (kMaskTest) {
      keep = _mm_srai_epi16(back, 15);
    }
    store_eight(p, out, back, keep, count - i);
  }
}
#endif

// Whether a shaded palette primitive may take the wide spans: on this thread's path, with its
// page off the rows it draws (the plain span reads texels as it draws them), each gather's
// second halfword inside video memory, and every part-eight's pixels too.
bool wide_spans_fit(const Setup& s, const Box& rows);

// Whether a shaded untextured primitive may take the wide spans: on this thread's path, with
// every part-eight's pixels inside video memory.
bool wide_gouraud_fits(const Setup& s, const Box& rows);

// Whether a flat-modulated 8-bit primitive may take the wide spans: on this thread's path, with
// its table (then held in `s.clut`) unwrapped and off the rows it draws.
bool wide_table8_fits(Setup& s, const Box& rows);

// Whether the page of `words` columns lies off the rows' box, both wrapping video memory's edges.
bool page_apart(const pixel::Texture& t, const Box& rows, std::uint32_t words);

// Whether an 8-bit table lies off the rows' box, wrapping video memory's right edge.
bool table8_apart(const pixel::Texture& t, const Box& rows);

constexpr int kLift = gouraud_lift(false);

// The wide spans' steps with the attributes lifted by `lift`, and the palette's bytes.
void make_wide_tables(Setup& s, int lift) {
  WideTables& w = s.wide_tables;
  constexpr std::uint64_t kLane[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  for (int a = 0; a < 5; ++a) {
    const std::uint64_t d = s.gradients[a].dx << lift;
    for (int j = 0; j < 8; ++j) {
      w.steps[a][j] = d * kLane[j];
    }
    w.eight[a] = 8 * d;
  }
  for (std::size_t i = 0; i < 16; ++i) {
    w.low[i] = static_cast<std::uint8_t>(s.palette[i]);
    w.high[i] = static_cast<std::uint8_t>(s.palette[i] >> 8);
  }
}

// kPalette: a 4-bit span through the primitive's palette, the same texels and colours without
// the lookup table's reads (and, unless shaded, without the multiplies and the clamps); or an
// unmodulated 8-bit span reading its unwrapped page and table without the wraps.
template <int kDepth, bool kWindowed, bool kModulated, bool kGouraud, int kBlend, bool kDither,
          bool kMaskTest, bool kPalette>
void textured_span(std::uint16_t* p, std::int32_t left, std::int32_t right, std::int32_t y,
                   const Setup& s, const Gradients& gradients) {
  static_assert(!kPalette || kDepth != 1 || kGouraud,
                "unshaded 4-bit palette rows take shade_rows");
  const auto byte = [](std::uint64_t lifted) { return static_cast<std::uint32_t>(lifted >> 56); };
  const std::int64_t from_x0 = left - s.x0;
  std::uint64_t u = gradients[kU].at(from_x0);
  std::uint64_t v = gradients[kV].at(from_x0);
  const std::uint64_t du = gradients[kU].dx;
  const std::uint64_t dv = gradients[kV].dx;
  std::uint64_t r = 0, g = 0, b = 0, dr = 0, dg = 0, db = 0;
  if constexpr (kGouraud) {
    r = gradients[kR].at(from_x0);
    g = gradients[kG].at(from_x0);
    b = gradients[kB].at(from_x0);
    dr = gradients[kR].dx;
    dg = gradients[kG].dx;
    db = gradients[kB].dx;
  }
  const pixel::DitherRow dither(y);
  const pixel::Texture& t = s.texture;
  // A palette span's texel index at the lifted coordinates.
  const auto index_at = [&s, &t, &byte](std::uint64_t lifted_u, std::uint64_t lifted_v) {
    // Interpolated coordinates stay within 0..255 inside the triangle, so the page's
    // unwrapped rows give the texels the wrapping ones would.
    std::uint32_t at = 0, shift = 0;
    if constexpr (kWindowed) {
      const std::uint32_t tu = t.window_u<true>(byte(lifted_u)) & 255;
      const std::uint32_t tv = t.window_v<true>(byte(lifted_v)) & 255;
      at = tv << 10 | tu >> 2;
      shift = (tu & 3) * 4;
    } else {  // the same straight from the lifted bits
      at = static_cast<std::uint32_t>(((lifted_v >> 46) & 0x3FC00) | (lifted_u >> 58));
      shift = static_cast<std::uint32_t>(lifted_u >> 54) & 12;
    }
    return static_cast<std::uint32_t>((s.page[at] >> shift) & 0xF);
  };
  if constexpr (kPalette && kDepth == 2) {
    // An unmodulated 8-bit span: the texel's word and byte straight from the lifted bits.
    for (std::int32_t x = left; x <= right; ++x, ++p) {
      const auto at = static_cast<std::uint32_t>(((v >> 46) & 0x3FC00) | (u >> 57));
      const auto shift = static_cast<std::uint32_t>(u >> 53) & 8;
      const std::uint16_t texel = s.clut[(s.page[at] >> shift) & 0xFF];
      if (texel != 0) {
        pixel::put_textured<kBlend>(p, texel, texel & 0x7FFF, s.mask_or, kMaskTest ? 0x8000 : 0);
      }
      u += du;
      v += dv;
    }
    return;
  }
  for (std::int32_t x = left; x <= right; ++x, ++p) {
    if constexpr (kPalette) {
      const std::uint32_t index = index_at(u, v);
      const std::uint16_t texel = s.palette[index];
      if (texel != 0) {
        if constexpr (kGouraud) {
          const std::uint8_t* clamp = kDither ? dither.at(x) : pixel::kClamp.at;
          const std::uint16_t colour = pixel::pack(clamp[(s.red[index] * byte(r)) >> 4],
                                                   clamp[(s.green[index] * byte(g)) >> 4],
                                                   clamp[(s.blue[index] * byte(b)) >> 4]);
          pixel::put_textured<kBlend>(p, texel, colour, s.mask_or, kMaskTest ? 0x8000 : 0);
        }
      }
    } else {
      const std::uint32_t tu = t.window_u<kWindowed>(integer(u));
      const std::uint32_t tv = t.window_v<kWindowed>(integer(v));
      std::uint16_t texel;
      if constexpr (kDepth == kExpanded8) {
        texel = s.texels[(tv & 255) << 8 | (tu & 255)];
      } else {
        texel = t.at<kDepth>(t.row(tv), tu);
      }
      if (texel != 0) {
        std::uint16_t colour;
        if constexpr (kModulated) {
          const std::uint8_t* d = kDither ? dither.at(x) : nullptr;
          if constexpr (kGouraud) {
            colour = pixel::modulate<kDither>(texel, integer(r) & 255, integer(g) & 255,
                                              integer(b) & 255, d);
          } else {
            colour = pixel::modulate<kDither>(texel, s.r & 255, s.g & 255, s.b & 255, d);
          }
        } else {
          colour = texel & 0x7FFF;
        }
        pixel::put_textured<kBlend>(p, texel, colour, s.mask_or, kMaskTest ? 0x8000 : 0);
      }
    }
    u += du;
    v += dv;
    if constexpr (kGouraud) {
      r += dr;
      g += dg;
      b += db;
    }
  }
}

// An edge's stepper `k` rows below the walk's current row, by one division rather than k steps.
struct EdgeAt {
  std::int64_t value;
  std::int64_t remainder;
};

EdgeAt edge_at(const RowEdge& edge, std::int32_t k) {
  if (k == 0) {
    return {edge.value, edge.remainder};
  }
  // Both terms are non-negative, so the quotient is the floor.
  const std::int64_t n = edge.remainder + std::int64_t{k} * edge.step_remainder;
  return {edge.value + std::int64_t{k} * edge.step + n / edge.denominator, n % edge.denominator};
}

// The same bounds as step_edge's without its carries: the edge's integer part on row k is
// floor(N_k / d) for the numerator N_k = value * d + remainder, which grows by the same integer
// every row. With N_k offset to lie in 0..2^22 and d at most 512 = 2^9, N_k * ceil(2^31 / d)
// >> 31 is that floor exactly (the product exceeds N_k * 2^31 / d by less than 2^31 / d), and
// the products step by one addition. False, with nothing written, for edges outside those
// bounds.
template <bool kLeft>
[[gnu::always_inline]] inline bool reciprocal_steps(const RowEdge& edge, std::int64_t x_min,
                                                    std::int64_t x_max, std::int32_t from,
                                                    std::int32_t to, Coverage& out) {
  const std::int64_t d = edge.denominator;
  if (d < 1 || d >= static_cast<std::int64_t>(kReciprocals.size())) {
    return false;
  }
  // The integer part on row k lies in value + k * step .. value + k * (step + 1).
  const std::int64_t first = from, last = to - 1;
  const std::int64_t low = edge.value + std::min(first * edge.step, last * edge.step);
  const std::int64_t high = edge.value + std::max(first * (edge.step + 1), last * (edge.step + 1));
  if (high - low > kReciprocalSpan / 512 - 2) {
    return false;
  }
  const std::int64_t offset = 1 - low;  // integer parts made at least 1, numerators positive
  const std::int64_t numerator =
      (edge.value + offset) * d + edge.remainder + first * (edge.step * d + edge.step_remainder);
  const auto reciprocal = static_cast<std::int64_t>(kReciprocals[static_cast<std::size_t>(d)]);
  std::int64_t product = numerator * reciprocal;
  const std::int64_t step = (edge.step * d + edge.step_remainder) * reciprocal;
  const std::int64_t base = kLeft ? x_min + offset : x_min - offset;
  for (std::int32_t k = from; k < to; ++k) {
    const std::int64_t part = product >> kReciprocalShift;
    if constexpr (kLeft) {
      out.columns[k].left = static_cast<std::int16_t>(std::clamp(base - part, x_min, x_max + 1));
    } else {
      out.columns[k].right = static_cast<std::int16_t>(std::clamp(base + part, x_min - 1, x_max));
    }
    product += step;
  }
  return true;
}

// One edge's bound on rows from..to - 1: a left edge sets their left columns, a right edge
// their right ones, each held within the box's columns.
template <bool kLeft>
[[gnu::always_inline]] inline void step_edge(const RowEdge& edge, std::int64_t x_min,
                                             std::int64_t x_max, std::int32_t from, std::int32_t to,
                                             Coverage& out) {
  if (from >= to) {
    return;
  }
  if (reciprocal_steps<kLeft>(edge, x_min, x_max, from, to, out)) {
    return;
  }
  const EdgeAt at = edge_at(edge, from);
  // The remainder is kept less the denominator, so that a carry is its sign turning.
  std::int64_t value = at.value, over = at.remainder - edge.denominator;
  const std::int64_t step = edge.step, step_remainder = edge.step_remainder;
  const std::int64_t denominator = edge.denominator;
  for (std::int32_t k = from; k < to; ++k) {
    if constexpr (kLeft) {
      out.columns[k].left = static_cast<std::int16_t>(std::clamp(x_min - value, x_min, x_max + 1));
    } else {
      out.columns[k].right = static_cast<std::int16_t>(std::clamp(x_min + value, x_min - 1, x_max));
    }
    over += step_remainder;
    const std::int64_t carry = over >= 0 ? -1 : 0;  // all ones on a carry
    value += step - carry;
    over -= denominator & carry;
  }
}

// The edges of one side of the triangle: one, or two that meet at the middle vertex, the upper
// bounding the rows above its lower end and the lower the rest. On a row an edge does not
// span, its line lies outside the triangle, so the spanning edge alone gives the row's bound
// that all of the side's edges give together.
struct Side {
  const RowEdge* upper = nullptr;
  const RowEdge* lower = nullptr;
  std::int32_t upper_top = 0;
  std::int32_t upper_bottom = 0;
};

// Every covered row's columns, as TriangleRows::next gives them, worked out before any pixel
// one edge at a time, so that each stepper keeps its few values in registers. Columns are held
// within x_min - 1 .. x_max + 1, which keeps every row's emptiness. Rows are inside video
// memory, so at most 512 of them. `v` are the vertices the rows were made from.
void columns_of(const TriangleRows& rows, const std::array<Vertex, 3>& v, Coverage& out) {
  const std::int64_t rows_left = std::int64_t{rows.y_max} - rows.y + 1;
  const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(rows_left, 0, kVramHeight));
  // Rows above a top edge (before `first`) or below a bottom one (from `end`) are empty.
  const std::int64_t first = std::int64_t{rows.y} - rows.y_min;
  const std::int64_t last = first + count - 1;
  out.y = rows.y;
  out.first = static_cast<std::int32_t>(rows.rows_from <= first ? 0
                                        : rows.rows_from > last ? count
                                                                : rows.rows_from - first);
  out.end = static_cast<std::int32_t>(rows.rows_to >= last   ? count
                                      : rows.rows_to < first ? 0
                                                             : rows.rows_to - first + 1);
  if (out.first >= out.end) {
    out.end = out.first;
    return;
  }
  // The edges run A to B, B to C and C to A, oriented as TriangleRows::create orients them.
  const std::int64_t c1 = (std::int64_t{v[1].x} - v[0].x) * (std::int64_t{v[2].y} - v[0].y);
  const std::int64_t c2 = (std::int64_t{v[1].y} - v[0].y) * (std::int64_t{v[2].x} - v[0].x);
  const std::int32_t ys[3] = {v[0].y, c1 > c2 ? v[1].y : v[2].y, c1 > c2 ? v[2].y : v[1].y};
  Side sides[2];  // left, right
  for (int e = 0; e < 3; ++e) {
    const RowEdge& edge = rows.edges[e];
    if ((edge.left_mask | edge.right_mask) == 0) {
      continue;
    }
    Side& side = sides[edge.left_mask != 0 ? 0 : 1];
    const auto [top, bottom] = std::minmax(ys[e], ys[(e + 1) % 3]);
    if (side.upper == nullptr) {
      side = {&edge, nullptr, top, bottom};
    } else if (top < side.upper_top) {
      side = {&edge, side.upper, top, bottom};
    } else {
      side.lower = &edge;
    }
  }
  const std::int64_t x_min = rows.x_min, x_max = rows.x_max;
  const auto bound = [&](const Side& side, auto step) {
    if (side.upper == nullptr) {
      // A side without edges (never for a triangle with area) is the box's.
      step(nullptr, out.first, out.end);
      return;
    }
    std::int32_t split = out.end;
    if (side.lower != nullptr) {
      split = static_cast<std::int32_t>(
          std::clamp<std::int64_t>(std::int64_t{side.upper_bottom} - rows.y, out.first, out.end));
      step(side.lower, split, out.end);
    }
    step(side.upper, out.first, split);
  };
  bound(sides[0], [&](const RowEdge* edge, std::int32_t from, std::int32_t to) {
    if (edge == nullptr) {
      for (std::int32_t k = from; k < to; ++k)
        out.columns[k].left = static_cast<std::int16_t>(x_min);
      return;
    }
    step_edge<true>(*edge, x_min, x_max, from, to, out);
  });
  bound(sides[1], [&](const RowEdge* edge, std::int32_t from, std::int32_t to) {
    if (edge == nullptr) {
      for (std::int32_t k = from; k < to; ++k)
        out.columns[k].right = static_cast<std::int16_t>(x_max);
      return;
    }
    step_edge<false>(*edge, x_min, x_max, from, to, out);
  });
}

#ifdef QEL_GPU_WIDE_SPANS
// A flat untextured blended primitive's rows without mask test, sixteen pixels a register.
template <int kBlend>
__attribute__((target("avx2"))) void wide_flat_walk(std::uint16_t* vram, const Coverage& coverage,
                                                    const Setup& s) {
  for (std::int32_t k = coverage.first; k < coverage.end; ++k) {
    const std::int32_t left = coverage.columns[k].left;
    const std::int32_t right = coverage.columns[k].right;
    if (left <= right) {
      pixel::blend_run_wide<kBlend>(vram + (coverage.y + k) * kVramWidth + left, right - left + 1,
                                    s.flat, s.mask_or);
    }
  }
}

// A shaded untextured primitive's rows by wide spans, from the first covered one, where the
// (lifted) `gradients` stand.
template <int kBlend, bool kDither, bool kMaskTest>
__attribute__((target("avx2"))) void wide_gouraud_walk(std::uint16_t* vram,
                                                       const Coverage& coverage, const Setup& s,
                                                       Gradients gradients) {
  for (std::int32_t k = coverage.first; k < coverage.end; ++k) {
    const std::int32_t y = coverage.y + k;
    const std::int32_t left = coverage.columns[k].left;
    const std::int32_t right = coverage.columns[k].right;
    if (left <= right) {
      const std::int64_t from_x0 = left - s.x0;
      wide_gouraud_span<kBlend, kDither, kMaskTest>(
          vram + y * kVramWidth + left, right - left + 1, left, y, s,
          {0, 0, gradients[kR].at(from_x0), gradients[kG].at(from_x0), gradients[kB].at(from_x0)});
    }
    for (const Attribute a : {kR, kG, kB}) {
      gradients[a].row += gradients[a].dy;
    }
  }
}

// A shaded palette primitive's rows by wide spans, from the first covered one, where the
// (lifted) `gradients` stand.
template <int kBlend, bool kDither, bool kMaskTest>
__attribute__((target("avx2"))) void wide_shaded_walk(std::uint16_t* vram, const Coverage& coverage,
                                                      const Setup& s, Gradients gradients) {
  for (std::int32_t k = coverage.first; k < coverage.end; ++k) {
    const std::int32_t y = coverage.y + k;
    const std::int32_t left = coverage.columns[k].left;
    const std::int32_t right = coverage.columns[k].right;
    if (left <= right) {
      const std::int64_t from_x0 = left - s.x0;
      wide_shaded_span<kBlend, kDither, kMaskTest>(
          vram + y * kVramWidth + left, right - left + 1, left, y, s,
          {gradients[kU].at(from_x0), gradients[kV].at(from_x0), gradients[kR].at(from_x0),
           gradients[kG].at(from_x0), gradients[kB].at(from_x0)});
    }
    for (Gradient& g : gradients) {
      g.row += g.dy;
    }
  }
}

// The direct span's lane helpers (lambdas would not take the span's target).
__attribute__((target("avx2"))) inline __m256i all(std::uint32_t value) {
  return _mm256_set1_epi32(static_cast<std::int32_t>(value));
}

// The high words of lanes holding pixels 0, 1, 4, 5 and 2, 3, 6, 7: pixels 0..7 in order.
__attribute__((target("avx2"))) inline __m256i high_words(__m256i a, __m256i b) {
  return _mm256_castps_si256(
      _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Four 64-bit lanes at + d * k for the four k.
__attribute__((target("avx2"))) inline __m256i lanes_of(std::uint64_t at, std::uint64_t d,
                                                        std::uint64_t k0, std::uint64_t k1,
                                                        std::uint64_t k2, std::uint64_t k3) {
  return _mm256_setr_epi64x(
      static_cast<std::int64_t>(at + d * k0), static_cast<std::int64_t>(at + d * k1),
      static_cast<std::int64_t>(at + d * k2), static_cast<std::int64_t>(at + d * k3));
}

// Sixteen 16-bit lanes of one value.
__attribute__((target("avx2"))) inline __m256i halves(std::uint32_t value) {
  return _mm256_set1_epi16(static_cast<std::int16_t>(value));
}

// A value the compiler cannot see through: a constant made once before a loop stays made
// (kept in a register or read from the stack) instead of being rebuilt from an immediate at
// each use, three instructions each.
__attribute__((target("avx2"))) inline __m256i opaque(__m256i value) {
  asm("" : "+x"(value));
  return value;
}

// An indexed texel's index carries the shift of its bits in the word (0 or 8 for 8-bit, 0, 4,
// 8 or 12 for 4-bit) from this bit on, above every video memory index.
constexpr int kByteShiftAt = 20;
constexpr std::uint32_t kIndexBits = (1u << kByteShiftAt) - 1;

// The masks of the texel indices for a walk of kDepth, made once a primitive (see `opaque`).
template <int kDepth>
struct IndexMasks {
  static constexpr int kPerWordBits = kDepth == 2 ? 1 : 2;  // log2 of the texels a word
  // A texel's place in its word.
  __m256i in_word;
  __m256i column;
  __m256i row;
  __m256i index;
};

// An expanded texture's columns and rows are its 256 coordinates.
template <int kDepth>
__attribute__((target("avx2"))) inline IndexMasks<kDepth> index_masks() {
  constexpr std::uint32_t kColumns = kDepth == kExpanded8 ? 255 : kVramWidth - 1;
  constexpr std::uint32_t kRows = kDepth == kExpanded8 ? 255 : kVramHeight - 1;
  return {opaque(all((1u << IndexMasks<kDepth>::kPerWordBits) - 1)), opaque(all(kColumns)),
          opaque(all(kRows)), opaque(all(kIndexBits))};
}

// The shift of a texel's row in its index: rows of video memory, or of an expanded texture.
template <int kDepth>
constexpr int kRowShift = kDepth == kExpanded8 ? 8 : 10;

// A texel's video memory column from its (windowed) u and the page: an 8-bit texel's word is
// half u along, a 4-bit one's a quarter, with the texel's shift above the index. Unwindowed
// coordinates carry the page in their integer bits already, times the texels a word, so that
// the division leaves it once.
template <int kDepth>
__attribute__((target("avx2"))) inline __m256i texel_column(__m256i tu, std::uint32_t page_x,
                                                            const IndexMasks<kDepth>& m) {
  if constexpr (kDepth < 3) {
    constexpr int kPerWordBits = IndexMasks<kDepth>::kPerWordBits;
    const __m256i shift =
        _mm256_slli_epi32(_mm256_and_si256(tu, m.in_word), kByteShiftAt + 4 - kPerWordBits);
    return _mm256_or_si256(
        _mm256_and_si256(_mm256_add_epi32(_mm256_srli_epi32(tu, kPerWordBits), all(page_x)),
                         m.column),
        shift);
  } else {
    return _mm256_and_si256(_mm256_add_epi32(tu, all(page_x)), m.column);
  }
}

// The video memory index of the texels (for 8-bit ones, their words; for expanded ones, their
// index in the expanded texture) of the eight pixels whose coordinates the lanes hold.
template <int kDepth, bool kWindowed>
__attribute__((target("avx2"))) inline __m256i texel_index(__m256i u_a, __m256i u_b, __m256i v_a,
                                                           __m256i v_b, const pixel::Texture& t,
                                                           const IndexMasks<kDepth>& m) {
  constexpr bool kInPage = kWindowed && kDepth != kExpanded8;
  // integer(u) is the lane's bits 46..63, the high word's bits 14..31.
  __m256i tu = _mm256_srli_epi32(high_words(u_a, u_b), kFraction - 32);
  __m256i tv = _mm256_srli_epi32(high_words(v_a, v_b), kFraction - 32);
  if constexpr (kWindowed) {
    tu = _mm256_or_si256(_mm256_and_si256(tu, all(t.and_u)), all(t.or_u));
    tv = _mm256_or_si256(_mm256_and_si256(tv, all(t.and_v)), all(t.or_v));
    if constexpr (kInPage) {
      tv = _mm256_add_epi32(tv, all(t.page_y));
    }
  }
  return _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(tv, m.row), kRowShift<kDepth>),
                         texel_column<kDepth>(tu, kInPage ? t.page_x : 0, m));
}

// Whether a texel index of the lanes lies among the sixteen pixels from index `here` on.
__attribute__((target("avx2"))) inline __m256i among_sixteen(__m256i at, __m256i here) {
  const __m256i from_here = _mm256_sub_epi32(at, here);
  return _mm256_cmpeq_epi32(_mm256_min_epu32(from_here, all(15)), from_here);
}

// The texels at sixteen indices, one a 16-bit lane, built in registers (a vector read of
// sixteen narrow stores would wait for them to leave the store queue).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i sixteen_texels(
    const std::uint16_t* vram, const std::uint32_t* index) {
  const auto eight = [vram](const std::uint32_t* at) {
    __m128i x = _mm_cvtsi32_si128(vram[at[0]]);
    x = _mm_insert_epi16(x, vram[at[1]], 1);
    x = _mm_insert_epi16(x, vram[at[2]], 2);
    x = _mm_insert_epi16(x, vram[at[3]], 3);
    x = _mm_insert_epi16(x, vram[at[4]], 4);
    x = _mm_insert_epi16(x, vram[at[5]], 5);
    x = _mm_insert_epi16(x, vram[at[6]], 6);
    return _mm_insert_epi16(x, vram[at[7]], 7);
  };
  return _mm256_setr_m128i(eight(index), eight(index + 8));
}

// The bytes `bytes` picks of the eight texels from `at`, in each 128-bit half.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i picked(
    const std::uint16_t* at, __m256i bytes) {
  return _mm256_shuffle_epi8(
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))), bytes);
}

// The byte of each 8-bit texel's word that holds it, as an index of video memory's bytes: the
// word's index doubled, plus one for the high byte (a little-endian host).
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i texel8_bytes(
    __m256i at, const IndexMasks<2>& m) {
  return _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(at, m.index), 1),
                         _mm256_srli_epi32(at, kByteShiftAt + 3));
}

// Eight 8-bit texels at byte indices, looked up in the unwrapped table `clut`, one a 16-bit
// lane: four to a 64-bit register first, so that no long chain of lane inserts waits on the
// loads.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m128i eight_texels8(
    const std::uint8_t* bytes, const std::uint16_t* clut, const std::uint32_t* at) {
  const auto four = [bytes, clut](const std::uint32_t* from) {
    return std::uint64_t{clut[bytes[from[0]]]} | std::uint64_t{clut[bytes[from[1]]]} << 16 |
           std::uint64_t{clut[bytes[from[2]]]} << 32 | std::uint64_t{clut[bytes[from[3]]]} << 48;
  };
  return _mm_set_epi64x(static_cast<std::int64_t>(four(at + 4)),
                        static_cast<std::int64_t>(four(at)));
}

// The 4-bit palette indices in eight words at the shifts eight indices hold, in 32-bit lanes.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i cut(__m128i eight_words,
                                                                          __m256i at) {
  return _mm256_and_si256(
      _mm256_srlv_epi32(_mm256_cvtepu16_epi32(eight_words), _mm256_srli_epi32(at, kByteShiftAt)),
      all(0xF));
}

// The texels at sixteen indices, none more than 15 past `from` (with 16 texels from `from`
// inside video memory), picked from those sixteen: two loads and byte shuffles in place of
// sixteen single reads.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i texels_near(
    const std::uint16_t* vram, __m256i first, __m256i second, std::uint32_t from) {
  const __m256i near = _mm256_permute4x64_epi64(
      _mm256_packus_epi32(_mm256_sub_epi32(first, all(from)), _mm256_sub_epi32(second, all(from))),
      _MM_SHUFFLE(3, 1, 2, 0));
  // Texel n's bytes are 2n and 2n + 1 of its eight, the first or the second.
  const __m256i bytes = _mm256_and_si256(
      _mm256_add_epi16(_mm256_mullo_epi16(near, halves(0x202)), halves(0x100)), halves(0x0F0F));
  return _mm256_blendv_epi8(picked(vram + from, bytes), picked(vram + from + 8, bytes),
                            _mm256_cmpgt_epi16(near, halves(7)));
}

// The 4-bit texels at sixteen indices (each its word's and its shift in it): the words read one
// by one, or on a level walk, when the sixteen lie within sixteen words (along one texel row at
// no more than four texels a pixel), picked from those sixteen; then the texels cut from them
// and looked up in the palette, whose low and high bytes `low` and `high` hold in each 128-bit
// half, in vector lanes.
template <bool kLevel>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i palette_texels(
    const std::uint16_t* vram, __m256i first, __m256i second, __m256i low, __m256i high,
    const IndexMasks<1>& m) {
  const __m256i first_word = _mm256_and_si256(first, m.index);
  const __m256i second_word = _mm256_and_si256(second, m.index);
  __m256i words;
  bool near = false;
  if constexpr (kLevel) {
    // Along one row the words move one way, so that the first's and the last's bound them.
    const auto at_first = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(first_word));
    const auto at_last = static_cast<std::uint32_t>(_mm256_extract_epi32(second_word, 7));
    const std::uint32_t from = std::min(at_first, at_last);
    near = std::max(at_first, at_last) - from < 16 && from + 16 <= kVramPixels;
    if (near) words = texels_near(vram, first_word, second_word, from);
  }
  if (!near) {
    alignas(32) std::uint32_t index[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), first_word);
    _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), second_word);
    words = sixteen_texels(vram, index);
  }
  // Each texel's lane: its palette index in the low byte, the high byte one that shuffles to 0.
  const __m256i lookup = _mm256_or_si256(
      _mm256_permute4x64_epi64(_mm256_packus_epi32(cut(_mm256_castsi256_si128(words), first),
                                                   cut(_mm256_extracti128_si256(words, 1), second)),
                               _MM_SHUFFLE(3, 1, 2, 0)),
      halves(0x8000));
  return _mm256_or_si256(_mm256_shuffle_epi8(low, lookup),
                         _mm256_slli_epi16(_mm256_shuffle_epi8(high, lookup), 8));
}

// The sixteen texels' colours modulated by the flat colour: each channel c * m >> 4 (below
// 2^13), dithered by d, clamped to 0..255 and cut to five bits. Green and blue are taken where
// they stand, at bits 5 and 10: (c << k) * (m << (12 - k)) has c * m >> 4 as its high half.
struct Modulation {
  __m256i red;    // m
  __m256i green;  // m << 7
  __m256i blue;   // m << 2
  // The masks, made once a primitive (see `opaque`).
  __m256i red_bits;
  __m256i green_bits;
  __m256i blue_bits;
  __m256i five_bits;
  __m256i blue_limit;
  __m256i blue_top;
};

__attribute__((target("avx2"))) inline Modulation modulation_of(std::uint32_t r, std::uint32_t g,
                                                                std::uint32_t b) {
  return {halves(r & 255),        halves((g & 255) << 7), halves((b & 255) << 2),
          opaque(halves(0x1F)),   opaque(halves(0x3E0)),  opaque(halves(0x7C00)),
          opaque(halves(0x1F1F)), opaque(halves(255)),    opaque(halves(0xF8))};
}

template <bool kDither>
__attribute__((target("avx2"))) inline __m256i modulated_colour(__m256i texel, const Modulation& m,
                                                                __m256i d) {
  __m256i r = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(texel, m.red_bits), m.red), 4);
  __m256i g = _mm256_mulhi_epu16(_mm256_and_si256(texel, m.green_bits), m.green);
  __m256i b = _mm256_mulhi_epu16(_mm256_and_si256(texel, m.blue_bits), m.blue);
  if constexpr (kDither) {
    r = _mm256_add_epi16(r, d);
    g = _mm256_add_epi16(g, d);
    b = _mm256_max_epi16(_mm256_add_epi16(b, d), _mm256_setzero_si256());
  }
  // Packing to unsigned bytes clamps red and green to 0..255 (each 128-bit half: the red bytes of
  // its eight pixels, then the green ones); the bytes are cut to five bits, paired by pixel and
  // joined as red + 32 * green.
  const __m256i bytes =
      _mm256_and_si256(_mm256_srli_epi16(_mm256_packus_epi16(r, g), 3), m.five_bits);
  const __m256i by_pixel = _mm256_shuffle_epi8(
      bytes, _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2,
                              10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
  const __m256i red_green = _mm256_maddubs_epi16(by_pixel, halves(0x2001));
  return _mm256_or_si256(
      red_green,
      _mm256_slli_epi16(_mm256_and_si256(_mm256_min_epi16(b, m.blue_limit), m.blue_top), 7));
}

// Whether none of the first `lanes` pixels of a row reads a texel on video memory row `y`: the
// lifted, unwindowed coordinate v0 + dv * k of pixel k has its texel row in bits 46..54, and
// over the pixels it moves one way, so their rows lie between the first's and the last's.
// Rows that cannot read their own pixels need no check per sixteen.
[[gnu::always_inline]] inline bool texel_rows_miss(std::int64_t v0, std::uint64_t dv,
                                                   std::int32_t lanes, std::int32_t y) {
  // Exact sums: lanes that wrap past 2^64 move their row by a multiple of 512, which leaves it
  // be, but a sum that leaves the 64 bits here is simply not known to miss.
  std::int64_t step = 0, last = 0;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(dv), std::int64_t{lanes - 1}, &step) ||
      __builtin_add_overflow(v0, step, &last)) {
    return false;
  }
  const std::int64_t low = std::min(v0, last) >> kFraction;
  const std::int64_t high = std::max(v0, last) >> kFraction;
  // The row's distance in 32 bits, which keep its low nine: a 64-bit load of y's 32-bit spill
  // waits for the store to leave the store queue.
  const std::uint32_t from_low = static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(low);
  return high - low < kVramHeight && (from_low & (kVramHeight - 1)) > high - low;
}

// Colour f blended over pixel b, sixteen 15-bit lanes.
template <int kBlend>
__attribute__((target("avx2"))) inline __m256i blend_sixteen(__m256i b, __m256i f) {
  return pixel::blend_sixteen_lanes<kBlend>(b, f);
}

// The indices of the next eight pixels' texels, and their coordinates stepped past them; on a
// level walk every texel lies on `level_row`.
template <int kDepth, bool kWindowed, bool kLevel>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i next_eight(
    __m256i& u_a, __m256i& u_b, __m256i& v_a, __m256i& v_b, __m256i u_step, __m256i v_step,
    __m256i level_row, const pixel::Texture& t, const IndexMasks<kDepth>& m) {
  __m256i at;
  if constexpr (kLevel) {
    at = _mm256_or_si256(
        level_row,
        texel_column<kDepth>(_mm256_srli_epi32(high_words(u_a, u_b), kFraction - 32), 0, m));
  } else {
    at = texel_index<kDepth, kWindowed>(u_a, u_b, v_a, v_b, t, m);
    v_a = _mm256_add_epi64(v_a, v_step);
    v_b = _mm256_add_epi64(v_b, v_step);
  }
  u_a = _mm256_add_epi64(u_a, u_step);
  u_b = _mm256_add_epi64(u_b, u_step);
  return at;
}

// Sixteen pixels from p drawn from their texels, of which the first `left` lanes (all when 16 or
// more) are the span's: modulated, dithered by d and blended as the plain span does. Transparent
// texels, masked pixels and lanes past the span keep what they cover.
template <bool kModulated, int kBlend, bool kDither, bool kMaskTest>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void put_sixteen(
    std::uint16_t* p, __m256i texel, std::int32_t left, const Modulation& modulation, __m256i d,
    __m256i written, __m256i top, __m256i lane) {
  __m256i colour = kModulated ? modulated_colour<kDither>(texel, modulation, d)
                              : _mm256_andnot_si256(top, texel);
  const __m256i clear = _mm256_cmpeq_epi16(texel, _mm256_setzero_si256());
  if constexpr (kBlend == kNoBlend && !kMaskTest) {
    // Whole and opaque, the sixteen are written without waiting to read what they cover.
    if (left >= 16 && _mm256_testz_si256(clear, clear)) {
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(p),
          _mm256_or_si256(_mm256_or_si256(written, _mm256_and_si256(texel, top)), colour));
      return;
    }
  }
  const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (kBlend != kNoBlend) {
    // Only texels with bit 15 blend.
    colour =
        _mm256_blendv_epi8(colour, blend_sixteen<kBlend>(_mm256_andnot_si256(top, back), colour),
                           _mm256_srai_epi16(texel, 15));
  }
  const __m256i out =
      _mm256_or_si256(_mm256_or_si256(written, _mm256_and_si256(texel, top)), colour);
  __m256i keep =
      _mm256_or_si256(clear, _mm256_cmpgt_epi16(lane, halves(static_cast<std::uint32_t>(left))));
  if constexpr (kMaskTest) {
    keep = _mm256_or_si256(keep, _mm256_srai_epi16(back, 15));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blendv_epi8(out, back, keep));
}

// A flat-modulated direct-colour (kDepth 3), 8-bit (2) or 4-bit (1) primitive's rows, or a raw
// direct-colour one's, from the first covered one, to which it moves the set-up's (unlifted)
// gradients itself, reading them field by field: they were just stored, and a copy of the whole
// record would wait for those stores to leave the store queue. Rows
// of kWideDirectLeast pixels or more go sixteen pixels at a time:
// coordinates stepped in 64-bit lanes, texels read one by one (or, direct ones along one texel
// row, picked from the two eights they lie in), then modulated, dithered and blended in 16-bit
// lanes. Sixteen that read texels among their own pixels take the plain span, so that every
// pixel reads what the plain span's order gives it; so do shorter rows. An indexed primitive's
// table lies unwrapped off the rows it draws (`wide_table8_fits`, or the palette read once), so
// that its entries read the same in any order.
// kLevel: unwindowed with dv/dx 0, each row's texels lie on one texel row, found once a row.
template <int kDepth, bool kWindowed, bool kModulated, int kBlend, bool kDither, bool kMaskTest,
          bool kLevel>
__attribute__((target("avx2"))) void wide_direct_walk(std::uint16_t* vram, const Coverage& coverage,
                                                      const Setup& s) {
  Gradients gradients;
  for (const Attribute a : {kU, kV}) {
    const Gradient& g = s.gradients[a];
    const std::uint64_t dy = g.dy;
    gradients[a].dx = g.dx;
    gradients[a].dy = dy;
    gradients[a].row = g.row + dy * static_cast<std::uint64_t>(coverage.first);
  }
  const pixel::Texture& t = s.texture;
  const std::uint64_t du = gradients[kU].dx, dv = gradients[kV].dx;
  // The lanes' steps from a row's first pixel, and to the next eight.
  const __m256i du_a = lanes_of(0, du, 0, 1, 4, 5), du_b = lanes_of(0, du, 2, 3, 6, 7);
  const __m256i dv_a = lanes_of(0, dv, 0, 1, 4, 5), dv_b = lanes_of(0, dv, 2, 3, 6, 7);
  const __m256i u_step = _mm256_set1_epi64x(static_cast<std::int64_t>(du * 8));
  const __m256i v_step = _mm256_set1_epi64x(static_cast<std::int64_t>(dv * 8));
  // Unwindowed, the page joins the integer bits, whose low ten and nine bits wrap as the page's
  // sum does; an expanded texture has no page.
  constexpr bool kExpanded = kDepth == kExpanded8;
  const std::uint64_t page_u = kWindowed || kExpanded
                                   ? 0
                                   : std::uint64_t{t.page_x}
                                         << (kFraction + (kDepth == 3 ? 0 : 3 - kDepth));
  __m256i palette_low = _mm256_setzero_si256(), palette_high = _mm256_setzero_si256();
  if constexpr (kDepth == 1) {
    alignas(16) std::uint8_t bytes[2][16];
    for (std::size_t i = 0; i < 16; ++i) {
      bytes[0][i] = static_cast<std::uint8_t>(s.palette[i]);
      bytes[1][i] = static_cast<std::uint8_t>(s.palette[i] >> 8);
    }
    palette_low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<__m128i*>(bytes[0])));
    palette_high =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<__m128i*>(bytes[1])));
  }
  const std::uint64_t page_v = kWindowed || kExpanded ? 0 : std::uint64_t{t.page_y} << kFraction;
  // Where the texels are read: video memory, or the expanded texture with its spare texels.
  const std::uint16_t* const source = kExpanded ? s.texels : vram;
  constexpr std::uint32_t kSourceTexels =
      kExpanded ? TexelCache::kSide * TexelCache::kSide : kVramPixels;
  const Modulation modulation = modulation_of(s.r, s.g, s.b);
  const __m256i top = opaque(halves(0x8000));
  const __m256i written = halves(s.mask_or);
  const IndexMasks<kDepth> masks = index_masks<kDepth>();
  const __m256i lane = _mm256_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // Each row's texels on one texel row, at most one a pixel.
  const std::uint64_t one_texel = std::uint64_t{1} << kFraction;
  const bool along_row = kDepth >= 3 && kLevel && du + one_texel <= 2 * one_texel;
  alignas(32) std::uint32_t index[16];
  for (std::int32_t k = coverage.first; k < coverage.end; ++k) {
    const std::int32_t y = coverage.y + k;
    const std::int32_t left = coverage.columns[k].left;
    const std::int32_t right = coverage.columns[k].right;
    const std::int32_t count = right - left + 1;
    const std::int32_t start = y * kVramWidth + left;
    std::uint16_t* const p = vram + start;
    // Empty and short rows (many, under small or thin triangles) take no lanes.
    if (count < kWideDirectLeast) {
      if (count > 0) {
        textured_span<kDepth, kWindowed, kModulated, false, kBlend, kDither, kMaskTest, false>(
            p, left, right, y, s, gradients);
      }
      gradients[kU].row += gradients[kU].dy;
      gradients[kV].row += gradients[kV].dy;
      continue;
    }
    // A last part-sixteen reads and writes back the pixels past the row's end as they were,
    // unless they would pass the end of video memory.
    const std::int32_t end =
        start + count + 15 < std::int32_t{kVramPixels} ? count : count - count % 16;
    const std::int64_t from_x0 = left - s.x0;
    const auto u0 = static_cast<std::int64_t>(gradients[kU].at(from_x0) + page_u);
    const auto v0 = static_cast<std::int64_t>(gradients[kV].at(from_x0) + page_v);
    __m256i u_a = _mm256_add_epi64(_mm256_set1_epi64x(u0), du_a);
    __m256i u_b = _mm256_add_epi64(_mm256_set1_epi64x(u0), du_b);
    __m256i v_a = _mm256_add_epi64(_mm256_set1_epi64x(v0), dv_a);
    __m256i v_b = _mm256_add_epi64(_mm256_set1_epi64x(v0), dv_b);
    const __m128i offsets =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneOffsets.at[y & 3][left & 3]));
    const __m256i d = _mm256_broadcastsi128_si256(offsets);
    // An expanded texture's page lies off the rows (walk_member), and its table too.
    const bool apart =
        kExpanded ||
        (!kWindowed && end > 0 && (s.page_apart || texel_rows_miss(v0, dv, (end + 15) & ~15, y)));
    const std::uint64_t level = (static_cast<std::uint64_t>(v0) >> kFraction) &
                                (kExpanded ? TexelCache::kSide - 1 : kVramHeight - 1);
    const __m256i level_row = all(static_cast<std::uint32_t>(level) << kRowShift<kDepth>);
    std::int32_t i = 0;
    for (; i < end; i += 16) {
      const __m256i first = next_eight<kDepth, kWindowed, kLevel>(u_a, u_b, v_a, v_b, u_step,
                                                                  v_step, level_row, t, masks);
      const __m256i second = next_eight<kDepth, kWindowed, kLevel>(u_a, u_b, v_a, v_b, u_step,
                                                                   v_step, level_row, t, masks);
      if (!apart) {
        const __m256i here = all(static_cast<std::uint32_t>(start + i));
        const __m256i among =
            _mm256_or_si256(among_sixteen(_mm256_and_si256(first, masks.index), here),
                            among_sixteen(_mm256_and_si256(second, masks.index), here));
        if (!_mm256_testz_si256(among, among)) {
          textured_span<kDepth, kWindowed, kModulated, false, kBlend, kDither, kMaskTest, false>(
              p + i, left + i, std::min(left + i + 15, right), y, s, gradients);
          continue;
        }
      }
      // Sixteen texels in pixel order, one a 16-bit lane. Along one texel row at most a texel
      // a pixel, the coordinates move one way by at most 15 over the sixteen, so that all lie
      // between the first's and the last's; a wrap past the texel row's end (the last's index
      // far from the first's) and every other walk read them one by one, as eight-lane
      // gathers cost more than sixteen plain loads on the processors measured.
      __m256i texel;
      const auto at_first = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(first));
      const auto at_last = static_cast<std::uint32_t>(_mm256_extract_epi32(second, 7));
      const std::uint32_t from = std::min(at_first, at_last);
      if constexpr (kDepth == 1) {
        texel = palette_texels<kLevel>(vram, first, second, palette_low, palette_high, masks);
      } else if constexpr (kDepth == 2) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), texel8_bytes(first, masks));
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), texel8_bytes(second, masks));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(vram);
        texel = _mm256_setr_m128i(eight_texels8(bytes, s.clut, index),
                                  eight_texels8(bytes, s.clut, index + 8));
      } else if (along_row && std::max(at_first, at_last) - from < 16 &&
                 from + 16 <= kSourceTexels) {
        // Sixteen indices moving by 0 or 1 from the first's to 15 past it are the sixteen in
        // order: one read.
        texel = at_last - at_first == 15
                    ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + at_first))
                    : texels_near(source, first, second, from);
      } else {
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), first);
        _mm256_store_si256(reinterpret_cast<__m256i*>(index + 8), second);
        texel = sixteen_texels(source, index);
      }
      put_sixteen<kModulated, kBlend, kDither, kMaskTest>(p + i, texel, count - i, modulation, d,
                                                          written, top, lane);
    }
    if (i < count) {
      textured_span<kDepth, kWindowed, kModulated, false, kBlend, kDither, kMaskTest, false>(
          p + i, left + i, right, y, s, gradients);
    }
    gradients[kU].row += gradients[kU].dy;
    gradients[kV].row += gradients[kV].dy;
  }
}
#endif

// An unshaded palette primitive's rows, from the first covered one, where the (lifted)
// `gradients` stand: each opaque texel's finished colour is one load from the shade row of its
// dither position, four pixels at a time with the i-th of each four at the row [i].
template <bool kWindowed, int kBlend, bool kDither, bool kMaskTest, bool kOpaque>
[[gnu::always_inline]] inline void shade_rows(std::uint16_t* vram, const Coverage& coverage,
                                              const Setup& s, const Gradients& gradients,
                                              std::uint32_t column_shift = 58) {
  const pixel::Texture& t = s.texture;
  const std::uint16_t* const page = s.page;
  const std::uint16_t* const palette = s.palette.data();
  const Shades& shades = *s.shades;
  const std::uint64_t du = gradients[kU].dx, dv = gradients[kV].dx;
  const std::uint64_t down_u = gradients[kU].dy, down_v = gradients[kV].dy;
  // The coordinates at column 0 of each row, and that row's first pixel and shade rows.
  const auto x0 = static_cast<std::uint64_t>(std::int64_t{s.x0});
  std::uint64_t u_row = gradients[kU].row - du * x0, v_row = gradients[kV].row - dv * x0;
  const std::uint16_t mask_or = kBlend == kNoBlend ? 0 : s.mask_or;
  const std::int32_t first_y = coverage.y + coverage.first;
  std::uint16_t* row = vram + first_y * kVramWidth;
  const auto* const phases = shades.by_position.data();
  std::int32_t phase = first_y & 3;
  const Columns* columns = coverage.columns.data() + coverage.first;
  const Columns* const end = coverage.columns.data() + coverage.end;
  for (; columns != end;
       ++columns, u_row += down_u, v_row += down_v, row += kVramWidth, phase = (phase + 1) & 3) {
    const std::int32_t left = columns->left, right = columns->right;
    if (left > right) {
      continue;
    }
    const auto at_left = static_cast<std::uint64_t>(std::int64_t{left});
    std::uint64_t u = u_row + du * at_left, v = v_row + dv * at_left;
    const std::array<std::uint16_t, 16>* const by_column =
        kDither ? phases[phase].data() + (left & 3) : &shades.by_offset[kUndithered];
    // A pixel, inlined at each of its calls whatever else its unit compiles.
    const auto one = [&](std::uint16_t * q, const std::array<std::uint16_t, 16>& shade_row)
        __attribute__((always_inline)) {
      // Interpolated coordinates stay within 0..255 inside the triangle, so the page's
      // unwrapped rows give the texels the wrapping ones would.
      std::uint32_t at = 0, shift = 0;
      if constexpr (kWindowed) {
        const std::uint32_t tu = t.window_u<true>(static_cast<std::uint32_t>(u >> 56)) & 255;
        const std::uint32_t tv = t.window_v<true>(static_cast<std::uint32_t>(v >> 56)) & 255;
        at = tv << 10 | tu >> 2;
        shift = (tu & 3) * 4;
      } else {  // the same straight from the lifted bits
        // Rotates where the bits above are masked off, as they take one instruction into
        // another register with BMI2.
        at = static_cast<std::uint32_t>((std::rotr(v, 46) & 0x3FC00) | (u >> column_shift));
        shift = static_cast<std::uint32_t>(std::rotr(u, 54)) & 12;
      }
      const std::uint32_t index = (page[at] >> shift) & 0xF;
      if (kOpaque || palette[index] != 0) {
        const std::uint16_t shaded = shade_row[index];
        pixel::put_textured<kBlend>(q, shaded, shaded & 0x7FFF, mask_or, kMaskTest ? 0x8000 : 0);
      }
      u += du;
      v += dv;
    };
    std::uint16_t* p = row + left;
    std::uint16_t* const stop = row + right + 1;
    for (; stop - p >= 4; p += 4) {
      one(p, by_column[0]);
      one(p + 1, by_column[kDither ? 1 : 0]);
      one(p + 2, by_column[kDither ? 2 : 0]);
      one(p + 3, by_column[kDither ? 3 : 0]);
    }
    for (std::int32_t i = 0; p < stop; ++p, ++i) {
      one(p, by_column[kDither ? i : 0]);
    }
  }
}

template <bool kWindowed, int kBlend, bool kDither, bool kMaskTest, bool kOpaque>
void shade_walk(std::uint16_t* vram, const Coverage& coverage, const Setup& s,
                const Gradients& gradients) {
  shade_rows<kWindowed, kBlend, kDither, kMaskTest, kOpaque>(vram, coverage, s, gradients);
}

#ifdef QEL_GPU_WIDE_SPANS
// The same rows on the AVX2 path, whose shifts by a register take one instruction.
template <bool kWindowed, int kBlend, bool kDither, bool kMaskTest, bool kOpaque>
__attribute__((target("avx2,bmi2"))) void shade_walk_avx2(std::uint16_t* vram,
                                                          const Coverage& coverage, const Setup& s,
                                                          const Gradients& gradients) {
  // The word's column by a shift held in a register, which BMI2 takes into another one.
  std::uint32_t column_shift = 58;
  asm("" : "+r"(column_shift));
  shade_rows<kWindowed, kBlend, kDither, kMaskTest, kOpaque>(vram, coverage, s, gradients,
                                                             column_shift);
}
#endif

// Calls `walk` with two run-time flags as compile-time ones.
template <class Walk>
void with_flags(bool first, bool second, Walk&& walk) {
  if (first) {
    second ? walk(std::true_type{}, std::true_type{}) : walk(std::true_type{}, std::false_type{});
  } else {
    second ? walk(std::false_type{}, std::true_type{}) : walk(std::false_type{}, std::false_type{});
  }
}

template <int kDepth, bool kWindowed, bool kModulated, bool kGouraud, int kBlend, bool kDither,
          bool kPalette = false>
void walk(std::uint16_t* vram, const Coverage& coverage, const Setup& s) {
#ifdef QEL_GPU_WIDE_SPANS
  // Before the copy of the gradients below, which the direct rows take from the set-up.
  if constexpr ((kDepth >= 3 || (kDepth == 2 && kModulated)) && !kGouraud) {
    if (kDepth == 3 ? s.avx2 && (kModulated || s.wide) : s.wide) {
      with_flags(s.mask_test != 0, !kWindowed && s.gradients[kV].dx == 0,
                 [&](auto mask_test, auto level) {
                   if constexpr (!kWindowed || !decltype(level)::value) {
                     wide_direct_walk<kDepth, kWindowed, kModulated, kBlend, kDither,
                                      decltype(mask_test)::value, decltype(level)::value>(
                         vram, coverage, s);
                   }
                 });
      return;
    }
  }
#endif
  // At the current row, moved to the first covered one. Palette spans use only the low eight
  // integer bits of each attribute, so they step them lifted to the top of the word, where one
  // shift reads them.
  Gradients gradients = s.gradients;
  if constexpr (kPalette) {
    for (const Attribute a : {kR, kG, kB, kU, kV}) {
      if (kGouraud || a == kU || a == kV) {
        Gradient& g = gradients[a];
        g = {g.row << kLift, g.dx << kLift, g.dy << kLift};
      }
    }
  } else if constexpr (kDepth == 0 && kGouraud) {
    constexpr int kColourLift = gouraud_lift(kDither);
    for (const Attribute a : {kR, kG, kB}) {
      Gradient& g = gradients[a];
      g = {g.row << kColourLift, g.dx << kColourLift, g.dy << kColourLift};
    }
  }
  const auto down = [&gradients](Attribute a, std::int32_t rows) {
    gradients[a].row += gradients[a].dy * static_cast<std::uint64_t>(rows);
  };
  // Only the attributes the member interpolates move down.
  const auto move_down = [&down](std::int32_t rows) {
    if constexpr (kGouraud) {
      for (const Attribute a : {kR, kG, kB}) down(a, rows);
    }
    if constexpr (kDepth > 0) {
      for (const Attribute a : {kU, kV}) down(a, rows);
    }
  };
  move_down(coverage.first);
  if constexpr (kPalette && kDepth == 1 && !kGouraud) {
#ifdef QEL_GPU_WIDE_SPANS
    // Blended modulated rows blend and modulate in vector lanes, from the unlifted coordinates.
    if constexpr (kModulated && kBlend != kNoBlend) {
      if (s.avx2) {
        with_flags(s.mask_test != 0, !kWindowed && s.gradients[kV].dx == 0,
                   [&](auto mask_test, auto level) {
                     if constexpr (!kWindowed || !decltype(level)::value) {
                       wide_direct_walk<1, kWindowed, true, kBlend, kDither,
                                        decltype(mask_test)::value, decltype(level)::value>(
                           vram, coverage, s);
                     }
                   });
        return;
      }
    }
#endif
    // The mask test and, for a palette without transparent entries, the transparency test
    // are left out of the walks that need neither.
    with_flags(s.mask_test != 0, s.opaque, [&](auto mask_test, auto opaque) {
      constexpr bool kMaskTest = decltype(mask_test)::value;
      constexpr bool kOpaque = decltype(opaque)::value;
#ifdef QEL_GPU_WIDE_SPANS
      if (s.avx2) {
        shade_walk_avx2<kWindowed, kBlend, kDither, kMaskTest, kOpaque>(vram, coverage, s,
                                                                        gradients);
        return;
      }
#endif
      shade_walk<kWindowed, kBlend, kDither, kMaskTest, kOpaque>(vram, coverage, s, gradients);
    });
  } else {
#ifdef QEL_GPU_WIDE_SPANS
    if constexpr (kDepth == 0 && !kGouraud && kBlend != kNoBlend) {
      if (s.wide && s.mask_test == 0) {
        wide_flat_walk<kBlend>(vram, coverage, s);
        return;
      }
    }
    if constexpr (kDepth == 0 && kGouraud) {
      if (s.wide) {
        s.mask_test ? wide_gouraud_walk<kBlend, kDither, true>(vram, coverage, s, gradients)
                    : wide_gouraud_walk<kBlend, kDither, false>(vram, coverage, s, gradients);
        return;
      }
    }
    if constexpr (kPalette && kDepth == 1 && !kWindowed && kGouraud) {
      if (s.wide) {
        s.mask_test ? wide_shaded_walk<kBlend, kDither, true>(vram, coverage, s, gradients)
                    : wide_shaded_walk<kBlend, kDither, false>(vram, coverage, s, gradients);
        return;
      }
    }
#endif
    for (std::int32_t k = coverage.first; k < coverage.end; ++k) {
      const std::int32_t y = coverage.y + k;
      const std::int32_t left = coverage.columns[k].left;
      const std::int32_t right = coverage.columns[k].right;
      if (left <= right) {
        std::uint16_t* p = vram + y * kVramWidth + left;
        // Without a mask test an opaque span never reads what it covers.
        if constexpr (kDepth > 0) {
          s.mask_test ? textured_span<kDepth, kWindowed, kModulated, kGouraud, kBlend, kDither,
                                      true, kPalette>(p, left, right, y, s, gradients)
                      : textured_span<kDepth, kWindowed, kModulated, kGouraud, kBlend, kDither,
                                      false, kPalette>(p, left, right, y, s, gradients);
        } else if constexpr (kGouraud) {
          s.mask_test ? gouraud_span<kBlend, kDither, true>(p, left, right, y, s, gradients)
                      : gouraud_span<kBlend, kDither, false>(p, left, right, y, s, gradients);
        } else {
          flat_span<kBlend>(p, right - left + 1, s);
        }
      }
      move_down(1);
    }
  }
}

template <int kDepth, bool kWindowed, bool kModulated, bool kGouraud, int kBlend, bool kPalette>
void walk_dithered_or_not(std::uint16_t* vram, const Coverage& coverage, const Setup& s,
                          bool dither) {
  if constexpr (kModulated || (kDepth == 0 && kGouraud)) {
    if (dither) {
      walk<kDepth, kWindowed, kModulated, kGouraud, kBlend, true, kPalette>(vram, coverage, s);
      return;
    }
  }
  walk<kDepth, kWindowed, kModulated, kGouraud, kBlend, false, kPalette>(vram, coverage, s);
}

// 4-bit members read their palette once unless they draw over it.
template <int kDepth, bool kWindowed, bool kModulated, bool kGouraud, int kBlend>
void walk_member(std::uint16_t* vram, const Box& rows, const Coverage& coverage, Setup& s,
                 bool dither) {
  if constexpr (kDepth > 0 && !kWindowed) {
    s.page_apart = page_apart(s.texture, rows, kDepth == 1 ? 64 : kDepth == 2 ? 128 : 256);
  }
  if constexpr (kDepth == 2 && !kGouraud) {
    // Drawing off its page and table, an unshaded 8-bit primitive reads the image's expanded
    // texels, which its own pixels then cannot change.
    if (s.texel_cache != nullptr && s.in_page && table8_apart(s.texture, rows) &&
        (kWindowed ? page_apart(s.texture, rows, 128) : s.page_apart)) {
      const pixel::Texture& t = s.texture;
      const auto clut_y = static_cast<std::uint32_t>((t.clut_row - t.vram) / kVramWidth);
      s.texels =
          s.texel_cache->texels8(t.vram, t.page_x, t.page_y, t.clut_x, clut_y, s.v_first, s.v_last);
      s.wide = s.avx2;
      walk_dithered_or_not<kExpanded8, kWindowed, kModulated, kGouraud, kBlend, false>(
          vram, coverage, s, dither);
      return;
    }
  }
  if constexpr (kDepth == 1) {
    // Unblended members' shades carry the mask bit, so that opaque pixels are written as read.
    if (read_palette<kGouraud, kModulated>(s, rows, kModulated && dither,
                                           kBlend == kNoBlend ? s.mask_or : 0)) {
      s.wide = kGouraud && !kWindowed && wide_spans_fit(s, rows);
      if (s.wide) {
        make_wide_tables(s, kLift);
      }
      walk_dithered_or_not<kDepth, kWindowed, kModulated, kGouraud, kBlend, true>(vram, coverage, s,
                                                                                  dither);
      return;
    }
  } else if constexpr (kDepth == 0 && !kGouraud) {
    s.wide = s.avx2;  // blended rows sixteen pixels a register
  } else if constexpr (kDepth == 0 && kGouraud) {
    s.wide = wide_gouraud_fits(s, rows);
    if (s.wide) {
      make_wide_tables(s, gouraud_lift(dither));
    }
  } else if constexpr (kDepth == 2 && kModulated && !kGouraud) {
    s.wide = wide_table8_fits(s, rows);
  } else if constexpr (kDepth == 3 && !kModulated) {
    s.wide = rows.x_max - rows.x_min + 1 >= kWideRawLeast;
  } else if constexpr (kDepth == 2 && !kModulated && !kWindowed) {
    if (unwrapped_table8(s)) {
      walk_dithered_or_not<kDepth, kWindowed, kModulated, kGouraud, kBlend, true>(vram, coverage, s,
                                                                                  dither);
      return;
    }
  }
  walk_dithered_or_not<kDepth, kWindowed, kModulated, kGouraud, kBlend, false>(vram, coverage, s,
                                                                               dither);
}

bool wide_gouraud_fits(const Setup& s, const Box& rows) {
  // A last part-eight reads and writes back up to seven pixels past its row's span.
  return s.avx2 && rows.y_max * kVramWidth + rows.x_max + 7 < std::int32_t{kVramPixels};
}

bool wide_table8_fits(Setup& s, const Box& rows) {
  const pixel::Texture& t = s.texture;
  const auto y = static_cast<std::int32_t>((t.clut_row - t.vram) / kVramWidth);
  const auto x = static_cast<std::int32_t>(t.clut_x);
  if (!s.avx2 || x + 255 >= kVramWidth ||
      (y >= rows.y_min && y <= rows.y_max && x <= rows.x_max && x + 255 >= rows.x_min)) {
    return false;
  }
  s.clut = t.clut_row + t.clut_x;
  return true;
}

bool page_apart(const pixel::Texture& t, const Box& rows, std::uint32_t words) {
  // Two runs of a circle of `period` places miss each other when each starts past the other's
  // end, counted round the circle.
  const auto runs_apart = [](std::uint32_t a, std::uint32_t a_count, std::uint32_t b,
                             std::uint32_t b_count, std::uint32_t period) {
    return ((b - a) & (period - 1)) >= a_count && ((a - b) & (period - 1)) >= b_count;
  };
  const auto columns = static_cast<std::uint32_t>(rows.x_max - rows.x_min + 1);
  const auto lines = static_cast<std::uint32_t>(rows.y_max - rows.y_min + 1);
  return runs_apart(t.page_x, words, static_cast<std::uint32_t>(rows.x_min), columns, kVramWidth) ||
         runs_apart(t.page_y, 256, static_cast<std::uint32_t>(rows.y_min), lines, kVramHeight);
}

bool table8_apart(const pixel::Texture& t, const Box& rows) {
  const auto y = static_cast<std::int32_t>((t.clut_row - t.vram) / kVramWidth);
  const auto columns = static_cast<std::uint32_t>(rows.x_max - rows.x_min + 1);
  const std::uint32_t from_table =
      (static_cast<std::uint32_t>(rows.x_min) - t.clut_x) & (kVramWidth - 1);
  const std::uint32_t from_rows =
      (t.clut_x - static_cast<std::uint32_t>(rows.x_min)) & (kVramWidth - 1);
  return y < rows.y_min || y > rows.y_max || (from_table >= 256 && from_rows >= columns);
}

bool wide_spans_fit(const Setup& s, const Box& rows) {
  if (!s.avx2) {
    return false;
  }
  const auto page_x = static_cast<std::int32_t>(s.texture.page_x);
  const auto page_y = static_cast<std::int32_t>(s.texture.page_y);
  const bool under = rows.x_min <= page_x + 63 && page_x <= rows.x_max &&
                     rows.y_min <= page_y + 255 && page_y <= rows.y_max;
  // A last part-eight reads and writes back up to seven pixels past its row's span.
  return !under && (page_y + 255) * kVramWidth + page_x + 64 < std::int32_t{kVramPixels} &&
         rows.y_max * kVramWidth + rows.x_max + 7 < std::int32_t{kVramPixels};
}

// A member drawing rows whose columns are already worked out, within `box`.
template <int kDepth, bool kWindowed, bool kModulated, bool kGouraud, bool kBlended>
void fill_covered(Vram vram, const Box& box, const Coverage& coverage,
                  const std::array<Vertex, 3>& vertices, std::int64_t area, const Shader& shader,
                  TexelCache* texels) {
  // A raw texel never uses the colour, so those members share the flat walk.
  constexpr bool kShaded = kGouraud && (kDepth == 0 || kModulated);
  constexpr bool kWindow = kWindowed && kDepth > 0;
  constexpr bool kModulate = kModulated && kDepth > 0;
  Setup s = set_up<kShaded, (kDepth > 0)>(vram, box, vertices, area, shader);
  s.avx2 = triangles::avx2_chosen();
  if constexpr (kDepth == 2 && !kShaded) {
    if (texels != nullptr) {
      s.texel_cache = texels;
      const std::array<Vertex, 3>& p = vertices;
      // Each coordinate in 0..255 has no bit above the eighth, negative ones have them all.
      s.in_page = kWindow || ((p[0].u | p[1].u | p[2].u | p[0].v | p[1].v | p[2].v) & ~255) == 0;
      if (!kWindow && s.in_page) {
        s.v_first = static_cast<std::uint32_t>(std::min(std::min(p[0].v, p[1].v), p[2].v));
        s.v_last = static_cast<std::uint32_t>(std::max(std::max(p[0].v, p[1].v), p[2].v));
      }
    }
  }
  const bool dither = shader.dither;
  std::uint16_t* const pixels = vram.data();
  if constexpr (kBlended) {
    if (shader.semi_transparent) {
      switch (shader.blend_mode & 3) {
        case 0:
          return walk_member<kDepth, kWindow, kModulate, kShaded, 0>(pixels, box, coverage, s,
                                                                     dither);
        case 1:
          return walk_member<kDepth, kWindow, kModulate, kShaded, 1>(pixels, box, coverage, s,
                                                                     dither);
        case 2:
          return walk_member<kDepth, kWindow, kModulate, kShaded, 2>(pixels, box, coverage, s,
                                                                     dither);
        default:
          return walk_member<kDepth, kWindow, kModulate, kShaded, 3>(pixels, box, coverage, s,
                                                                     dither);
      }
    }
  }
  walk_member<kDepth, kWindow, kModulate, kShaded, kNoBlend>(pixels, box, coverage, s, dither);
}

// A member drawing the rows a row walk gives.
template <int kDepth, bool kWindowed, bool kModulated, bool kGouraud, bool kBlended>
void fill_from_rows(Vram vram, TriangleRows rows, const std::array<Vertex, 3>& vertices,
                    std::int64_t area, const Shader& shader) {
  Coverage coverage;
  columns_of(rows, vertices, coverage);
  fill_covered<kDepth, kWindowed, kModulated, kGouraud, kBlended>(
      vram, {rows.x_min, rows.x_max, rows.y_min, rows.y_max}, coverage, vertices, area, shader,
      nullptr);
}

template <int kDepth, bool kWindowed, bool kModulated, bool kGouraud, bool kBlended>
constexpr MemberFills kFills = {&fill_from_rows<kDepth, kWindowed, kModulated, kGouraud, kBlended>,
                                &fill_covered<kDepth, kWindowed, kModulated, kGouraud, kBlended>};

// A group's members by [gouraud][blended].
template <int kDepth, bool kWindowed, bool kModulated>
constexpr MemberGroup kGroup = {{{kFills<kDepth, kWindowed, kModulated, false, false>,
                                  kFills<kDepth, kWindowed, kModulated, false, true>},
                                 {kFills<kDepth, kWindowed, kModulated, true, false>,
                                  kFills<kDepth, kWindowed, kModulated, true, true>}}};

}  // namespace
}  // namespace qel_gpu::raster
