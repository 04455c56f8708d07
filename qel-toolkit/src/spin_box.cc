// The standard spin box: a line edit with an up and a down step button beside it.

#include <cmath>

#include "control_parts.h"

namespace qel_toolkit {
namespace {

// An integer value and the text of a line edit are kept in step. Buttons, wheel, arrow keys and
// accessibility steps go through step_by, edits of the field through typed, and both reach update,
// which checks the bounds, stores and reports. A reaction on the value rewrites the text when the
// value is set from elsewhere. The root owns the state; the handlers hold plain pointers to it.
constexpr float kButtonWidth = 24, kMinWidth = 128, kMinHeight = 30;
constexpr double kNoChange = 1e-6;
constexpr const char* kChevronUp = "M6 15 L12 9 L18 15";
constexpr const char* kChevronDown = "M6 9 L12 15 L18 9";

struct SpinBoxState {
  SpinBox control;
  Reaction text_follows;

  std::string shown() const { return decimal(control.value.peek()); }
  void show_value() {
    std::string text = shown();
    control.field.text.set(text);
    // Cursor and anchor go to the same place, the end, so nothing stays selected.
    control.field.cursor.set(static_cast<int>(text.size()));
    control.field.anchor.set(static_cast<int>(text.size()));
  }
  // Taken when n is the value or within the bounds; a taken update is always reported.
  bool update(int n) {
    int value = control.value.peek();
    // Refused, not clamped. If the maximum was lowered to 10 under a value of 15, 15 is still
    // taken but 12 is not.
    if (n != value && !(control.minimum.peek() <= n && n <= control.maximum.peek())) return false;
    control.value.set(n);
    // The text is renewed before the report, so a handler finds value and field in agreement.
    if (n != value) show_value();
    control.edited(n);
    return true;
  }
  void step_by(int direction) {
    if (control.read_only.peek() || !control.enabled.peek()) return;
    // Summed as double, since an int would overflow near its limits. A step past a bound is
    // refused whole: 9 plus 5 with a maximum of 10 stays 9.
    double wanted = double(control.value.peek()) + direction * double(control.step.peek());
    update(saturate_to_int(wanted));
    // Also run after a refused step, to replace half-typed text with the value.
    show_value();
  }
  void typed(const std::string& text) {
    // Leaves the value alone, so the field can be emptied before a new number is typed. Accepting
    // the field brings the value back.
    if (text.empty()) return;
    auto number = read_number(text);
    if (!number) {
      show_value();
      return;
    }
    // Text that already says the value is not reported again. A number out of bounds is refused
    // but stays in the field: with a minimum of 10, the 1 typed on the way to 15 is left standing.
    if (std::fabs(*number - control.value.peek()) >= kNoChange) update(saturate_to_int(*number));
  }
};

ElementPtr make_step_button(SpinBoxState* s, int direction) {
  Palette& p = Palette::current();
  auto area = make_pointer_area();
  auto& pointer = area->pointer_area();
  pointer.cursor.set(CursorShape::Pointer);
  pointer.on_clicked = [s, direction] { s->step_by(direction); };
  auto face = make_rectangle();
  face->rectangle().border_radius.set(3);
  face->rectangle().background.bind([pressed = pointer.pressed, hovered = pointer.hovered,
                                     over = p.control_hovered, down = p.control_pressed] {
    return Brush{pressed.get() ? down.get() : hovered.get() ? over.get() : Color{}};
  });
  auto chevron = make_path(direction > 0 ? kChevronUp : kChevronDown);
  chevron->path().view_box.set({0, 0, 24, 24});
  chevron->path().stroke_width.set(1.5f);
  chevron->path().line_cap.set(LineCap::Round);
  chevron->path().line_join.set(LineJoin::Round);
  chevron->path().stroke.bind([fg = p.muted] { return Brush{fg.get()}; });
  chevron->x.set(6);
  chevron->y.set(2);
  chevron->width.set(12);
  chevron->height.bind(
      [face = face.get()] { return std::optional(std::max(face->geometry().height - 4, 0.0f)); });
  face->add(chevron);
  area->add(face);
  return area;
}

void add_accessibility(SpinBoxState* s, Element& root) {
  SpinBox& c = s->control;
  Accessible& a = root.accessible();
  a.role.set(Role::SpinBox);
  a.value.bind([v = c.value] { return decimal(v.get()); });
  a.value_minimum.bind([v = c.minimum] { return decimal(v.get()); });
  a.value_maximum.bind([v = c.maximum] { return decimal(v.get()); });
  a.value_step.bind([low = c.minimum, high = c.maximum] {
    // Done in double, because the distance between two int bounds may not fit an int.
    return decimal((double(high.get()) - double(low.get())) / 100);
  });
  a.enabled.bind([enabled = c.enabled] { return enabled.get(); });
  a.actions = {Action::Increment, Action::Decrement, Action::SetValue};
  a.perform = [s](Action action, std::string_view text) {
    if (action == Action::Increment) s->step_by(1);
    if (action == Action::Decrement) s->step_by(-1);
    // update does not look at enabled or read_only, so this path checks them itself; step_by has
    // its own check.
    if (action == Action::SetValue && s->control.enabled.peek() && !s->control.read_only.peek()) {
      if (auto number = read_number(text)) s->update(saturate_to_int(*number));
    }
  };
}

}  // namespace

SpinBox make_spin_box() {
  auto state = std::make_shared<SpinBoxState>();
  SpinBoxState* s = state.get();
  SpinBox& c = state->control;
  c.field = make_line_edit();
  c.has_focus = c.field.has_focus;
  auto enabled = c.enabled;
  c.field.enabled.bind([enabled] { return enabled.get(); });
  c.field.read_only.bind([read_only = c.read_only] { return read_only.get(); });
  c.field.edited.set([s](const std::string& text) { s->typed(text); });
  c.field.accepted.set([s](const std::string&) { s->show_value(); });
  s->show_value();
  // Kept in the state so that it lasts as long as the control.
  state->text_follows = Reaction::on_change<int>(c.value, [s](const int&) { s->show_value(); });

  SpinBox made = c;
  // Set on the copy alone. The root keeps the state alive, so a root held by the state would form
  // a ring that is not freed.
  made.root = make_focus_scope();
  Element& root = *made.root;
  auto& scope = root.focus_scope();
  scope.focus_on_click.set(false);
  scope.focus_on_tab.set(false);
  scope.on_key_pressed = [s](const KeyEvent& event) {
    if (event.key != Key::Up && event.key != Key::Down) return KeyResult::Pass;
    s->step_by(event.key == Key::Up ? 1 : -1);
    return KeyResult::Consume;
  };
  root.min_width.set(kMinWidth);
  root.min_height.set(kMinHeight);
  root.preferred_height.set(32);
  root.vertical_stretch.set(0);

  auto wheel = make_pointer_area();
  wheel->pointer_area().on_scrolled = [s](const PointerEvent& event) {
    // A purely sideways scroll is left unhandled. Otherwise an event counts as one step, whatever
    // the size of its delta.
    if (event.delta.y == 0) return false;
    s->step_by(event.delta.y > 0 ? 1 : -1);
    return true;
  };
  auto row = make_horizontal_box();
  row->box().spacing.set(2);
  auto buttons = make_vertical_box();
  buttons->width.set(kButtonWidth);
  buttons->box().spacing.set(0);
  buttons->add(make_step_button(s, 1));
  buttons->add(make_step_button(s, -1));
  row->add(c.field.root);
  row->add(buttons);
  wheel->add(row);
  root.add(wheel);
  add_accessibility(s, root);
  // The field is reached through the spin box; its own node would say the same twice.
  c.field.root->accessible().role.set(Role::None);
  root.keep_alive = state;
  return made;
}

}  // namespace qel_toolkit
