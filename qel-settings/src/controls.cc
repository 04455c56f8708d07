// The application's actions, requests and chords: their names, parsing, validation and defaults.
#include "qel_settings/controls.h"

#include <algorithm>

#include "input_lists.h"
#include "qel_settings/keyboard.h"

namespace qel_settings::controls {

namespace {

// Turns application requests between JSON and typed values, and keeps the chords that trigger
// actions. One table of variant shapes serves both directions: reading switches on the matched
// position, writing looks the name up by it. Chord texts are split into lists of input names, one
// list per device, which are checked for size, repeats and known names. Rebinding first takes the
// chord from other actions that hold it, so a chord moves to its new owner instead of being
// shared.
Check fail(std::string message) { return std::unexpected(std::move(message)); }

std::string gamepad_message() { return "gamepad buttons: " + joined(kGamepadButtonNames); }

// The order is a contract: read_request() switches on these positions, while request_json() and
// request_text() index the table with the variant's index(). A new request takes the same position
// here, in AppRequest's alternatives and in the switch.
constexpr std::array<json::VariantShape, 4> kRequestShapes{{
    {"Debug", true},
    {"Action", true},
    {"Rewind", true},
    {"UiRewind", true},
}};

// Hands a payload's error on unchanged; only a payload that was read reaches `make`, which wraps
// it in its alternative.
template <class T>
json::Result<AppRequest> request_of(json::Result<T> payload, auto make) {
  if (!payload) return std::unexpected(std::move(payload.error()));
  return AppRequest{make(std::move(*payload))};
}

struct Chord {
  AppAction action;
  std::string_view keyboard;
  std::string_view gamepad;
};

constexpr std::array<Chord, 7> kDefaultChords{{
    {AppAction::SaveState, "F5", "Back+South"},
    {AppAction::LoadState, "F8", "Back+North"},
    {AppAction::Rewind, "KeyR", "Back+LT"},
    {AppAction::ToggleRewind, "F7", "Back+East"},
    {AppAction::ToggleFastForward, "Backquote", "Back+RT"},
    {AppAction::ToggleAutoAdvance, "KeyT", "Back+West"},
    {AppAction::ToggleFirstPerson, "KeyV", "Back+R1"},
}};

}  // namespace

// --- Requests --------------------------------------------------------------------------------

json::Result<AppRequest> read_request(json::Node node) {
  const auto variant = json::read_variant(node, kRequestShapes);
  if (!variant) return std::unexpected(variant.error());
  const json::Node payload = *variant->value;
  switch (variant->index) {
    case 0:
      return request_of(qel_core::debug::read_request(payload),
                        [](qel_core::debug::Request r) { return AppRequest::Debug{r}; });
    case 1:
      return request_of(read<AppAction>(payload),
                        [](AppAction a) { return AppRequest::Action{a}; });
    case 2:
      return request_of(json::read_boolean(payload), [](bool b) { return AppRequest::Rewind{b}; });
    // Stands for index 3, UiRewind. A further shape without its own case would land here and be
    // read as a boolean.
    default:
      return request_of(json::read_boolean(payload),
                        [](bool b) { return AppRequest::UiRewind{b}; });
  }
}

json::OrderedValue request_json(const AppRequest& request) {
  json::OrderedValue out = json::OrderedValue::object();
  // The held alternative picks the key, so a Rewind that is held becomes {"Rewind": true}.
  const std::string key(kRequestShapes[request.value.index()].name);
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::same_as<R, AppRequest::Debug>) {
          out[key] = qel_core::debug::to_json(r.request);
        } else if constexpr (std::same_as<R, AppRequest::Action>) {
          out[key] = to_json(r.action);
        } else {
          out[key] = r.held;
        }
      },
      request.value);
  return out;
}

std::string request_text(const AppRequest& request) {
  const std::string_view name = kRequestShapes[request.value.index()].name;
  return std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::same_as<R, AppRequest::Debug>) {
          return json::diagnostic::variant(name, qel_core::debug::text(r.request));
        } else if constexpr (std::same_as<R, AppRequest::Action>) {
          return json::diagnostic::variant(name, diagnostic(r.action));
        } else {
          return json::diagnostic::variant(name, diagnostic(r.held));
        }
      },
      request.value);
}

// --- Bindings --------------------------------------------------------------------------------

AppBinding AppBinding::parse(std::string_view keyboard, std::string_view gamepad) {
  return {split_inputs(keyboard, "+"), split_inputs(gamepad, "+")};
}

// An empty list passes each check, so an action may go without a chord on either device.
Check AppBinding::validate() const {
  if (!few_and_distinct(keyboard) || !few_and_distinct(gamepad)) {
    return fail("binding chords have at most four distinct inputs");
  }
  if (!std::ranges::all_of(keyboard, [](const std::string& k) { return keyboard_code(k); })) {
    return fail("keyboard inputs use KeyboardEvent.code names, e.g. F5 or ControlLeft+KeyS");
  }
  if (!std::ranges::all_of(gamepad,
                           [](const std::string& b) { return gamepad_bit(b).has_value(); })) {
    return fail(gamepad_message());
  }
  return {};
}

AppBindings defaults() {
  AppBindings bindings;
  for (const Chord& c : kDefaultChords) {
    bindings.emplace(c.action, AppBinding::parse(c.keyboard, c.gamepad));
  }
  return bindings;
}

// Order does not count: Back+South equals South+Back. With equal sizes, looking up one way is
// enough as long as neither list repeats an input. Empty lists never match, so two unbound actions
// do not conflict.
bool same_chord(std::span<const std::string> a, std::span<const std::string> b) {
  if (a.empty() || a.size() != b.size()) return false;
  return std::ranges::all_of(
      a, [&](const std::string& input) { return std::ranges::find(b, input) != b.end(); });
}

Check bind_chord(AppBindings& bindings, AppAction action, std::span<const std::string> chord) {
  if (chord.empty()) return fail("a chord holds at least one input");
  // One input that is no gamepad button sends the whole chord to the keyboard side, so
  // ControlLeft+South is refused there by validate().
  const bool on_gamepad = std::ranges::all_of(
      chord, [](const std::string& input) { return gamepad_bit(input).has_value(); });
  const auto side = on_gamepad ? &AppBinding::gamepad : &AppBinding::keyboard;
  for (auto& [other, binding] : bindings) {
    // Only the chord on the same device is cleared; the other action keeps its binding on the
    // other one.
    if (other != action && same_chord(binding.*side, chord)) (binding.*side).clear();
  }
  AppBinding& bound = bindings[action];
  bound.*side = std::vector<std::string>(chord.begin(), chord.end());
  // The check comes after the change: by now the chord is stored and other actions have lost it,
  // whatever the result.
  return bound.validate();
}

}  // namespace qel_settings::controls
