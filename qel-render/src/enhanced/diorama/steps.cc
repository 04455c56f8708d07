// The small steps of rebuilding a frame's scene on the diorama's table.
#include "qel_render/enhanced/diorama/steps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "qel_render/enhanced/alternatives.h"
#include "qel_render/enhanced/frame/motion.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::diorama {
namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::TraceVertex;
using qel_gpu::trace::VramRect;
using Point = std::array<float, 3>;

// Holds separate helpers for placing a frame's primitives and reworking its trace. Wall turns
// display pixels into points on a plane at one fixed depth and passes them to the Builder. Blocks
// keeps one bit for each 16 by 16 cell of VRAM, 64 columns by 32 rows, telling which cells later
// ops still read. Faced::create fills it while walking the trace backwards, and Faced::ops then
// splices the replacements in by index, so both need the same trace.
constexpr float kWallDepth = -0.448f;  // 2 mm before the box's back face
constexpr float kHalfWidth = 0.45f;
constexpr float kFloor = -0.25f;

// Sets a bit for each 16-word column from x0 to x1 inclusive, wrapping past the right edge: 1000
// to 1040 sets bits 62, 63, 0 and 1.
std::uint64_t column_mask(std::int64_t x0, std::int64_t x1) {
  if (x1 - x0 >= 1023) return ~0ull;
  const std::int64_t c0 = ((x0 / 16) % 64 + 64) % 64, c1 = ((x1 / 16) % 64 + 64) % 64;
  const auto from = [](std::int64_t c) { return ~0ull << c; };
  const auto upto = [](std::int64_t c) { return c >= 63 ? ~0ull : (1ull << (c + 1)) - 1; };
  return c1 >= c0 ? from(c0) & upto(c1) : from(c0) | upto(c1);
}

// The u (or v) range a textured primitive reads: its own span widened by one texel when the
// window is off and every coordinate lies on the page, else the whole page.
std::pair<std::int32_t, std::int32_t> texel_range(const Primitive& p, bool u) {
  const std::size_t n = vertex_count(p);
  std::int32_t low = std::numeric_limits<std::int32_t>::max(),
               high = std::numeric_limits<std::int32_t>::min();
  bool on_page = true;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t c = static_cast<std::int16_t>(u ? p.vertices[k].u : p.vertices[k].v);
    on_page = on_page && c >= 0 && c <= 255;
    low = std::min(low, c);
    high = std::max(high, c);
  }
  if ((p.window & 0xFFFFF) != 0 || !on_page) return {0, 255};
  // The clamps keep the widened range on the page: 16 to 31 becomes 15 to 32, while 0 to 255
  // stays.
  return {std::max(low - 1, 0), std::min(high, 254) + 1};
}

void mark_texels(Blocks& blocks, const Primitive& p) {
  const std::int64_t page_x = (p.mode & 15) * 64, page_y = (p.mode & 16) ? 256 : 0;
  const std::uint32_t depth = (p.mode >> 7) & 3;
  // Texels share 16-bit words, four to a word at depth 0 and two at depth 1, so the shift turns
  // texel columns into word columns.
  const int shift = depth == 0 ? 2 : depth == 1 ? 1 : 0;
  const auto [u0, u1] = texel_range(p, true);
  const auto [v0, v1] = texel_range(p, false);
  blocks.mark((u0 >> shift) + page_x, (u1 >> shift) + page_x,
              std::min<std::int64_t>(v0 + page_y, 511) / 16,
              std::max<std::int64_t>(v1 + page_y, 0) / 16);
  if (depth <= 1) {
    // The palette is read too. Its x is a multiple of 16, so 16 entries fill one column, while
    // depth 1 needs 16 columns for its 256.
    const std::int64_t x = (p.clut & 63) * 16, row = ((p.clut >> 6) & 511) / 16;
    blocks.mark(x, x + (depth == 0 ? 0 : 240), row, row);
  }
}

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

}  // namespace

