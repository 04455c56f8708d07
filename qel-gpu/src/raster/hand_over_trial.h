#pragma once

// Whether handing draws to the drawing thread pays, tried rather than guessed: it depends on the
// draws (a menu's small ones cost less to draw than to hand over, a replay's larger ones more)
// and on the machine (a worker on processors that other programs keep busy loses its turn and
// finishes late). Each cycle begins with a trial of kTrialWindows windows of kWindow frames,
// handing over and drawing here in turn, each window timed; the rest of the cycle keeps
// whichever took less time, unless handing over was not faster by kMargin at least: then it
// draws here, as without the thread. A cycle is kCycle frames after a trial that handed over
// and twice the last (up to kLongestCycle) after one that did not, so that where handing over
// never pays its trials cost little. Frames and times come from the caller (a steady clock at
// each vertical blank), so the trial's rules are the same for any clock.

#include <algorithm>
#include <cstdint>

namespace qel_gpu::raster {

class HandOverTrial {
 public:
  static constexpr std::uint32_t kWindow = 30;
  static constexpr std::uint32_t kTrialWindows = 4;
  static constexpr std::uint32_t kCycle = 900;
  static constexpr std::uint32_t kLongestCycle = 8 * kCycle;
  static constexpr double kMargin = 0.03;

  // Whether draws go to the drawing thread now.
  bool hands_over() const { return hands_over_; }

  // A frame ended at `now`, in seconds.
  void frame_ended(double now) {
    if (!started_) {
      started_ = true;
      begin_cycle(now);
      return;
    }
    ++frame_;
    if (frame_ == cycle_) {
      begin_cycle(now);
      return;
    }
    if (frame_ > kTrialWindows * kWindow || frame_ % kWindow != 0) return;
    timed_[hands_over_ ? 1 : 0] += now - window_start_;
    window_start_ = now;
    const std::uint32_t window = frame_ / kWindow;
    if (window < kTrialWindows) {
      hands_over_ = window % 2 == 0;
      return;
    }
    hands_over_ = timed_[1] < (1 - kMargin) * timed_[0];
    cycle_ = hands_over_ ? kCycle : std::min(2 * cycle_, kLongestCycle);
  }

 private:
  void begin_cycle(double now) {
    frame_ = 0;
    timed_[0] = timed_[1] = 0;
    window_start_ = now;
    hands_over_ = true;
  }

  std::uint32_t frame_ = 0;  // within the cycle
  std::uint32_t cycle_ = kCycle;
  double window_start_ = 0;
  double timed_[2] = {};  // the trial's windows drawn here, and handed over
  bool hands_over_ = true;
  bool started_ = false;
};

}  // namespace qel_gpu::raster
