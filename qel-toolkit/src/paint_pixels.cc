// The painter's pixel work: kept buffers for window-sized layers, composites, clears and copies
// between the window's picture and its frame, with AVX2 paths.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "paint.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Eight pixels at a time where the processor has AVX2, chosen when the program runs (the
// baseline target lacks it).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QEL_TOOLKIT_AVX2 1
#endif

namespace qel_toolkit {
namespace {

// A fade's layer and what lies beneath it are window-sized and made afresh each time a dialog
// opens. Memory that large comes fresh from the system, or not, as the allocator's state left
// by all that ran before decides, and fresh pages cost more to touch than the drawing into
// them: the last few such buffers released are kept, so that the next of their size reuses one.
constexpr std::size_t kSmallest = std::size_t{128} << 10;
constexpr std::size_t kKeptBuffers = 4;
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

struct Buffer {
  void* data = nullptr;
  std::size_t bytes = 0;
};

struct Pool {
  std::vector<Buffer> kept;  // the one released last at the back
  std::size_t bytes = 0;
  ~Pool();
};

// Surfaces may outlive the thread's pool (an element destroyed at exit): past its end a
// released buffer is freed.
thread_local bool pool_gone = false;

Pool& pool() {
  thread_local Pool pool;
  return pool;
}

Pool::~Pool() {
  for (const Buffer& buffer : kept) std::free(buffer.data);
  kept.clear();
  pool_gone = true;
}

void* take(std::size_t bytes, bool cleared) {
  if (bytes >= kSmallest && !pool_gone) {
    Pool& p = pool();
    for (auto it = p.kept.rbegin(); it != p.kept.rend(); ++it) {
      if (it->bytes != bytes) continue;
      void* data = it->data;
      p.bytes -= bytes;
      p.kept.erase(std::next(it).base());
      if (cleared) std::memset(data, 0, bytes);
      return data;
    }
  }
  return std::calloc(bytes, 1);
}

struct Owned {
  void* data;
  std::size_t bytes;
};

void give_back(void* closure) {
  auto* owned = static_cast<Owned*>(closure);
  const Buffer buffer{owned->data, owned->bytes};
  delete owned;
  if (!buffer.data) return;
  if (buffer.bytes < kSmallest || buffer.bytes > kKeptBytes || pool_gone) {
    std::free(buffer.data);
    return;
  }
  Pool& p = pool();
  while (!p.kept.empty() &&
         (p.kept.size() >= kKeptBuffers || p.bytes + buffer.bytes > kKeptBytes)) {
    p.bytes -= p.kept.front().bytes;
    std::free(p.kept.front().data);
    p.kept.erase(p.kept.begin());
  }
  p.kept.push_back(buffer);
  p.bytes += buffer.bytes;
}

const cairo_user_data_key_t kOwnedKey{};

}  // namespace

namespace {

// x × a / 255 in each byte, rounded as Cairo's compositor rounds: t = x·a + 128, then
// (t + t / 256) / 256.
std::uint32_t scaled(std::uint32_t pixel, std::uint32_t a) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    std::uint32_t t = ((pixel >> shift) & 0xFF) * a + 0x80;
    out |= ((t + (t >> 8)) >> 8) << shift;
  }
  return out;
}

// Byte by byte, saturating.
std::uint32_t added(std::uint32_t a, std::uint32_t b) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
    out |= (sum > 0xFF ? 0xFF : sum) << shift;
  }
  return out;
}

#if defined(__SSE2__)
// Four pixels at a time: each one's alpha spread over its four 16-bit channels.
__m128i over_four(__m128i source, __m128i colour) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(0xFF);
  const __m128i half = _mm_set1_epi16(0x80), reciprocal = _mm_set1_epi16(0x0101);
  __m128i low = _mm_unpacklo_epi8(source, zero), high = _mm_unpackhi_epi8(source, zero);
  low = _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0xFF), 0xFF);
  high = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0xFF), 0xFF);
  low = _mm_mullo_epi16(colour, _mm_sub_epi16(full, low));
  high = _mm_mullo_epi16(colour, _mm_sub_epi16(full, high));
  low = _mm_mulhi_epu16(_mm_add_epi16(low, half), reciprocal);
  high = _mm_mulhi_epu16(_mm_add_epi16(high, half), reciprocal);
  return _mm_adds_epu8(_mm_packus_epi16(low, high), source);
}
#endif

}  // namespace

