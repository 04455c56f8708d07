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
  return static_cast<std::uint16_t>((c >> 3 & 0x1F) | (c >> 11 & 0x1F) << 5 | (c >> 19 & 0x1F) << 10);
}

bool any_meets(const std::vector<VramRect>& list, const VramRect& rect) {
  return std::any_of(list.begin(), list.end(), [&](const VramRect& r) { return meets(r, rect); });
}

// Whether a copy between the rectangles may be taken by the current or a previous capture.
bool offered_to_capture(const Capture& current, const std::vector<Capture>& previous, const VramRect& source,
                        const VramRect& destination) {
  const auto offered = [&](const Capture& c) {
    const std::vector<CaptureArea> areas = c.areas();
    return std::any_of(areas.begin(), areas.end(),
                       [&](const CaptureArea& a) { return meets(a.first, source) || meets(a.first, destination); });
  };
  return offered(current) || std::any_of(previous.begin(), previous.end(), offered);
}

}  // namespace

void TraceRenderer::ingest(qel_gfx::CommandEncoder& encoder, std::vector<TraceOp> ops, bool retain_frames) {
  if (resolved) {
    pictures.reset();
    resolved = false;
  }
  retain = retain_frames;
  if (ops.empty()) return;

  if (const auto* end = std::get_if<Identity>(&ops.back())) {
    const std::uint64_t id = end->id;
    if (ops.size() > 1 && whole_upload(ops[0]) && uploaded(ops[0])) {
      const auto* marker = std::get_if<Identity>(&ops[1]);
      const Write& w = std::get<Write>(ops[0]);
      if (marker && marker->continues && last_trace && *marker->continues == *last_trace && w.pixels &&
          w.pixels->size() == kVramWords) {
        std::copy(w.pixels->begin(), w.pixels->end(), native_vram.begin());
        dirty_bands = ~std::uint64_t{0};
      }
    }
    last_trace = id;
    std::erase_if(ops, [](const TraceOp& op) { return std::holds_alternative<Identity>(op); });
  } else {
    last_trace.reset();
  }
  if (ops.empty()) return;

  if (whole_upload(ops[0]) && uploaded(ops[0])) primed = true;
  if (!primed) return;
  frame++;

  if (options.full_size_sprites && std::any_of(ops.begin(), ops.end(), [](const TraceOp& op) {
        const auto* p = std::get_if<Primitive>(&op);
        return p && p->full_size;
      }))
    substitute_alternatives(
        ops, [](const Primitive& p) { return p.full_size.get(); },
        [](Primitive& p) {
          p.facing.reset();
          p.full_size.reset();
        });

  const std::span<const std::uint16_t, kVramWords> native(native_vram.data(), kVramWords);
  std::shared_ptr<const VramSnapshot> before = VramSnapshot::update(snapshot, dirty_bands, native);
  const bool changed = watch_captures(ops, encoder);
  log(ops);

  for (const TraceOp& op : ops)
    if (const auto* w = std::get_if<Write>(&op); w && w->rect.h != 0) {
      const std::uint32_t first = w->rect.y / 8u;
      const std::uint32_t last = std::min<std::uint32_t>((std::uint32_t{w->rect.y} + w->rect.h - 1) / 8, 63);
      for (std::uint32_t b = first; b <= last && b < 64; b++) written_bands |= std::uint64_t{1} << b;
    }

  if (std::any_of(captures.begin(), captures.end(), [](const Capture& c) { return c.kept; }))
    std::erase_if(captures, [this](const Capture& c) { return c.kept && !(c.rect && copied_from(*c.rect)); });

  std::vector<VramRect> regions;
  const auto each_list = [this](auto&& visit) {
    visit(pending_regions);
    for (PaintTile& t : tiles) visit(t.regions);
    for (RawFrame& f : raw_frames) visit(f.regions);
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
      if (!(p->revealed && !seal && p->class_of != qel_gpu::trace::Class::kModel)) mark(regions, raw_bounds(*p));
    } else if (fill) {
      mark(regions, fill->rect);
    } else if (const auto* c = std::get_if<Copy>(&op)) {
      const VramRect source{c->source_x, c->source_y, c->width, c->height};
      const VramRect destination{c->destination_x, c->destination_y, c->width, c->height};
      bool carried = any_meets(regions, source) || offered_to_capture(capture, captures, source, destination);
      each_list([&](std::vector<VramRect>& list) {
        if (!any_meets(list, source)) return;
        mark(list, destination);
        carried = true;
      });
      // A copy of what only the native copy holds leaves what it rebuilds: nothing to keep.
      if (carried) mark(regions, destination);
    }
  }

  const bool held = changed && !capture.rect_is_display;
  if (held && capture.rect) mark(regions, *capture.rect);

  std::erase_if(tiles, [](const PaintTile& t) { return t.regions.empty(); });
  if (tiles.empty()) tile_depth.reset();
  // Pictures go once nothing drawn in them matters, the frames they let wait included.
  const bool waiting_drawn_over =
      !pictures_behind() || std::all_of(raw_frames.begin(), raw_frames.end(), [](const RawFrame& f) { return f.regions.empty(); });
  if (retain && pending_regions.empty() && waiting_drawn_over) {
    pictures.reset();
    if (tiles.empty())
      while (!raw_frames.empty() && raw_frames.front().regions.empty()) raw_frames.pop_front();
  }
  std::shared_ptr<const VramSnapshot> after = VramSnapshot::update(snapshot, dirty_bands, native);

  std::vector<RecordedFill> fills;
  for (const FrameLog& l : logs)
    if (!l.ops.empty())
      if (const auto* f = std::get_if<Fill>(&l.ops.front())) fills.push_back({f->rect, colour15(f->colour)});

  const bool any_write = std::any_of(ops.begin(), ops.end(), [](const TraceOp& op) { return std::holds_alternative<Write>(op); });
  const bool idle = retain && regions.empty() && raw_frames.empty() && !pictures && tiles.empty();
  if (!(regions.empty() && !any_write) && !idle)
    raw_frames.push_back({capture, std::move(ops), std::move(regions), captures, std::move(fills),
                          std::move(before), std::move(after), sky, options, seal, additive_model_depth, held});

  if (!pictures) {
    while (!raw_frames.empty() && !raw_frames.front().held && raw_frames.front().regions.empty()) {
      for (const TraceOp& op : raw_frames.front().ops)
        if (const Write* w = uploaded(op))
          for (PaintTile& t : tiles) t.note_upload(w->rect);
      raw_frames.pop_front();
    }
    std::erase_if(tiles, [](const PaintTile& t) { return t.wholly_uploaded(); });
  }

  const auto over = [this] {
    const std::size_t n = raw_frames.size();
    return n > kMostFrames || (n >= kFramesBeforeBytes && history_bytes(raw_frames) > kMostHistoryBytes) ||
           history_ops(raw_frames) > kMostHistoryOps;
  };
  // Retained pictures (kept for regions the native copy cannot rebuild) take the frames a few at
  // a time, when something reads them or a headset frame's catch-up of them waits: drawn
  // together, what a later frame fills over unread is left out, so a console frame the game drew
  // again before anything looked costs nothing; a long history drawn at once would be a stall.
  if (retain && pictures && !raw_frames.empty()) {
    if (raw_frames.size() >= kMostWaiting || over()) materialize(encoder);
    return;
  }
  while (over()) {
    if (pictures || !paint_oldest(encoder)) {
      materialize(encoder);
      return;
    }
  }
}

}  // namespace qel_render::enhanced
