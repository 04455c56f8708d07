#pragma once

// A window driven by scripted input, for the tests of input, focus, popups and controls, here
// and in the components built on the toolkit.
//
// `InputTest`, a GoogleTest fixture with a window driven by scripted pointer and key events, and
// `placed`.

#include <gtest/gtest.h>

#include "qel_toolkit/window.h"

namespace qel_toolkit {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    now = Clock::current().peek() + 1000;
    window.resize(400, 300, 1);
  }
  bool update(std::int64_t step = 16) {
    now += step;
    auto drawn = window.update(now);
    EXPECT_TRUE(drawn) << drawn.error().message;
    return drawn.value_or(false);
  }
  bool pointer(PointerEventKind kind, float x, float y, bool touch = false,
               PointerButton button = PointerButton::Left) {
    return window.dispatch(PointerEvent{kind, {x, y}, button, touch, {}});
  }
  bool press(float x, float y, bool touch = false) {
    return pointer(PointerEventKind::Pressed, x, y, touch);
  }
  bool release(float x, float y) { return pointer(PointerEventKind::Released, x, y); }
  bool move(float x, float y) { return pointer(PointerEventKind::Moved, x, y); }
  bool click(float x, float y) {
    bool taken = press(x, y);
    release(x, y);
    return taken;
  }
  bool wheel(float x, float y, float dy) {
    return window.dispatch(
        PointerEvent{PointerEventKind::Scrolled, {x, y}, PointerButton::None, false, {0, dy}});
  }
  bool key(Key named, KeyEventKind kind = KeyEventKind::Pressed, Modifiers mods = {}) {
    return window.dispatch(KeyEvent::named(named, kind, mods));
  }
  // A press and its release.
  bool tap(Key named) {
    bool taken = key(named);
    key(named, KeyEventKind::Released);
    return taken;
  }
  bool type(const std::string& text, Modifiers mods = {}) {
    return window.dispatch(KeyEvent::typed(text, KeyEventKind::Pressed, mods));
  }

  Window window;
  std::int64_t now = 0;
};

// An element placed at a fixed box.
inline ElementPtr placed(ElementPtr element, float x, float y, float width, float height) {
  element->x.set(x);
  element->y.set(y);
  element->width.set(width);
  element->height.set(height);
  return element;
}

}  // namespace qel_toolkit
