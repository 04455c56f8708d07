#pragma once

// The panel's two binding tables as the bridge fills them: the shortcut rows (one per offered
// application action) and the nineteen game control rows, their labels, the labels of keys,
// mouse buttons and pad inputs, the pad input mask, the backup actions and the text of a
// refused change.
//
// the action and game row tables, `key_label`, `input_label`, `chords`,
// `describe`, the rows stored in place, the backup list and the pad input mask.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qel_settings/bindings.h"
#include "qel_settings/controls.h"
#include "qel_settings/service.h"
#include "qel_settings/settings.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bridge {

using qel_settings::bindings::GameAction;
using qel_settings::bindings::InputContext;
using qel_settings::controls::AppAction;

// Binding list numbers, as the panel's `listen_list` counts them.
inline constexpr int kShortcutList = panel::kListenShortcuts;
inline constexpr int kGameList = panel::kListenGameControls;

struct AppActionLabel {
  AppAction action;
  const char* label;
};
// One row per action, in declaration order: row n is action n. Sized by the actions' list, so
// an action without its row leaves a row whose action is not its own.
inline constexpr std::size_t kAppActionCount = qel_settings::controls::kAppActionNames.size();
const std::array<AppActionLabel, kAppActionCount>& app_action_labels();

struct GameActionLabel {
  InputContext context;
  GameAction action;
  const char* label;
};
// Row n is game control row n.
const std::array<GameActionLabel, 19>& game_action_labels();

// The pad inputs by number, each number its bit in the pad input mask: the sixteen buttons,
// then the stick directions.
inline constexpr const auto& kPadInputNames = qel_settings::bindings::kGamepadInputNames;
inline constexpr std::uint32_t kFirstStickInput = 16;

// Bits 0 to 15 the buttons held, 16 to 23 the stick directions past half way.
std::uint32_t pad_input_mask(std::span<const bool> buttons, std::span<const float> axes);

// The actions the panel offers, in table order: all but RequestPersistence unless the panel
// keeps browser storage.
std::vector<AppAction> offered_actions(bool browser_storage);
// Of the offered actions, Export state backup to Import BIOS (save titles).
std::vector<AppAction> backup_actions(bool browser_storage);

// A key's short label: KeyA gives "A", ControlLeft "Ctrl"; an unknown name is its own label.
std::string key_label(std::string_view key);
// Any bound input's label: sided modifiers, mouse buttons and stick directions in words, pad
// buttons as they are named, keys as key_label gives them.
std::string input_label(std::string_view input);
// A chord as one text: pad buttons joined with "+" ("Back+South"), otherwise the key labels
// joined with "+" ("Ctrl+S").
std::string chord_text(std::span<const std::string> inputs);

struct ChordItem {
  bool gamepad = false;
  std::string text;
  bool operator==(const ChordItem&) const = default;
};
// The action's chords as the Shortcuts row lists them: the keyboard chord, then the pad
// chord, each only when it holds an input.
std::vector<ChordItem> chords(const qel_settings::Settings& settings, AppAction action);

// "Not saved: " and the reason when the store failed, else "Not applied: " and the reason.
std::string describe(const qel_settings::Rejected& rejected);

// Rebuilds the Shortcuts rows (with the panel's browser_storage) and the game control rows.
void show_binding(panel::SettingsPanel& panel, const qel_settings::Settings& settings);
void show_game_binding(panel::SettingsPanel& panel, const qel_settings::Settings& settings);
// Stores the rows: a model of as many rows has only its differing rows replaced, in place;
// otherwise the property gets a new model.
void show_rows(qel_toolkit::Property<panel::Model<panel::BindingRow>>& property,
               std::vector<panel::BindingRow> rows);

// The labels of the backup actions, for the Saves section's list.
void set_backup_actions(panel::SettingsPanel& panel);

}  // namespace qel_ui::bridge
