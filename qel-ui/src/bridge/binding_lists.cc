// The binding tables' rows as the bridge fills them, the labels of actions, keys and pad inputs,
// the pad input mask, the backup actions and the text of a refused change.
#include "qel_ui/bridge/binding_lists.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace qel_ui::bridge {

namespace {

using panel::BindingRow;
using panel::Model;
using panel::Text;

// Wraps the texts in a new list model on each call. Two rows with the same words therefore hold
// different model pointers, which is why `same_row` compares contents.
Model<Text> texts(std::vector<Text> rows) {
  return std::make_shared<qel_toolkit::ListModel<Text>>(std::move(rows));
}

// Copies the texts out of a model. A null model reads as an empty list, so `same_row` treats a row
// without a model and a row with an empty one as equal.
std::vector<Text> items(const Model<Text>& model) {
  std::vector<Text> out;
  if (!model) return out;
  for (std::size_t i = 0; i < model->size(); ++i) out.push_back(model->at(i));
  return out;
}

// Compares by value, label and input texts alike. Comparing the model pointers instead would make
// every freshly built row look changed, and `show_rows` would rewrite the whole table on each
// refresh.
bool same_row(const BindingRow& a, const BindingRow& b) {
  return a.action == b.action && items(a.inputs) == items(b.inputs);
}

// The settings library's own name table decides: a name is a pad button when `gamepad_bit` has a
// bit for it.
bool is_pad_button(std::string_view name) {
  return qel_settings::controls::gamepad_bit(name).has_value();
}

// The separator goes in only once the output has text, so {"Ctrl", "S"} with "+" gives "Ctrl+S".
// Empty parts at the front leave no stray separator, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

}  // namespace

// `show_binding` and `set_backup_actions` index this table by the action's number, so the rows
// must stand in the enum's order with one row per action. A row out of place would put its label
// on another action; too few rows would leave value-initialised ones at the end.
const std::array<AppActionLabel, kAppActionCount>& app_action_labels() {
  using A = AppAction;
  static const std::array<AppActionLabel, kAppActionCount> table{{
      {A::SaveState, "Save state"},
      {A::LoadState, "Load state"},
      {A::Rewind, "Rewind (hold)"},
      {A::ToggleRewind, "Toggle rewind history"},
      {A::ToggleFastForward, "Toggle fast-forward"},
      {A::ToggleTriggerInversion, "Toggle LT and RT rewind and fast-forward"},
      {A::IncreaseFastForwardRate, "Increase fast-forward rate"},
      {A::DecreaseFastForwardRate, "Decrease fast-forward rate"},
      {A::IncreaseRewindInterval, "Increase rewind interval"},
      {A::DecreaseRewindInterval, "Decrease rewind interval"},
      {A::IncreaseRewindHistory, "Increase rewind history length"},
      {A::DecreaseRewindHistory, "Decrease rewind history length"},
      {A::ExportState, "Export state backup"},
      {A::ImportState, "Import state backup"},
      {A::ExportCard1, "Export original card 1"},
      {A::ImportCard1, "Import original card 1"},
      {A::ExportCard2, "Export original card 2"},
      {A::ImportCard2, "Import original card 2"},
      {A::ExportSettings, "Export settings"},
      {A::ImportSettings, "Import settings"},
      {A::RetryStorage, "Retry pending card writes"},
      {A::RequestPersistence, "Request browser persistence"},
      {A::ImportBios, "Import BIOS (save titles)"},
      {A::ToggleFps, "Toggle FPS display"},
      {A::TogglePauseOnFocusLoss, "Toggle pause on focus loss"},
      {A::ToggleAutoAdvance, "Toggle auto-advance dialogue"},
      {A::Reset, "Reset"},
      {A::Recenter, "Recenter headset view"},
      {A::ToggleFirstPerson, "Toggle first-person view"},
  }};
  return table;
}

// The panel names a game binding by its position here, and `game_input_removal` reads that
// position back through this same table. Fifteen rows belong to the play context and four to the
// attack context; the context picks which binding set an action is looked up in.
const std::array<GameActionLabel, 19>& game_action_labels() {
  using G = GameAction;
  constexpr InputContext play = InputContext::Play, attack = InputContext::Attack;
  static const std::array<GameActionLabel, 19> table{{
      {play, G::Up, "Up"},
      {play, G::Down, "Down"},
      {play, G::Left, "Left"},
      {play, G::Right, "Right"},
      {play, G::Confirm, "Confirm, talk"},
      {play, G::Cancel, "Cancel"},
      {play, G::Run, "Run (held)"},
      {play, G::Jump, "Jump"},
      {play, G::Menu, "Menu"},
      {play, G::CameraLeft, "Camera left"},
      {play, G::CameraRight, "Camera right"},
      {play, G::Start, "Start (pause)"},
      {play, G::Select, "Select"},
      {play, G::L2, "L2"},
      {play, G::R2, "R2"},
      {attack, G::AttackWeak, "Attack: Weak"},
      {attack, G::AttackStrong, "Attack: Strong"},
      {attack, G::AttackFierce, "Attack: Fierce"},
      {attack, G::AttackEnd, "Attack: End the sequence"},
  }};
  return table;
}

