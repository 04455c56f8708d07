/*
 * Checks the path from a binary container of measured ear responses to the filter for a direction.
 * Small containers are written byte by byte and parsed to test refusals, mirroring, onsets,
 * windowing, the delay cap and the loudness and shelf fits. The built-in set is read both raw and
 * parsed, so the parsed entries can be checked against the bytes they came from. Filter tests
 * rebuild the expected spectra in double precision from entries and delays, with the delay applied
 * as a phase turn after blending.
 */
#include "qel_binaural/hrtf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <set>

namespace qel_binaural::hrtf {
namespace {

// A container entry as the tests write it.
struct Measured {
  // The ear is the first index of the samples, 0 for left and 1 for right. In the container the
  // two ears alternate sample by sample.
  std::int16_t elevation = 0;
  std::uint16_t azimuth = 0;
  std::array<std::array<std::int16_t, 128>, 2> samples{};
};

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  // Low byte first: 368 is 0x0170 and is written as 70 01. Negative elevations pass through as
  // their two's complement bits.
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::uint8_t> container(const std::vector<Measured>& entries) {
  // Eight header bytes: four letters, the version 1 in two bytes and the entry count in two. Each
  // entry follows with 4 bytes of direction and 128 pairs of samples, 516 bytes in all.
  std::vector<std::uint8_t> out{'K', 'E', 'M', 'R', 1, 0};
  put16(out, static_cast<std::uint16_t>(entries.size()));
  for (const Measured& e : entries) {
    put16(out, static_cast<std::uint16_t>(e.elevation));
    put16(out, e.azimuth);
    for (std::size_t k = 0; k < 128; k++) {
      put16(out, static_cast<std::uint16_t>(e.samples[0][k]));
      put16(out, static_cast<std::uint16_t>(e.samples[1][k]));
    }
  }
  return out;
}

// A short click on both ears.
Measured click(std::int16_t elevation, std::uint16_t azimuth) {
  // Both ears are alike, so neither lags the other. Tests use it where only the direction matters.
  Measured m{elevation, azimuth};
  for (auto& ear : m.samples) {
    ear[10] = 8000;
    ear[11] = -4000;
  }
  return m;
}

Measured read_entry(std::span<const std::uint8_t> bytes, std::size_t i) {
  // The inverse of the writer above: entry 1 starts at byte 524, its left samples at offset 4 and
  // its right ones at offset 6, each 4 bytes apart.
  const std::size_t at = 8 + i * 516;
  const auto get = [&](std::size_t p) {
    return static_cast<std::int16_t>(bytes[p] | bytes[p + 1] << 8);
  };
  Measured m{get(at), static_cast<std::uint16_t>(get(at + 2))};
  for (std::size_t k = 0; k < 128; k++) {
    m.samples[0][k] = get(at + 4 + k * 4);
    m.samples[1][k] = get(at + 6 + k * 4);
  }
  return m;
}

std::vector<float> channel(const Measured& m, std::size_t c) {
  std::vector<float> out;
  for (const std::int16_t v : m.samples[c]) out.push_back(v / 32768.0f);
  return out;
}

std::size_t built_in_index(std::int16_t elevation, std::uint16_t azimuth) {
  const auto bytes = kemar_container();
  for (std::size_t i = 0; i < 368; i++) {
    const Measured m = read_entry(bytes, i);
    if (m.elevation == elevation && m.azimuth == azimuth) return i;
  }
  // Records a failure but still returns an index, so the calling test goes on with entry 0 and
  // reports its other mismatches as well.
  ADD_FAILURE() << "no built-in entry at " << elevation << ", " << azimuth;
  return 0;
}

// The azimuths of the built-in set, group by group.
std::map<int, std::set<int>> part_groups() {
  std::map<int, std::set<int>> out;
  // The last azimuth is included when the step reaches it. At elevation 50 a step of 8 ends at
  // 176, so that group has no point at 180.
  const auto steps = [&](int elevation, int last, int step) {
    for (int a = 0; a <= last; a += step) out[elevation].insert(a);
  };
  for (const int e : {-40, 40}) {
    // Steps of 360/56 degrees rounded to whole ones: k = 1 gives 6, k = 2 gives 13 and k = 28
    // gives 180.
    for (int k = 0; k <= 28; k++) out[e].insert(static_cast<int>(std::lround(k * 360.0 / 56)));
  }
  steps(-30, 180, 6);
  for (const int e : {-20, -10, 0, 10, 20}) steps(e, 180, 5);
  steps(30, 180, 6);
  steps(50, 176, 8);
  steps(60, 180, 10);
  steps(70, 180, 15);
  steps(80, 180, 30);
  steps(90, 0, 1);
  return out;
}

TEST(BuiltIn, HoldsThePartsGroupsInIncreasingElevation) {
  const auto bytes = kemar_container();
  // 8 header bytes and 368 entries of 516 bytes make 189,896.
  ASSERT_EQ(bytes.size(), 189896u);
  ASSERT_EQ(bytes[6] | bytes[7] << 8, 368);
  std::vector<int> order;
  std::map<int, std::set<int>> groups;
  std::map<int, int> counts;
  for (std::size_t i = 0; i < 368; i++) {
    const Measured m = read_entry(bytes, i);
    // An elevation is noted each time it differs from the one before. A group split in two would
    // therefore appear twice and fail the order check.
    if (order.empty() || order.back() != m.elevation) order.push_back(m.elevation);
    groups[m.elevation].insert(m.azimuth);
    // Counted apart from the sets, because a set would swallow a measurement that appears twice.
    counts[m.elevation]++;
  }
  EXPECT_EQ(order, (std::vector<int>{-40, -30, -20, -10, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
  EXPECT_EQ(groups, part_groups());
  EXPECT_EQ(counts[-40], 29);
  EXPECT_EQ(counts[50], 23);
  EXPECT_EQ(counts[90], 1);
}

TEST(BuiltIn, OnsetsAndLoudnessPutTheRightEarFirstAtNinety) {
  const auto bytes = kemar_container();
  const Measured ahead = read_entry(bytes, built_in_index(0, 0));
  const Measured right = read_entry(bytes, built_in_index(0, 90));
  EXPECT_NEAR(onset(channel(ahead, 0)), 12.5, 0.5);
  EXPECT_NEAR(onset(channel(ahead, 1)), 12.5, 0.5);
  // For a source at the right the left ear hears it about 30.4 samples later, 33.7 less 3.3. The
  // parsed delay of that entry must come to the same value.
  EXPECT_NEAR(onset(channel(right, 0)), 33.7, 0.5);
  EXPECT_NEAR(onset(channel(right, 1)), 3.3, 0.5);
  const auto energy = [](const std::vector<float>& x) {
    double sum = 0;
    for (const float v : x) sum += double(v) * v;
    return sum;
  };
  EXPECT_GT(energy(channel(right, 1)), energy(channel(right, 0)));
}

TEST(BuiltIn, ParsesIntoThePartsRingsWithDelaysUnderTheCap) {
  const Hrtf& set = Hrtf::kemar();
  // Two calls return the same object, so the set is parsed once and references to it can be kept.
  EXPECT_EQ(&set, &Hrtf::kemar());
  ASSERT_EQ(set.entries.size(), 368u);
  std::vector<std::size_t> sizes;
  for (const Ring& ring : set.rings) sizes.push_back(ring.points.size());
  // Mirroring doubles a group except for its points at 0 and 180: 37 measurements make 72 points,
  // and 29 make 56. The group at elevation 50 has 0 but not 180, so 23 make 45. The single point
  // at the top stays alone.
  EXPECT_EQ(sizes,
            (std::vector<std::size_t>{56, 60, 72, 72, 72, 72, 72, 60, 56, 45, 36, 24, 12, 1}));
  EXPECT_EQ(set.rings.front().elevation, -40);
  EXPECT_EQ(set.rings.back().elevation, 90);
  for (const Entry& e : set.entries) {
    // Delays are relative to the ear that hears the sound first, so at least one of the two is 0.
    EXPECT_TRUE(e.delays[0] == 0 || e.delays[1] == 0);
    EXPECT_LT(std::max(e.delays[0], e.delays[1]), 34.0f);
    EXPECT_EQ(e.spectra[0][128], (Complex{}));
    EXPECT_EQ(e.spectra[1][128], (Complex{}));
  }
  const Entry& ahead = set.entries[built_in_index(0, 0)];
  const Entry& right = set.entries[built_in_index(0, 90)];
  EXPECT_NEAR(ahead.delays[0], 0, 0.5);
  EXPECT_NEAR(ahead.delays[1], 0, 0.5);
  EXPECT_NEAR(right.delays[0], 30.4, 0.5);
  EXPECT_EQ(right.delays[1], 0);
  // The short responses lack bass: the fitted shelf lifts it.
  EXPECT_GT(set.shelf.power_at(0), 1.0f);
}

TEST(BuiltIn, EveryDirectionHasTheSameWeightedLoudnessAfterTheShelf) {
  const Hrtf& set = Hrtf::kemar();
  std::vector<double> weight(94);
  double total = 0;
  for (std::size_t k = 1; k <= 93; k++) {
    // Bin k lies at k times about 172.3 Hz, so bins 1 to 93 reach just over 16 kHz. Bin 0 is left
    // out, which also avoids dividing by a frequency of 0.
    const double f = k * 44100.0 / 256;
    const double u = (f / 1500) * (f / 1500);
    weight[k] = (1 + 1.512 * u / (1 + u)) / f;
    total += weight[k];
  }
  for (const Entry& e : set.entries) {
    double loudness = 0;
    for (std::size_t k = 1; k <= 93; k++) {
      // The shelf is applied to every source later on, so its power gain belongs in the sum. An
      // entry levelled without it would miss the target.
      const double shelf = set.shelf.power_at(float(2 * std::numbers::pi * k / 256));
      for (const Spectrum& s : e.spectra) {
        loudness += weight[k] * shelf * (double(s[k].re) * s[k].re + double(s[k].im) * s[k].im);
      }
    }
    // Both ears count together in the loudness, so one ear may be much louder than the other as
    // long as the sum is right.
    EXPECT_NEAR(loudness / total, 0.98876953125, 1e-4);
  }
}

TEST(Parse, RefusesBrokenContainersWithTheFirstFault) {
  // Works on a copy of the bytes, so each case breaks exactly one thing in an otherwise good
  // container.
  const auto with = [](std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t v) {
    bytes[at] = v;
    return bytes;
  };
  const std::vector<std::uint8_t> empty = container({});
  const std::vector<std::uint8_t> one = container({click(0, 0)});
  std::vector<std::uint8_t> longer = empty;
  longer.push_back(0);
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* want;
  };
  // The cases follow the order of the checks. Fewer than 6 bytes or a wrong header is no file of
  // this kind, 6 or 7 bytes lack the count, and from 8 on the length must match the count exactly.
  // Too long is refused just as too short is.
  const Case cases[] = {
      {{}, "not a version 1 KEMR file"},
      {{'K', 'E', 'M'}, "not a version 1 KEMR file"},
      {{'K', 'E', 'M', 'R', 1}, "not a version 1 KEMR file"},
      {with(empty, 3, 'X'), "not a version 1 KEMR file"},
      {with(empty, 4, 2), "not a version 1 KEMR file"},
      {with(empty, 5, 1), "not a version 1 KEMR file"},
      {{'K', 'E', 'M', 'R', 1, 0}, "truncated"},
      {{'K', 'E', 'M', 'R', 1, 0, 0}, "truncated"},
      {with(one, 6, 2), "wrong size"},
      {with(one, 6, 0), "wrong size"},
      {longer, "wrong size"},
      {std::vector<std::uint8_t>(one.begin(), one.end() - 1), "wrong size"},
  };
  for (const Case& c : cases) {
    const auto got = Hrtf::parse(c.bytes);
    ASSERT_FALSE(got.has_value()) << c.want << " of " << c.bytes.size() << " bytes";
    EXPECT_EQ(got.error(), c.want) << c.bytes.size() << " bytes";
  }
}

TEST(Parse, RefusesADirectionOutOfRangeByItsIndex) {
  struct Case {
    std::int16_t elevation;
    std::uint16_t azimuth;
  };
  for (const Case& c : {Case{-41, 0}, Case{91, 0}, Case{0, 181}, Case{0, 0x8000}}) {
    std::vector<Measured> entries;
    for (std::uint16_t k = 0; k < 12; k++) entries.push_back(click(0, k * 5));
    // The faulty entry comes after twelve good ones, so its index is 12. With elevation -41 it
    // also breaks the rising order, yet the range fault is the one reported.
    entries.push_back(click(c.elevation, c.azimuth));
    entries.push_back(click(100, 0));  // later entries are never read
    const auto got = Hrtf::parse(container(entries));
    ASSERT_FALSE(got.has_value()) << c.elevation << ", " << c.azimuth;
    EXPECT_EQ(got.error(), "entry 12: direction out of range");
  }
  // The edges of the range are in it.
  EXPECT_TRUE(Hrtf::parse(container({click(-40, 0), click(90, 180)})).has_value());
}

TEST(Parse, RefusesElevationsOutOfOrder) {
  // Neighbours of equal elevation belong to one group and are fine. What is refused is any step
  // down, whether back to an earlier group or to a new one.
  for (const std::vector<std::int16_t>& order :
       {std::vector<std::int16_t>{0, 10, 0}, std::vector<std::int16_t>{10, 10, 0, 0},
        std::vector<std::int16_t>{-40, 20, 20, 10}}) {
    std::vector<Measured> entries;
    for (const std::int16_t e : order) entries.push_back(click(e, 0));
    const auto got = Hrtf::parse(container(entries));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), "elevations out of order");
  }
}

TEST(Parse, AnEmptyContainerIsAnEmptySet) {
  const auto got = Hrtf::parse(container({}));
  ASSERT_TRUE(got.has_value()) << got.error();
  // A count of 0 is valid input. Such a set parses but has no rings to build a filter from.
  EXPECT_TRUE(got->entries.empty());
  EXPECT_TRUE(got->rings.empty());
}

TEST(Parse, MirrorsEveryAzimuthButZeroAndOneEighty) {
  std::vector<Measured> entries;
  // Written from 180 down to 0, so the ring's rising order has to come from parsing. The azimuth
  // is unsigned, so the loop leaves at 0 before the step could wrap below it.
  for (std::uint16_t a = 180;; a -= 5) {
    entries.push_back(click(0, a));
    if (a == 0) break;
  }
  const auto got = Hrtf::parse(container(entries));
  ASSERT_TRUE(got.has_value()) << got.error();
  ASSERT_EQ(got->rings.size(), 1u);
  const std::vector<Point>& points = got->rings[0].points;
  ASSERT_EQ(points.size(), 72u);
  for (std::size_t k = 0; k < points.size(); k++) {
    const float azimuth = 5.0f * k;
    EXPECT_EQ(points[k].azimuth, azimuth);
    EXPECT_EQ(points[k].mirrored, azimuth > 180);
    const float measured = azimuth > 180 ? 360 - azimuth : azimuth;
    // Entry numbers still refer to the order in the container. The point at 350 is the mirrored
    // measurement at 10, which was written as entry 34.
    EXPECT_EQ(points[k].entry, (180 - measured) / 5) << azimuth;
  }
}

TEST(Onset, FindsWhereTheMagnitudeCrossesFifteenPercentOfThePeak) {
  struct Case {
    std::vector<float> samples;
    float want;
  };
  // The crossing is interpolated between magnitudes. In the third case the threshold is 0.15,
  // halfway between 0.1 at sample 1 and 0.2 at sample 2, which gives 1.5. In the fourth it is
  // 0.075, reached 0.15 of the way from 0 to 0.5, which gives 2.15. A first sample already above
  // the threshold gives 0, and so does silence.
  const Case cases[] = {
      {{0, 0, 0, 0}, 0},        {{0.2f, 0, -1, 0}, 0},      {{0, 0.1f, -0.2f, 1}, 1.5f},
      {{0, 0, 0, 0.5f}, 2.15f}, {{0, 0.15f, 0.15f, -1}, 1},
  };
  for (const Case& c : cases) EXPECT_NEAR(onset(c.samples), c.want, 1e-6) << c.want;
}

// The time signal of a one-sided spectrum of a real response.
std::vector<double> response_of(const Spectrum& bins) {
  std::vector<std::complex<double>> full(256);
  for (std::size_t k = 0; k < 129; k++) full[k] = {bins[k].re, bins[k].im};
  // Bins 0 and 128 are their own mirror images and are not copied; the others get a conjugate
  // partner, which makes the sum real.
  for (std::size_t k = 1; k < 128; k++) full[256 - k] = std::conj(full[k]);
  std::vector<double> out(256);
  for (std::size_t n = 0; n < 256; n++) {
    std::complex<double> sum = 0;
    for (std::size_t k = 0; k < 256; k++) {
      sum += full[k] * std::polar(1.0, 2 * std::numbers::pi * double((k * n) % 256) / 256);
    }
    out[n] = sum.real() / 256;
  }
  return out;
}

TEST(Parse, AResponseStartingAtOnceIsShiftedTwoSamplesLater) {
  Measured m{0, 0};
  m.samples[0][0] = 16384;
  m.samples[0][1] = 8192;
  // Both ears have their onset brought to sample 2. The right peak sits 0.85 after its onset, so
  // it lands at 2.85, and the largest whole sample is 3.
  m.samples[1][5] = 16384;  // onset 4.15: start 2, so it moves 0.15 samples earlier
  const auto got = Hrtf::parse(container({m, click(10, 0)}));
  ASSERT_TRUE(got.has_value()) << got.error();
  const std::vector<double> left = response_of(got->entries[0].spectra[0]);
  const std::vector<double> right = response_of(got->entries[0].spectra[1]);
  const double peak = left[2];
  ASSERT_GT(peak, 0.1);
  EXPECT_NEAR(left[3] / peak, 0.5, 0.01);
  // Two samples of silence lie before the response and nothing follows it. A shift that wrapped
  // around would leave energy at one of these places.
  for (const std::size_t n : {0u, 1u, 4u, 5u, 100u}) EXPECT_NEAR(left[n] / peak, 0, 0.01) << n;
  const auto loudest = std::ranges::max_element(right, {}, [](double v) { return std::abs(v); });
  EXPECT_EQ(loudest - right.begin(), 3);
  EXPECT_NEAR(got->entries[0].delays[0], 0, 1e-6);
  // The time taken out of the response is kept as the delay: the right onset of 4.15 less the left
  // one of 0.
  EXPECT_NEAR(got->entries[0].delays[1], 4.15f, 1e-5);
}

TEST(Parse, KeepsNinetyTwoTapsFromTwoBeforeTheOnsetAndFadesTheLastEight) {
  Measured m{0, 0};
  // A constant response makes the window itself visible in the result. Its onset is 0, so the kept
  // stretch starts at sample 0 and its tap t appears at time 2 + t.
  m.samples[0].fill(8192);
  m.samples[1][3] = 8192;
  const auto got = Hrtf::parse(container({m, click(10, 0)}));
  ASSERT_TRUE(got.has_value()) << got.error();
  const std::vector<double> y = response_of(got->entries[0].spectra[0]);
  const double level = y[2];
  ASSERT_GT(level, 0.01);
  struct Case {
    std::size_t tap;
    double want;
  };
  // The fade is half a cosine over taps 84 to 91. Tap 86 is two eighths along, which gives (1 +
  // cos 45°)/2 = 0.853553; tap 88 gives one half, and from tap 92 on nothing remains.
  const Case cases[] = {{0, 1},         {83, 1}, {84, 1}, {86, 0.853553}, {88, 0.5},
                        {91, 0.038060}, {92, 0}, {93, 0}, {95, 0}};
  for (const Case& c : cases) EXPECT_NEAR(y[2 + c.tap] / level, c.want, 0.01) << c.tap;
  EXPECT_NEAR(y[1] / level, 0, 0.01);
}

TEST(Parse, CapsTheInterauralDelayAt34Samples) {
  Measured m{0, 90};
  m.samples[1][2] = 16384;
  m.samples[0][60] = 16384;
  const auto got = Hrtf::parse(container({m, click(10, 0)}));
  ASSERT_TRUE(got.has_value()) << got.error();
  // The onsets are 59.15 and 1.15, so the uncapped delay would be 58.
  EXPECT_EQ(got->entries[0].delays[0], 34);
  EXPECT_EQ(got->entries[0].delays[1], 0);
}

// The cookbook's low shelf, written out here on its own.
Biquad cookbook(double gain, double f0) {
  // The square root is taken because the shelf's gain at 0 Hz is a², so the gain argument is the
  // amplitude ratio at the bottom. The coefficients are divided by a0, which the filter therefore
  // need not store.
  const double a = std::sqrt(gain);
  const double w0 = 2 * std::numbers::pi * f0 / 44100;
  const double alpha = std::sin(w0) / std::sqrt(2.0);
  const double c = std::cos(w0);
  const double a0 = (a + 1) + (a - 1) * c + 2 * std::sqrt(a) * alpha;
  return {.a1 = float(-2 * ((a - 1) + (a + 1) * c) / a0),
          .a2 = float(((a + 1) + (a - 1) * c - 2 * std::sqrt(a) * alpha) / a0),
          .b0 = float(a * ((a + 1) - (a - 1) * c + 2 * std::sqrt(a) * alpha) / a0),
          .b1 = float(2 * a * ((a - 1) - (a + 1) * c) / a0),
          .b2 = float(a * ((a + 1) - (a - 1) * c - 2 * std::sqrt(a) * alpha) / a0)};
}

void expect_near(const Biquad& got, const Biquad& want, float tolerance) {
  EXPECT_NEAR(got.a1, want.a1, tolerance);
  EXPECT_NEAR(got.a2, want.a2, tolerance);
  EXPECT_NEAR(got.b0, want.b0, tolerance);
  EXPECT_NEAR(got.b1, want.b1, tolerance);
  EXPECT_NEAR(got.b2, want.b2, tolerance);
}

TEST(Parse, FitsTheShelfToTheSetsBassShortfall) {
  // A response whose lowest bins are weak: a click with a long shallow tail of opposite sign.
  Measured m{0, 0};
  for (auto& ear : m.samples) {
    ear[4] = 16000;
    // Sixty samples of -200 take 12,000 off the click's 16,000 at 0 Hz. Bin 0 is thus about a
    // quarter of the level higher up, which gives the fit a clear shortfall to work on.
    std::fill(ear.begin() + 5, ear.begin() + 65, -200);
  }
  std::vector<Measured> entries{m, m};
  entries[1].elevation = 10;
  const auto got = Hrtf::parse(container(entries));
  ASSERT_TRUE(got.has_value()) << got.error();
  // Every entry alike, so the loudness step scaled them alike and the ratios still hold.
  std::array<double, 24> rms{};
  for (std::size_t k = 0; k < 24; k++) {
    const Complex bin = got->entries[0].spectra[0][k];
    // With identical entries and ears, the root mean square over the set equals the magnitude of
    // this one bin.
    rms[k] = std::hypot(bin.re, bin.im);
  }
  double mid = 0;
  // The reference level is the mean of the 21 bins from 3 to 23; the ratios say how far bins 0, 1
  // and 2 fall short of it.
  for (std::size_t k = 3; k < 24; k++) mid += rms[k] / 21;
  const std::array<float, 3> r{float(mid / rms[0]), float(mid / rms[1]), float(mid / rms[2])};
  ASSERT_GT(r[0], 2);
  const Biquad want = Biquad::fit_bass_shelf(r[0], r[1], r[2]);
  // Bins 1 and 2 tell apart here.
  ASSERT_GT(std::abs(Biquad::fit_bass_shelf(r[0], r[2], r[1]).a1 - want.a1), 1e-3);
  expect_near(got->shelf, want, 1e-4);
  EXPECT_NEAR(std::sqrt(got->shelf.power_at(0)), mid / rms[0], 1e-2 * mid / rms[0]);
}

// A measurement's spectrum for one ear with its delay put back, in double precision.
std::vector<std::complex<double>> delayed(const Entry& e, std::size_t channel) {
  std::vector<std::complex<double>> out(129);
  for (std::size_t k = 0; k < 128; k++) {
    // A delay of d samples turns bin k by -2πkd/256. Bin 128 is not touched and stays 0, as it is
    // in the parsed entries.
    const double phase = -2 * std::numbers::pi * k * e.delays[channel] / 256;
    out[k] = std::complex<double>(e.spectra[channel][k].re, e.spectra[channel][k].im) *
             std::polar(1.0, phase);
  }
  return out;
}

void expect_near(const Spectrum& got, const std::vector<std::complex<double>>& want,
                 double tolerance, const char* what) {
  for (std::size_t k = 0; k < 129; k++) {
    // A tolerance of 0 demands equal values, because widening a float to double changes nothing.
    EXPECT_NEAR(got[k].re, want[k].real(), tolerance) << what << " bin " << k;
    EXPECT_NEAR(got[k].im, want[k].imag(), tolerance) << what << " bin " << k;
  }
}

std::vector<std::complex<double>> as_complex(const Spectrum& s) {
  std::vector<std::complex<double>> out;
  for (const Complex& c : s) out.emplace_back(c.re, c.im);
  return out;
}

TEST(Filter, AtTheTopUsesTheSinglePointAndAtTheBottomTheLowestRing) {
  const Hrtf& set = Hrtf::kemar();
  Filter top, higher, elsewhere, bottom;
  set.filter(37, 90, top);
  // Elevation 130 is held at 90, where the only point serves all azimuths, so the result must be
  // the same as for 37 degrees.
  set.filter(200, 130, higher);
  set.filter(0, 85, elsewhere);
  const Entry& zenith = set.entries[built_in_index(90, 0)];
  expect_near(top.left, delayed(zenith, 0), 1e-4, "top left");
  expect_near(top.right, delayed(zenith, 1), 1e-4, "top right");
  expect_near(higher.left, as_complex(top.left), 0, "higher left");
  // Shows that 85 degrees still blends in the ring below, so the equality above is not trivial.
  EXPECT_GT(std::abs(elsewhere.left[20].re - top.left[20].re), 1e-3);

  // Elevation -75 is held at the lowest ring, -40. Azimuth 13 is a measured point there, so one
  // entry alone gives the expected filter.
  set.filter(13, -75, bottom);
  const Entry& lowest = set.entries[built_in_index(-40, 13)];
  expect_near(bottom.left, delayed(lowest, 0), 1e-4, "bottom left");
  expect_near(bottom.right, delayed(lowest, 1), 1e-4, "bottom right");
}

TEST(Filter, WrapsAzimuthsAndMirrorsTheOtherSide) {
  const Hrtf& set = Hrtf::kemar();
  Filter right, wrapped, left;
  set.filter(90, 0, right);
  set.filter(450, 0, wrapped);
  set.filter(-90, 0, left);
  expect_near(wrapped.left, as_complex(right.left), 0, "450 left");
  expect_near(wrapped.right, as_complex(right.right), 0, "450 right");
  // The measurements cover one side only. For -90 the entry of 90 is used with its ears exchanged,
  // spectra and delays alike.
  expect_near(left.left, as_complex(right.right), 1e-5, "-90 left");
  expect_near(left.right, as_complex(right.left), 1e-5, "-90 right");
  // Between two rings and two azimuths: the corners' blend, ears and delays apart.
  Filter between;
  // Halfway between 90 and 95 degrees and halfway between the rings at 0 and 10, so each of the
  // four corners has weight 0.25.
  set.filter(92.5f, 5, between);
  const auto blend = [&](std::size_t channel) {
    std::vector<std::complex<double>> sum(129);
    for (const auto& [e, a] : {std::pair{0, 90}, {0, 95}, {10, 90}, {10, 95}}) {
      const Entry& x = set.entries[built_in_index(e, a)];
      for (std::size_t k = 0; k < 129; k++) {
        sum[k] += 0.25 * std::complex<double>(x.spectra[channel][k].re, x.spectra[channel][k].im);
      }
    }
    double d = 0;
    for (const auto& [e, a] : {std::pair{0, 90}, {0, 95}, {10, 90}, {10, 95}}) {
      d += 0.25 * set.entries[built_in_index(e, a)].delays[channel];
    }
    // The spectra are blended without their delays and the blended delay is put back once at the
    // end. Blending spectra that still carried different delays would add shifted copies and
    // cancel some frequencies.
    for (std::size_t k = 0; k < 128; k++)
      sum[k] *= std::polar(1.0, -2 * std::numbers::pi * k * d / 256);
    sum[128] = 0;
    return sum;
  };
  expect_near(between.left, blend(0), 1e-4, "between left");
  expect_near(between.right, blend(1), 1e-4, "between right");
}

TEST(FilterDeathTest, NeedsTwoRings) {
  // Parsing accepts a single ring; it is building a filter that needs a second one and aborts
  // otherwise.
  const auto one_ring = Hrtf::parse(container({click(0, 0), click(0, 90)}));
  ASSERT_TRUE(one_ring.has_value()) << one_ring.error();
  Filter out;
  EXPECT_DEATH(one_ring->filter(0, 0, out), "has two rings");
}

TEST(Around, FindsTheNeighboursAcrossZero) {
  const Ring& ring = Hrtf::kemar().rings[9];
  ASSERT_EQ(ring.elevation, 50);
  struct Case {
    float azimuth;
    float lower;
    float upper;
    float weight;
  };
  // This ring has points 8 degrees apart and none at 180. For 178 the neighbours are 176 and its
  // mirror 184, with weight 2/8. For 355 the upper neighbour is 0, reached across 360, with weight
  // 3/8.
  const Case cases[] = {
      {178, 176, 184, 0.25f}, {355, 352, 0, 0.375f}, {0, 0, 8, 0},
      {4, 0, 8, 0.5f},        {352, 352, 0, 0},      {359.99f, 352, 0, 0.99875f},
  };
  for (const Case& c : cases) {
    const Around got = Hrtf::around(ring.points, c.azimuth);
    EXPECT_EQ(got.lower.azimuth, c.lower) << c.azimuth;
    EXPECT_EQ(got.upper.azimuth, c.upper) << c.azimuth;
    EXPECT_NEAR(got.weight, c.weight, 1e-5) << c.azimuth;
  }
  EXPECT_TRUE(Hrtf::around(ring.points, 184).lower.mirrored);
  // Below the first point: from the last one across 0.
  const Point sparse[] = {{10, 0, false}, {350, 1, true}};
  // The step from 350 to 10 is 20 degrees wide and 5 lies 15 into it, so the weight is 0.75.
  const Around wrapped = Hrtf::around(sparse, 5);
  EXPECT_EQ(wrapped.lower.azimuth, 350);
  EXPECT_EQ(wrapped.upper.azimuth, 10);
  EXPECT_NEAR(wrapped.weight, 0.75, 1e-6);
  const Around single = Hrtf::around(Hrtf::kemar().rings.back().points, 123);
  // With one point both neighbours are that point and the weight is 0.
  EXPECT_EQ(single.lower, single.upper);
  EXPECT_EQ(single.weight, 0);
}

TEST(Angles, TurnsDirectionsIntoDegrees) {
  struct Case {
    std::array<float, 3> direction;
    float azimuth;
    float elevation;
  };
  // Positive y points down, so (0, 1, 1) lies 45 degrees below the horizon and (0, -1, 0) straight
  // up. The vectors need not have unit length.
  const Case cases[] = {
      {{0, 0, 1}, 0, 0},    {{1, 0, 0}, 90, 0},   {{0, -1, 0}, 0, 90},
      {{0, 0, -1}, 180, 0}, {{-1, 0, 1}, -45, 0}, {{0, 1, 1}, 0, -45},
  };
  for (const Case& c : cases) {
    const Angles got = angles(c.direction);
    EXPECT_NEAR(got.azimuth, c.azimuth, 1e-4) << c.azimuth << " " << c.elevation;
    EXPECT_NEAR(got.elevation, c.elevation, 1e-4) << c.azimuth << " " << c.elevation;
  }
}

TEST(Shelf, WithoutABassShortfallPicksTheIdentityAtSixtyHertz) {
  for (const float r0 : {1.0f, 0.5f}) {
    // A ratio of 1 or less at bin 0 means there is no shortfall, and the other two ratios are then
    // ignored. The gain is 1 whatever the corner, but the coefficients still depend on it, so 60
    // Hz can be checked.
    const Biquad got = Biquad::fit_bass_shelf(r0, 1.7f, 1.2f);
    expect_near(got, cookbook(1, 60), 1e-6);
    EXPECT_NEAR(got.power_at(0.3f), 1, 1e-5);
  }
}

TEST(Shelf, FindsTheCornerThatMatchesBinsOneAndTwo) {
  const double omega1 = 2 * std::numbers::pi / 256;
  const double omega2 = 4 * std::numbers::pi / 256;
  const Biquad made = cookbook(2.5, 232);
  // The two ratios are taken from a shelf with a known corner of 232 Hz, so the fit has to come
  // back to that shelf's own coefficients.
  const float r1 = std::sqrt(made.power_at(float(omega1)));
  const float r2 = std::sqrt(made.power_at(float(omega2)));
  const Biquad got = Biquad::fit_bass_shelf(2.5f, r1, r2);
  expect_near(got, made, 1e-5);
  EXPECT_NEAR(std::sqrt(got.power_at(0)), 2.5, 1e-3);
}

TEST(Shelf, StepsAsTheDifferenceEquation) {
  // The coefficients are powers of two, so each step is exact in single precision and the outputs
  // can be compared for equality.
  const Biquad q{.a1 = -0.5f, .a2 = 0.25f, .b0 = 2, .b1 = 1, .b2 = 0.5f};
  BiquadState state;
  std::vector<float> got;
  for (const float x : {1.0f, 0.0f, 0.0f, 0.0f}) got.push_back(state.step(q, x));
  // y0 = 2, y1 = 1 + 0.5·2, y2 = 0.5 + 0.5·2 − 0.25·2, y3 = 0.5·1 − 0.25·2
  EXPECT_EQ(got, (std::vector<float>{2, 2, 1, 0}));
}

}  // namespace
}  // namespace qel_binaural::hrtf
