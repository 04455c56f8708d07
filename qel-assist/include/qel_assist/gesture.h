#pragma once

// The hand-gesture recogniser: the tracked joints of both hands, one frame at a time, become
// fists (Pause, Inspect), palms together (Settings), a two-hand scale, the runtime's pinch and
// thumb micro-gestures, and lost hands. Pure computation on its own state: time comes in the
// frame, and nothing is allocated but the returned list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_assist/math.h"
#include "qel_core/json/json_fwd.h"

namespace qel_assist::gesture {

// The joints of XR_EXT_hand_tracking without its palm joint, in its order: wrist 0, thumb 1-4,
// then index, middle, ring and little finger, five each (metacarpal, knuckle, intermediate,
// distal, tip).
inline constexpr std::size_t kJoints = 25;
using Joints = std::array<Vec3, kJoints>;

// Every per-hand pair holds the left hand first.
enum class Hand : std::uint8_t { Left = 0, Right = 1 };

enum class Swipe : std::uint8_t { Up = 0, Down = 1, Left = 2, Right = 3 };

// The thumb micro-gesture the runtime reported for a hand in a frame.
struct Micro {
  enum class Kind : std::uint8_t { Tap, Swipe };
  Kind kind = Kind::Tap;
  Swipe direction = Swipe::Up;  // of a swipe

  static constexpr Micro tap() { return {Kind::Tap, Swipe::Up}; }
  static constexpr Micro swipe(Swipe direction) { return {Kind::Swipe, direction}; }
  constexpr bool operator==(const Micro& o) const {
    return kind == o.kind && (kind == Kind::Tap || direction == o.direction);
  }
};

// One frame of hand input.
struct HandFrame {
  std::array<std::optional<Joints>, 2> joints;  // absent when the hand is not tracked
  double time = 0;                              // seconds, monotonic
  Vec3 head_right{1, 0, 0};                     // not read by the recogniser
  std::array<bool, 2> micro_available{};        // the runtime's micro-gestures are active
  std::array<std::optional<bool>, 2> pinch;     // the runtime's own pinch
  std::array<std::optional<Micro>, 2> micro;    // reported in this frame
};

// What the recogniser measures of one hand.
struct Shape {
  std::array<float, 4> curl{};  // index, middle, ring, little: 0 straight, 1 fully curled
  Vec3 normal;                  // unit, out of the palm; zero when degenerate
  Vec3 centre;                  // palm centre
  Vec3 pointing;                // unit, wrist to middle knuckle; zero when degenerate
  float spread = 0;             // thumb tip to the farthest of the index, middle, ring tips
  float thumb_gap = 0;          // thumb tip to the nearer index or middle intermediate joint

  // `right` sets the sign of the palm normal.
  static Shape of(const Joints& joints, bool right);
};

enum class Facing : std::uint8_t { Down, Up, Side };

// The fist gesture's phase: open, closing with the palm's facing when it began, or spent until
// the hand opens again.
struct Phase {
  enum class Kind : std::uint8_t { Open, Closing, Spent };
  Kind kind = Kind::Spent;
  Facing facing = Facing::Side;  // of Closing

  static constexpr Phase open() { return {Kind::Open, Facing::Side}; }
  static constexpr Phase closing(Facing facing) { return {Kind::Closing, facing}; }
  static constexpr Phase spent() { return {Kind::Spent, Facing::Side}; }
  constexpr bool operator==(const Phase& o) const {
    return kind == o.kind && (kind != Kind::Closing || facing == o.facing);
  }
};

// What the recogniser keeps of one hand between frames.
struct HandState {
  bool tracked = false;      // present in an earlier frame and not lost since
  bool pinch_input = false;  // the runtime pinch of the previous frame
  bool pinched = false;      // a whole-hand pinch in the previous frame
  Phase phase = Phase::spent();
};

// One recognised gesture.
struct Gesture {
  enum class Kind : std::uint8_t {
    Pause,
    Inspect,
    Settings,
    ScaleBegin,
    Scale,
    ScaleEnd,
    Pinch,
    Tap,
    Swipe,
    TrackingLost,
  };
  Kind kind = Kind::Settings;
  Hand hand = Hand::Left;  // of Pause, Inspect, Pinch, Tap, Swipe, TrackingLost
  gesture::Swipe direction = gesture::Swipe::Up;  // of Swipe
  float factor = 1;                               // of Scale

  static constexpr Gesture pause(Hand h) { return {Kind::Pause, h}; }
  static constexpr Gesture inspect(Hand h) { return {Kind::Inspect, h}; }
  static constexpr Gesture settings() { return {Kind::Settings}; }
  static constexpr Gesture scale_begin() { return {Kind::ScaleBegin}; }
  static constexpr Gesture scale(float factor) {
    return {Kind::Scale, Hand::Left, gesture::Swipe::Up, factor};
  }
  static constexpr Gesture scale_end() { return {Kind::ScaleEnd}; }
  static constexpr Gesture pinch(Hand h) { return {Kind::Pinch, h}; }
  static constexpr Gesture tap(Hand h) { return {Kind::Tap, h}; }
  static constexpr Gesture swipe(gesture::Swipe d, Hand h) { return {Kind::Swipe, h, d}; }
  static constexpr Gesture tracking_lost(Hand h) { return {Kind::TrackingLost, h}; }

  // Equal kinds with equal payloads (only the payload the kind carries counts).
  bool operator==(const Gesture& o) const;
};

// The recogniser's whole state; the headset assist reads `scale_base` to know whether a scale is
// in progress.
struct Recognizer {
  std::array<HandState, 2> hands;
  std::optional<float> scale_base;      // palm distance when the scale in progress began
  double last_fist_time = 0;            // of the last fist gesture, reported or suppressed
  std::optional<bool> last_fist_pause;  // its kind: true Pause, false Inspect
  Hand last_fist_hand = Hand::Left;
  bool scale_blocked = false;   // no new scale until every present hand is open
  bool together = false;        // the palms were together in the previous frame
  bool settings_armed = false;  // a Settings may fire when the palms next come together

  // This frame's gestures: lost hands (each perhaps followed by ScaleEnd), the scale, Settings,
  // then per hand, left first, a fist, a Pinch and a micro-gesture. Frames come in order.
  std::vector<Gesture> update(const HandFrame& frame);
  // Forgets every gesture in progress without reporting anything; a scale in progress ends
  // blocked.
  void cancel();
};

// The gesture's compact JSON object: {"gesture":"Swipe","hand":"Left","direction":"Up"}; a
// Scale factor as the shortest number that reads back as the same float, null when not finite.
qel_core::json::OrderedValue to_json(const Gesture& gesture);
// The gestures as one compact JSON array.
std::string write_json(std::span<const Gesture> gestures);

}  // namespace qel_assist::gesture
