/*
 * Feeds synthetic tap frames to a renderer in blocks of 128 and compares the 16-bit stereo output
 * with a separate model of the same mathematics in double precision. The model turns a filter's
 * bins into impulse responses, convolves each block, adds the tails over the next block and runs
 * the bass shelf last. Signals keep the pushed frames and the model's input side by side, and
 * block runs also record the filters and crossfade flags seen after each block end. Further tests
 * compare renderers with one another: sources together and alone, CD audio and equivalent voices,
 * and two vector paths on identical random scenes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "qel_binaural/fft.h"
#include "qel_binaural/render.h"
#include "render_frames.h"

namespace qel_binaural::render {
namespace block_test {
namespace {

using testing::enabled_renderer;
using testing::noise;
using testing::quiet_frame;
using testing::render;
using testing::voice_frame;

// The test's own evaluation, in double precision and in the time domain.
using Response = std::array<double, 256>;
using Ears = std::array<std::vector<double>, 2>;

// The 256-point impulse response of bins 0 to 128 extended by conjugate symmetry.
Response impulse(const Spectrum& bins) {
  // Bins 129 to 255 are the conjugates of bins 127 to 1, so each such pair adds twice the real
  // part of one product. That leaves a real sum over bins 1 to 127 and the two bins that have no
  // partner.
  Response h{};
  for (std::size_t n = 0; n < 256; n++) {
    // Bin 128 turns half a circle per sample, so it only alternates in sign: plus at n = 0, minus
    // at n = 1. The imaginary parts of bins 0 and 128 are not read, as a real response has none
    // there.
    double acc = bins[0].re + bins[128].re * (n % 2 ? -1.0 : 1.0);
    for (std::size_t k = 1; k < 128; k++) {
      // Reducing k·n modulo 256 in integers keeps the angle below one full turn: k = 100, n = 100
      // gives 10,000, which becomes 16.
      const double angle = 2 * std::numbers::pi * static_cast<double>(k * n % 256) / 256;
      acc += 2 * (bins[k].re * std::cos(angle) - bins[k].im * std::sin(angle));
    }
    h[n] = acc / 256;
  }
  return h;
}

std::array<Response, 2> impulses(const Filter& f) { return {impulse(f.left), impulse(f.right)}; }

// One block zero-padded to 256 and circularly convolved: its own 128 samples, then its tail.
Response convolve(std::span<const double> block, const Response& h) {
  // The index wraps because the response may fill all 256 points: output sample 0 takes input
  // sample 1 with h[255]. A product of 256-point spectra wraps in the same way, so a plain linear
  // convolution would not be the right reference.
  Response y{};
  for (std::size_t n = 0; n < 256; n++) {
    for (std::size_t m = 0; m < 128; m++) y[n] += block[m] * h[(n + 256 - m) % 256];
  }
  return y;
}

// The blocks overlap-added, each ear with its own response.
Ears overlap_add(std::span<const double> input, const std::array<Response, 2>& h) {
  // The input length must be a multiple of 128, since every step takes a full subspan of 128. The
  // tail of the last block has nowhere to go and is dropped, so a test that wants to hear it
  // appends a silent block.
  Ears out{std::vector<double>(input.size()), std::vector<double>(input.size())};
  for (std::size_t start = 0; start < input.size(); start += 128) {
    for (std::size_t c = 0; c < 2; c++) {
      const Response y = convolve(input.subspan(start, 128), h[c]);
      for (std::size_t n = 0; n < 256 && start + n < input.size(); n++) out[c][start + n] += y[n];
    }
  }
  return out;
}

Ears shelved(Ears pre) {
  // Runs the set's shelf over both ears as a direct difference equation. The argument is a copy
  // that is filtered in place and returned. The history starts at zero for each ear and runs on
  // across block borders, so the whole signal has to be passed in one call.
  const hrtf::Biquad& q = hrtf::Hrtf::kemar().shelf;
  for (std::vector<double>& ear : pre) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : ear) {
      const double y = q.b0 * v + q.b1 * x1 + q.b2 * x2 - q.a1 * y1 - q.a2 * y2;
      // The older value moves on before the newer one replaces it, and v enters the history before
      // the output overwrites it in the vector.
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  return pre;
}

// Every output count against the expected value, within 1e-4 of full scale; the expectation
// stays below the limiter's knee.
void expect_near(std::span<const std::int16_t> out, const Ears& want, std::size_t from = 0) {
  // The output holds left and right interleaved, so frame n of ear c is at 2n + c. A failed
  // assertion here leaves only this helper, not the test that called it.
  ASSERT_GE(out.size(), 2 * want[0].size());
  double worst = 0;
  for (std::size_t n = from; n < want[0].size(); n++) {
    for (std::size_t c = 0; c < 2; c++) {
      // The model has no limiter, so an expected value past the knee would differ from the output
      // for a reason the comparison is not about.
      ASSERT_LT(std::abs(want[c][n]), 0.85) << n;
      worst = std::max(worst, std::abs(out[2 * n + c] / 32768.0 - want[c][n]));
    }
  }
  // The tolerance of 1e-4 is about 3.3 counts of 32,768, enough for rounding to 16 bits and for
  // single-precision arithmetic.
  EXPECT_LT(worst, 1e-4);
}

// The axes are x to the right, y downward and z ahead. Azimuth 90 gives (1, 0, 0) and elevation 90
// gives (0, -1, 0), hence the minus sign on y.
Vec3 toward(float azimuth, float elevation) {
  const double a = azimuth * std::numbers::pi / 180;
  const double e = elevation * std::numbers::pi / 180;
  return {static_cast<float>(std::sin(a) * std::cos(e)), static_cast<float>(-std::sin(e)),
          static_cast<float>(std::cos(a) * std::cos(e))};
}

Direction direction(float azimuth, float elevation = 0) {
  const Vec3 v = toward(azimuth, elevation);
  return {v[0], v[1], v[2]};
}

// Voice 0 at unit level and half main volume: the source hears sample / 65,536.
struct Signal {
  // Entry n of both vectors describes the same frame. A test that edits or appends a frame by hand
  // must change the other vector too, or the model hears something else than the renderer.
  std::vector<TapFrame> frames;
  std::vector<double> input;

  void add(std::int16_t sample) {
    frames.push_back(voice_frame(0, sample));
    // One factor of 2 beyond full scale stands for the half main volume: a sample of 16,384
    // reaches the source as 0.25.
    input.push_back(sample / 65536.0);
  }
  void add_noise(std::size_t count, std::int16_t amplitude) {
    for (std::size_t n = 0; n < count; n++) {
      // The noise index is the number of frames so far, so a second call continues the sequence
      // instead of repeating it from index 0.
      add(noise(static_cast<std::uint32_t>(frames.size()), amplitude));
    }
  }
};

// Source 1 is placed before it is routed and before the first frame is pushed, so the first block
// end already sees its position. It is the only source, which lets tests read it as element 0 of
// the list.
Renderer one_source(SourcePosition position) {
  Renderer r = enabled_renderer();
  r.set_source(1, position, true);
  EXPECT_TRUE(r.set_route(0, 1));
  return r;
}

TEST(BlockEnd, OnePlacedSourceMatchesATimeDomainConvolutionInDoublePrecision) {
  Signal signal;
  signal.add_noise(6 * 128, 12000);
  // The seventh block is silent and carries the tail of the sixth into the compared range.
  signal.add_noise(128, 0);
  Renderer r = one_source(Direction{1, -0.5f, 2});
  const std::vector<std::int16_t> out = render(r, signal.frames);
  // The direction is deliberately not of unit length. The filter is looked up here from its
  // angles, about 26.6 degrees to the right and 12.6 up, and not taken from the renderer, so the
  // renderer's own choice of filter is tested too.
  const hrtf::Angles at = hrtf::angles({1, -0.5f, 2});
  Filter filter;
  hrtf::Hrtf::kemar().filter(at.azimuth, at.elevation, filter);
  expect_near(out, shelved(overlap_add(signal.input, impulses(filter))));
}

TEST(BlockEnd, ASilentBlockStillPlaysTheTailThroughTheShelfPlusThePlainMix) {
  Signal signal;
  signal.add_noise(128, 0);
  // Only the last 28 samples of the first block sound, so much of their response falls into the
  // second block, where the voice is silent.
  for (std::size_t n = 100; n < 128; n++) {
    signal.frames[n] = voice_frame(0, 12000);
    signal.input[n] = 12000 / 65536.0;
  }
  std::vector<double> dry;
  for (std::uint32_t n = 0; n < 256; n++) {
    if (n >= 128) {
      TapFrame f = quiet_frame();
      // Both sides get the same value, so one dry vector serves both ears below.
      f.reverb = {noise(n, 2000), noise(n, 2000)};
      signal.frames.push_back(f);
      signal.input.push_back(0);
    }
    dry.push_back(n >= 128 ? signal.frames[n].reverb[0] / 65536.0 : 0.0);
  }
  Renderer r = one_source(Direction{-1, 0, 0});
  const std::vector<std::int16_t> out = render(r, signal.frames);
  // Reading the filter after rendering is valid because the source never moves: the one built at
  // the first block end is still in place.
  Ears want = shelved(overlap_add(signal.input, impulses(r.source_list()[0].filter)));
  for (std::size_t c = 0; c < 2; c++) {
    // The plain mix is added after the shelf. Adding it to the convolution output before the shelf
    // would give it the bass lift and the comparison would fail.
    for (std::size_t n = 0; n < 256; n++) want[c][n] += dry[n];
  }
  expect_near(out, want);
}

// Blocks rendered one at a time, with the filters and flags each block end left.
struct BlockRun {
  std::vector<std::int16_t> out;
  std::vector<Filter> filters;           // the source's filter after each block end
  std::vector<Filter> previous_filters;  // and the one before it
  std::vector<bool> crossfades;
};

// The frame count must be a multiple of 128, because a partial last block would index past the
// frames. Entry b of each record describes the state after block b has ended.
BlockRun run_blocks(Renderer& r, const Signal& signal, std::size_t turn_at, SourcePosition turned) {
  BlockRun run;
  for (std::size_t b = 0; b * 128 < signal.frames.size(); b++) {
    // The new position is set before block b's frames are pushed, so the end of that same block is
    // the first to act on it.
    if (b == turn_at) r.set_source(1, turned, true);
    for (std::size_t n = 0; n < 128; n++) r.push(signal.frames[b * 128 + n], run.out);
    // The filters are copied out at once, as the next block end may change the source this
    // reference points to.
    const Source& s = r.source_list()[0];
    run.filters.push_back(s.filter);
    run.previous_filters.push_back(s.previous_filter);
    run.crossfades.push_back(s.crossfade);
  }
  return run;
}

// Block b's own samples with one filter plus the tail of block b − 1 with another.
double block_sample(std::span<const double> input, std::size_t b, std::size_t i, std::size_t c,
                    const std::array<Response, 2>& head, const std::array<Response, 2>& tail) {
  // A convolved block has 256 samples: the first 128 belong to block b itself and the last 128
  // sound during the next one. Block 0 has no predecessor and so no tail. Separate responses for
  // head and tail let a test state which filter each block was heard through.
  double y = convolve(input.subspan(b * 128, 128), head[c])[i];
  if (b > 0) y += convolve(input.subspan((b - 1) * 128, 128), tail[c])[i + 128];
  return y;
}

TEST(BlockEnd, AFirstFilterAndATurnUnderHalfADegreeMakeNoCrossfade) {
  Signal signal;
  signal.add_noise(20 * 128, 8000);
  Renderer r = one_source(direction(0));
  const BlockRun run = run_blocks(r, signal, 1, direction(0.4f));
  const Vec3 ahead = *r.source_list()[0].filter_direction;
  // This tells an untouched filter direction from a rebuilt one: at 0.3 degrees the cosine is
  // already about 1.4e-5 below 1, well outside the tolerance.
  EXPECT_NEAR(ahead[2], 1.0f, 1e-6f);
  EXPECT_TRUE(std::ranges::none_of(run.crossfades, std::identity{}));
  // The heard azimuth has moved on although the filter has not, so the absence of a crossfade is
  // not due to a turn that was ignored.
  EXPECT_GT(r.sources()[0].azimuth, 0.3f);
  // The filter from the first block end explains all 20 blocks, so no later one was swapped in
  // without its flag.
  expect_near(run.out, shelved(overlap_add(signal.input, impulses(run.filters[0]))));
}

// A turn of 5.7 degrees moves the heard direction 0.53 degrees at the first block end after it
// and 0.48 more at the next: one rebuild, then none.
constexpr float kTurn = 5.7f;

TEST(BlockEnd, ALargerTurnCrossfadesOverExactlyTheNextBlock) {
  Signal signal;
  signal.add_noise(5 * 128, 8000);
  Renderer r = one_source(direction(0));
  const BlockRun run = run_blocks(r, signal, 3, direction(kTurn));
  // The flag is raised by the end of block 3 and cleared by the end of block 4. The filter pair
  // saved at index 3 is therefore the old and new one of this single crossfade.
  ASSERT_EQ(run.crossfades, (std::vector<bool>{false, false, false, true, false}));
  const auto old_h = impulses(run.previous_filters[3]);
  const auto new_h = impulses(run.filters[3]);
  Ears pre{std::vector<double>(640), std::vector<double>(640)};
  for (std::size_t c = 0; c < 2; c++) {
    for (std::size_t i = 0; i < 128; i++) {
      for (std::size_t b = 0; b < 3; b++) {
        pre[c][b * 128 + i] = block_sample(signal.input, b, i, c, old_h, old_h);
      }
      // Both versions take head and tail through one filter each, so the fade runs between two
      // complete outputs. Mixing an old tail with a new head would give different samples.
      const double yo = block_sample(signal.input, 3, i, c, old_h, old_h);
      const double yn = block_sample(signal.input, 3, i, c, new_h, new_h);
      // The new filter's weight rises from 1/128 at the first sample to exactly 1 at the last.
      // Block 4 then continues with the new filter alone, including the tail of block 3.
      pre[c][3 * 128 + i] = yo + (i + 1) / 128.0 * (yn - yo);
      pre[c][4 * 128 + i] = block_sample(signal.input, 4, i, c, new_h, new_h);
    }
  }
  expect_near(run.out, shelved(pre));
}

TEST(BlockEnd, ATurnWhileTheSourceIsSilentMakesNoCrossfadeAndKeepsTheOldTail) {
  Signal signal;
  signal.add_noise(3 * 128, 8000);
  signal.add_noise(128, 0);
  signal.add_noise(128, 8000);
  Renderer r = one_source(direction(0));
  const BlockRun run = run_blocks(r, signal, 3, direction(kTurn));
  ASSERT_TRUE(run.crossfades[3]);  // rebuilt, but silent in that block
  const auto old_h = impulses(run.previous_filters[3]);
  const auto new_h = impulses(run.filters[3]);
  Ears pre{std::vector<double>(640), std::vector<double>(640)};
  for (std::size_t c = 0; c < 2; c++) {
    for (std::size_t i = 0; i < 128; i++) {
      for (std::size_t b = 0; b < 4; b++) {
        // For block 3 the head is zero, so this is the tail of block 2 through the old filter at
        // full weight. A fade toward the new filter would show up as a difference.
        pre[c][b * 128 + i] = block_sample(signal.input, b, i, c, old_h, old_h);
      }
      // The tail of the silent block 3 is zero under either filter, so only the head of block 4 is
      // heard through the new one.
      pre[c][4 * 128 + i] = block_sample(signal.input, 4, i, c, new_h, new_h);
    }
  }
  expect_near(run.out, shelved(pre));
}

TEST(BlockEnd, ThreeSourcesSoundAsTheSumOfEachRenderedAlone) {
  const Direction places[] = {direction(-60, 10), direction(20), direction(135, -20)};
  const auto renderer = [&] {
    Renderer r = enabled_renderer();
    for (std::uint32_t k = 0; k < 3; k++) {
      r.set_source(k + 1, places[k], true);
      EXPECT_TRUE(r.set_route(k, k + 1));
    }
    return r;
  };
  const auto frames = [](std::optional<std::size_t> only) {
    std::vector<TapFrame> out;
    for (std::uint32_t n = 0; n < 6 * 128; n++) {
      TapFrame f = quiet_frame();
      for (std::size_t v = 0; v < 3; v++) {
        if (only && *only != v) continue;
        // The index depends on the voice and the frame only, so a voice plays the same samples
        // alone as it does together with the others.
        f.voices[v] = noise(n * 3 + static_cast<std::uint32_t>(v), 6000);
        f.voice_volumes[v] = testing::kUnitVolume;
      }
      out.push_back(f);
    }
    return out;
  };
  Renderer together = renderer();
  // Superposition holds only below the limiter's knee. Three voices at 6,000 of 65,536 feed in at
  // most about 0.27 in total.
  const std::vector<std::int16_t> all = render(together, frames(std::nullopt));
  std::vector<int> sum(all.size(), 0);
  for (std::size_t v = 0; v < 3; v++) {
    Renderer alone = renderer();
    const std::vector<std::int16_t> one = render(alone, frames(v));
    for (std::size_t n = 0; n < sum.size(); n++) sum[n] += one[n];
  }
  int worst = 0;
  for (std::size_t n = 0; n < all.size(); n++) worst = std::max(worst, std::abs(all[n] - sum[n]));
  // Four outputs are turned into whole counts separately, the joint one and three single ones;
  // half a count from each makes 2.
  EXPECT_LE(worst, 2);
  // Without this, two silent renderings would pass as equal.
  EXPECT_TRUE(std::ranges::any_of(all, [](std::int16_t v) { return std::abs(v) > 1000; }));
}

// CD audio against the same feeds played as voices on sources at the speakers' places: the
// front pair mid ± k·side, the rear pair w·side delayed 441 and −w·side delayed 617 samples.
TEST(BlockEnd, CdAudioPlaysThroughTheFrontPairAndAtFullImmersionTheDelayedRearPair) {
  // 1,536 frames leave more than 900 after the longer rear delay of 617 in which both rear feeds
  // sound.
  constexpr std::size_t kFrames = 12 * 128;
  struct Case {
    float immersion;
    int front_side_fifths;  // k·side in fifths of side
    int rear_side_fifths;   // w·side in fifths of side
  };
  // An amount that is not a number plays as 0.
  const Case cases[] = {{0, 5, 0}, {-1, 5, 0}, {NAN, 5, 0}, {1, 4, 3}, {2, 4, 3}};
  std::vector<int> mid(kFrames);
  // Keeping side in fifths makes the scaled feeds whole numbers. With a fifth of 7, side is 35,
  // the front share 4/5 is 28 and the rear share 3/5 is 21, so the voices carry no rounding of
  // their own.
  std::vector<int> fifth(kFrames);  // side / 5
  for (std::uint32_t n = 0; n < kFrames; n++) {
    mid[n] = noise(n, 5000);
    fifth[n] = noise(n + 99999, 1000);
  }
  for (const Case& c : cases) {
    Renderer cd = enabled_renderer();
    cd.set_cd_route(true, c.immersion);
    Renderer speakers = enabled_renderer();
    const float azimuths[] = {-30, 30, -110, 110};
    for (std::uint32_t k = 0; k < 4; k++) {
      speakers.set_source(k + 1, direction(azimuths[k]), true);
      ASSERT_TRUE(speakers.set_route(k, k + 1));
    }
    std::vector<TapFrame> cd_frames;
    std::vector<TapFrame> voice_frames;
    for (std::size_t n = 0; n < kFrames; n++) {
      TapFrame f = quiet_frame();
      f.cd = {mid[n] + 5 * fifth[n], mid[n] - 5 * fifth[n]};
      cd_frames.push_back(f);
      TapFrame v = quiet_frame();
      const int feeds[] = {mid[n] + c.front_side_fifths * fifth[n],
                           mid[n] - c.front_side_fifths * fifth[n],
                           n >= 441 ? c.rear_side_fifths * fifth[n - 441] : 0,
                           n >= 617 ? -c.rear_side_fifths * fifth[n - 617] : 0};
      for (std::size_t k = 0; k < 4; k++) {
        v.voices[k] = static_cast<std::int16_t>(feeds[k]);
        v.voice_volumes[k] = testing::kUnitVolume;
      }
      voice_frames.push_back(v);
    }
    const std::vector<std::int16_t> heard = render(cd, cd_frames);
    const std::vector<std::int16_t> want = render(speakers, voice_frames);
    int worst = 0;
    for (std::size_t n = 0; n < heard.size(); n++) {
      worst = std::max(worst, std::abs(heard[n] - want[n]));
    }
    EXPECT_LE(worst, 2) << "immersion " << c.immersion;
  }
}

TEST(BlockEnd, TheSoftLimiterBendsAboveTheKneeAndNeverReachesFullScale) {
  struct Case {
    std::int32_t cd;  // at half main volume: cd / 65,536 before the limiter
    std::int16_t want;
  };
  // The wanted counts follow 0.85 + 0.15·d / (d + 0.15), with d the excess over 0.85. An input of
  // 65,536 is 1.0, so d = 0.15 and the result is 0.925, or 30,310 counts. An input of 55,704 is
  // just under the knee and is simply halved.
  const Case cases[] = {
      {65536, 30310},  {-65536, -30310}, {55704, 27852},       {-55704, -27852},
      {131072, 32201}, {1 << 30, 32767}, {-(1 << 30), -32768}, {1000, 500},
  };
  for (const Case& c : cases) {
    Renderer r = enabled_renderer();
    TapFrame f = quiet_frame();
    f.cd = {c.cd, c.cd};
    const std::vector<std::int16_t> out = render(r, std::vector<TapFrame>(128, f));
    EXPECT_EQ(out[0], c.want) << c.cd;
    // Index 255 is the right side of the last frame. Equal first and last counts show that a
    // constant input gets the same gain throughout the block.
    EXPECT_EQ(out[255], c.want) << c.cd;
  }
}

TEST(BlockEnd, ASourceNoVoiceRoutesToIsRemovedAtTheFifthBlockEnd) {
  Renderer r = enabled_renderer();
  r.set_source(1, direction(10), true);
  r.set_source(2, direction(20), true);
  // Routing to an id that was never placed creates that source, which is why the list below holds
  // three.
  ASSERT_TRUE(r.set_route(3, 3));
  const auto ids = [&] {
    std::vector<std::uint32_t> out;
    for (const Source& s : r.source_list()) out.push_back(s.id);
    return out;
  };
  const std::vector<TapFrame> block(128, quiet_frame());
  for (int b = 0; b < 4; b++) render(r, block);
  EXPECT_EQ(ids(), (std::vector<std::uint32_t>{1, 2, 3}));
  // At this point sources 1 and 2 have both been through four block ends without a voice. The
  // route saves source 2, and the next end removes only source 1.
  ASSERT_TRUE(r.set_route(5, 2));  // back in time: source 2 counts again from 0
  render(r, block);
  EXPECT_EQ(ids(), (std::vector<std::uint32_t>{2, 3}));
  // Routes hold positions in the source list, not ids. Once source 1 is gone, source 3 sits at
  // position 1 and source 2 at 0, so the stored positions must be shifted on each removal.
  EXPECT_EQ(r.routes()[3], 1u);
  EXPECT_EQ(r.routes()[5], 0u);
  ASSERT_TRUE(r.set_route(5, std::nullopt));
  for (int b = 0; b < 4; b++) render(r, block);
  EXPECT_EQ(ids(), (std::vector<std::uint32_t>{2, 3}));
  render(r, block);
  EXPECT_EQ(ids(), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(r.routes()[3], 0u);
  EXPECT_EQ(r.routes()[5], std::nullopt);
}

// A random scene rendered on the given vector path: an odd or even number of sources turning at
// their own speeds (so that some crossfade), fed by one voice, by a pair, by voices apart or by
// none, voices that are not routed or whose volumes move, CD audio and the plain mix; the output,
// and how many source blocks crossfaded.
std::pair<std::vector<std::int16_t>, std::size_t> random_scene(fft::VectorPath path,
                                                               unsigned seed) {
  // The vector path is a global setting. It is saved here and put back before returning, so that
  // later tests do not run on the path chosen for this scene.
  const fft::VectorPath before = fft::vector_path();
  fft::use_vector_path(path);
  // Both paths must see one and the same scene, so the order of the draws matters and none may
  // depend on what the renderer puts out.
  std::mt19937 random(seed);
  const std::size_t count = std::uniform_int_distribution<std::size_t>(3, 17)(random);
  std::uniform_real_distribution<float> degrees(-180, 180);
  std::vector<float> start(count), speed(count);
  for (std::size_t k = 0; k < count; k++) {
    start[k] = degrees(random);
    // At most 3 degrees per block, so some sources turn fast enough for a crossfade while others
    // hardly move.
    speed[k] = degrees(random) / 60;
  }
  Renderer r = enabled_renderer();
  r.set_cd_route(true, 0.8f);
  // The first voices lead their own turning sources; each later one shares one of those, is
  // unrouted, or with the next voice (from an even one) feeds a pair's source of its own.
  for (std::size_t v = 0; v < kVoices; v++) {
    const auto id = static_cast<std::uint32_t>(v);
    const std::uint32_t choice = random() % 3;
    if (v < count) {
      EXPECT_TRUE(r.set_route(v, id));
    } else if (choice == 0 && v % 2 == 0) {
      EXPECT_TRUE(r.set_route(v, 100 + id));
      EXPECT_TRUE(r.set_route(v + 1, 100 + id));
      // The second voice of the pair is already routed, so the loop skips it.
      v++;
    } else if (choice == 1) {
      EXPECT_TRUE(r.set_route(v, static_cast<std::uint32_t>(random() % count)));
    }
  }
  std::uniform_int_distribution<int> sample(-9000, 9000);
  std::uniform_int_distribution<int> volume(0, 0x3FFF);
  std::array<std::array<std::int16_t, 2>, kVoices> volumes{};
  std::vector<std::int16_t> out;
  std::size_t crossfades = 0;
  for (std::size_t n = 0; n < 24 * 128; n++) {
    // A position of 0 before a push means a new block is about to start, so the positions change
    // once per block.
    if (r.block_position() == 0) {
      const float block = static_cast<float>(n / 128);
      for (std::uint32_t k = 0; k < count; k++) {
        r.set_source(k, direction(start[k] + speed[k] * block, speed[k]), true);
      }
    }
    TapFrame f = quiet_frame();
    for (std::size_t v = 0; v < kVoices; v++) {
      // Voice v gets new volumes at frames v, v + 50, v + 100 and so on, so changes are spread
      // over the block and fall on different samples in different blocks. Before its first turn a
      // voice has volume 0.
      if (n % 50 == v) {
        volumes[v] = {static_cast<std::int16_t>(volume(random)),
                      static_cast<std::int16_t>(volume(random))};
      }
      f.voices[v] = static_cast<std::int16_t>(random() % 7 == 0 ? 0 : sample(random));
      f.voice_volumes[v] = volumes[v];
    }
    f.cd = {static_cast<std::int16_t>(sample(random)), static_cast<std::int16_t>(sample(random))};
    f.mix = {static_cast<std::int16_t>(sample(random)), 0};
    r.push(f, out);
    // After a push, position 0 means this frame completed a block and the flags have just been
    // updated.
    if (r.block_position() == 0) {
      for (const Source& s : r.source_list()) crossfades += s.crossfade;
    }
  }
  fft::use_vector_path(before);
  return {out, crossfades};
}

TEST(BlockEnd, TheAvx2PathRendersThePlainPathsBits) {
  if (!fft::vector_path_available(fft::VectorPath::kAvx2)) GTEST_SKIP() << "no AVX2 here";
  for (const unsigned seed : {3u, 40u, 511u, 90001u}) {
    const auto [wide, wide_crossfades] = random_scene(fft::VectorPath::kAvx2, seed);
    const auto [plain, plain_crossfades] = random_scene(fft::VectorPath::kPlain, seed);
    // Equality would prove little about the crossfade code if no source had crossfaded, so the
    // scene must contain at least one.
    ASSERT_GT(plain_crossfades, 0u) << "seed " << seed;
    EXPECT_EQ(wide_crossfades, plain_crossfades) << "seed " << seed;
    EXPECT_EQ(wide, plain) << "seed " << seed;
    EXPECT_TRUE(std::ranges::any_of(plain, [](std::int16_t v) { return std::abs(v) > 1000; }));
  }
}

}  // namespace
}  // namespace block_test
}  // namespace qel_binaural::render
