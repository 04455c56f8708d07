#pragma once

// The host's one reading of the time: a function giving a monotonic instant. The programs read
// the steady clock; the suites hand the driver, the view and the desktop host a clock they move
// by hand, so that what they test does not depend on the machine's speed.

#include <chrono>
#include <functional>

namespace qel_host {

// A monotonic instant, counted from any fixed start.
using Instant = std::chrono::nanoseconds;
using Clock = std::function<Instant()>;

inline Instant steady_now() {
  return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace qel_host
