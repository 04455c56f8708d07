#pragma once

// The Graphics section's "Motion and framing" card with the Ostravel renderer (its name read by
// assistive technology, never drawn): "High Framerate", a rule, "Widescreen" (dimmed and inert
// while the picture is forced to 4:3), a rule and the field camera's "Zoom out" slider, which
// follows `gfx_zoom_out` until the user's first move and sends each move snapped to 25; its
// readout follows the property always.
//
// `make_motion_card` (box "Motion and framing"): "High Framerate",
// "Widescreen" (enabled while not forced to 4:3), the "Zoom out" slider (100 to 500, step 25, tied
// one way until the user's first move, each change sent snapped to 25) and `zoom_text` ("1.75x",
// always with a point).

#include <cstdint>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::cards {

inline constexpr float kZoomOutMinimum = 100, kZoomOutMaximum = 500, kZoomOutStep = 25;
inline constexpr const char* kZoomOutName =
    "Field camera zoom out (mouse wheel or right stick up/down)";

qel_toolkit::ElementPtr make_motion_card(panel::SettingsPanel& panel);

// A percentage as a factor in its shortest form with "x": 175 "1.75x", 100 "1x". The point is
// always ".", whatever the locale.
std::string zoom_text(int percent);

}  // namespace qel_ui::cards
