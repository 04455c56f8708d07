#pragma once

// The panel's whole-number field: the standard spin box, which also tells the panel while
// its field holds the keyboard focus (`PadFocus.number_focused`), so that the gamepad's left
// and right arrive as Down and Up and step it.
//
// `make_number_box` gives a `NumberBox`: the standard spin box, which writes its
// field's focus into `PadFocus.number_focused` at each move (the loser first, so a move between two
// boxes ends true).

#include "qel_toolkit/controls.h"
#include "qel_ui/panel_globals.h"

namespace qel_ui::widgets {

inline constexpr float kNumberBoxMinWidth = 128, kNumberBoxMinHeight = 30;

// The interface is the spin box's own (`value` starts bound to `minimum` until set or
// linked); at least 128 x 30, stretching across only.
struct NumberBox {
  qel_toolkit::ElementPtr root;  // the spin box's root
  qel_toolkit::Property<int> value;
  qel_toolkit::Property<int> minimum;
  qel_toolkit::Property<int> maximum;
  qel_toolkit::Property<int> step;
  qel_toolkit::Callback<int> edited;
  qel_toolkit::SpinBox spin_box;
};
NumberBox make_number_box(const PadFocus& pad);

}  // namespace qel_ui::widgets
