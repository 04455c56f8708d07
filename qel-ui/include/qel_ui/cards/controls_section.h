#pragma once

// The Controls section's cards. Each exists while the section is shown (the panel's card rules
// add no other term, so a headset, a narrow panel and a touch screen get the same cards) and
// keeps nothing of its own: every control shares its panel property, and only the user's edits
// call the panel's callbacks, none once the panel is being taken down.
//
// "Movement, mouse and triggers": four switches between rules, the mouse camera's sensitivity
// and dead zone under its switch while it is on. "Headsets and touch screens", captioned
// "VR / Touchscreen": five switches and the headset pointer's choice, each edit one
// `assist_edited` with its key, the touch controls' opacity under their switch while they are
// on. "Game controls": one binding row per game action (list 2), the capture prompt or the
// last capture's note under them while either shows, and "Restore defaults" at the right end.
// The "App keys and views" card is in shortcuts_cards.h.
//
// the Controls section's cards and
// `add_controls_cards`, which fills their slots. `make_movement_card`: four switches between rules,
// the mouse camera's sensitivity and dead zone rows under its switch while it is on;
// `make_headsets_card`, captioned "VR / Touchscreen" (`make_captioned_card`): five switches and the
// 150-wide headset pointer choice ("Headset pointer" to assistive technology), each edit one
// `assist_edited` with its key, the opacity row under the touch controls' switch while they are on.
// Their handlers report nothing once the panel is being taken down. `make_game_controls_card`
// ("Game controls", `game_controls_card.cc`): a list of one `BindingEntry` per `game_bindings` row,
// 1 apart, answering its requests on list 2 (`listen`, `game_mouse_bound`, `game_input_removed`),
// the 12-pixel prompt line while list 2 captures or `binding_note` is not empty (the fixed prompt
// while capturing, else the note), and "Restore defaults" at the right end (the standard button,
// squeezed to no less than 32) sending `game_bindings_reset`. The app keys card is
// `shortcuts_cards.h`'s.

#include <array>
#include <cstdint>

#include "qel_toolkit/element.h"
#include "qel_ui/cards/binding_entry.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr const char* kMovementTitle = "Movement, mouse and triggers";
inline constexpr const char* kHeadsetsTitle = "Headsets and touch screens";
inline constexpr const char* kHeadsetsCaption = "VR / Touchscreen";

// The headset pointer's options; the position is the stored pointer value.
inline constexpr std::array<const char*, 4> kPointerOptions = {"Eye gaze", "Head", "Left hand",
                                                               "Right hand"};
inline constexpr float kPointerChoiceWidth = 150;

inline constexpr const char* kGameControlsTitle = "Game controls";
inline const BindingList kGameControlsList{panel::kListenGameControls, "Press an input (", true};
inline constexpr const char* kGameCapturePrompt =
    "Press a key, a gamepad button or a stick direction, or click the field with a mouse "
    "button. Esc cancels.";

qel_toolkit::ElementPtr make_movement_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_headsets_card(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_game_controls_card(panel::SettingsPanel& panel);

// Fills the Controls section's slots with the cards built so far.
void add_controls_cards(panel::PanelSlots& slots);

}  // namespace qel_ui::cards
