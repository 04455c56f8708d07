#pragma once

// The internal scale the Auto resolution takes on this device. The window's size asks for a
// scale (the view configuration's own rule); Auto draws at it when the device keeps up. A
// software device starts at 1, any other at what the window asks. Pictures that overrun the
// display's period, kOverruns of them in a row, step the scale down by one; a run of pictures
// drawn with room for the next scale's (its pixels grow with the square of the scale, and a
// quarter of the period is kept spare) steps it up by one, never past what the window asks.
// The run a step up waits for starts at kFirstPatience pictures and doubles each time a step
// up is taken back, up to kMostPatience, so that a device at its edge does not swing.

#include <cstdint>

#include "qel_host/clock.h"

namespace qel_host {

class AutoScale {
 public:
  static constexpr std::uint32_t kOverruns = 4;
  static constexpr std::uint32_t kFirstPatience = 120;
  static constexpr std::uint32_t kMostPatience = 7680;
  static constexpr std::uint32_t kMostScale = 16;

  explicit AutoScale(bool software) : most_(software ? 1 : kMostScale) {}

  // The scale Auto draws at while the window asks for `wanted`.
  std::uint32_t scale(std::uint32_t wanted) const;
  // A picture drawn at `scale` (the window asking for `wanted`) took `took`; the display shows
  // one each `period`.
  void drawn(std::uint32_t scale, std::uint32_t wanted, Instant took, Instant period);

 private:
  void step_to(std::uint32_t scale);

  // The most Auto takes on this device, as far as its pictures have shown.
  std::uint32_t most_;
  std::uint32_t last_scale_ = 0;
  std::uint32_t overruns_ = 0;
  std::uint32_t roomy_ = 0;
  std::uint32_t patience_ = kFirstPatience;
  // The last step was up: a step down right after it takes it back.
  bool stepped_up_ = false;
};

}  // namespace qel_host
