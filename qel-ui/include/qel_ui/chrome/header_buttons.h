#pragma once

// The header's small buttons: one `IconButton` (an 18-pixel line icon and, when it has one, a
// short label, 34 high) and its instances, Reset, Quit and Close. A button is activated by a
// click, by Space or Return while it has the keyboard focus, or by the accessible default
// action; each activation runs `clicked` once.
//
// `make_icon_button` gives an `IconButton` (`icon_path`, `label`, `name`,
// `icon_hover_color`, `clicked`): 34 high, 34 wide without a label, else 47 plus the label's width
// (paddings 8/8 or 10/13, the icon at 8 down); #0FFFFFFF and a #17FFFFFF border on hover, #1AFFFFFF
// while pressed (140 ms ease-out), the icon `icon_hover_color` on hover, the 12.5 label #EBFFFFFF
// (140 ms linear); a 0-wide focus scope that Tab reaches and a click never does, Space or Return
// (its text) activating once a press, a 1.5-pixel accent frame (radius 8) while focused; an
// accessible button named by `label`, else `name`. `kCompactButtonLook` makes a card's: 26 high,
// radius 6, the 14-pixel icon, a 12-pixel label, paddings 8/10, spacing 5. `make_button_wrapper`
// centres it in the height given, never above the top. The instances: `make_reset_button`,
// `make_quit_button` (sets `quit_confirming` only) and `make_close_button` (the root's);
// `add_header_buttons` fills the Reset and Quit slots.

#include <cstdint>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_toolkit/input.h"
#include "qel_toolkit/property.h"

namespace qel_ui::panel {
class SettingsPanel;
struct PanelSlots;
}  // namespace qel_ui::panel

namespace qel_ui::chrome {

inline constexpr float kIconButtonHeight = 34;
// The width a label adds to: paddings 10 and 13, the 18-wide icon and the 6 between.
inline constexpr float kLabelledButtonExtra = 47;
inline constexpr std::uint32_t kIconButtonHoverInk = 0xEBFFFFFF;
inline constexpr std::uint32_t kQuitHoverInk = 0xFFFFA3A3;

// A button's sizes: the header's, and the compact one a card's caption line carries (26 high,
// a 14-pixel icon and a 12-pixel label). The padding is the labelled button's, left and right.
struct IconButtonLook {
  float height, radius, icon_size, label_size, spacing, padding_left, padding_right;
};
inline constexpr IconButtonLook kHeaderButtonLook{kIconButtonHeight, 8, 18, 12.5f, 6, 10, 13};
inline constexpr IconButtonLook kCompactButtonLook{26, 6, 14, 12, 5, 8, 10};

struct IconButton {
  qel_toolkit::ElementPtr root;  // the rounded rectangle, the accessible button
  qel_toolkit::ElementPtr content, icon, touch, focus;
  qel_toolkit::ElementPtr frame_slot;  // holds the focus frame while `focus` has the focus
  qel_toolkit::Property<std::string> icon_path, label, name;
  qel_toolkit::Property<qel_toolkit::Brush> icon_hover_color{
      qel_toolkit::Brush{qel_toolkit::Color::argb(kIconButtonHoverInk)}};
  qel_toolkit::Callback<> clicked;
};
// The root is as wide as high without a label, else the paddings, icon, spacing and label's
// width (47 plus the label's in the header), and 34 high in the header. Its focus scope is 0
// wide: a click never gives it the focus, Tab does.
IconButton make_icon_button(const IconButtonLook& look = kHeaderButtonLook);

// A wrapper that gives the button its width and centres it in the height it is given, never
// above its own top.
qel_toolkit::ElementPtr make_button_wrapper(qel_toolkit::ElementPtr button);

// The instances, each in its wrapper. Reset and Quit show their labels in the wide layout only.
qel_toolkit::ElementPtr make_reset_button(panel::SettingsPanel& panel);
qel_toolkit::ElementPtr make_quit_button(panel::SettingsPanel& panel);
// The Close button alone (the root places it in its own wrapper).
IconButton make_close_button(panel::SettingsPanel& panel);

// Fills the Reset and Quit slots with the above.
void add_header_buttons(panel::PanelSlots& slots);

}  // namespace qel_ui::chrome
