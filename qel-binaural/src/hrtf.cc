// The built-in head-related set parsed into spectra and delays, each direction's filter
// interpolated, and the bass shelf fitted.
#include "qel_binaural/hrtf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "require.h"

namespace qel_binaural::hrtf {
namespace {

// Parses a container of two-channel impulse responses into per-direction spectra and delays, then
// blends them into a filter for a requested direction. Parsing validates the bytes, groups entries
// into rings by elevation, moves each response's onset to sample 2 and keeps the delays between
// the ears apart from the spectra. It then fits a bass shelf to the whole set and scales each
// entry's loudness with that shelf counted in, so the order of these two steps matters. Filtering
// picks two rings around the elevation and two points on each around the azimuth, mixes spectra
// and delays with the same weights, and puts the mixed delays back as phase.
constexpr std::size_t kTaps = 128;
constexpr std::size_t kKept = 92;  // taps kept from the onset on, the last eight faded out
constexpr std::size_t kSize = 256;
constexpr std::size_t kEntryBytes = 4 + kTaps * 4;
// In samples. Alignment moves a response later by at most 2, so 92 kept taps, 2 and 34 end at
// sample 128, half of kSize, apart from the ringing of fractional shifts.
constexpr float kMaxDelay = 34;
constexpr float kPi = std::numbers::pi_v<float>;

// The total order of floats: −0 before +0, NaNs at the ends.
bool total_less(float a, float b) {
  // A negative float's bits grow with its magnitude, so flipping all but the sign bit reverses
  // them: −0 becomes −1, just below the 0 of +0. The order stays valid for sorting even with NaNs.
  auto key = [](float v) {
    const auto bits = std::bit_cast<std::int32_t>(v);
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
  };
  return key(a) < key(b);
}

// Into 0 to 360.
float wrap_degrees(float degrees) {
  // fmod keeps the sign of its argument, so −30 stays −30 and becomes 330. A tiny negative input
  // can round to exactly 360.
  const float r = std::fmod(degrees, 360.0f);
  return r < 0 ? r + 360.0f : r;
}

// The unit step e^(i·radians), computed in double precision and rounded.
Complex turn(double radians) {
  return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

// Bins k of each spectrum times e^(2πi·k·shift/256), built by repeated multiplication; bin 128
// then 0. Several spectra go side by side, so that their chains of products overlap.
template <std::size_t N>
void shift_phases(const std::array<Spectrum*, N>& spectra, const std::array<float, N>& shifts) {
  std::array<Complex, N> steps;
  std::array<Complex, N> factors;
  for (std::size_t n = 0; n < N; n++) {
    // A positive shift moves the signal earlier and a negative one later. The angle is taken in
    // double because any error in the step grows as the products are repeated.
    steps[n] = turn(2.0 * std::numbers::pi * shifts[n] / kSize);
    factors[n] = {1, 0};
  }
  for (std::size_t k = 0; k < kBins; k++) {
    for (std::size_t n = 0; n < N; n++) {
      (*spectra[n])[k] = (*spectra[n])[k] * factors[n];
      factors[n] = factors[n] * steps[n];
    }
  }
  // The spectrum of a real signal has a real value in bin 128, which a fractional shift would
  // generally make complex.
  for (Spectrum* bins : spectra) (*bins)[kBins - 1] = {};
}

std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::expected<std::uint16_t, std::string> header(std::span<const std::uint8_t> bytes) {
  // The layout is the four magic bytes, a version, an entry count, then the entries. The size
  // tests come first in each condition, so u16 never reads past the end.
  const bool magic =
      bytes.size() >= 4 && bytes[0] == 'K' && bytes[1] == 'E' && bytes[2] == 'M' && bytes[3] == 'R';
  if (!magic || bytes.size() < 6 || u16(bytes, 4) != 1) {
    return std::unexpected("not a version 1 KEMR file");
  }
  if (bytes.size() < 8) return std::unexpected("truncated");
  const std::uint16_t count = u16(bytes, 6);
  // An exact match, so trailing bytes are refused too: two entries need 8 + 2 · 516 = 1040 bytes.
  // read_entries relies on this and checks no bounds itself.
  if (bytes.size() != 8 + kEntryBytes * count) return std::unexpected("wrong size");
  return count;
}

struct Raw {
  float elevation;
  float azimuth;
  // Indexed by channel, then tap, whereas the file interleaves the two channels tap by tap.
  std::array<std::array<float, kTaps>, 2> samples;
};

std::expected<std::vector<Raw>, std::string> read_entries(std::span<const std::uint8_t> bytes,
                                                          std::size_t count) {
  std::vector<Raw> out(count);
  for (std::size_t i = 0; i < count; i++) {
    const std::size_t at = 8 + i * kEntryBytes;
    // The cast restores the sign: 0xFFD8 reads as −40, the lowest elevation accepted.
    const auto elevation = static_cast<std::int16_t>(u16(bytes, at));
    const std::uint16_t azimuth = u16(bytes, at + 2);
    if (elevation < -40 || elevation > 90 || (azimuth & 0x8000) || azimuth > 180) {
      return std::unexpected("entry " + std::to_string(i) + ": direction out of range");
    }
    out[i].elevation = elevation;
    out[i].azimuth = azimuth;
    for (std::size_t k = 0; k < kTaps; k++) {
      for (std::size_t c = 0; c < 2; c++) {
        const auto v = static_cast<std::int16_t>(u16(bytes, at + 4 + k * 4 + c * 2));
        // Maps −32768 to −1 and 32767 to just under 1.
        out[i].samples[c][k] = v * (1.0f / 32768.0f);
      }
    }
  }
  return out;
}

// One ring per elevation group, in container order, each sorted by azimuth.
std::vector<Ring> rings_of(const std::vector<Raw>& raw) {
  std::vector<Ring> rings;
  for (std::size_t i = 0; i < raw.size(); i++) {
    // Only neighbours are grouped: elevations 0, 10, 0 give three rings, which parse then refuses
    // as out of order.
    if (rings.empty() || rings.back().elevation != raw[i].elevation) {
      rings.push_back({{}, raw[i].elevation});
    }
    const auto entry = static_cast<std::uint16_t>(i);
    const float azimuth = raw[i].azimuth;
    rings.back().points.push_back({azimuth, entry, false});
    // Each measured side also serves the other: azimuth 30 adds a mirrored point at 330 that
    // shares its entry, and filter swaps the channels. 0 and 180 are their own mirror images and
    // would only be duplicated.
    if (azimuth >= 1 && azimuth <= 179) rings.back().points.push_back({360 - azimuth, entry, true});
  }
  for (Ring& ring : rings) {
    // around searches the points by bisection, so they must be in ascending order.
    std::ranges::stable_sort(ring.points, total_less, &Point::azimuth);
  }
  return rings;
}

// The channel's response from two samples before its onset, faded out over its last eight
// taps, as a spectrum whose onset lies exactly on sample 2.
Spectrum aligned_spectrum(const fft::Fft& plan, std::span<const float> x, float at,
                          std::vector<Complex>& buffer) {
  // With an onset at 10.3, start is 8 and the onset sits at 2.3 in the buffer, so the final shift
  // is 0.3 earlier. With an onset at 0.5, start stops at 0 and the shift is −1.5, which is later.
  const auto start = static_cast<std::size_t>(std::max(std::floor(at) - 2.0f, 0.0f));
  // The buffer is reused between calls and holds the previous spectrum, and the samples after the
  // kept taps must be zero.
  std::ranges::fill(buffer, Complex{});
  for (std::size_t k = 0; k < kKept && start + k < kTaps; k++) {
    float y = x[start + k];
    // The factor falls from 1 at tap 84 to about 0.04 at tap 91, so the cut leaves no step.
    if (k >= kKept - 8) y *= 0.5f - 0.5f * std::cos(static_cast<float>(kKept - k) * kPi / 8);
    buffer[k].re = y;
  }
  plan.forward(buffer);
  Spectrum bins;
  std::copy_n(buffer.begin(), kBins, bins.begin());
  shift_phases<1>({&bins}, {at - static_cast<float>(start + 2)});
  return bins;
}

float power(Complex c) { return c.re * c.re + c.im * c.im; }

// How far bins 0, 1 and 2 fall short of bins 3 to 23, over the whole set.
std::array<float, 3> bass_ratios(const std::vector<Entry>& entries) {
  std::array<float, 24> rms{};
  for (std::size_t k = 0; k < rms.size(); k++) {
    float sum = 0;
    for (const Entry& e : entries) sum += power(e.spectra[0][k]) + power(e.spectra[1][k]);
    // Both channels of every entry count, hence twice the entries; parse returns before this for
    // an empty set, which would divide by zero.
    rms[k] = std::sqrt(sum / static_cast<float>(2 * entries.size()));
  }
  float mid = 0;
  for (std::size_t k = 3; k < rms.size(); k++) mid += rms[k];
  // Bins 3 to 23 are 21 bins. They lie 44100/256 ≈ 172 Hz apart, so this averages roughly 517 to
  // 3960 Hz. A ratio of 2 means the bin has half that level.
  mid /= 21;
  return {mid / rms[0], mid / rms[1], mid / rms[2]};
}

// The same weighted loudness after the shelf for every direction, the ears' balance kept.
void equalise(std::vector<Entry>& entries, const Biquad& shelf) {
  constexpr std::size_t kLast = 93;
  std::array<float, kLast + 1> weight{};
  float total = 0;
  // Bin 0 is left out because the weight divides by frequency; bin 93 lies near 16 kHz.
  for (std::size_t k = 1; k <= kLast; k++) {
    const float f = static_cast<float>(k) * 44100.0f / kSize;
    const float u = (f / 1500) * (f / 1500);
    const float w = (1 + 1.512f * u / (1 + u)) / f;
    // The shelf enters the weights but not total, so energy / total is each ear's mean power as
    // heard after the shelf. The spectra themselves never receive the shelf here.
    weight[k] = w * shelf.power_at(2 * kPi * static_cast<float>(k) / kSize);
    total += w;
  }
  for (Entry& e : entries) {
    std::array<float, 2> energy{};
    for (std::size_t c = 0; c < 2; c++) {
      for (std::size_t k = 1; k <= kLast; k++) energy[c] += weight[k] * power(e.spectra[c][k]);
    }
    // One gain for both ears keeps their level difference. The root turns a power ratio into an
    // amplitude: ear means adding up to 3.955078125, four times the target, give g = 0.5.
    const float g = std::sqrt(0.98876953125f / (energy[0] / total + energy[1] / total));
    for (Spectrum& s : e.spectra) {
      for (Complex& bin : s) bin = bin * g;
    }
  }
}

// The gain is a² at zero frequency, a at f0 and 1 at half the sample rate. Dividing by a0 makes
// the leading denominator coefficient 1, as power_at assumes.
Biquad low_shelf(float a, float f0) {
  const float w0 = 2 * kPi * f0 / 44100.0f;
  const float cosine = std::cos(w0);
  const float alpha = std::sin(w0) * 0.5f * std::sqrt(2.0f);
  const float root = 2 * std::sqrt(a) * alpha;
  const float a0 = (a + 1) + (a - 1) * cosine + root;
  return {.a1 = -2 * ((a - 1) + (a + 1) * cosine) / a0,
          .a2 = ((a + 1) + (a - 1) * cosine - root) / a0,
          .b0 = a * ((a + 1) - (a - 1) * cosine + root) / a0,
          .b1 = 2 * a * ((a - 1) - (a + 1) * cosine) / a0,
          .b2 = a * ((a + 1) - (a - 1) * cosine - root) / a0};
}

}  // namespace

// Evaluates the transfer function at z⁻¹ = e^(−i·omega), omega in radians per sample, and returns
// the squared magnitude; callers wanting amplitude take the root.
float Biquad::power_at(float omega) const {
  const Complex z1{std::cos(omega), -std::sin(omega)};
  const Complex z2 = z1 * z1;
  const Complex numerator = Complex{b0, 0} + z1 * b1 + z2 * b2;
  const Complex denominator = Complex{1, 0} + z1 * a1 + z2 * a2;
  return power(numerator) / power(denominator);
}

Biquad Biquad::fit_bass_shelf(float r0, float r1, float r2) {
  const float gain_db = 20 * std::log10(std::max(r0, 1.0f));
  // Equals the square root of r0, since the shelf's gain at zero frequency is a²: r0 = 4 gives
  // about 12 dB and a = 2. The floor of 1 above means the shelf never cuts. With the gain fixed,
  // only the corner frequency is searched.
  const float a = std::pow(10.0f, gain_db / 40);
  const float omega1 = 2 * kPi / kSize;
  const float omega2 = 4 * kPi / kSize;
  Biquad best;
  float best_error = 0;
  for (int f0 = 60; f0 <= 400; f0 += 2) {
    const Biquad candidate = low_shelf(a, static_cast<float>(f0));
    // Logarithms make a gain twice too large count the same as one half too small.
    const float e1 = std::log(std::sqrt(candidate.power_at(omega1)) / r1);
    const float e2 = std::log(std::sqrt(candidate.power_at(omega2)) / r2);
    const float error = e1 * e1 + e2 * e2;
    // The first candidate is taken unconditionally to seed the search; on a tie the lower corner
    // stays.
    if (f0 == 60 || total_less(error, best_error)) {
      best = candidate;
      best_error = error;
    }
  }
  return best;
}

float onset(std::span<const float> x) {
  float peak = 0;
  for (const float v : x) peak = std::max(peak, std::abs(v));
  const float threshold = 0.15f * peak;
  std::size_t k0 = 0;
  while (k0 < x.size() && !(std::abs(x[k0]) >= threshold)) k0++;
  // Covers empty input, silence (the threshold is 0, so sample 0 meets it) and a response that
  // starts above the threshold, where no earlier sample exists to interpolate from.
  if (k0 == 0 || k0 == x.size()) return 0;
  const float before = std::abs(x[k0 - 1]);
  const float rise = std::max(std::abs(x[k0]) - before, 0x1p-23f);
  // Interpolates the crossing between two samples: magnitudes 0, 0.1, 1 have threshold 0.15 and
  // give 1 + 0.05 / 0.9 ≈ 1.06.
  return static_cast<float>(k0 - 1) + (threshold - before) / rise;
}

std::expected<Hrtf, std::string> Hrtf::parse(std::span<const std::uint8_t> bytes) {
  const auto count = header(bytes);
  if (!count) return std::unexpected(count.error());
  const auto raw = read_entries(bytes, *count);
  if (!raw) return std::unexpected(raw.error());
  Hrtf set;
  set.rings = rings_of(*raw);
  for (std::size_t r = 1; r < set.rings.size(); r++) {
    // Strictly ascending, because filter divides by the difference between neighbouring
    // elevations.
    if (!(set.rings[r].elevation > set.rings[r - 1].elevation)) {
      return std::unexpected("elevations out of order");
    }
  }
  if (raw->empty()) return set;

  const fft::Fft plan(kSize);
  std::vector<Complex> buffer(kSize);
  set.entries.resize(raw->size());
  for (std::size_t i = 0; i < raw->size(); i++) {
    std::array<float, 2> at{};
    for (std::size_t c = 0; c < 2; c++) {
      at[c] = onset((*raw)[i].samples[c]);
      set.entries[i].spectra[c] = aligned_spectrum(plan, (*raw)[i].samples[c], at[c], buffer);
    }
    // Delays are kept relative to the earlier ear: onsets at 12.5 and 30 become 0 and 17.5.
    const float first = std::isnan(at[1]) ? at[0] : std::min(at[0], at[1]);
    for (std::size_t c = 0; c < 2; c++) {
      set.entries[i].delays[c] = std::min(at[c] - first, kMaxDelay);
    }
  }
  // Measured before equalise rescales the entries, which in turn needs the fitted shelf.
  const auto [r0, r1, r2] = bass_ratios(set.entries);
  set.shelf = Biquad::fit_bass_shelf(r0, r1, r2);
  equalise(set.entries, set.shelf);
  return set;
}

const Hrtf& Hrtf::kemar() {
  // Parsed once, on the first call, with concurrent callers waiting for it. The data is not the
  // caller's input, so a parse error ends the program instead of being returned.
  static const Hrtf KEMAR = [] {
    auto parsed = parse(kemar_container());
    if (!parsed) {
      std::fprintf(stderr, "qel-binaural: the KEMAR file is well formed: %s\n",
                   parsed.error().c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return KEMAR;
}

Around Hrtf::around(std::span<const Point> points, float azimuth) {
  require(!points.empty(), "an HRTF ring holds at least one point");
  if (points.size() == 1) return {points[0], points[0], 0};
  const auto n = static_cast<std::size_t>(
      std::ranges::upper_bound(points, azimuth, std::less<>{}, &Point::azimuth) - points.begin());
  // Outside the first and last points the bracket closes across 360: for points at 10 and 350,
  // azimuth 355 lies between 350 and 10, the span wraps to 20 and the weight is 5/20 = 0.25.
  const bool inside = n > 0 && n < points.size();
  const Point lower = inside ? points[n - 1] : points.back();
  const Point upper = inside ? points[n] : points.front();
  const float span = wrap_degrees(upper.azimuth - lower.azimuth);
  // Both ends at the same azimuth would otherwise divide by zero.
  if (!(span > 0)) return {lower, upper, 0};
  return {lower, upper, std::clamp(wrap_degrees(azimuth - lower.azimuth) / span, 0.0f, 1.0f)};
}

void Hrtf::filter(float azimuth, float elevation, Filter& out) const {
  // The second condition keeps the clamp's lower bound from exceeding its upper bound of 90.
  require(rings.size() >= 2 && rings.front().elevation <= 90,
          "an HRTF set to filter with has two rings, the lowest at or below 90");
  const float az = wrap_degrees(azimuth);
  const float el = std::clamp(elevation, rings.front().elevation, 90.0f);
  std::size_t n = 0;
  while (n < rings.size() && rings[n].elevation <= el) n++;
  // Keeps a ring on each side: with rings at 0, 10 and 20, elevation 14 gives upper = 2 and t =
  // 0.4, while 20 or more also gives upper = 2, with t = 1.
  const std::size_t upper = std::clamp<std::size_t>(n, 1, rings.size() - 1);
  const Ring& high = rings[upper];
  const Ring& low = rings[upper - 1];
  const float t = std::clamp((el - low.elevation) / (high.elevation - low.elevation), 0.0f, 1.0f);
  const Around l = around(low.points, az);
  const Around u = around(high.points, az);
  // Bilinear weights, which add up to 1, so the mixed delays also stay within kMaxDelay.
  const std::pair<Point, float> corners[] = {{l.lower, (1 - l.weight) * (1 - t)},
                                             {l.upper, l.weight * (1 - t)},
                                             {u.lower, (1 - u.weight) * t},
                                             {u.upper, u.weight * t}};
  out.left.fill({});
  out.right.fill({});
  float left_delay = 0;
  float right_delay = 0;
  for (const auto& [point, weight] : corners) {
    if (weight == 0) continue;
    const Entry& e = entries[point.entry];
    // A mirrored point takes its left ear from the entry's right channel and the reverse.
    const std::size_t left_channel = point.mirrored ? 1 : 0;
    const std::size_t right_channel = 1 - left_channel;
    for (std::size_t k = 0; k < kBins; k++) {
      out.left[k] = out.left[k] + e.spectra[left_channel][k] * weight;
      out.right[k] = out.right[k] + e.spectra[right_channel][k] * weight;
    }
    left_delay += e.delays[left_channel] * weight;
    right_delay += e.delays[right_channel] * weight;
  }
  // Only now are the delays applied, negated to move each ear later. The corners were mixed with
  // their onsets all on sample 2, so differing arrival times do not cancel parts of the spectrum.
  shift_phases<2>({&out.left, &out.right}, {-left_delay, -right_delay});
}

Angles angles(std::array<float, 3> direction) {
  const auto [x, y, z] = direction;
  constexpr float kDegrees = 57.29578f;
  // The first angle turns from +z towards +x and the second rises towards −y: (1, 0, 0) gives 90
  // and 0, (0, −1, 0) gives 0 and 90. Length does not matter, and the first angle may be negative,
  // which filter wraps.
  return {std::atan2(x, z) * kDegrees, std::atan2(-y, std::sqrt(x * x + z * z)) * kDegrees};
}

}  // namespace qel_binaural::hrtf
