// The game bindings: their defaults, edits and validation, what the player holds as they test
// it, and the mouse camera.
#include "qel_settings/bindings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "input_lists.h"
#include "qel_settings/keyboard.h"

namespace qel_settings::bindings {

namespace {

using qel_core::action::button;
using qel_core::action::kActionNames;

constexpr std::size_t kPlayActions = 15;  // Up to R2; the rest are attack actions
constexpr float kStickThreshold = 0.5f;
// Milliseconds of turn that may be pending in either direction. At 100 % sensitivity, 100 units of
// motion past the dead zone reach it, since each gives 4 ms.
constexpr double kMostTurn = 400;
constexpr double kMotionCarry = 100;  // ms between bursts over which the dead zone carries
constexpr double kWheelTurn = 150;    // ms of turn a wheel notch gives
constexpr double kTurnPerUnit = 4;    // ms of turn a unit of motion gives at 100 %

// One action's default inputs, each column a list separated by spaces in the form
// GameBinding::parse takes.
struct DefaultRow {
  GameAction action;
  std::string_view keyboard;
  std::string_view gamepad;
  std::string_view mouse;
};

using A = GameAction;
// East stands under both Cancel and Run. validate_map() lets an input repeat within a map only
// where button() gives both actions the same button.
constexpr std::array<DefaultRow, 15> kDefaultPlay{{
    {A::Up, "KeyW", "Up LStickUp", ""},
    {A::Down, "KeyS", "Down LStickDown", ""},
    {A::Left, "KeyA", "Left LStickLeft", ""},
    {A::Right, "KeyD", "Right LStickRight", ""},
    {A::Confirm, "KeyE Backslash", "South", "MouseLeft"},
    {A::Cancel, "KeyF", "East", "MouseRight"},
    {A::Run, "ShiftLeft ShiftRight", "East", ""},
    {A::Jump, "Space", "North", ""},
    {A::Menu, "Tab", "West", ""},
    {A::CameraLeft, "ArrowLeft", "L1 RStickLeft", ""},
    {A::CameraRight, "ArrowRight", "R1 RStickRight", ""},
    {A::Start, "Enter", "Start", ""},
    {A::Select, "Backspace", "Back", ""},
    {A::L2, "Digit1", "LT", ""},
    {A::R2, "Digit2", "RT", ""},
}};
// These reuse inputs of the play set, such as KeyW and North. That is allowed because each map is
// validated alone, and during an attack these bindings take precedence.
constexpr std::array<DefaultRow, 4> kDefaultAttack{{
    {A::AttackWeak, "KeyW", "North", ""},
    {A::AttackStrong, "KeyA", "West", ""},
    {A::AttackFierce, "KeyS", "South", ""},
    {A::AttackEnd, "KeyD", "East", ""},
}};

template <std::size_t N>
BindingMap map_of(const std::array<DefaultRow, N>& rows) {
  BindingMap map;
  for (const DefaultRow& row : rows) {
    map.emplace(row.action, GameBinding::parse(row.keyboard, row.gamepad, row.mouse));
  }
  return map;
}

Check fail(std::string message) { return std::unexpected(std::move(message)); }

// Rests on the order of the enum: numbers 0 to 14 are play actions, 15 and up attack actions. A
// play action added to the enum must go before the attack actions, and kPlayActions must grow with
// it.
bool is_attack_action(GameAction action) {
  return static_cast<std::size_t>(action) >= kPlayActions;
}

void erase_all(std::vector<std::string>& list, std::string_view input) {
  std::erase_if(list, [&](const std::string& name) { return name == input; });
}

BindingMap& map_of_context(GameBindings& bindings, InputContext context) {
  return context == InputContext::Play ? bindings.play : bindings.attack;
}

// Every name of a map, as the attack set shadows the play set: gamepad and mouse names as bits,
// the others as names.
struct Shadow {
  std::uint32_t gamepad = 0;
  std::uint32_t mouse = 0;
  // Views into the map's own strings, so the map must outlive the Shadow and stay unchanged
  // meanwhile.
  std::vector<std::string_view> others;

  explicit Shadow(const BindingMap& map) {
    for (const auto& [action, binding] : map) {
      for (const auto* list : {&binding.keyboard, &binding.gamepad, &binding.mouse}) {
        for (const std::string& input : *list) {
          if (const auto bit = gamepad_bit(input)) {
            gamepad |= 1u << *bit;
          } else if (const auto mbit = mouse_bit(input)) {
            mouse |= 1u << *mbit;
          } else {
            others.push_back(input);
          }
        }
      }
    }
  }

