#pragma once

// The panel's slider for a continuous setting: the standard slider filling the widget, with a
// rounded accent ring around the whole widget while the slider has the keyboard focus and the
// panel shows its keyboard and gamepad focus marks (`PadFocus.shown`).
//
// `make_ring_slider` gives a `RingSlider`: the standard slider's interface passed
// through, and a 1.5-pixel accent ring 6 beyond the sides and 3 beyond the top and bottom while the
// slider has the focus and `PadFocus.shown` holds.

#include <cstdint>
#include <string>

#include "qel_toolkit/controls.h"
#include "qel_ui/panel_globals.h"

namespace qel_ui::widgets {

inline constexpr float kRingOutsetX = 6, kRingOutsetY = 3;
inline constexpr float kRingRadius = 8, kRingWidth = 1.5f;
inline constexpr float kRingSliderMinHeight = 20;

// The interface is the standard slider's, passed through (`value` starts bound to `minimum`
// until set or linked). The slider is horizontal and always enabled; `label` is only its
// accessible name.
struct RingSlider {
  qel_toolkit::ElementPtr root;
  qel_toolkit::Property<float> value;
  qel_toolkit::Property<float> minimum;
  qel_toolkit::Property<float> maximum;
  qel_toolkit::Property<float> step;
  qel_toolkit::Property<std::string> label;
  qel_toolkit::Callback<float> changed;
  qel_toolkit::Callback<float> released;
  // The parts, for tests: the slider and the slot that holds the ring ("ring") while shown.
  qel_toolkit::Slider slider;
  qel_toolkit::ElementPtr ring_slot;
};
RingSlider make_ring_slider(const PadFocus& pad);

}  // namespace qel_ui::widgets
