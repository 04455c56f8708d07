// The standard push button: a rounded face with centred text, the accent face when primary.

#include "control_parts.h"

namespace qel_toolkit {
namespace {

constexpr float kMinSide = 32, kPadding = 12, kRadius = 4;

void add_look(Button& control, Element& root, Property<bool> hovered) {
  Palette& p = Palette::current();
  auto face = make_rectangle();
  auto& style = face->rectangle();
  style.border_radius.set(kRadius);
  style.border_width.set(1);
  auto primary = control.primary;
  auto pressed = control.pressed;
  style.background.bind([=, accent = p.accent, normal = p.control, over = p.control_hovered,
                         down = p.control_pressed] {
    if (primary.get()) {
      Color base = accent.get();
      return Brush{pressed.get()   ? base.with_alpha(0.8f)
                   : hovered.get() ? base.with_alpha(0.9f)
                                   : base};
    }
    return Brush{pressed.get() ? down.get() : hovered.get() ? over.get() : normal.get()};
  });
  style.border_color.bind(
      [=, border = p.border] { return primary.get() ? Color{} : border.get(); });
  style.background.animate({100, Easing::ease_out()});
  auto label = make_text();
  auto& text = label->text();
  text.text.bind([t = control.text] { return t.get(); });
  text.horizontal_alignment.set(HorizontalAlignment::Center);
  text.vertical_alignment.set(VerticalAlignment::Center);
  text.overflow.set(Overflow::Elide);
  text.color.bind([=, on = p.accent_foreground, fg = p.foreground] {
    return primary.get() ? on.get() : fg.get();
  });
  face->add(label);
  root.add(face);
  root.add(make_focus_frame(root, control.has_focus, 2, kRadius));
}

}  // namespace

Button make_button(std::string text) {
  Button control;
  control.text.set(std::move(text));
  control.root = make_control_root(control.enabled, control.has_focus);
  Element& root = *control.root;
  auto& scope = root.focus_scope();
  auto enabled = control.enabled;
  root.min_width.set(kMinSide);
  root.min_height.set(kMinSide);
  root.preferred_height.set(kMinSide);
  root.preferred_width.bind([t = control.text] {
    return std::optional(std::max(
        kMinSide,
        TextEngine::current().measure(control_font(), t.get()).natural_width + 2 * kPadding));
  });
  root.vertical_stretch.set(0);

  auto area = make_pointer_area();
  auto& pointer = area->pointer_area();
  pointer.enabled.bind([enabled] { return enabled.get(); });
  control.pressed = pointer.pressed;
  auto click = [clicked = control.clicked, enabled] {
    if (enabled.peek()) clicked();
  };
  pointer.on_clicked = click;
  add_look(control, root, pointer.hovered);
  root.add(area);
  scope.on_key_pressed = [click](const KeyEvent& event) {
    if (!is_space(event) && !is_return(event)) return KeyResult::Pass;
    if (event.kind == KeyEventKind::Pressed) click();
    return KeyResult::Consume;
  };

  Accessible& a = root.accessible();
  a.role.set(Role::Button);
  a.label.bind([t = control.text] { return t.get(); });
  a.enabled.bind([enabled] { return enabled.get(); });
  a.actions = {Action::Default};
  a.perform = [click](Action, std::string_view) { click(); };
  return control;
}

}  // namespace qel_toolkit
