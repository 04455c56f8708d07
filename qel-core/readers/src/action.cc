// The game's named inputs and the pad bits they press under the game's own button assignment.
#include "qel_core/readers/action.h"

#include <algorithm>

namespace qel_core::action {

namespace {

// The pad bit of each button position.
constexpr std::array<std::uint16_t, 8> kPositionBits{0x2000, 0x4000, 0x1000, 0x8000,
                                                     0x0400, 0x0100, 0x0800, 0x0200};

// What an action presses: a fixed bit, or (fixed 0) the button that holds its role.
struct Press {
  std::uint16_t fixed;
  std::uint8_t role;
};
constexpr std::array<Press, 19> kPresses{{
    {0x0010, 0},  // Up
    {0x0040, 0},  // Down
    {0x0080, 0},  // Left
    {0x0020, 0},  // Right
    {0, 0},       // Confirm
    {0, 1},       // Cancel
    {0, 1},       // Run
    {0, 3},       // Jump
    {0, 2},       // Menu
    {0, 4},       // CameraLeft
    {0, 6},       // CameraRight
    {0x0008, 0},  // Start
    {0x0001, 0},  // Select
    {0, 5},       // L2
    {0, 7},       // R2
    {0, 3},       // AttackWeak
    {0, 2},       // AttackStrong
    {0, 0},       // AttackFierce
    {0, 1},       // AttackEnd
}};

std::string unknown_action(const std::string& name) {
  std::string text = "unknown action " + name + " (actions: ";
  for (std::size_t k = 0; k < kActionNames.size(); k++) {
    if (k > 0) text += ", ";
    text += kActionNames[k];
  }
  return text + ")";
}

}  // namespace

Assignment Assignment::from_bytes(const std::array<std::uint8_t, 8>& bytes) {
  std::array<bool, 8> seen{};
  bool identity = true;
  for (std::size_t p = 0; p < bytes.size(); p++) {
    if (bytes[p] > 7 || seen[bytes[p]]) return {};
    seen[bytes[p]] = true;
    identity = identity && bytes[p] == p;
  }
  // The identity reads as the default, which swaps the bottom and right, top and left faces.
  if (identity) return {};
  return {bytes};
}

Assignment game_assignment(memory::GameMemory& memory) {
  std::array<std::uint8_t, 8> bytes{};
  if (!memory.read(kPadButtonAssignment, bytes)) return {};
  return Assignment::from_bytes(bytes);
}

std::uint16_t button_with(GameAction action, const Assignment& assignment) {
  const Press press = kPresses[static_cast<std::size_t>(action)];
  if (press.fixed != 0) return press.fixed;
  const auto* held = std::find(assignment.roles.begin(), assignment.roles.end(), press.role);
  if (held == assignment.roles.end()) return button(action);
  return kPositionBits[static_cast<std::size_t>(held - assignment.roles.begin())];
}

std::uint16_t button(GameAction action) { return button_with(action, Assignment{}); }

std::uint16_t buttons(std::span<const GameAction> actions) {
  return buttons_with(actions, Assignment{});
}

std::uint16_t buttons_with(std::span<const GameAction> actions, const Assignment& assignment) {
  std::uint16_t mask = 0;
  for (const GameAction a : actions) mask |= button_with(a, assignment);
  return mask;
}

std::string_view name(GameAction action) { return kActionNames[static_cast<std::size_t>(action)]; }

std::span<const std::string_view> names(GameAction) { return kActionNames; }

json::Value to_json(GameAction action) { return std::string(name(action)); }

json::Result<GameAction> read_action(json::Node node) {
  auto k = json::read_choice(node, kActionNames);
  if (!k) return std::unexpected(std::move(k.error()));
  return static_cast<GameAction>(*k);
}

std::expected<std::vector<GameAction>, std::string> actions_of(const json::Value& value) {
  if (!value.is_array()) return std::unexpected(std::string("actions must be a list of names"));
  std::vector<GameAction> actions;
  for (const json::Value& element : *value.get_ptr<const json::Value::array_t*>()) {
    const auto* text = element.get_ptr<const json::Value::string_t*>();
    if (!text) return std::unexpected(std::string("action names are strings"));
    const auto* found = std::find(kActionNames.begin(), kActionNames.end(), *text);
    if (found == kActionNames.end()) return std::unexpected(unknown_action(*text));
    actions.push_back(static_cast<GameAction>(found - kActionNames.begin()));
  }
  return actions;
}

}  // namespace qel_core::action
