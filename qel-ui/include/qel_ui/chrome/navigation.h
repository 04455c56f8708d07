#pragma once

// The section navigation: one `Nav` that lists the panel's sections as a scrollable column
// (wide arrangement) or a horizontal strip (narrow arrangement), picks one by pointer or keys,
// and keeps the selected entry in view. Its only output is `selected`, which its holder links
// both ways with the panel's `selected_section`.
//
// `make_nav` gives a `Nav` (`sections`, `selected`, `narrow`): a focus scope (tab
// list "Settings sections", a 1-pixel accent frame while focused) whose arrows, Home and End move
// `selected` without wrapping, holding a `NavColumn` (entries 40 apart, or stretched so k and a
// half fill it; `reveal` at creation and on each change of selection or height) or a `NavStrip`
// (cells W / (n + 0.5), the pitch a float; `settle` likewise on width; a purely vertical wheel step
// scrolls it sideways), each with 28-pixel fades; `NavItem`s are tabs named by their titles.
// `column_pitch`, `reveal`, `strip_pitch`, `settle` and `wheel` are the scrolling rules as
// functions. `add_navigation` fills the panel's navigation slots (the desktop's panel uses it).

#include <optional>

#include "qel_toolkit/element.h"
#include "qel_toolkit/property.h"
#include "qel_ui/panel/sections.h"

namespace qel_ui::panel {
class SettingsPanel;
struct PanelSlots;
}  // namespace qel_ui::panel

namespace qel_ui::chrome {

inline constexpr float kColumnPitch = 40;  // an entry's natural pitch in the column
inline constexpr float kFadeExtent = 28;
inline constexpr float kStripCell = 84;  // the strip's least comfortable cell
inline constexpr float kStripItemHeight = 54;

struct Nav {
  qel_toolkit::ElementPtr root;   // the focus scope, id "nav"
  qel_toolkit::ElementPtr frame;  // the focus frame
  qel_toolkit::Property<panel::Model<panel::Section>> sections{
      panel::empty_model<panel::Section>()};
  qel_toolkit::Property<int> selected{0};
  qel_toolkit::Property<bool> narrow{false};
};
// The holder places `root` and links `selected`.
Nav make_nav();

// The column's entry pitch for a number of rows at height H: 40 while they fit, else stretched
// so that k and a half entries fill H - 1.
struct ColumnPitch {
  bool overflows = false;
  double pitch = kColumnPitch;
};
ColumnPitch column_pitch(int rows, double height);
// The column's viewport-y (0 or negative) after a reveal of `selected` from `viewport_y`.
double reveal(int rows, double height, int selected, double viewport_y);

// The strip's cell pitch at width W, as stored (single precision).
float strip_pitch(double width);
// The strip's viewport-x after a settle on `selected`; none when the width is not above 0.
std::optional<float> settle(int rows, double width, int selected);
// The strip's viewport-x after a wheel step over it at `viewport_x`; none when the step is not
// purely vertical (the event goes on).
std::optional<float> wheel(int rows, double width, float viewport_x, double dx, double dy);

// The panel's navigation slots: the wide column at (10, 12) of its 164-wide slot, the strip at
// (8, 8) of its 72-high slot, the 1-wide rule and the strip's divider.
qel_toolkit::ElementPtr make_wide_navigation(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_narrow_navigation(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_navigation_rule(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_strip_divider(panel::SettingsPanel& panel);
// Fills the four slots with the above.
void add_navigation(panel::PanelSlots& slots);

}  // namespace qel_ui::chrome
