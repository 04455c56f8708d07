#include "qel_binaural/fft.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "require.h"

namespace qel_binaural::fft {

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
}

void Fft::transform(std::span<Complex> data, bool inverse) const {
  require(data.size() == size_, "FFT data length equals the plan's size");
  for (std::size_t j = 0; j < size_; j++) {
    if (j < reversal_[j]) std::swap(data[j], data[reversal_[j]]);
  }
  butterflies(data, inverse, 2);
}

void Fft::forward(std::span<Complex> data) const { transform(data, false); }

void Fft::inverse(std::span<Complex> data) const {
  transform(data, true);
  const float scale = 1.0f / static_cast<float>(size_);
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

}  // namespace qel_binaural::fft
