/*
 * Moves a level one tick at a time: a counter gathers rate-dependent increments, and the level
 * steps only when bit 15 of the sum is set. Volume registers either set their level directly or
 * sweep through the same step.
 */
#include <algorithm>

#include "qel_spu/voice.h"

namespace qel_spu {

void envelope_step(std::int16_t& level, std::uint16_t& counter, const EnvelopeRate& r) {
  const int shift = static_cast<int>(r.rate >> 2);
  const int k = static_cast<int>(r.rate & 3);
  const bool negative = r.decrease != r.negative_phase;
  std::int32_t step = negative ? -(8 - k) : 7 - k;
  step <<= std::max(0, 11 - shift);
  std::uint32_t increment = 0x8000u >> std::max(0, shift - 11);
  if (r.exponential) {
    if (r.decrease) {
      step = (step * level) >> 15;
    } else if (level > 0x6000) {
      // Above 0x6000 the rise slows to a quarter: rate 42 has step 10, halved to 5 and taken every
      // second tick.
      if (r.rate < 40) {
        step >>= 2;
      } else if (r.rate < 44) {
        step >>= 1;
        increment = 0x4000;
      } else {
        increment = 0x2000u >> (shift - 11);
      }
    }
  }
  // From rate 108 the shift leaves zero, which would stall the level; only never_steps may keep
  // it.
  if (increment == 0 && !r.never_steps) increment = 1;
  const std::uint32_t sum = counter + increment;
  if (!(sum & 0x8000)) {
    counter = static_cast<std::uint16_t>(sum);
    return;
  }
  counter = 0;
  std::int32_t next = level + step;
  if (!r.decrease) {
    next = clamp16(next);
  } else if (r.negative_phase) {
    next = std::max(next, -32768);
    if (next >= 0) next = 0;
  } else if (next <= 0) {
    next = 0;
  }
  level = static_cast<std::int16_t>(clamp16(next));
}

void sweep_volume(std::uint16_t reg, std::int16_t& current, std::uint16_t& counter) {
  if (!(reg & 0x8000)) {
    // Bit 14 becomes the sign: 0x4000 gives -32768.
    current = static_cast<std::int16_t>(static_cast<std::uint16_t>(reg << 1));
    counter = 0;
    return;
  }
  const unsigned rate = reg & 0x7F;
  envelope_step(current, counter,
                {rate, (reg & 0x2000) != 0, (reg & 0x4000) != 0, (reg & 0x1000) != 0, rate == 127});
}

}  // namespace qel_spu
