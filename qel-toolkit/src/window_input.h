#pragma once

// A window's input state: what the pointer hovers and holds, the focus, the popups, and the
// flat list of the elements that take input, rebuilt only when what it was built from changed.

#include <vector>

#include "qel_toolkit/window.h"

namespace qel_toolkit {

// An element that takes input, in drawing order (later ones lie on top).
struct InputTarget {
  enum class Kind { Area, Scope, Flickable };
  ElementPtr element;
  Kind kind = Kind::Area;
  Point origin;     // the element's top-left corner in the window
  Rect reach;       // its box in the window, cut by the clips around it
  int parent = -1;  // the nearest enclosing target
};

struct Popup {
  PopupHandle handle;
  ElementPtr root, anchor;
  Point position;
  ElementPtr focus_before;
};

struct Window::Input {
  explicit Input(Window& window) : window(window) {}

  // The targets list, brought up to date with the layout.
  const std::vector<InputTarget>& current_targets();
  // The topmost area or flickable under the point, or -1.
  int hit(Point point) const;
  bool shown(const Element& element) const;
  ElementPtr pointer_to(Element& element) const;

  // pointer.cc
  bool pointer(const PointerEvent& event);
  bool press(const PointerEvent& event);
  bool move(const PointerEvent& event);
  bool release(const PointerEvent& event);
  bool scroll(const PointerEvent& event);
  bool close_popups_outside(Point point);
  void update_hover(Point point);
  void clear_hover();
  void cancel_grab();
  void end_drag();

  // focus.cc
  bool key(const KeyEvent& event);
  bool move_focus(const ElementPtr& scope, FocusReason reason);
  void drop_focus_if_gone();
  // The scopes Tab stops at, in element order, with `from` in its place among them even when
  // Tab does not stop there, so that a move goes on from where the focus is.
  std::vector<ElementPtr> tab_chain(const ElementPtr& from = nullptr) const;

  Window& window;
  graph::Node targets_node;
  std::vector<InputTarget> targets;

  std::vector<ElementPtr> hovered;
  CursorShape cursor = CursorShape::Default;
  ElementPtr grab;
  PointerButton grab_button = PointerButton::None;
  struct Drag {
    ElementPtr flickable;
    Point start;
    Point start_offset;
    bool panning = false;
  } drag;

  ElementPtr focus;
  std::function<void(Element&, FocusReason)> focus_moved;

  std::vector<Popup> popups;
  std::uint64_t next_popup = 1;
};

}  // namespace qel_toolkit
