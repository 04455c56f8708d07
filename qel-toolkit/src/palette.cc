// The palette and the clipboard, one of each per UI thread.

#include "qel_toolkit/clipboard.h"
#include "qel_toolkit/controls.h"

namespace qel_toolkit {
namespace {

// Each closure keeps its own copy of scheme, not a reference to palette, so it does not dangle
// once current() has returned the palette bound here.
void follow_scheme(Palette& palette) {
  auto scheme = palette.scheme;
  // The scheme is read when the closure runs, not here; anything but Dark takes the light colour.
  // Alpha comes first: 0xE4000000 is black at 228 of 255.
  auto pick = [scheme](std::uint32_t dark, std::uint32_t light) {
    return [scheme, dark, light] {
      return Color::argb(scheme.get() == ColorScheme::Dark ? dark : light);
    };
  };
  palette.accent.bind(pick(0xFF60CDFF, 0xFF005FB8));
  palette.accent_foreground.bind(pick(0xFF000000, 0xFFFFFFFF));
  palette.background.bind(pick(0xFF1C1C1C, 0xFFF3F3F3));
  palette.foreground.bind(pick(0xFFFFFFFF, 0xE4000000));
  palette.muted.bind(pick(0xC5FFFFFF, 0x9E000000));
  palette.control.bind(pick(0x0FFFFFFF, 0xB3FFFFFF));
  palette.control_hovered.bind(pick(0x15FFFFFF, 0x80F9F9F9));
  palette.control_pressed.bind(pick(0x08FFFFFF, 0x4DF9F9F9));
  palette.border.bind(pick(0x17FFFFFF, 0x29000000));
}

}  // namespace

Palette& Palette::current() {
  thread_local Palette palette = [] {
    Palette made;
    follow_scheme(made);
    return made;
  }();
  return palette;
}

Clipboard& Clipboard::current() {
  thread_local Clipboard clipboard;
  return clipboard;
}

std::string Clipboard::read(ClipboardKind kind) {
  // A selection reads as empty and its writes are dropped, so it never disturbs the clipboard's
  // text.
  if (kind == ClipboardKind::Selection) return {};
  return door_ ? door_->read() : own_;
}

void Clipboard::write(const std::string& text, ClipboardKind kind) {
  if (kind == ClipboardKind::Selection) return;
  // own_ is used only while there is no door_; a write through the door leaves it as it was.
  if (door_) {
    door_->write(text);
  } else {
    own_ = text;
  }
}

}  // namespace qel_toolkit
