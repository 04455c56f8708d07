// Taking in one presented frame's trace: the native copy and its snapshots, captures and logs
// brought up to date, the regions that still hold drawing, and the retained history kept
// within its limits.

#include <algorithm>
#include <variant>

#include "qel_render/enhanced/alternatives.h"
#include "qel_render/enhanced/queries.h"
#include "qel_render/enhanced/renderer.h"

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::Copy;
using qel_gpu::trace::Fill;
using qel_gpu::trace::Identity;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;

const Write* uploaded(const TraceOp& op) {
  const auto* w = std::get_if<Write>(&op);
  return w && w->upload ? w : nullptr;
}

std::uint16_t colour15(std::uint32_t c) {
  return static_cast<std::uint16_t>((c >> 3 & 0x1F) | (c >> 11 & 0x1F) << 5 |
                                    (c >> 19 & 0x1F) << 10);
}

bool any_meets(const std::vector<VramRect>& list, const VramRect& rect) {
  return std::any_of(list.begin(), list.end(), [&](const VramRect& r) { return meets(r, rect); });
}

// Whether a copy between the rectangles may be taken by the current or a previous capture.
bool offered_to_capture(const Capture& current, const std::vector<Capture>& previous,
                        const VramRect& source, const VramRect& destination) {
  const auto offered = [&](const Capture& c) {
    const std::vector<CaptureArea> areas = c.areas();
    return std::any_of(areas.begin(), areas.end(), [&](const CaptureArea& a) {
      return meets(a.first, source) || meets(a.first, destination);
    });
  };
  return offered(current) || std::any_of(previous.begin(), previous.end(), offered);
}

// A trace that ends with its identity: a whole-VRAM upload that continues the last trace
// copies into the native copy, and the identity markers leave the ops.
void take_identity(TraceRenderer& r, std::vector<TraceOp>& ops) {
  const auto* end = std::get_if<Identity>(&ops.back());
  if (!end) {
    r.last_trace.reset();
    return;
  }
  const std::uint64_t id = end->id;
  if (ops.size() > 1 && whole_upload(ops[0]) && uploaded(ops[0])) {
    const auto* marker = std::get_if<Identity>(&ops[1]);
    const Write& w = std::get<Write>(ops[0]);
    if (marker && marker->continues && r.last_trace && *marker->continues == *r.last_trace &&
        w.pixels && w.pixels->size() == kVramWords) {
      std::copy(w.pixels->begin(), w.pixels->end(), r.native_vram.begin());
      r.dirty_bands = ~std::uint64_t{0};
    }
  }
  r.last_trace = id;
  std::erase_if(ops, [](const TraceOp& op) { return std::holds_alternative<Identity>(op); });
}

// Sprites drawn at their full size where the options ask for it and the trace offers one.
void use_full_size_sprites(const TraceRenderer& r, std::vector<TraceOp>& ops) {
  if (r.options.full_size_sprites && std::any_of(ops.begin(), ops.end(), [](const TraceOp& op) {
        const auto* p = std::get_if<Primitive>(&op);
        return p && p->full_size;
      }))
    substitute_alternatives(
        ops, [](const Primitive& p) { return p.full_size.get(); },
        [](Primitive& p) {
          p.facing.reset();
          p.full_size.reset();
        });
}

void note_written_bands(TraceRenderer& r, const std::vector<TraceOp>& ops) {
  for (const TraceOp& op : ops)
    if (const auto* w = std::get_if<Write>(&op); w && w->rect.h != 0) {
      const std::uint32_t first = w->rect.y / 8u;
      const std::uint32_t last =
          std::min<std::uint32_t>((std::uint32_t{w->rect.y} + w->rect.h - 1) / 8, 63);
      for (std::uint32_t b = first; b <= last && b < 64; b++)
        r.written_bands |= std::uint64_t{1} << b;
    }
}

// The frame's regions the native copy cannot rebuild, with every kept list of regions brought up
// to date: fills and uploads cover what they hit, copies cover what they replace and carry what
// they read.
std::vector<VramRect> drawn_regions(TraceRenderer& r, const std::vector<TraceOp>& ops) {
  std::vector<VramRect> regions;
  const auto each_list = [&r](auto&& visit) {
    visit(r.pending_regions);
    for (PaintTile& t : r.tiles) visit(t.regions);
    for (RawFrame& f : r.raw_frames) visit(f.regions);
  };
  for (const TraceOp& op : ops) {
    const Fill* fill = std::get_if<Fill>(&op);
    const Write* write = uploaded(op);
    if (fill || write) {
      const VramRect hit = fill ? fill->rect : write->rect;
      each_list([&](std::vector<VramRect>& list) { cover(list, hit); });
      cover(regions, hit);
    }
    if (const auto* p = std::get_if<Primitive>(&op)) {
      if (!(p->revealed && !r.seal && p->class_of != qel_gpu::trace::Class::kModel))
        mark(regions, raw_bounds(*p));
    } else if (fill) {
      mark(regions, fill->rect);
    } else if (const auto* c = std::get_if<Copy>(&op)) {
      const VramRect source{c->source_x, c->source_y, c->width, c->height};
      const VramRect destination{c->destination_x, c->destination_y, c->width, c->height};
      // The copy replaces what its destination held: a list whose drawing it reads takes the
      // destination, any other loses its drawing there, as under a fill.
      bool carried = offered_to_capture(r.capture, r.captures, source, destination);
      const auto copy_over = [&](std::vector<VramRect>& list) {
        if (!any_meets(list, source)) {
          cover(list, destination);
          return;
        }
        mark(list, destination);
        carried = true;
      };
      each_list(copy_over);
      copy_over(regions);
      // A copy of what only the native copy holds leaves what it rebuilds: nothing to keep.
      if (carried) mark(regions, destination);
    }
  }
  return regions;
}

