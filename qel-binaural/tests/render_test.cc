/*
 * Drives a Renderer frame by frame and checks its samples, gain and source list against values
 * worked out by hand or against a second renderer set up differently. The push call gives output
 * only in whole blocks of 128 pairs, so the frame count decides what a test can see: multiples of
 * 128 from a fresh block return everything, and other counts stop mid-block, where the running
 * sums can be read. Many tests start from enabled_renderer, whose gain is already 1, so that the
 * gain's long ramp stays out of their results. They set sources and routes after that, because
 * reset drops both.
 */
#include "qel_binaural/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "qel_binaural/pan.h"
#include "render_frames.h"

namespace qel_binaural::render {
namespace {

using testing::enabled_renderer;
using testing::noise;
using testing::quiet_frame;
using testing::render;
using testing::voice_frame;

// How far a source's level moves at each block start while it fades. Seventeen steps reach 2176 /
// 2205, about 0.987, and the eighteenth would pass 1, so the level stops there.
constexpr float kLevelStep = 128.0f / 2205.0f;

// Frames whose own output pairs all differ, with a routed and an unrouted voice sounding.
std::vector<TapFrame> busy_frames(std::size_t count) {
  // Tests that route a voice of these frames route voice 0, which leaves voice 5 to the plain mix.
  std::vector<TapFrame> frames;
  for (std::size_t n = 0; n < count; n++) {
    TapFrame f = voice_frame(0, noise(static_cast<std::uint32_t>(n), 9000));
    f.voices[5] = noise(static_cast<std::uint32_t>(n + 7777), 4000);
    f.voice_volumes[5] = {12000, 3000};
    f.reverb = {300, -300};
    f.cd = {1000, -2000};
    // The pair identifies its frame, so a sample that is lost or shifted shows up. The second
    // value fits 16 bits up to n = 10922, as -3 × 10922 = -32766.
    f.mix = {static_cast<std::int16_t>(n), static_cast<std::int16_t>(-3 * static_cast<int>(n))};
    frames.push_back(f);
  }
  return frames;
}

TEST(Renderer, NeverEnabledReturnsEachBlocksOwnPairsOnceTheBlockIsComplete) {
  Renderer r;
  ASSERT_TRUE(r.set_route(0, 1));
  const std::vector<TapFrame> frames = busy_frames(300);
  std::vector<std::int16_t> out;
  for (std::size_t n = 0; n < frames.size(); n++) {
    r.push(frames[n], out);
    // The division comes first and drops the remainder, which counts whole blocks: 0 values after
    // frame 126, 256 after frame 127. Of the 300 frames, the last 44 stay pending, so the
    // comparison below ends at frame 256.
    ASSERT_EQ(out.size(), (n + 1) / 128 * 256) << "after frame " << n;
  }
  for (std::size_t n = 0; n < 256; n++) {
    EXPECT_EQ(out[2 * n], frames[n].mix[0]) << n;
    EXPECT_EQ(out[2 * n + 1], frames[n].mix[1]) << n;
  }
}

TEST(Renderer, TheGainReachesOneAtThe4411thSampleAndAfterDisablingPassesTheFramesExactly) {
  Renderer r;
  r.set_enabled(true);
  TapFrame loud = quiet_frame();
  loud.mix = {32767, -32768};
  // 4480 is 35 whole blocks, so every frame pushed also comes out and the ramp's end lies inside
  // the last block.
  const std::vector<TapFrame> up(4480, loud);
  const std::vector<std::int16_t> rising = render(r, up);
  ASSERT_EQ(rising.size(), 2u * 4480);
  // The console's share is 1 − gain: one count short of gone at the 4,410th sample.
  EXPECT_EQ(rising[2 * 4409], 1);
  EXPECT_EQ(rising[2 * 4409 + 1], -1);
  for (std::size_t n = 4410; n < 4480; n++) {
    ASSERT_EQ(rising[2 * n], 0) << n;
    ASSERT_EQ(rising[2 * n + 1], 0) << n;
  }
  EXPECT_EQ(r.gain(), 1.0f);

  r.set_enabled(false);
  TapFrame medium = quiet_frame();
  medium.mix = {20000, -20000};  // below the limiter's knee
  // The steady frames last exactly as long as the ramp down. The busy frames then begin at index
  // 4410, the first sample where the gain must be 0, and together the 5120 frames make 40 whole
  // blocks.
  std::vector<TapFrame> frames(4410, medium);
  for (const TapFrame& f : busy_frames(710)) frames.push_back(f);
  const std::vector<std::int16_t> falling = render(r, frames);
  ASSERT_EQ(falling.size(), 2u * frames.size());
  // One sample before the end of the ramp the remaining gain still costs one count of 20000.
  EXPECT_EQ(falling[2 * 4409], 19999);
  EXPECT_EQ(falling[2 * 4409 + 1], -19999);
  for (std::size_t n = 4410; n < frames.size(); n++) {
    ASSERT_EQ(falling[2 * n], frames[n].mix[0]) << n;
    ASSERT_EQ(falling[2 * n + 1], frames[n].mix[1]) << n;
  }
  EXPECT_EQ(r.gain(), 0.0f);
}

TEST(Renderer, AVolumeWordWithATopBitSetStaysWholeInThePlainMix) {
  // As a signed value, a volume with its top bit set is negative. The cases set that bit on the
  // left, on the right and on both, and unpan yields no place for such words.
  const std::array<std::int16_t, 2> volumes[] = {
      {static_cast<std::int16_t>(0x8000), 20000},
      {20000, static_cast<std::int16_t>(0x8000)},
      {-1, -1},
  };
  for (const auto& volume : volumes) {
    std::vector<TapFrame> frames;
    for (std::uint32_t n = 0; n < 256; n++) {
      TapFrame f = voice_frame(3, noise(n, 8000));
      f.voice_volumes[3] = volume;
      frames.push_back(f);
    }
    Renderer plain = enabled_renderer();
    Renderer routed = enabled_renderer();
    // The only difference between the two renderers is this route, so equal output means that the
    // voice stayed in the plain mix although it was routed.
    ASSERT_TRUE(routed.set_route(3, 9));
    EXPECT_EQ(render(routed, frames), render(plain, frames)) << volume[0] << "," << volume[1];
    EXPECT_EQ(routed.sources().at(0).level_db, std::nullopt);
    EXPECT_EQ(routed.sources().at(0).gain, 0.0f);
  }
  // A placeable word does reach the source.
  std::vector<TapFrame> frames;
  // Without this counterpart the checks above would also pass if the route had no effect at all.
  for (std::uint32_t n = 0; n < 128; n++) frames.push_back(voice_frame(3, noise(n, 8000)));
  Renderer routed = enabled_renderer();
  ASSERT_TRUE(routed.set_route(3, 9));
  render(routed, frames);
  EXPECT_TRUE(routed.sources().at(0).level_db.has_value());
  EXPECT_FLOAT_EQ(routed.sources().at(0).gain, 1.0f);
}

// Two voices sharing a source are summed the same way wherever they sit: a pair on an even voice
// and the next, which the frame loop adds side by side, against the same pair on an odd voice and
// the next. Each pair's first voice falls silent now and then, and the second's volume changes.
TEST(Renderer, ASourceFedByAnAlignedPairRendersAsOneFedByAnyTwoVoices) {
  const auto frames_on = [](std::size_t first) {
    std::vector<TapFrame> frames;
    for (std::uint32_t n = 0; n < 700; n++) {
      TapFrame f = quiet_frame();
      // Even and odd noise indices keep the two voices' samples independent. The zero in every
      // fifth frame makes the first voice drop out while the second goes on.
      f.voices[first] = n % 5 == 0 ? 0 : noise(2 * n, 7000);
      f.voices[first + 1] = noise(2 * n + 1, 5000);
      f.voice_volumes[first] = {20000, 6000};
      // Frame 300 is 44 frames into the third block, so the volume changes in the middle of a
      // block and not at its start.
      f.voice_volumes[first + 1] = n < 300 ? std::array<std::int16_t, 2>{4000, 16000}
                                           : std::array<std::int16_t, 2>{23040, 23040};
      frames.push_back(f);
    }
    return frames;
  };
  Renderer aligned = enabled_renderer();
  Renderer apart = enabled_renderer();
  ASSERT_TRUE(aligned.set_route(2, 4));
  ASSERT_TRUE(aligned.set_route(3, 4));
  ASSERT_TRUE(apart.set_route(5, 4));
  ASSERT_TRUE(apart.set_route(6, 4));
  const std::vector<TapFrame> a = frames_on(2);
  const std::vector<TapFrame> b = frames_on(5);
  // Steps of 100 never end on a block boundary within the 700 frames: the stops fall at block
  // positions 100, 72, 44, 16, 116, 88 and 60. Each comparison therefore sees sums that are still
  // growing.
  for (std::size_t start = 0; start < a.size(); start += 100) {
    const std::size_t count = std::min<std::size_t>(100, a.size() - start);
    ASSERT_EQ(render(aligned, std::span(a).subspan(start, count)),
              render(apart, std::span(b).subspan(start, count)))
        << "frames " << start << " on";
    ASSERT_EQ(aligned.source_list().size(), 1u);
    ASSERT_EQ(apart.source_list().size(), 1u);
    const Source& x = aligned.source_list()[0];
    const Source& y = apart.source_list()[0];
    // These are exact comparisons of floats. Floating-point addition depends on its order, so both
    // ways of feeding a source must add in the same order to pass.
    ASSERT_EQ(x.pan_sum, y.pan_sum) << start;
    ASSERT_EQ(x.gain_sum, y.gain_sum) << start;
    ASSERT_EQ(x.peak, y.peak) << start;
    ASSERT_EQ(x.input, y.input) << start;
  }
}

// Setting a route again mid-block, as it is, remakes the feeds there and changes no sample: led
// sources fed by one voice and by an aligned pair, the cut at every kind of block position.
TEST(Renderer, ARouteSetAgainMidBlockChangesNoSample) {
  std::vector<TapFrame> frames;
  // The route is set again in the second of three blocks, so the third shows whether anything
  // wrong was carried on past the cut.
  for (std::uint32_t n = 0; n < 3 * kBlock; n++) {
    TapFrame f = voice_frame(0, noise(3 * n, 8000));
    f.voices[2] = noise(3 * n + 1, 6000);
    f.voices[3] = n % 7 == 0 ? 0 : noise(3 * n + 2, 5000);
    f.voice_volumes[2] = {9000, 20000};
    f.voice_volumes[3] = {16000, 4000};
    frames.push_back(f);
  }
  const auto routed = [] {
    // The sources are given their directions before the routes name them; a route to an unknown id
    // would create a source straight ahead instead. The checks use EXPECT because ASSERT can't be
    // used in a function that returns a value.
    Renderer r = enabled_renderer();
    r.set_source(1, Direction{1, 0, 1}, true);
    r.set_source(2, Direction{-1, 0, 0}, true);
    EXPECT_TRUE(r.set_route(0, 1));
    EXPECT_TRUE(r.set_route(2, 2));
    EXPECT_TRUE(r.set_route(3, 2));
    return r;
  };
  Renderer plain = routed();
  const std::vector<std::int16_t> want = render(plain, frames);
  for (const std::size_t cut : {1u, 5u, 64u, 126u, 127u}) {
    Renderer r = routed();
    std::vector<std::int16_t> out;
    for (std::size_t n = 0; n < frames.size(); n++) {
      // This runs before the frame is pushed, so the block already holds cut frames. Only voice 3
      // of the pair is routed again, while voice 2 keeps the feed it had.
      if (n == kBlock + cut) {
        ASSERT_TRUE(r.set_route(0, 1));
        ASSERT_TRUE(r.set_route(3, 2));
      }
      r.push(frames[n], out);
    }
    EXPECT_EQ(out, want) << "cut at " << cut;
  }
}

// Mid-block, a source's pan sum, gain sum and peak hold what the block's sounding voices have
// added so far, in frame order and voice order within a frame: for a source fed by one voice and
// for one fed by two, before and after a route changes during the block.
TEST(Renderer, InspectionDuringABlockShowsTheSumsSoFar) {
  Renderer r = enabled_renderer();
  ASSERT_TRUE(r.set_route(0, 1));
  ASSERT_TRUE(r.set_route(2, 2));
  ASSERT_TRUE(r.set_route(3, 2));
  // Indexed by voice. Voice 1 is never fed here, and its zeros only keep the later entries in
  // place.
  const std::array<std::array<std::int16_t, 2>, 4> volumes{
      {{23040, 23040}, {0, 0}, {9000, 20000}, {16000, 4000}}};
  struct Sums {
    float pan = 0;
    float gain = 0;
    float peak = 0;
  };
  std::array<Sums, 2> want{};  // sources 1 and 2
  // feeds gives, for each voice, the index in want of the source it feeds, or -1 for none. Sources
  // 1 and 2 were created in that order, so they have the same indices in the renderer's source
  // list.
  const auto push = [&](std::uint32_t n, const std::array<int, 4>& feeds) {
    TapFrame f = quiet_frame();
    for (std::size_t v : {0u, 2u, 3u}) {
      f.voices[v] = v == 3 && n % 3 == 0 ? 0 : noise(n * 4 + static_cast<std::uint32_t>(v), 5000);
      f.voice_volumes[v] = volumes[v];
      // A silent sample adds nothing, not even its level. Voice 3, silent in every third frame,
      // would otherwise make the sums differ.
      if (f.voices[v] == 0 || feeds[v] < 0) continue;
      // The left volume goes through an unsigned 16-bit type so that a sign could not spread into
      // the right half. For the right volume the shift pushes those bits out.
      const auto unpanned = pan::unpan(static_cast<std::uint16_t>(volumes[v][0]) |
                                       static_cast<std::uint32_t>(volumes[v][1]) << 16);
      Sums& sums = want[static_cast<std::size_t>(feeds[v])];
      // Pans are weighted by level, so that the pan sum over the gain sum is the mean place, with
      // louder voices counting for more.
      sums.pan += unpanned->pan * unpanned->level;
      sums.gain += unpanned->level;
      sums.peak = std::max(sums.peak, unpanned->level);
    }
    // The output is dropped because there is none: the test pushes 90 frames in all, fewer than a
    // block, so the sums are never started afresh.
    std::vector<std::int16_t> out;
    r.push(f, out);
  };
  const auto expect_sums = [&](const char* when) {
    for (std::size_t k = 0; k < 2; k++) {
      const Source& s = r.source_list()[k];
      EXPECT_EQ(s.pan_sum, want[k].pan) << when << " source " << s.id;
      EXPECT_EQ(s.gain_sum, want[k].gain) << when << " source " << s.id;
      EXPECT_EQ(s.peak, want[k].peak) << when << " source " << s.id;
    }
  };
  for (std::uint32_t n = 0; n < 50; n++) push(n, {0, -1, 1, 1});
  expect_sums("after 50 frames");
  // Voice 3 moves to source 1, which two voices then share, and source 2 is left to voice 2.
  ASSERT_TRUE(r.set_route(3, 1));
  // The expected sums carry on from the first 50 frames. What voice 3 added to source 2 before the
  // change must stay there, and only its later samples count for source 1.
  for (std::uint32_t n = 50; n < 90; n++) push(n, {0, -1, 1, 0});
  expect_sums("after 90 frames");
  // Guards against a pass in which both sides are merely zero.
  EXPECT_GT(want[0].gain, 0.0f);
  EXPECT_GT(want[1].gain, 0.0f);
}

TEST(Renderer, RoutingToAnUnknownIdCreatesASourceAheadAtFullLevelPlaced) {
  Renderer r;
  // This source takes index 0, so the one created by the route lands at index 1 and its index
  // can't be confused with its id.
  r.set_source(4, Direction{1, 0, 0}, false);
  ASSERT_TRUE(r.set_route(7, 42));
  ASSERT_EQ(r.source_list().size(), 2u);
  const Source& s = r.source_list()[1];
  EXPECT_EQ(s.id, 42u);
  EXPECT_EQ(s.position, SourcePosition(Direction{0, 0, 1}));
  EXPECT_EQ(s.level, 1.0f);
  EXPECT_TRUE(s.placed);
  // A route holds the source's index in the list, while the request holds the id that was asked
  // for.
  EXPECT_EQ(r.routes()[7], 1u);
  EXPECT_EQ(r.requested()[7], 42u);
  EXPECT_EQ(r.sources()[1].voices, 1u);

  // Routing to an existing id creates nothing; unrouting keeps the request's absence.
  ASSERT_TRUE(r.set_route(8, 4));
  EXPECT_EQ(r.source_list().size(), 2u);
  EXPECT_EQ(r.routes()[8], 0u);
  ASSERT_TRUE(r.set_route(7, std::nullopt));
  EXPECT_EQ(r.routes()[7], std::nullopt);
  EXPECT_EQ(r.requested()[7], std::nullopt);
}

TEST(Renderer, RefusesVoicesPast23AndChangesNothing) {
  Renderer r;
  r.start_journal();
  // 24 is the first voice out of range; the last line of the test shows that 23 is still accepted.
  for (const std::size_t voice : {24u, 25u, 1000u}) {
    const auto refused = r.set_route(voice, 3);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "voice " + std::to_string(voice) + " is not one of 0 to 23");
  }
  EXPECT_TRUE(r.source_list().empty());
  // The journal runs from before the refusals, so an empty change list shows that a refused call
  // isn't recorded either.
  EXPECT_TRUE(r.journal()->changes.empty());
  EXPECT_TRUE(r.set_route(23, 3));
}

// The level seen at the first frame of each block, that is after each block start.
std::vector<float> levels_at_block_starts(Renderer& r, std::size_t blocks) {
  // The renderer must have a source and stand at a block start. Each round pushes exactly 128
  // frames, so it ends at a block start again and calls can follow one another, as the fade tests
  // do.
  std::vector<float> levels;
  std::vector<std::int16_t> out;
  for (std::size_t b = 0; b < blocks; b++) {
    r.push(quiet_frame(), out);
    levels.push_back(r.source_list()[0].level);
    for (std::size_t n = 1; n < 128; n++) r.push(quiet_frame(), out);
  }
  return levels;
}

TEST(Renderer, FadeInRisesFromSilenceAndReachesFullLevelAtThe18thBlockStart) {
  Renderer r;
  // This must come before the route. Routing first would create source 5 at full level, and there
  // would be no rise to see.
  r.fade_in_source(5, Direction{0, 0, 1});
  ASSERT_TRUE(r.set_route(0, 5));
  EXPECT_EQ(r.source_list()[0].level, 0.0f);
  const std::vector<float> levels = levels_at_block_starts(r, 19);
  EXPECT_FLOAT_EQ(levels[0], kLevelStep);
  // Index 16 is the 17th block start, where the level is about 0.987.
  EXPECT_LT(levels[16], 1.0f);
  EXPECT_EQ(levels[17], 1.0f);
  EXPECT_EQ(levels[18], 1.0f);
}

// The mean square of a block whose i-th sample is amplitude × weight(i).
template <class Weight>
float rms_of(float amplitude, Weight weight) {
  double energy = 0;
  for (std::size_t i = 0; i < 128; i++) energy += std::pow(amplitude * weight(i), 2);
  // The root is taken here, so that 20 × log10 of the result is the level in decibels.
  return static_cast<float>(std::sqrt(energy / 128));
}

TEST(Renderer, WithinABlockTheShareRampsFromTheLevelAtTheBlockStartUnlessTheSourceIsNew) {
  // Sample 0.25 at loudness 0.5: 0.125 reaches a source at full share.
  const std::vector<TapFrame> frames(128, voice_frame(0, 8192));
  Renderer fading;
  fading.fade_in_source(5, Direction{0, 0, 1});
  ASSERT_TRUE(fading.set_route(0, 5));
  render(fading, frames);
  // In its first block the source rises from 0 at sample 0 toward one level step, reaching 127/128
  // of the step at the last sample.
  const float ramped = rms_of(0.125f, [](std::size_t i) { return kLevelStep * i / 128.0f; });
  EXPECT_NEAR(*fading.sources()[0].level_db, 20 * std::log10(ramped), 1e-3);

  Renderer late;
  std::vector<std::int16_t> out;
  for (std::size_t n = 0; n < 128; n++) {
    // Setting the route here creates the source halfway through the block, already at full level,
    // with no earlier level to ramp from.
    if (n == 64) {
      ASSERT_TRUE(late.set_route(0, 5));
    }
    late.push(frames[n], out);
  }
  // Half the block at 0.125 gives 0.125 × √0.5, about 0.088 or -21.1 dB. A ramp across the block
  // would give a different figure.
  const float whole = rms_of(0.125f, [](std::size_t i) { return i >= 64 ? 1.0f : 0.0f; });
  EXPECT_NEAR(*late.sources()[0].level_db, 20 * std::log10(whole), 1e-3);
}

TEST(Renderer, SetSourceOnAnExistingIdKeepsItsLevelAndFadesTowardTheNewTarget) {
  Renderer r;
  r.fade_in_source(5, Direction{0, 0, 1});
  ASSERT_TRUE(r.set_route(0, 5));
  // Three block starts bring the level to three steps, 384 / 2205 or about 0.174.
  levels_at_block_starts(r, 3);
  const float level = r.source_list()[0].level;
  r.set_source(5, Stage{.azimuth = 90}, false);
  const Source& s = r.source_list()[0];
  EXPECT_EQ(s.level, level);
  EXPECT_FALSE(s.placed);
  EXPECT_EQ(s.position, SourcePosition(Stage{.azimuth = 90}));
  // Three steps down undo the three up, perhaps but for a rounding remainder. At the fourth start
  // the level has to be exactly 0.
  const std::vector<float> levels = levels_at_block_starts(r, 4);
  EXPECT_FLOAT_EQ(levels[0], level - kLevelStep);
  EXPECT_EQ(levels[3], 0.0f);
  // An existing source fades up again from where it is.
  r.fade_in_source(5, Direction{0, 0, 1});
  EXPECT_EQ(r.source_list()[0].level, 0.0f);
  EXPECT_FLOAT_EQ(levels_at_block_starts(r, 1)[0], kLevelStep);
}

TEST(Renderer, AMutedFrameFeedsNoSourceButKeepsItsCdAudio) {
  for (const bool cd_route : {false, true}) {
    std::vector<TapFrame> muted;
    std::vector<TapFrame> cd_only;
    for (std::uint32_t n = 0; n < 256; n++) {
      TapFrame f = voice_frame(2, noise(n, 8000));
      // The reverb has no counterpart in the CD-only frames, so equal output also shows that a
      // muted frame's reverb is not heard.
      f.reverb = {noise(n + 1, 3000), noise(n + 2, 3000)};
      f.cd = {noise(n + 3, 9000), noise(n + 4, 9000)};
      TapFrame cd = quiet_frame();
      cd.cd = f.cd;
      f.muted = true;
      muted.push_back(f);
      cd_only.push_back(cd);
    }
    Renderer a = enabled_renderer();
    Renderer b = enabled_renderer();
    for (Renderer* r : {&a, &b}) {
      ASSERT_TRUE(r->set_route(2, 1));
      r->set_cd_route(cd_route, 0.5f);
    }
    const std::vector<std::int16_t> heard = render(a, muted);
    EXPECT_EQ(heard, render(b, cd_only)) << "CD route " << cd_route;
    EXPECT_EQ(a.sources()[0].level_db, std::nullopt);
    // Two silent outputs would be equal as well, so the CD audio has to be heard for the
    // comparison to mean anything.
    EXPECT_TRUE(std::ranges::any_of(heard, [](std::int16_t v) { return v != 0; }));
  }
}

TEST(Renderer, FlushOriginalHandsBackThePendingPairsAndStartsANewBlock) {
  Renderer r = enabled_renderer();
  ASSERT_TRUE(r.set_route(0, 1));
  std::vector<std::int16_t> out;
  // With no frame pending, a flush appends nothing.
  r.flush_original(out);
  EXPECT_TRUE(out.empty());

  const std::vector<TapFrame> frames = busy_frames(37);
  EXPECT_TRUE(render(r, frames).empty());
  r.flush_original(out);
  // 37 frames are too few for a block, so the render above returns nothing and the flush returns
  // all 37 pairs. They are the frames' own mix pairs, even though the renderer's gain is 1.
  ASSERT_EQ(out.size(), 74u);
  for (std::size_t n = 0; n < 37; n++) {
    EXPECT_EQ(out[2 * n], frames[n].mix[0]);
    EXPECT_EQ(out[2 * n + 1], frames[n].mix[1]);
  }
  EXPECT_EQ(r.block_position(), 0u);
  // The flushed sound is gone: a silent block after it is silent.
  const std::vector<std::int16_t> next = render(r, std::vector<TapFrame>(128, quiet_frame()));
  // Had the 37 frames been kept, their sound would open this block.
  ASSERT_EQ(next.size(), 256u);
  EXPECT_TRUE(std::ranges::all_of(next, [](std::int16_t v) { return v == 0; }));
}

TEST(Renderer, ResetForgetsSourcesAndRoutesAndLetsTheGainJump) {
  Renderer r;
  r.set_enabled(true);
  ASSERT_TRUE(r.set_route(0, 1));
  r.set_source(2, Direction{1, 0, 0}, true);
  // 200 frames leave the gain partway up its ramp of 4410 samples and leave 72 frames in an
  // unfinished block, so the reset has both to deal with.
  render(r, busy_frames(200));
  ASSERT_GT(r.gain(), 0.0f);
  ASSERT_LT(r.gain(), 1.0f);
  r.reset();
  // The reset keeps the enabled setting and moves the gain straight to its target, 1 here and 0
  // once disabled below. enabled_renderer relies on this.
  EXPECT_EQ(r.gain(), 1.0f);
  EXPECT_TRUE(r.source_list().empty());
  EXPECT_EQ(r.block_position(), 0u);
  for (std::size_t v = 0; v < kVoices; v++) {
    EXPECT_EQ(r.routes()[v], std::nullopt);
    EXPECT_EQ(r.requested()[v], std::nullopt);
  }
  // Nothing of the sound before the reset is heard after it.
  const std::vector<std::int16_t> next = render(r, std::vector<TapFrame>(256, quiet_frame()));
  EXPECT_TRUE(std::ranges::all_of(next, [](std::int16_t v) { return v == 0; }));
  r.set_enabled(false);
  r.reset();
  EXPECT_EQ(r.gain(), 0.0f);
}

TEST(Renderer, AimsDirectionsAndStagePlacesTurnedByTheStageRotation) {
  Renderer r;
  // The nine numbers are read row by row: ahead, (0, 0, 1), picks out the last column, (1, 0, 0).
  // Read by columns, the same numbers would turn ahead to the left.
  const Rotation quarter_right{0, 0, 1, 0, 1, 0, -1, 0, 0};  // ahead becomes right
  struct Case {
    SourcePosition position;
    std::optional<float> pan;
    Rotation rotation;
    std::optional<Vec3> want;
  };
  const float half = std::sqrt(0.5f);
  // In the wanted vectors x points right, y down and z ahead, and each has length 1: (3, 0, 3)
  // becomes (0.707, 0, 0.707). Directions ignore the pan and the stage rotation, while stage
  // places follow both. With no pan a stage place sits at its own azimuth, so 30 degrees gives
  // (sin 30°, 0, cos 30°). Vectors that are nearly zero or not finite have no aim, and neither
  // does a stage place under an all-zero rotation.
  const Case cases[] = {
      {Direction{0, 0, 2}, std::nullopt, kIdentity, Vec3{0, 0, 1}},
      {Direction{3, 0, 3}, 1.0f, kIdentity, Vec3{half, 0, half}},
      {Direction{0, 0, 1e-7f}, std::nullopt, kIdentity, std::nullopt},
      {Direction{NAN, 0, 1}, std::nullopt, kIdentity, std::nullopt},
      {Direction{0, 0, INFINITY}, std::nullopt, kIdentity, std::nullopt},
      {Stage{.azimuth = 90, .elevation = 0}, std::nullopt, kIdentity, Vec3{1, 0, 0}},
      {Stage{.azimuth = 0, .elevation = 90}, std::nullopt, kIdentity, Vec3{0, -1, 0}},
      // 30 + (32768 − 16384) / 16384 × 60 = 90 degrees.
      {Stage{.azimuth = 30, .home_pan = 16384, .spread = 60}, 32768.0f, kIdentity, Vec3{1, 0, 0}},
      {Stage{.azimuth = 30, .home_pan = 16384, .spread = 60}, std::nullopt, kIdentity,
       Vec3{0.5f, 0, std::sqrt(0.75f)}},
      {Stage{.azimuth = 0}, std::nullopt, quarter_right, Vec3{1, 0, 0}},
      {Direction{0, 0, 1}, std::nullopt, quarter_right, Vec3{0, 0, 1}},
      {Stage{.azimuth = 0}, std::nullopt, Rotation{}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The rotation stays in the renderer from one case to the next, so each case sets its own.
    r.set_stage_rotation(c.rotation);
    Source s;
    s.position = c.position;
    const auto got = r.aim(s, c.pan);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    for (std::size_t i = 0; i < 3; i++) EXPECT_NEAR((*got)[i], (*c.want)[i], 1e-6f) << i;
  }
}

TEST(Renderer, ReportsEachSourceWithItsDirectionPanLevelAndVoices) {
  Renderer r = enabled_renderer();
  r.set_source(1, Stage{.azimuth = 30, .home_pan = 16384, .spread = 60}, true);
  r.set_source(2, Direction{-1, 0, 0}, false);
  ASSERT_TRUE(r.set_route(0, 1));
  ASSERT_TRUE(r.set_route(1, 1));
  std::vector<TapFrame> frames;
  for (std::uint32_t n = 0; n < 128; n++) {
    TapFrame f = voice_frame(0, 8192);
    f.voices[1] = 8192;
    f.voice_volumes[1] = {0, 32512};  // hard right, level 1
    frames.push_back(f);
  }
  // The target is known from the source's position alone, before any frame has been pushed.
  EXPECT_TRUE(r.sources()[0].target.has_value());
  render(r, frames);
  const std::vector<SourceStatus> status = r.sources();
  ASSERT_EQ(status.size(), 2u);
  const SourceStatus& s = status[0];
  EXPECT_EQ(s.id, 1u);
  EXPECT_EQ(s.voices, 2u);
  ASSERT_TRUE(s.pan.has_value());
  // Both voices have level 1, so the weighted mean is the plain one, 24576, halfway between centre
  // and hard right. This is the 0.5 in the azimuth worked out below.
  EXPECT_FLOAT_EQ(*s.pan, (16384.0f + 32768.0f) / 2);
  ASSERT_TRUE(s.target.has_value());
  EXPECT_NEAR(s.target->azimuth, 60, 1e-3);  // 30 + 0.5 × 60
  EXPECT_NEAR(s.azimuth, 60, 1e-3);          // heard at once at the first block end
  EXPECT_EQ(s.placed, 1.0f);
  EXPECT_FLOAT_EQ(s.gain, 1.0f);
  ASSERT_TRUE(s.level_db.has_value());
  // Two voices of 0.25 at loudness 0.5: 0.25 in all.
  EXPECT_NEAR(*s.level_db, 20 * std::log10(0.25f), 1e-3);
  // Source 2 has no voice, so it has no pan and no level, yet it still reports the azimuth of its
  // direction: (-1, 0, 0) is -90 degrees, to the left.
  EXPECT_EQ(status[1].voices, 0u);
  EXPECT_EQ(status[1].pan, std::nullopt);
  EXPECT_EQ(status[1].level_db, std::nullopt);
  EXPECT_NEAR(status[1].azimuth, -90, 1e-3);
}

}  // namespace
}  // namespace qel_binaural::render
