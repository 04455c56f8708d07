#pragma once

// A small complex FFT in single precision: a plan built once per size, transforms done in place
// without allocating. The head-related data set and the renderer both use size 256, which has a
// kernel of its own (a 16 × 16 grid of radix-4 transforms); other sizes go radix-2.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qel_binaural::fft {

struct Complex {
  float re = 0;
  float im = 0;
  bool operator==(const Complex&) const = default;
};

inline Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
inline Complex operator*(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Complex operator*(Complex a, float s) { return {a.re * s, a.im * s}; }
inline Complex conj(Complex a) { return {a.re, -a.im}; }

// The 256-point kernel and the renderer's block-end sums run on AVX2 where the processor has it,
// else on the baseline's SSE2; both give the same bits. Per thread; a path the processor lacks
// leaves the plain one.
enum class VectorPath { kPlain, kAvx2 };
bool vector_path_available(VectorPath path);
void use_vector_path(VectorPath path);
VectorPath vector_path();

class Fft {
 public:
  // A size below 2 or not a power of two is fatal: "FFT size must be a power of two".
  explicit Fft(std::size_t size);

  // Bit-reversal permutation, then the butterflies from span 2; unscaled both ways. A slice of
  // another length than the plan's is fatal.
  void transform(std::span<Complex> data, bool inverse) const;
  // X[k] = sum of x[n]·e^(−2πi·kn/size).
  void forward(std::span<Complex> data) const;
  // The unscaled inverse, then every component times 1/size.
  void inverse(std::span<Complex> data) const;
  // The butterfly passes alone, from first_span on (2 for a whole transform).
  void butterflies(std::span<Complex> data, bool inverse, std::size_t first_span) const;
  // The forward transform of re + i·im (im 0 when absent) over the first size/2 samples,
  // followed by size/2 zeros; the permutation and the first two passes are folded into one
  // step. Inputs shorter than size/2 or an output shorter than size are fatal.
  void forward_block(std::span<const float> re, std::optional<std::span<const float>> im,
                     std::span<Complex> out) const;

  std::size_t size() const { return size_; }
  // Entry k is e^(−2πi·k/size), computed in double precision and rounded to f32.
  std::span<const Complex> twiddles() const { return twiddles_; }
  // Entry j is j with its log2(size) low bits reversed.
  std::span<const std::uint32_t> reversal() const { return reversal_; }

 private:
  template <bool inverse>
  void passes(Complex* data, std::size_t first_span) const;
  // The 256-point kernel, every component of the result times scale.
  template <bool inverse>
  void transform_256(std::span<Complex> data, float scale) const;
  // forward_block's 256-point form; im is empty when absent.
  void block_256(std::span<const float> re, std::span<const float> im,
                 std::span<Complex> out) const;

  std::vector<Complex> twiddles_;
  // The 256-point kernel's twiddles between its two sets of 16-point transforms: entry 16·c + r
  // is the real part of e^(−2πi·c·r/256), entry 256 + 16·c + r its imaginary part. Empty for
  // other sizes.
  std::vector<float> grid_twiddles_;
  std::vector<std::uint32_t> reversal_;
  std::size_t size_ = 0;
};

}  // namespace qel_binaural::fft
