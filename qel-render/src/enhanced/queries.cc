// The frame queries: pure functions over traced primitives.

#include "qel_render/enhanced/queries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

bool is_scene(const Primitive& p) { return p.class_of != qel_gpu::trace::Class::kFlat; }

// The field is two bits wide, but 3 folds into 2, so `texel` reads both as whole 16-bit words. A
// mode of 0x180 holds 3 and gives 2.
std::uint32_t colour_depth(const Primitive& p) { return std::min((p.mode >> 7) & 3u, 2u); }

// A point of a primitive's outline: screen x, y and texel x, y.
using OutlinePoint = std::array<double, 4>;

// Keeps the part of the outline where component `axis` is at least (sign 1) or at most
// (sign -1) the plane.
std::vector<OutlinePoint> clip_outline(const std::vector<OutlinePoint>& in, int axis, double plane,
                                       double sign) {
  std::vector<OutlinePoint> out;
  // The modulo joins the last point back to the first, which closes the outline. An empty outline
  // skips the loop, so the modulo never divides by zero.
  for (std::size_t k = 0; k < in.size(); k++) {
    const OutlinePoint& a = in[k];
    const OutlinePoint& b = in[(k + 1) % in.size()];
    const bool a_in = sign * (a[axis] - plane) >= 0, b_in = sign * (b[axis] - plane) >= 0;
    if (a_in) out.push_back(a);
    // The ends lie on different sides here, so they differ on `axis` and the division has a
    // nonzero divisor. Texels are interpolated along with the screen position: from x -10 to 30
    // with the plane at 0, t is 0.25, and a texel x running 0 to 64 becomes 16.
    if (a_in != b_in) {
      const double t = (plane - a[axis]) / (b[axis] - a[axis]);
      OutlinePoint crossing;
      for (int c = 0; c < 4; c++) crossing[c] = a[c] + t * (b[c] - a[c]);
      out.push_back(crossing);
    }
  }
  return out;
}

// One primitive reading from the main rectangle or from an extra area is enough.
bool sampled(const Capture& capture, std::span<const TraceOp> ops) {
  const auto reads = [&ops](const VramRect& rect) {
    return std::any_of(ops.begin(), ops.end(), [&rect](const TraceOp& op) {
      const auto* p = std::get_if<Primitive>(&op);
      return p && samples(*p, rect);
    });
  };
  if (capture.rect && reads(*capture.rect)) return true;
  return std::any_of(capture.extra_areas.begin(), capture.extra_areas.end(),
                     [&reads](const auto& area) { return reads(area.first); });
}

std::uint16_t saturate16(std::int64_t v) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

}  // namespace

// In VRAM words: mode 0x1B gives x 11 * 64 = 704 and y 256.
std::array<std::uint32_t, 2> page_origin(const Primitive& p) {
  return {(p.mode & 15) * 64, ((p.mode >> 4) & 1) * 256};
}

std::size_t vertex_count(const Primitive& p) { return p.shape == 0 ? 3 : p.shape == 3 ? 2 : 4; }

// Both halves are signed, x in the low one: 0xFFF000A0 gives x 160 and y -16.
std::optional<ScreenOffset> projection_offset(const Primitive& p) {
  if (!p.projection) return std::nullopt;
  const std::uint32_t offset = p.projection->first;
  return ScreenOffset{static_cast<std::int16_t>(offset & 0xFFFF),
                      static_cast<std::int16_t>(offset >> 16)};
}

