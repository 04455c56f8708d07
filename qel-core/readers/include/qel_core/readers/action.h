#pragma once

// The game's named inputs and the pad bits they press. Every action but the four directions,
// Start and Select follows the game's own assignment of its eight face and shoulder buttons,
// which it keeps in game memory and which is read afresh each time it is needed.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"

namespace qel_core::action {

// In this order, which also orders sets and maps keyed by actions.
enum class GameAction : std::uint8_t {
  Up,
  Down,
  Left,
  Right,
  Confirm,
  Cancel,
  Run,
  Jump,
  Menu,
  CameraLeft,
  CameraRight,
  Start,
  Select,
  L2,
  R2,
  AttackWeak,
  AttackStrong,
  AttackFierce,
  AttackEnd,
};

// The names in declaration order: each action's JSON form, also as an object key.
inline constexpr std::array<std::string_view, 19> kActionNames{
    "Up",   "Down",       "Left",         "Right",        "Confirm",  "Cancel", "Run",
    "Jump", "Menu",       "CameraLeft",   "CameraRight",  "Start",    "Select", "L2",
    "R2",   "AttackWeak", "AttackStrong", "AttackFierce", "AttackEnd"};

// The game global that holds the assignment: a role 0 to 7 for each button position (right,
// bottom, top and left face buttons, L1, L2, R1, R2).
inline constexpr std::uint32_t kPadButtonAssignment = game_globals::pad_button_assignment;

// Byte p is the role of the button at position p.
struct Assignment {
  std::array<std::uint8_t, 8> roles{1, 0, 3, 2, 4, 5, 6, 7};

  // The bytes when they are a permutation of 0 to 7 other than the identity; else the default,
  // so that a half-set or foreign memory never gives a partial mapping.
  static Assignment from_bytes(const std::array<std::uint8_t, 8>& bytes);
  bool operator==(const Assignment&) const = default;
};

// The game's current assignment; the default while memory does not reach the global.
Assignment game_assignment(memory::GameMemory& memory);

// The action's pad bit under the default assignment, and under a given one. A role that no
// position holds (only in a hand-made assignment) presses the default's button.
std::uint16_t button(GameAction action);
std::uint16_t button_with(GameAction action, const Assignment& assignment);
// The OR of the bits of the actions.
std::uint16_t buttons(std::span<const GameAction> actions);
std::uint16_t buttons_with(std::span<const GameAction> actions, const Assignment& assignment);

// The action's name, and all the names (as the settings' choices find them).
std::string_view name(GameAction action);
std::span<const std::string_view> names(GameAction);

// The direction that undoes a direction's step; any other action is its own opposite.
constexpr GameAction opposite(GameAction action) {
  switch (action) {
    case GameAction::Up:
      return GameAction::Down;
    case GameAction::Down:
      return GameAction::Up;
    case GameAction::Left:
      return GameAction::Right;
    case GameAction::Right:
      return GameAction::Left;
    default:
      return action;
  }
}

// An action as JSON: its name. Read from the name or from {"Name": null}.
json::Value to_json(GameAction action);
json::Result<GameAction> read_action(json::Node node);

// A JSON array of action names, in order with repeats: "actions must be a list of names",
// "action names are strings", or "unknown action " with the name and the list of names.
std::expected<std::vector<GameAction>, std::string> actions_of(const json::Value& value);

}  // namespace qel_core::action
