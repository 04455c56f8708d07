// Pointer and key events as the host hands them over, and the callback handle controls report
// through.
#include "qel_toolkit/input.h"

namespace qel_toolkit {
namespace {

std::string text_of(Key key) {
  switch (key) {
    case Key::Return:
      return "\n";
    case Key::Space:
      return " ";
    case Key::Tab:
    case Key::Backtab:
      return "\t";
    case Key::Escape:
      return "\x1b";
    case Key::Backspace:
      return "\x08";
    case Key::Delete:
      return "\x7f";
    default:
      return {};
  }
}

}  // namespace

KeyEvent KeyEvent::named(Key key, KeyEventKind kind, Modifiers mods) {
  return {kind, key, text_of(key), mods};
}

KeyEvent KeyEvent::typed(std::string text, KeyEventKind kind, Modifiers mods) {
  return {kind, Key::None, std::move(text), mods};
}

}  // namespace qel_toolkit
