// The op list a frame renderer replays, made from the tracked frame's ops step by step.
#include "qel_render/enhanced/frame/replay_ops.h"

#include <algorithm>
#include <variant>

#include "qel_render/enhanced/builder.h"

namespace qel_render::enhanced::frame {

using qel_gpu::trace::Copy;
using qel_gpu::trace::Fill;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;

namespace {

VramRect source_of(const Copy& c) { return {c.source_x, c.source_y, c.width, c.height}; }
VramRect destination_of(const Copy& c) {
  return {c.destination_x, c.destination_y, c.width, c.height};
}

// Whatever effective_class returns other than zero counts as scene; split_overlay and
// apply_interface both sort primitives by this one test.
bool scene(const Primitive& p, const std::optional<ScreenOffset>& offset) {
  return effective_class(p, offset) != 0;
}

}  // namespace

// The areas come in order, the current capture's first, then the previous ones', with duplicates
// kept. Captures taken at another scale add nothing, and with hold set the list is empty, so
// settle_copies then spares no copy on their account.
std::vector<CaptureArea> held_areas(const Capture& current, std::span<const Capture> previous,
                                    std::uint32_t scale, bool hold) {
  std::vector<CaptureArea> held;
  if (hold) return held;
  const auto add = [&](const Capture& c) {
    if (c.scale != scale) return;
    const std::vector<CaptureArea> areas = c.areas();
    held.insert(held.end(), areas.begin(), areas.end());
  };
  add(current);
  for (const Capture& c : previous) add(c);
  return held;
}

// A copy drawn from the VRAM picture reads its source as the whole frame left it, not as the
// copy found it; the write that follows a copy in the trace holds the destination's words right
// after it, whatever the frame draws there later. So a copy with its result is drawn as that
// result, unless the copy keeps a held capture's picture or the framebuffer effect reads it.
void settle_copies(std::vector<TraceOp>& ops, std::span<const CaptureArea> held,
                   const std::optional<VramRect>& effect) {
  // Written as i + 1 < size so that an empty list ends at once instead of wrapping below zero, and
  // so that ops[i + 1] exists in the body.
  for (std::size_t i = 0; i + 1 < ops.size(); i++) {
    const auto* c = std::get_if<Copy>(&ops[i]);
    if (!c) continue;
    const VramRect source = source_of(*c), destination = destination_of(*c);
    // A copy is kept if it reads exactly a held area's first rectangle, or if the area has a
    // second rectangle and the copy lands exactly on the first. Mere overlap does not count.
    const bool held_here = std::any_of(held.begin(), held.end(), [&](const CaptureArea& a) {
      return a.first == source || (a.second && a.first == destination);
    });
    if (held_here) continue;
    // True only when the effect's rectangle covers the whole destination; a partial overlap still
    // lets the copy be settled.
    if (effect && area(overlap(*effect, destination)) == area(destination)) continue;
    // Only the op directly after the copy can be its result, and its rectangle must equal the
    // destination exactly. Otherwise the copy stays as it is.
    auto* result = std::get_if<Write>(&ops[i + 1]);
    if (!result || !(result->rect == destination)) continue;
    // With upload set, unseen_write and puts_a_screen_back treat the write as drawn rather than as
    // a refresh.
    result->upload = true;
    // The copy is replaced, not erased, so the list keeps its length and the indices of the other
    // ops stay valid. The assignment ends the life of the Copy that c points to, so c must not be
    // read after it.
    ops[i] = qel_gpu::trace::VBlank{};
  }
}

// Each copy counts towards one need at most: scratch room if its whole source lies inside the
// effect's rectangle, or else the display flag if its source touches the widened frame area. The
// sizes are the largest width and the largest height met, which may come from different copies.
CopyNeeds copy_needs(std::span<const TraceOp> ops, const ReplayFrame& frame,
                     const std::optional<VramRect>& effect) {
  CopyNeeds needs;
  const VramRect& a = frame.area;
  // Clamped at zero because the subtraction is unsigned: x 10 with margin 16 gives 0, not a huge
  // column.
  const std::uint32_t left = a.x > frame.margin ? a.x - frame.margin : 0;
  for (const TraceOp& op : ops) {
    const auto* c = std::get_if<Copy>(&op);
    if (!c) continue;
    const VramRect source = source_of(*c);
    if (effect && area(overlap(source, *effect)) == area(source)) {
      // The margin is added on both sides before scaling: width 320, margin 16 and scale 4 give
      // (320 + 32) * 4 = 1408.
      needs.width = std::max(needs.width, (c->width + 2 * frame.margin) * frame.scale);
      needs.height = std::max(needs.height, 2u * c->height * frame.scale);
    } else if (std::uint32_t{c->source_x} + c->width > left &&
               std::uint32_t{c->source_y} + c->height > a.y &&
               std::uint32_t{a.x} + a.w + frame.margin > c->source_x &&
               std::uint32_t{a.y} + frame.rows > c->source_y) {
      // The bounds are half open, so touching edges do not meet: with area x 320 and margin 16, a
      // source ending at column 304 is outside. Vertically there is no margin, and the reach is
      // frame.rows, not the area's own height.
      needs.copies_display = true;
    }
  }
  return needs;
}

// An empty result means that no new scratch is needed, either because no copy asked for one or
// because the present one is large enough in both directions.
std::optional<std::array<std::uint32_t, 2>> scratch_size(
    std::optional<std::array<std::uint32_t, 2>> present, const CopyNeeds& needs,
    std::uint32_t frame_width, std::uint32_t scale) {
  if (needs.width == 0 || needs.height == 0) return std::nullopt;
  // The wish is capped before it is compared with the present size, so a need above the cap does
  // not ask for a new scratch each time.
  const std::uint32_t w = std::min(needs.width, frame_width),
                      h = std::min(needs.height, 512 * scale);
  if (present && (*present)[0] >= w && (*present)[1] >= h) return std::nullopt;
  return std::array{w, h};
}

// A primitive that samples the screen, or the first rectangle of an extra area, becomes flat; the
// areas' second rectangles are not looked at.
void reclass_screen_readers(std::span<TraceOp> ops, const VramRect& screen,
                            std::span<const CaptureArea> extra_areas) {
  for (TraceOp& op : ops) {
    auto* p = std::get_if<Primitive>(&op);
    if (!p) continue;
    const bool reads = samples(*p, screen) ||
                       std::any_of(extra_areas.begin(), extra_areas.end(),
                                   [&](const CaptureArea& a) { return samples(*p, a.first); });
    if (reads) p->class_of = qel_gpu::trace::Class::kFlat;
  }
}

// The first op that draws decides: a copy or an uploaded write must cover at least nine tenths of
// the area, while a fill or a primitive means no. Ops of other kinds are passed over.
bool puts_a_screen_back(std::span<const TraceOp> ops, const VramRect& area) {
  const auto covers = [&](const VramRect& r) {
    // An empty area is refused first, since 0 >= 0 would otherwise pass. The ratio stays in whole
    // numbers: for 320 by 240, 216 covered rows give 69120 * 10 = 76800 * 9 and just pass. The
    // enhanced:: prefix is needed because the parameter hides the function area.
    return enhanced::area(area) > 0 &&
           enhanced::area(overlap(r, area)) * 10 >= enhanced::area(area) * 9;
  };
  for (const TraceOp& op : ops) {
    if (const auto* c = std::get_if<Copy>(&op)) return covers(destination_of(*c));
    if (const auto* w = std::get_if<Write>(&op)) {
      if (w->upload) return covers(w->rect);
      continue;  // a refresh records what was there
    }
    if (std::holds_alternative<Fill>(op) || std::holds_alternative<Primitive>(op)) return false;
  }
  return false;
}

void reclass_windows(std::span<TraceOp> ops) {
  for (TraceOp& op : ops)
    if (auto* p = std::get_if<Primitive>(&op)) p->class_of = qel_gpu::trace::Class::kFlat;
}

// What follows the last unrevealed scene primitive, or the effect's end if that is later, moves to
// the back of overlay. Revealed primitives in that tail return to ops, and both lists keep the
// ops' relative order.
void split_overlay(std::vector<TraceOp>& ops, std::vector<TraceOp>& overlay,
                   const std::optional<ScreenOffset>& offset,
                   std::optional<std::size_t> effect_end) {
  std::optional<std::size_t> last;
  for (std::size_t i = ops.size(); i-- > 0;) {
    const auto* p = std::get_if<Primitive>(&ops[i]);
    if (p && !p->revealed && scene(*p, offset)) {
      last = i;
      break;
    }
  }
  // With neither a scene primitive nor an effect end, the split stays 0 and the whole list is
  // sorted. With the last scene op at 5 and the effect ending at 7, the split is 8.
  std::size_t split = 0;
  if (last) split = *last + 1;
  if (effect_end) split = std::max(split, *effect_end + 1);
  // Keeps the iterators below in range when effect_end points past the list.
  split = std::min(split, ops.size());
  // The tail goes through a separate vector because ops is cut to the split and then appended to
  // while the tail is being read.
  std::vector<TraceOp> moved(
      std::make_move_iterator(ops.begin() + static_cast<std::ptrdiff_t>(split)),
      std::make_move_iterator(ops.end()));
  ops.resize(split);
  for (TraceOp& op : moved) {
    const auto* p = std::get_if<Primitive>(&op);
    (p && p->revealed ? ops : overlay).push_back(std::move(op));
  }
}

// Hidden keeps scene primitives and every op that is not a primitive, and empties the overlay. The
// remaining mode does the reverse: it drops scene primitives and fills, and leaves the overlay
// alone.
void apply_interface(std::vector<TraceOp>& ops, std::vector<TraceOp>& overlay, Interface mode,
                     const std::optional<ScreenOffset>& offset) {
  if (mode == Interface::Shown) return;
  if (mode == Interface::Hidden) {
    std::erase_if(ops, [&](const TraceOp& op) {
      const auto* p = std::get_if<Primitive>(&op);
      return p && !scene(*p, offset);
    });
    overlay.clear();
    return;
  }
  std::erase_if(ops, [&](const TraceOp& op) {
    const auto* p = std::get_if<Primitive>(&op);
    return (p && scene(*p, offset)) || std::holds_alternative<Fill>(op);
  });
}

// Only writes can be unseen: those not marked as uploads, and uploads that miss the area. A copy
// or a primitive therefore stops the trimming in both functions below.
bool unseen_write(const TraceOp& op, const VramRect& area) {
  const auto* w = std::get_if<Write>(&op);
  return w && (!w->upload || !meets(w->rect, area));
}

void trim_overlay(std::vector<TraceOp>& overlay, const VramRect& area) {
  while (!overlay.empty() && unseen_write(overlay.back(), area)) overlay.pop_back();
}

// Gives the count of ops to keep and leaves the list itself untouched; 0 means that every op was
// an unseen write. Unseen writes before the last other op stay within the count.
std::size_t replay_end(std::span<const TraceOp> ops, const VramRect& area) {
  std::size_t end = ops.size();
  while (end > 0 && unseen_write(ops[end - 1], area)) end--;
  return end;
}

}  // namespace qel_render::enhanced::frame
