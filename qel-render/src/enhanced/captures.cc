// The trace renderer's captures: taking the presented picture for a screen the game copied,
// following the copies of it through a frame's records, forgetting what the game overwrites,
// and finding captures again after a whole-VRAM upload.

#include <algorithm>
#include <variant>

#include "qel_render/enhanced/encode.h"
#include "qel_render/enhanced/queries.h"
#include "qel_render/enhanced/renderer.h"

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;

VramRect area_of(const Primitive& p) {
  const auto [x0, y0, x1, y1] = p.area;
  return {x0, y0, static_cast<std::uint16_t>(x1 >= x0 ? x1 + 1 - x0 : 0),
          static_cast<std::uint16_t>(y1 >= y0 ? y1 + 1 - y0 : 0)};
}

// The copy of a screen the frame made last: its destination and source.
struct PendingCopy {
  VramRect destination, source;
};

}  // namespace

bool TraceRenderer::is_screen(const VramRect& rect) const {
  return std::any_of(displays.begin(), displays.end(),
                     [&](const VramRect& d) { return area(overlap(d, rect)) * 10 >= area(d) * 9; });
}

bool TraceRenderer::copied_from(const VramRect& rect) const {
  return std::any_of(logs.begin(), logs.end(),
                     [&](const FrameLog& l) { return copies(l.ops, rect); });
}

Capture TraceRenderer::set_capture(Capture next) {
  next.serial = capture.serial + 1;
  Capture old = std::exchange(capture, std::move(next));
  pass_group = bind_group(device, pipelines.layout(), pass_buffer, native_vram_texture, capture,
                          std::nullopt, blend_base);
  return old;
}

// The words of `rect` as the copy at the end of `before` finds them: the native copy with the
// frame's writes before it laid over (the device's refreshes of what it drew, and uploads).
// None when a drawing, fill or copy of the frame wrote into the rectangle first: the words are
// not known yet.
std::optional<std::vector<std::uint16_t>> TraceRenderer::words_before(
    std::span<const TraceOp> before, const VramRect& rect) const {
  if (std::uint32_t{rect.x} + rect.w > 1024 || std::uint32_t{rect.y} + rect.h > 512)
    return std::nullopt;
  std::vector<std::uint16_t> words(std::size_t{rect.w} * rect.h);
  for (std::uint32_t row = 0; row < rect.h; row++)
    std::copy_n(native_vram.begin() + (std::size_t{rect.y} + row) * 1024 + rect.x, rect.w,
                words.begin() + std::size_t{row} * rect.w);
  for (const TraceOp& op : before) {
    std::optional<VramRect> drawn;
    if (const auto* p = std::get_if<Primitive>(&op)) {
      if (!p->revealed) drawn = area_of(*p);
    } else if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) {
      drawn = f->rect;
    } else if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&op)) {
      drawn = VramRect{c->destination_x, c->destination_y, c->width, c->height};
    }
    if (drawn && meets(*drawn, rect)) return std::nullopt;
    const auto* w = std::get_if<Write>(&op);
    if (!w || !w->pixels || !meets(w->rect, rect)) continue;
    const std::size_t width = std::max<std::size_t>(w->rect.w, 1);
    for (std::size_t r = 0; (r + 1) * width <= w->pixels->size(); r++) {
      const std::size_t y = w->rect.y + r;
      if (y < rect.y || y >= std::size_t{rect.y} + rect.h) continue;
      for (std::size_t x = std::max<std::size_t>(w->rect.x, rect.x);
           x < std::min<std::size_t>(std::size_t{w->rect.x} + width, std::size_t{rect.x} + rect.w);
           x++)
        words[(y - rect.y) * rect.w + (x - rect.x)] = (*w->pixels)[r * width + (x - w->rect.x)];
    }
  }
  return words;
}

