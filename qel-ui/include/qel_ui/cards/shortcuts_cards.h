#pragma once

// The application's own keys. "App keys and views", captioned "Global", closes the Controls
// section: fixed caps only, two rows always and five as the first-person and headset flags
// allow, none of them focusable. "App shortcuts" is the Shortcuts section: one binding row per
// application action (list 1; a mouse button is never bound, a left click only starts or ends
// the row's capture), each chip's removal reported as `shortcut_removed`, and under the table
// the capture's prompt while list 1 captures, else the last capture's note.
//
// `add_shortcuts_cards` fills two slots.
// `make_app_keys_card` ("App keys and views", captioned "Global"): `ControlRow`s of fixed caps,
// "Hide dialogue (held)" and "Settings" always, the two first-person rows while `first_person`
// (caps from `first_person_view_keys` and `look_around_keys`), the three "In Settings" rows while
// not `in_headset`; nothing in it takes focus or a pointer. `make_app_shortcuts_card` ("App
// shortcuts", the Shortcuts section's only card): a `BindingEntry` per `bindings` row on list 1
// ("Press a shortcut (", no mouse binding), removals sent as `shortcut_removed`, and the note line
// with the shortcut prompt.

#include <string>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_ui/cards/binding_entry.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr const char* kAppKeysTitle = "App keys and views";
inline constexpr const char* kAppKeysCaption = "Global";

inline constexpr const char* kAppShortcutsTitle = "App shortcuts";
inline const BindingList kAppShortcutsList{panel::kListenShortcuts, "Press a shortcut (", false};
inline constexpr const char* kShortcutCapturePrompt =
    "Hold the keys, or the gamepad buttons, of the shortcut together, then let go. Esc cancels.";

// The caps of the first-person rows for the flags.
std::vector<std::string> first_person_view_keys(bool headset);
std::vector<std::string> look_around_keys(bool headset, bool mouse_camera, bool touch);

qel_toolkit::ElementPtr make_app_keys_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_app_shortcuts_card(panel::SettingsPanel& panel);

// Fills the two cards' slots.
void add_shortcuts_cards(panel::PanelSlots& slots);

}  // namespace qel_ui::cards
