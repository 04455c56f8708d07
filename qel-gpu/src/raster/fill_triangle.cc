// The triangle fill's dispatch: a primitive's rows worked out straight from its vertices, and
// the member of its texture depth, window, modulation, shading and blending that draws them.
// The textured members are compiled in units of their own (triangle_*.cc).

#include <algorithm>

#include "qel_gpu/raster.h"
#include "raster/pixel.h"
#include "raster/triangle_fill.h"
#include "raster/triangle_walks.h"

namespace qel_gpu::raster {
namespace triangles {

// The untextured members, whose walks take little time, are compiled here.
template <>
const MemberGroup Members<0, false, false>::group = kGroup<0, false, false>;

#ifdef QEL_GPU_WIDE_SPANS
// The AVX2 path's code also shifts by BMI2's instructions, which every processor with AVX2 has.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi2") != 0;
}();
#endif

constinit thread_local bool plain_chosen = false;

}  // namespace triangles

namespace {

using triangles::Members;

// ceil(2^19 / d) for the denominators of kReciprocals. On the rows of an edge no taller than 512
// rows and no wider than 1023 columns, the numerators (y - y_a) * dx (less one on a right edge) lie
// within +-2^19; adding this many denominators makes them positive and keeps them below 2^22,
// where the reciprocals divide exactly.
constexpr std::int64_t kLiftedNumerator = std::int64_t{1} << 19;
constexpr auto kLiftCounts = [] {
  std::array<std::uint32_t, 513> out{};
  for (std::int64_t d = 1; d < static_cast<std::int64_t>(out.size()); ++d) {
    out[static_cast<std::size_t>(d)] = static_cast<std::uint32_t>((kLiftedNumerator + d - 1) / d);
  }
  return out;
}();

// One edge of a side straight from its ends, set whole by `cover` before it is read: without
// default values its three edges are not zeroed first, a string store a triangle.
struct SideEdge {
  std::int64_t x;  // the end it runs from
  std::int64_t y;
  std::int64_t dx;
  std::int64_t dy;
  std::int32_t top;
  std::int32_t bottom;
};

struct DirectSide {
  const SideEdge* upper = nullptr;
  const SideEdge* lower = nullptr;
};

// An edge's bound on the rows of the box from row `from` on, as TriangleRows steps it: a right
// edge bounds row y at x_a + floor(((y - y_a) * dx - 1) / dy), a left edge at
// x_a - floor((y - y_a) * dx / -dy); on row from + i the bound is base -+ (product >> 31) with
// product stepped i times.
struct EdgeStepper {
  std::int64_t product;
  std::int64_t step;
  std::int64_t base;
};

template <bool kLeft>
EdgeStepper stepper_at(const SideEdge& e, std::int32_t y_min, std::int32_t from) {
  const std::int64_t d = e.dy < 0 ? -e.dy : e.dy;
  const auto lift = static_cast<std::int64_t>(kLiftCounts[static_cast<std::size_t>(d)]);
  const auto reciprocal = static_cast<std::int64_t>(kReciprocals[static_cast<std::size_t>(d)]);
  const std::int64_t numerator =
      (std::int64_t{y_min} + from - e.y) * e.dx - (kLeft ? 0 : 1) + lift * d;
  return {numerator * reciprocal, e.dx * reciprocal, kLeft ? e.x + lift : e.x - lift};
}

// Both sides' bounds over the rows from..to - 1, each held within the box's columns. On the
// rows it spans an edge lies between its ends' columns, so without a clip cutting the
// triangle's columns (kClamped false) the bounds need no holding.
template <bool kClamped>
[[gnu::always_inline]] inline void step_rows(EdgeStepper& left, EdgeStepper& right,
                                             std::int64_t x_min, std::int64_t x_max,
                                             std::int32_t from, std::int32_t to, Coverage& out) {
  for (std::int32_t k = from; k < to; ++k) {
    const std::int64_t l = left.base - (left.product >> kReciprocalShift);
    const std::int64_t r = right.base + (right.product >> kReciprocalShift);
    out.columns[k] = {static_cast<std::int16_t>(kClamped ? std::clamp(l, x_min, x_max + 1) : l),
                      static_cast<std::int16_t>(kClamped ? std::clamp(r, x_min - 1, x_max) : r)};
    left.product += left.step;
    right.product += right.step;
  }
}

// The bounds of rows from..to - 1 from the sides' edges. Of a triangle's three edges that are
// not horizontal, two lie on one side: at most one side changes edge, at its middle vertex.
template <bool kClamped>
void step_sides(const DirectSide (&sides)[2], const Box& box, std::int32_t from, std::int32_t to,
                Coverage& out) {
  const std::int64_t x_min = box.x_min, x_max = box.x_max;
  const int changing = sides[0].lower != nullptr ? 0 : 1;
  const DirectSide& side = sides[changing];
  const std::int32_t split = side.lower == nullptr
                                 ? out.end
                                 : std::clamp(side.upper->bottom - box.y_min, out.first, out.end);
  const auto edge = [&](int s, bool lower) -> const SideEdge& {
    return s == changing && lower ? *side.lower : *sides[s].upper;
  };
  const std::int32_t middle = std::clamp(split, from, to);
  if (from < middle) {
    EdgeStepper left = stepper_at<true>(edge(0, false), box.y_min, from);
    EdgeStepper right = stepper_at<false>(edge(1, false), box.y_min, from);
    step_rows<kClamped>(left, right, x_min, x_max, from, middle, out);
  }
  if (middle < to) {
    EdgeStepper left = stepper_at<true>(edge(0, true), box.y_min, middle);
    EdgeStepper right = stepper_at<false>(edge(1, true), box.y_min, middle);
    step_rows<kClamped>(left, right, x_min, x_max, middle, to, out);
  }
}

enum class Covered { kNothing, kRows, kTooLarge };

// The rows TriangleRows::create and columns_of give together, worked out straight from the
// vertices for triangles within the console's size limit (the pixels are the same: each
// edge's bound is the same floor, divided by the same exact reciprocals); kTooLarge, with
// nothing written, for any other triangle. `clip` lies inside video memory.
Covered cover(const std::array<Vertex, 3>& v, const ClipRect& clip, Box& box, Coverage& out) {
  const std::int64_t c1 = (std::int64_t{v[1].x} - v[0].x) * (std::int64_t{v[2].y} - v[0].y);
  const std::int64_t c2 = (std::int64_t{v[1].y} - v[0].y) * (std::int64_t{v[2].x} - v[0].x);
  if (c1 == c2) {
    return Covered::kNothing;
  }
  const auto [x_lo, x_hi] = std::minmax({v[0].x, v[1].x, v[2].x});
  const auto [y_lo, y_hi] = std::minmax({v[0].y, v[1].y, v[2].y});
  box = {std::max(x_lo, clip.left), std::min(x_hi, clip.right), std::max(y_lo, clip.top),
         std::min(y_hi, clip.bottom)};
  if (box.x_min > box.x_max || box.y_min > box.y_max) {
    return Covered::kNothing;
  }
  const Vertex* const ends[3] = {&v[0], c1 > c2 ? &v[1] : &v[2], c1 > c2 ? &v[2] : &v[1]};
  const std::int32_t count = box.y_max - box.y_min + 1;
  std::int64_t first = 0, end = count;
  SideEdge edges[3];
  DirectSide sides[2];  // left, right
  // Unrolled, so that each edge's ends and side are known where it is set.
#pragma GCC unroll 3
  for (int e = 0; e < 3; ++e) {
    const Vertex& a = *ends[e];
    const Vertex& b = *ends[(e + 1) % 3];
    SideEdge& edge = edges[e];
    edge = {a.x,
            a.y,
            std::int64_t{b.x} - a.x,
            std::int64_t{b.y} - a.y,
            std::min(a.y, b.y),
            std::max(a.y, b.y)};
    if (edge.dy == 0) {
      // A top edge's row is the first covered, a bottom edge's the first past the rows.
      if (edge.dx > 0) {
        first = std::max(first, edge.y - box.y_min);
      } else {
        end = std::min(end, edge.y - box.y_min);
      }
      continue;
    }
    if (edge.dy < -512 || edge.dy > 512 || edge.dx < -1023 || edge.dx > 1023) {
      return Covered::kTooLarge;
    }
    DirectSide& side = sides[edge.dy < 0 ? 0 : 1];
    if (side.upper == nullptr) {
      side.upper = &edge;
    } else if (edge.top < side.upper->top) {
      side = {&edge, side.upper};
    } else {
      side.lower = &edge;
    }
  }
  out.y = box.y_min;
  out.first = static_cast<std::int32_t>(std::clamp<std::int64_t>(first, 0, count));
  out.end = static_cast<std::int32_t>(std::clamp<std::int64_t>(end, 0, count));
  if (out.first >= out.end || sides[0].upper == nullptr || sides[1].upper == nullptr) {
    return Covered::kNothing;
  }
  if (x_lo >= clip.left && x_hi <= clip.right) {
    step_sides<false>(sides, box, out.first, out.end, out);
  } else {
    step_sides<true>(sides, box, out.first, out.end, out);
  }
  return Covered::kRows;
}

// [depth][windowed][modulated]; depth 0 has only its unwindowed, unmodulated group.
constexpr std::array<std::array<std::array<const MemberGroup*, 2>, 2>, 4> kGroups = {{
    {{{&Members<0, false, false>::group, &Members<0, false, false>::group},
      {&Members<0, false, false>::group, &Members<0, false, false>::group}}},
    {{{&Members<1, false, false>::group, &Members<1, false, true>::group},
      {&Members<1, true, false>::group, &Members<1, true, true>::group}}},
    {{{&Members<2, false, false>::group, &Members<2, false, true>::group},
      {&Members<2, true, false>::group, &Members<2, true, true>::group}}},
    {{{&Members<3, false, false>::group, &Members<3, false, true>::group},
      {&Members<3, true, false>::group, &Members<3, true, true>::group}}},
}};

const MemberFills& member_fills(const TriangleMember& m) {
  return (*kGroups[std::clamp(m.depth, 0, 3)][m.windowed][m.modulated])[m.gouraud][m.blended];
}

}  // namespace

