// The panel's segmented choice: the track, its segments and the raised selected one, stepped by
// Left and Right.
#include "qel_ui/widgets/segmented.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "qel_ui/panel_globals.h"
#include "widget_parts.h"

namespace qel_ui::widgets {

using namespace qel_toolkit;

namespace {

struct SegmentedState {
  Property<ModelPtr<std::string>> options;
  Property<int> current_index;
  Callback<int> changed;

  void pick(int index) const {
    if (index < 0 || index >= option_count(options)) return;
    if (index == current_index.peek()) return;
    Property<int> current = current_index;
    current.set(index);
    changed(index);
  }
};

Color fill_of(bool selected, bool hovered, bool pressed) {
  if (selected) return Color::argb(hovered ? kSegmentSelectedHovered : kSegmentSelected);
  if (pressed) return Color::argb(kSegmentPressed);
  // Transparent white, so a fade changes only the alpha.
  return Color::argb(hovered ? kSegmentHovered : 0x00FFFFFF);
}

ElementPtr make_label(const Row<std::string>& option, const std::function<bool()>& selected,
                      const Property<bool>& hovered) {
  auto label = make_text();
  label->id = "label";
  auto& text = label->text();
  text.text.bind([data = option.data] { return data.get(); });
  text.font_size.set(kSegmentLabelSize);
  text.font_weight.bind([selected] { return selected() ? 600 : 400; });
  text.color.bind([selected, hovered] {
    return Color::argb(selected() || hovered.get() ? kSegmentLabelBright : kSegmentLabelDim);
  });
  text.color.animate({kSegmentFadeMs, Easing::linear()});
  text.wrap.set(Wrap::WordWrap);
  text.horizontal_alignment.set(HorizontalAlignment::Center);
  text.vertical_alignment.set(VerticalAlignment::Center);
  // As high as its lines, so the box centres it.
  label->vertical_stretch.set(0);
  Accessible& a = label->accessible();
  a.role.set(Role::Text);
  a.label.bind([data = option.data] { return data.get(); });
  return label;
}

ElementPtr make_segment(const std::shared_ptr<SegmentedState>& state,
                        const Row<std::string>& option) {
  std::weak_ptr<SegmentedState> owner = state;
  std::function<bool()> selected = [current = state->current_index, index = option.index] {
    return current.get() == index.get();
  };
  auto pick_this = [owner, index = option.index] {
    if (auto s = owner.lock()) s->pick(index.peek());
  };

  auto touch = make_pointer_area();
  touch->id = "touch";
  auto& area = touch->pointer_area();
  area.cursor.bind([selected] { return selected() ? CursorShape::Default : CursorShape::Pointer; });
  area.on_clicked = pick_this;

  auto shadow = make_shadow();
  auto& drop = shadow->shadow();
  drop.color.bind([selected] { return Color::argb(selected() ? kSegmentShadow : 0); });
  drop.offset_y.set(1);
  drop.blur.set(4);
  drop.radius.set(kSegmentRadius);

  auto fill = make_rectangle();
  fill->id = "segment";
  fill->rectangle().border_radius.set(kSegmentRadius);
  fill->rectangle().background.bind([selected, hovered = area.hovered, pressed = area.pressed] {
    return Brush{fill_of(selected(), hovered.get(), pressed.get())};
  });
  fill->rectangle().background.animate({kSegmentFadeMs, Easing::ease_out()});
  Accessible& a = fill->accessible();
  a.role.set(Role::RadioButton);
  a.label.bind([data = option.data] { return data.get(); });
  a.checkable.set(true);
  a.checked.bind(selected);
  a.actions = {Action::Default};
  a.perform = [pick_this](Action action, std::string_view) {
    if (action == Action::Default) pick_this();
  };

  // The label lies 10 in from each side and is centred on the height; the box's padding
  // makes the segment's size rules: its label's plus 20 across and plus 10 down. Squeezed
  // below that (a panel at its least width), the insets give way before the label's words do,
  // down to the longest word.
  auto segment = make_group();
  ElementPtr label = make_label(option, selected, area.hovered);
  Element* self = segment.get();
  Element* words = label.get();
  auto label_box = make_vertical_box();
  label_box->box().padding.bind([self, words] {
    const float room = self->geometry().width - layout_info(*words, Axis::Horizontal).min;
    const float inset = std::clamp(room / 2, 0.0f, kSegmentLabelInsetX);
    return Padding{inset, kSegmentLabelInsetY, inset, kSegmentLabelInsetY};
  });
  label_box->box().alignment.set(Alignment::Center);
  label_box->add(label);

  segment->min_width.bind(
      [words] { return std::optional(layout_info(*words, Axis::Horizontal).min); });
  segment->preferred_width.bind([words] {
    return std::optional(
        std::max(kSegmentMinWidth,
                 layout_info(*words, Axis::Horizontal).preferred + 2 * kSegmentLabelInsetX));
  });
  segment->horizontal_stretch.set(1);
  segment->vertical_stretch.set(1);
  segment->add(shadow);
  segment->add(fill);
  segment->add(label_box);
  segment->add(touch);
  return segment;
}

}  // namespace

Segmented make_segmented(std::vector<std::string> options) {
  auto state = std::make_shared<SegmentedState>();
  Segmented made;
  made.options.set(std::make_shared<ListModel<std::string>>(std::move(options)));
  state->options = made.options;
  state->current_index = made.current_index;
  state->changed = made.changed;
  // A copy of the interface may outlive the widget; then picking does nothing.
  made.pick.set([owner = std::weak_ptr(state)](int index) {
    if (auto s = owner.lock()) s->pick(index);
  });

  made.root = make_group();
  Element& root = *made.root;
  root.id = "segmented";
  auto count = [options = made.options] { return option_count(options); };
  root.horizontal_stretch.bind([count] { return std::optional(float(count())); });
  // With no options the row is its padding alone, and no wider.
  root.max_width.bind(
      [count] { return count() == 0 ? std::optional(2 * kSegmentedPadding) : std::nullopt; });

  // The focus area holds the track and catches presses on its margin and gaps; the segments
  // lie beside it, not inside, so a click on one leaves the focus where it is.
  made.focus = make_focus_scope();
  Element& focus = *made.focus;
  focus.id = "root";
  auto& scope = focus.focus_scope();
  scope.on_key_pressed = [s = state.get()](const KeyEvent& event) {
    if (event.key != Key::Left && event.key != Key::Right) return KeyResult::Pass;
    s->pick(saturated_step(s->current_index.peek(), event.key == Key::Right ? 1 : -1));
    return KeyResult::Consume;
  };

  made.track = make_rectangle();
  made.track->id = "track";
  made.track->min_height.set(kSegmentedMinHeight);
  auto& track = made.track->rectangle();
  track.background.set(Color::argb(kSegmentedTrackFill));
  track.border_width.set(1);
  track.border_radius.set(kSegmentedTrackRadius);
  track.border_color.bind([focused = scope.has_focus, accent = accent()] {
    return focused.get() ? accent.get() : Color::argb(kSegmentedTrackBorder);
  });
  focus.add(made.track);
  focus.add(make_pointer_area());

  made.row = make_horizontal_box();
  made.row->id = "row";
  auto& row = made.row->box();
  row.padding.set(Padding::all(kSegmentedPadding));
  row.spacing.set(kSegmentedSpacing);
  row.alignment.set(Alignment::Stretch);
  std::weak_ptr<SegmentedState> owner = state;
  made.row->add(make_repeater<std::string>(made.options, [owner](const Row<std::string>& option) {
    auto s = owner.lock();
    return s ? make_segment(s, option) : make_group();
  }));

  root.add(made.focus);
  root.add(made.row);
  root.keep_alive = state;
  return made;
}

}  // namespace qel_ui::widgets
