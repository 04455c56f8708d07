// The panel's on/off row: the caption, the standard switch and the whole row as one click target
// under its hover and press highlight.
#include "qel_ui/widgets/toggle_row.h"

namespace qel_ui::widgets {

using namespace qel_toolkit;

namespace {

ElementPtr make_highlight(Element& row, const PointerAreaStyle& touch) {
  auto highlight = make_rectangle();
  Element* around = &row;
  highlight->x.set(-kHighlightOverhangX);
  highlight->y.set(-kHighlightOverhangY);
  highlight->width.bind(
      [around] { return std::optional(around->geometry().width + 2 * kHighlightOverhangX); });
  highlight->height.bind(
      [around] { return std::optional(around->geometry().height + 2 * kHighlightOverhangY); });
  auto& style = highlight->rectangle();
  style.border_radius.set(kHighlightRadius);
  // Transparent white, so a fade changes only the alpha.
  style.background.bind([pressed = touch.pressed, hovered = touch.hovered] {
    std::uint32_t tint = pressed.get()   ? kHighlightPressed
                         : hovered.get() ? kHighlightHovered
                                         : 0x00FFFFFF;
    return Brush{Color::argb(tint)};
  });
  style.background.animate({kHighlightFadeMs, Easing::ease_out()});
  return highlight;
}

ElementPtr make_caption_column(const ElementPtr& caption) {
  auto column = make_vertical_box();
  column->box().alignment.set(Alignment::Center);
  column->horizontal_stretch.set(1);
  column->add(caption);
  return column;
}

ElementPtr make_switch_column(const Switch& toggle) {
  auto column = make_vertical_box();
  column->box().alignment.set(Alignment::Center);
  column->horizontal_stretch.set(0);
  column->add(toggle.root);
  return column;
}

ElementPtr make_caption(const Property<std::string>& label, const Property<bool>& enabled) {
  auto caption = make_text();
  auto& text = caption->text();
  text.text.bind([label] { return label.get(); });
  text.font_size.set(kToggleRowCaptionSize);
  text.color.bind([enabled] {
    return Color::argb(enabled.get() ? kToggleRowCaptionColor : kToggleRowCaptionDisabledColor);
  });
  text.wrap.set(Wrap::WordWrap);
  text.horizontal_alignment.set(HorizontalAlignment::Left);
  // As high as its wrapped lines, so the column centres it.
  caption->vertical_stretch.set(0);
  Accessible& a = caption->accessible();
  a.role.set(Role::Text);
  a.label.bind([label] { return label.get(); });
  return caption;
}

}  // namespace

ToggleRow make_toggle_row(std::string label) {
  ToggleRow row;
  row.label.set(std::move(label));
  row.toggle = make_switch();
  row.checked = row.toggle.checked;
  row.enabled = row.toggle.enabled;
  row.toggle.text.bind([label = row.label] { return label.get(); });

  row.root = make_rectangle();
  Element& root = *row.root;
  root.id = "root";
  root.horizontal_stretch.set(1);

  row.touch = make_pointer_area();
  row.touch->id = "row-touch";
  auto& touch = row.touch->pointer_area();
  touch.cursor.set(CursorShape::Pointer);
  touch.enabled.bind([enabled = row.enabled] { return enabled.get(); });
  touch.on_clicked = [checked = row.checked, toggled = row.toggled,
                      enabled = row.enabled]() mutable {
    if (!enabled.peek()) return;
    checked.set(!checked.peek());
    toggled(checked.peek());
  };
  // The switch flips the shared state itself; the row only passes the report on.
  row.toggle.toggled.set([toggled = row.toggled](bool now) { toggled(now); });
  // The standard switch takes Space only; the row flips on Return too (the pad's South), and
  // passes every other key on as the switch does.
  auto& keys = row.toggle.root->focus_scope();
  keys.on_key_pressed = [switch_keys = keys.on_key_pressed, checked = row.checked,
                         toggled = row.toggled,
                         enabled = row.toggle.enabled](const KeyEvent& event) mutable {
    if (event.key != Key::Return && event.text != "\n")
      return switch_keys ? switch_keys(event) : KeyResult::Pass;
    if (event.kind == KeyEventKind::Pressed && enabled.peek()) {
      checked.set(!checked.peek());
      toggled(checked.peek());
    }
    return KeyResult::Consume;
  };

  row.highlight = make_highlight(root, touch);
  row.caption = make_caption(row.label, row.enabled);
  auto layout = make_horizontal_box();
  layout->id = "layout";
  layout->box().spacing.set(kToggleRowSpacing);
  layout->box().alignment.set(Alignment::Stretch);
  layout->add(make_caption_column(row.caption));
  layout->add(make_switch_column(row.toggle));

  root.add(row.highlight);
  root.add(row.touch);
  root.add(layout);
  return row;
}

}  // namespace qel_ui::widgets
