// Read-only questions of one frame's trace: where sprites stand, the depth drawn mid-screen and
// how far the frame draws from its own picture.
#include "qel_render/enhanced/frame/frame_queries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "qel_render/enhanced/frame/motion.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;

// Derives facts about a frame from its op list alone, without changing it. sprite_feet finds one
// ground point per sprite owner, and sprite_raises takes that map to measure how far pieces reach
// below it. The raises are keyed by the exact bits of the foot point, so a lookup must use the
// same unmodified point. central_depth and framebuffer_end each scan the ops on their own, and
// framebuffer_effect only asks whether the latter found something.
bool projected_sprite(const Primitive& p) {
  return p.class_of == Class::kSpritePiece && p.projection.has_value();
}

// Length shared by two intervals, 0 when they are apart: 0 to 10 and 6 to 16 share 4. The 64-bit
// sums keep large rectangles from wrapping.
std::int64_t overlap(std::int64_t a, std::int64_t a_size, std::int64_t b, std::int64_t b_size) {
  return std::max<std::int64_t>(0, std::min(a + a_size, b + b_size) - std::max(a, b));
}

}  // namespace

// Gives floats an exact, hashable identity; 0.0 and -0.0 count as different points.
std::array<std::uint32_t, 3> point_bits(const std::array<float, 3>& p) {
  return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]),
          std::bit_cast<std::uint32_t>(p[2])};
}

// An anchor takes precedence, and the last one in the trace wins for its owner. Otherwise the foot
// is the mean x, largest y and mean z of the view points. An owner with neither gets no entry.
FeetMap sprite_feet(std::span<const TraceOp> ops) {
  struct Points {
    // y grows downwards, so the lowest point is the one with the largest y.
    float x = 0, lowest = std::numeric_limits<float>::lowest(), z = 0;
    std::uint64_t count = 0;
  };
  FeetMap feet;
  std::unordered_map<std::uint32_t, Points> points;
  for (const TraceOp& op : ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p || !projected_sprite(*p)) continue;
    if (p->anchor) feet[p->owner] = unproject(*p, p->anchor->first, p->anchor->second);
    for (std::size_t k = 0; k < vertex_count(*p); ++k) {
      const auto v = view_point(*p, k);
      if (!v) continue;
      Points& s = points[p->owner];
      s.x += (*v)[0];
      if ((*v)[1] > s.lowest) s.lowest = (*v)[1];
      s.z += (*v)[2];
      s.count++;
    }
  }
  for (const auto& [sprite, s] : points) {
    // Never zero: an entry is created only together with its first counted point.
    const float n = static_cast<float>(s.count);
    // try_emplace leaves a foot already taken from an anchor untouched.
    feet.try_emplace(sprite, std::array<float, 3>{s.x / n, s.lowest, s.z / n});
  }
  return feet;
}

// With a foot at y 100 and a vertex at y 112 the raise is 12. Sprites standing on the same point
// share one entry, which holds their maximum.
RaiseMap sprite_raises(std::span<const TraceOp> ops, const FeetMap& feet) {
  const std::optional<ScreenOffset> scene = scene_offset(ops);
  RaiseMap raises;
  for (const TraceOp& op : ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p || !projected_sprite(*p)) continue;
    if (scene && projection_offset(*p) != scene) continue;
    const auto f = feet.find(p->owner);
    if (f == feet.end()) continue;
    float& raise = raises.try_emplace(point_bits(f->second), 0.0f).first->second;
    for (std::size_t k = 0; k < vertex_count(*p); ++k)
      if (const auto v = view_point(*p, k); v && (*v)[1] - f->second[1] > raise)
        raise = (*v)[1] - f->second[1];
  }
  // Negligible raises are removed; a reader has to take a missing entry as zero.
  std::erase_if(raises, [](const auto& entry) { return !(entry.second >= 0.01f); });
  return raises;
}

// Median depth of the primitives whose mean corner falls near the middle of the area. For 320 by
// 240 that means within about 53 pixels across and 48 down.
std::optional<float> central_depth(std::span<const TraceOp> ops, const Area& area) {
  const std::optional<ScreenOffset> scene = scene_offset(ops);
  const float cx = static_cast<float>(area.x) + 0.5f * static_cast<float>(area.width);
  const float cy = static_cast<float>(area.y) + 0.5f * static_cast<float>(area.height);
  const float lx = static_cast<float>(area.width) / 6, ly = static_cast<float>(area.height) / 5;
  std::vector<float> depths;
  for (const TraceOp& op : ops) {
    const auto* p = std::get_if<Primitive>(&op);
    if (!p || p->revealed || p->class_of == Class::kFlat) continue;
    // Primitives without a projection still count; those projected with another offset do not.
    if (p->projection && scene && projection_offset(*p) != scene) continue;
    const std::size_t n = vertex_count(*p);
    float mx = 0, my = 0;
    for (std::size_t k = 0; k < n; ++k) {
      mx += p->vertices[k].position[0];
      my += p->vertices[k].position[1];
    }
    mx /= static_cast<float>(n);
    my /= static_cast<float>(n);
    const float d = p->depth();
    if (std::fabs(mx - cx) < lx && std::fabs(my - cy) < ly && d > 0) depths.push_back(d);
  }
  if (depths.empty()) return std::nullopt;
  // With an even count this is the upper of the two middle values: four depths give the third
  // smallest. nth_element settles just that position, which is all that is needed.
  const auto middle = depths.begin() + static_cast<std::ptrdiff_t>(depths.size() / 2);
  std::nth_element(depths.begin(), middle, depths.end());
  return *middle;
}

// Index of the last primitive that samples the display, or a copy taken from it, once scene
// content has been drawn.
std::optional<std::size_t> framebuffer_end(std::span<const TraceOp> ops, const VramRect& display) {
  std::vector<VramRect> sources{display};
  bool scene = false;
  std::optional<std::size_t> end;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (const auto* p = std::get_if<Primitive>(&ops[i])) {
      // Tested before scene is updated, so the first scene primitive cannot count as reading the
      // frame back.
      if (scene && std::ranges::any_of(sources, [&](const VramRect& r) { return samples(*p, r); }))
        end = i;
      scene = scene || p->class_of != Class::kFlat;
    } else if (const auto* c = std::get_if<qel_gpu::trace::Copy>(&ops[i]); c && scene) {
      const std::int64_t area = std::int64_t{c->width} * c->height;
      const std::int64_t inside = overlap(c->source_x, c->width, display.x, display.w) *
                                  overlap(c->source_y, c->height, display.y, display.h);
      // The copy's source must lie wholly within the display: a 64 by 32 copy needs all 2048
      // pixels inside. Copies of earlier copies are not followed.
      if (inside != area) continue;
      const VramRect to{c->destination_x, c->destination_y, c->width, c->height};
      // A rectangle already among the sources adds nothing; this keeps a frame of many
      // repeated copies from growing the list.
      if (std::ranges::find(sources, to) == sources.end()) sources.push_back(to);
    }
  }
  return end;
}

bool framebuffer_effect(std::span<const TraceOp> ops, const VramRect& display) {
  return framebuffer_end(ops, display).has_value();
}

}  // namespace qel_render::enhanced::frame
