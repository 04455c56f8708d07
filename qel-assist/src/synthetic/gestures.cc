// The named gestures as steps of two hands, their placement in front of the head and the
// recogniser's input made from a step.

#include "qel_assist/synthetic.h"

namespace qel_assist::synthetic {

namespace {

using qel_assist::gesture::Swipe;
using Steps = std::vector<Step>;

constexpr float kSide = 0.12f;  // each hand's distance from the middle at rest

// Rotations about the forward axis (z).
constexpr Quat kIdentity{};
// z and w are the sine and cosine of half the angle: for 45 degrees, sin 22.5 = 0.3827 and cos
// 22.5 = 0.9239.
constexpr Quat kTurn45{0, 0, 0.3826835f, 0.9238795f};
constexpr Quat kTurn90{0, 0, 0.7071068f, 0.7071068f};
constexpr Quat kTurnMinus90{0, 0, -0.7071068f, 0.7071068f};
constexpr Quat kTurn135{0, 0, 0.9238795f, 0.3826834f};
constexpr Quat kTurn180{0, 0, 1, -4.371139e-08f};

Joints moved(const Joints& pose, Vec3 offset) { return place(pose, kIdentity, offset); }
Joints turned(const Joints& pose, Quat rotation) { return place(pose, rotation, {}); }

// The left hand open and the right hand in the pose.
Pair standard(const Joints& right) {
  return {moved(left(open()), {-kSide, 0, 0}), moved(right, {kSide, 0, 0})};
}
// The left hand in the pose and the right hand open.
Pair mirrored(const Joints& pose) {
  // The pose is moved to +x before left() mirrors it, which puts it at -x. at() mirrors first and
  // so has to move by -x itself.
  return {left(moved(pose, {kSide, 0, 0})), moved(open(), {kSide, 0, 0})};
}
// Both hands in the pose.
Pair both(const Joints& pose) {
  return {left(moved(pose, {kSide, 0, 0})), moved(pose, {kSide, 0, 0})};
}
// A right-hand pose at x and its mirror image at -x.
Pair at(const Joints& pose, float x) {
  return {moved(left(pose), {-x, 0, 0}), moved(pose, {x, 0, 0})};
}

// Makes one step per pose, in order. A pose repeated in the list is therefore held for another
// step.
template <class Make>
Steps each(const std::vector<Joints>& poses, Make make) {
  Steps steps;
  for (const Joints& pose : poses) steps.push_back(Step::of(make(pose)));
  return steps;
}

std::vector<Joints> fist_sequence() {
  return {open(), open(), half(), fist(), fist(), open(), open()};
}

// Turned palm up and raised a little.
std::vector<Joints> palm_up_fist_sequence() {
  std::vector<Joints> poses{open(), open(), half(), fist(), fist(), open()};
  for (Joints& pose : poses) pose = place(pose, kTurn180, {0, 0.05f, 0});
  return poses;
}

Steps grab_sideways() {
  return each(fist_sequence(), [](const Joints& pose) { return standard(turned(pose, kTurn90)); });
}

Steps fist_turn() {
  const Joints f = fist();
  // The hand closes at 90 degrees, turns back to 0, goes on to 180 and returns to 90 before
  // opening, with the fist kept closed throughout the turn.
  return each({open(), turned(half(), kTurn90), turned(f, kTurn90), turned(f, kTurn45), f, f,
               turned(f, kTurn45), turned(f, kTurn90), turned(f, kTurn135), turned(f, kTurn180),
               turned(f, kTurn180), turned(f, kTurn135), turned(f, kTurn90),
               turned(open(), kTurn90), open()},
              standard);
}

// The right hand vanishes for three steps while half closed and comes back already a fist, so the
// closing itself is never seen. The left hand stays present throughout.
Steps fist_reacquire() {
  const Pair left_only{moved(left(open()), {-kSide, 0, 0}), std::nullopt};
  Steps steps = each({open(), half()}, standard);
  for (int k = 0; k < 3; ++k) steps.push_back(Step::of(left_only));
  const Steps back = each({fist(), fist(), fist(), open(), open()}, standard);
  steps.insert(steps.end(), back.begin(), back.end());
  return steps;
}

Steps prayer() {
  // Palms toward each other: the right toward -x, the left toward +x.
  const Joints right = place(open(), kTurnMinus90, {0.02f, 0, 0});
  const Joints left_hand = place(left(open()), kTurn90, {-0.02f, 0, 0});
  const Pair together{left_hand, right};
  // The offsets add to the 0.02 already applied, so the hands go from 0.22 either side of the
  // middle to 0.02 and back.
  const Pair apart{moved(left_hand, {-0.2f, 0, 0}), moved(right, {0.2f, 0, 0})};
  return {Step::of(apart), Step::of(together), Step::of(together), Step::of(apart),
          Step::of(apart)};
}

// The scale by hand distance: each hand at half the distance on either side.
Steps two_hand_scale(float from, float to, bool pinch_signal) {
  // from and to are the full distance between the hands. The twelve steps are two open, one
  // pinched at the start, six moving, one pinched at the end and two open. From 0.15 to 0.3 the
  // distance grows by 0.03 a step, and each hand moves from 0.075 to 0.15.
  const float a = from / 2;
  const float b = to / 2;
  const Joints wp = whole_pinch();
  Steps steps{Step::of(at(open(), a)), Step::of(at(open(), a)), Step::of(at(wp, a))};
  for (int i = 0; i <= 5; ++i) {
    const float d = from + static_cast<float>(i) * (to - from) / 5;
    steps.push_back(Step::of(at(wp, d / 2)));
  }
  steps.push_back(Step::of(at(wp, b)));
  for (int k = 0; k < 2; ++k) steps.push_back(Step::of(at(open(), b)));
  if (pinch_signal) {
    // These indexes are tied to the step layout above and must change with it.
    for (std::size_t i = 2; i <= 10; ++i) steps[i].pinch = {true, true};
  }
  return steps;
}

Steps runtime_pinch() {
  Steps steps = each({open(), open(), pinch(), pinch(), pinch(), open(), open()}, standard);
  // Index 1 is the right hand, the one standard() poses. Steps 2 to 4 are the three pinch poses,
  // so signal and joints agree.
  for (std::size_t i = 2; i <= 4; ++i) steps[i].pinch[1] = true;
  return steps;
}

Steps pinch_hold() {
  Steps steps;
  for (std::size_t i = 0; i < 44; ++i) {
    // Steps 2 to 41 hold the pinch for 40 steps, with two open steps on either side.
    const bool held = i >= 2 && i <= 41;
    steps.push_back(Step::of(standard(held ? pinch() : open())));
    steps.back().pinch[1] = held;
  }
  return steps;
}

// Puts a single event on the right hand at one step. at_step is not checked, so it must lie inside
// steps; the callers pick the step where the thumb lifts.
Steps with_micro(Steps steps, std::size_t at_step, Micro micro) {
  steps[at_step].micro[1] = micro;
  return steps;
}

Steps tap() {
  return with_micro(each({relaxed(), relaxed(), thumb_on_index(0.5f), thumb_on_index(0.5f),
                          thumb_lifted(0.5f), relaxed(), relaxed()},
                         standard),
                    4, Micro::tap());
}

// The joints are the same for left and right; only the event carries the direction.
Steps swipe_across(Swipe direction) {
  return with_micro(
      each({relaxed(), thumb_on_index(0.5f), thumb_on_index(0.5f), thumb_lifted(0.5f), relaxed()},
           standard),
      3, Micro::swipe(direction));
}

// Along the index finger: up runs from the knuckle outward, down back toward it.
Steps swipe_along(float from, float to, Swipe direction) {
  const float mid = 0.5f;
  return with_micro(each({relaxed(), thumb_on_index(from), thumb_on_index(mid), thumb_on_index(to),
                          thumb_lifted(to), relaxed()},
                         standard),
                    4, Micro::swipe(direction));
}

Steps rest() { return {Step::of(at(open(), kSide))}; }

// Thirty steps with neither hand present.
Steps lose() { return Steps(30, Step::of({std::nullopt, std::nullopt})); }

// A plain function pointer keeps the table constexpr, so an entry that needs arguments wraps its
// call in a lambda without captures.
struct Named {
  std::string_view name;
  Steps (*make)();
};

constexpr Named kGestures[] = {
    {"pause", [] { return each(fist_sequence(), standard); }},
    {"pause-left", [] { return each(fist_sequence(), mirrored); }},
    {"pause-both", [] { return each(fist_sequence(), both); }},
    {"inspect", [] { return each(palm_up_fist_sequence(), standard); }},
    {"inspect-left", [] { return each(palm_up_fist_sequence(), mirrored); }},
    {"grab-sideways", grab_sideways},
    {"fist-turn", fist_turn},
    {"fist-reacquire", fist_reacquire},
    {"prayer", prayer},
    {"spread", [] { return whole_pinches(0.1f, 0.25f); }},
    {"contract", [] { return whole_pinches(0.25f, 0.15f); }},
    {"scale-in", [] { return two_hand_scale(0.3f, 0.15f, false); }},
    {"scale-out", [] { return two_hand_scale(0.15f, 0.3f, false); }},
    {"scale-pinch", [] { return two_hand_scale(0.15f, 0.3f, true); }},
    {"pinch", runtime_pinch},
    {"pinch-hold", pinch_hold},
    {"tap", tap},
    {"swipe-left", [] { return swipe_across(Swipe::Left); }},
    {"swipe-right", [] { return swipe_across(Swipe::Right); }},
    {"swipe-up", [] { return swipe_along(0.1f, 0.9f, Swipe::Up); }},
    {"swipe-down", [] { return swipe_along(0.9f, 0.1f, Swipe::Down); }},
    {"rest", rest},
    {"lose", lose},
};
// Adding or removing a gesture means changing this count as well.
static_assert(std::size(kGestures) == 23);

}  // namespace

Step Step::of(const Pair& hands) { return Step{hands, {}, {}}; }

// Joints and presence come from placed, not from the step's own hands; the step supplies only the
// pinch and micro signals. An unsupported signal, or a pinch on an absent hand, keeps the default
// of HandFrame.
HandFrame Step::frame(double time, const Pair& placed, Vec3 head_right, bool pinch_supported,
                      bool micro_supported) const {
  HandFrame f;
  f.joints = placed;
  f.time = time;
  f.head_right = head_right;
  for (std::size_t h = 0; h < 2; ++h) {
    const bool present = placed[h].has_value();
    f.micro_available[h] = micro_supported && present;
    if (pinch_supported && present) f.pinch[h] = pinch[h];
    if (micro_supported) f.micro[h] = micro[h];
  }
  return f;
}

// Here from and to are each hand's offset from the middle, not the distance between the hands as
// in two_hand_scale(): 0.1 puts them 0.2 apart. From 0.1 to 0.25 each hand moves 0.015 in each of
// ten steps, followed by one pinched step and two open ones at the end position.
std::vector<Step> whole_pinches(float from, float to) {
  const Joints wp = whole_pinch();
  Steps steps{Step::of(at(open(), from)), Step::of(at(wp, from)), Step::of(at(wp, from))};
  for (int k = 1; k <= 10; ++k) {
    steps.push_back(Step::of(at(wp, from + static_cast<float>(k) * (to - from) / 10)));
  }
  steps.push_back(Step::of(at(wp, to)));
  for (int k = 0; k < 2; ++k) steps.push_back(Step::of(at(open(), to)));
  return steps;
}

// The name must match exactly; an unknown one gives nullopt. The steps are built anew on each
// call, so the caller may change them freely.
std::optional<std::vector<Step>> gesture(std::string_view name) {
  for (const Named& g : kGestures) {
    if (g.name == name) return g.make();
  }
  return std::nullopt;
}

Pair in_front(const Step& step, Vec3 head_position, Quat head_orientation) {
  // The anchor is 0.2 below and 0.25 ahead of the head in the head's own axes, so pitch and roll
  // move the hands too. With an unrotated head at height 1.6 it lies at (0, 1.4, -0.25).
  const Vec3 anchor = head_position + head_orientation.rotate({0, -0.2f, -0.25f});
  Pair placed;
  for (std::size_t h = 0; h < 2; ++h) {
    // A missing hand stays empty, which frame() then reads as not present.
    if (step.hands[h]) placed[h] = place(*step.hands[h], head_orientation, anchor);
  }
  return placed;
}

}  // namespace qel_assist::synthetic
