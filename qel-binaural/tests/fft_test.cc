/*
 * Checks the transform against a direct evaluation of its definition, against exact small cases
 * and against itself through its inverse. Most tests run over the powers of two from 2 to 256 with
 * seeded random input, so a failure can be repeated. The block transform is compared with an
 * ordinary forward transform of the same samples padded with zeros. The last test switches the
 * global vector path and requires bit-identical results from both.
 */
#include "qel_binaural/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace qel_binaural::fft {
namespace {

using Spectrum = std::vector<std::complex<double>>;

// The transform by its definition, in double precision.
Spectrum direct_dft(const std::vector<Complex>& x) {
  // Takes n² steps and shares no tables with the plan, so a wrong twiddle or reversal cannot hide
  // in both results.
  const std::size_t n = x.size();
  Spectrum out(n);
  for (std::size_t k = 0; k < n; k++) {
    std::complex<double> sum = 0;
    for (std::size_t j = 0; j < n; j++) {
      // The product is reduced modulo n in integers, which keeps the angle below one turn and its
      // rounding error small.
      const double theta = -2.0 * std::numbers::pi * static_cast<double>((k * j) % n) / n;
      sum += std::complex<double>(x[j].re, x[j].im) * std::polar(1.0, theta);
    }
    out[k] = sum;
  }
  return out;
}

// The Euclidean length of the input. Rounding errors of a transform grow with it, so tolerances
// are given as a fraction of it.
double norm(const std::vector<Complex>& x) {
  double sum = 0;
  for (const Complex& c : x) sum += double(c.re) * c.re + double(c.im) * c.im;
  return std::sqrt(sum);
}

// The largest distance of any bin from the reference.
double largest_error(const std::vector<Complex>& got, const Spectrum& want) {
  double worst = 0;
  for (std::size_t k = 0; k < got.size(); k++) {
    worst = std::max(worst, std::abs(std::complex<double>(got[k].re, got[k].im) - want[k]));
  }
  return worst;
}

std::vector<Complex> random_vector(std::size_t n, std::mt19937& random) {
  std::uniform_real_distribution<float> value(-1, 1);
  std::vector<Complex> x(n);
  for (Complex& c : x) c = {value(random), value(random)};
  return x;
}

std::vector<std::size_t> sizes() {
  std::vector<std::size_t> out;
  for (std::size_t n = 2; n <= 256; n *= 2) out.push_back(n);
  return out;
}

TEST(Fft, APlanOfTwoHasOneTwiddleAndTheIdentityReversal) {
  const Fft plan(2);
  ASSERT_EQ(plan.twiddles().size(), 1u);
  EXPECT_EQ(plan.twiddles()[0], (Complex{1, 0}));
  EXPECT_EQ(std::vector(plan.reversal().begin(), plan.reversal().end()),
            (std::vector<std::uint32_t>{0, 1}));
  std::vector<Complex> x{{3, 1}, {5, -2}};
  plan.forward(x);
  // One butterfly: the sum (3 + 5, 1 - 2) and the difference (3 - 5, 1 + 2). The values are small
  // integers, so equality is exact.
  EXPECT_EQ(x, (std::vector<Complex>{{8, -1}, {-2, 3}}));
}

TEST(Fft, TablesOfA256PointPlan) {
  const Fft plan(256);
  EXPECT_EQ(plan.size(), 256u);
  ASSERT_EQ(plan.twiddles().size(), 128u);
  ASSERT_EQ(plan.reversal().size(), 256u);
  // Eight index bits are reversed: 1 is 00000001 and becomes 128, 3 becomes 11000000 or 192, and
  // 255 reads the same both ways.
  EXPECT_EQ(plan.reversal()[1], 128u);
  EXPECT_EQ(plan.reversal()[2], 64u);
  EXPECT_EQ(plan.reversal()[3], 192u);
  EXPECT_EQ(plan.reversal()[255], 255u);
  // Rounded from double precision: the quarter turn keeps the cosine's tiny residue.
  EXPECT_EQ(plan.twiddles()[64].re, static_cast<float>(std::cos(-std::numbers::pi / 2)));
  // Entry k is the turn by -2πk/256, so 64 is the quarter turn to -i and 32 the eighth turn, whose
  // real part is the square root of one half.
  EXPECT_EQ(plan.twiddles()[64].im, -1.0f);
  EXPECT_EQ(plan.twiddles()[32].re, static_cast<float>(std::sqrt(0.5)));
}

TEST(FftDeathTest, RefusesSizesThatAreNotPowersOfTwo) {
  // Size 1 is refused along with the others although it is a power of two, so 2 is the smallest
  // plan. 384 stands for sizes that are even but have an odd factor.
  for (const std::size_t size : {0u, 1u, 3u, 384u}) {
    EXPECT_DEATH(Fft{size}, "FFT size must be a power of two") << size;
  }
}

TEST(FftDeathTest, RefusesSlicesOfAnotherLength) {
  const Fft plan(8);
  std::vector<Complex> seven(7);
  std::vector<float> three(3);
  std::vector<float> four(4);
  std::vector<Complex> out(8);
  // Each call gets exactly one slice of the wrong length, so the message shows which check stopped
  // it. For a plan of 8 a block holds 4 samples and the output 8 values.
  EXPECT_DEATH(plan.forward(seven), "equals the plan's size");
  EXPECT_DEATH(plan.forward_block(three, std::nullopt, out), "holds size/2 samples");
  EXPECT_DEATH(plan.forward_block(four, std::span<const float>(three), out), "holds size/2");
  EXPECT_DEATH(plan.forward_block(four, std::nullopt, seven), "holds size values");
}

TEST(Fft, TransformsImpulses) {
  for (const std::size_t n : sizes()) {
    const Fft plan(n);
    std::vector<Complex> at0(n), at1(n);
    at0[0] = {1, 0};
    at1[1] = {1, 0};
    plan.forward(at0);
    plan.forward(at1);
    for (std::size_t k = 0; k < n; k++) {
      // An impulse at 0 meets only factors of 1 and sums with zeros, so every bin is exactly 1.
      // The impulse at 1 returns the turning factors themselves and would reveal a wrong sign or
      // bin order.
      EXPECT_EQ(at0[k], (Complex{1, 0})) << n << " bin " << k;
      const double theta = -2.0 * std::numbers::pi * k / n;
      EXPECT_NEAR(at1[k].re, std::cos(theta), 1e-6) << n << " bin " << k;
      EXPECT_NEAR(at1[k].im, std::sin(theta), 1e-6) << n << " bin " << k;
    }
  }
}

TEST(Fft, ForwardMatchesTheDirectTransformOnRandomVectors) {
  std::mt19937 random(58102);
  for (const std::size_t n : sizes()) {
    for (int trial = 0; trial < 4; trial++) {
      const std::vector<Complex> x = random_vector(n, random);
      std::vector<Complex> got = x;
      Fft(n).forward(got);
      // The bound is relative to the input's length, so it serves 2 points as well as 256.
      EXPECT_LE(largest_error(got, direct_dft(x)), 1e-5 * norm(x)) << n;
    }
  }
}

TEST(Fft, InverseUndoesForwardAndTheUnscaledInverseMultipliesBySize) {
  std::mt19937 random(7);
  for (const std::size_t n : sizes()) {
    const Fft plan(n);
    const std::vector<Complex> x = random_vector(n, random);
    std::vector<Complex> back = x;
    plan.forward(back);
    std::vector<Complex> unscaled = back;
    plan.inverse(back);
    // The flag selects the inverse direction without the division by n. The result is n times the
    // input, so its tolerance is scaled by n too.
    plan.transform(unscaled, true);
    for (std::size_t k = 0; k < n; k++) {
      EXPECT_NEAR(back[k].re, x[k].re, 1e-6) << n;
      EXPECT_NEAR(back[k].im, x[k].im, 1e-6) << n;
      EXPECT_NEAR(unscaled[k].re, x[k].re * n, 1e-6 * n) << n;
      EXPECT_NEAR(unscaled[k].im, x[k].im * n, 1e-6 * n) << n;
    }
  }
}

TEST(Fft, ButterfliesPastTheSizeLeaveTheDataAlone) {
  const Fft plan(8);
  std::mt19937 random(3);
  const std::vector<Complex> x = random_vector(8, random);
  std::vector<Complex> data = x;
  // A first butterfly span of 16 is already larger than the 8 points, so no stage is left to run.
  plan.butterflies(data, false, 16);
  EXPECT_EQ(data, x);
}

// forward of re + i·im (im 0 when absent) over the first half, zeros after it.
std::vector<Complex> padded_forward(const Fft& plan, const std::vector<float>& re,
                                    const std::vector<float>* im) {
  // The vector starts as zeros and only its first half is filled, which is the padding. A missing
  // second block counts as an imaginary part of 0.
  std::vector<Complex> x(plan.size());
  for (std::size_t k = 0; k < plan.size() / 2; k++) x[k] = {re[k], im ? (*im)[k] : 0.0f};
  plan.forward(x);
  return x;
}

TEST(Fft, ForwardBlockEqualsForwardOfTheZeroPaddedBlock) {
  std::mt19937 random(128);
  std::uniform_real_distribution<float> value(-1, 1);
  for (const std::size_t n : sizes()) {
    const Fft plan(n);
    // Samples past the first half must not count.
    std::vector<float> re(n), im(n);
    for (float& v : re) v = value(random);
    for (float& v : im) v = value(random);
    // Prefilling with 9 makes a bin that is never written, or is added to instead of set, show up
    // in the comparison.
    std::vector<Complex> got(n, Complex{9, 9});
    plan.forward_block(re, std::nullopt, got);
    const std::vector<Complex> want = padded_forward(plan, re, nullptr);
    std::vector<Complex> both(n, Complex{9, 9});
    plan.forward_block(re, std::span<const float>(im), both);
    const std::vector<Complex> want_both = padded_forward(plan, re, &im);
    for (std::size_t k = 0; k < n; k++) {
      EXPECT_NEAR(got[k].re, want[k].re, 1e-5) << n << " bin " << k;
      EXPECT_NEAR(got[k].im, want[k].im, 1e-5) << n << " bin " << k;
      EXPECT_NEAR(both[k].re, want_both[k].re, 1e-5) << n << " bin " << k;
      EXPECT_NEAR(both[k].im, want_both[k].im, 1e-5) << n << " bin " << k;
    }
  }
}

TEST(Fft, ForwardBlockReadsOnlyTheFirstHalf) {
  const Fft plan(256);
  std::vector<float> short_block(128, 0.25f);
  std::vector<float> long_block(256, 0.25f);
  // The samples past the first half are huge, so reading even one of them would change the bins
  // far beyond rounding. That allows exact equality below.
  for (std::size_t k = 128; k < 256; k++) long_block[k] = 1000.0f + k;
  std::vector<Complex> a(256), b(256);
  plan.forward_block(short_block, std::span<const float>(short_block), a);
  plan.forward_block(long_block, std::span<const float>(long_block), b);
  EXPECT_EQ(a, b);
}

// The 256-point kernel's transforms of one random input on the given path: forward, inverse, and
// the block transform of one and of two blocks.
std::vector<std::vector<Complex>> kernel_results(VectorPath path, unsigned seed) {
  // The path is global, so the previous one is restored before returning. Both calls for a seed
  // draw the same numbers in the same order, so the inputs agree bit for bit.
  const VectorPath before = vector_path();
  use_vector_path(path);
  std::mt19937 random(seed);
  const Fft plan(256);
  std::vector<Complex> forward = random_vector(256, random);
  std::vector<Complex> inverse = random_vector(256, random);
  plan.forward(forward);
  plan.inverse(inverse);
  std::vector<float> re(128), im(128);
  std::uniform_real_distribution<float> value(-1, 1);
  for (float& v : re) v = value(random);
  for (float& v : im) v = value(random);
  std::vector<Complex> one(256), two(256);
  plan.forward_block(re, std::nullopt, one);
  plan.forward_block(re, std::span<const float>(im), two);
  use_vector_path(before);
  return {forward, inverse, one, two};
}

TEST(Fft, TheAvx2PathGivesThePlainPathsBits) {
  if (!vector_path_available(VectorPath::kAvx2)) GTEST_SKIP() << "no AVX2 here";
  for (const unsigned seed : {1u, 77u, 4096u, 123457u}) {
    // Vectors are compared with exact equality and no tolerance: the two paths must round alike at
    // every step, not merely come close.
    EXPECT_EQ(kernel_results(VectorPath::kAvx2, seed), kernel_results(VectorPath::kPlain, seed))
        << "seed " << seed;
  }
}

}  // namespace
}  // namespace qel_binaural::fft
