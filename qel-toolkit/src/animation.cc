// The UI thread's clock, easing curves, property animations and repeating timers.
#include "qel_toolkit/animation.h"

#include <algorithm>
#include <cmath>

namespace qel_toolkit {
namespace {

float bezier_coordinate(float s, float p1, float p2) {
  // B(s) with end points 0 and 1.
  float u = 1 - s;
  return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

float bezier_slope(float s, float p1, float p2) {
  float u = 1 - s;
  return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

}  // namespace

float Easing::at(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  if (!bezier) return t;
  // Solve x(s) = t: Newton steps from s = t, then bisection where the slope is too flat.
  float s = t;
  for (int i = 0; i < 8; ++i) {
    float error = bezier_coordinate(s, x1, x2) - t;
    if (std::fabs(error) < 1e-6f) return bezier_coordinate(s, y1, y2);
    float slope = bezier_slope(s, x1, x2);
    if (std::fabs(slope) < 1e-6f) break;
    s = std::clamp(s - error / slope, 0.0f, 1.0f);
  }
  float low = 0, high = 1;
  s = t;
  for (int i = 0; i < 40; ++i) {
    float x = bezier_coordinate(s, x1, x2);
    if (std::fabs(x - t) < 1e-7f) break;
    (x < t ? low : high) = s;
    s = (low + high) / 2;
  }
  return bezier_coordinate(s, y1, y2);
}

struct Timer::State {
  bool running = false;
  std::int64_t interval = 0;
  std::int64_t due = 0;
  MissedTicks missed = MissedTicks::Dropped;
  std::function<void()> tick;
};

Timer::Timer() : state_(std::make_shared<State>()) {}
// A timer destroyed by another's tick in the same advance must not tick afterwards.
Timer::~Timer() { state_->running = false; }

void Timer::start(std::int64_t interval_ms, std::function<void()> tick, MissedTicks missed) {
  state_->interval = std::max<std::int64_t>(interval_ms, 1);
  state_->missed = missed;
  state_->due = Clock::current().peek() + state_->interval;
  state_->tick = std::move(tick);
  if (!state_->running) Clock::current().add_timer(state_);
  state_->running = true;
}

void Timer::stop() { state_->running = false; }
bool Timer::running() const { return state_->running; }
std::int64_t Timer::interval_ms() const { return state_->interval; }

Clock& Clock::current() {
  thread_local Clock clock;
  return clock;
}

std::int64_t Clock::now() const {
  const_cast<graph::Node&>(node_).track();
  return now_;
}

void Clock::advance_to(std::int64_t now_ms) {
  if (now_ms > now_) {
    now_ = now_ms;
    node_.changed();
  }
  std::erase_if(timers_, [](const auto& timer) {
    auto state = timer.lock();
    return !state || !state->running;
  });
  // Each timer ticks at most once per update; a tick may start or stop timers.
  std::vector<std::shared_ptr<Timer::State>> due;
  for (const auto& timer : timers_) {
    auto state = timer.lock();
    if (state && state->running && state->due <= now_) due.push_back(state);
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a->due < b->due; });
  for (const auto& state : due) {
    // A tick may stop or restart its own timer: each round reads the state afresh.
    for (int round = 0; state->running && state->due <= now_; ++round) {
      bool catch_up = state->missed == MissedTicks::CaughtUp && round + 1 < kMaxCaughtUpTicks;
      state->due += state->interval;
      if (state->due <= now_ && !catch_up) state->due = now_ + state->interval;
      auto tick = state->tick;
      if (tick) tick();
      if (!catch_up) break;
    }
  }
}

void Clock::note_animation_until(std::int64_t end_ms) {
  animations_until_ = std::max(animations_until_, end_ms);
}

void Clock::add_timer(const std::shared_ptr<Timer::State>& timer) {
  auto found = std::find_if(timers_.begin(), timers_.end(),
                            [&](const auto& entry) { return entry.lock() == timer; });
  if (found == timers_.end()) timers_.push_back(timer);
}

}  // namespace qel_toolkit