// The most frequent offset among scene primitives that carry a projection, or nothing when there
// are none.
std::optional<ScreenOffset> scene_offset(std::span<const TraceOp> ops) {
  struct Count {
    ScreenOffset offset;
    std::uint64_t count = 0;
  };
  std::vector<Count> counts;
  // Frames use a few offsets; the index keeps a frame of many distinct ones linear.
  std::unordered_map<std::uint32_t, std::size_t> index;
  // Position of the offset counted last, so a run of equal offsets skips the map. It is only read
  // once `counts` has an entry, which the `empty` test below ensures.
  std::size_t last = 0;
  for (const TraceOp& op : ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p || !is_scene(*p) || !p->projection) continue;
    const ScreenOffset offset = *projection_offset(*p);
    if (counts.empty() || counts[last].offset != offset) {
      const auto [at, added] = index.try_emplace(p->projection->first, counts.size());
      if (added) counts.push_back({offset, 0});
      last = at->second;
    }
    counts[last].count++;
  }
  if (counts.empty()) return std::nullopt;
  // max_element keeps the first of equal counts, which is the first seen.
  return std::max_element(counts.begin(), counts.end(),
                          [](const Count& a, const Count& b) { return a.count < b.count; })
      ->offset;
}

// True when what the primitive shows of its texture lies within `rect`. Corners all inside settle
// it at once. Otherwise the outline is cut to the drawing area first, since texels that fall off
// screen do not count.
bool samples(const Primitive& p, const VramRect& rect) {
  if (!p.textured || colour_depth(p) != 2 || p.shape == 3) return false;
  const auto [page_x, page_y] = page_origin(p);
  const std::size_t n = vertex_count(p);
  const auto texel_point = [&](std::size_t k) {
    // Texel coordinates are read as signed, so 0xFFFF is one left of the page and not far to its
    // right.
    return std::array<double, 2>{page_x + double(static_cast<std::int16_t>(p.vertices[k].u)),
                                 page_y + double(static_cast<std::int16_t>(p.vertices[k].v))};
  };
  bool all_inside = true;
  for (std::size_t k = 0; k < n && all_inside; k++) {
    const auto [tx, ty] = texel_point(k);
    // The far edges are included: a rectangle at x 0 with width 320 accepts a corner at 320, one
    // past its last texel.
    all_inside = tx >= rect.x && tx <= rect.x + rect.w && ty >= rect.y && ty <= rect.y + rect.h;
  }
  if (all_inside) return true;

  // Four-cornered shapes store their corners in strip order. Swapping the last two walks around
  // the edge; taken as stored, the outline would cross itself and clip wrongly.
  const std::array<std::size_t, 4> order =
      n == 3 ? std::array<std::size_t, 4>{0, 1, 2, 0} : std::array<std::size_t, 4>{0, 1, 3, 2};
  std::vector<OutlinePoint> outline;
  for (std::size_t k = 0; k < (n == 3 ? 3u : 4u); k++) {
    const auto& v = p.vertices[order[k]];
    const auto [tx, ty] = texel_point(order[k]);
    outline.push_back({double(v.x), double(v.y), tx, ty});
  }
  const auto [x0, y0, x1, y1] = p.area;
  outline = clip_outline(outline, 0, x0, 1);
  // The area's last column and row are inclusive, so the planes sit one further on.
  outline = clip_outline(outline, 0, x1 + 1.0, -1);
  outline = clip_outline(outline, 1, y0, 1);
  outline = clip_outline(outline, 1, y1 + 1.0, -1);
  // Nothing is left on screen, and `all_of` would be true for an empty outline.
  if (outline.empty()) return false;
  return std::all_of(outline.begin(), outline.end(), [&rect](const OutlinePoint& q) {
    // The slack absorbs rounding in the interpolated crossings.
    return q[2] >= rect.x - 0.001 && q[2] <= rect.x + rect.w + 0.001 && q[3] >= rect.y - 0.001 &&
           q[3] <= rect.y + rect.h + 0.001;
  });
}

// The current capture wins when it is sampled; otherwise the first sampled one of `previous` that
// is not kept, and the current one again as fallback. The result refers to an argument, so that
// must outlive it.
const Capture& sampled_screen(const Capture& current, std::span<const Capture> previous,
                              std::span<const TraceOp> ops) {
  if (previous.empty() || sampled(current, ops)) return current;
  for (const Capture& capture : previous)
    if (!capture.kept && sampled(capture, ops)) return capture;
  return current;
}