  // Sorts the name by kind in the same order as the constructor, so a name is looked up where it
  // was stored.
  bool contains(std::string_view input) const {
    if (const auto bit = gamepad_bit(input)) return (gamepad >> *bit) & 1u;
    if (const auto bit = mouse_bit(input)) return (mouse >> *bit) & 1u;
    return std::find(others.begin(), others.end(), input) != others.end();
  }
};

// Shadowing drops single inputs, not whole bindings. With the defaults KeyW is shadowed for Up
// during an attack, yet Up on the gamepad still counts. A null shadow excludes nothing.
bool any_held(const GameBinding& binding, const Held& held, const Shadow* shadow) {
  for (const auto* list : {&binding.keyboard, &binding.gamepad, &binding.mouse}) {
    for (const std::string& input : *list) {
      if (held.holds(input) && !(shadow && shadow->contains(input))) return true;
    }
  }
  return false;
}

// Requires that each action belongs to this context, each binding is valid by itself, and no input
// stands for two different buttons. The first breach ends the check and gives the message.
Check validate_map(const BindingMap& map, InputContext context) {
  const bool attack = context == InputContext::Attack;
  std::map<std::string, GameAction, std::less<>> last_use;
  for (const auto& [action, binding] : map) {
    if (is_attack_action(action) != attack) {
      return fail(std::string(qel_core::action::name(action)) + " belongs to the " +
                  (attack ? "play" : "attack") + " context");
    }
    if (auto valid = binding.validate(); !valid) return valid;
    for (const std::string_view input : binding.inputs()) {
      // Remembering only the latest action per input is enough: every earlier one with that input
      // has already been found to share its button.
      const auto [at, fresh] = last_use.try_emplace(std::string(input), action);
      if (!fresh && button(at->second) != button(action)) {
        return fail(std::string(input) + " holds both " +
                    std::string(qel_core::action::name(at->second)) + " and " +
                    std::string(qel_core::action::name(action)));
      }
      // The button is the same either way, so this only decides which action a later message
      // names.
      at->second = action;
    }
  }
  return {};
}

}  // namespace

// --- Names and sets --------------------------------------------------------------------------

ActionSet::ActionSet(std::initializer_list<GameAction> actions) {
  for (const GameAction action : actions) insert(action);
}

// The bit position is the action's number, so the list comes out in enum order, whatever the order
// of insertion.
std::vector<GameAction> ActionSet::list() const {
  std::vector<GameAction> actions;
  for (std::size_t k = 0; k < kActionNames.size(); k++) {
    if (bits_ & (1u << k)) actions.push_back(static_cast<GameAction>(k));
  }
  return actions;
}

// Actions that give the same button under the assignment merge into one bit of the word.
std::uint16_t ActionSet::buttons_with(const qel_core::action::Assignment& assignment) const {
  std::uint16_t word = 0;
  for (std::size_t k = 0; k < kActionNames.size(); k++) {
    if (bits_ & (1u << k)) {
      word |= qel_core::action::button_with(static_cast<GameAction>(k), assignment);
    }
  }
  return word;
}

// --- Held inputs -----------------------------------------------------------------------------

void Held::set_gamepad(std::span<const bool> buttons, std::span<const float> axes) {
  // Bits 0 to 15 are the buttons, 16 to 19 the left stick and 20 to 23 the right stick, each stick
  // as up, down, left, right. The numbers from gamepad_bit() must follow this layout, since
  // holds() tests them against this mask.
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(buttons.size(), 16); i++) {
    if (buttons[i]) mask |= 1u << i;
  }
  // The threshold is strict: exactly 0.5 is not held, and a NaN compares false and sets nothing. A
  // left stick at x 0.7 and y -0.7 sets both up (16) and right (19).
  const auto direction = [&mask](float x, float y, unsigned up) {
    if (y < -kStickThreshold) mask |= 1u << up;
    if (y > kStickThreshold) mask |= 1u << (up + 1);
    if (x < -kStickThreshold) mask |= 1u << (up + 2);
    if (x > kStickThreshold) mask |= 1u << (up + 3);
  };
  // A missing second axis counts as centred.
  if (!axes.empty()) direction(axes[0], axes.size() >= 2 ? axes[1] : 0.0f, 16);
  float x = axes.size() > 2 ? axes[2] : 0.0f;
  float y = axes.size() > 3 ? axes[3] : 0.0f;
  // An infinite axis would win the comparison below and read as a full push, so one bad value
  // centres the whole right stick.
  if (!std::isfinite(x) || !std::isfinite(y)) {
    x = 0;
    y = 0;
  }
  // The right stick gives one direction at a time, that of the larger axis, with a tie going to
  // the horizontal. At x 0.6 and y 0.8 only down (21) is set, although both pass the threshold.
  if (std::fabs(x) >= std::fabs(y)) {
    y = 0;
  } else {
    x = 0;
  }
  direction(x, y, 20);
  gamepad = mask;
}

