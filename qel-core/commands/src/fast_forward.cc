// Fast-forward rates and the pacer that lowers the multiple when the host cannot keep up.
#include "qel_core/commands/fast_forward.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qel_core::time {

namespace {

// Rates are handled as positions on this ladder, and Uncapped takes the position just past the
// end, index 5. The values must match the text in validate.
constexpr std::array<std::uint32_t, 5> kLadder{1, 5, 10, 15, 20};

std::optional<std::size_t> rung(const FastForwardRate& r) {
  if (r.uncapped) return kLadder.size();
  const auto* it = std::find(kLadder.begin(), kLadder.end(), r.n);
  // A multiple that is not on the ladder has no position: validate refuses it, and increase and
  // decrease return it unchanged.
  if (it == kLadder.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kLadder.begin());
}

FastForwardRate at_rung(std::size_t k) {
  return k >= kLadder.size() ? FastForwardRate::unbounded() : FastForwardRate::fixed(kLadder[k]);
}

}  // namespace

std::optional<std::string> FastForwardRate::validate() const {
  if (rung(*this)) return std::nullopt;
  return "fast-forward rate must be 1×, 5×, 10×, 15×, 20× or Uncapped";
}

FastForwardRate FastForwardRate::increase() const {
  const auto k = rung(*this);
  if (!k) return *this;
  // Stops at Uncapped: 20× is index 4 and moves to 5, and from 5 the minimum holds it there.
  return at_rung(std::min(*k + 1, kLadder.size()));
}

FastForwardRate FastForwardRate::decrease() const {
  const auto k = rung(*this);
  if (!k) return *this;
  // The position is unsigned, so 0 is handled apart; subtracting from it would wrap to a huge
  // index, which at_rung would turn into Uncapped.
  return at_rung(*k == 0 ? 0 : *k - 1);
}

std::string FastForwardRate::display() const {
  return uncapped ? "Uncapped" : std::to_string(n) + "×";
}

json::Value FastForwardRate::to_json() const {
  if (uncapped) return "Uncapped";
  return {{"Fixed", n}};
}

json::Result<FastForwardRate> FastForwardRate::read(json::Node node) {
  static constexpr std::array<json::VariantShape, 2> kShapes{
      {{"Fixed", true}, {"Uncapped", false}}};
  auto variant = json::read_variant(node, kShapes);
  if (!variant) return std::unexpected(std::move(variant.error()));
  // Uncapped carries no value, so a missing one selects it. A multiple read below is not checked
  // against the ladder here; that is left to validate.
  if (!variant->value) return unbounded();
  auto multiple = json::read_integer<std::uint32_t>(*variant->value);
  if (!multiple) return std::unexpected(std::move(multiple.error()));
  return fixed(*multiple);
}

std::string FastForwardRate::diagnostic() const {
  return uncapped ? "Uncapped" : json::diagnostic::variant("Fixed", std::to_string(n));
}

// Gathers calls until half a second has built up, then judges that window. An empty result means
// either that the window is still open or that the factor should stay.
std::optional<std::uint32_t> FastForwardPacer::note(double elapsed_seconds, std::uint32_t frames,
                                                    bool fell_short, std::uint32_t factor,
                                                    std::uint32_t rate) {
  total_seconds_ += elapsed_seconds;
  total_frames_ += frames;
  fell_short_ = fell_short_ || fell_short;
  if (total_seconds_ < 0.5) return std::nullopt;
  // If no call fell short, the next factor tried is one higher; the sum is done in 64 bits so the
  // largest factor cannot wrap.
  std::uint64_t achieved = std::uint64_t{factor} + 1;
  if (fell_short_) {
    // Frames per second over 60 gives the multiple reached: 300 frames in 0.5 seconds is 10. The
    // minimum with factor keeps a window that fell short from raising it.
    const double per_frame = std::floor(static_cast<double>(total_frames_) / total_seconds_ / 60);
    const double clamped = std::clamp(per_frame, 0.0, 4294967295.0);
    achieved = std::min<std::uint64_t>(static_cast<std::uint64_t>(clamped), factor);
  }
  clear();
  // The result lies between 1 and the requested rate. At factor 10 and rate 10 a good window
  // proposes 11, is held to 10, and so reports no change.
  const std::uint64_t paced =
      achieved == 0 ? 1 : std::min<std::uint64_t>(achieved, std::max(rate, 1u));
  if (paced == factor) return std::nullopt;
  return static_cast<std::uint32_t>(paced);
}

}  // namespace qel_core::time
