// The panel's whole-number field: the standard spin box, telling the panel while it has the focus.
#include "qel_ui/widgets/number_box.h"

namespace qel_ui::widgets {

using namespace qel_toolkit;

NumberBox make_number_box(const PadFocus& pad) {
  NumberBox box;
  box.spin_box = make_spin_box();
  SpinBox& spin = box.spin_box;
  box.root = spin.root;
  box.value = spin.value;
  box.minimum = spin.minimum;
  box.maximum = spin.maximum;
  box.step = spin.step;
  box.edited = spin.edited;
  box.value.bind([minimum = box.minimum] { return minimum.get(); });
  // The spin box's own minimum is the box's: 128 x 30.
  box.root->horizontal_stretch.set(1);
  box.root->vertical_stretch.set(0);
  // Told at each move itself, the loser before the gainer, so a move from one number box to
  // another ends with the flag true.
  auto& field = spin.field.root->focus_scope();
  field.on_focus_changed = [flag = pad.number_focused, before = field.on_focus_changed](
                               bool focused, FocusReason reason) mutable {
    if (before) before(focused, reason);
    flag.set(focused);
  };
  return box;
}

}  // namespace qel_ui::widgets