// Whether the presented picture's area, which nothing drew over since it was shown, holds the
// very words: the other buffer of two, showing the same picture.
bool TraceRenderer::presented_holds_words(std::span<const std::uint16_t> words,
                                          const VramRect& rect) const {
  if (!presented) return false;
  const VramRect& on_screen = presented->area;
  if (on_screen.w < rect.w || on_screen.h < rect.h || std::uint32_t{on_screen.x} + rect.w > 1024 ||
      std::uint32_t{on_screen.y} + rect.h > 512)
    return false;
  return holds(native_vram, {on_screen.x, on_screen.y, rect.w, rect.h}, words);
}

// A screen copied from a buffer not on screen (the frame the game drew last, before it showed
// it): its picture drawn at the renderer's scale from the retained frames, or taken from the
// VRAM picture. Nothing when neither holds it.
std::optional<Capture> TraceRenderer::painted_capture(qel_gfx::CommandEncoder& encoder,
                                                      const VramRect& source) {
  const std::uint32_t width = std::uint32_t{source.w} * scale,
                      height = std::uint32_t{source.h} * scale;
  if (width == 0 || height == 0 || std::uint32_t{source.x} + source.w > 1024 ||
      std::uint32_t{source.y} + source.h > 512)
    return std::nullopt;
  const auto target = [&](const char* label) {
    return texture(device, label, width, height, qel_gfx::TextureFormat::Rgba8Unorm,
                   qel_gfx::usage::kCopySrc | qel_gfx::usage::kRenderAttachment);
  };
  const qel_gfx::Texture colour = target("screen capture paint"),
                         aux = target("screen capture paint aux");
  const qel_gfx::Texture depth =
      texture(device, "screen capture paint depth", width, height,
              qel_gfx::TextureFormat::Depth32Float, qel_gfx::usage::kRenderAttachment);
  const qel_gfx::Texture* from = nullptr;
  qel_gfx::Origin at{0, 0, 0};
  if (paint_display(encoder, source, colour, aux, depth)) {
    from = &colour;
  } else if (pictures) {
    catch_up(encoder);
    from = &pictures->colour;
    at = {std::uint32_t{source.x} * scale, std::uint32_t{source.y} * scale, 0};
  }
  if (!from) return std::nullopt;
  Capture c = Capture::create(device, width, height);
  encoder.copy_texture_to_texture(*from, at, c.picture->texture, {}, {width, height, 1});
  return c;
}

bool TraceRenderer::take_capture(qel_gfx::CommandEncoder& encoder, const VramRect& rect,
                                 const qel_gpu::trace::SharedPixels& words, bool from_presented,
                                 std::optional<VramRect> painted_from) {
  std::erase_if(captures, [&](const Capture& c) { return !c.rect || meets(*c.rect, rect); });
  std::optional<Capture> taken;
  if (from_presented && presented && presented->scale == scale) {
    const qel_gfx::Extent size = presented->texture.size();
    const std::uint32_t side = presented->side;
    const std::uint32_t width = std::min((rect.w + 2 * side) * scale, size.width);
    const std::uint32_t height = std::min(std::uint32_t{rect.h} * scale, size.height);
    if (width > 2 * side * scale && height > 0) {
      taken = Capture::create(device, width, height);
      encoder.copy_texture_to_texture(presented->texture, {}, taken->picture->texture, {},
                                      {width, height, 1});
      taken->side = side;
    }
  } else if (painted_from && scale > 1) {
    taken = painted_capture(encoder, *painted_from);
  }
  if (taken) {
    taken->rect = rect;
    taken->rect_is_display = is_screen(rect);
    taken->scale = scale;
    taken->taken_at = frame;
    if (words) taken->contents.emplace(rect, words);
    if (taken->contents && history_from) {
      remembered.insert(remembered.begin(), *taken);
      remember_within(remembered, kRememberedBytes);
    }
  }
  if (!taken && words) {
    const auto match = std::find_if(remembered.begin(), remembered.end(), [&](const Capture& c) {
      return c.scale == scale && c.contents && c.contents->first == rect && c.contents->second &&
             same_colours(*c.contents->second, *words);
    });
    if (match != remembered.end()) taken = match->again(frame);
  }
  const bool took = taken.has_value();
  Capture replaced = set_capture(took ? std::move(*taken) : Capture::create(device, 1, 1));
  // A screen taken elsewhere leaves the one before it where it lies: a menu copies the field it
  // saved back under every frame while it takes screens of its own. It stands while VRAM holds
  // its words (`forget_changed_captures`, and uploads of other words).
  if (replaced.rect) {
    captures.insert(captures.begin(), std::move(replaced));
    if (captures.size() > kPreviousCaptures) captures.resize(kPreviousCaptures);
  }
  return took;
}

