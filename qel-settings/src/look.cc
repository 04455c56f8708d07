// The first-person view's and the dialogue hiding's input rules, and the "first_person" command.
#include "qel_settings/look.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel_settings::look {

namespace json = qel_core::json;
using qel_core::action::button_with;
using qel_core::action::GameAction;

namespace {

// Holds the input rules of the first-person view and of hiding dialogue, and carries out the
// command that sets the view from JSON. The toggles and the hiding keep state between calls, since
// they act on presses, releases and holding time, so they need an update for each new reading of
// the pad. Button filtering, turn angles and the command's change are computed from their inputs
// alone. Control flags decide throughout whether a field is shown, whether its menu has the screen
// and whether Select is free.
constexpr std::size_t kBack = 8;
constexpr std::size_t kR3 = 11;
constexpr std::uint16_t kSelectBit = 0x0001;
constexpr std::uint16_t kR3Bit = 0x0004;
constexpr std::uint16_t kDirections = 0x00F0;
constexpr double kHideAfter = 150;  // ms of Back alone before dialogue hides
constexpr float kStickDeadZone = 0.2f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

// What the present hold of Back has been: kAlone can fall to kWithOthers, but only letting go
// leads back to kIdle.
enum Back : std::uint8_t { kWithOthers, kAlone, kIdle };

bool select_toggles(std::uint32_t controls) {
  return (controls & kInField) && (controls & kSelectFree) && !(controls & kSelectTaken);
}

bool r3_toggles(std::uint32_t controls) {
  return (controls & kInField) && !(controls & kMenuScreen);
}

bool others_held(const PadButtons& pad) {
  for (std::size_t k = 0; k < pad.size(); k++) {
    if (k != kBack && pad[k]) return true;
  }
  return false;
}

float curve(float v) { return std::clamp((std::fabs(v) - kStickDeadZone) / 0.8f, 0.0f, 1.0f); }

// -1, 0 or 1; 0 for a value that is not a number, which the curve then carries on.
float sign(float v) { return static_cast<float>((v > 0) - (v < 0)); }

// Rounds to thousandths of a degree: one radian gives 57.296.
float degrees(float radians) { return std::round(radians * kDegreesPerRadian * 1000.0f) / 1000.0f; }

// A finite number of degrees that a 32-bit float holds.
std::expected<std::optional<float>, std::string> read_degrees(const json::Value& command,
                                                              std::string_view key) {
  const json::Value* v = json::member(command, key);
  if (!v) return std::nullopt;
  std::optional<float> degrees;
  if (v->is_number()) {
    if (const auto* f = v->get_ptr<const json::Value::number_float_t*>()) {
      degrees = static_cast<float>(*f);
    } else if (const auto* u = v->get_ptr<const json::Value::number_unsigned_t*>()) {
      degrees = static_cast<float>(*u);
    } else if (const auto* i = v->get_ptr<const json::Value::number_integer_t*>()) {
      degrees = static_cast<float>(*i);
    }
  }
  if (!degrees || !std::isfinite(*degrees)) {
    return std::unexpected(std::string(key) + " is a number of degrees");
  }
  return degrees;
}

}  // namespace

// Three things toggle: a new press of `pressed`, a new press of R3, and letting go of Back after
// holding it alone. They are joined with "or", so two in one update still toggle once.
bool Toggle::update(bool pressed, const PadButtons& pad, std::uint32_t controls) {
  const bool others = others_held(pad);
  // The first update after clear() only records what is held, so a button still down from before
  // does not count as a new press.
  const bool rearming = rearm;
  rearm = false;
  const bool selects = select_toggles(controls);
  bool toggle = pressed && !was_pressed && !rearming && selects;
  const bool r3 = pad[kR3];
  if (r3 && !r3_was_held && !rearming) toggle = toggle || r3_toggles(controls);
  was_pressed = pressed;
  r3_was_held = r3;
  if (!pad[kBack]) {
    // Back acts on release, because only then is it certain that it was not part of a chord such
    // as Back+South. Select must still be free at that moment.
    if (back_alone == kAlone) toggle = toggle || selects;
    back_alone = kIdle;
  } else if (back_alone == kIdle) {
    // A hold that begins with another button down, or right after clear(), is spoiled until Back
    // is let go.
    back_alone = !others && !rearming && selects ? kAlone : kWithOthers;
  } else {
    back_alone = back_alone == kAlone && selects && !others ? kAlone : kWithOthers;
  }
  return toggle;
}

void Toggle::clear() {
  *this = {};
  rearm = true;
}

float SnapTurn::update(float x) {
  const float size = std::abs(x);
  if (latched) {
    if (size < 0.3f) latched = false;
    return 0;
  }
  // Written as a negation so that a value that is not a number gives no turn.
  if (!(size >= 0.7f)) return 0;
  latched = true;
  return std::copysign(std::numbers::pi_v<float> / 6, x);
}

// Removes from the pad word the buttons that the view uses itself, so that the game does not act
// on them as well. Outside a field the word passes unchanged.
std::uint16_t game_buttons(std::uint16_t word, bool first_person, std::uint32_t controls,
                           const qel_core::action::Assignment& assignment) {
  if (!(controls & kInField)) return word;
  std::uint16_t strip = (controls & kSelectFree) && !(controls & kSelectTaken) ? kSelectBit : 0;
  if (!first_person || (controls & kMenuScreen)) {
    // While the menu has the screen R3 does not toggle the view, so the game keeps it.
    if (!(controls & kMenuScreen)) strip |= kR3Bit;
    return word & static_cast<std::uint16_t>(~strip);
  }
  strip |= kR3Bit | button_with(GameAction::CameraLeft, assignment) |
           button_with(GameAction::CameraRight, assignment);
  if (controls & kSelectFree) strip |= button_with(GameAction::Jump, assignment) | kDirections;
  return word & static_cast<std::uint16_t>(~strip);
}

