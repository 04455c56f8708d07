// The list a Choice opens, made afresh for each opening and holding its Choice only weakly.
#include "choice_list.h"

#include <algorithm>

#include "qel_ui/widgets/choice.h"
#include "widget_parts.h"

namespace qel_ui::widgets {

using namespace qel_toolkit;

namespace {

using Door = std::weak_ptr<const ChoiceDoor>;

// The lock holds the door through both calls. The pick comes first, so the Choice has its new
// index and has run its changed callback before the popup goes and the focus returns to the field.
void pick_and_close(const Door& door, int index) {
  if (auto choice = door.lock()) {
    choice->pick(index);
    choice->close();
  }
}

ElementPtr make_row_label(const Row<std::string>& option) {
  auto label = make_text();
  auto& text = label->text();
  text.text.bind([data = option.data] { return data.get(); });
  text.font_size.set(kChoiceLabelSize);
  text.color.set(Color::argb(kChoiceLabel));
  text.vertical_alignment.set(VerticalAlignment::Center);
  label->x.set(kChoiceRowLabelInset);
  return label;
}

ElementPtr make_row(const Door& door, const Property<int>& current,
                    const Row<std::string>& option) {
  auto touch = make_pointer_area();
  touch->id = "item-touch";
  auto& area = touch->pointer_area();
  // The index is read at the click, not when the row is built, so a row whose position has changed
  // picks its present one.
  area.on_clicked = [door, index = option.index] { pick_and_close(door, index.peek()); };

  auto row = make_rectangle();
  row->id = "row";
  row->height.set(kChoiceRowHeight);
  auto is_current = [current, index = option.index] { return current.get() == index.get(); };
  auto& style = row->rectangle();
  style.border_radius.set(kChoiceRowRadius);
  style.background.bind([is_current, hovered = area.hovered, pressed = area.pressed] {
    // The pointer's tints take precedence over the mark of the current option. A row with none of
    // the three gets 0, which is fully transparent and lets the list panel show through.
    std::uint32_t tint = pressed.get()   ? kChoiceRowPressed
                         : hovered.get() ? kChoiceRowHovered
                         : is_current()  ? kChoiceRowCurrent
                                         : 0;
    return Brush{Color::argb(tint)};
  });
  Accessible& a = row->accessible();
  a.role.set(Role::ListItem);
  a.label.bind([data = option.data] { return data.get(); });
  a.selected.bind(is_current);
  a.actions = {Action::Default};
  a.perform = [door, index = option.index](Action action, std::string_view) {
    if (action == Action::Default) pick_and_close(door, index.peek());
  };

  auto label = make_row_label(option);
  Element* box = row.get();
  label->width.bind([box] {
    // The inset is taken off on both sides, and a row narrower than two insets gives the label
    // width 0.
    return std::optional(std::max(box->geometry().width - 2 * kChoiceRowLabelInset, 0.0f));
  });
  row->add(label);
  row->add(touch);
  return row;
}

// Up and Down pick at once, so Return has nothing left to confirm and only closes. Escape does the
// same and does not bring back the earlier choice. Left and Right pass through here, unlike on the
// closed field.
KeyResult key_pressed(const Door& door, const Property<int>& current, const KeyEvent& event) {
  bool up = event.key == Key::Up, down = event.key == Key::Down;
  bool closes = event.key == Key::Return || event.key == Key::Escape;
  if (!up && !down && !closes) return KeyResult::Pass;
  auto choice = door.lock();
  if (!choice) return KeyResult::Consume;
  if (closes) {
    choice->close();
  } else {
    choice->pick(saturated_step(current.peek(), up ? -1 : 1));
  }
  return KeyResult::Consume;
}

}  // namespace

// Up to six rows count towards the height: four options give four rows, ten give six and the rest
// are scrolled to. An empty list is just its two paddings high.
float choice_list_height(int options) {
  return float(std::clamp(options, 0, kChoiceRowsShown)) * kChoiceRowHeight +
         2 * kChoiceListPadding;
}

ChoiceList make_choice_list(const std::shared_ptr<const ChoiceDoor>& choice, const PadFocus& pad) {
  // The weak copy is what the handlers below capture. Capturing the shared pointer would let an
  // open list keep the door alive after its Choice.
  Door door = choice;
  Property<ModelPtr<std::string>> options = choice->options;
  Property<int> current = choice->current_index;
  ChoiceList list;

  list.root = make_group();
  list.root->id = "popup";
  // Follows the field's width while the list is open, and falls to 0 once the Choice is gone.
  list.root->width.bind([door] {
    auto c = door.lock();
    return std::optional(c ? c->field->geometry().width : 0.0f);
  });
  list.root->height.bind(
      [options] { return std::optional(choice_list_height(option_count(options))); });

  list.focus = make_focus_scope();
  list.focus->id = "popup-focus";
  auto& scope = list.focus->focus_scope();
  scope.on_key_pressed = [door, current](const KeyEvent& event) {
    return key_pressed(door, current, event);
  };
  // Losing the focus clears expanded but does not close the popup; that is left to the Choice. The
  // pad's flag is captured directly, not through the door, so it is cleared even when the Choice
  // no longer exists.
  scope.on_focus_changed = [door, open = pad.list_open](bool focused, FocusReason) mutable {
    if (auto c = door.lock()) {
      Property<bool> expanded = c->expanded;
      expanded.set(focused);
    }
    open.set(focused);
  };

  auto panel = make_rectangle();
  panel->id = "list-panel";
  auto& look = panel->rectangle();
  look.background.set(Color::argb(kChoiceListBackground));
  look.border_width.set(1);
  look.border_color.set(Color::argb(kChoiceListBorder));
  look.border_radius.set(kChoiceListRadius);

  auto rows = make_vertical_box();
  rows->box().padding.set(Padding::all(kChoiceListPadding));
  rows->box().spacing.set(0);
  rows->box().alignment.set(Alignment::Start);
  rows->add(make_repeater<std::string>(options, [door, current](const Row<std::string>& option) {
    return make_row(door, current, option);
  }));
  list.view = make_scroll_view(rows);
  // The current option stays in view, as the bottom one of six, until the user scrolls (a
  // wheel, drag or bar sets the offset, which ends the binding).
  list.view.offset_y.bind([current] {
    // With six rows shown, index 7 scrolls by 7 - 5 = 2 rows and index 3 by none. The subtraction
    // is done in 64 bits, so a very low index cannot overflow before max lifts it to 0.
    return kChoiceRowHeight *
           float(std::max<std::int64_t>(0, std::int64_t{current.get()} - (kChoiceRowsShown - 1)));
  });

  list.focus->add(panel);
  list.focus->add(list.view.root);
  list.root->add(list.focus);
  return list;
}

}  // namespace qel_ui::widgets
