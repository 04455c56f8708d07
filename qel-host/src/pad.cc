// Every open gamepad folded into one standard pad.
#include "qel_host/pad.h"

#include <utility>

namespace qel_host {

namespace {

using sdl::GamepadAxis;
using sdl::GamepadButton;

// The standard order's buttons that are gamepad buttons; LT and RT (6, 7) are trigger axes.
constexpr std::pair<std::size_t, GamepadButton> kButtons[] = {
    {0, GamepadButton::South},        {1, GamepadButton::East},
    {2, GamepadButton::West},         {3, GamepadButton::North},
    {4, GamepadButton::LeftShoulder}, {5, GamepadButton::RightShoulder},
    {8, GamepadButton::Back},         {9, GamepadButton::Start},
    {10, GamepadButton::LeftStick},   {11, GamepadButton::RightStick},
    {12, GamepadButton::DpadUp},      {13, GamepadButton::DpadDown},
    {14, GamepadButton::DpadLeft},    {15, GamepadButton::DpadRight},
};

constexpr std::pair<std::size_t, GamepadAxis> kTriggers[] = {{6, GamepadAxis::LeftTrigger},
                                                             {7, GamepadAxis::RightTrigger}};

// Maps the signed 16-bit range onto -1 up to just under 1: -32768 gives exactly -1 and 32767 gives
// about 0.99997, so no reading falls outside the unit range.
float unit(std::int16_t axis) { return static_cast<float>(axis) / 32768.0f; }

// Takes one pad's stick whole, so x and y never come from different pads. Squared lengths are
// enough for comparing: (0.5, 0) gives 0.25 and loses to (0.4, 0.4) with 0.32. The strict
// comparison lets the earlier pad win a tie, and with no pads or only centred sticks the default
// Stick is returned.
Stick widest(std::span<const sdl::Gamepad> gamepads, GamepadAxis x, GamepadAxis y) {
  Stick chosen;
  float chosen_length = 0;
  for (const sdl::Gamepad& pad : gamepads) {
    const Stick candidate{unit(pad.axis(x)), unit(pad.axis(y))};
    const float length = candidate.x * candidate.x + candidate.y * candidate.y;
    if (length > chosen_length) {
      chosen = candidate;
      chosen_length = length;
    }
  }
  return chosen;
}

}  // namespace

Stick stick(std::span<const sdl::Gamepad> gamepads) {
  return widest(gamepads, GamepadAxis::LeftX, GamepadAxis::LeftY);
}

Stick right_stick(std::span<const sdl::Gamepad> gamepads) {
  return widest(gamepads, GamepadAxis::RightX, GamepadAxis::RightY);
}

// A button counts as held if at least one pad holds it, and a trigger if its raw axis value
// exceeds kTriggerThreshold. The two sticks are chosen separately, so left and right may come from
// different pads.
StandardPad standard_pad(std::span<const sdl::Gamepad> gamepads) {
  StandardPad pad;
  for (const sdl::Gamepad& gamepad : gamepads) {
    for (const auto& [index, button] : kButtons) pad.buttons[index] |= gamepad.button(button);
    for (const auto& [index, axis] : kTriggers)
      pad.buttons[index] |= gamepad.axis(axis) > kTriggerThreshold;
  }
  pad.left = stick(gamepads);
  pad.right = right_stick(gamepads);
  return pad;
}

}  // namespace qel_host
