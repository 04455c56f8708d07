/*
 * Keeps drawing within the frame period by capping the wanted scale: `drawn` counts successive
 * slow or roomy pictures and moves the cap one step down or up, and `scale` applies it, never
 * going below 1.
 */
#include "qel_host/auto_scale.h"

#include <algorithm>

namespace qel_host {

std::uint32_t AutoScale::scale(std::uint32_t wanted) const {
  return std::max(1u, std::min(wanted, most_));
}

void AutoScale::drawn(std::uint32_t scale, std::uint32_t wanted, Instant took, Instant period) {
  // The first picture at a scale pays for making its targets: it tells nothing of the next.
  if (scale != last_scale_) {
    last_scale_ = scale;
    overruns_ = roomy_ = 0;
    return;
  }
  if (took > period) {
    roomy_ = 0;
    if (++overruns_ < kOverruns || scale <= 1) return;
    // An overrun after a step up doubles the wait before the next try, so the scale does not keep
    // swinging.
    if (stepped_up_) patience_ = std::min(patience_ * 2, kMostPatience);
    step_to(scale - 1);
    return;
  }
  overruns_ = 0;
  // Cost is taken to grow with the pixels: from 2 to 3 it is 2.25 times, so 4 ms becomes 9 ms,
  // within three quarters of a 16 ms period.
  const double grown = static_cast<double>(scale + 1) / scale;
  const bool room = static_cast<double>(took.count()) * grown * grown <=
                    static_cast<double>(period.count()) * 0.75;
  if (!room || scale >= wanted) {
    roomy_ = 0;
    return;
  }
  if (++roomy_ >= patience_) step_to(scale + 1);
}

void AutoScale::step_to(std::uint32_t scale) {
  stepped_up_ = scale > last_scale_;
  most_ = scale;
  overruns_ = roomy_ = 0;
}

}  // namespace qel_host
