#pragma once

// The controller's buttons by name, as scripts and input routes give them: lower case, matched
// exactly, each naming one bit of the held-buttons word (bit set = held, in the digital pad's
// bit order).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qel_core::control {

struct Button {
  std::string_view name;
  std::uint16_t bit = 0;
};

// In bit order, bit 0 first.
inline constexpr std::array<Button, 16> kButtons{{
    {"select", 0x0001},
    {"l3", 0x0002},
    {"r3", 0x0004},
    {"start", 0x0008},
    {"up", 0x0010},
    {"right", 0x0020},
    {"down", 0x0040},
    {"left", 0x0080},
    {"l2", 0x0100},
    {"r2", 0x0200},
    {"l1", 0x0400},
    {"r1", 0x0800},
    {"triangle", 0x1000},
    {"circle", 0x2000},
    {"cross", 0x4000},
    {"square", 0x8000},
}};

// The bit of a button's name; none for any other text.
constexpr std::optional<std::uint16_t> button_bit(std::string_view name) {
  for (const Button& button : kButtons) {
    if (button.name == name) return button.bit;
  }
  return std::nullopt;
}

}  // namespace qel_core::control
