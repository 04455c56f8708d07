// The drawing of retained frames that later fills draw over where nothing later reads.

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

#include "qel_render/enhanced/queries.h"
#include "qel_render/enhanced/raw_frame.h"

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::Copy;
using qel_gpu::trace::Fill;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

// Past this many later fills the older ones are not looked at: less is skipped, never more.
constexpr std::size_t kMostFills = 64;

// One texel range of a page, or its two pieces when it wraps past 255; all of it under a
// texture window.
std::vector<std::array<std::int32_t, 2>> texel_span(std::int32_t lo, std::int32_t hi,
                                                    bool windowed) {
  if (windowed || hi - lo > 254) return {{0, 255}};
  const std::int32_t a = lo & 255, b = hi & 255;
  if (a <= b) return {{a, b}};
  return {{a, 255}, {0, b}};
}

// The words a textured primitive reads: the texels its coordinates reach, a texel either way,
// and its CLUT row.
void note_texels(Sampled& reads, const Primitive& p) {
  const std::size_t n = vertex_count(p);
  std::int32_t u0 = 65536, u1 = -65536, v0 = 65536, v1 = -65536;
  for (std::size_t k = 0; k < n; k++) {
    u0 = std::min<std::int32_t>(u0, p.vertices[k].u),
    u1 = std::max<std::int32_t>(u1, p.vertices[k].u);
    v0 = std::min<std::int32_t>(v0, p.vertices[k].v),
    v1 = std::max<std::int32_t>(v1, p.vertices[k].v);
  }
  const std::uint32_t depth = std::min<std::uint32_t>((p.mode >> 7) & 3, 2);
  const std::int32_t shift = depth == 0 ? 2 : depth == 1 ? 1 : 0;
  const std::int32_t page_x = static_cast<std::int32_t>(p.mode & 15) * 64;
  const std::int32_t page_y = static_cast<std::int32_t>((p.mode >> 4) & 1) * 256;
  for (const auto& [ua, ub] : texel_span(u0 - 1, u1 + 1, (p.window & 31) != 0))
    for (const auto& [va, vb] : texel_span(v0 - 1, v1 + 1, ((p.window >> 5) & 31) != 0))
      reads.note(page_x + (ua >> shift), page_x + (ub >> shift), page_y + va, page_y + vb);
  if (depth < 2) {
    const std::int32_t x = (p.clut & 63) * 16, y = (p.clut >> 6) & 511;
    reads.note(x, x + (depth == 0 ? 15 : 255), y, y);
  }
}

// Where a primitive draws: its vertices' extent, precise and whole, two pixels wider each way,
// within its drawing area; the whole area for a sprite drawn from other parts, or when the
// vertices give nothing.
VramRect drawn_bounds(const Primitive& p) {
  if (p.facing || p.full_size) return raw_bounds(p);
  const std::size_t n = vertex_count(p);
  double least_x = 1e9, most_x = -1e9, least_y = 1e9, most_y = -1e9;
  const auto take = [&](double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return;
    least_x = std::min(least_x, x), most_x = std::max(most_x, x);
    least_y = std::min(least_y, y), most_y = std::max(most_y, y);
  };
  for (std::size_t k = 0; k < n; k++) {
    take(p.vertices[k].x, p.vertices[k].y);
    take(p.vertices[k].position[0], p.vertices[k].position[1]);
  }
  const double x0 = std::max<double>(p.area[0], std::floor(least_x) - 2);
  const double y0 = std::max<double>(p.area[1], std::floor(least_y) - 2);
  const double x1 = std::min<double>(std::min<double>(p.area[2], 1023), std::ceil(most_x) + 2);
  const double y1 = std::min<double>(std::min<double>(p.area[3], 511), std::ceil(most_y) + 2);
  if (!(x1 >= x0 && y1 >= y0)) return raw_bounds(p);
  return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
          static_cast<std::uint16_t>(x1 - x0 + 1), static_cast<std::uint16_t>(y1 - y0 + 1)};
}

bool filled_over(const VramRect& rect, const std::vector<VramRect>& fills) {
  std::vector<VramRect> left{rect};
  for (const VramRect& f : fills) {
    cover(left, f);
    if (left.empty()) return true;
  }
  return false;
}

}  // namespace

std::vector<std::vector<OpRange>> overdrawn(const std::deque<RawFrame>& frames) {
  std::vector<std::vector<OpRange>> out(frames.size());
  std::vector<VramRect> later_fills;
  Sampled later_reads;  // texture pages, CLUTs and copy sources of the drawing kept after
  for (std::size_t k = frames.size(); k-- > 0;) {
    const RawFrame& frame = frames[k];
    const std::vector<TraceOp>& ops = frame.ops;
    std::vector<OpRange>& ranges = out[k];
    bool open = false;  // the drawing op after this one (within the frame) is left out
    for (std::size_t i = ops.size(); i-- > 0;) {
      const TraceOp& op = ops[i];
      std::optional<VramRect> drawn;
      const auto* p = std::get_if<Primitive>(&op);
      const auto* f = std::get_if<Fill>(&op);
      if (p) drawn = drawn_bounds(*p);
      if (f) drawn = f->rect;
      if (drawn) {
        // A frame that places a capture keeps its drawing.
        const bool gone =
            !frame.held &&
            (area(*drawn) == 0 || (filled_over(*drawn, later_fills) && !later_reads.meets(*drawn)));
        if (gone) {
          if (open)
            ranges.back().begin = i;
          else
            ranges.push_back({i, i + 1});
          open = true;
        } else {
          open = false;
          if (p && p->textured) note_texels(later_reads, *p);
        }
      } else if (const auto* c = std::get_if<Copy>(&op)) {
        later_reads.note_rect({c->source_x, c->source_y, c->width, c->height});
      }
      if (f && area(f->rect) != 0 && later_fills.size() < kMostFills)
        later_fills.push_back(f->rect);
    }
    std::reverse(ranges.begin(), ranges.end());
  }
  return out;
}

}  // namespace qel_render::enhanced
