/*
 * Turns elapsed cycles into audio positions without losing fractions, and keeps a bounded queue of
 * stereo frames that drops its oldest when full.
 */
#include "qel_core/runtime/device_ports.h"

#include <algorithm>

namespace qel_core::runtime {

std::uint64_t AudioTime::advance(std::uint64_t now) {
  const std::uint64_t elapsed = now > last_cycle ? now - last_cycle : 0;
  last_cycle = std::max(last_cycle, now);
  if (held) {
    // last_cycle has already moved on, so cycles that pass while held are not added later.
    return 0;
  }
  const unsigned __int128 scaled =
      static_cast<unsigned __int128>(elapsed) * (kCommonMultiple / speed) + remainder;
  const auto added = static_cast<std::uint64_t>(scaled / kCommonMultiple);
  // The fraction carries into the next call, so many short advances add up to the same position as
  // one long one.
  remainder = static_cast<std::uint64_t>(scaled % kCommonMultiple);
  position += added;
  return added;
}

void CdAudioQueue::push(std::span<const std::int16_t> interleaved) {
  const std::size_t n = interleaved.size() / 2;
  const std::size_t keep = std::min(n, kMaxFrames);
  const std::size_t overflow =
      frames_.size() + keep > kMaxFrames ? frames_.size() + keep - kMaxFrames : 0;
  // keep is at most kMaxFrames, so overflow cannot exceed the frames already queued.
  frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(overflow));
  for (std::size_t i = n - keep; i < n; i++) {
    frames_.push_back({interleaved[2 * i], interleaved[2 * i + 1]});
  }
}

}  // namespace qel_core::runtime
