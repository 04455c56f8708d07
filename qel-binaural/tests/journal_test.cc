/*
 * Drives a Renderer with made-up frames and checks what its journal records: a copy of the
 * renderer from when recording starts, the frames pushed since, and the changes, each stamped with
 * the number of frames held when it was made. The earlier tests check that bookkeeping and the
 * per-block list of sources whose voices sound. The last one passes a journal to replay and wants
 * the live run's exact samples, so changes must act just before the frame they are stamped with.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "qel_binaural/render.h"
#include "render_frames.h"

namespace qel_binaural::render {
namespace journal_test {
namespace {

using testing::noise;
using testing::quiet_frame;
using testing::render;
using testing::voice_frame;

using Routes = std::vector<std::vector<SourceVoices>>;

// Frames in which the given voices sound.
std::vector<TapFrame> sounding(std::size_t count, std::initializer_list<std::size_t> voices) {
  std::vector<TapFrame> frames;
  for (std::size_t n = 0; n < count; n++) {
    TapFrame f = quiet_frame();
    for (const std::size_t v : voices) {
      f.voices[v] = 1000;
      f.voice_volumes[v] = testing::kUnitVolume;
    }
    frames.push_back(f);
  }
  return frames;
}

TEST(Journal, TakenAtOnceIsEmptyAndASecondTakeHasNone) {
  Renderer r;
  // Routed before recording starts, so it must not show up among the changes.
  ASSERT_TRUE(r.set_route(0, 1));
  r.start_journal();
  std::optional<Journal> j = r.take_journal();
  ASSERT_TRUE(j.has_value());
  EXPECT_TRUE(j->frames.empty());
  EXPECT_TRUE(j->changes.empty());
  EXPECT_FALSE(j->full);
  EXPECT_TRUE(j->block_routes().empty());
  // Taking hands the journal over and ends recording, so the renderer has none left for a second
  // take.
  EXPECT_EQ(r.journal(), nullptr);
  EXPECT_FALSE(r.take_journal().has_value());
}

TEST(Journal, StartsFromAWholeCopyOfTheRendererWithoutItsJournal) {
  Renderer r;
  ASSERT_TRUE(r.set_route(4, 11));
  r.set_source(12, Stage{.azimuth = 40}, false);
  render(r, sounding(128 + 37, {4}));
  r.start_journal();
  render(r, sounding(10, {4}));
  const Journal& j = r.start_journal();  // drops the first
  EXPECT_TRUE(j.frames.empty());
  ASSERT_TRUE(j.start);
  EXPECT_EQ(j.start->journal(), nullptr);
  // 128 + 37 + 10 = 175 frames were pushed before the second start, and 175 − 128 = 47. A copy
  // left from the first start would say 37.
  EXPECT_EQ(j.start->block_position(), 47u);
  EXPECT_EQ(j.start->requested()[4], 11u);
  ASSERT_EQ(j.start->source_list().size(), 2u);
  EXPECT_EQ(j.start->source_list()[0].heard, r.source_list()[0].heard);
  EXPECT_EQ(j.start->source_list()[1].position, SourcePosition(Stage{.azimuth = 40}));
}

TEST(Journal, CountsBlocksOf128FramesTheLastOneShorter) {
  Renderer r;
  r.start_journal();
  render(r, sounding(300, {}));
  EXPECT_EQ(r.journal()->frames.size(), 300u);
  // 300 = 128 + 128 + 44: the short rest gets its own entry, and silent blocks stay in the list as
  // empty ones.
  EXPECT_EQ(r.journal()->block_routes(), Routes(3));
}

TEST(Journal, AVoiceRoutedToAnUnplacedIdCountsInTheBlockWhereItSounds) {
  Renderer r;
  r.set_source(7, Direction{1, 0, 0}, false);
  ASSERT_TRUE(r.set_route(2, 7));
  r.start_journal();
  render(r, sounding(256, {}));
  render(r, sounding(100, {2, 3}));
  // Voice 3 sounds as well but has no route, so only voice 2's bit appears. The quiet frames fill
  // blocks 0 and 1.
  EXPECT_EQ(r.journal()->block_routes(), (Routes{{}, {}, {{7, 1u << 2}}}));
}

TEST(Journal, AResetAppliesFromItsFrameUntilALaterRoute) {
  Renderer r;
  ASSERT_TRUE(r.set_route(4, 2));
  ASSERT_TRUE(r.set_route(0, 1));
  r.start_journal();
  render(r, sounding(500, {0, 4}));
  r.reset();
  render(r, sounding(200, {0, 4}));
  ASSERT_TRUE(r.set_route(0, 9));
  render(r, sounding(100, {0, 4}));
  const std::vector<SourceVoices> both{{1, 1u << 0}, {2, 1u << 4}};
  const std::vector<SourceVoices> ninth{{9, 1u << 0}};
  // Block 3 (frames 384 to 511) still lists both sources, as the reset acts only from frame 500.
  // Block 4 has no routes left. The route made at frame 700 falls inside block 5 (640 to 767), and
  // voice 4 stays unlisted because the reset dropped its route too.
  EXPECT_EQ(r.journal()->block_routes(), (Routes{both, both, both, both, {}, ninth, ninth}));
  EXPECT_EQ(r.journal()->changes,
            (std::vector<StampedChange>{{500, change::Reset{}}, {700, change::Route{0, 9}}}));
}

TEST(Journal, AChangeAppliesToItsOwnFrameAndNotBefore) {
  struct Case {
    std::size_t sounds_at;
    Routes want;
  };
  // Both sounding frames lie in block 1, but the route is made with 129 frames held. Frame 128
  // comes before it and counts for nothing; frame 129 is the first it applies to.
  const Case cases[] = {
      {128, Routes{{}, {}}},
      {129, Routes{{}, {{3, 1u << 6}}}},
  };
  for (const Case& c : cases) {
    Renderer r;
    r.start_journal();
    std::vector<TapFrame> frames = sounding(200, {});
    frames[c.sounds_at] = voice_frame(6, 500);
    render(r, std::span(frames).first(129));
    ASSERT_TRUE(r.set_route(6, 3));
    render(r, std::span(frames).subspan(129));
    EXPECT_EQ(r.journal()->block_routes(), c.want) << c.sounds_at;
  }
}

TEST(Journal, AMutedFrameCountsForNoSource) {
  Renderer r;
  ASSERT_TRUE(r.set_route(1, 5));
  r.start_journal();
  std::vector<TapFrame> frames = sounding(256, {1});
  // Only frame 255 stays unmuted. It is the last of block 1, and one such frame is enough to list
  // the source there.
  for (std::size_t n = 0; n < 255; n++) frames[n].muted = true;
  render(r, frames);
  EXPECT_EQ(r.journal()->block_routes(), (Routes{{}, {{5, 1u << 1}}}));
}

TEST(Journal, StampsEveryChangeWithTheFramesHeldBeforeItActs) {
  Renderer r;
  r.start_journal();
  const Rotation turned{0, 0, 1, 0, 1, 0, -1, 0, 0};
  std::vector<std::int16_t> out;
  // No frame is held yet, so the stamp is 0. The batches of 3, 2 and 1 frames move it to 3, 5 and
  // 6; changes with equal stamps keep the order they were made in.
  r.set_enabled(true);
  render(r, sounding(3, {}));
  r.set_stage_rotation(turned);
  r.set_cd_route(true, 0.25f);
  render(r, sounding(2, {}));
  ASSERT_TRUE(r.set_route(5, 8));
  r.set_source(8, Stage{.azimuth = 10}, true);
  r.set_placed(8, false);
  r.set_placed(99, true);  // no such source, still a change asked for
  render(r, sounding(1, {}));
  r.fade_in_source(3, Direction{0, 1, 0});
  r.reset();
  // A flush is recorded like a setting, because it writes samples that a replay has to write at
  // the same point.
  r.flush_original(out);
  const std::vector<StampedChange> want{
      {0, change::Enabled{true}},
      {3, change::StageRotation{turned}},
      {3, change::CdRoute{true, 0.25f}},
      {5, change::Route{5, 8}},
      {5, change::SetSource{8, Stage{.azimuth = 10}, true}},
      {5, change::Placed{8, false}},
      {5, change::Placed{99, true}},
      {6, change::FadeIn{3, Direction{0, 1, 0}}},
      {6, change::Reset{}},
      {6, change::FlushOriginal{}},
  };
  EXPECT_EQ(r.journal()->changes, want);
}

TEST(Journal, FillsUpAtTheCapAndThenRecordsNothingMore) {
  Renderer r;
  Journal& j = r.start_journal();
  j.frames.reserve(kJournalCap);
  j.frames.resize(kJournalCap - 1);
  std::vector<std::int16_t> out;
  r.push(voice_frame(0, 100), out);
  EXPECT_EQ(j.frames.size(), kJournalCap);
  // Reaching the cap does not yet set the flag. It goes up when a further frame has to be left
  // out, so the route made in between is still recorded, stamped kJournalCap.
  EXPECT_FALSE(j.full);
  ASSERT_TRUE(r.set_route(0, 4));
  r.push(voice_frame(0, 200), out);
  EXPECT_TRUE(j.full);
  EXPECT_EQ(j.frames.size(), kJournalCap);
  EXPECT_EQ(j.frames.back().voices[0], 100);
  // The changes still act; they are only not recorded.
  ASSERT_TRUE(r.set_route(1, 4));
  // Voice 1 shares source 4 with voice 0, and that source is the first in the list, hence index 0.
  EXPECT_EQ(r.routes()[1], 0u);
  r.reset();
  EXPECT_TRUE(r.source_list().empty());
  EXPECT_EQ(j.changes, (std::vector<StampedChange>{{kJournalCap, change::Route{0, 4}}}));
}

// Replays the journal on a copy of its start: every change before the frame it is stamped with.
std::vector<std::int16_t> replay(const Journal& j) {
  Renderer r = *j.start;
  std::vector<std::int16_t> out;
  // Index of the first change not yet applied. It lives outside the lambda so that each change
  // acts once, in recorded order.
  std::size_t next = 0;
  const auto apply_until = [&](std::size_t frame) {
    for (; next < j.changes.size() && j.changes[next].frame <= frame; next++) {
      std::visit(
          [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            // decay_t strips the const reference from the argument's type; without it none of
            // these comparisons would hold and the replay would silently skip every change. A new
            // kind of change needs its own branch here for the same reason.
            if constexpr (std::is_same_v<T, change::Enabled>) r.set_enabled(c.on);
            if constexpr (std::is_same_v<T, change::StageRotation>)
              r.set_stage_rotation(c.rotation);
            if constexpr (std::is_same_v<T, change::CdRoute>) r.set_cd_route(c.on, c.amount);
            if constexpr (std::is_same_v<T, change::Route>) (void)r.set_route(c.voice, c.source);
            if constexpr (std::is_same_v<T, change::SetSource>) {
              r.set_source(c.id, c.position, c.placed);
            }
            if constexpr (std::is_same_v<T, change::Placed>) r.set_placed(c.id, c.placed);
            if constexpr (std::is_same_v<T, change::FadeIn>) r.fade_in_source(c.id, c.position);
            if constexpr (std::is_same_v<T, change::Reset>) r.reset();
            if constexpr (std::is_same_v<T, change::FlushOriginal>) r.flush_original(out);
          },
          j.changes[next].change);
    }
  };
  for (std::size_t f = 0; f < j.frames.size(); f++) {
    apply_until(f);
    r.push(j.frames[f], out);
  }
  // Changes made after the last frame carry the frame count as their stamp, which the loop never
  // reaches.
  apply_until(j.frames.size());
  return out;
}

TEST(Journal, ItsStartFedItsFramesAndChangesReproducesTheLiveOutputBitForBit) {
  std::vector<TapFrame> frames;
  for (std::uint32_t n = 0; n < 40 * 128; n++) {
    TapFrame f = quiet_frame();
    for (std::size_t v = 0; v < 6; v++) {
      f.voices[v] = noise(n * 7 + static_cast<std::uint32_t>(v), 5000);
      f.voice_volumes[v] = {static_cast<std::int16_t>(6000 + 3000 * v),
                            static_cast<std::int16_t>(20000 - 2500 * v)};
    }
    f.reverb = {noise(n + 5, 500), noise(n + 6, 500)};
    f.cd = {noise(n + 7, 4000), noise(n + 8, 4000)};
    f.mix = {noise(n + 9, 8000), noise(n + 10, 8000)};
    f.muted = n % 1000 < 50;
    frames.push_back(f);
  }
  Renderer live;
  live.set_enabled(true);
  ASSERT_TRUE(live.set_route(0, 1));
  live.fade_in_source(2, Stage{.azimuth = 60, .home_pan = 16384, .spread = 20});
  ASSERT_TRUE(live.set_route(1, 2));
  std::vector<std::int16_t> before;
  // 700 = 5 × 128 + 60, so recording starts inside a block and the start copy has to carry that
  // half-done state. These samples are kept apart because the replay does not produce them.
  for (std::size_t n = 0; n < 700; n++) live.push(frames[n], before);
  live.start_journal();
  std::vector<std::int16_t> out;
  // Settings change along the way, every kind of them, some mid-block.
  const auto change_at = [&](std::size_t n) {
    switch (n) {
      case 800:
        live.set_cd_route(true, 0.7f);
        break;
      case 1000:
        live.set_source(3, Direction{-1, 0, 0.2f}, true);
        break;
      case 1001:
        (void)live.set_route(2, 3);
        break;
      case 1500:
        live.set_stage_rotation({0, 0, 1, 0, 1, 0, -1, 0, 0});
        break;
      case 1800:
        live.set_source(3, Direction{1, 0, 0.2f}, true);
        break;
      case 2100:
        live.set_placed(2, false);
        break;
      case 2500:
        (void)live.set_route(0, std::nullopt);
        break;
      case 2900:
        live.fade_in_source(4, Direction{0, -1, 1});
        break;
      case 2901:
        (void)live.set_route(3, 4);
        break;
      case 3300:
        live.set_enabled(false);
        break;
      case 3400:
        live.set_enabled(true);
        break;
      case 3777:
        live.flush_original(out);
        break;
      case 4000:
        live.reset();
        break;
      case 4001:
        (void)live.set_route(4, 6);
        break;
      default:
        break;
    }
  };
  for (std::size_t n = 700; n < frames.size(); n++) {
    // The change goes in ahead of frame n, so the one at 800 is stamped 800 − 700 = 100.
    change_at(n);
    live.push(frames[n], out);
  }
  live.set_placed(6, false);
  live.flush_original(out);
  const std::optional<Journal> j = live.take_journal();
  ASSERT_TRUE(j.has_value());
  EXPECT_EQ(j->frames.size(), frames.size() - 700);
  // Fourteen changes from change_at and the two made after the loop.
  EXPECT_EQ(j->changes.size(), 16u);
  const std::vector<std::int16_t> replayed = replay(*j);
  ASSERT_EQ(replayed.size(), out.size());
  EXPECT_TRUE(replayed == out);
  // Two silent runs would match as well, so the comparison needs some sample that is not zero.
  EXPECT_TRUE(std::ranges::any_of(out, [](std::int16_t v) { return v != 0; }));
}

}  // namespace
}  // namespace journal_test
}  // namespace qel_binaural::render
