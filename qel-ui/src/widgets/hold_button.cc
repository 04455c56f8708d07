// The push button that reports being held, by the pointer or by Return or Space with the focus.
#include "qel_ui/widgets/hold_button.h"

namespace qel_ui::widgets {

using namespace qel_toolkit;

namespace {

// The keys that hold the button, by the text they type: Return and Space.
bool holds(const KeyEvent& event) { return event.text == "\n" || event.text == " "; }

}  // namespace

HoldButton make_hold_button(std::string text) {
  HoldButton hold;
  hold.text.set(std::move(text));
  hold.button = make_button();
  hold.button.root->id = "button";
  hold.button.text.bind([text = hold.text] { return text.get(); });
  Property<bool> key_held(false);
  hold.held.bind(
      [pressed = hold.button.pressed, key_held] { return pressed.get() || key_held.get(); });

  hold.root = make_focus_scope();
  Element& root = *hold.root;
  root.id = "root";
  auto& scope = root.focus_scope();
  scope.focus_on_click.set(false);
  scope.focus_on_tab.set(false);
  // Presses are seen before the button, which still gets them; repeats set the flag again.
  scope.on_key_captured = [key_held](const KeyEvent& event) mutable {
    if (holds(event)) key_held.set(true);
    return KeyResult::Pass;
  };
  // Releases arrive after the button has passed them on.
  scope.on_key_released = [key_held](const KeyEvent& event) mutable {
    if (!key_held.peek() || !holds(event)) return KeyResult::Pass;
    key_held.set(false);
    return KeyResult::Consume;
  };
  // A keyboard hold never outlives the button's focus; told at the move itself, so a focus
  // that comes back before the next frame does not bring the hold back.
  auto& button_scope = hold.button.root->focus_scope();
  button_scope.on_focus_changed = [key_held, before = button_scope.on_focus_changed](
                                      bool focused, FocusReason reason) mutable {
    if (before) before(focused, reason);
    if (!focused) key_held.set(false);
  };

  auto layout = make_horizontal_box();
  layout->add(hold.button.root);
  root.add(layout);
  return hold;
}

}  // namespace qel_ui::widgets
