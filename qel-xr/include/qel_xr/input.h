#pragma once

// The only place that talks to OpenXR's action system: one action set with the actions headset
// play understands, bindings for the simple and touch controllers and, by capability, the
// hand-interaction and eye-gaze profiles, the pose spaces and hand trackers; and one plain
// sample of them per frame.

#include <openxr/openxr.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qel_xr/math.h"
#include "qel_xr/xr.h"

namespace qel_xr {

struct SessionHandle;

namespace input {

enum class Microgesture : std::uint8_t {
  TapThumb = 0,
  SwipeLeft,
  SwipeRight,
  SwipeForward,
  SwipeBackward
};

struct Joint {
  std::array<float, 4> orientation{0, 0, 0, 1};  // divided by its length
  std::array<float, 3> position{0, 0, 0};
  float radius = 0;
  bool operator==(const Joint&) const = default;
};

struct ControllerState {
  std::optional<math::Pose> aim, grip;
  float pinch = 0;
  std::optional<bool> pinch_ready;
  std::array<float, 2> thumbstick{0, 0};
  float trigger = 0;
  bool active = false;
  bool select = false, menu = false, primary = false, secondary = false;
  bool squeezed = false;
  bool thumbstick_click = false;
  bool micro_available = false;
  std::optional<Microgesture> micro;
};

struct InputState {
  std::array<ControllerState, 2> controllers;  // left, right
  std::optional<math::Pose> gaze;
  std::array<std::optional<std::vector<Joint>>, 2> hands;  // 26 joints each
  std::array<std::optional<std::string>, 2> profiles;
};

// An action of the binding tables, by its index, and the hand a binding is limited to.
enum class Hand : std::uint8_t { Both, Left, Right };
struct Binding {
  std::uint32_t action;
  Hand hand = Hand::Both;
};

class Input {
 public:
  static std::expected<Input, XrError> create(const Instance& instance,
                                              std::shared_ptr<SessionHandle> session,
                                              const Capabilities& capabilities);
  std::expected<InputState, XrError> sample(XrSpace base, XrTime time);

  Input(Input&&) noexcept;
  Input& operator=(Input&&) noexcept;
  ~Input();

  struct Handles;

 private:
  explicit Input(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace input
}  // namespace qel_xr