void Blocks::mark(std::int64_t x0, std::int64_t x1, std::int64_t row0, std::int64_t row1) {
  const std::uint64_t mask = column_mask(x0, x1);
  for (std::int64_t r = std::max<std::int64_t>(row0, 0); r <= std::min<std::int64_t>(row1, 31); ++r)
    rows[static_cast<std::size_t>(r)] |= mask;
}

// Meant for a walk from the last op to the first: reads set bits, and a write clears them because
// older contents no longer reach those reads. A copy marks only its source.
void Blocks::apply(const TraceOp& op) {
  if (const auto* p = std::get_if<Primitive>(&op)) {
    if (p->textured) mark_texels(*this, *p);
  } else if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&op)) {
    const std::int64_t w = std::max<std::int64_t>(c->width, 1),
                       h = std::max<std::int64_t>(c->height, 1);
    mark(c->source_x, c->source_x + w - 1, std::min<std::int64_t>(c->source_y, 511) / 16,
         std::min<std::int64_t>(c->source_y + h - 1, 511) / 16);
  } else if (const auto* w = std::get_if<qel_gpu::trace::Write>(&op)) {
    const VramRect& r = w->rect;
    if (std::int64_t{r.x} + r.w > 1024) return;
    // Only blocks the write covers completely may be cleared, since a partly covered one still
    // holds older pixels. With x 8 and width 40, columns 1 and 2 are cleared and column 0 stays
    // marked.
    const std::int64_t c0 = (std::int64_t{r.x} + 15) / 16, c1 = (std::int64_t{r.x} + r.w) / 16 - 1;
    const std::int64_t r0 = (std::int64_t{r.y} + 15) / 16;
    const std::int64_t r1 = std::min<std::int64_t>((std::int64_t{r.y} + r.h) / 16 - 1, 31);
    if (c0 > c1 || r0 > r1) return;
    const std::uint64_t mask = column_mask(c0 * 16, c1 * 16);
    for (std::int64_t row = r0; row <= r1; ++row) rows[static_cast<std::size_t>(row)] &= ~mask;
  }
}

// Compares whole blocks, so true can also mean that the areas merely share a block without
// overlapping.
bool Blocks::meets(const VramRect& r) const {
  const std::int64_t w = std::max<std::int64_t>(r.w, 1), h = std::max<std::int64_t>(r.h, 1);
  const std::uint64_t mask = column_mask(r.x, r.x + w - 1);
  const std::int64_t r0 = std::min<std::int64_t>(r.y, 511) / 16;
  const std::int64_t r1 = std::min<std::int64_t>(r.y + h - 1, 511) / 16;
  for (std::int64_t row = r0; row <= r1; ++row)
    if (rows[static_cast<std::size_t>(row)] & mask) return true;
  return false;
}

Wall Wall::create(const VramRect& display) {
  Wall w;
  w.origin_x = display.x;
  w.origin_y = display.y;
  // The display's width spans -0.45 to 0.45, and top is chosen so that its bottom edge lands on
  // kFloor. For 320 by 240, scale is 0.0028125 and top is 0.675 - 0.25 = 0.425.
  w.scale = 0.9f / float(std::max<std::uint32_t>(display.w, 1));
  w.top = float(display.h) * w.scale + kFloor;
  return w;
}

Point Wall::map(float x, float y) const {
  return {(x - origin_x) * scale - kHalfWidth, top - (y - origin_y) * scale, kWallDepth};
}

