#pragma once

// A window: the root of an element tree with a logical size and a scale factor, drawn off
// screen when something it shows changed. The host drives it: it advances the clock (timers,
// animations, reactions) and takes the frame. The toolkit has no event loop of its own.
//
// `Window` with `root()`, `resize(physical width, height, scale)`, logical `width()`/`height()`,
// `globals().get<T>()` (one instance per window), `request_redraw`, `advance(now)`, `update(now)`
// (advance, then draw if a redraw is pending; a change of anything drawn or laid out asks for one,
// and an animation keeps asking), `render`, `animations_running`, and `frame()`: premultiplied sRGB
// RGBA8, rows top first. `update` draws again only where something changed (where a changed element
// drew at the last frame and where it draws now, cut to the ancestors' clips), and converts only
// that into the frame; `render` draws the whole window. Both give the same picture. `picture()`
// is the window's own, which the frame holds: a rounded group's inside written whole goes to the
// frame alone, and to the window only once something reads the window there. A translucent
// subtree whose opacity alone changes is composited again from its kept drawing, and when it is the
// one change over its part of the window, what lies beneath it is put back from the pixels kept at
// its last frame rather than drawn again. A rounded clipping group keeps its children's pixels too:
// a frame redraws them, and fills the rounded shape from them, only where it changed, and a subtree
// fading inside the group finds what lies beneath it there. A shadow off the device grid keeps its
// mask filtered at that place, and is not drawn where the sibling drawn next surely paints opaque
// pixels. Window-sized layers, beneath copies and group pixels reuse the memory of the last few of
// their size the thread released (`src/paint_pixels.cc`), so that a dialog's first fade frame does
// not wait on fresh pages.
//
// Input: `dispatch(PointerEvent)`, `dispatch(KeyEvent)` (true when taken), `set_scale_factor`,
// `cursor()`, `cancel_pointer`, `set_focus`, `clear_focus`, `focused`, `focus_next`,
// `on_focus_moved` (one listener, told of each scope that gains the focus and why), and popups:
// `show_popup(popup, anchor, position)` gives a `PopupHandle`, `close_popup` (harmless twice),
// `popup_open`, `popups()`.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_toolkit/graph.h"
#include "qel_toolkit/input.h"
#include "qel_toolkit/types.h"

namespace qel_toolkit {

// A drawn picture: premultiplied, sRGB-encoded RGBA8, rows top first, width x 4 bytes a row.
struct Frame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  // The premultiplied pixel at (x, y), as {r, g, b, a}.
  std::array<std::uint8_t, 4> pixel(std::uint32_t x, std::uint32_t y) const;
};

// Values shared by the elements of one window (a panel's pad-focus state, say): one instance
// of each type, made on first use.
class Globals {
 public:
  template <class T>
  T& get() {
    auto& slot = values_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// A popup shown by a window; closing it twice is harmless.
struct PopupHandle {
  std::uint64_t id = 0;
  friend bool operator==(const PopupHandle&, const PopupHandle&) = default;
};

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The root element: it always covers the window; put the tree into it.
  Element& root() { return *root_; }
  Globals& globals() { return globals_; }

  // The picture's size in physical pixels and the scale factor (physical per logical pixel);
  // the logical size is the physical one divided by the scale. A side of 0 still draws one
  // pixel. Asks for a redraw.
  void resize(std::uint32_t width, std::uint32_t height, float scale);
  // Logical size, readable in bindings.
  const Property<float>& width() const { return width_; }
  const Property<float>& height() const { return height_; }
  float scale_factor() const { return scale_.peek(); }

  void request_redraw() { redraw_ = true; }
  bool redraw_requested() const { return redraw_; }

  // Advances the UI thread's clock to now (timers fire) and runs the queued reactions.
  void advance(std::int64_t now_ms);
  // advance, then draws when a redraw was asked for (by a change of anything drawn, by
  // request, by a resize) or an animation runs. True when it drew. Only what changed is drawn
  // again (where it was and where it is now); the picture is the one render would give.
  std::expected<bool, Error> update(std::int64_t now_ms);
  // Lays out and draws the whole window now, whatever changed, and clears the redraw request.
  std::expected<void, Error> render();
  // Whether a property animation still moves at the clock's time.
  bool animations_running() const;

  const Frame& frame() const { return frame_; }
  // The picture the window draws into, as a frame (empty before the first draw): the frame
  // holds the same pixels once drawn. Where the frame alone was written, it is brought up from
  // the frame first, as before anything else that reads it.
  Frame picture();
  std::uint64_t frames_drawn() const { return frames_drawn_; }
  // How many times the tree has been laid out: a frame lays it out again only while what the
  // last pass read (a binding over a size it solved) came out otherwise.
  std::uint64_t layout_passes() const { return layout_passes_; }

  // Input from the host, positions in logical pixels. True when something took the event.
  // Handlers run inside dispatch; they may move the focus and show or close popups.
  bool dispatch(const PointerEvent& event);
  bool dispatch(const KeyEvent& event);
  // A new scale factor for the same physical size.
  void set_scale_factor(float scale);
  // The cursor the host should show: the hovered area's, or the pressed one's while held.
  CursorShape cursor() const;
  // Ends a held press without a click (the host lost the pointer, say).
  void cancel_pointer();

  // Moves the keyboard focus to a focus scope shown in this window; false (and no change)
  // for anything else or a disabled scope.
  bool set_focus(Element& scope, FocusReason reason = FocusReason::Programmatic);
  void clear_focus(FocusReason reason = FocusReason::Programmatic);
  Element* focused() const;
  // Tab and Backtab: the next or previous focus scope that takes Tab focus, in element order,
  // within the topmost popup while one is open; it wraps around.
  bool focus_next(bool backwards = false);
  // Told after each move that gives a scope the focus, once the scope's own handler has run;
  // one listener a window, a new one replaces the old.
  void on_focus_moved(std::function<void(Element& scope, FocusReason)> listener);

  // Shows `popup` over the window at `position` relative to the anchor's top-left corner,
  // kept inside the window, its size from its own width and height or what it asks for.
  // The first focus scope inside takes the focus. A press outside closes it (and goes no
  // further); closing gives the focus back to where it was, if that is still shown.
  PopupHandle show_popup(ElementPtr popup, ElementPtr anchor, Point position);
  void close_popup(PopupHandle handle);
  bool popup_open(PopupHandle handle) const;
  // The shown popups' roots, the topmost last.
  std::vector<ElementPtr> popups() const;

 private:
  ElementPtr root_;
  Globals globals_;
  Property<float> width_{0}, height_{0}, scale_{1};
  std::uint32_t physical_width_ = 1, physical_height_ = 1;
  bool redraw_ = true;
  bool redraw_everything_ = true;
  graph::Node layout_node_, popup_layout_node_;
  std::uint64_t id_;
  std::shared_ptr<Window*> self_;  // lent weakly to the elements' paint records
  // A node's on_dirty: the window (its context) is to draw again.
  static void ask_redraw_of(void* window) { static_cast<Window*>(window)->redraw_ = true; }
  Frame frame_;
  std::uint64_t frames_drawn_ = 0;
  std::uint64_t layout_passes_ = 0;
  struct Surface;
  std::unique_ptr<Surface> surface_;

  struct Input;
  std::unique_ptr<Input> input_;
  void lay_out_tree();
  // Draws what changed since the last frame, or everything.
  std::expected<void, Error> draw(bool everything);
  struct Drawing;  // one draw's steps
};

}  // namespace qel_toolkit
