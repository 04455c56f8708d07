// A binding capture's keyboard and pad sides, and the finished inputs bound as one setting change
// with the note that says which rows it left.
#include "qel_ui/bridge/input_capture.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "qel_core/readers/action.h"
#include "qel_settings/keyboard.h"
#include "qel_ui/bridge/binding_lists.h"
#include "qel_ui/bridge/settings_push.h"

namespace qel_ui::bridge {

namespace {

using qel_settings::SettingChange;

// What a finished capture binds: the change, the input as the note names it, the rows it
// leaves and the note's verb.
struct Binding {
  SettingChange change;
  std::string text;
  std::vector<std::string> conflicts;
  const char* verb;
};

bool holds(const qel_settings::bindings::GameBinding& binding, std::string_view input) {
  const auto inputs = binding.inputs();
  return std::find(inputs.begin(), inputs.end(), input) != inputs.end();
}

std::optional<Binding> game_binding(const qel_settings::Settings& settings, int row,
                                    std::span<const std::string> inputs) {
  // Only the upper bound is tested, because bind_listened() has already turned negative rows away.
  // A game row takes one input, the first.
  if (row >= static_cast<int>(game_action_labels().size()) || inputs.empty()) return std::nullopt;
  const GameActionLabel& target = game_action_labels()[static_cast<std::size_t>(row)];
  const std::string& input = inputs.front();
  const std::uint16_t button = qel_core::action::button(target.action);
  Binding binding{SettingChange{SettingChange::BindGameInput{target.context, target.action, input}},
                  input_label(input),
                  {},
                  "plays"};
  for (const GameActionLabel& other : game_action_labels()) {
    // Not conflicts: the other context, where the same input may serve as well, the row being
    // bound, and another row that plays the same button, since the input still plays that button
    // there.
    if (other.context != target.context || other.action == target.action ||
        qel_core::action::button(other.action) == button)
      continue;
    const auto& set = other.context == InputContext::Play ? settings.game_bindings.play
                                                          : settings.game_bindings.attack;
    const auto found = set.find(other.action);
    if (found != set.end() && holds(found->second, input)) binding.conflicts.push_back(other.label);
  }
  return binding;
}

std::optional<Binding> shortcut_binding(const qel_settings::Settings& settings,
                                        bool browser_storage, int row,
                                        std::span<const std::string> inputs) {
  // The row counts within the offered actions, while the search for conflicts below runs over the
  // labels of the app actions, whether or not they are offered now.
  const std::vector<AppAction> offered = offered_actions(browser_storage);
  if (row >= static_cast<int>(offered.size())) return std::nullopt;
  const AppAction action = offered[static_cast<std::size_t>(row)];
  std::vector<std::string> chord(inputs.begin(), inputs.end());
  Binding binding{
      SettingChange{SettingChange::BindAppChord{action, chord}}, chord_text(inputs), {}, "does"};
  for (const AppActionLabel& other : app_action_labels()) {
    // Giving an action a chord it already has takes nothing from another row.
    if (other.action == action) continue;
    const auto found = settings.app_bindings.find(other.action);
    if (found == settings.app_bindings.end()) continue;
    // Every new input in the other chord, of the same count.
    if (qel_settings::controls::same_chord(chord, found->second.keyboard) ||
        qel_settings::controls::same_chord(chord, found->second.gamepad))
      binding.conflicts.push_back(other.label);
  }
  return binding;
}

// Expects at least one conflict, which bind_listened() checks. With text "X", verb "plays" and
// conflicts "Jump" and "Run" it gives "X no longer plays Jump or Run."
std::string note(const Binding& binding) {
  std::string rows;
  for (const std::string& label : binding.conflicts) {
    if (!rows.empty()) rows += " or ";
    rows += label;
  }
  return binding.text + " no longer " + binding.verb + " " + rows + ".";
}

}  // namespace

// Returns whether the key was taken by the capture. Keys gather while they are held and are bound
// when the last one is let go: with two known keys, press A, press B, release A, release B binds A
// and B, in that order, at the final release.
bool listen_key(CaptureState& state, panel::SettingsPanel& panel, const SettingsCell& settings,
                std::string_view key, bool pressed) {
  KeyCapture& capture = state.keys;
  const int list = panel.get_listen_list(), row = panel.get_listen_row();
  if (list == panel::kListenNone) {
    // Outside a capture a press is passed on. A release is taken only if its press was taken
    // during a capture, so the caller does not get the end of a press it never saw.
    if (pressed) return false;
    const auto found = capture.held.find(key);
    if (found == capture.held.end()) return false;
    capture.held.erase(found);
    return true;
  }
  // A capture for another list or row starts empty, so keys gathered for the earlier one cannot
  // end up in this binding.
  if (capture.list != list || capture.row != row) capture = KeyCapture{{}, list, row, {}};
  if (pressed) {
    // The second member is false when the key is already in the set, so a repeated press adds
    // nothing. A key without a keyboard code is still held, which delays the end of the capture,
    // but is not put in the chord.
    const bool fresh = capture.held.emplace(key).second;
    if (fresh && qel_settings::controls::keyboard_code(key) &&
        std::find(capture.keys.begin(), capture.keys.end(), key) == capture.keys.end() &&
        capture.keys.size() < kMostChordInputs)
      capture.keys.emplace_back(key);
  } else if (const auto found = capture.held.find(key); found != capture.held.end()) {
    capture.held.erase(found);
  }
  if (!capture.held.empty()) {
    panel.set_listen_held(true);
    return true;
  }
  // The panel has one held flag for both devices. With no key down, the pad's last known state
  // decides it.
  panel.set_listen_held(state.pad_held);
  // Nothing to bind yet, for example after the release of a key that was down before the capture
  // began; the capture goes on.
  if (capture.keys.empty()) return true;
  std::vector<std::string> chord = std::exchange(capture.keys, {});
  bind_listened(panel, settings, list, row, chord);
  return true;
}

PadStep pad_capture_step(CaptureState& state, panel::SettingsPanel& panel,
                         const SettingsCell& settings, std::uint32_t mask, std::uint32_t previous) {
  const int list = panel.get_listen_list(), row = panel.get_listen_row();
  // Covers the start, a move to another row and the end of a capture: the old one is dropped, and
  // a new one begins only if the panel is listening.
  if (!state.pad || state.pad->list != list || state.pad->row != row) {
    state.pad.reset();
    state.pad_held = false;
    if (list == panel::kListenNone) return {};
    // The input that started the capture may still be held: nothing counts until all is let go.
    state.pad = Capture{{}, list, row, mask == 0};
    return {true, true};
  }
  Capture& capture = *state.pad;
  // The step that first sees an empty mask only marks the capture ready; presses are collected
  // from the next step on.
  if (!capture.ready) {
    capture.ready = mask == 0;
    return {true, false};
  }
  // Keeps the bits that are new in this step and walks them from the lowest. Mask 1101 with
  // previous 0001 leaves 1100, so inputs 2 and 3 are added; "pressed - 1" clears the lowest set
  // bit each time round.
  for (std::uint32_t pressed = mask & ~previous; pressed != 0; pressed &= pressed - 1)
    capture.inputs.push_back(std::countr_zero(pressed));
  state.pad_held = mask != 0;
  panel.set_listen_held(state.pad_held || !state.keys.held.empty());
  // Letting go of the last input ends the capture, so a chord may be pressed one input after
  // another as long as something stays held.
  if (mask == 0 && !capture.inputs.empty()) finish_capture(state, panel, settings);
  return {true, false};
}

void finish_capture(CaptureState& state, panel::SettingsPanel& panel,
                    const SettingsCell& settings) {
  if (!state.pad) return;
  // Moved out and cleared before anything is bound, so a call made while the binding runs finds no
  // capture to finish a second time.
  const Capture capture = std::move(*state.pad);
  state.pad.reset();
  const bool shortcut = capture.list == kShortcutList;
  std::vector<std::string> names;
  for (int input : capture.inputs) {
    // Shortcuts leave out the inputs from kFirstStickInput on; game rows accept them.
    if (shortcut && input >= static_cast<int>(kFirstStickInput)) continue;
    names.emplace_back(kPadInputNames[static_cast<std::size_t>(input)]);
  }
  // Only ever shortens the list: a game row keeps the first input pressed, a shortcut at most
  // kMostChordInputs.
  names.resize(std::min(names.size(), shortcut ? kMostChordInputs : std::size_t{1}));
  state.pad_held = false;
  panel.set_listen_held(!state.keys.held.empty());
  if (!names.empty()) bind_listened(panel, settings, capture.list, capture.row, names);
}

void bind_listened(panel::SettingsPanel& panel, const SettingsCell& settings, int list, int row,
                   std::span<const std::string> inputs) {
  // Listening ends first, so the panel leaves the capture on every path below, whether the change
  // is applied, refused or not made.
  panel.invoke_stop_listening();
  if (row < 0) return;
  // A copy from before the change: the conflicts must be judged against the bindings as they were.
  const qel_settings::Settings before = settings.settings();
  const std::optional<Binding> binding =
      list == kGameList ? game_binding(before, row, inputs)
                        : shortcut_binding(before, panel.get_browser_storage(), row, inputs);
  if (!binding) return;
  const auto applied = settings.apply(binding->change);
  if (!applied) {
    // On a refusal the panel is shown the stored settings again and then given the reason.
    show(panel, settings.settings());
    panel.set_error(describe(applied.error()));
    return;
  }
  // Written only once the change is applied, because the note tells of rows that have lost their
  // input.
  if (!binding->conflicts.empty()) panel.set_binding_note(note(*binding));
}

}  // namespace qel_ui::bridge