void drop_settled_pictures(TraceRenderer& r) {
  std::erase_if(r.tiles, [](const PaintTile& t) { return t.regions.empty(); });
  if (r.tiles.empty()) r.tile_depth.reset();
  // Pictures go once nothing drawn in them matters, the frames they let wait included.
  const bool waiting_drawn_over =
      !r.pictures_behind() || std::all_of(r.raw_frames.begin(), r.raw_frames.end(),
                                          [](const RawFrame& f) { return f.regions.empty(); });
  if (r.retain && r.pending_regions.empty() && waiting_drawn_over) {
    r.pictures.reset();
    if (r.tiles.empty())
      while (!r.raw_frames.empty() && r.raw_frames.front().regions.empty())
        r.raw_frames.pop_front();
  }
}

// The fills that open each frame log, in the console's colours.
std::vector<RecordedFill> logged_fills(const TraceRenderer& r) {
  std::vector<RecordedFill> fills;
  for (const FrameLog& l : r.logs)
    if (!l.ops.empty())
      if (const auto* f = std::get_if<Fill>(&l.ops.front()))
        fills.push_back({f->rect, colour15(f->colour)});
  return fills;
}

// Without pictures, the oldest frames that hold nothing drawn go, their uploads noted by the
// tiles.
void drop_undrawn_frames(TraceRenderer& r) {
  while (!r.raw_frames.empty() && !r.raw_frames.front().held &&
         r.raw_frames.front().regions.empty()) {
    for (const TraceOp& op : r.raw_frames.front().ops)
      if (const Write* w = uploaded(op))
        for (PaintTile& t : r.tiles) t.note_upload(w->rect);
    r.raw_frames.pop_front();
  }
  std::erase_if(r.tiles, [](const PaintTile& t) { return t.wholly_uploaded(); });
}

void keep_history_within_limits(TraceRenderer& r, qel_gfx::CommandEncoder& encoder) {
  const auto over = [&r] {
    const std::size_t n = r.raw_frames.size();
    return n > TraceRenderer::kMostFrames ||
           (n >= TraceRenderer::kFramesBeforeBytes &&
            history_bytes(r.raw_frames) > TraceRenderer::kMostHistoryBytes) ||
           history_ops(r.raw_frames) > TraceRenderer::kMostHistoryOps;
  };
  // Retained pictures (kept for regions the native copy cannot rebuild) take the frames a few at
  // a time, when something reads them or a headset frame's catch-up of them waits: drawn
  // together, what a later frame fills over unread is left out, so a console frame the game drew
  // again before anything looked costs nothing; a long history drawn at once would be a stall.
  if (r.retain && r.pictures && !r.raw_frames.empty()) {
    if (r.raw_frames.size() >= TraceRenderer::kMostWaiting || over()) r.materialize(encoder);
    return;
  }
  while (over()) {
    if (r.pictures || !r.paint_oldest(encoder)) {
      r.materialize(encoder);
      return;
    }
  }
}

}  // namespace

void TraceRenderer::ingest(qel_gfx::CommandEncoder& encoder, std::vector<TraceOp> ops,
                           bool retain_frames) {
  if (resolved) {
    pictures.reset();
    resolved = false;
  }
  retain = retain_frames;
  if (ops.empty()) return;
  take_identity(*this, ops);
  if (ops.empty()) return;

  if (whole_upload(ops[0]) && uploaded(ops[0])) primed = true;
  if (!primed) return;
  frame++;
  use_full_size_sprites(*this, ops);

  const std::span<const std::uint16_t, kVramWords> native(native_vram.data(), kVramWords);
  std::shared_ptr<const VramSnapshot> before = VramSnapshot::update(snapshot, dirty_bands, native);
  const bool changed = watch_captures(ops, encoder);
  log(ops);
  note_written_bands(*this, ops);
  if (std::any_of(captures.begin(), captures.end(), [](const Capture& c) { return c.kept; }))
    std::erase_if(captures,
                  [this](const Capture& c) { return c.kept && !(c.rect && copied_from(*c.rect)); });

  std::vector<VramRect> regions = drawn_regions(*this, ops);
  const bool held = changed && !capture.rect_is_display;
  if (held && capture.rect) mark(regions, *capture.rect);
  drop_settled_pictures(*this);
  std::shared_ptr<const VramSnapshot> after = VramSnapshot::update(snapshot, dirty_bands, native);
  std::vector<RecordedFill> fills = logged_fills(*this);

  const bool any_write = std::any_of(
      ops.begin(), ops.end(), [](const TraceOp& op) { return std::holds_alternative<Write>(op); });
  const bool idle = retain && regions.empty() && raw_frames.empty() && !pictures && tiles.empty();
  if (!(regions.empty() && !any_write) && !idle)
    raw_frames.push_back({capture, std::move(ops), std::move(regions), captures, std::move(fills),
                          std::move(before), std::move(after), sky, options, seal,
                          additive_model_depth, held});
  if (!pictures) drop_undrawn_frames(*this);
  keep_history_within_limits(*this, encoder);
}

}  // namespace qel_render::enhanced
