// The recogniser's frame step: lost hands, the two-hand scale, palms together, then each hand's
// fist phase, runtime pinch and micro-gesture. Every branch is a fixed amount of arithmetic; the
// only allocation is the returned list, and only when something is appended.

#include <algorithm>
#include <cmath>

#include "qel_assist/gesture.h"

namespace qel_assist::gesture {

namespace {

// Distances in metres.
constexpr float kOpenCurl = 0.35f;       // mean curl below this: an open hand
constexpr float kFistCurl = 0.7f;        // every curl above this ...
constexpr float kFistThumb = 0.045f;     // ... and the thumb folded this close: a fist
constexpr float kFacing = 0.55f;         // the palm normal's downward part for Down or Up
constexpr float kPinchSpread = 0.03f;    // thumb and three tips together: a whole-hand pinch ...
constexpr float kPinchRelease = 0.045f;  // ... held until they part this far
constexpr float kScaleFloor = 0.01f;     // the least starting distance of a scale
constexpr float kPalmsFacing = -0.7f;    // palm normals at least this opposed ...
constexpr float kPalmsParallel = 0.6f;   // ... and fingers at least this aligned
constexpr float kTogether = 0.07f;       // palm centres this close: palms together
constexpr float kApart = 0.15f;          // palms this far apart arm Settings again
constexpr double kFistWindow = 0.2;      // the other hand's same fist within this is one gesture

float mean_curl(const Shape& s) { return (s.curl[0] + s.curl[1] + s.curl[2] + s.curl[3]) * 0.25f; }
bool is_open(const Shape& s) { return mean_curl(s) < kOpenCurl; }
bool is_fist(const Shape& s) {
  return std::ranges::all_of(s.curl, [](float c) { return c > kFistCurl; }) &&
         s.thumb_gap < kFistThumb;
}
Facing facing(const Shape& s) {
  const float down = -s.normal.y;
  if (down > kFacing) return Facing::Down;
  if (down < -kFacing) return Facing::Up;
  return Facing::Side;
}
bool whole_pinch(const Shape& s, bool was_pinched) {
  return (s.spread < kPinchSpread && s.curl[1] < kFistCurl) ||
         (s.spread < kPinchRelease && was_pinched);
}

constexpr HandState kLost{};

}  // namespace

bool Gesture::operator==(const Gesture& o) const {
  if (kind != o.kind) return false;
  switch (kind) {
    case Kind::Settings:
    case Kind::ScaleBegin:
    case Kind::ScaleEnd:
      return true;
    case Kind::Scale:
      return factor == o.factor;
    case Kind::Swipe:
      return direction == o.direction && hand == o.hand;
    default:
      return hand == o.hand;
  }
}

std::vector<Gesture> Recognizer::update(const HandFrame& frame) {
  std::vector<Gesture> out;
  std::array<std::optional<Shape>, 2> shapes;
  for (std::size_t h = 0; h < 2; ++h) {
    if (frame.joints[h]) shapes[h] = Shape::of(*frame.joints[h], h == 1);
  }

  for (std::size_t h = 0; h < 2; ++h) {
    if (shapes[h] || !hands[h].tracked) continue;
    out.push_back(Gesture::tracking_lost(static_cast<Hand>(h)));
    if (scale_base) {
      // A lost hand ends the scale without the block: pinching again scales again.
      scale_base.reset();
      out.push_back(Gesture::scale_end());
    }
    hands[h] = kLost;
  }

  const std::optional<Shape>& left = shapes[0];
  const std::optional<Shape>& right = shapes[1];
  std::array<bool, 2> pinched{};
  for (std::size_t h = 0; h < 2; ++h) {
    if (shapes[h]) pinched[h] = whole_pinch(*shapes[h], hands[h].pinched);
  }

  bool scaling = false;
  bool close = false;
  if (left && right) {
    const float dist = distance(left->centre, right->centre);
    if (pinched[0] && pinched[1]) {
      if (scale_base) {
        out.push_back(Gesture::scale(dist / *scale_base));
        scaling = true;
      } else if (!scale_blocked) {
        scale_base = std::fmax(dist, kScaleFloor);
        out.push_back(Gesture::scale_begin());
        scaling = true;
      }
    } else if (scale_base) {
      scale_base.reset();
      scale_blocked = true;
      out.push_back(Gesture::scale_end());
    }

    if (is_open(*left)) {
      const bool facing_each_other = dot(left->normal, right->normal) < kPalmsFacing &&
                                     dot(left->pointing, right->pointing) > kPalmsParallel;
      const bool right_open = is_open(*right);
      close = right_open && facing_each_other && dist < kTogether;
      if (close && !together && settings_armed && !scaling) {
        out.push_back(Gesture::settings());
        settings_armed = false;
      }
      together = close;
      if (!right_open || dist > kApart) settings_armed = true;
    } else {
      together = false;
      settings_armed = true;
    }
  } else {
    if (scale_base) {
      scale_base.reset();
      scale_blocked = true;
      out.push_back(Gesture::scale_end());
    }
    together = false;
    settings_armed = true;
  }

  bool holding = false;
  if (scale_blocked) {
    holding = (left && !is_open(*left)) || (right && !is_open(*right));
    if (!holding) scale_blocked = false;
  }
  const bool busy = holding || scaling || close || std::ranges::any_of(out, [](const Gesture& g) {
                      return g.kind == Gesture::Kind::ScaleEnd;
                    });

  for (std::size_t h = 0; h < 2; ++h) {
    if (!shapes[h]) continue;
    const Shape& s = *shapes[h];
    HandState& state = hands[h];
    const Hand hand = static_cast<Hand>(h);
    state.tracked = true;
    state.pinched = pinched[h];

    const bool fist = is_fist(s);
    const Facing now = facing(s);
    std::optional<Facing> fire;
    // A sideways fist and any busy frame spend the fist without a gesture.
    const auto close_fist = [&](Facing f) {
      if (f != Facing::Side && !busy) fire = f;
      state.phase = Phase::spent();
    };
    if (state.phase.kind == Phase::Kind::Open && fist) {
      close_fist(now);
    } else if (is_open(s)) {
      state.phase = Phase::open();
    } else if (state.phase.kind == Phase::Kind::Open) {
      state.phase = Phase::closing(now);
    } else if (state.phase.kind == Phase::Kind::Closing) {
      if (now != state.phase.facing) {
        state.phase = Phase::spent();
      } else if (fist) {
        close_fist(state.phase.facing);
      }
    }

    if (fire) {
      const bool pause = *fire == Facing::Down;
      // Both hands closing alike at about the same moment make one gesture, the first one's.
      const bool echo = last_fist_pause == pause && last_fist_hand != hand &&
                        frame.time - last_fist_time < kFistWindow;
      if (!echo) out.push_back(pause ? Gesture::pause(hand) : Gesture::inspect(hand));
      last_fist_time = frame.time;
      last_fist_pause = pause;
      last_fist_hand = hand;
    }

    const bool quiet = fist || busy || state.pinched || state.phase.kind == Phase::Kind::Closing;
    if (busy || state.pinched) state.phase = Phase::spent();
    const bool pinch = frame.pinch[h].value_or(false);
    if (quiet) {
      // A pinch that begins while quiet is taken as already held, so it never fires later.
      state.pinch_input = pinch;
      continue;
    }
    if (pinch && !state.pinch_input) out.push_back(Gesture::pinch(hand));
    state.pinch_input = pinch;
    if (frame.micro_available[h] && frame.micro[h]) {
      const Micro m = *frame.micro[h];
      out.push_back(m.kind == Micro::Kind::Tap ? Gesture::tap(hand)
                                               : Gesture::swipe(m.direction, hand));
    }
  }
  return out;
}

void Recognizer::cancel() {
  hands = {kLost, kLost};
  if (scale_base) scale_blocked = true;
  scale_base.reset();
  last_fist_pause.reset();
  together = false;
  settings_armed = false;
}

}  // namespace qel_assist::gesture
