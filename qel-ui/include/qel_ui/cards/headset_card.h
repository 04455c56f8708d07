#pragma once

// The Graphics section's last card, "Headset" under the caption "VR": the view (Screen or
// Diorama) with the screen's distance and width; in Diorama view the scale and tilt sliders,
// the table's height and distance, its turns, passthrough while the headset offers it and the
// note while the bridge gives one; Recenter while the panel is shown in the headset and Reset
// diorama in Diorama view; and the headset's depth of field with the Ostravel renderer. The
// number boxes, choices and switches are tied both ways to their panel properties, the sliders
// one way; every user edit goes out as `graphics_edited` with its key, after the property holds
// it.
//
// `make_headset_card`, the Graphics section's last card
// ("VR" over the box "Headset"): "View" (Screen, Diorama), the screen's distance and width (50 to
// 2000 cm, step 10; "Screen distance" and "Screen width" in Diorama view); in Diorama view the
// scale and tilt sliders (one way, sent as multiples of 5 and whole degrees), the table's height
// (-100 to 30) and distance (30 to 200), its turns, "Passthrough" while offered and the bridge's
// note; Recenter in the headset and "Reset diorama" in Diorama view at the row's right end; "Depth
// of field" with Ostravel. Each edit goes out as `graphics_edited`.

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr int kScreenSizeMinimum = 50, kScreenSizeMaximum = 2000, kScreenSizeStep = 10;
inline constexpr int kTableHeightMinimum = -100, kTableHeightMaximum = 30;
inline constexpr int kTableDistanceMinimum = 30, kTableDistanceMaximum = 200;
inline constexpr int kTableStep = 5;
inline constexpr float kDioramaScaleMinimum = 25, kDioramaScaleMaximum = 400;
inline constexpr float kDioramaScaleStep = 5;
inline constexpr float kTableTiltMaximum = 45;
inline constexpr float kHeadsetNoteSize = 11.5f;
inline constexpr std::uint32_t kHeadsetNoteColor = 0xA8FFFFFF;
inline constexpr float kHeadsetButtonSpacing = 8;

qel_toolkit::ElementPtr make_headset_card(panel::SettingsPanel& panel);

}  // namespace qel_ui::cards