// The bindings' own reading of a pad: the same thresholds and stick rules.
std::uint32_t pad_input_mask(std::span<const bool> buttons, std::span<const float> axes) {
  // A fresh `Held` starts with nothing pressed, so the mask depends on this one reading of the pad
  // and not on earlier ones.
  qel_settings::bindings::Held held;
  held.set_gamepad(buttons, axes);
  return held.gamepad;
}

// Gives the actions in table order, leaving out the persistence request where there is no browser
// storage. A row number in the shortcut list is a position in this result, not an action number:
// row 21 is `RequestPersistence` with browser storage and `ImportBios` without it. Code that turns
// a row back into an action must pass the same flag.
std::vector<AppAction> offered_actions(bool browser_storage) {
  std::vector<AppAction> offered;
  for (const AppActionLabel& row : app_action_labels()) {
    if (row.action == AppAction::RequestPersistence && !browser_storage) continue;
    offered.push_back(row.action);
  }
  return offered;
}

std::vector<AppAction> backup_actions(bool browser_storage) {
  std::vector<AppAction> backups;
  for (AppAction action : offered_actions(browser_storage)) {
    const auto number = static_cast<int>(action);
    // The backups are one unbroken run of action numbers, both ends included. In the table's order
    // that is eleven actions, or ten without browser storage. An action added between the two ends
    // joins the backup list by its place alone.
    if (number >= static_cast<int>(AppAction::ExportState) &&
        number <= static_cast<int>(AppAction::ImportBios))
      backups.push_back(action);
  }
  return backups;
}

// Short label for a key inside a chord. "KeyA" becomes "A" and "Digit7" becomes "7"; the exact
// length checks keep longer names with the same start out of these two cases. Left and right
// modifiers share one label here, and a name found nowhere is returned unchanged.
std::string key_label(std::string_view key) {
  if (key.size() == 4 && key.starts_with("Key")) return std::string(key.substr(3));
  if (key.size() == 6 && key.starts_with("Digit")) return std::string(key.substr(5));
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"Minus", "-"},
      {"Equal", "="},
      {"Quote", "'"},
      {"Comma", ","},
      {"Slash", "/"},
      {"Period", "."},
      {"Backquote", "`"},
      {"Backslash", "\\"},
      {"Semicolon", ";"},
      {"BracketLeft", "["},
      {"BracketRight", "]"},
      {"PageUp", "Page Up"},
      {"PageDown", "Page Down"},
      {"ArrowUp", "Up"},
      {"ArrowDown", "Down"},
      {"ArrowLeft", "Left"},
      {"ArrowRight", "Right"},
      {"AltLeft", "Alt"},
      {"AltRight", "Alt"},
      {"MetaLeft", "Meta"},
      {"MetaRight", "Meta"},
      {"ShiftLeft", "Shift"},
      {"ShiftRight", "Shift"},
      {"ControlLeft", "Ctrl"},
      {"ControlRight", "Ctrl"},
  };
  for (const auto& [name, label] : kNamed) {
    if (name == key) return std::string(label);
  }
  return std::string(key);
}

// Label for a single game input, where the side of a modifier matters. The word table must be
// searched first: "ShiftLeft" is "Left Shift" here but would come out as plain "Shift" from
// `key_label`.
std::string input_label(std::string_view input) {
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"AltLeft", "Left Alt"},       {"AltRight", "Right Alt"},       {"MetaLeft", "Left Meta"},
      {"MetaRight", "Right Meta"},   {"ShiftLeft", "Left Shift"},     {"ShiftRight", "Right Shift"},
      {"ControlLeft", "Left Ctrl"},  {"ControlRight", "Right Ctrl"},  {"MouseLeft", "Click"},
      {"MouseRight", "Right-click"}, {"MouseMiddle", "Middle-click"},
  };
  for (const auto& [name, words] : kWords) {
    if (name == input) return std::string(words);
  }
  for (const auto& [prefix, words] :
       {std::pair<std::string_view, std::string_view>{"LStick", "Left stick"},
        {"RStick", "Right stick"}}) {
    // "LStickUp" becomes "Left stick up": the prefix is replaced by its words and the remainder is
    // put in lower case.
    if (!input.starts_with(prefix)) continue;
    std::string rest(input.substr(prefix.size()));
    // `std::tolower` is undefined for a negative value other than EOF, and a plain char may be
    // negative, hence the cast through unsigned char.
    for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::string(words) + " " + rest;
  }
  if (is_pad_button(input)) return std::string(input);
  return key_label(input);
}

