#pragma once

// What the full-frame benchmarks keep for each split of a run: wall and processor time (every
// thread's), frames and the worst frame, and their counters as ratios to the console's 60
// frames a second. A frame is timed from the caller's side with everything it waits for inside
// the clock: the game's frame and the hand-over of its sound at the frame's end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace qel_headless::bench {

inline constexpr double kConsoleRate = 60;

struct Instant {
  double wall = 0;
  double processor = 0;

  static Instant now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return {wall, static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9};
  }
};

class Splits {
 public:
  explicit Splits(std::size_t count) : splits_(count) {}

  // The frame since `from` in `split`, and again in `whole` when it is another split; or,
  // not a frame, time its frames waited for (the last sound of a run, say).
  void add(std::size_t split, const Instant& from, std::size_t whole, bool frame = true) {
    const Instant to = Instant::now();
    count(split, from, to, frame);
    if (whole != split) count(whole, from, to, frame);
  }

  // Counters `name`_fps, _x (wall) and _cpu_ms, _cpu_x (processor time a frame), with the
  // frame count and the worst frame when `detailed`.
  void report(benchmark::State& state, const std::string& name, std::size_t split,
              bool detailed = false) const {
    const Split& s = splits_[split];
    if (s.frames == 0 || s.wall <= 0) return;
    const double rate = static_cast<double>(s.frames) / s.wall;
    state.counters[name + "_fps"] = rate;
    state.counters[name + "_x"] = rate / kConsoleRate;
    if (detailed) {
      state.counters[name + "_frames"] = static_cast<double>(s.frames);
      state.counters[name + "_worst_ms"] = s.worst * 1e3;
      state.counters[name + "_worst_of_budget"] = s.worst * kConsoleRate;
    }
    if (s.processor <= 0) return;
    const double per_frame = s.processor / static_cast<double>(s.frames);
    state.counters[name + "_cpu_ms"] = per_frame * 1e3;
    state.counters[name + "_cpu_x"] = 1 / (per_frame * kConsoleRate);
  }

  std::uint64_t frames(std::size_t split) const { return splits_[split].frames; }

 private:
  struct Split {
    double wall = 0;
    double processor = 0;
    double worst = 0;
    std::uint64_t frames = 0;
  };

  void count(std::size_t split, const Instant& from, const Instant& to, bool frame) {
    Split& s = splits_[split];
    s.wall += to.wall - from.wall;
    s.processor += to.processor - from.processor;
    if (frame) {
      s.worst = std::max(s.worst, to.wall - from.wall);
      s.frames += 1;
    }
  }

  std::vector<Split> splits_;
};

}  // namespace qel_headless::bench
