#pragma once

// The panel's globals that its widgets read and write, one of each per panel window: the
// keyboard and gamepad navigation state, the last pointer's kind, and the palette's accent.
//
// The panel's globals (`include/qel_ui/panel_globals.h`): `PadFocus` and `Pointing`, one of each
// per window (`window.globals()`), and `accent()`, the palette's accent read live.

#include "qel_toolkit/controls.h"
#include "qel_toolkit/property.h"
#include "qel_toolkit/window.h"

namespace qel_ui {

// All false at creation. The fields are property handles, so a widget's copy is the panel's
// field and a write reaches every binding that reads it at once.
struct PadFocus {
  qel_toolkit::Property<bool> backed;
  qel_toolkit::Property<bool> list_open;       // a choice's list is open and holds the focus
  qel_toolkit::Property<bool> number_focused;  // a number box's field holds the focus
  qel_toolkit::Property<bool> shown;           // draw the keyboard and gamepad focus marks
};

struct Pointing {
  qel_toolkit::Property<bool> touch;  // the last pointer input was a touch
};

// The window's own instances.
inline PadFocus& pad_focus(qel_toolkit::Window& window) { return window.globals().get<PadFocus>(); }
inline Pointing& pointing(qel_toolkit::Window& window) { return window.globals().get<Pointing>(); }

// The palette's accent, read live (#FF60CDFF in the panel's dark scheme): the keyboard-focus
// mark of the segmented control, the choice and the ring slider.
inline qel_toolkit::Property<qel_toolkit::Color> accent() {
  return qel_toolkit::Palette::current().accent;
}

}  // namespace qel_ui
