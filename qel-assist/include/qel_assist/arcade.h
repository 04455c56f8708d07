#pragma once

// Arcade play in the headset, for scenes that want fast buttons: the arena's fights, driving on
// the world map and field events that wait for particular pad buttons. Labelled keys beside
// the pane, thumb taps and swipes on fixed buttons, hold keys that latch, and an eight-way stick
// driven by moving a pinched hand. `Arcade` keeps that state from frame to frame.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_assist/gesture.h"
#include "qel_assist/math.h"
#include "qel_core/readers/action.h"
#include "qel_core/readers/context.h"

namespace qel_assist::arcade {

using qel_core::action::GameAction;
using qel_core::context::Context;

enum class Set : std::uint8_t { Fight = 0, Vehicle = 1, Buttons = 2 };

struct Key {
  std::string_view label;
  std::vector<GameAction> actions;  // pressed together
  bool hold = false;                // latches its actions instead of pressing them once
  bool operator==(const Key&) const = default;
};

// The set a context plays with (none outside arcade scenes) and, for `Buttons`, the event's
// button word.
std::pair<std::optional<Set>, std::uint16_t> set_of(const Context& context);

// The keys of a set; for `Buttons` those of the pad keys the event's button word names.
std::vector<Key> keys(Set set, std::uint16_t buttons);

// What one call gives back: lists pressed together once, in order, and what to hold this frame.
struct Played {
  std::vector<std::vector<GameAction>> presses;
  std::set<GameAction> held;
  bool operator==(const Played&) const = default;
};

struct Stick {
  bool pushed = false;
  std::uint32_t eighth = 0;  // of a pushed stick: 0 right, 2 back, 4 left, 6 forward
  bool operator==(const Stick&) const = default;
};

struct Arcade {
  Stick stick;
  std::optional<gesture::Hand> hand;  // holds the stick
  Vec3 anchor;                        // its palm centre when it took the stick
  std::set<GameAction> held;          // latched by hold keys and hold swipes
  std::optional<Set> set;
  std::uint16_t buttons = 0;  // the event's button word for `Buttons`

  // One frame: none outside arcade scenes. Centres are the palm centres, left hand first;
  // `right` and `forward` the head's level directions.
  std::optional<Played> update(const Context& context, std::span<const gesture::Gesture> gestures,
                               const std::array<std::optional<Vec3>, 2>& centres, Vec3 right,
                               Vec3 forward);
  // A key of the set was pinched or tapped.
  Played key(Set set, std::uint16_t buttons, std::size_t index);
  // No hand, nothing latched, the stick at rest; the set stays.
  void release();
};

// The stick's eighth for an angle in 4096ths of a turn (0 to 4095): a pushed stick keeps its
// eighth until the angle leaves the sector by more than 64.
std::uint32_t eighth(std::int32_t angle, bool pushed, std::uint32_t previous);

// The pad name and the button mask of an action's pad key; none for Run and the attacks.
std::optional<std::string_view> activity_label(GameAction action);
std::optional<std::uint16_t> activity_button(GameAction action);

}  // namespace qel_assist::arcade
