#pragma once

// A push button that reports being held rather than clicked: `held` is true while the pointer
// holds the button down or while Return or Space, pressed with the focus on it, is down.
//
// `make_hold_button` gives a `HoldButton`: the standard button inside a focus
// scope that sees its keys; `held` is the button's pointer press OR a held Return or Space, which a
// release of either key or the loss of the button's focus ends.

#include <string>

#include "qel_toolkit/controls.h"
#include "qel_toolkit/element.h"

namespace qel_ui::widgets {

// Its user gives it its box; it takes the standard button's size limits. `held` is read-only
// for users (setting it breaks the widget).
struct HoldButton {
  qel_toolkit::ElementPtr root;  // a focus scope that sees the button's keys around it
  qel_toolkit::Property<std::string> text;
  qel_toolkit::Property<bool> held;
  qel_toolkit::Button button;
};
HoldButton make_hold_button(std::string text = {});

}  // namespace qel_ui::widgets
