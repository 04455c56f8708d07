#pragma once

// The clipboard the controls copy to and paste from. The host plugs in the system clipboard;
// until it does, a clipboard inside the process stands in. Only the system clipboard is kept:
// the selection clipboard (middle-button paste) reads nothing and takes nothing.
//
// `Clipboard::current()` with a host's `ClipboardDoor` over the system clipboard (a clipboard
// inside the process until one is set); the selection clipboard reads nothing and takes nothing.

#include <string>

namespace qel_toolkit {

// What the host implements over the system clipboard.
class ClipboardDoor {
 public:
  virtual ~ClipboardDoor() = default;
  virtual std::string read() = 0;
  virtual void write(const std::string& text) = 0;
};

enum class ClipboardKind { System, Selection };

class Clipboard {
 public:
  static Clipboard& current();  // the UI thread's

  // The door stays the host's; nullptr goes back to the clipboard inside the process.
  void set_door(ClipboardDoor* door) { door_ = door; }
  std::string read(ClipboardKind kind = ClipboardKind::System);
  void write(const std::string& text, ClipboardKind kind = ClipboardKind::System);

 private:
  ClipboardDoor* door_ = nullptr;
  std::string own_;
};

}  // namespace qel_toolkit
