#pragma once

// Time for the UI thread: the clock that the host advances (the toolkit never reads a system
// clock), easing curves, property animations and repeating timers.
//
// `Easing` (linear, `cubic_bezier`, `ease_out`), `Animation`, `Timer` (repeating, at most one tick
// per clock advance, or under `MissedTicks::CaughtUp` each tick a stalled host missed, up to 64,
// keeping its phase), `Clock::current()` (the thread's clock, moved only by `advance_to`).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "qel_toolkit/graph.h"

namespace qel_toolkit {

// An easing curve over [0, 1]: linear, or the CSS cubic-bezier(x1, y1, x2, y2).
struct Easing {
  static constexpr Easing linear() { return {}; }
  static constexpr Easing cubic_bezier(float x1, float y1, float x2, float y2) {
    return {true, x1, y1, x2, y2};
  }
  // The ease-out that the panel uses throughout: cubic-bezier(0, 0, 0.58, 1).
  static constexpr Easing ease_out() { return cubic_bezier(0, 0, 0.58f, 1); }

  // The curve's progress at time fraction t (clamped to [0, 1]).
  float at(float t) const;

  bool bezier = false;
  float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  friend bool operator==(const Easing&, const Easing&) = default;
};

// How a property moves to a new value: over duration_ms after delay_ms, along the easing.
struct Animation {
  std::int64_t duration_ms = 0;
  Easing easing;
  std::int64_t delay_ms = 0;
  friend bool operator==(const Animation&, const Animation&) = default;
};

// What a timer does with the ticks a stalled host missed.
enum class MissedTicks {
  // One tick, the next one an interval after that update: a stalled host gets no burst.
  Dropped,
  // Every missed tick in that update, at most kMaxCaughtUpTicks, and the timer keeps its
  // phase: a count of ticks follows the clock.
  CaughtUp,
};
inline constexpr int kMaxCaughtUpTicks = 64;

// A repeating timer on the clock. Its first tick comes one full interval after start; a clock
// that jumps ahead by several intervals ticks it as `missed` says.
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Starts (or restarts) the timer; an interval below 1 ms counts as 1 ms.
  void start(std::int64_t interval_ms, std::function<void()> tick,
             MissedTicks missed = MissedTicks::Dropped);
  void stop();
  bool running() const;
  std::int64_t interval_ms() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The UI thread's clock, in milliseconds since an origin the host chooses. Bindings that read
// `now` (animated properties while they move) are re-evaluated when the host advances it.
class Clock {
 public:
  static Clock& current();

  std::int64_t now() const;                   // tracked
  std::int64_t peek() const { return now_; }  // not tracked
  // Moves the clock (never backwards) and fires the timers that are due, in time order.
  void advance_to(std::int64_t now_ms);

  // Animations note their end; the clock reports whether one still moves.
  void note_animation_until(std::int64_t end_ms);
  bool animations_running() const { return now_ < animations_until_; }

  void add_timer(const std::shared_ptr<Timer::State>& timer);

 private:
  graph::Node node_;
  std::int64_t now_ = 0;
  std::int64_t animations_until_ = 0;
  std::vector<std::weak_ptr<Timer::State>> timers_;
};

}  // namespace qel_toolkit
