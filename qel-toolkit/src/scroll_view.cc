// The standard scroll view: a flickable with a thin bar for each direction that overflows.

#include <algorithm>

#include "control_parts.h"

namespace qel_toolkit {
namespace {

// Two bars sit beside the viewport under one group, so they do not scroll with the content. The
// bars and the viewport share the flickable's offset and content size: bindings read them to size
// and place a thumb, and dragging the thumb writes the offset back, which moves content and thumb
// together. The closures keep a plain pointer to the viewport, so it has to outlive the bars.
constexpr float kBar = 6, kMargin = 2, kMinThumb = 20;

// Dragging a thumb moves the offset by as much of the content as the thumb moves of its track.
ElementPtr make_thumb_drag(Element* viewport, Axis axis, std::function<float()> length) {
  auto area = make_pointer_area();
  auto& pointer = area->pointer_area();
  auto start = std::make_shared<std::pair<float, float>>();  // press position, offset then
  auto& flick = viewport->flickable();
  auto offset = axis == Axis::Vertical ? flick.offset_y : flick.offset_x;
  auto along = [axis](Point p) { return axis == Axis::Vertical ? p.y : p.x; };
  // The handlers get positions inside the moving thumb: add its own travel back.
  auto travel = std::make_shared<float>(0);
  pointer.on_pressed = [=](const PointerEvent& event) {
    *start = {along(event.position), offset.peek()};
    *travel = 0;
  };
  pointer.on_moved = [=, pressed = pointer.pressed,
                      content = flick.content_size](const PointerEvent& event) mutable {
    if (!pressed.peek()) return;
    Rect box = viewport->solved_geometry().peek();
    Size total = content.peek();
    float shown = axis == Axis::Vertical ? box.height : box.width;
    float room = (axis == Axis::Vertical ? total.height : total.width) - shown;
    // The thumb's free travel, not the bar's length. With 104 shown of 416 the bar is 100 long,
    // the thumb 25 and the travel 75, so one pixel of thumb moves 312 / 75 = 4.16 of content.
    float track = shown - 2 * kMargin - graph::untracked(length);
    // Both are divisors below; content that fits or a thumb that fills its bar leaves nothing to
    // drag.
    if (room <= 0 || track <= 0) return;
    float moved = along(event.position) + *travel - start->first;
    // The travel is worked out from the clamped offset and the one still stored, so it must come
    // before the set. A drag past the end then adds just what the thumb really moved.
    float next = std::clamp(start->second + moved * room / track, 0.0f, room);
    *travel += (next - offset.peek()) * track / room;
    offset.set(next);
  };
  return area;
}

// A bar along one side of the viewport; its thumb's length and place follow the offset.
ElementPtr make_bar(Element* viewport, Axis axis) {
  Palette& p = Palette::current();
  auto& flick = viewport->flickable();
  auto content = flick.content_size;
  auto offset = axis == Axis::Vertical ? flick.offset_y : flick.offset_x;
  auto along = [axis](Rect r) { return axis == Axis::Vertical ? r.height : r.width; };
  auto extent = [axis](Size s) { return axis == Axis::Vertical ? s.height : s.width; };
  std::function<float()> length = [=] {
    float shown = along(viewport->geometry()), total = extent(content.get());
    float track = std::max(shown - 2 * kMargin, 0.0f);
    // Long content would shrink the thumb to nothing, so it stops at 20: 104 shown of 2000 would
    // give 5.2. A bar shorter than 20 limits it instead.
    return total > shown ? std::max(track * shown / total, std::min(kMinThumb, track)) : track;
  };
  auto start = [=] {
    float shown = along(viewport->geometry()), total = extent(content.get());
    float track = std::max(shown - 2 * kMargin, 0.0f);
    float room = total - shown;
    // Clamped so that an offset beyond either end still leaves the thumb within its bar.
    float share = room > 0 ? std::clamp(offset.get() / room, 0.0f, 1.0f) : 0;
    return kMargin + share * (track - length());
  };
  auto across = [=] {
    Rect box = viewport->geometry();
    return (axis == Axis::Vertical ? box.width : box.height) - kBar - kMargin;
  };
  auto thumb = make_rectangle();
  thumb->rectangle().border_radius.set(kBar / 2);
  thumb->rectangle().background.bind(
      [muted = p.muted] { return Brush{muted.get().with_alpha(0.5f)}; });
  if (axis == Axis::Vertical) {
    thumb->x.bind([=] { return std::optional(across()); });
    thumb->y.bind([=] { return std::optional(start()); });
    thumb->width.set(kBar);
    thumb->height.bind([=] { return std::optional(length()); });
  } else {
    thumb->x.bind([=] { return std::optional(start()); });
    thumb->y.bind([=] { return std::optional(across()); });
    thumb->width.bind([=] { return std::optional(length()); });
    thumb->height.set(kBar);
  }
  // The half pixel keeps a rounding difference between content and viewport from showing a bar.
  thumb->visible.bind([=] { return extent(content.get()) > along(viewport->geometry()) + 0.5f; });
  thumb->add(make_thumb_drag(viewport, axis, length));
  return thumb;
}

}  // namespace

ScrollView make_scroll_view(ElementPtr content) {
  ScrollView view;
  view.root = make_group();
  view.viewport = make_flickable();
  // Null content becomes an empty box, so the viewport has a child either way.
  view.content = content ? std::move(content) : make_vertical_box();
  view.viewport->add(view.content);
  auto& flick = view.viewport->flickable();
  view.offset_x = flick.offset_x;
  view.offset_y = flick.offset_y;
  view.interactive = flick.interactive;
  view.mouse_drag = flick.mouse_drag;
  view.root->add(view.viewport);
  view.root->add(make_bar(view.viewport.get(), Axis::Vertical));
  view.root->add(make_bar(view.viewport.get(), Axis::Horizontal));
  return view;
}

}  // namespace qel_toolkit
