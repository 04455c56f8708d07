// The compact JSON form of gestures, as the headset frame log writes them.

#include "qel_core/json/json.h"

#include "qel_assist/gesture.h"

namespace qel_assist::gesture {

namespace {

using qel_core::json::OrderedValue;

// Indexed by Gesture::Kind, so the order must follow the enum. The assertion below checks the
// count only; two swapped names would still compile.
constexpr const char* kKinds[] = {"Pause",    "Inspect", "Settings", "ScaleBegin", "Scale",
                                  "ScaleEnd", "Pinch",   "Tap",      "Swipe",      "TrackingLost"};
constexpr const char* kHands[] = {"Left", "Right"};
constexpr const char* kDirections[] = {"Up", "Down", "Left", "Right"};
static_assert(std::size(kKinds) == static_cast<std::size_t>(Gesture::Kind::TrackingLost) + 1);

OrderedValue factor(float value) {
  // The layer's float form: the shortest decimal of the float, null when not finite.
  const qel_core::json::Value number = qel_core::json::f32(value);
  // The number moves from one JSON type to the other as a double; anything that is not a stored
  // double becomes null.
  if (const double* d = number.get_ptr<const double*>()) return *d;
  return nullptr;
}

}  // namespace

// Only the fields that matter to the kind are written, the same ones operator== compares. A left
// swipe by the right hand gives gesture "Swipe", hand "Right", direction "Left".
OrderedValue to_json(const Gesture& g) {
  OrderedValue out = OrderedValue::object();
  out["gesture"] = kKinds[static_cast<std::size_t>(g.kind)];
  switch (g.kind) {
    case Gesture::Kind::Settings:
    case Gesture::Kind::ScaleBegin:
    case Gesture::Kind::ScaleEnd:
      break;
    case Gesture::Kind::Scale:
      out["factor"] = factor(g.factor);
      break;
    case Gesture::Kind::Swipe:
      out["hand"] = kHands[static_cast<std::size_t>(g.hand)];
      out["direction"] = kDirections[static_cast<std::size_t>(g.direction)];
      break;
    // Pause, Inspect, Pinch, Tap and TrackingLost carry just the hand.
    default:
      out["hand"] = kHands[static_cast<std::size_t>(g.hand)];
      break;
  }
  return out;
}

// No gestures give an empty array, not an empty string.
std::string write_json(std::span<const Gesture> gestures) {
  OrderedValue list = OrderedValue::array();
  for (const Gesture& g : gestures) list.push_back(to_json(g));
  return qel_core::json::write_compact(list);
}

}  // namespace qel_assist::gesture
