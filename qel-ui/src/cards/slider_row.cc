// A card's slider row (label, readout and ring slider) and the Controls section's three rows
// built on it.
#include "qel_ui/cards/slider_row.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "qel_toolkit/accessibility.h"

namespace qel_ui::cards {

using namespace qel_toolkit;

namespace {

// The drawn text and the accessible label read the same property, so what is announced cannot
// drift from what is shown.
ElementPtr make_line_text(const Property<std::string>& shown, float size, int weight) {
  auto text = make_text();
  TextStyle& style = text->text();
  style.text.bind([shown] { return shown.get(); });
  style.font_size.set(size);
  style.font_weight.set(weight);
  style.vertical_alignment.set(VerticalAlignment::Center);
  Accessible& a = text->accessible();
  a.role.set(Role::Text);
  a.label.bind([shown] { return shown.get(); });
  return text;
}

}  // namespace

SliderRow make_slider_row(const PadFocus& pad, std::string label, float minimum, float maximum,
                          float step) {
  SliderRow row;
  // Held as a property so that the visible label and the slider's own label share one source.
  Property<std::string> name{std::move(label)};
  row.slider = widgets::make_ring_slider(pad);
  row.slider.minimum.set(minimum);
  row.slider.maximum.set(maximum);
  row.slider.step.set(step);
  row.slider.label.bind([name] { return name.get(); });

  row.label = make_line_text(name, kSliderRowLabelSize, 400);
  row.label->id = "label";
  row.label->text().color.set(Color::argb(kSliderRowLabelColor));
  // The label takes the spare width and the readout takes none, which pushes the readout to the
  // end of the line.
  row.label->horizontal_stretch.set(1);
  row.value = make_line_text(row.value_text, kSliderRowValueSize, kSliderRowValueWeight);
  row.value->id = "value";
  row.value->text().color.bind([accent = accent()] { return accent.get(); });
  row.value->horizontal_stretch.set(0);

  auto line = make_horizontal_box();
  line->id = "label-line";
  line->box().spacing.set(kSliderRowLineSpacing);
  line->add(row.label);
  line->add(row.value);

  row.root = make_vertical_box();
  row.root->id = "slider-row";
  row.root->box().spacing.set(kSliderRowSpacing);
  row.root->vertical_stretch.set(0);
  row.root->add(line);
  row.root->add(row.slider.root);
  return row;
}

// Makes the cast defined for any input: NaN gives 0 and values beyond either end give that limit.
// The cast drops the fraction, so 2.9 would give 2, and callers round first.
std::int32_t saturated_int(double value) {
  if (std::isnan(value)) return 0;
  if (value <= double(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (value >= double(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

// Halves go away from zero: 12.5 gives 13.
std::int32_t rounded_whole(float value) { return saturated_int(double(std::round(value))); }

// Rounds the count of fives, then scales back: 47 is 9.4 fives and gives 45, while 48 is 9.6 fives
// and gives 50.
std::int32_t rounded_to_five(float value) {
  return saturated_int(std::round(double(value) / 5.0) * 5.0);
}

// Drops any fraction instead of rounding it, so callers with a fractional value round beforehand.
std::string whole_number_text(double value) {
  // Below 1e15 the value fits a long long and prints in full. Larger values, infinities and NaN
  // must not reach that cast and take the `%g` form, where 1e15 reads "1e+15".
  if (std::isfinite(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<long long>(value));
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

namespace {

// Follows the int property until the user's first move, which sets the value and so ends the
// binding for the rest of the row's life.
SliderRow tied_one_way(panel::SettingsPanel& panel, std::string label, float minimum, float maximum,
                       Property<int> shown, std::string unit,
                       std::function<std::int32_t(float)> convert, Callback<int> report) {
  SliderRow row = make_slider_row(panel.pad_focus(), std::move(label), minimum, maximum, 5);
  row.slider.value.bind([shown] { return static_cast<float>(shown.get()); });
  // The readout follows the property, not the slider, so a move shows here only once `shown`
  // itself has changed.
  row.value_text.bind([shown, unit] { return whole_number_text(shown.get()) + unit; });
  // Nothing once the panel is being taken down.
  row.slider.changed.set(
      [owner = panel.as_weak(), convert = std::move(convert), report](float v) mutable {
        // The weak handle is locked just for this test, so the row never extends the panel's life.
        if (owner.lock()) report(convert(v));
      });
  return row;
}

}  // namespace

SliderRow make_mouse_sensitivity_row(panel::SettingsPanel& panel) {
  return tied_one_way(panel, "Mouse sensitivity", 10, 200, panel.mouse_sensitivity(), "%",
                      rounded_to_five, panel.mouse_sensitivity_edited());
}

SliderRow make_mouse_deadzone_row(panel::SettingsPanel& panel) {
  return tied_one_way(panel, "Mouse deadzone", 0, 100, panel.mouse_deadzone(), " px", rounded_whole,
                      panel.mouse_deadzone_edited());
}

SliderRow make_touch_opacity_row(panel::SettingsPanel& panel) {
  SliderRow row = make_slider_row(panel.pad_focus(), "Touch controls opacity", 10, 100, 5);
  // Unlike the two mouse rows, this value is linked to its property, not bound one way.
  link(panel.assist_touch_opacity(), row.slider.value);
  // Rounded before formatting, so 54.6 reads "55%" and not "54%".
  row.value_text.bind([shown = panel.assist_touch_opacity()] {
    return whole_number_text(std::round(shown.get())) + "%";
  });
  row.slider.changed.set(
      [owner = panel.as_weak(), report = panel.assist_edited()](float v) mutable {
        // The panel gets the nearest multiple of five under the key "touch-opacity".
        if (owner.lock()) report("touch-opacity", rounded_to_five(v));
      });
  return row;
}

}  // namespace qel_ui::cards
