// The FFT's plans and transforms: the 256-point kernel, radix 2 for other sizes, and the vector
// paths chosen per thread.
#include "qel_binaural/fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "lanes.h"
#include "require.h"

namespace qel_binaural::fft {
namespace {

// The 256-point kernel: n = c + 16·r laid out as a 16 × 16 grid (row r, column c) of real and
// imaginary planes. A 16-point transform down every column, a twiddle, a transpose and another
// 16-point transform down every column give the spectrum in natural order. Every step works on
// whole rows, four columns at a time in the compiler's vector type (SSE2 at the project's
// baseline), so no step needs the compiler to prove that rows do not overlap.
constexpr std::size_t kSide = 16;
constexpr std::size_t kGrid = kSide * kSide;

// The grid in vectors of V: row r is re[kRow·r] to re[kRow·r + kRow − 1].
template <class V>
struct Grid {
  static constexpr std::size_t kWidth = sizeof(V) / sizeof(float);
  static constexpr std::size_t kRow = kSide / kWidth;  // vectors per row
  V re[kGrid / kWidth];
  V im[kGrid / kWidth];
};

// Filled through a reference: a wide vector returned from a function the baseline compiles
// would change its calling convention.
template <class V>
[[gnu::always_inline]] inline void load_lanes(const float* from, V& v) {
  std::memcpy(&v, from, sizeof v);
}

// e^(∓2πi·m/16) from the plan's own twiddles (e^(−2πi·k/256), k below 128).
template <bool inverse>
Complex sixteenth(const Complex* twiddles, std::size_t m) {
  const Complex w = m < 8 ? twiddles[16 * m] : twiddles[16 * (m - 8)] * -1.0f;
  return inverse ? conj(w) : w;
}

// Rows in[0..3] (p = 0 to 3) become their 4-point transform in out[0..3], row k holding
// Σ in_p·W4^(p·k); in and out may be the same rows. With `pair`, rows in[2] and in[3] are taken
// as zero and never read.
template <bool inverse, bool pair, class V>
[[gnu::always_inline]] inline void radix4_rows(Grid<V>& from, const std::size_t (&in)[4],
                                               Grid<V>& to, const std::size_t (&out)[4]) {
  for (std::size_t c = 0; c < Grid<V>::kRow; c++) {
    const V zero{};
    const V a2r = pair ? zero : from.re[in[2] + c], a2i = pair ? zero : from.im[in[2] + c];
    const V a3r = pair ? zero : from.re[in[3] + c], a3i = pair ? zero : from.im[in[3] + c];
    const V s0r = from.re[in[0] + c] + a2r, s0i = from.im[in[0] + c] + a2i;
    const V d0r = from.re[in[0] + c] - a2r, d0i = from.im[in[0] + c] - a2i;
    const V s1r = from.re[in[1] + c] + a3r, s1i = from.im[in[1] + c] + a3i;
    const V d1r = from.re[in[1] + c] - a3r, d1i = from.im[in[1] + c] - a3i;
    // d0 − i·d1 and d0 + i·d1; the inverse turns the other way.
    const V mr = d0r + d1i, mi = d0i - d1r;
    const V pr = d0r - d1i, pi = d0i + d1r;
    to.re[out[0] + c] = s0r + s1r;
    to.im[out[0] + c] = s0i + s1i;
    to.re[out[2] + c] = s0r - s1r;
    to.im[out[2] + c] = s0i - s1i;
    to.re[out[1] + c] = inverse ? pr : mr;
    to.im[out[1] + c] = inverse ? pi : mi;
    to.re[out[3] + c] = inverse ? mr : pr;
    to.im[out[3] + c] = inverse ? mi : pi;
  }
}

// One row (starting at vector `at`) times a constant.
template <class V>
[[gnu::always_inline]] inline void scale_row(Grid<V>& grid, std::size_t at, Complex w) {
  for (std::size_t c = at; c < at + Grid<V>::kRow; c++) {
    const V r = grid.re[c];
    const V i = grid.im[c];
    grid.re[c] = r * w.re - i * w.im;
    grid.im[c] = r * w.im + i * w.re;
  }
}

// A 16-point transform down every column of `in` (used as scratch) into `out`, its row steps
// inlined so that their row offsets become constants: with row
// r = 4p + q, 4-point transforms over p, the twiddles W16^(q·k), then 4-point transforms over q.
// With `upper_zero`, rows 8 to 15 are taken as zero and never read.
template <bool inverse, bool upper_zero, class V>
[[gnu::always_inline]] inline void columns(Grid<V>& in, Grid<V>& out, const Complex* twiddles) {
  constexpr std::size_t kRow = Grid<V>::kRow;
  for (std::size_t q = 0; q < 4; q++) {
    const std::size_t rows[4] = {kRow * q, kRow * (q + 4), kRow * (q + 8), kRow * (q + 12)};
    radix4_rows<inverse, upper_zero>(in, rows, in, rows);
    if (q == 0) continue;
    for (std::size_t k = 1; k < 4; k++) scale_row(in, rows[k], sixteenth<inverse>(twiddles, q * k));
  }
  for (std::size_t k = 0; k < 4; k++) {
    const std::size_t from[4] = {kRow * 4 * k, kRow * (4 * k + 1), kRow * (4 * k + 2),
                                 kRow * (4 * k + 3)};
    const std::size_t to[4] = {kRow * k, kRow * (k + 4), kRow * (k + 8), kRow * (k + 12)};
    radix4_rows<inverse, false>(in, from, out, to);
  }
}

// The 8 × 8 transpose of rows x[0..7].
[[gnu::always_inline]] inline void transpose(Wide (&x)[8]) {
  Wide t[8];
  for (std::size_t j = 0; j < 8; j += 2) {
    t[j] = __builtin_shufflevector(x[j], x[j + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[j + 1] = __builtin_shufflevector(x[j], x[j + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  Wide s[8];
  for (std::size_t j = 0; j < 8; j += 4) {
    s[j] = __builtin_shufflevector(t[j], t[j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    s[j + 1] = __builtin_shufflevector(t[j], t[j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    s[j + 2] = __builtin_shufflevector(t[j + 1], t[j + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    s[j + 3] = __builtin_shufflevector(t[j + 1], t[j + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (std::size_t j = 0; j < 4; j++) {
    x[j] = __builtin_shufflevector(s[j], s[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    x[j + 4] = __builtin_shufflevector(s[j], s[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

[[gnu::always_inline]] inline void transpose(Lanes (&x)[4]) {
  qel_binaural::transpose(x[0], x[1], x[2], x[3]);
}

// to[c][r] = from[r][c] · e^(∓2πi·c·r/256), by square blocks of a vector's width; w holds the
// twiddles' real plane then their imaginary plane, each in the layout of `to`.
template <bool inverse, class V>
[[gnu::always_inline]] inline void twiddle_transpose(const Grid<V>& from, Grid<V>& to,
                                                     const float* w) {
  constexpr std::size_t kWidth = Grid<V>::kWidth;
  constexpr std::size_t kRow = Grid<V>::kRow;
  for (std::size_t rb = 0; rb < kRow; rb++) {
    for (std::size_t cb = 0; cb < kRow; cb++) {
      V re[kWidth];
      V im[kWidth];
      for (std::size_t j = 0; j < kWidth; j++) {
        re[j] = from.re[kRow * (kWidth * rb + j) + cb];
        im[j] = from.im[kRow * (kWidth * rb + j) + cb];
      }
      transpose(re);
      transpose(im);
      for (std::size_t j = 0; j < kWidth; j++) {
        const std::size_t at = kRow * (kWidth * cb + j) + rb;
        V wr;
        V wi;
        load_lanes(w + kWidth * at, wr);
        load_lanes(w + kGrid + kWidth * at, wi);
        if (inverse) wi = -wi;
        to.re[at] = re[j] * wr - im[j] * wi;
        to.im[at] = re[j] * wi + im[j] * wr;
      }
    }
  }
}

// The grid's two column passes: `in` holds the input (and is overwritten), `out` receives the
// spectrum. With `upper_zero`, the input's rows 8 to 15 are taken as zero and never read.
template <bool inverse, bool upper_zero = false, class V>
[[gnu::always_inline]] inline void transform_grid(Grid<V>& in, Grid<V>& out,
                                                  const Complex* twiddles, const float* w) {
  columns<inverse, upper_zero>(in, out, twiddles);
  twiddle_transpose<inverse>(out, in, w);
  columns<inverse, false>(in, out, twiddles);
}

// Four (or eight) complex values as a vector of real parts and one of imaginary parts, and back.
[[gnu::always_inline]] inline void split(const Complex* from, Lanes& re, Lanes& im) {
  const Lanes low = load(from);
  const Lanes high = load(from + 2);
  re = __builtin_shufflevector(low, high, 0, 2, 4, 6);
  im = __builtin_shufflevector(low, high, 1, 3, 5, 7);
}

[[gnu::always_inline]] inline void join(Lanes re, Lanes im, Complex* to) {
  const Lanes low = __builtin_shufflevector(re, im, 0, 4, 1, 5);
  const Lanes high = __builtin_shufflevector(re, im, 2, 6, 3, 7);
  store(low, to);
  store(high, to + 2);
}

[[gnu::always_inline]] inline void split(const Complex* from, Wide& re, Wide& im) {
  Wide low;
  Wide high;
  load_lanes(&from->re, low);
  load_lanes(&from[4].re, high);
  re = __builtin_shufflevector(low, high, 0, 2, 4, 6, 8, 10, 12, 14);
  im = __builtin_shufflevector(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
}

[[gnu::always_inline]] inline void join(Wide re, Wide im, Complex* to) {
  const Wide low = __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11);
  const Wide high = __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15);
  std::memcpy(&to->re, &low, sizeof low);
  std::memcpy(&to[4].re, &high, sizeof high);
}

// The whole 256-point transform of data in place, every component times scale.
template <bool inverse, class V>
[[gnu::always_inline]] inline void transform_256_in(Complex* data, float scale,
                                                    const Complex* twiddles, const float* w) {
  constexpr std::size_t kWidth = Grid<V>::kWidth;
  Grid<V> in;
  Grid<V> out;
  for (std::size_t v = 0; v < kGrid / kWidth; v++) split(&data[kWidth * v], in.re[v], in.im[v]);
  transform_grid<inverse>(in, out, twiddles, w);
  for (std::size_t v = 0; v < kGrid / kWidth; v++) {
    join(out.re[v] * scale, out.im[v] * scale, &data[kWidth * v]);
  }
}

// The forward transform of re + i·im (im empty when absent) over 128 samples and 128 zeros:
// the block fills the grid's rows 0 to 7, and the zeros after it are never stored.
template <class V>
[[gnu::always_inline]] inline void block_256_in(std::span<const float> re,
                                                std::span<const float> im, Complex* out,
                                                const Complex* twiddles, const float* w) {
  constexpr std::size_t kWidth = Grid<V>::kWidth;
  Grid<V> in;
  Grid<V> spectrum;
  std::memcpy(in.re, re.data(), kGrid / 2 * sizeof(float));
  if (im.empty()) {
    std::fill(in.im, in.im + kGrid / 2 / kWidth, V{});
  } else {
    std::memcpy(in.im, im.data(), kGrid / 2 * sizeof(float));
  }
  transform_grid<false, true>(in, spectrum, twiddles, w);
  for (std::size_t v = 0; v < kGrid / kWidth; v++) {
    join(spectrum.re[v], spectrum.im[v], &out[kWidth * v]);
  }
}

template <bool inverse>
void transform_256_plain(Complex* data, float scale, const Complex* twiddles, const float* w) {
  transform_256_in<inverse, Lanes>(data, scale, twiddles, w);
}

template <bool inverse>
__attribute__((target("avx2"))) void transform_256_wide(Complex* data, float scale,
                                                        const Complex* twiddles, const float* w) {
  transform_256_in<inverse, Wide>(data, scale, twiddles, w);
}

void block_256_plain(std::span<const float> re, std::span<const float> im, Complex* out,
                     const Complex* twiddles, const float* w) {
  block_256_in<Lanes>(re, im, out, twiddles, w);
}

__attribute__((target("avx2"))) void block_256_wide(std::span<const float> re,
                                                    std::span<const float> im, Complex* out,
                                                    const Complex* twiddles, const float* w) {
  block_256_in<Wide>(re, im, out, twiddles, w);
}

// Asked once, on first use, so that a transform run while other files' statics are being made
// still finds the answer.
bool has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

thread_local VectorPath chosen_path = has_avx2() ? VectorPath::kAvx2 : VectorPath::kPlain;

}  // namespace

Fft::Fft(std::size_t size) : size_(size) {
  require(size >= 2 && std::has_single_bit(size), "FFT size must be a power of two");
  twiddles_.reserve(size / 2);
  for (std::size_t k = 0; k < size / 2; k++) {
    const double theta =
        -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
    twiddles_.push_back({static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta))});
  }
  const int bits = std::countr_zero(size);
  reversal_.resize(size);
  for (std::size_t j = 0; j < size; j++) {
    std::uint32_t reversed = 0;
    for (int b = 0; b < bits; b++) reversed |= ((j >> b) & 1u) << (bits - 1 - b);
    reversal_[j] = reversed;
  }
  if (size != kGrid) return;
  grid_twiddles_.resize(2 * kGrid);
  for (std::size_t c = 0; c < kSide; c++) {
    for (std::size_t r = 0; r < kSide; r++) {
      const double theta = -2.0 * std::numbers::pi * static_cast<double>(c * r) / kGrid;
      grid_twiddles_[c * kSide + r] = static_cast<float>(std::cos(theta));
      grid_twiddles_[kGrid + c * kSide + r] = static_cast<float>(std::sin(theta));
    }
  }
}

template <bool inverse>
void Fft::transform_256(std::span<Complex> data, float scale) const {
  if (chosen_path == VectorPath::kAvx2) {
    transform_256_wide<inverse>(data.data(), scale, twiddles_.data(), grid_twiddles_.data());
  } else {
    transform_256_plain<inverse>(data.data(), scale, twiddles_.data(), grid_twiddles_.data());
  }
}

void Fft::transform(std::span<Complex> data, bool inverse) const {
  require(data.size() == size_, "FFT data length equals the plan's size");
  if (size_ == kGrid) {
    inverse ? transform_256<true>(data, 1.0f) : transform_256<false>(data, 1.0f);
    return;
  }
  for (std::size_t j = 0; j < size_; j++) {
    if (j < reversal_[j]) std::swap(data[j], data[reversal_[j]]);
  }
  butterflies(data, inverse, 2);
}

void Fft::forward(std::span<Complex> data) const { transform(data, false); }

void Fft::inverse(std::span<Complex> data) const {
  const float scale = 1.0f / static_cast<float>(size_);
  if (size_ == kGrid) {
    require(data.size() == size_, "FFT data length equals the plan's size");
    transform_256<true>(data, scale);
    return;
  }
  transform(data, true);
  for (Complex& c : data) c = c * scale;
}

void Fft::butterflies(std::span<Complex> data, bool inverse, std::size_t first_span) const {
  require(data.size() == size_, "FFT data length equals the plan's size");
  if (inverse) {
    passes<true>(data.data(), first_span);
  } else {
    passes<false>(data.data(), first_span);
  }
}

// The butterfly passes with the direction fixed, so the inner loop holds no branch.
template <bool inverse>
void Fft::passes(Complex* data, std::size_t first_span) const {
  const Complex* twiddles = twiddles_.data();
  for (std::size_t span = first_span; span >= 2 && span <= size_; span *= 2) {
    const std::size_t stride = size_ / span;
    const std::size_t half = span / 2;
    for (std::size_t s = 0; s < size_; s += span) {
      Complex* low = data + s;
      Complex* high = low + half;
      for (std::size_t j = 0; j < half; j++) {
        const Complex w = inverse ? conj(twiddles[stride * j]) : twiddles[stride * j];
        const Complex t = w * high[j];
        const Complex a = low[j];
        high[j] = a - t;
        low[j] = a + t;
      }
    }
  }
}

void Fft::forward_block(std::span<const float> re, std::optional<std::span<const float>> im,
                        std::span<Complex> out) const {
  const std::size_t half = size_ / 2;
  require(re.size() >= half && (!im || im->size() >= half), "FFT block input holds size/2 samples");
  require(out.size() >= size_, "FFT block output holds size values");
  const auto x = [&](std::size_t k) { return Complex{re[k], im ? (*im)[k] : 0.0f}; };
  const std::span<Complex> data = out.first(size_);
  if (size_ == kGrid) {
    block_256(re.first(half), im ? im->first(half) : std::span<const float>(), data);
    return;
  }
  if (size_ < 4) {
    // Too short for the folded first two passes: the plain transform of the padded block.
    data[0] = x(0);
    data[1] = {};
    forward(data);
    return;
  }
  const std::size_t q = size_ / 4;
  const Complex w = twiddles_[q];
  for (std::size_t m = 0; m < size_; m += 4) {
    const std::uint32_t r = reversal_[m];
    const Complex a = x(r);
    const Complex b = x(r + q);
    const Complex wb = w * b;
    data[m] = a + b;
    data[m + 1] = a + wb;
    data[m + 2] = a - b;
    data[m + 3] = a - wb;
  }
  butterflies(data, false, 8);
}

void Fft::block_256(std::span<const float> re, std::span<const float> im,
                    std::span<Complex> out) const {
  if (chosen_path == VectorPath::kAvx2) {
    block_256_wide(re, im, out.data(), twiddles_.data(), grid_twiddles_.data());
  } else {
    block_256_plain(re, im, out.data(), twiddles_.data(), grid_twiddles_.data());
  }
}

bool vector_path_available(VectorPath path) { return path == VectorPath::kPlain || has_avx2(); }

void use_vector_path(VectorPath path) {
  chosen_path = vector_path_available(path) ? path : VectorPath::kPlain;
}

VectorPath vector_path() { return chosen_path; }

}  // namespace qel_binaural::fft
