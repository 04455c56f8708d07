#pragma once

// The game bindings: which keyboard keys, gamepad inputs and mouse buttons press each game
// action, in the play context (at all times) and the attack context (a battle's attack combo,
// which shadows the play set). Also what the player holds now as the bindings test it (`Held`)
// and the mouse-camera accumulator (`Mouse`).

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/readers/action.h"
#include "qel_settings/controls.h"
#include "qel_settings/form.h"

namespace qel_settings::bindings {

using qel_core::action::GameAction;

enum class InputContext : std::uint8_t { Play, Attack };
inline constexpr std::array<std::string_view, 2> kInputContextNames{"Play", "Attack"};
constexpr std::span<const std::string_view> names(InputContext) { return kInputContextNames; }

// The gamepad inputs by their bit in `Held::gamepad`: the 16 buttons of the application chords
// in the standard order, then the stick directions.
inline constexpr std::array<std::string_view, 24> kGamepadInputNames{
    "South",      "East",        "West",     "North",      "L1",         "R1",
    "LT",         "RT",          "Back",     "Start",      "L3",         "R3",
    "Up",         "Down",        "Left",     "Right",      "LStickUp",   "LStickDown",
    "LStickLeft", "LStickRight", "RStickUp", "RStickDown", "RStickLeft", "RStickRight"};
static_assert(std::equal(controls::kGamepadButtonNames.begin(), controls::kGamepadButtonNames.end(),
                         kGamepadInputNames.begin()));
inline constexpr std::array<std::string_view, 3> kMouseButtonNames{"MouseLeft", "MouseRight",
                                                                   "MouseMiddle"};

// The bit of a gamepad input or mouse button name (case-sensitive); none for any other name.
// The bindings ask these for every bound name each frame: the length and a letter or two pick
// the only candidate, and one comparison settles it.
constexpr std::optional<unsigned> gamepad_bit(std::string_view name) {
  if (const auto button = controls::gamepad_bit(name)) {
    return static_cast<unsigned>(std::countr_zero(*button));
  }
  unsigned k = 0;
  switch (name.size()) {
    case 8:  // LStickUp RStickUp
      k = 16;
      break;
    case 10:  // LStickDown LStickLeft RStickDown RStickLeft
      k = name[6] == 'D' ? 17 : 18;
      break;
    case 11:  // LStickRight RStickRight
      k = 19;
      break;
    default:
      return std::nullopt;
  }
  if (name[0] == 'R') k += 4;
  if (kGamepadInputNames[k] != name) return std::nullopt;
  return k;
}

// MouseLeft, MouseRight and MouseMiddle differ in length.
constexpr std::optional<unsigned> mouse_bit(std::string_view name) {
  const std::size_t shortest = kMouseButtonNames[0].size();
  if (name.size() < shortest || name.size() - shortest >= kMouseButtonNames.size()) {
    return std::nullopt;
  }
  const std::size_t k = name.size() - shortest;
  if (kMouseButtonNames[k] != name) return std::nullopt;
  return static_cast<unsigned>(k);
}

// An ordered set of game actions, in action order.
class ActionSet {
 public:
  ActionSet() = default;
  ActionSet(std::initializer_list<GameAction> actions);

  void insert(GameAction action) { bits_ |= bit(action); }
  void erase(GameAction action) { bits_ &= ~bit(action); }
  bool contains(GameAction action) const { return (bits_ & bit(action)) != 0; }
  bool empty() const { return bits_ == 0; }
  ActionSet& operator|=(ActionSet other) {
    bits_ |= other.bits_;
    return *this;
  }
  // The actions in order.
  std::vector<GameAction> list() const;
  // The OR of the actions' pad bits under the assignment.
  std::uint16_t buttons_with(const qel_core::action::Assignment& assignment) const;

  bool operator==(const ActionSet&) const = default;

 private:
  static std::uint32_t bit(GameAction action) { return 1u << static_cast<unsigned>(action); }
  std::uint32_t bits_ = 0;
};

// What the player holds now, as the binding test sees it.
struct Held {
  std::set<std::string, std::less<>> keys;  // keyboard code names
  std::uint32_t gamepad = 0;                // bit n: gamepad input n; bits 24 to 31 stay 0
  std::uint8_t mouse = 0;                   // bit 0 left, 1 right, 2 middle