void over_colour(std::uint32_t colour, const unsigned char* source, int source_stride,
                 unsigned char* target, int target_stride, int width, int height) {
#if defined(__SSE2__)
  const __m128i wide =
      _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), _mm_setzero_si128());
#endif
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(target + std::size_t(y) * target_stride);
    if (!source) {
      std::fill_n(out, width, colour);
      continue;
    }
    const auto* in =
        reinterpret_cast<const std::uint32_t*>(source + std::size_t(y) * source_stride);
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= width; x += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), over_four(four, wide));
    }
#endif
    for (; x < width; ++x) out[x] = added(in[x], scaled(colour, 0xFF - (in[x] >> 24)));
  }
}

namespace {

// Cairo's 0xAARRGGBB word as R, G, B, A bytes: red and blue exchanged, with word masks and
// shifts (a byte shuffle needs SSSE3, which the baseline target lacks).
std::uint32_t as_rgba(std::uint32_t p) {
  return (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
}

#if defined(__SSE2__)
__m128i as_rgba(__m128i four) {
  const __m128i middle = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0xFF);
  return _mm_or_si128(
      _mm_or_si128(_mm_and_si128(four, middle), _mm_and_si128(_mm_srli_epi32(four, 16), low)),
      _mm_slli_epi32(_mm_and_si128(four, low), 16));
}
#endif

#if defined(QEL_TOOLKIT_AVX2)
bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// over_four's arithmetic, in both 128-bit halves at once.
__attribute__((target("avx2"))) __m256i over_eight(__m256i source, __m256i colour) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(0xFF);
  const __m256i half = _mm256_set1_epi16(0x80), reciprocal = _mm256_set1_epi16(0x0101);
  __m256i low = _mm256_unpacklo_epi8(source, zero), high = _mm256_unpackhi_epi8(source, zero);
  low = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(low, 0xFF), 0xFF);
  high = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(high, 0xFF), 0xFF);
  low = _mm256_mullo_epi16(colour, _mm256_sub_epi16(full, low));
  high = _mm256_mullo_epi16(colour, _mm256_sub_epi16(full, high));
  low = _mm256_mulhi_epu16(_mm256_add_epi16(low, half), reciprocal);
  high = _mm256_mulhi_epu16(_mm256_add_epi16(high, half), reciprocal);
  return _mm256_adds_epu8(_mm256_packus_epi16(low, high), source);
}

__attribute__((target("avx2"))) __m256i as_rgba(__m256i eight) {
  const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1,
                                        0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  return _mm256_shuffle_epi8(eight, swap);
}

// The whole eights of a row, returning how many pixels it did.
__attribute__((target("avx2"))) int copy_as_rgba_eights(const unsigned char* from,
                                                        unsigned char* to, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 4 * i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 4 * i), as_rgba(eight));
  }
  return i;
}

__attribute__((target("avx2"))) int over_colour_row_eights(std::uint32_t colour,
                                                           const std::uint32_t* in,
                                                           std::uint32_t* out, unsigned char* copy,
                                                           int width) {
  const __m256i wide =
      _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(colour)), _mm256_setzero_si256());
  const __m256i plain = _mm256_set1_epi32(static_cast<int>(colour));
  int x = 0;
  // The frame's row alone: its own loop, the group's rows being the bulk of a frame.
  if (!out && copy && in) {
    for (; x + 8 <= width; x += 8) {
      const __m256i eight =
          over_eight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), wide);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 4 * std::size_t(x)), as_rgba(eight));
    }
    return x;
  }
  for (; x + 8 <= width; x += 8) {
    const __m256i eight =
        in ? over_eight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), wide) : plain;
    if (out) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), eight);
    if (copy) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 4 * std::size_t(x)), as_rgba(eight));
    }
  }
  return x;
}
#endif

}  // namespace

