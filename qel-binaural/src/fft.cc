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
constexpr std::size_t kRow = kSide / 4;  // vectors per row

struct Grid {
  Lanes re[kGrid / 4];  // row r is re[kRow·r] to re[kRow·r + 3]
  Lanes im[kGrid / 4];
};

// e^(∓2πi·m/16) from the plan's own twiddles (e^(−2πi·k/256), k below 128).
template <bool inverse>
Complex sixteenth(const Complex* twiddles, std::size_t m) {
  const Complex w = m < 8 ? twiddles[16 * m] : twiddles[16 * (m - 8)] * -1.0f;
  return inverse ? conj(w) : w;
}

// Rows in[0..3] (p = 0 to 3) become their 4-point transform in out[0..3], row k holding
// Σ in_p·W4^(p·k); in and out may be the same rows. With `pair`, rows in[2] and in[3] are taken
// as zero and never read.
template <bool inverse, bool pair>
[[gnu::always_inline]] inline void radix4_rows(Grid& from, const std::size_t (&in)[4], Grid& to,
                                               const std::size_t (&out)[4]) {
  for (std::size_t c = 0; c < kRow; c++) {
    const Lanes zero{};
    const Lanes a2r = pair ? zero : from.re[in[2] + c], a2i = pair ? zero : from.im[in[2] + c];
    const Lanes a3r = pair ? zero : from.re[in[3] + c], a3i = pair ? zero : from.im[in[3] + c];
    const Lanes s0r = from.re[in[0] + c] + a2r, s0i = from.im[in[0] + c] + a2i;
    const Lanes d0r = from.re[in[0] + c] - a2r, d0i = from.im[in[0] + c] - a2i;
    const Lanes s1r = from.re[in[1] + c] + a3r, s1i = from.im[in[1] + c] + a3i;
    const Lanes d1r = from.re[in[1] + c] - a3r, d1i = from.im[in[1] + c] - a3i;
    // d0 − i·d1 and d0 + i·d1; the inverse turns the other way.
    const Lanes mr = d0r + d1i, mi = d0i - d1r;
    const Lanes pr = d0r - d1i, pi = d0i + d1r;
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
[[gnu::always_inline]] inline void scale_row(Grid& grid, std::size_t at, Complex w) {
  for (std::size_t c = at; c < at + kRow; c++) {
    const Lanes r = grid.re[c];
    const Lanes i = grid.im[c];
    grid.re[c] = r * w.re - i * w.im;
    grid.im[c] = r * w.im + i * w.re;
  }
}

// A 16-point transform down every column of `in` (used as scratch) into `out`, its row steps
// inlined so that their row offsets become constants: with row
// r = 4p + q, 4-point transforms over p, the twiddles W16^(q·k), then 4-point transforms over q.
// With `upper_zero`, rows 8 to 15 are taken as zero and never read.
template <bool inverse, bool upper_zero = false>
void columns(Grid& in, Grid& out, const Complex* twiddles) {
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

// to[c][r] = from[r][c] · e^(∓2πi·c·r/256), by 4 × 4 blocks; w holds the twiddles' real plane
// then their imaginary plane, each in the layout of `to`.
template <bool inverse>
void twiddle_transpose(const Grid& from, Grid& to, const float* w) {
  for (std::size_t rb = 0; rb < kRow; rb++) {
    for (std::size_t cb = 0; cb < kRow; cb++) {
      Lanes re[4];
      Lanes im[4];
      for (std::size_t j = 0; j < 4; j++) {
        re[j] = from.re[kRow * (4 * rb + j) + cb];
        im[j] = from.im[kRow * (4 * rb + j) + cb];
      }
      transpose(re[0], re[1], re[2], re[3]);
      transpose(im[0], im[1], im[2], im[3]);
      for (std::size_t j = 0; j < 4; j++) {
        const std::size_t at = kRow * (4 * cb + j) + rb;
        const Lanes wr = load(w + 4 * at);
        const Lanes wi = inverse ? -load(w + kGrid + 4 * at) : load(w + kGrid + 4 * at);
        to.re[at] = re[j] * wr - im[j] * wi;
        to.im[at] = re[j] * wi + im[j] * wr;
      }
    }
  }
}

// The grid's two column passes: `in` holds the input (and is overwritten), `out` receives the
// spectrum. With `upper_zero`, the input's rows 8 to 15 are taken as zero and never read.
template <bool inverse, bool upper_zero = false>
void transform_grid(Grid& in, Grid& out, const Complex* twiddles, const float* w) {
  columns<inverse, upper_zero>(in, out, twiddles);
  twiddle_transpose<inverse>(out, in, w);
  columns<inverse>(in, out, twiddles);
}

// Four complex values as a vector of real parts and one of imaginary parts, and back.
void split(const Complex* from, Lanes& re, Lanes& im) {
  const Lanes low = load(from);
  const Lanes high = load(from + 2);
  re = __builtin_shufflevector(low, high, 0, 2, 4, 6);
  im = __builtin_shufflevector(low, high, 1, 3, 5, 7);
}

void join(Lanes re, Lanes im, Complex* to) {
  const Lanes low = __builtin_shufflevector(re, im, 0, 4, 1, 5);
  const Lanes high = __builtin_shufflevector(re, im, 2, 6, 3, 7);
  store(low, to);
  store(high, to + 2);
}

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
  Grid in;
  Grid out;
  for (std::size_t v = 0; v < kGrid / 4; v++) split(&data[4 * v], in.re[v], in.im[v]);
  transform_grid<inverse>(in, out, twiddles_.data(), grid_twiddles_.data());
  for (std::size_t v = 0; v < kGrid / 4; v++) {
    join(out.re[v] * scale, out.im[v] * scale, &data[4 * v]);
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

// The block fills the grid's rows 0 to 7; the zeros after it are never stored.
void Fft::block_256(std::span<const float> re, std::span<const float> im,
                    std::span<Complex> out) const {
  Grid in;
  Grid spectrum;
  std::memcpy(in.re, re.data(), kGrid / 2 * sizeof(float));
  if (im.empty()) {
    std::fill(in.im, in.im + kGrid / 8, Lanes{});
  } else {
    std::memcpy(in.im, im.data(), kGrid / 2 * sizeof(float));
  }
  transform_grid<false, true>(in, spectrum, twiddles_.data(), grid_twiddles_.data());
  for (std::size_t v = 0; v < kGrid / 4; v++) join(spectrum.re[v], spectrum.im[v], &out[4 * v]);
}

}  // namespace qel_binaural::fft