bool span_path_available(SpanPath path) {
  switch (path) {
    case SpanPath::kPlain:
      return true;
    case SpanPath::kAvx2:
#ifdef QEL_GPU_WIDE_SPANS
      return triangles::kHasAvx2;
#else
      return false;
#endif
  }
  return false;
}

// One this machine lacks leaves the thread on the plain path (triangles::avx2_chosen).
void use_span_path(SpanPath path) { triangles::plain_chosen = path != SpanPath::kAvx2; }

SpanPath span_path() { return triangles::avx2_chosen() ? SpanPath::kAvx2 : SpanPath::kPlain; }

TriangleFill triangle_fill(const TriangleMember& m) { return member_fills(m).whole; }

namespace {

// Inlined into run_triangle, which asks for it once a triangle.
[[gnu::always_inline]] inline TriangleMember member_of(const Shader& shader, const Vertex& first) {
  if (!shader.textured) {
    return {0, false, false, shader.gouraud, shader.semi_transparent};
  }
  const int depth = static_cast<int>(std::min(shader.texture_depth, 2u)) + 1;
  const bool grey = first.r == 128 && first.g == 128 && first.b == 128;
  const bool modulated = !shader.raw_texture && (shader.gouraud || shader.dither || !grey);
  return {depth, shader.windowed(), modulated, shader.gouraud && !shader.raw_texture,
          shader.semi_transparent};
}

}  // namespace