void Wall::draw(Builder& builder, const Primitive& p) const {
  const std::size_t n = vertex_count(p);
  std::array<Point, 4> points{};
  for (std::size_t k = 0; k < n; ++k)
    points[k] = map(float(p.vertices[k].x), float(p.vertices[k].y));
  // Declared outside the branch because source may point at it until the builder call below.
  Primitive drawn;
  const Primitive* source = &p;
  std::size_t count = n;
  if (p.shape == 3) {
    // A ribbon half a pixel to either side of the line.
    const Point a = points[0], b = points[1];
    const Point e = minus(b, a);
    const float length = std::hypot(e[0], e[1]);
    // The line's unit normal. A zero or non-finite length gives no offset, which avoids dividing
    // by it.
    const Point q = length > 0 && std::isfinite(length) ? Point{e[1] / length, -e[0] / length, 0}
                                                        : Point{0, 0, 0};
    const Point o{q[0] * scale / 2, q[1] * scale / 2, 0};
    points = {minus(a, o), Point{a[0] + o[0], a[1] + o[1], a[2]}, minus(b, o),
              Point{b[0] + o[0], b[1] + o[1], b[2]}};
    drawn = p;
    drawn.shape = 1;
    drawn.vertices = {p.vertices[0], p.vertices[0], p.vertices[1], p.vertices[1]};
    source = &drawn;
    count = 4;
  }
  const Point &p0 = points[0], &p1 = points[1], &p2 = points[2];
  // True when the first three points turn clockwise on the wall, with x to the right and y up.
  const bool flip = (p2[1] - p0[1]) * (p1[0] - p0[0]) < (p2[0] - p0[0]) * (p1[1] - p0[1]);
  builder.world_primitive(*source, std::span(points).first(count), true, Space::CulledEye, flip,
                          std::nullopt);
}

// The sign of the first point dotted with the cross product of the next two tells on which side of
// the triangle's plane the view origin lies. A missing view point or a plane through the origin
// gives 0.
int facing(const Primitive& p) {
  std::array<Point, 3> v{};
  for (std::size_t k = 0; k < 3; ++k) {
    const std::optional<Point> point = frame::view_point(p, k);
    if (!point) return 0;
    v[k] = *point;
  }
  const Point c{v[1][1] * v[2][2] - v[1][2] * v[2][1], v[1][2] * v[2][0] - v[1][0] * v[2][2],
                v[1][0] * v[2][1] - v[1][1] * v[2][0]};
  const float triple = v[0][0] * c[0] + v[0][1] * c[1] + v[0][2] * c[2];
  return triple > 0 ? 1 : triple < 0 ? -1 : 0;
}

// Collects the replacements, finds which saved pictures collide with later reads, then appends
// writes that put those back. Records are compared by address, and a primitive whose record was
// already met gets an empty list, so it drops out of the trace.
Faced Faced::create(std::span<const TraceOp> ops) {
  Faced faced;
  std::vector<const qel_gpu::trace::SpriteFacing*> met;
  // The saved pixels of each replacement, by its place in `replacements`.
  std::vector<const std::vector<std::pair<VramRect, qel_gpu::trace::SharedPixels>>*> saved;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto* p = std::get_if<Primitive>(&ops[i]);
    if (!p || !p->facing) continue;
    const qel_gpu::trace::SpriteFacing* record = p->facing.get();
    std::vector<TraceOp> replacement;
    const bool first = std::find(met.begin(), met.end(), record) == met.end();
    if (first) {
      met.push_back(record);
      for (const auto& [rect, pixels] : record->textures)
        replacement.emplace_back(qel_gpu::trace::Write{pixels, rect, true});
      for (const auto& part : record->parts)
        replacement.emplace_back(alternative_part(*p, part, {}));
    }
    saved.push_back(first && !record->pictures.empty() ? &record->pictures : nullptr);
    faced.replacements.emplace_back(i, std::move(replacement));
  }
  if (faced.replacements.empty()) return faced;

  // From the last op back: the blocks that the ops after each point sample before rewriting.
  Blocks blocks;
  std::vector<bool> conflicts(faced.replacements.size(), false);
  std::size_t next = faced.replacements.size();
  for (std::size_t i = ops.size(); i-- > 0;) {
    if (next > 0 && faced.replacements[next - 1].first == i) {
      --next;
      // Tested before this replacement's own ops are applied, so that blocks describes only what
      // follows it. The replaced primitive itself is never applied.
      if (const auto* pictures = saved[next])
        for (const auto& entry : *pictures)
          conflicts[next] = conflicts[next] || blocks.meets(entry.first);
      const std::vector<TraceOp>& list = faced.replacements[next].second;
      for (std::size_t k = list.size(); k-- > 0;) blocks.apply(list[k]);
    } else {
      blocks.apply(ops[i]);
    }
  }
  for (std::size_t k = 0; k < faced.replacements.size(); ++k) {
    if (!conflicts[k]) continue;
    for (const auto& [rect, pixels] : *saved[k])
      faced.replacements[k].second.emplace_back(qel_gpu::trace::Write{pixels, rect, true});
  }
  return faced;
}

