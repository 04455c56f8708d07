// The Graphics section's "Motion and framing" card: "High Framerate", "Widescreen" and the field
// camera's zoom slider.
#include "qel_ui/cards/graphics/motion_card.h"

#include <charconv>
#include <cmath>

#include "graphics_rows.h"
#include "qel_ui/cards/card.h"
#include "qel_ui/cards/slider_row.h"
#include "qel_ui/widgets/icon.h"
#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::cards {

using namespace qel_toolkit;
using namespace graphics_rows;
using panel::SettingsPanel;

std::string zoom_text(int percent) {
  char digits[48];
  // Shortest round-trip digits in fixed notation never carry a locale's separator.
  auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, percent / 100.0, std::chars_format::fixed);
  if (error != std::errc{}) return "x";
  return std::string(digits, end) + "x";
}

namespace {

ElementPtr make_widescreen_row(SettingsPanel& panel) {
  widgets::ToggleRow row = widgets::make_toggle_row("Widescreen");
  link(panel.gfx_widescreen(), row.checked);
  row.enabled.bind([forced = panel.gfx_force_4x3()] { return !forced.get(); });
  row.toggled.set(
      [edited = panel.graphics_edited()](bool on) mutable { edited("widescreen", on ? 1 : 0); });
  return row.root;
}

ElementPtr make_zoom_row(SettingsPanel& panel) {
  SliderRow row = make_slider_row(panel.pad_focus(), "Zoom out", kZoomOutMinimum, kZoomOutMaximum,
                                  kZoomOutStep);
  row.slider.label.set(kZoomOutName);
  // One way, and only until the user's first move: the thumb then stays where it was left.
  row.slider.value.bind([zoom = panel.gfx_zoom_out()] { return static_cast<float>(zoom.get()); });
  row.value_text.bind([zoom = panel.gfx_zoom_out()] { return zoom_text(zoom.get()); });
  row.slider.changed.set([edited = panel.graphics_edited()](float v) mutable {
    edited("zoom-out", saturated_int(std::round(double(v) / kZoomOutStep) * kZoomOutStep));
  });
  return row.root;
}

}  // namespace

ElementPtr make_motion_card(SettingsPanel& panel) {
  Card card = make_card("Motion and framing", false);
  card.root->id = "Motion and framing";
  card.content->add(switch_row("High Framerate", panel.gfx_interpolation(),
                               [edited = panel.graphics_edited()](bool on) mutable {
                                 edited("interpolation", on ? 1 : 0);
                               }));
  card.content->add(widgets::make_divider());
  card.content->add(make_widescreen_row(panel));
  card.content->add(widgets::make_divider());
  card.content->add(make_zoom_row(panel));
  return card.root;
}

}  // namespace qel_ui::cards
