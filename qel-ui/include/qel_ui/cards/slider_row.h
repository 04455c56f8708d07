#pragma once

// A card's row for a number set with a slider: the label and the value's readout on one line,
// the ring slider under them at the row's full width. The row keeps no state: its user ties
// the slider to a panel property and turns each change the user makes into the whole number
// a panel callback takes.
//
// The Controls section's three slider rows are built here too: mouse sensitivity and dead
// zone follow their property one way until the user's first move (from then on the thumb stays
// where the user left it, while the readout follows the property); the touch controls'
// opacity is tied both ways.
//
// `make_slider_row` gives a `SliderRow` (label 13 and readout 12.5/600 in the
// accent on one line, 4 above a `RingSlider`); the conversions (`rounded_to_five` in double,
// `rounded_whole` in single, saturating; `whole_number_text`); the Controls section's rows
// `make_mouse_sensitivity_row`, `make_mouse_deadzone_row` (tied one way until the user's first
// move) and `make_touch_opacity_row` (both ways).

#include <cstdint>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_ui/panel/settings_panel.h"
#include "qel_ui/widgets/ring_slider.h"

namespace qel_ui::cards {

inline constexpr float kSliderRowSpacing = 4, kSliderRowLineSpacing = 12;
inline constexpr float kSliderRowLabelSize = 13, kSliderRowValueSize = 12.5f;
inline constexpr int kSliderRowValueWeight = 600;
inline constexpr std::uint32_t kSliderRowLabelColor = 0xEBFFFFFF;

struct SliderRow {
  qel_toolkit::ElementPtr root;  // id "slider-row"
  qel_toolkit::Property<std::string> value_text;
  widgets::RingSlider slider;
  // The parts, for tests: the label and value texts.
  qel_toolkit::ElementPtr label, value;
};
// The label is also the slider's accessible name.
SliderRow make_slider_row(const PadFocus& pad, std::string label, float minimum, float maximum,
                          float step);

// The conversions the rows report with. Whole numbers saturate into the int range; NaN is 0.
std::int32_t saturated_int(double value);
// To the nearest whole number, halves away from zero, in single precision.
std::int32_t rounded_whole(float value);
// To the nearest multiple of 5, halves away from zero, in double precision.
std::int32_t rounded_to_five(float value);
// A whole number as the toolkit prints one: no decimal point.
std::string whole_number_text(double value);

// The Controls section's rows; each reads and reports through the panel's own handles.
SliderRow make_mouse_sensitivity_row(panel::SettingsPanel& panel);
SliderRow make_mouse_deadzone_row(panel::SettingsPanel& panel);
SliderRow make_touch_opacity_row(panel::SettingsPanel& panel);

}  // namespace qel_ui::cards
