#pragma once

// The host's one reading of the time: a function giving a monotonic instant. The programs read
// the steady clock; the suites hand the driver, the view and the desktop host a clock they move
// by hand, so that what they test does not depend on the machine's speed. `DisplayClock` reads
// the predicted display time of the headset frame begun last: time in headset play then passes
// by the runtime's display periods, not at the machine's pace (the desktop's test build).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qel_host {

// A monotonic instant, counted from any fixed start.
using Instant = std::chrono::nanoseconds;
using Clock = std::function<Instant()>;

inline Instant steady_now() {
  return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now().time_since_epoch());
}

// Zero until a frame is displayed; copies share the time.
class DisplayClock {
 public:
  void displayed(std::int64_t display_time) const { time_->store(display_time); }
  Clock clock() const {
    return [time = time_] { return Instant(time->load()); };
  }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> time_ = std::make_shared<std::atomic<std::int64_t>>(0);
};

}  // namespace qel_host