TriangleMember triangle_member(const Shader& shader, const Vertex& first) {
  return member_of(shader, first);
}

void run_triangle(Vram vram, const ClipRect& area, const Shader& shader, const Triangle& op,
                  TexelCache* texels) {
  const std::array<Vertex, 3>& v = op.vertices;
  const ClipRect clip = pixel::inside_vram(area);
  const TriangleMember member = member_of(shader, v[0]);
  const std::int64_t scaled_area = member.depth > 0 || member.gouraud ? op.area : 0;
  Box box;
  Coverage coverage;
  switch (cover(v, clip, box, coverage)) {
    case Covered::kNothing:
      return;
    case Covered::kRows:
      member_fills(member).covered(vram, box, coverage, v, scaled_area, shader, texels);
      return;
    case Covered::kTooLarge:
      break;
  }
  // Beyond the console's size limit: the exact walk.
  if (const std::optional<TriangleRows> rows =
          TriangleRows::create({v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}, clip)) {
    member_fills(member).whole(vram, *rows, v, scaled_area, shader);
  }
}

std::optional<ClipRect> prepare_triangle(Triangle& triangle, const ClipRect& drawing_area) {
  std::array<Vertex, 3>& v = triangle.vertices;
  const auto [x_lo, x_hi] = std::minmax({v[0].x, v[1].x, v[2].x});
  const auto [y_lo, y_hi] = std::minmax({v[0].y, v[1].y, v[2].y});
  if (std::int64_t{x_hi} - x_lo > 1023 || std::int64_t{y_hi} - y_lo > 511) {
    return std::nullopt;
  }
  std::int64_t area = (std::int64_t{v[1].x} - v[0].x) * (std::int64_t{v[2].y} - v[0].y) -
                      (std::int64_t{v[1].y} - v[0].y) * (std::int64_t{v[2].x} - v[0].x);
  if (area == 0) {
    return std::nullopt;
  }
  if (area < 0) {
    std::swap(v[1], v[2]);
    area = -area;
  }
  triangle.area = area;
  return ClipRect{std::max(drawing_area.left, x_lo), std::max(drawing_area.top, y_lo),
                  std::min(drawing_area.right, x_hi), std::min(drawing_area.bottom, y_hi)};
}

}  // namespace qel_gpu::raster
