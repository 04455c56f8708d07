#pragma once

// What the host hands a window: pointer and key events in logical pixels, and the shared
// callback handle that element handlers and controls report through.
//
// `PointerEvent` (pressed, released, moved, scrolled, exited; logical position, button, touch flag,
// wheel delta in logical pixels, positive y for "up"), `KeyEvent` (pressed, repeated, released; a
// named `Key`, the text it types, the modifiers; `KeyEvent::named` fills in "\n" for Return, " "
// for Space and so on), `KeyResult`, `CursorShape`, `FocusReason`, and `Callback<Args...>`, a
// handler slot whose copies share it.
//
// How input goes:
//
// Pointer: the topmost enabled pointer area under the pointer (drawn last, inside every clip around
// it) takes a press and holds it until that button's release, wherever the pointer goes; the
// release clicks only inside the area, and only for the left button (a touch press counts as one).
// Hover goes to that area and the areas enclosing it; the cursor is the hovered (or held) area's.
// Disabled and hidden areas let events through. The wheel goes to that area and outwards: an area's
// wheel handler may take it, a flickable takes it while it can still move that way. A press inside
// a flickable that moves 8 pixels along a direction that overflows pans it and cancels the area's
// press (a mouse press only while `mouse_drag`). Wheel and drag keep the offset within the content;
// an offset set by a program is used as given. A pointer event whose position or delta is not a
// finite number goes nowhere.
//
// Focus: a press on an area gives the focus to the nearest focus scope around it if that scope
// takes focus on a click; otherwise the focus stays. Tab and Backtab (or Shift+Tab) walk the
// enabled, shown scopes that take Tab focus in element order, wrapping, inside the topmost popup
// while one is open; from a focused scope that Tab does not stop at (focused by a program) they go
// on from its place. A focus move tells the loser before the gainer; a focused scope that leaves
// the window loses the focus at the next event or advance. Key presses go to the capture handlers
// of the enclosing scopes (outermost first), then to the focused scope and outwards while each
// passes; releases go inside out. An unconsumed Tab moves the focus.
//
// Popups: laid out at the anchor's corner plus the position, at their own width and height (or what
// they ask for). One asked for below its anchor with no room there opens above it, as far from it,
// where that fits; otherwise a popup is moved inside the window. The first focus scope inside takes
// the focus; a press outside the topmost popup closes it (and those under it that the press is also
// outside) and reaches nothing else; closing gives the focus back to the scope that had it, if it
// is still shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "qel_toolkit/types.h"

namespace qel_toolkit {

enum class PointerButton { None, Left, Right, Middle, Other };
enum class PointerEventKind { Pressed, Released, Moved, Scrolled, Exited };

// A pointer event. `position` is in the window's logical pixels when the host sends it and in
// the receiving area's own pixels when a handler gets it. `delta` (Scrolled only) is in
// logical pixels, positive y for a wheel turned away from the user (up).
struct PointerEvent {
  PointerEventKind kind = PointerEventKind::Moved;
  Point position;
  PointerButton button = PointerButton::None;
  bool touch = false;
  Point delta;
};

// Keys with a name; text keys come as Key::None with their text.
enum class Key {
  None,
  Tab,
  Backtab,
  Return,
  Escape,
  Space,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Backspace,
  Delete,
  Shift,
  Control,
  Alt,
  Meta,
};

struct Modifiers {
  bool shift = false, control = false, alt = false, meta = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class KeyEventKind { Pressed, Repeated, Released };

struct KeyEvent {
  KeyEventKind kind = KeyEventKind::Pressed;
  Key key = Key::None;
  // What the key types: "\n" for Return, " " for Space, "\t" for Tab, "\x1b" for Escape,
  // the character for a text key, empty for the other named keys.
  std::string text;
  Modifiers modifiers;

  bool is_press() const { return kind != KeyEventKind::Released; }
  // A named key with the text it types.
  static KeyEvent named(Key key, KeyEventKind kind = KeyEventKind::Pressed, Modifiers mods = {});
  static KeyEvent typed(std::string text, KeyEventKind kind = KeyEventKind::Pressed,
                        Modifiers mods = {});
};

// A handler's answer to a key: taken, or passed to the enclosing focus scope.
enum class KeyResult { Pass, Consume };

enum class CursorShape { Default, Pointer, Text, Grab, Grabbing, NotAllowed };

// Why the focus moved, for focus-change handlers.
enum class FocusReason { Programmatic, Tab, Backtab, Click, PopupOpened, PopupClosed, Removed };

// A callback slot: copies share the handler, so a control's copy reports to whoever set it.
template <class... Args>
class Callback {
 public:
  void set(std::function<void(Args...)> handler) { *handler_ = std::move(handler); }
  void operator()(Args... args) const {
    if (*handler_) (*handler_)(std::forward<Args>(args)...);
  }
  explicit operator bool() const { return static_cast<bool>(*handler_); }

 private:
  std::shared_ptr<std::function<void(Args...)>> handler_ =
      std::make_shared<std::function<void(Args...)>>();
};

}  // namespace qel_toolkit
