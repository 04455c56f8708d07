// The standard slider: a track with the part below the value in the accent, and a round thumb.

#include <algorithm>
#include <cmath>

#include "control_parts.h"

namespace qel_toolkit {
namespace {

// One shared state carries the slider's properties, and key, pointer and accessibility input all
// end in its set_from_user. The look is bound to the same properties, so a stored value moves the
// thumb without a call from the handlers. Changes are reported as they happen, and released
// follows when the left button or a step key comes up. Handlers hold the state by plain pointer,
// and the root owns it.
constexpr float kThumb = 16, kTrack = 4, kHeight = 20, kPreferredWidth = 160;
constexpr double kNoChange = 1e-6;

// The slider's behaviour, shared by its key, pointer and accessibility handlers.
struct SliderState {
  Slider control;
  Element* root = nullptr;
  float press_x = 0;
  float press_value = 0;

  float low() const { return control.minimum.peek(); }
  // A maximum below the minimum collapses the range onto the minimum: 10 and 5 give 10 to 10.
  // std::clamp needs its bounds in this order.
  float high() const { return std::max(control.maximum.peek(), low()); }
  // The centre of the thumb stays half a thumb from both ends, so a width of 160 leaves 144 to
  // move along. The floor of 1 keeps the divisions by it valid before there is a layout.
  float track_length() const { return std::max(root->geometry().width - kThumb, 1.0f); }

