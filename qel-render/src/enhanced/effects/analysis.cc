// One reading of a frame's trace: the scene's depth spread, its subjects' depth band and its
// sprite groups.

#include "qel_render/enhanced/effects/analysis.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <variant>

#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::effects {

namespace {

using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;

// Walks the ops once and gathers depths, subjects and sprite groups from primitives that have both
// a class and a usable depth. Parts with a common owner are merged by widening their boxes and
// depths. Only after the walk are small groups and ill-sized subjects dropped, since a single part
// says little about the whole. The depth range is computed before subject_band, which needs its
// span and falls back on it when neither subjects nor central depths exist.
struct Box {
  std::array<float, 2> min{}, max{};

  float width() const { return max[0] - min[0]; }
  float height() const { return max[1] - min[1]; }
  std::array<float, 2> centre() const { return {(min[0] + max[0]) / 2, (min[1] + max[1]) / 2}; }
  void widen(const Box& b) {
    for (int k = 0; k < 2; k++) {
      min[k] = std::min(min[k], b.min[k]);
      max[k] = std::max(max[k], b.max[k]);
    }
  }
};

// near and far are the least and greatest mean depths of its primitives, not of single vertices.
struct Subject {
  Box box;
  float near = 0, far = 0;
};

// The largest screen depth the geometry coprocessor makes (16 bits).
constexpr float kMaxDepth = 65535;

// A depth counts only within the coprocessor's range; anything else, NaN included, is read as
// a vertex without projection.
float bounded_depth(float depth) { return depth > 0 && depth <= kMaxDepth ? depth : 0; }

// The class the scene sees: none for a primitive drawn at another offset than the scene's.
std::uint8_t scene_class(const Primitive& p, const std::optional<ScreenOffset>& scene) {
  const auto c = static_cast<std::uint8_t>(p.class_of);
  const std::optional<ScreenOffset> own = projection_offset(p);
  // The class is dropped only when both offsets are known and differ.
  if (c != 0 && own && scene && *own != *scene) return 0;
  return c;
}

// Vertices without a usable depth are left out of the average: 100, 0 and 300 give 200. The result
// is 0 when none has one.
float mean_depth(const Primitive& p, std::size_t n) {
  float sum = 0;
  int count = 0;
  for (std::size_t k = 0; k < n; k++) {
    if (const float d = bounded_depth(p.vertices[k].depth); d > 0) {
      sum += d;
      count++;
    }
  }
  return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

Box box_of(const Primitive& p, std::size_t n) {
  // Starts from a real vertex because a default Box would pull the origin into the bounds.
  const std::array<float, 2> first = trusted_position(p.vertices[0]);
  Box b{first, first};
  for (std::size_t k = 1; k < n; k++) {
    const std::array<float, 2> at = trusted_position(p.vertices[k]);
    b.widen({at, at});
  }
  return b;
}

// The point the sprite stands on, when the trace has one where the console could draw it: an
// 11-bit vertex plus an 11-bit drawing offset reaches 2048 either way, at a depth the
// coprocessor can make.
std::optional<std::array<float, 3>> floor_point(const Primitive& p) {
  constexpr float kReach = 2048;
  if (!p.anchor) return std::nullopt;
  const auto [at, depth] = *p.anchor;
  // NaN fails both comparisons, so it counts as outside.
  const auto within = [](float v, float low, float high) { return v >= low && v <= high; };
  if (!within(at[0], -kReach, kReach) || !within(at[1], -kReach, kReach) ||
      !within(depth, 0, kMaxDepth)) {
    return std::nullopt;
  }
  return std::array<float, 3>{at[0], at[1], depth};
}

// The value at floor((n - 1) * fraction), the product in single precision.
float at_fraction(std::span<const float> sorted, float fraction) {
  // Needs at least one value, which both callers check. Ten values at 0.5 give 4.5, so index 4.
  const float index = static_cast<float>(sorted.size() - 1) * fraction;
  return sorted[static_cast<std::size_t>(index)];
}

std::optional<SubjectRange> subject_band(std::span<const Subject> subjects,
                                         std::vector<float>& central,
                                         const std::optional<DepthRange>& range, float span,
                                         DisplayWindow window, float cx, float cy) {
  const auto w = static_cast<float>(window.w), h = static_cast<float>(window.h);
  if (!subjects.empty()) {
    // The subject nearest to a point 60% of the way down the window's middle line sets the
    // reference depth.
    const float ax = cx, ay = static_cast<float>(window.y0) + 0.6f * h;
    const Subject* pick = &subjects[0];
    float best = INFINITY;
    for (const Subject& s : subjects) {
      const auto [x, y] = s.box.centre();
      const float distance = std::hypot(x - ax, y - ay);
      if (distance < best) {
        best = distance;
        pick = &s;
      }
    }
    const float m = (pick->near + pick->far) / 2;
    const float t = range ? 0.3f * span : 0.3f;
    SubjectRange band{m, m};
    for (const Subject& s : subjects) {
      const auto [x, y] = s.box.centre();
      const bool central_box = std::abs(x - cx) < 0.3f * w && std::abs(y - cy) < 0.3f * h;
      // The band grows to take in central subjects and those whose depths come within t of m. With
      // m 1000 and t 300, a subject from 1250 to 1400 joins, but one from 1350 to 1500 must be
      // central.
      if (central_box || (s.far > m - t && s.near < m + t)) {
        band.near = std::min(band.near, s.near);
        band.far = std::max(band.far, s.far);
      }
    }
    return band;
  }
  if (!central.empty()) {
    std::sort(central.begin(), central.end());
    return SubjectRange{at_fraction(central, 0.35f), at_fraction(central, 0.55f)};
  }
  if (range) return SubjectRange{range->middle - 0.05f * span, range->middle + 0.05f * span};
  return std::nullopt;
}

}  // namespace

SceneAnalysis SceneAnalysis::of(std::span<const TraceOp> ops, DisplayWindow window) {
  const std::optional<ScreenOffset> scene = scene_offset(ops);
  const auto w = static_cast<float>(window.w), h = static_cast<float>(window.h);
  const float cx = static_cast<float>(window.x0) + w / 2;
  const float cy = static_cast<float>(window.y0) + h / 2;

  std::vector<float> depths, central;
  std::vector<Subject> subjects;
  std::unordered_map<std::uint64_t, std::size_t> subject_of;  // (sprite, owner) -> subject
  std::vector<SpriteGroup> groups;
  std::unordered_map<std::uint32_t, std::size_t> group_of;

  for (std::size_t i = 0; i < ops.size(); i++) {
    const auto* p = std::get_if<Primitive>(&ops[i]);
    if (!p) continue;
    const std::uint8_t c = scene_class(*p, scene);
    const std::size_t n = vertex_count(*p);
    const float d = mean_depth(*p, n);
    if (c == 0 || !(d > 0)) continue;
    depths.push_back(d);
    const Box box = box_of(*p, n);
    const auto [bx, by] = box.centre();
    // Central means the middle third of the width and the middle two fifths of the height.
    if (std::abs(bx - cx) < w / 6 && std::abs(by - cy) < h / 5) central.push_back(d);
    if (p->owner != 0 && c >= 2 && !p->revealed) {
      // Bit 32 separates class 3 from class 2, so one owner number used by both makes two
      // subjects.
      const std::uint64_t key = std::uint64_t{c == 3} << 32 | p->owner;
      const auto [at, added] = subject_of.try_emplace(key, subjects.size());
      if (added) {
        subjects.push_back({box, d, d});
      } else {
        Subject& s = subjects[at->second];
        s.box.widen(box);
        s.near = std::min(s.near, d);
        s.far = std::max(s.far, d);
      }
    }
    if (c == 3) {
      const std::optional<std::array<float, 3>> floor = floor_point(*p);
      // The index stored is the group's place in groups, so the push below must follow at once.
      // Owner 0 is grouped too.
      const auto [at, added] = group_of.try_emplace(p->owner, groups.size());
      if (added) {
        groups.push_back({{i}, floor, box.min, box.max, p->owner, d});
      } else {
        SpriteGroup& g = groups[at->second];
        Box b{g.min, g.max};
        b.widen(box);
        g.min = b.min;
        g.max = b.max;
        // The group takes its farthest part's depth and the first floor point that a part offers.
        g.depth = std::max(g.depth, d);
        if (!g.floor) g.floor = floor;
        g.parts.push_back(i);
      }
    }
  }

  SceneAnalysis result;
  for (SpriteGroup& g : groups) {
    if (g.max[0] - g.min[0] >= 4 && g.max[1] - g.min[1] >= 8) result.groups.push_back(std::move(g));
  }
  if (!depths.empty()) {
    std::sort(depths.begin(), depths.end());
    // The 10%, 50% and 90% points keep a few extreme depths from stretching the range.
    result.depth =
        DepthRange{at_fraction(depths, 0.1f), at_fraction(depths, 0.5f), at_fraction(depths, 0.9f)};
  }
  // In a 320 by 240 window a subject must be 3 to 112 wide and 6 to 144 tall, with its centre less
  // than 144 from the middle sideways.
  std::erase_if(subjects, [&](const Subject& s) {
    const float sw = s.box.width(), sh = s.box.height();
    return !(sw >= 3 && sh >= 6 && sw <= 0.35f * w && sh <= 0.6f * h &&
             std::abs(s.box.centre()[0] - cx) < 0.45f * w);
  });
  // At least 1, so that a scene at a single depth still gives subject_band a tolerance above zero.
  const float span = result.depth ? std::max(result.depth->far - result.depth->near, 1.0f) : 1.0f;
  result.subject = subject_band(subjects, central, result.depth, span, window, cx, cy);
  return result;
}

}  // namespace qel_render::enhanced::effects