// A name that is neither a held key nor a known gamepad or mouse input is simply not held.
bool Held::holds(std::string_view input) const {
  if (!keys.empty() && keys.contains(input)) return true;
  if (const auto bit = gamepad_bit(input)) return (gamepad >> *bit) & 1u;
  if (const auto bit = mouse_bit(input)) return (mouse >> *bit) & 1u;
  return false;
}

// --- One binding -----------------------------------------------------------------------------

GameBinding GameBinding::parse(std::string_view keyboard, std::string_view gamepad,
                               std::string_view mouse) {
  // Only splits the text at spaces and commas; whether the names belong in their lists is for
  // validate() to say.
  return {split_inputs(keyboard, " ,"), split_inputs(gamepad, " ,"), split_inputs(mouse, " ,")};
}

// The views point into this binding's strings and are good only while it lives and its lists stay
// unchanged.
std::vector<std::string_view> GameBinding::inputs() const {
  std::vector<std::string_view> all;
  for (const auto* list : {&keyboard, &gamepad, &mouse})
    all.insert(all.end(), list->begin(), list->end());
  return all;
}

// Picks the list by the kind of the name, not by where it now stands. Null means the name is of no
// known kind, which with_input() turns into its error.
std::vector<std::string>* GameBinding::list_mut(std::string_view input) {
  if (gamepad_bit(input)) return &gamepad;
  if (mouse_bit(input)) return &mouse;
  if (controls::keyboard_code(input)) return &keyboard;
  return nullptr;
}

// Counts and duplicates of all three lists are checked before any name, so that message comes
// first when both are wrong.
Check GameBinding::validate() const {
  for (const auto* list : {&keyboard, &gamepad, &mouse}) {
    if (!few_and_distinct(*list)) {
      return fail("an action has at most four distinct inputs of each kind");
    }
  }
  for (const std::string& name : keyboard) {
    if (!controls::keyboard_code(name)) {
      return fail(name + " is not a KeyboardEvent.code name such as KeyW or Space");
    }
  }
  for (const std::string& name : gamepad) {
    if (!gamepad_bit(name)) {
      return fail(name + " is not a gamepad input (" + joined(kGamepadInputNames) + ")");
    }
  }
  for (const std::string& name : mouse) {
    if (!mouse_bit(name)) {
      return fail(name + " is not a mouse button (" + joined(kMouseButtonNames) + ")");
    }
  }
  return {};
}

// --- Both contexts ---------------------------------------------------------------------------

BindingMap default_play() { return map_of(kDefaultPlay); }

BindingMap default_attack() { return map_of(kDefaultAttack); }

std::expected<GameBindings, std::string> GameBindings::with_input(InputContext context,
                                                                  GameAction action,
                                                                  std::string_view input) const {
  // All edits go to a copy, so a refused input leaves this object as it was.
  GameBindings out = *this;
  BindingMap& map = map_of_context(out, context);
  // Creates an empty binding when the action has none yet.
  GameBinding& binding = map[action];
  std::vector<std::string>* list = binding.list_mut(input);
  if (!list) {
    return std::unexpected(std::string(input) + " is not a key, gamepad input or mouse button");
  }
  if (std::find(list->begin(), list->end(), input) == list->end()) {
    // A full list makes room by dropping its oldest input: A B C D given E becomes B C D E.
    if (list->size() >= kMostInputs) list->erase(list->begin());
    list->emplace_back(input);
  }
  for (auto& [other, other_binding] : map) {
    // Takes the input away from actions of this context with a different button, which keeps the
    // rule validate_map() checks. Actions that share the button keep it, and the other context is
    // not touched.
    if (other == action || button(other) == button(action)) continue;
    // The pointer cannot be null: list_mut() depends only on the name, and it already accepted
    // this one above.
    erase_all(*other_binding.list_mut(input), input);
  }
  return out;
}

