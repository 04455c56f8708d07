#pragma once

// What the host hands a window: pointer and key events in logical pixels, and the shared
// callback handle that element handlers and controls report through.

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
