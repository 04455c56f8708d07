// The panel's drop-down field: the box with the chosen option and its chevron, and the opening of
// its list below it.
#include "qel_ui/widgets/choice.h"

#include <algorithm>

#include "choice_list.h"
#include "qel_ui/panel_globals.h"
#include "qel_ui/widgets/icon.h"
#include "widget_parts.h"

namespace qel_ui::widgets {

using namespace qel_toolkit;

namespace {

// The Choice's behaviour, kept alive by its root; it holds its elements by plain pointers,
// except the box, which anchors the list (the box does not own the root).
struct ChoiceState {
  Window* window = nullptr;
  // Handed to each list that is opened; the list reports through its list_open whether it has the
  // focus.
  PadFocus pad;
  // The state is the lasting owner of the door. Lists keep only a weak reference, so a list that
  // outlives the Choice finds the door gone and does nothing to it.
  std::shared_ptr<ChoiceDoor> door = std::make_shared<ChoiceDoor>();
  Callback<> changed;
  // A plain pointer because the root owns this state through keep_alive; a shared one would form a
  // cycle and neither would be freed.
  Element* root = nullptr;
  ElementPtr box;
  PopupHandle popup;

  // An earlier popup is closed before the new one is shown, so the handle refers to one list at a
  // time. The focus moves last, once the list is on the window; the list's own focus handler then
  // sets expanded again and marks the pad's list as open.
  void open() {
    Property<bool> expanded = door->expanded;
    expanded.set(true);
    ChoiceList list = make_choice_list(door, pad);
    forget_popup();
    float below = box->geometry().height + kChoiceListGap;
    popup = window->show_popup(list.root, box, {0, below});
    window->set_focus(*list.focus);
  }
  // Limits the index to the list: with four options, 7 becomes 3 and -2 becomes 0. With no options
  // last is -1, and the outer max still gives 0; std::clamp would be undefined there, its upper
  // bound being below its lower. The changed callback runs even when the index stays the same.
  void pick(int index) {
    int last = option_count(door->options) - 1;
    Property<int> current = door->current_index;
    current.set(std::max(0, std::min(index, last)));
    changed();
  }
  // Returns the focus to the field after the popup is closed, so the next arrow key reaches the
  // field's own handler.
  void close() {
    Property<bool> expanded = door->expanded;
    expanded.set(false);
    forget_popup();
    window->set_focus(*root);
  }
  void forget_popup() {
    // The member is emptied before the window is called, so a call that comes back here during the
    // closing finds no popup to close a second time.
    PopupHandle shown = popup;
    popup = {};
    window->close_popup(shown);  // harmless when that popup is gone
  }
};

// Arrow keys change the choice without opening the list. The step may leave the range, as Up at
// index 0 does; pick brings it back.
KeyResult key_pressed(ChoiceState& s, const KeyEvent& event) {
  int current = s.door->current_index.peek();
  switch (event.key) {
    case Key::Up:
    case Key::Left:
      s.pick(saturated_step(current, -1));
      return KeyResult::Consume;
    case Key::Down:
    case Key::Right:
      s.pick(saturated_step(current, 1));
      return KeyResult::Consume;
    case Key::Return:
    case Key::Space:
      s.open();
      return KeyResult::Consume;
    default:
      return KeyResult::Pass;
  }
}

ElementPtr make_label(const Property<ModelPtr<std::string>>& options,
                      const Property<int>& current) {
  auto label = make_text();
  label->id = "label";
  auto& text = label->text();
  text.text.bind([options, current] {
    // An index outside the list, such as -1 or any index into an empty list, shows as empty text
    // instead of reaching at().
    int index = current.get();
    if (index < 0 || index >= option_count(options)) return std::string();
    return options.get()->at(static_cast<std::size_t>(index));
  });
  text.font_size.set(kChoiceLabelSize);
  text.color.set(Color::argb(kChoiceLabel));
  text.vertical_alignment.set(VerticalAlignment::Center);
  text.overflow.set(Overflow::Elide);
  label->horizontal_stretch.set(1);
  return label;
}

// The 12-wide column at the right end, its chevron centred on the field's height.
ElementPtr make_chevron_column(const Icon& chevron) {
  auto column = make_group();
  column->width.set(kChevronSize);
  Element* around = column.get();
  chevron.root->x.set(0);
  // Half of the spare height goes above the chevron: a 32-high column puts it at (32 - 12) / 2 =
  // 10. A column lower than 12 gives 0, not a negative offset. The column is held by plain
  // pointer, since it owns the chevron.
  chevron.root->y.bind([around] {
    return std::optional(std::max(around->geometry().height - kChevronSize, 0.0f) / 2);
  });
  chevron.root->width.set(kChevronSize);
  chevron.root->height.set(kChevronSize);
  column->add(chevron.root);
  return column;
}

}  // namespace

Choice make_choice(Window& window, std::vector<std::string> options) {
  auto state = std::make_shared<ChoiceState>();
  ChoiceState* s = state.get();
  s->window = &window;
  s->pad = pad_focus(window);
  Choice made;
  made.options.set(std::make_shared<ListModel<std::string>>(std::move(options)));
  // These assignments share the properties between the door and the returned interface, so an
  // index set through either is what the label and an open list read.
  s->door->options = made.options;
  s->door->current_index = made.current_index;
  s->door->expanded = made.expanded;
  s->door->pick = [s](int index) { s->pick(index); };
  s->door->close = [s] { s->close(); };
  s->changed = made.changed;
  // A copy of the interface may outlive the widget; then these do nothing.
  std::weak_ptr<ChoiceState> owner = state;
  made.open.set([owner] {
    if (auto c = owner.lock()) c->open();
  });
  made.pick.set([owner](int index) {
    if (auto c = owner.lock()) c->pick(index);
  });
  made.close.set([owner] {
    if (auto c = owner.lock()) c->close();
  });

  made.root = make_focus_scope();
  Element& root = *made.root;
  root.id = "root";
  s->root = &root;
  s->door->field = &root;
  root.min_width.set(kChoiceMinWidth);
  root.min_height.set(kChoiceMinHeight);
  root.horizontal_stretch.set(0);
  root.vertical_stretch.set(0);
  auto& scope = root.focus_scope();
  scope.focus_on_click.set(false);  // the click itself moves the focus, then opens
  scope.on_key_pressed = [s](const KeyEvent& event) { return key_pressed(*s, event); };

  made.touch = make_pointer_area();
  made.touch->id = "touch";
  auto& touch = made.touch->pointer_area();
  touch.cursor.set(CursorShape::Pointer);
  touch.on_clicked = [s] {
    // The Click reason matters to the settings panel: its keep_in_view skips such moves, so
    // clicking a field does not scroll the section.
    s->window->set_focus(*s->root, FocusReason::Click);
    s->open();
  };

  made.box = make_rectangle();
  made.box->id = "box";
  s->box = made.box;
  auto& box = made.box->rectangle();
  box.border_radius.set(kChoiceRadius);
  box.border_width.set(1);
  box.background.bind([hovered = touch.hovered, pressed = touch.pressed] {
    // Pressed is tested before hovered, because a pointer that presses the field is normally over
    // it as well.
    return Brush{Color::argb(pressed.get()   ? kChoicePressed
                             : hovered.get() ? kChoiceHovered
                                             : kChoiceFill)};
  });
  box.border_color.bind([focused = scope.has_focus, accent = accent()] {
    return focused.get() ? accent.get() : Color::argb(kChoiceBorder);
  });

  made.label = make_label(made.options, made.current_index);
  Icon chevron = make_icon(kChevronPath);
  chevron.color.set(Brush{Color::argb(kChevronColor)});
  made.chevron = chevron.root;
  auto row = make_horizontal_box();
  row->box().padding.set({kChoicePaddingLeft, 0, kChoicePaddingRight, 0});
  row->box().spacing.set(kChoiceSpacing);
  row->box().alignment.set(Alignment::Stretch);
  row->add(made.label);
  row->add(make_chevron_column(chevron));
  made.box->add(row);

  Accessible& a = root.accessible();
  a.role.set(Role::ComboBox);
  a.value.bind([text = made.label->text().text] { return text.get(); });
  a.expandable.set(true);
  a.expanded.bind([expanded = made.expanded] { return expanded.get(); });
  a.actions = {Action::Expand};
  a.perform = [s](Action action, std::string_view) {
    if (action == Action::Expand) s->open();
  };

  root.add(made.box);
  root.add(made.touch);
  // From here the root keeps the state alive, and with it the plain pointer s that the handlers
  // above captured. Without this line the state would end with this function.
  root.keep_alive = state;
  return made;
}

}  // namespace qel_ui::widgets