VramRect raw_bounds(const Primitive& p) {
  std::array<std::int64_t, 2> lo{p.area[0], p.area[1]}, hi{p.area[2], p.area[3]};
  // Only a drawing area more than 512 wide is narrowed by the vertices; a smaller one is returned
  // whole.
  if (std::int64_t{p.area[2]} - p.area[0] >= 512) {
    const std::size_t n = vertex_count(p);
    const auto* begin = p.vertices.begin();
    const bool projected = std::any_of(begin, begin + n, [](const auto& v) { return v.depth > 0; });
    std::array<double, 2> least{std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::infinity()};
    std::array<double, 2> most{-least[0], -least[1]};
    const auto take = [&](int axis, double value) {
      if (std::isnan(value)) return;
      least[axis] = std::min(least[axis], value);
      most[axis] = std::max(most[axis], value);
    };
    for (std::size_t k = 0; k < n; k++) {
      take(0, p.vertices[k].x);
      take(1, p.vertices[k].y);
      if (projected) {
        take(0, p.vertices[k].position[0]);
        take(1, p.vertices[k].position[1]);
      }
    }
    for (int axis = 0; axis < 2; axis++) {
      const std::int64_t limit = axis == 0 ? 1024 : 512;
      if (projected) {
        // Projected positions get a margin for their fractions: x from 100.3 to 200.2 gives 98 to
        // 203, if the area allows it.
        lo[axis] = std::max<std::int64_t>(lo[axis], saturate16(std::floor(least[axis] - 2)));
        hi[axis] = std::min<std::int64_t>(hi[axis], saturate16(std::ceil(most[axis] + 2.5)));
      } else {
        lo[axis] = std::max(lo[axis], std::clamp<std::int64_t>(least[axis], 0, limit));
        hi[axis] = std::min(hi[axis], std::clamp<std::int64_t>(most[axis], 0, limit - 1));
      }
    }
  }
  // `hi` is inclusive, hence the 1. When vertices and area do not overlap, `hi` falls below `lo`
  // and the size saturates to 0 instead of wrapping.
  return {saturate16(lo[0]), saturate16(lo[1]), saturate16(hi[0] + 1 - lo[0]),
          saturate16(hi[1] + 1 - lo[1])};
}

std::uint16_t texel(const VramWords& vram, const Primitive& p, std::uint8_t u, std::uint8_t v) {
  const std::uint32_t window = p.window;
  const auto windowed = [](std::uint32_t c, std::uint32_t mask, std::uint32_t offset) {
    // Bits under the mask come from the offset, the rest from the coordinate: u 77 with mask 31
    // and offset 4 keeps 5 and gives 37.
    return ((c & ~(mask * 8)) | ((offset & mask) * 8)) & 255;
  };
  const std::uint32_t wu = windowed(u, window & 31, (window >> 10) & 31);
  const std::uint32_t wv = windowed(v, (window >> 5) & 31, (window >> 15) & 31);
  const auto [page_x, page_y] = page_origin(p);
  const std::uint32_t row = page_y + wv;
  const std::uint32_t clut_x = (p.clut & 63) * 16, clut_y = (p.clut >> 6) & 511;
  switch (colour_depth(p)) {
    case 0: {
      // Four texels share a word, lowest bits first: wu 6 reads the second word, shifted by 8. The
      // four bits then index the colour table row.
      const std::uint16_t word = vram.at(page_x + wu / 4, row);
      return vram.at(clut_x + ((word >> ((wu & 3) * 4)) & 15), clut_y);
    }
    case 1: {
      const std::uint16_t word = vram.at(page_x + wu / 2, row);
      return vram.at(clut_x + ((word >> ((wu & 1) * 8)) & 255), clut_y);
    }
    // The word is the colour itself, so the table position goes unused.
    default:
      return vram.at(page_x + wu, row);
  }
}

}  // namespace qel_render::enhanced