// An action without a binding or a name of no known kind gives back an equal copy. An action that
// loses its last input stays in the map with empty lists.
GameBindings GameBindings::without_input(InputContext context, GameAction action,
                                         std::string_view input) const {
  GameBindings out = *this;
  BindingMap& map = map_of_context(out, context);
  const auto entry = map.find(action);
  if (entry == map.end()) return out;
  if (std::vector<std::string>* list = entry->second.list_mut(input)) erase_all(*list, input);
  return out;
}

std::set<std::string, std::less<>> GameBindings::keys() const {
  std::set<std::string, std::less<>> all;
  for (const BindingMap* map : {&play, &attack}) {
    for (const auto& [action, binding] : *map)
      all.insert(binding.keyboard.begin(), binding.keyboard.end());
  }
  return all;
}

// The same answer as looking the key up in keys(), without building that set.
bool GameBindings::binds_key(std::string_view key) const {
  for (const BindingMap* map : {&play, &attack}) {
    for (const auto& [action, binding] : *map) {
      if (std::find(binding.keyboard.begin(), binding.keyboard.end(), key) !=
          binding.keyboard.end()) {
        return true;
      }
    }
  }
  return false;
}

// During an attack both sets are read, but the play set loses each input the attack set names,
// held or not. With the defaults KeyD then gives AttackEnd and not Right, while ArrowLeft still
// gives CameraLeft.
ActionSet GameBindings::actions(const Held& held, bool in_attack) const {
  ActionSet held_actions;
  if (in_attack) {
    for (const auto& [action, binding] : attack) {
      if (any_held(binding, held, nullptr)) held_actions.insert(action);
    }
  }
  const std::optional<Shadow> shadow =
      in_attack ? std::optional<Shadow>(std::in_place, attack) : std::nullopt;
  for (const auto& [action, binding] : play) {
    if (any_held(binding, held, shadow ? &*shadow : nullptr)) held_actions.insert(action);
  }
  return held_actions;
}

Check GameBindings::validate() const {
  if (auto valid = validate_map(play, InputContext::Play); !valid) return valid;
  return validate_map(attack, InputContext::Attack);
}

// --- Mouse camera ----------------------------------------------------------------------------

std::optional<GameAction> Mouse::turn(double now) {
  // The first call only starts the clock, and a time earlier than the last one counts as no time
  // passed.
  const double elapsed = clock ? std::max(now - *clock, 0.0) : 0.0;
  clock = now;
  std::optional<GameAction> held;
  if (pending > 0) held = GameAction::CameraRight;
  if (pending < 0) held = GameAction::CameraLeft;
  // The sign of pending is the direction, its size the milliseconds left. The direction is picked
  // before the time is taken off, so even a short turn shows once: 10 ms pending after 16 ms
  // elapsed still returns CameraRight, then drops to 0.
  pending = std::copysign(std::max(std::fabs(pending) - elapsed, 0.0), pending);
  return held;
}

void Mouse::moved(float dx, std::uint16_t sensitivity, std::uint16_t deadzone) {
  // std::clamp does not remove a NaN, so one would settle in residue and pending and spoil every
  // later turn.
  if (std::isnan(dx)) return;
  // Motion is dated by the last turn() call, so all motion between two calls carries the same
  // time.
  const double now = clock.value_or(0.0);
  // Bursts at most 100 ms apart continue from the residue, so slow movement can add up and leave
  // the dead zone. After a longer pause the count starts at zero.
  const float carry = last_motion && now - *last_motion <= kMotionCarry ? residue : 0.0f;
  last_motion = now;
  const float x = dx + carry;
  const auto zone = static_cast<float>(deadzone);
  // Only motion beyond the zone turns the camera. With dead zone 40 and sensitivity 50, a first
  // motion of 60 leaves residue 40 and turns (60 - 40) * 0.5 = 10 units, or 40 ms. A further 10
  // soon after makes 50 and adds 20 ms.
  residue = std::clamp(x, -zone, zone);
  const float turned = (x - residue) * (static_cast<float>(sensitivity) / 100.0f);
  pending = std::clamp(pending + static_cast<double>(turned) * kTurnPerUnit, -kMostTurn, kMostTurn);
}

// The wheel skips the dead zone and the sensitivity. Each unit adds 150 ms, so the third in a row
// meets the limit at 400 instead of 450.
void Mouse::scrolled(float dx) {
  if (std::isnan(dx)) return;
  pending = std::clamp(pending + static_cast<double>(dx) * kWheelTurn, -kMostTurn, kMostTurn);
}

}  // namespace qel_settings::bindings
