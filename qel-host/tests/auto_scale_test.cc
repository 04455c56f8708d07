// The Auto scale against model devices whose pictures cost a fixed time per pixel (so the
// square of the scale), stepping from where the device starts to where it keeps up; against a
// closed form of where that is, on random devices and windows; and a device at its edge, whose
// step up is taken back, waiting ever longer before it tries again.
#include "qel_host/auto_scale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>

namespace qel_host {
namespace {

using namespace std::chrono_literals;

constexpr Instant kPeriod{16'666'666};

// A device whose picture at a scale takes that long.
using Cost = std::function<Instant(std::uint32_t scale)>;

Cost per_pixel(Instant at_one) {
  return [at_one](std::uint32_t scale) { return at_one * scale * scale; };
}

// Pictures drawn one after another at the scale Auto gives; the scale each was drawn at.
std::vector<std::uint32_t> play(AutoScale& auto_scale, std::uint32_t wanted, const Cost& cost,
                                std::size_t pictures) {
  std::vector<std::uint32_t> scales;
  for (std::size_t i = 0; i < pictures; i++) {
    const std::uint32_t scale = auto_scale.scale(wanted);
    auto_scale.drawn(scale, wanted, cost(scale), kPeriod);
    scales.push_back(scale);
  }
  return scales;
}

TEST(AutoScale, ASoftwareDeviceStartsAtOneAndAnotherAtWhatTheWindowAsks) {
  struct Case {
    bool software;
    std::uint32_t wanted, scale;
  };
  for (const Case c : {Case{true, 4, 1}, Case{true, 1, 1}, Case{false, 4, 4}, Case{false, 8, 8},
                       Case{false, 0, 1}, Case{true, 0, 1}}) {
    EXPECT_EQ(AutoScale(c.software).scale(c.wanted), c.scale)
        << c.software << " asked " << c.wanted;
  }
}

// Each case: where the device starts, what the window asks, a picture's cost at scale 1, and the
// scale it settles at.
TEST(AutoScale, PicturesThatOverrunStepDownAndPicturesWithRoomStepUp) {
  struct Case {
    bool software;
    std::uint32_t wanted;
    Instant at_one;
    std::uint32_t settles;
  };
  const Case cases[] = {
      {false, 4, 2ms, 2},   // 32 ms at 4 and 18 ms at 3 overrun; 8 ms at 2 fits
      {false, 4, 1ms, 4},   // 16 ms at 4 fits the period
      {false, 8, 30ms, 1},  // even scale 1 overruns: it stays there
      {true, 4, 1ms, 3},    // up while the next fits three quarters: 9 ms at 3, 16 at 4 does not
      {true, 4, 500us, 4},  // up to what the window asks and no further
      {true, 2, 100us, 2}, {true, 4, 20ms, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at_one.count()) + " ns at 1, asked " + std::to_string(c.wanted));
    AutoScale auto_scale(c.software);
    const auto scales = play(auto_scale, c.wanted, per_pixel(c.at_one), 2000);
    EXPECT_EQ(scales.back(), c.settles);
    EXPECT_EQ(auto_scale.scale(c.wanted), c.settles);
  }
}

TEST(AutoScale, AStepDownWaitsForOverrunsInARowAndAStepUpForItsRun) {
  AutoScale auto_scale(false);
  // The first picture at a scale is not counted; three overruns, a picture in time, three more:
  // no step.
  const std::vector<Instant> slow = {40ms, 40ms, 40ms, 40ms, 10ms, 40ms, 40ms, 40ms};
  for (const Instant took : slow) auto_scale.drawn(4, 4, took, kPeriod);
  EXPECT_EQ(auto_scale.scale(4), 4u);
  auto_scale.drawn(4, 4, 40ms, kPeriod);
  EXPECT_EQ(auto_scale.scale(4), 3u) << "the fourth in a row";

  AutoScale rising(true);
  rising.drawn(1, 4, 1ms, kPeriod);
  for (std::uint32_t i = 0; i + 1 < AutoScale::kFirstPatience; i++)
    rising.drawn(1, 4, 1ms, kPeriod);
  EXPECT_EQ(rising.scale(4), 1u);
  rising.drawn(1, 4, 1ms, kPeriod);
  EXPECT_EQ(rising.scale(4), 2u);
  // A window that asks for less is drawn at what it asks; asking more again, Auto keeps its step.
  EXPECT_EQ(rising.scale(1), 1u);
  EXPECT_EQ(rising.scale(4), 2u);
}

// What Auto has learned stays within what the window asked: a long run with room to spare at
// the scale a small window asks for proves nothing of the next, so a window that then asks for
// more starts from there and climbs a step a run, as from any scale.
TEST(AutoScale, ALearnedScaleNeverClimbsPastWhatTheWindowAsks) {
  struct Case {
    bool software;
    std::uint32_t small, large;
  };
  for (const Case c : {Case{true, 1, 4}, Case{true, 2, 4}, Case{false, 2, 8}}) {
    SCOPED_TRACE(std::to_string(c.small) + " then " + std::to_string(c.large));
    AutoScale auto_scale(c.software);
    // A device that is not software starts at what a window asks: this one learns first that
    // a large window's scales overrun the period.
    if (!c.software) {
      play(
          auto_scale, c.large, [c](std::uint32_t s) { return s > c.small ? 1s : 1ms; }, 200);
    }
    play(auto_scale, c.small, per_pixel(10us), 4 * AutoScale::kMostPatience);
    ASSERT_EQ(auto_scale.scale(c.small), c.small);
    EXPECT_EQ(auto_scale.scale(c.large), c.small) << "a scale never drawn at";
    const auto scales = play(auto_scale, c.large, per_pixel(10us), 8 * AutoScale::kMostPatience);
    for (std::size_t i = 1; i < scales.size(); i++) ASSERT_LE(scales[i], scales[i - 1] + 1);
    EXPECT_EQ(scales.back(), c.large);
  }
}

// A device that draws scale 1 in no time and scale 2 far too slowly: each step up is taken back
// after its overruns, and each try waits twice the run of the one before, up to the most.
TEST(AutoScale, AStepUpTakenBackWaitsTwiceAsLongBeforeTheNextTry) {
  AutoScale auto_scale(true);
  const Cost edge = [](std::uint32_t scale) { return scale == 1 ? 1ms : 100ms; };
  const auto scales = play(auto_scale, 4, edge, 40'000);
  std::vector<std::size_t> runs;
  std::size_t at_one = 0;
  for (std::size_t i = 0; i < scales.size(); i++) {
    EXPECT_LE(scales[i], 2u);
    if (scales[i] == 1) at_one++;
    if (scales[i] == 2 && (i == 0 || scales[i - 1] == 1)) {
      runs.push_back(at_one);
      at_one = 0;
    }
  }
  ASSERT_GE(runs.size(), 6u);
  // Each run counts the first picture at scale 1 (not counted) besides the patience.
  std::uint32_t patience = AutoScale::kFirstPatience;
  for (const std::size_t run : runs) {
    EXPECT_EQ(run, patience + 1);
    patience = std::min(patience * 2, AutoScale::kMostPatience);
  }
  EXPECT_EQ(runs.back(), AutoScale::kMostPatience + 1);
}

// Random devices and windows, on fixed seeds: from above, Auto settles at the largest scale
// whose pictures fit the period; from scale 1 (a software device), at the largest whose
// pictures fit three quarters of it; never past what the window asks.
TEST(AutoScale, RandomDevicesSettleWhereTheirPicturesFit) {
  for (const std::uint32_t seed : {1u, 7u, 42u, 2024u}) {
    std::mt19937 random(seed);
    for (int trial = 0; trial < 40; trial++) {
      const bool software = random() % 2 == 0;
      const std::uint32_t wanted = 1 + random() % 8;
      const Instant at_one{std::uniform_int_distribution<std::int64_t>(50'000, 20'000'000)(random)};
      const Instant limit = software ? kPeriod * 3 / 4 : kPeriod;
      std::uint32_t expected = 1;
      for (std::uint32_t s = 2; s <= wanted; s++)
        if (at_one * s * s <= limit) expected = s;
      AutoScale auto_scale(software);
      const auto scales = play(auto_scale, wanted, per_pixel(at_one), 4000);
      EXPECT_EQ(scales.back(), expected)
          << "seed " << seed << " trial " << trial << ": " << at_one.count() << " ns at 1, "
          << (software ? "software" : "gpu") << ", asked " << wanted;
    }
  }
}

}  // namespace
}  // namespace qel_host
