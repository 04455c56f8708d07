// The input targets list and popups of a window, and its input door.

#include "window_input.h"

#include <algorithm>

namespace qel_toolkit {
namespace {

// Boxes that do not overlap give a zero size, not a negative one: spans 0 to 10 and 20 to 30 have
// left 20 and right 10, so the width is max(-10, 0) = 0, and contains() then finds no point
// inside.
Rect intersect(Rect a, Rect b) {
  float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  float right = std::min(a.x + a.width, b.x + b.width);
  float bottom = std::min(a.y + a.height, b.y + b.height);
  return {left, top, std::max(right - left, 0.0f), std::max(bottom - top, 0.0f)};
}

// The left and top edges belong to the box, the right and bottom ones do not, so two boxes side by
// side never both claim a point on their shared edge.
bool contains(Rect box, Point point) {
  return point.x >= box.x && point.y >= box.y && point.x < box.x + box.width &&
         point.y < box.y + box.height;
}

std::optional<InputTarget::Kind> target_kind(const Element& element) {
  const auto& style = element.style();
  if (std::holds_alternative<PointerAreaStyle>(style)) return InputTarget::Kind::Area;
  if (std::holds_alternative<FocusScopeStyle>(style)) return InputTarget::Kind::Scope;
  if (std::holds_alternative<FlickableStyle>(style)) return InputTarget::Kind::Flickable;
  return std::nullopt;
}

bool clips_children(Element& element) {
  if (std::holds_alternative<FlickableStyle>(element.style())) return true;
  auto* rectangle = std::get_if<RectangleStyle>(&element.style());
  return rectangle && rectangle->clip.get();
}

// Walks the tree in drawing order; what it reads makes the list's node dirty when it changes.
void collect_targets(const ElementPtr& element, Point offset, Rect clip, int parent,
                     std::vector<InputTarget>& targets) {
  if (!element->visible.get()) return;
  Rect box = element->geometry();
  box.x += offset.x;
  box.y += offset.y;
  if (auto kind = target_kind(*element)) {
    // The reach is cut by the clips around the element; its own clip is applied further down, for
    // its children only. A target is pushed before its descendants, so a parent index is always
    // lower than the index of the target holding it.
    targets.push_back({element, *kind, {box.x, box.y}, intersect(box, clip), parent});
    // `parent` and `clip` are the call's own copies, so a change here holds for this element's
    // subtree and not for its siblings.
    parent = static_cast<int>(targets.size()) - 1;
  }
  if (clips_children(*element)) clip = intersect(clip, box);
  for (const ElementPtr& child : element->children()) {
    collect_targets(child, {box.x, box.y}, clip, parent, targets);
  }
}

}  // namespace

const std::vector<InputTarget>& Window::Input::current_targets() {
  // Layout comes first because it may change the geometry the list was built from, and the dirty
  // check has to see that.
  window.lay_out_tree();
  if (!targets_node.dirty()) return targets;
  targets_node.evaluate([&] {
    targets.clear();
    constexpr float kFar = 1e9f;
    Rect everywhere{-kFar, -kFar, 2 * kFar, 2 * kFar};
    collect_targets(window.root_, {}, everywhere, -1, targets);
    // Popups follow the window's tree in the order they were opened, so hit(), walking from the
    // back, meets the newest first. They start from the unbounded clip, not from the clips around
    // their anchor.
    for (const Popup& popup : popups) collect_targets(popup.root, {}, everywhere, -1, targets);
  });
  return targets;
}

// Searches the list as last built and does not refresh it, so the index is good only until
// current_targets() rebuilds the list.
int Window::Input::hit(Point point) const {
  for (int i = static_cast<int>(targets.size()) - 1; i >= 0; --i) {
    const InputTarget& target = targets[static_cast<std::size_t>(i)];
    if (target.kind == InputTarget::Kind::Scope || !contains(target.reach, point)) continue;
    // A disabled area lets the point fall through to what lies beneath it. The flag is read at the
    // time of the hit, not kept in the list.
    if (target.kind == InputTarget::Kind::Area && !target.element->pointer_area().enabled.peek())
      continue;
    return i;
  }
  return -1;
}

// Climbs to the top of the element's tree and asks whether that is the window's root or an open
// popup's. `visible` plays no part: a hidden element that is still attached counts as shown.
bool Window::Input::shown(const Element& element) const {
  const Element* top = &element;
  while (top->parent() != nullptr) top = top->parent();
  if (top == window.root_.get()) return true;
  return std::any_of(popups.begin(), popups.end(),
                     [&](const Popup& popup) { return popup.root.get() == top; });
}

// The owning pointer of an element shown in the window (its parent holds it).
ElementPtr Window::Input::pointer_to(Element& element) const {
  if (!shown(element)) return nullptr;
  if (Element* parent = element.parent()) {
    for (const ElementPtr& child : parent->children()) {
      if (child.get() == &element) return child;
    }
    return nullptr;
  }
  if (&element == window.root_.get()) return window.root_;
  for (const Popup& popup : popups) {
    if (popup.root.get() == &element) return popup.root;
  }
  return nullptr;
}

bool Window::dispatch(const PointerEvent& event) { return input_->pointer(event); }
bool Window::dispatch(const KeyEvent& event) { return input_->key(event); }
CursorShape Window::cursor() const { return input_->cursor; }
void Window::cancel_pointer() {
  input_->cancel_grab();
  input_->end_drag();
}

Element* Window::focused() const { return input_->focus.get(); }

bool Window::set_focus(Element& scope, FocusReason reason) {
  ElementPtr owned = input_->pointer_to(scope);
  if (!owned || !std::holds_alternative<FocusScopeStyle>(owned->style())) return false;
  if (!owned->focus_scope().enabled.peek()) return false;
  return input_->move_focus(owned, reason);
}

void Window::clear_focus(FocusReason reason) { input_->move_focus(nullptr, reason); }

void Window::on_focus_moved(std::function<void(Element&, FocusReason)> listener) {
  input_->focus_moved = std::move(listener);
}

bool Window::focus_next(bool backwards) {
  // A focused scope that Tab does not stop at (one given the focus by a program) still has
  // its place: the move goes to the stop after it, not back to the first.
  const ElementPtr& from = input_->focus;
  std::vector<ElementPtr> chain = input_->tab_chain(from);
  auto at = std::find(chain.begin(), chain.end(), from);
  bool from_is_stop = from && from->focus_scope().focus_on_tab.peek();
  // A focused scope that is not a Tab stop sits in the chain only to mark its place, so it is not
  // counted as somewhere to go: alone in the chain it gives 1 - 1 = 0 and the focus stays put.
  if (chain.size() - (at != chain.end() && !from_is_stop ? 1 : 0) == 0) return false;
  std::size_t next = 0;
  if (at == chain.end()) {
    next = backwards ? chain.size() - 1 : 0;
  } else {
    std::size_t index = static_cast<std::size_t>(at - chain.begin());
    // Adding the size before taking 1 away keeps the unsigned index from wrapping below zero:
    // backwards from index 0 of 3 gives (0 + 3 - 1) % 3 = 2.
    next = backwards ? (index + chain.size() - 1) % chain.size() : (index + 1) % chain.size();
  }
  return input_->move_focus(chain[next], backwards ? FocusReason::Backtab : FocusReason::Tab);
}

namespace {

// The first enabled, shown focus scope of a tree, in element order.
ElementPtr first_scope(const ElementPtr& element) {
  if (!element->visible.peek()) return nullptr;
  if (std::holds_alternative<FocusScopeStyle>(element->style()) &&
      element->focus_scope().enabled.peek())
    return element;
  for (const ElementPtr& child : graph::untracked([&] { return element->children(); })) {
    if (ElementPtr found = first_scope(child)) return found;
  }
  return nullptr;
}

}  // namespace

// A null popup, one that has a parent, the window's root and one already open are refused with an
// empty handle. Real ids count up from 1, so 0 never names a popup.
PopupHandle Window::show_popup(ElementPtr popup, ElementPtr anchor, Point position) {
  if (!popup || popup->parent() != nullptr || popup == root_) return {};
  for (const Popup& shown : input_->popups) {
    if (shown.root == popup) return {};
  }
  PopupHandle handle{input_->next_popup++};
  // The current focus is stored before the popup's first scope takes it below; close_popup() needs
  // it to give the focus back.
  input_->popups.push_back({handle, popup, std::move(anchor), position, input_->focus});
  popup_layout_node_.set_dirty();
  input_->targets_node.set_dirty();
  request_redraw();
  if (ElementPtr scope = first_scope(popup)) input_->move_focus(scope, FocusReason::PopupOpened);
  return handle;
}

bool Window::popup_open(PopupHandle handle) const {
  return handle.id != 0 && std::any_of(input_->popups.begin(), input_->popups.end(),
                                       [&](const Popup& popup) { return popup.handle == handle; });
}

std::vector<ElementPtr> Window::popups() const {
  std::vector<ElementPtr> roots;
  for (const Popup& popup : input_->popups) roots.push_back(popup.root);
  return roots;
}

void Window::close_popup(PopupHandle handle) {
  auto& popups = input_->popups;
  auto found = std::find_if(popups.begin(), popups.end(),
                            [&](const Popup& popup) { return popup.handle == handle; });
  if (handle.id == 0 || found == popups.end()) return;
  // Moving the entry out keeps the popup's tree alive while the grab, the drag, the hover and the
  // focus inside it are let go. Erasing it first means shown() no longer counts its elements.
  Popup closing = std::move(*found);
  popups.erase(found);
  popup_layout_node_.set_dirty();
  input_->targets_node.set_dirty();
  request_redraw();
  auto inside = [&](const ElementPtr& element) {
    if (!element) return false;
    const Element* top = element.get();
    while (top->parent() != nullptr) top = top->parent();
    return top == closing.root.get();
  };
  if (inside(input_->grab)) input_->cancel_grab();
  if (inside(input_->drag.flickable)) input_->end_drag();
  std::erase_if(input_->hovered, [&](const ElementPtr& area) {
    if (!inside(area)) return false;
    area->pointer_area().hovered.set(false);
    return true;
  });
  if (!inside(input_->focus)) return;
  ElementPtr back = closing.focus_before;
  // The earlier scope may have gone or been disabled meanwhile. If popup B was opened from a scope
  // in popup A and A closes first, closing B finds that scope no longer shown and clears the
  // focus.
  if (back && input_->shown(*back) && back->focus_scope().enabled.peek()) {
    input_->move_focus(back, FocusReason::PopupClosed);
  } else {
    input_->move_focus(nullptr, FocusReason::PopupClosed);
  }
}

}  // namespace qel_toolkit
