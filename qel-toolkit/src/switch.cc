// The standard switch: a 36 x 20 pill whose knob slides right when checked.

#include "control_parts.h"

namespace qel_toolkit {
namespace {

// Click, Space and the accessibility action share one toggle, which flips checked and then reports
// it. The look is not told: its fill, border and knob are bound to checked and follow. The
// closures capture the properties themselves, so no separate state object has to be kept alive.
constexpr float kWidth = 36, kHeight = 20, kKnob = 12, kInset = 4;

void add_look(Switch& control, Element& root) {
  Palette& palette = Palette::current();
  auto checked = control.checked;
  auto track = make_rectangle();
  auto& face = track->rectangle();
  face.border_radius.set(kHeight / 2);
  face.border_width.set(1);
  face.background.bind(
      [=, accent = palette.accent] { return Brush{checked.get() ? accent.get() : Color{}}; });
  face.border_color.bind([=, accent = palette.accent, muted = palette.muted] {
    return checked.get() ? accent.get() : muted.get();
  });
  auto knob = make_rectangle();
  // Centred, (20 - 12) / 2 = 4, the same gap as kInset leaves at the sides.
  knob->y.set((kHeight - kKnob) / 2);
  knob->width.set(kKnob);
  knob->height.set(kKnob);
  knob->x.bind(
      [checked] { return std::optional(checked.get() ? kWidth - kInset - kKnob : kInset); });
  knob->x.animate({120, Easing::ease_out()});
  knob->rectangle().border_radius.set(kKnob / 2);
  knob->rectangle().background.bind([=, on = palette.accent_foreground, off = palette.muted] {
    return Brush{checked.get() ? on.get() : off.get()};
  });
  track->add(knob);
  root.add(track);
  root.add(make_focus_frame(root, control.has_focus, 3, kHeight / 2));
}

}  // namespace

Switch make_switch() {
  Switch control;
  control.root = make_control_root(control.enabled, control.has_focus);
  Element& root = *control.root;
  auto& scope = root.focus_scope();
  auto enabled = control.enabled;
  root.min_width.set(kWidth);
  root.preferred_width.set(kWidth);
  root.min_height.set(kHeight);
  root.preferred_height.set(kHeight);
  root.horizontal_stretch.set(0);
  root.vertical_stretch.set(0);
  add_look(control, root);

  auto toggle = [checked = control.checked, toggled = control.toggled, enabled]() mutable {
    // Checked here because the key and accessibility paths do not go through the pointer area,
    // whose own enabled binding covers clicks alone.
    if (!enabled.peek()) return;
    checked.set(!checked.peek());
    // Reported after the store, so a handler that reads checked sees the new state.
    toggled(checked.peek());
  };
  auto area = make_pointer_area();
  area->pointer_area().cursor.set(CursorShape::Pointer);
  area->pointer_area().enabled.bind([enabled] { return enabled.get(); });
  area->pointer_area().on_clicked = toggle;
  root.add(area);
  scope.on_key_pressed = [toggle](const KeyEvent& event) mutable {
    if (!is_space(event)) return KeyResult::Pass;
    // Other kinds of Space event are consumed without toggling, so one press flips the switch
    // once.
    if (event.kind == KeyEventKind::Pressed) toggle();
    return KeyResult::Consume;
  };

  Accessible& a = root.accessible();
  a.role.set(Role::Switch);
  a.label.bind([text = control.text] { return text.get(); });
  a.checkable.set(true);
  a.checked.bind([checked = control.checked] { return checked.get(); });
  a.enabled.bind([enabled] { return enabled.get(); });
  a.actions = {Action::Default};
  // The action is not examined, since Default is the one offered.
  a.perform = [toggle](Action, std::string_view) mutable { toggle(); };
  return control;
}

}  // namespace qel_toolkit