void copy_as_rgba(const unsigned char* from, unsigned char* to, int count) {
  int i = 0;
#if defined(QEL_TOOLKIT_AVX2)
  if (has_avx2()) i = copy_as_rgba_eights(from, to, count);
#endif
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), as_rgba(four));
  }
#endif
  for (; i < count; ++i) {
    std::uint32_t p;
    std::memcpy(&p, from + 4 * i, 4);
    p = as_rgba(p);
    std::memcpy(to + 4 * i, &p, 4);
  }
}

void over_colour_row(std::uint32_t colour, const unsigned char* source, unsigned char* target,
                     unsigned char* copy, int width) {
  auto* out = reinterpret_cast<std::uint32_t*>(target);
  const auto* in = reinterpret_cast<const std::uint32_t*>(source);
  const auto put = [&](int x, std::uint32_t p) {
    if (out) out[x] = p;
    if (copy) {
      const std::uint32_t q = as_rgba(p);
      std::memcpy(copy + 4 * std::size_t(x), &q, 4);
    }
  };
  int x = 0;
#if defined(QEL_TOOLKIT_AVX2)
  if (has_avx2()) x = over_colour_row_eights(colour, in, out, copy, width);
#endif
#if defined(__SSE2__)
  const __m128i wide =
      _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), _mm_setzero_si128());
  const __m128i plain = _mm_set1_epi32(static_cast<int>(colour));
  for (; x + 4 <= width; x += 4) {
    const __m128i four =
        in ? over_four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), wide) : plain;
    if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), four);
    if (copy)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + 4 * std::size_t(x)), as_rgba(four));
  }
#endif
  for (; x < width; ++x) put(x, in ? added(in[x], scaled(colour, 0xFF - (in[x] >> 24))) : colour);
}

void catch_up_window(cairo_surface_t* window, const std::uint8_t* frame_pixels,
                     std::size_t frame_stride, cairo_region_t* behind,
                     const cairo_region_t* within) {
  if (cairo_region_is_empty(behind)) return;
  Region now;
  cairo_region_union(now.region, behind);
  if (within) cairo_region_intersect(now.region, within);
  // Never past the window's pixels.
  const cairo_rectangle_int_t whole{0, 0, cairo_image_surface_get_width(window),
                                    cairo_image_surface_get_height(window)};
  cairo_region_intersect_rectangle(now.region, &whole);
  if (cairo_region_is_empty(now.region)) return;
  cairo_surface_flush(window);
  unsigned char* data = cairo_image_surface_get_data(window);
  const int stride = cairo_image_surface_get_stride(window);
  // Exchanging red and blue again gives Cairo's words back.
  copy_region_as_rgba(frame_pixels, frame_stride, data, std::size_t(stride), now.region);
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(now.region, &extents);
  cairo_surface_mark_dirty_rectangle(window, extents.x, extents.y, extents.width, extents.height);
  cairo_region_subtract(behind, now.region);
}

void copy_region_as_rgba(const unsigned char* from, std::size_t from_stride, unsigned char* to,
                         std::size_t to_stride, const cairo_region_t* region) {
  for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    for (int y = r.y; y < r.y + r.height; ++y) {
      copy_as_rgba(from + std::size_t(y) * from_stride + std::size_t(r.x) * 4,
                   to + std::size_t(y) * to_stride + std::size_t(r.x) * 4, r.width);
    }
  }
}

cairo_surface_t* make_pixels(int width, int height, bool cleared) {
  constexpr int kLargestSide = 32767;  // cairo's
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const std::size_t bytes = std::size_t(stride) * std::size_t(height);
  auto* owned = new Owned{take(bytes, cleared), bytes};
  cairo_surface_t* surface =
      owned->data ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(owned->data),
                                                        CAIRO_FORMAT_ARGB32, width, height, stride)
                  : nullptr;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kOwnedKey, owned, give_back) != CAIRO_STATUS_SUCCESS) {
    if (surface) cairo_surface_destroy(surface);
    give_back(owned);
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);  // an error surface
  }
  return surface;
}

}  // namespace qel_toolkit
