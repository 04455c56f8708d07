#pragma once

// The head-related data set and its filters: the built-in KEMAR measurements (container "KEMR"
// version 1), parsed once into onset-aligned 256-point spectra with their interaural delays,
// and the left and right spectra of any direction by bilinear interpolation.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "qel_binaural/fft.h"

namespace qel_binaural::hrtf {

using fft::Complex;

// Bins 0 to 128 of a 256-point spectrum.
inline constexpr std::size_t kBins = 129;
using Spectrum = std::array<Complex, kBins>;

// H(z) = (b0 + b1·z^−1 + b2·z^−2) / (1 + a1·z^−1 + a2·z^−2); the identity by default.
struct Biquad {
  float a1 = 0;
  float a2 = 0;
  float b0 = 1;
  float b1 = 0;
  float b2 = 0;

  // The low shelf (slope 1) whose corner from 60 to 400 Hz in steps of 2 best brings bins 1
  // and 2 of the set up by r1 and r2, at a gain of r0 (never a cut).
  static Biquad fit_bass_shelf(float r0, float r1, float r2);
  // |H|² at the angular frequency omega (radians per sample).
  float power_at(float omega) const;
  bool operator==(const Biquad&) const = default;
};

struct BiquadState {
  float x1 = 0;
  float x2 = 0;
  float y1 = 0;
  float y2 = 0;

  // Inline: the renderer runs it for every output sample and ear.
  float step(const Biquad& q, float x) {
    const float y = q.b0 * x + q.b1 * x1 + q.b2 * x2 - q.a1 * y1 - q.a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct Entry {
  std::array<Spectrum, 2> spectra;  // channel 0, then channel 1, onset at sample 2
  std::array<float, 2> delays{};    // samples behind the earlier channel's onset
};

struct Point {
  float azimuth = 0;  // degrees, 0 to below 360
  std::uint16_t entry = 0;
  bool mirrored = false;  // the entry seen from the other side, its ears swapped
  bool operator==(const Point&) const = default;
};

struct Ring {
  std::vector<Point> points;  // by azimuth
  float elevation = 0;
};

// A left and a right ear spectrum, the interaural delay already in their phase.
struct Filter {
  Spectrum left{};
  Spectrum right{};
};

struct Around {
  Point lower;
  Point upper;
  float weight = 0;  // of the upper point
};

struct Hrtf {
  std::vector<Entry> entries;  // in container order
  std::vector<Ring> rings;     // by increasing elevation
  Biquad shelf;

  // The built-in set, parsed on first use; a parse failure is fatal.
  static const Hrtf& kemar();
  static std::expected<Hrtf, std::string> parse(std::span<const std::uint8_t> bytes);
  // The neighbours of an azimuth on a ring's sorted points, across 0/360.
  static Around around(std::span<const Point> points, float azimuth);
  // The spectra of a direction in degrees; allocates nothing.
  void filter(float azimuth, float elevation, Filter& out) const;
};

// Where a response starts: the fractional sample at which its magnitude first reaches 15% of
// its peak (0 when the first sample does).
float onset(std::span<const float> samples);

struct Angles {
  float azimuth = 0;
  float elevation = 0;
};

// A direction in the listener's frame (+x right, −y up, +z ahead) as azimuth and elevation.
Angles angles(std::array<float, 3> direction);

// The built-in container's bytes, converted at build time from the packaged measurement.
std::span<const std::uint8_t> kemar_container();

}  // namespace qel_binaural::hrtf