std::string chord_text(std::span<const std::string> inputs) {
  // Button names are kept as they are only when the whole chord is made of pad buttons. With one
  // key among them each name goes through `key_label`, so {"ControlLeft", "KeyS"} reads "Ctrl+S".
  const bool pad = !inputs.empty() && std::all_of(inputs.begin(), inputs.end(), is_pad_button);
  std::vector<std::string> parts;
  for (const std::string& input : inputs) parts.push_back(pad ? input : key_label(input));
  return joined(parts, "+");
}

// At most two items, the keyboard chord before the pad chord. An action with only a pad chord has
// it as item 0, so a position alone doesn't tell the kind; `shortcut_removal` takes that from the
// item's `gamepad` flag.
std::vector<ChordItem> chords(const qel_settings::Settings& settings, AppAction action) {
  std::vector<ChordItem> out;
  const auto found = settings.app_bindings.find(action);
  if (found == settings.app_bindings.end()) return out;
  if (!found->second.keyboard.empty()) out.push_back({false, chord_text(found->second.keyboard)});
  if (!found->second.gamepad.empty()) out.push_back({true, chord_text(found->second.gamepad)});
  return out;
}

std::string describe(const qel_settings::Rejected& rejected) {
  // Only the `Unsaved` kind reads as a failed save; each other kind is worded as a change that was
  // not applied.
  const bool unsaved = rejected.kind == qel_settings::Rejected::Kind::Unsaved;
  return (unsaved ? "Not saved: " : "Not applied: ") + rejected.reason;
}

void show_binding(panel::SettingsPanel& panel, const qel_settings::Settings& settings) {
  std::vector<BindingRow> rows;
  for (AppAction action : offered_actions(panel.get_browser_storage())) {
    std::vector<Text> inputs;
    for (ChordItem& item : chords(settings, action)) inputs.push_back(std::move(item.text));
    rows.push_back(
        {app_action_labels()[static_cast<std::size_t>(action)].label, texts(std::move(inputs))});
  }
  show_rows(panel.bindings(), std::move(rows));
}

void show_game_binding(panel::SettingsPanel& panel, const qel_settings::Settings& settings) {
  std::vector<BindingRow> rows;
  for (const GameActionLabel& row : game_action_labels()) {
    const auto& set = row.context == InputContext::Play ? settings.game_bindings.play
                                                        : settings.game_bindings.attack;
    std::vector<Text> inputs;
    // An action with no entry still gets a row, with an empty input list. Skipping it would shift
    // the later rows away from their positions in `game_action_labels`.
    if (const auto found = set.find(row.action); found != set.end()) {
      for (std::string_view input : found->second.inputs()) inputs.push_back(input_label(input));
    }
    // When running is the default, the held button does the opposite, so its label changes too.
    // The label is part of `same_row`, so flipping the setting refreshes this row even if its
    // inputs stay the same.
    const bool walk = row.action == GameAction::Run && settings.run_by_default;
    rows.push_back({walk ? "Walk (held)" : row.label, texts(std::move(inputs))});
  }
  show_rows(panel.game_bindings(), std::move(rows));
}

// Keeps the current model when the row count is unchanged and replaces only the rows that differ.
// A missing model or another count, such as after browser storage becomes available, puts a new
// model in the property.
void show_rows(qel_toolkit::Property<Model<BindingRow>>& property, std::vector<BindingRow> rows) {
  const Model<BindingRow> current = property.peek();
  if (!current || current->size() != rows.size()) {
    property.set(std::make_shared<qel_toolkit::ListModel<BindingRow>>(std::move(rows)));
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Both lists have the same length by now, so one index serves both. Moving the row out is fine
    // because it is not read again.
    if (!same_row(current->at(i), rows[i])) current->set(i, std::move(rows[i]));
  }
}

void set_backup_actions(panel::SettingsPanel& panel) {
  std::vector<Text> labels;
  for (AppAction action : backup_actions(panel.get_browser_storage()))
    labels.push_back(app_action_labels()[static_cast<std::size_t>(action)].label);
  panel.set_backup_actions(texts(std::move(labels)));
}

}  // namespace qel_ui::bridge
