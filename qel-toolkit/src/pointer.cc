// Pointer dispatch: hover, the held press and its click, wheel turns, flickable panning, and
// the press outside a popup that closes it.

#include <algorithm>
#include <cmath>

#include "window_input.h"

namespace qel_toolkit {
namespace {

// A press moves this far before a flickable under it starts panning.
constexpr float kPanThreshold = 8;

// Left and top edges are inside, right and bottom outside, so a point on an edge two neighbours
// share lands in one of them: with x 10 and width 20, 10 is in and 30 is out.
bool contains(Rect box, Point point) {
  return point.x >= box.x && point.y >= box.y && point.x < box.x + box.width &&
         point.y < box.y + box.height;
}

PointerEvent local(PointerEvent event, Point origin) {
  event.position.x -= origin.x;
  event.position.y -= origin.y;
  return event;
}

// How far a flickable's offset may go on each axis.
Point offset_limit(Element& flickable) {
  Size content = flickable.flickable().content_size.peek();
  Rect viewport = flickable.solved_geometry().peek();
  // Content 300 high in a viewport 200 high may scroll 100. Smaller content gives 0, not a
  // negative limit, which std::clamp in scroll_to could not take as its upper bound.
  return {std::max(content.width - viewport.width, 0.0f),
          std::max(content.height - viewport.height, 0.0f)};
}

// Sets a flickable's offset within its limits; true when it moved.
bool scroll_to(Element& flickable, Point offset) {
  Point limit = offset_limit(flickable);
  auto& style = flickable.flickable();
  float x = std::clamp(offset.x, 0.0f, limit.x), y = std::clamp(offset.y, 0.0f, limit.y);
  // Compared before the sets, which would make both sides equal. An offset of 120 against a limit
  // of 100 is stored as 100, and counts as no move if it was 100 already.
  bool moved = x != style.offset_x.peek() || y != style.offset_y.peek();
  style.offset_x.set(x);
  style.offset_y.set(y);
  return moved;
}

}  // namespace

bool Window::Input::pointer(const PointerEvent& event) {
  // A position or delta that is not a number would reach offsets and values; it goes nowhere.
  for (float v : {event.position.x, event.position.y, event.delta.x, event.delta.y}) {
    if (!std::isfinite(v)) return false;
  }
  current_targets();
  switch (event.kind) {
    case PointerEventKind::Pressed:
      return press(event);
    case PointerEventKind::Moved:
      return move(event);
    case PointerEventKind::Released:
      return release(event);
    case PointerEventKind::Scrolled:
      return scroll(event);
    case PointerEventKind::Exited:
      // Only the hover goes: `grab` and `drag` stay, so a held press lasts until its release or
      // cancellation.
      clear_hover();
      return false;
  }
  return false;
}

void Window::Input::update_hover(Point point) {
  std::vector<ElementPtr> now;
  // Climbing the parents hovers nested areas together, innermost first. A disabled area is left
  // out without stopping the climb.
  for (int i = hit(point); i >= 0; i = targets[static_cast<std::size_t>(i)].parent) {
    const InputTarget& target = targets[static_cast<std::size_t>(i)];
    if (target.kind == InputTarget::Kind::Area && target.element->pointer_area().enabled.peek())
      now.push_back(target.element);
  }
  for (const ElementPtr& area : hovered) {
    if (std::find(now.begin(), now.end(), area) == now.end())
      area->pointer_area().hovered.set(false);
  }
  for (const ElementPtr& area : now) area->pointer_area().hovered.set(true);
  hovered = std::move(now);
  cursor = CursorShape::Default;
  if (grab) {
    cursor = grab->pointer_area().cursor.peek();
  } else if (!hovered.empty()) {
    cursor = hovered.front()->pointer_area().cursor.peek();
  }
}

void Window::Input::clear_hover() {
  for (const ElementPtr& area : hovered) area->pointer_area().hovered.set(false);
  hovered.clear();
  cursor = grab ? grab->pointer_area().cursor.peek() : CursorShape::Default;
}

bool Window::Input::close_popups_outside(Point point) {
  bool closed = false;
  while (!popups.empty()) {
    const Popup& top = popups.back();
    // A press inside a lower popup closes just those stacked after it. The loop relies on
    // close_popup taking the entry off `popups`, so `top` must not be used after that call.
    if (contains(top.root->solved_geometry().peek(), point)) break;
    window.close_popup(top.handle);
    closed = true;
  }
  if (closed) current_targets();
  return closed;
}

bool Window::Input::press(const PointerEvent& event) {
  // The press that closes a popup is used up by it: nothing under the pointer is grabbed, focused
  // or dragged.
  if (close_popups_outside(event.position)) {
    update_hover(event.position);
    return true;
  }
  update_hover(event.position);
  if (grab) return true;  // a second button while one is held belongs to the same press
  int found = hit(event.position);
  if (found < 0) return false;
  ElementPtr area, scope, flickable;
  Point origin;
  // One climb picks the innermost candidate of each kind. An area counts only if no scope was met
  // before it, so a press on a scope's bare background does not reach an area around that scope.
  for (int i = found; i >= 0; i = targets[static_cast<std::size_t>(i)].parent) {
    const InputTarget& target = targets[static_cast<std::size_t>(i)];
    if (target.kind == InputTarget::Kind::Area && !area && !scope &&
        target.element->pointer_area().enabled.peek()) {
      area = target.element;
      origin = target.origin;
    } else if (target.kind == InputTarget::Kind::Scope && !scope) {
      scope = target.element;
    } else if (target.kind == InputTarget::Kind::Flickable && !flickable &&
               target.element->flickable().interactive.peek() &&
               (event.touch || target.element->flickable().mouse_drag.peek())) {
      flickable = target.element;
    }
  }
  if (flickable) {
    auto& style = flickable->flickable();
    // Only a candidate for panning so far: the same press may also grab an area, and move()
    // settles which keeps it.
    drag = {flickable, event.position, {style.offset_x.peek(), style.offset_y.peek()}, false};
  }
  if (scope && area && scope->focus_scope().focus_on_click.peek() &&
      scope->focus_scope().enabled.peek()) {
    move_focus(scope, FocusReason::Click);
  }
  if (!area) return static_cast<bool>(flickable);
  grab = area;
  grab_button = event.button;
  auto& style = area->pointer_area();
  PointerEvent inside = local(event, origin);
  style.pressed_at.set(inside.position);
  style.pressed.set(true);
  cursor = style.cursor.peek();
  if (style.on_pressed) style.on_pressed(inside);
  return true;
}

bool Window::Input::move(const PointerEvent& event) {
  update_hover(event.position);
  bool taken = false;
  if (drag.flickable) {
    float dx = event.position.x - drag.start.x, dy = event.position.y - drag.start.y;
    Point limit = offset_limit(*drag.flickable);
    // Distance counts only on an axis with room to scroll: at limits 0 across and 100 down, a move
    // of 30 across and 5 down does not pan, while 8 down does.
    bool can_pan = (limit.x > 0 && std::fabs(dx) >= kPanThreshold) ||
                   (limit.y > 0 && std::fabs(dy) >= kPanThreshold);
    if (!drag.panning && can_pan) {
      drag.panning = true;
      // Panning takes the press from the area, which hears on_cancelled and gets no click on
      // release.
      cancel_grab();
    }
    if (drag.panning) {
      // Worked out from where the press began, so clamped steps do not add up: from offset 20, a
      // pointer 8 higher gives 28, and back at its start gives 20 again.
      scroll_to(*drag.flickable, {drag.start_offset.x - dx, drag.start_offset.y - dy});
      taken = true;
    }
  }
  if (!grab) return taken;
  ElementPtr held = grab;
  auto& style = held->pointer_area();
  if (style.on_moved) {
    Point origin;
    for (const InputTarget& target : targets) {
      if (target.element == held) origin = target.origin;
    }
    style.on_moved(local(event, origin));
  }
  return true;
}

bool Window::Input::release(const PointerEvent& event) {
  // Read first, since end_drag resets it. After a pan the grab is gone, and this is what reports
  // the release as taken.
  bool panned = drag.panning;
  if (event.button == grab_button || !grab) end_drag();
  if (!grab || event.button != grab_button) return panned;
  ElementPtr held = grab;
  // Cleared before update_hover runs below, which would otherwise go on showing the held area's
  // cursor.
  grab = nullptr;
  grab_button = PointerButton::None;
  bool inside = false;
  Point origin;
  for (const InputTarget& target : targets) {
    if (target.element != held) continue;
    origin = target.origin;
    // An element no longer in `targets` leaves `inside` false, so it gets on_released but no
    // click.
    inside = contains(target.reach, event.position);
  }
  auto& style = held->pointer_area();
  style.pressed.set(false);
  if (style.on_released) style.on_released(local(event, origin));
  bool primary = event.button == PointerButton::Left || event.touch;
  if (inside && primary && style.on_clicked) style.on_clicked();
  update_hover(event.position);
  return true;
}

bool Window::Input::scroll(const PointerEvent& event) {
  update_hover(event.position);
  // Copied out of `targets` first, so a handler that causes it to be rebuilt cannot upset the
  // walk.
  std::vector<std::pair<ElementPtr, Point>> chain;
  for (int i = hit(event.position); i >= 0; i = targets[static_cast<std::size_t>(i)].parent) {
    const InputTarget& target = targets[static_cast<std::size_t>(i)];
    chain.emplace_back(target.element, target.origin);
  }
  for (const auto& [element, origin] : chain) {
    if (auto* area = std::get_if<PointerAreaStyle>(&element->style())) {
      if (area->enabled.peek() && area->on_scrolled && area->on_scrolled(local(event, origin)))
        return true;
    } else if (std::holds_alternative<FlickableStyle>(element->style())) {
      auto& style = element->flickable();
      Point to{style.offset_x.peek() - event.delta.x, style.offset_y.peek() - event.delta.y};
      // A flickable at its limit lets the turn pass outwards; one with 10 left takes a turn of 20
      // whole and moves 10.
      if (scroll_to(*element, to)) return true;
    }
  }
  return false;
}

// Leaves `drag` alone, so that move() can cancel the grab and go on panning.
void Window::Input::cancel_grab() {
  if (!grab) return;
  ElementPtr held = grab;
  grab = nullptr;
  grab_button = PointerButton::None;
  auto& style = held->pointer_area();
  style.pressed.set(false);
  if (style.on_cancelled) style.on_cancelled();
}

void Window::Input::end_drag() { drag = {}; }

}  // namespace qel_toolkit
