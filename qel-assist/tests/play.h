#pragma once

// Plays scripted steps through a recogniser, one headset frame each, and keeps what it reported
// with the step it reported it at.

#include <cstddef>
#include <ostream>
#include <vector>

#include "qel_assist/gesture.h"
#include "qel_assist/synthetic.h"

namespace qel_assist::gesture {

inline void PrintTo(const Gesture& g, std::ostream* os) {
  const Gesture one[] = {g};
  *os << write_json(one);
}

}  // namespace qel_assist::gesture

namespace qel_assist::testing {

struct Seen {
  std::size_t step = 0;
  gesture::Gesture gesture;
  bool operator==(const Seen&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Seen& s) {
  const gesture::Gesture one[] = {s.gesture};
  return os << "step " << s.step << " " << gesture::write_json(one);
}

inline constexpr double kFrame = 1.0 / 90;

// The steps after the resting pair, placed in front of a head at `position` looking along
// `orientation`; steps are counted from 0 after the rest.
inline std::vector<Seen> play(const std::vector<synthetic::Step>& steps, Vec3 position = {},
                              Quat orientation = {}) {
  gesture::Recognizer recognizer;
  std::vector<synthetic::Step> all = *synthetic::gesture("rest");
  all.insert(all.end(), steps.begin(), steps.end());
  std::vector<Seen> seen;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const synthetic::Pair placed = synthetic::in_front(all[i], position, orientation);
    const auto frame = all[i].frame(static_cast<double>(i) * kFrame, placed,
                                    orientation.rotate({1, 0, 0}), true, true);
    for (const gesture::Gesture& g : recognizer.update(frame)) {
      // Anything at rest would be a fault too: it shows up at a step past the end.
      seen.push_back({i == 0 ? all.size() : i - 1, g});
    }
  }
  return seen;
}

}  // namespace qel_assist::testing
