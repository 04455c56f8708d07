#pragma once

// Scripted hand gestures for runs without a person in the headset: named gestures as frame-by-
// frame steps of two hands built from a small model of a right hand, placed in front of the head
// and turned into the recogniser's `HandFrame`. Fixed data; every call builds afresh.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "qel_assist/gesture.h"
#include "qel_assist/math.h"

namespace qel_assist::synthetic {

using Joints = qel_assist::gesture::Joints;
using Micro = qel_assist::gesture::Micro;
using HandFrame = qel_assist::gesture::HandFrame;
// Two optional hand poses, left first.
using Pair = std::array<std::optional<Joints>, 2>;

// One frame of a scripted gesture.
struct Step {
  Pair hands;                   // relative to the anchor in front of the head; absent: not tracked
  std::array<bool, 2> pinch{};  // the runtime pinch to report
  std::array<std::optional<Micro>, 2> micro;  // the runtime micro-gesture to report

  static Step of(const Pair& hands);

  // The recogniser's input for this step with its hands placed; a hand absent, or a signal the
  // runtime does not support, reports nothing.
  HandFrame frame(double time, const Pair& placed, Vec3 head_right, bool pinch_supported,
                  bool micro_supported) const;
};

// The steps of the named gesture in play order, or none for a name that is not one of them
// (compared exactly).
std::optional<std::vector<Step>> gesture(std::string_view name);

// The step's hands in the room: turned with the head and moved to 0.2 m below and 0.25 m in
// front of the eyes.
Pair in_front(const Step& step, Vec3 head_position, Quat head_orientation);

// Poses in the hand's own frame: wrist at the origin, fingers along -z, palm down, the right
// thumb on the -x side.

// The right hand with the index, middle, ring and little curls (0 straight, 1 curled) and the
// thumb tip at `thumb_tip`.
Joints right_hand(const std::array<float, 4>& curls, Vec3 thumb_tip);
inline constexpr Vec3 kThumbTip{-0.06f, -0.01f, -0.06f};
// Fingers straight; every curl 0.25; every curl 0.5.
Joints open();
Joints relaxed();
Joints half();
// Fingers curled, the thumb folded over the middle finger.
Joints fist();
// Open, the thumb tip at the index tip.
Joints pinch();
// Thumb and the four finger tips drawn together.
Joints whole_pinch();
// The thumb tip on the side of the index finger's proximal segment, s 0 at the knuckle and 1 at
// the intermediate joint; lifted off it.
Joints thumb_on_index(float s);
Joints thumb_lifted(float s);
// The mirror image: the left hand of a right-hand pose.
Joints left(const Joints& pose);
// Turned by a rotation, then moved.
Joints place(const Joints& pose, Quat rotation, Vec3 offset);
// The 16 steps of a two-hand whole-pinch scale from the half-distance `from` to `to`.
std::vector<Step> whole_pinches(float from, float to);

}  // namespace qel_assist::synthetic
