#pragma once

// One widget tile drawn on the CPU: glass controls (buttons, bars, a stick) and the thin silver
// marks placed over the game picture, layered distance shapes with 2 × 2 supersampling.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qel_render/glass/icon.h"

namespace qel_render::glass {

enum class Marking : std::uint8_t { Ticks = 0, Chevron = 1, Slash = 2 };
enum class ButtonState : std::uint8_t { Idle = 0, Highlight = 1, Muted = 2, Disabled = 3, Lit = 4 };
// Clear: translucent light glass; Solid: near-opaque dark glass.
enum class Style : std::uint8_t { Clear = 0, Solid = 1 };

// Compared and hashed by the payload its kind carries; owns its icon.
struct Widget {
  enum Kind : std::uint8_t { Reticle = 0, Marker, Focus, Button, Bar, Stick, Corners };

  Kind kind = Reticle;
  Marking marking = Marking::Ticks;       // Marker
  ButtonState state = ButtonState::Idle;  // Button and Bar
  Icon icon;                              // Button and Bar
  std::array<bool, 4> lit{};              // Stick: up, down, left, right

  static Widget plain(Kind kind);  // Reticle, Focus or Corners
  static Widget marker(Marking marking);
  static Widget button(ButtonState state, Icon icon);
  static Widget bar(ButtonState state, Icon icon);
  static Widget stick(std::array<bool, 4> lit);

  bool operator==(const Widget& other) const;
  std::size_t hash() const;
};

struct WidgetHash {
  std::size_t operator()(const Widget& widget) const { return widget.hash(); }
};

// The largest tile drawn: the callers use 128, 192 and 256.
inline constexpr std::uint32_t kMaxTileSize = 1024;

// size × size × 4 bytes, rows from the top, RGBA with straight alpha; nothing for a size above
// kMaxTileSize. Pure.
std::vector<std::uint8_t> draw(const Widget& widget, std::uint32_t size, Style style);

}  // namespace qel_render::glass