bool TraceRenderer::resync_captures(const qel_gpu::trace::SharedPixels& words) {
  if (!words) return false;
  const std::span<const std::uint16_t> vram(*words);
  if (!std::equal(vram.begin(), vram.end(), native_vram.begin(), native_vram.end()))
    presented.reset();
  std::optional<Capture> found;
  if (capture.held_in(vram, scale)) found = capture;
  for (std::size_t i = 0; !found && i < remembered.size(); i++)
    if (remembered[i].held_in(vram, scale)) found = remembered[i];
  std::vector<Capture> kept;
  for (const Capture& c : captures)
    if (c.held_in(vram, scale) && !(found && c.picture == found->picture))
      kept.push_back(c.again(frame));
  captures = std::move(kept);
  set_capture(found ? found->again(frame) : Capture::create(device, 1, 1));
  return found.has_value();
}

namespace {

// Of the areas a capture lost, those logged frames or the records `before` copy from, each in a
// detached copy kept for their replays.
void keep_copied(const TraceRenderer& r, const Capture& c, const std::vector<CaptureArea>& lost,
                 std::span<const TraceOp> before, std::vector<Capture>& kept) {
  for (const auto& [rect, display] : lost) {
    if (!r.copied_from(rect) && !copies(before, rect)) continue;
    Capture copy = c;
    copy.rect = rect;
    copy.rect_is_display = display;
    copy.extra_areas.clear();
    copy.source.reset();
    copy.kept = true;
    kept.push_back(std::move(copy));
  }
}

}  // namespace

void TraceRenderer::invalidate_captures(const VramRect& hit, bool uploaded,
                                        std::span<const TraceOp> before,
                                        std::span<const std::uint16_t> words) {
  std::vector<Capture> kept;
  keep_copied(*this, capture, capture.invalidate(hit, uploaded, words), before, kept);
  for (Capture& c : captures)
    if (!c.kept) keep_copied(*this, c, c.invalidate(hit, uploaded, words), before, kept);
  std::erase_if(captures, [](const Capture& c) { return !c.rect; });
  captures.insert(captures.begin(), kept.begin(), kept.end());
}

// A previous capture lies under the game's later frames: what they drew over it, or wrote there
// unseen by the records, leaves other words than its own.
void TraceRenderer::forget_changed_captures() {
  std::vector<Capture> kept;
  for (Capture& c : captures) {
    if (c.kept) continue;
    for (const VramRect& changed : c.areas_not_held(native_vram))
      keep_copied(*this, c, c.invalidate(changed, false), {}, kept);
  }
  std::erase_if(captures, [](const Capture& c) { return !c.rect; });
  captures.insert(captures.begin(), kept.begin(), kept.end());
}

