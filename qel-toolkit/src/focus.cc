// Keyboard focus: moves with their notifications, Tab order and key dispatch through the
// enclosing focus scopes.

#include <algorithm>

#include "window_input.h"

namespace qel_toolkit {
namespace {

void collect_tab_stops(const ElementPtr& element, const ElementPtr& from,
                       std::vector<ElementPtr>& stops) {
  if (!element->visible.peek()) return;
  if (std::holds_alternative<FocusScopeStyle>(element->style())) {
    auto& scope = element->focus_scope();
    if ((scope.enabled.peek() && scope.focus_on_tab.peek()) || element == from)
      stops.push_back(element);
  }
  for (const ElementPtr& child : graph::untracked([&] { return element->children(); })) {
    collect_tab_stops(child, from, stops);
  }
}

// The focus scopes from the focused one outwards, held, since handlers may change the tree.
std::vector<ElementPtr> enclosing_scopes(const ElementPtr& focused) {
  std::vector<ElementPtr> scopes;
  if (focused) scopes.push_back(focused);
  for (Element* up = focused ? focused->parent() : nullptr; up != nullptr; up = up->parent()) {
    if (!std::holds_alternative<FocusScopeStyle>(up->style())) continue;
    Element* parent = up->parent();
    if (parent == nullptr) continue;  // a popup's or the window's root is never a scope here
    for (const ElementPtr& child : graph::untracked([&] { return parent->children(); })) {
      if (child.get() == up) scopes.push_back(child);
    }
  }
  return scopes;
}

bool is_tab(const KeyEvent& event, bool& backwards) {
  if (event.key == Key::Backtab || (event.key == Key::Tab && event.modifiers.shift)) {
    backwards = true;
    return true;
  }
  backwards = false;
  return event.key == Key::Tab;
}

}  // namespace

std::vector<ElementPtr> Window::Input::tab_chain(const ElementPtr& from) const {
  std::vector<ElementPtr> stops;
  collect_tab_stops(popups.empty() ? window.root_ : popups.back().root, from, stops);
  return stops;
}

bool Window::Input::move_focus(const ElementPtr& scope, FocusReason reason) {
  if (scope == focus) return true;
  ElementPtr loser = focus;
  focus = scope;
  if (loser) {
    auto& style = loser->focus_scope();
    style.has_focus.set(false);
    if (style.on_focus_changed) style.on_focus_changed(false, reason);
  }
  // The loser's handler may have moved the focus on; then that move stands.
  if (!scope || focus != scope) return true;
  auto& style = scope->focus_scope();
  style.has_focus.set(true);
  if (style.on_focus_changed) style.on_focus_changed(true, reason);
  // Held: the listener may change the tree.
  if (focus == scope && focus_moved) {
    auto listener = focus_moved;
    listener(*scope, reason);
  }
  return true;
}

void Window::Input::drop_focus_if_gone() {
  if (focus && (!shown(*focus) || !focus->focus_scope().enabled.peek()))
    move_focus(nullptr, FocusReason::Removed);
}

bool Window::Input::key(const KeyEvent& event) {
  drop_focus_if_gone();
  // Handlers may move the focus or drop elements: hold what is walked.
  ElementPtr focused = focus;
  std::vector<ElementPtr> scopes = enclosing_scopes(focused);
  if (event.is_press()) {
    for (auto up = scopes.rbegin(); up != scopes.rend() && *up != focused; ++up) {
      auto& handler = (*up)->focus_scope().on_key_captured;
      if (handler && handler(event) == KeyResult::Consume) return true;
    }
    for (const ElementPtr& scope : scopes) {
      auto& handler = scope->focus_scope().on_key_pressed;
      if (handler && handler(event) == KeyResult::Consume) return true;
    }
    bool backwards = false;
    if (is_tab(event, backwards)) return window.focus_next(backwards);
    return false;
  }
  for (const ElementPtr& scope : scopes) {
    auto& handler = scope->focus_scope().on_key_released;
    if (handler && handler(event) == KeyResult::Consume) return true;
  }
  return false;
}

}  // namespace qel_toolkit