  // A value from the user: clamped, dropped when it would not move, else stored and reported.
  void set_from_user(double wanted) {
    // NaN compares false with both bounds, so the clamp would let it through to be stored.
    if (std::isnan(wanted)) return;
    float next = static_cast<float>(std::clamp(wanted, double(low()), double(high())));
    // Compared with the raw stored value: a key press at the maximum reports nothing, while a
    // value set outside the bounds is still brought back in.
    if (std::fabs(double(next) - double(control.value.peek())) < kNoChange) return;
    control.value.set(next);
    control.changed(next);
  }
  // The inverse of thumb_centre. At width 160 and range 0 to 100, x = 80 gives (80 - 8) / 144 =
  // 0.5, so 50. Positions beyond the ends give values outside the range, which set_from_user
  // clamps.
  float value_at(float x) const {
    return low() + (x - kThumb / 2) / track_length() * (high() - low());
  }
  float thumb_centre() const {
    float range = high() - low();
    // The stored value may lie outside the bounds, so it is clamped for display without being
    // changed. An empty range puts the thumb at the left.
    float share = range > 0 ? (std::clamp(control.value.peek(), low(), high()) - low()) / range : 0;
    return kThumb / 2 + share * track_length();
  }
  bool steps() const { return control.step.peek() > 0 && control.enabled.peek(); }
};

bool is_step_key(Key key) {
  return key == Key::Left || key == Key::Right || key == Key::Home || key == Key::End;
}

KeyResult key_pressed(SliderState& s, const KeyEvent& event) {
  if (!is_step_key(event.key) || !s.steps()) return KeyResult::Pass;
  double value = s.control.value.peek(), step = s.control.step.peek();
  switch (event.key) {
    case Key::Right:
      s.set_from_user(value + step);
      break;
    case Key::Left:
      s.set_from_user(value - step);
      break;
    case Key::Home:
      s.set_from_user(s.low());
      break;
    // End, the one step key left after the filter above.
    default:
      s.set_from_user(s.high());
      break;
  }
  // Consumed even when the value is already at its bound, so the key does not act elsewhere.
  return KeyResult::Consume;
}

void add_look(SliderState& s, Element& root) {
  Palette& p = Palette::current();
  auto value = s.control.value, minimum = s.control.minimum, maximum = s.control.maximum;
  Element* box = &root;
  // The thumb's centre, readable in bindings.
  auto centre = [=] {
    // The same sum as thumb_centre, but read with get so that the bindings follow value, bounds
    // and width. A change to one formula has to be made in both, or presses would miss the drawn
    // thumb.
    float low = minimum.get(), high = std::max(maximum.get(), low);
    float length = std::max(box->geometry().width - kThumb, 1.0f);
    float share = high > low ? (std::clamp(value.get(), low, high) - low) / (high - low) : 0;
    return kThumb / 2 + share * length;
  };
  auto track = make_rectangle();
  track->x.set(kThumb / 2);
  track->y.set((kHeight - kTrack) / 2);
  track->height.set(kTrack);
  track->width.bind(
      [box] { return std::optional(std::max(box->geometry().width - kThumb, 0.0f)); });
  track->rectangle().border_radius.set(kTrack / 2);
  track->rectangle().background.bind(
      [muted = p.muted] { return Brush{muted.get().with_alpha(0.35f)}; });
  auto filled = make_rectangle();
  filled->height.set(kTrack);
  // The filled part is a child of the track, which starts half a thumb in, so that much comes off
  // the centre.
  filled->width.bind([centre] { return std::optional(centre() - kThumb / 2); });
  filled->rectangle().border_radius.set(kTrack / 2);
  filled->rectangle().background.bind([accent = p.accent] { return Brush{accent.get()}; });
  track->add(filled);
  auto thumb = make_rectangle();
  thumb->y.set((kHeight - kThumb) / 2);
  thumb->width.set(kThumb);
  thumb->height.set(kThumb);
  thumb->x.bind([centre] { return std::optional(centre() - kThumb / 2); });
  thumb->rectangle().border_radius.set(kThumb / 2);
  thumb->rectangle().background.bind([accent = p.accent] { return Brush{accent.get()}; });
  thumb->rectangle().border_width.set(3);
  thumb->rectangle().border_color.bind([bg = p.background] { return bg.get(); });
  thumb->add(make_focus_frame(*thumb, s.control.has_focus, 2, kThumb / 2));
  root.add(track);
  root.add(thumb);
}

void add_pointer(const std::shared_ptr<SliderState>& state, Element& root) {
  auto area = make_pointer_area();
  auto& pointer = area->pointer_area();
  auto enabled = state->control.enabled;
  pointer.enabled.bind([enabled] { return enabled.get(); });
  SliderState* s = state.get();
  pointer.on_pressed = [s](const PointerEvent& event) {
    if (event.button != PointerButton::Left) return;
    // A press on the thumb keeps the value, so taking hold of it off centre makes no jump. With
    // the centre at 80, presses from 72 to 88 count as on it.
    if (std::fabs(event.position.x - s->thumb_centre()) > kThumb / 2)
      s->set_from_user(s->value_at(event.position.x));
    s->press_x = event.position.x;
    // Read after the jump, so a drag goes on from the new value.
    s->press_value = s->control.value.peek();
  };
  pointer.on_moved = [s, pressed = pointer.pressed](const PointerEvent& event) {
    if (!pressed.peek()) return;
    // Measured from the press, not from the last event: a pointer that overshoots the end and
    // returns meets the thumb where it left it. At width 160 and range 0 to 100, 36 pixels are a
    // quarter, or 25.
    float moved = (event.position.x - s->press_x) / s->track_length();
    s->set_from_user(double(s->press_value) + double(moved) * (s->high() - s->low()));
  };
  pointer.on_released = [s](const PointerEvent& event) {
    if (event.button == PointerButton::Left) s->control.released(s->control.value.peek());
  };
  root.add(area);
}

void add_accessibility(const std::shared_ptr<SliderState>& state, Element& root) {
  Slider& c = state->control;
  Accessible& a = root.accessible();
  a.role.set(Role::Slider);
  a.label.bind([label = c.label] { return label.get(); });
  a.value.bind([v = c.value] { return decimal(v.get()); });
  a.value_minimum.bind([v = c.minimum] { return decimal(v.get()); });
  a.value_maximum.bind([v = c.maximum] { return decimal(v.get()); });
  a.value_step.bind([step = c.step, low = c.minimum, high = c.maximum] {
    // The smaller of the step and a hundredth of the range: step 5 over 0 to 100 gives 1.
    return decimal(std::min(double(step.get()), (double(high.get()) - low.get()) / 100));
  });
  a.enabled.bind([enabled = c.enabled] { return enabled.get(); });
  a.actions = {Action::Increment, Action::Decrement, Action::SetValue};
  SliderState* s = state.get();
  a.perform = [s](Action action, std::string_view text) {
    double value = s->control.value.peek(), step = s->control.step.peek();
    if (action == Action::Increment) s->set_from_user(value + step);
    if (action == Action::Decrement) s->set_from_user(value - step);
    if (action == Action::SetValue) {
      if (auto number = read_number(text)) s->set_from_user(*number);
    }
  };
}

}  // namespace

Slider make_slider() {
  auto state = std::make_shared<SliderState>();
  Slider& control = state->control;
  control.root = make_control_root(control.enabled, control.has_focus);
  Element& root = *control.root;
  state->root = &root;
  auto& scope = root.focus_scope();
  root.min_width.set(0);
  root.preferred_width.set(kPreferredWidth);
  root.min_height.set(kHeight);
  root.preferred_height.set(kHeight);
  root.vertical_stretch.set(0);
  add_look(*state, root);
  add_pointer(state, root);
  add_accessibility(state, root);
  SliderState* s = state.get();
  scope.on_key_pressed = [s](const KeyEvent& event) { return key_pressed(*s, event); };
  scope.on_key_released = [s](const KeyEvent& event) {
    // The same test as for the press. A step key coming up reports released even if the press
    // changed nothing.
    if (!is_step_key(event.key) || !s->steps()) return KeyResult::Pass;
    s->control.released(s->control.value.peek());
    return KeyResult::Consume;
  };
  Slider made = control;
  made.root = control.root;
  // The root keeps the behaviour alive; the state holds the root only by a plain pointer.
  control.root = nullptr;
  // Without this the state would go at return and leave the handlers' plain pointers dangling.
  root.keep_alive = state;
  return made;
}

}  // namespace qel_toolkit