  // Buttons beyond the 16th are ignored. Left-stick diagonals set two bits; of the right stick
  // only its dominant axis counts, and an axis that is not a finite number makes it rest.
  void set_gamepad(std::span<const bool> buttons, std::span<const float> axes);
  // Whether the input name is held; unknown names never are.
  bool holds(std::string_view input) const;
};

// The inputs of one action: alternatives, not a chord.
struct GameBinding {
  std::vector<std::string> keyboard;
  std::vector<std::string> gamepad;
  std::vector<std::string> mouse;

  // Each text split at every blank and comma, each piece trimmed, empty pieces dropped; it
  // checks no name.
  static GameBinding parse(std::string_view keyboard, std::string_view gamepad,
                           std::string_view mouse);
  // Keyboard, then gamepad, then mouse names, each in list order.
  std::vector<std::string_view> inputs() const;
  // The list the name belongs to: gamepad or mouse by name, else keyboard when it is a key.
  std::vector<std::string>* list_mut(std::string_view input);
  // At most four distinct names a list, then known names: the first broken rule's message.
  Check validate() const;

  bool operator==(const GameBinding&) const = default;
  // A missing list is empty; written always with all three.
  static constexpr auto form() {
    return record_form(
        "GameBinding", json::UnknownKeys::Refuse, member("keyboard", &GameBinding::keyboard),
        member("gamepad", &GameBinding::gamepad), member("mouse", &GameBinding::mouse));
  }
};

using BindingMap = std::map<GameAction, GameBinding>;

// The default sets of each context.
BindingMap default_play();
BindingMap default_attack();

// Made empty-handed it holds the defaults, so that reading a value that lacks a set keeps that
// set's defaults.
struct GameBindings {
  BindingMap play = default_play();
  BindingMap attack = default_attack();

  static GameBindings defaults() { return {}; }

  // The input joins the action's list (a fifth name drops the oldest) and leaves the lists of
  // the same kind of every other action of the context that presses another console button.
  std::expected<GameBindings, std::string> with_input(InputContext context, GameAction action,
                                                      std::string_view input) const;
  // The input leaves the action's list; anything unknown leaves the bindings as they are.
  GameBindings without_input(InputContext context, GameAction action, std::string_view input) const;
  // Every keyboard name of both contexts, once each, in byte order.
  std::set<std::string, std::less<>> keys() const;
  bool binds_key(std::string_view key) const;
  // The held actions; in the attack context the attack set's inputs no longer press play
  // actions.
  ActionSet actions(const Held& held, bool attack) const;
  // Actions in their own context, each binding valid, and no input shared by actions of
  // different console buttons within a context.
  Check validate() const;

  bool operator==(const GameBindings&) const = default;
  // JSON {"play": {...}, "attack": {...}}, each keyed by action names (of two equal keys the
  // later wins), or an array of the two; a repeated or unknown member fails.
  static constexpr auto form() {
    return record_form("GameBindings", json::UnknownKeys::Refuse,
                       member("play", &GameBindings::play),
                       member("attack", &GameBindings::attack));
  }
};

// The mouse-camera accumulator; times in milliseconds on the view's clock.
struct Mouse {
  std::optional<double> clock;        // the time of the latest `turn`
  std::optional<double> last_motion;  // `clock` when motion last arrived
  double pending = 0;                 // camera turn in milliseconds, right positive, within ±400
  float residue = 0;                  // recent motion swallowed by the dead zone
  std::uint8_t held_buttons = 0;      // as `Held::mouse`; set by the view

  // Once a frame: the camera button the pending turn holds, which then decays by the time since
  // the last call.
  std::optional<GameAction> turn(double now);
  // Horizontal motion; sensitivity in percent, the dead zone in units of the motion. The dead
  // zone carries over bursts at most 100 ms apart. Motion that is not a number is ignored.
  void moved(float dx, std::uint16_t sensitivity, std::uint16_t deadzone);
  // A notch of horizontal wheel is 150 ms of turn; an amount that is not a number is ignored.
  void scrolled(float dx);
  std::uint8_t buttons() const { return held_buttons; }
};

}  // namespace qel_settings::bindings