// One cursor is enough because create stores the indices in rising order. An empty list simply
// removes its op.
std::vector<TraceOp> Faced::ops(std::span<const TraceOp> trace) const {
  std::vector<TraceOp> out;
  out.reserve(trace.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (next < replacements.size() && replacements[next].first == i) {
      out.insert(out.end(), replacements[next].second.begin(), replacements[next].second.end());
      ++next;
    } else {
      out.push_back(trace[i]);
    }
  }
  return out;
}

// Gives each corner of the bounding box, ordered top left, top right, bottom left, bottom right,
// the colour of its nearest vertex. The earlier vertex wins a tie, and one vertex can serve
// several corners.
Colours tint_colors(std::span<const TraceVertex> vertices) {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const TraceVertex& v : vertices) {
    x0 = std::min(x0, float(v.x)), x1 = std::max(x1, float(v.x));
    y0 = std::min(y0, float(v.y)), y1 = std::max(y1, float(v.y));
  }
  const std::array<std::array<float, 2>, 4> corners{{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
  Colours out{};
  for (std::size_t c = 0; c < 4; ++c) {
    const TraceVertex* nearest = nullptr;
    float best = 0;
    for (const TraceVertex& v : vertices) {
      const float d = std::hypot(float(v.x) - corners[c][0], float(v.y) - corners[c][1]);
      if (!nearest || d < best) nearest = &v, best = d;
    }
    for (std::size_t k = 0; k < 4; ++k) out[c][k] = float((nearest->colour >> (8 * k)) & 255);
  }
  return out;
}

Primitive fill_primitive(const qel_gpu::trace::Fill& fill, const RenderOptions& options) {
  const std::array<float, 3> rgb = fill_color(fill.colour, options);
  std::uint32_t colour = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const float c = std::round(rgb[k] * 255);
    // The form !(c > 0) also sends NaN to 0, and the upper test keeps the float within 32-bit
    // range before it is converted.
    const std::uint32_t byte = !(c > 0) ? 0 : c >= 4294967295.0f ? 0xFFFFFFFF : std::uint32_t(c);
    colour |= byte << (8 * k);
  }
  const VramRect& r = fill.rect;
  Primitive p;
  p.shape = 1;
  const std::array<std::array<std::int32_t, 2>, 4> corners{
      {{r.x, r.y}, {r.x + r.w, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}}};
  for (std::size_t k = 0; k < 4; ++k) {
    TraceVertex& v = p.vertices[k];
    v.x = corners[k][0], v.y = corners[k][1];
    v.position = {float(v.x), float(v.y)};
    v.colour = colour;
  }
  // The area's far corner is inclusive: x 0 with width 320 ends at 319. An empty rectangle at 0
  // gives -1, held at 0 so the cast cannot wrap.
  const auto end = [](std::int32_t v) { return static_cast<std::uint16_t>(std::max(v, 0)); };
  p.area = {r.x, r.y, end(std::int32_t{r.x} + r.w - 1), end(std::int32_t{r.y} + r.h - 1)};
  return p;
}

// The matrix is stored by columns: v = {0, 1, 0} yields m[3], m[4], m[5].
std::array<float, 3> battle_position(const std::array<float, 9>& m, const std::array<float, 3>& v) {
  return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
          m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}

}  // namespace qel_render::enhanced::diorama
