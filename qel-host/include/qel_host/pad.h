#pragma once

// Every open gamepad folded into one standard pad (the W3C standard gamepad's order).

#include <array>
#include <span>

#include "qel_host/sdl.h"

namespace qel_host {

struct Stick {
  float x = 0, y = 0;
  bool operator==(const Stick&) const = default;
};

struct StandardPad {
  // South, East, West, North, L1, R1, LT, RT, Back, Start, L3, R3, Up, Down, Left, Right.
  std::array<bool, 16> buttons{};
  Stick left;
  Stick right;
};

// A trigger axis above this counts as pressed.
inline constexpr int kTriggerThreshold = 16000;

StandardPad standard_pad(std::span<const sdl::Gamepad> gamepads);
// The most deflected left stick over the pads; the earlier pad on equal lengths.
Stick stick(std::span<const sdl::Gamepad> gamepads);
Stick right_stick(std::span<const sdl::Gamepad> gamepads);

}  // namespace qel_host
