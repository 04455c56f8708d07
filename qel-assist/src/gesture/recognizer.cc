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

namespace {

using Shapes = std::array<std::optional<Shape>, 2>;

// Hands tracked before and gone now: each reports its loss, and a scale in progress ends
// without the block, so that pinching again scales again.
void lose_hands(Recognizer& r, const Shapes& shapes, std::vector<Gesture>& out) {
  for (std::size_t h = 0; h < 2; ++h) {
    if (shapes[h] || !r.hands[h].tracked) continue;
    out.push_back(Gesture::tracking_lost(static_cast<Hand>(h)));
    if (r.scale_base) {
      r.scale_base.reset();
      out.push_back(Gesture::scale_end());
    }
    r.hands[h] = kLost;
  }
}

// A scale in progress ends, and no new one starts until every present hand is open.
void end_scale(Recognizer& r, std::vector<Gesture>& out) {
  if (!r.scale_base) return;
  r.scale_base.reset();
  r.scale_blocked = true;
  out.push_back(Gesture::scale_end());
}

// Both hands pinching begin or go on scaling by their palms' distance; whether they scale.
bool scale(Recognizer& r, float dist, const std::array<bool, 2>& pinched,
           std::vector<Gesture>& out) {
  if (!pinched[0] || !pinched[1]) {
    end_scale(r, out);
    return false;
  }
  if (r.scale_base) {
    out.push_back(Gesture::scale(dist / *r.scale_base));
    return true;
  }
  if (r.scale_blocked) return false;
  r.scale_base = std::fmax(dist, kScaleFloor);
  out.push_back(Gesture::scale_begin());
  return true;
}

// Open palms brought together fire Settings once until they part again; whether they are
// together now.
bool palms(Recognizer& r, const Shape& left, const Shape& right, float dist, bool scaling,
           std::vector<Gesture>& out) {
  if (!is_open(left)) {
    r.together = false;
    r.settings_armed = true;
    return false;
  }
  const bool facing_each_other = dot(left.normal, right.normal) < kPalmsFacing &&
                                 dot(left.pointing, right.pointing) > kPalmsParallel;
  const bool right_open = is_open(right);
  const bool close = right_open && facing_each_other && dist < kTogether;
  if (close && !r.together && r.settings_armed && !scaling) {
    out.push_back(Gesture::settings());
    r.settings_armed = false;
  }
  r.together = close;
  if (!right_open || dist > kApart) r.settings_armed = true;
  return close;
}

// What both hands did together in this frame.
struct TwoHands {
  bool scaling = false;  // a scale began or went on
  bool close = false;    // the palms are together
};

TwoHands two_hands(Recognizer& r, const Shapes& shapes, const std::array<bool, 2>& pinched,
                   std::vector<Gesture>& out) {
  if (!shapes[0] || !shapes[1]) {
    end_scale(r, out);
    r.together = false;
    r.settings_armed = true;
    return {};
  }
  const float dist = distance(shapes[0]->centre, shapes[1]->centre);
  const bool scaling = scale(r, dist, pinched, out);
  return {scaling, palms(r, *shapes[0], *shapes[1], dist, scaling, out)};
}

// Whether the hands' own gestures rest in this frame: a blocked scale's hands still closed, a
// scale, palms together, or a scale that has just ended.
bool hands_busy(Recognizer& r, const Shapes& shapes, TwoHands both,
                const std::vector<Gesture>& out) {
  bool holding = false;
  if (r.scale_blocked) {
    holding = (shapes[0] && !is_open(*shapes[0])) || (shapes[1] && !is_open(*shapes[1]));
    if (!holding) r.scale_blocked = false;
  }
  return holding || both.scaling || both.close || std::ranges::any_of(out, [](const Gesture& g) {
           return g.kind == Gesture::Kind::ScaleEnd;
         });
}

// The fist's phase moves on; the facing of a fist that fires, if one does. A sideways fist and
// any busy frame spend the fist without a gesture.
std::optional<Facing> fist_phase(HandState& state, const Shape& s, bool busy) {
  const bool fist = is_fist(s);
  const Facing now = facing(s);
  std::optional<Facing> fire;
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
  return fire;
}

// A fist palm down is Pause, palm up Inspect. Both hands closing alike at about the same moment
// make one gesture, the first one's.
void fist_gesture(Recognizer& r, Facing fire, Hand hand, double time, std::vector<Gesture>& out) {
  const bool pause = fire == Facing::Down;
  const bool echo = r.last_fist_pause == pause && r.last_fist_hand != hand &&
                    time - r.last_fist_time < kFistWindow;
  if (!echo) out.push_back(pause ? Gesture::pause(hand) : Gesture::inspect(hand));
  r.last_fist_time = time;
  r.last_fist_pause = pause;
  r.last_fist_hand = hand;
}

// One present hand: its fist, then its runtime pinch and micro-gesture unless it is quiet.
void one_hand(Recognizer& r, std::size_t h, const Shape& s, bool pinched, bool busy,
              const HandFrame& frame, std::vector<Gesture>& out) {
  HandState& state = r.hands[h];
  const Hand hand = static_cast<Hand>(h);
  state.tracked = true;
  state.pinched = pinched;
  if (const auto fire = fist_phase(state, s, busy)) fist_gesture(r, *fire, hand, frame.time, out);
  const bool quiet =
      is_fist(s) || busy || state.pinched || state.phase.kind == Phase::Kind::Closing;
  if (busy || state.pinched) state.phase = Phase::spent();
  const bool pinch = frame.pinch[h].value_or(false);
  if (quiet) {
    // A pinch that begins while quiet is taken as already held, so it never fires later.
    state.pinch_input = pinch;
    return;
  }
  if (pinch && !state.pinch_input) out.push_back(Gesture::pinch(hand));
  state.pinch_input = pinch;
  if (frame.micro_available[h] && frame.micro[h]) {
    const Micro m = *frame.micro[h];
    out.push_back(m.kind == Micro::Kind::Tap ? Gesture::tap(hand)
                                             : Gesture::swipe(m.direction, hand));
  }
}

}  // namespace

std::vector<Gesture> Recognizer::update(const HandFrame& frame) {
  std::vector<Gesture> out;
  Shapes shapes;
  for (std::size_t h = 0; h < 2; ++h) {
    if (frame.joints[h]) shapes[h] = Shape::of(*frame.joints[h], h == 1);
  }
  lose_hands(*this, shapes, out);
  std::array<bool, 2> pinched{};
  for (std::size_t h = 0; h < 2; ++h) {
    if (shapes[h]) pinched[h] = whole_pinch(*shapes[h], hands[h].pinched);
  }
  const TwoHands both = two_hands(*this, shapes, pinched, out);
  const bool busy = hands_busy(*this, shapes, both, out);
  for (std::size_t h = 0; h < 2; ++h) {
    if (shapes[h]) one_hand(*this, h, *shapes[h], pinched[h], busy, frame, out);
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