bool TraceRenderer::watch_captures(std::span<const TraceOp> ops, qel_gfx::CommandEncoder& encoder) {
  forget_changed_captures();
  bool changed = false;
  std::optional<PendingCopy> pending;
  bool presented_drawn_over = false;
  for (std::size_t i = 0; i < ops.size(); i++) {
    const TraceOp& op = ops[i];
    const auto* write = std::get_if<Write>(&op);
    if (whole_upload(op)) {
      changed = resync_captures(write->pixels) || changed;
      pending.reset();
      continue;
    }
    std::optional<VramRect> written, touched;
    if (const auto* p = std::get_if<Primitive>(&op)) {
      if (!p->revealed) written = area_of(*p), touched = raw_bounds(*p);
    } else if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) {
      written = touched = f->rect;
    } else if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&op)) {
      written = touched = VramRect{c->destination_x, c->destination_y, c->width, c->height};
    } else if (write) {
      touched = write->rect;
      if (write->upload) written = write->rect;
    }
    // The presented picture shows what its area holds until a record here changes that.
    const bool presented_holds = !presented_drawn_over;
    if (presented_holds && presented && touched && meets(*touched, presented->area))
      presented_drawn_over = true;
    if (capture.source && touched && meets(*capture.source, *touched)) capture.source.reset();
    if (written && pending &&
        (meets(*written, pending->destination) || meets(*written, pending->source)))
      pending.reset();
    const std::span<const TraceOp> before = ops.first(i);
    if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) {
      invalidate_captures(f->rect, false, before);
    } else if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&op)) {
      const VramRect source{c->source_x, c->source_y, c->width, c->height};
      const VramRect destination = *written;
      const bool screen_sized = copies_a_screen(*c);
      if (screen_sized && is_screen(source)) {
        if (capture.source == source && capture.rect) {
          const std::vector<CaptureArea> known = capture.areas();
          if (std::none_of(known.begin(), known.end(),
                           [&](const CaptureArea& a) { return a.first == destination; }))
            capture.extra_areas.emplace_back(destination, is_screen(destination));
          changed = true;
        } else {
          std::optional<VramRect> further;
          if (pending && pending->destination == source) {
            bool known = false;
            const auto look = [&](const Capture& held) {
              for (const CaptureArea& a : held.areas()) known = known || a.first == pending->source;
            };
            look(capture);
            std::for_each(captures.begin(), captures.end(), look);
            if (!known) further = pending->source;
          }
          qel_gpu::trace::SharedPixels words;
          if (i + 1 < ops.size())
            if (const auto* next = std::get_if<Write>(&ops[i + 1]);
                next && next->rect == destination)
              words = next->pixels;
          // The presented picture is the copied screen only when it shows the source as it
          // stands: the buffer on screen, or the other of two holding the same words. Else the
          // source, unless the frame drew into it first, is drawn at the scale from what VRAM
          // holds there.
          const bool at_source =
              presented && presented->area.x == source.x && presented->area.y == source.y;
          std::optional<std::vector<std::uint16_t>> found;
          if (!at_source || !presented_holds) found = words_before(before, source);
          const bool shown = presented && presented_holds &&
                             (at_source || (found && presented_holds_words(*found, source)));
          const std::optional<VramRect> painted_from =
              !shown && found ? std::optional(source) : std::nullopt;
          const bool took = take_capture(encoder, destination, words, shown, painted_from);
          capture.source = source;
          if (took && further) capture.extra_areas.emplace_back(*further, is_screen(*further));
          changed = took || changed;
        }
      } else {
        invalidate_captures(destination, false, before);
      }
      pending = screen_sized ? std::optional(PendingCopy{destination, source}) : std::nullopt;
    } else if (write && write->upload) {
      const VramRect& r = write->rect;
      const std::span<const std::uint16_t> px = write->pixels
                                                    ? std::span<const std::uint16_t>(*write->pixels)
                                                    : std::span<const std::uint16_t>();
      const bool masked = !px.empty() && std::all_of(px.begin(), px.end(), [](std::uint16_t w) {
        return (w & 0x8000) != 0;
      });
      const std::vector<CaptureArea> known = capture.areas();
      const bool inside = std::any_of(known.begin(), known.end(), [&](const CaptureArea& a) {
        return area(overlap(a.first, r)) == area(r);
      });
      if (masked && inside && frame - capture.taken_at <= 16) {
        changed = true;
      } else if (masked && is_screen_size(r.w, r.h) && is_screen(r)) {
        changed = take_capture(encoder, r, write->pixels) || changed;
      } else {
        invalidate_captures(r, true, before, px);
      }
    }
  }
  // Drawn over, it no longer shows what its area holds for the frames taken in before the next
  // present.
  if (presented_drawn_over) presented.reset();
  return changed;
}

}  // namespace qel_render::enhanced