// Mouse and drag are distances already covered and are not scaled by `dt`; stick and keys are
// rates and are. Squaring the curve makes small deflections finer: 0.6 gives 0.5, then 0.25, a
// quarter of the full yaw rate of 3. Drag turns the opposite way to the mouse.
Angles Turn::radians(float dt) const {
  const auto axis = [](bool plus, bool minus) {
    return static_cast<float>(plus) - static_cast<float>(minus);
  };
  const float sx = curve(stick.x);
  const float sy = curve(stick.y);
  const float yaw = mouse.x * 0.0025f +
                    (sign(stick.x) * sx * sx * 3.0f + axis(right, left) * 2.0f) * dt -
                    drag.x * 0.003f;
  const float pitch = drag.y * 0.003f +
                      dt * (axis(up, down) * 1.5f - sign(stick.y) * sy * sy * 2.0f) -
                      mouse.y * 0.0025f;
  return {yaw, pitch};
}

// `pressed` hides at once, Back held alone only after 150 ms: held since 1000, it hides from 1150
// on. Once hidden, it stays so while the hold lasts, even if the dialogue ends meanwhile.
bool DialogueHiding::update(bool pressed, const PadButtons& pad,
                            const qel_core::context::Context& context, double now) {
  const bool back_alone = pad[kBack] && !others_held(pad);
  if (back_alone) {
    if (!since) since = now;
  } else {
    since.reset();
  }
  const auto* battle = std::get_if<qel_core::context::Battle>(&context);
  const bool shown =
      std::holds_alternative<qel_core::context::Dialogue>(context) || (battle && battle->message);
  if (pressed) {
    hidden = hidden || shown;
  } else if (back_alone) {
    hidden = now - *since >= kHideAfter && (hidden || shown);
  } else {
    hidden = false;
  }
  return hidden;
}

std::expected<Command, std::string> Command::parse(const json::Value& value) {
  if (!value.is_object()) return std::unexpected(std::string("first_person is a JSON object"));
  for (const auto& [key, member] : value.items()) {
    // "cmd" is let through but not read here; a misspelt key is refused instead of being ignored.
    if (key != "cmd" && key != "on" && key != "yaw" && key != "pitch") {
      return std::unexpected("first_person takes on, yaw and pitch, not " + key);
    }
  }
  Command command;
  if (const json::Value* on = json::member(value, "on")) {
    const auto* flag = on->get_ptr<const json::Value::boolean_t*>();
    if (!flag) return std::unexpected(std::string("on is true or false"));
    command.on = *flag;
  }
  auto yaw = read_degrees(value, "yaw");
  if (!yaw) return std::unexpected(std::move(yaw.error()));
  auto pitch = read_degrees(value, "pitch");
  if (!pitch) return std::unexpected(std::move(pitch.error()));
  command.yaw = *yaw;
  command.pitch = *pitch;
  return command;
}

// The result holds a turn relative to the current angles, not the angles asked for.
std::expected<Change, std::string> Command::change(bool on_now, std::optional<Angles> current,
                                                   std::uint32_t controls, bool enhanced) const {
  const bool angled = yaw || pitch;
  // Without "on", giving an angle asks for the view, and giving nothing at all flips it.
  const bool wanted = on.value_or(angled || !on_now);
  if (wanted != on_now) {
    if (!enhanced) {
      return std::unexpected(std::string(
          "the Original renderer shows the console's picture: there is no first-person view to "
          "look around in"));
    }
    if (!(controls & kInField) || (controls & kMenuScreen)) {
      return std::unexpected(std::string(
          controls & kInField ? "the field's menu has the screen: close it first"
                              : "first-person inspection looks around a field: there is none now"));
    }
  }
  if (!angled) return Change{wanted, {}};
  if (!wanted) {
    return std::unexpected(std::string("the first-person view is off: turn it on to look around"));
  }
  if (controls & kMenuScreen) {
    return std::unexpected(
        std::string("the field's menu has the screen: the view turns once it closes"));
  }
  // The current angles count only while the view is on.
  const Angles from = on_now && current ? *current : Angles{};
  Change change{true, {}};
  // With the view at 0.5 radians, a yaw of 90 degrees gives 1.571 - 0.5, a turn of about 1.071. An
  // angle not given adds no turn.
  if (yaw) change.turn.yaw = *yaw * kRadiansPerDegree - from.yaw;
  if (pitch) change.turn.pitch = *pitch * kRadiansPerDegree - from.pitch;
  return change;
}

json::Value reply(bool on, std::optional<Angles> angles) {
  json::Value out = json::Value::object();
  out["first_person"] = on;
  // "look" is present in each reply and stays null unless the view is on and its angles are known.
  out["look"] = nullptr;
  if (on && angles) {
    json::Value look = json::Value::object();
    look["yaw"] = json::f32(degrees(angles->yaw));
    look["pitch"] = json::f32(degrees(angles->pitch));
    out["look"] = std::move(look);
  }
  return out;
}

}  // namespace qel_settings::look
