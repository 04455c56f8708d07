// The drawing thread's trial of whether handing draws over pays, on scripted clocks: frames that
// take so long handed over and so long drawn here.
#include "raster/hand_over_trial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qel_gpu::raster {
namespace {

using Trial = HandOverTrial;

// The choice at each frame of `frames`, each frame taking `handed` seconds while handed over and
// `here` while drawn here.
std::vector<bool> choices(Trial& trial, double& now, std::uint32_t frames, double handed,
                          double here) {
  std::vector<bool> out;
  for (std::uint32_t k = 0; k < frames; ++k) {
    out.push_back(trial.hands_over());
    now += trial.hands_over() ? handed : here;
    trial.frame_ended(now);
  }
  return out;
}

constexpr std::uint32_t kTrial = Trial::kTrialWindows * Trial::kWindow;

// What the trial chooses frame by frame when it keeps `kept` every time: each cycle a trial
// handing over and drawing here in turn, a window each, then what was kept; a cycle after a
// trial that handed over is the shortest, one after a trial that did not twice the last.
std::vector<bool> expected(std::uint32_t frames, bool kept) {
  std::vector<bool> out;
  std::uint32_t cycle = Trial::kCycle;
  while (out.size() < frames) {
    cycle = kept ? Trial::kCycle : std::min(2 * cycle, Trial::kLongestCycle);
    for (std::uint32_t k = 0; k < cycle; ++k) {
      out.push_back(k < kTrial ? (k / Trial::kWindow) % 2 == 0 : kept);
    }
  }
  out.resize(frames);
  return out;
}

// The rest of each cycle keeps what was faster by the margin, and drawing here on a tie or a
// smaller gain, the trials then coming ever less often, up to the longest cycle.
TEST(HandOverTrial, KeepsWhatWasFasterForTheRestOfTheCycle) {
  struct Case {
    const char* name;
    double handed, here;
    bool kept;
  };
  const Case cases[] = {
      {"handing over twice as fast", 0.005, 0.010, true},
      {"drawing here twice as fast", 0.010, 0.005, false},
      {"a tie", 0.008, 0.008, false},
      {"handing over faster by less than the margin", 0.008 * (1 - Trial::kMargin / 2), 0.008,
       false},
      {"handing over faster by more than the margin", 0.008 * (1 - 2 * Trial::kMargin), 0.008,
       true},
  };
  constexpr std::uint32_t kFrames = 3 * Trial::kLongestCycle;
  for (const Case& c : cases) {
    Trial trial;
    double now = 100;
    trial.frame_ended(now);  // the clock starts
    const std::vector<bool> seen = choices(trial, now, kFrames, c.handed, c.here);
    const std::vector<bool> want = expected(kFrames, c.kept);
    for (std::uint32_t k = 0; k < kFrames; ++k) {
      ASSERT_EQ(seen[k], want[k]) << c.name << ", frame " << k;
    }
  }
}

// A machine that becomes busy: handing over paid in the first cycle and no longer does in the
// next, whose trial finds it out; and the other way round, found at the next trial.
TEST(HandOverTrial, EachCycleTriesAgain) {
  Trial trial;
  double now = 0;
  trial.frame_ended(now);
  EXPECT_TRUE(choices(trial, now, Trial::kCycle, 0.004, 0.008).back());
  EXPECT_FALSE(choices(trial, now, 2 * Trial::kCycle, 0.012, 0.008).back());
  EXPECT_TRUE(choices(trial, now, Trial::kCycle, 0.004, 0.008).back());
}

}  // namespace
}  // namespace qel_gpu::raster
