// The game's camera moved after the fact: the first-person view with its boards and lifts, and
// the pull-back that drops what comes too close.
#include "qel_render/enhanced/frame/layering.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "qel_render/enhanced/alternatives.h"
#include "qel_render/enhanced/diorama/layers.h"
#include "qel_render/enhanced/frame/frame_queries.h"
#include "qel_render/enhanced/frame/motion.h"

namespace qel_render::enhanced::frame {
namespace {

using qel_gpu::trace::Class;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using Vec = std::array<float, 3>;
using Matrix = std::array<std::array<float, 3>, 3>;

// Moves the camera of a recorded frame by rewriting its primitives in place. first_person_layered
// gathers sprite feet, raises and per-op plane lifts from the untouched ops, then has
// Eye::reproject project each scene primitive anew. pull_back_in instead adds a distance to the
// depths. Both filter through keep_if, so the survivors stay in order, and ops that
// scene_primitive rejects pass through unchanged.
constexpr float kTolerance = 0.25f, kStep = 1.0f, kCellSize = 768.0f;

Vec operator-(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec operator+(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec operator*(const Vec& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec times(const Matrix& rows, const Vec& v) {
  return {dot(rows[0], v), dot(rows[1], v), dot(rows[2], v)};
}

// Projected with the scene's projection and not the interface.
const Primitive* scene_primitive(const TraceOp& op, std::optional<ScreenOffset> scene) {
  const auto* p = std::get_if<Primitive>(&op);
  if (!p || !p->projection || p->class_of == Class::kFlat) return nullptr;
  // Without a known scene offset, primitives of any projection offset are accepted.
  if (scene && projection_offset(*p) != scene) return nullptr;
  return p;
}

// draw offset + projection offset.
std::array<float, 2> centre(const Primitive& p) {
  // Dereferenced unchecked: callers pass only primitives that scene_primitive accepted, which have
  // a projection.
  const ScreenOffset o = *projection_offset(p);
  return {static_cast<float>(p.offset_x + o.x), static_cast<float>(p.offset_y + o.y)};
}

// Sets the float position and the whole coordinates together, so the two cannot drift apart.
void place_on_screen(qel_gpu::trace::TraceVertex& v, std::array<float, 2> at, float depth) {
  v.position = at;
  v.x = whole(at[0]);
  v.y = whole(at[1]);
  v.depth = depth;
}

// Keeps the ops the predicate keeps, in order.
template <typename Keep>
void keep_if(std::vector<TraceOp>& ops, Keep keep) {
  // The predicate is called once per op with its index in the original list, even after drops;
  // lookups such as the lifts depend on that. It may also modify the op.
  std::size_t out = 0;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (!keep(ops[i], i)) continue;
    if (out != i) ops[out] = std::move(ops[i]);
    ++out;
  }
  ops.resize(out);
}

// Holds references to the look and both maps, which must outlive it.
struct Eye {
  const Look& look;
  Vec up_eye;
  const FeetMap& feet;
  const RaiseMap& raises;

  // Re-projects the primitive from the eye; false to drop it.
  bool reproject(Primitive& p, float lift) const {
    // Hides the sprite the view belongs to; a subject of 0 hides none.
    if (look.subject != 0 && p.class_of == Class::kSpritePiece && p.owner == look.subject)
      return false;
    const std::size_t n = vertex_count(p);
    std::optional<Vec> board_feet;
    // Direction of a board's width in eye space: straight across the screen unless a pivot turns
    // it.
    Vec axis{1, 0, 0};
    float raise = 0;
    if (p.class_of == Class::kSpritePiece) {
      if (const auto f = feet.find(p.owner); f != feet.end()) board_feet = f->second;
    }
    if (board_feet) {
      const Vec& f = *board_feet;
      if (const auto r = raises.find(point_bits(f)); r != raises.end()) raise = r->second;
      if (look.pivot) {
        const Vec d = f - *look.pivot;
        // Removing the part along up leaves the level direction from pivot to foot, and its cross
        // product with up is the board's width. A foot almost directly above or below the pivot
        // gives no direction, so the screen axis stays.
        const Vec flat = d - look.up * dot(d, look.up);
        const Vec c = cross(flat, look.up);
        const float length = std::sqrt(dot(c, c));
        if (length >= 0.001f) axis = times(look.rows, c * (1 / length));
      }
    }
    const auto points = view_points(p, n);
    if (!points) return false;
    std::array<Vec, 4> q{};
    bool ahead = false;
    for (std::size_t k = 0; k < n; ++k) {
      const Vec& v = (*points)[k];
      if (board_feet) {
        const Vec& f = *board_feet;
        // A sprite stands as a flat board on its foot: only its x and y offsets are used, not its
        // depth. View y grows downwards, so f - v is a height, and with a raise of 12 a vertex 12
        // below the foot lands exactly on it.
        q[k] =
            times(look.rows, f - look.eye) + axis * (v[0] - f[0]) + up_eye * (raise + f[1] - v[1]);
      } else {
        q[k] = times(look.rows, v - look.eye);
      }
      ahead = ahead || q[k][2] >= look.near;
    }
    if (!ahead) return false;
    if (lift > 0) {
      // Scaling a point towards the eye keeps its place on screen and reduces its depth. If lift *
      // kLift is 0.25, s is 0.8 and depth 1000 becomes 800.
      const float s = 1 / (lift * kLift + 1);
      for (std::size_t k = 0; k < n; ++k) q[k] = q[k] * s;
    }
    const auto [ox, oy] = centre(p);
    const float cx = ox + look.shift[0], cy = oy + look.shift[1];
    const auto onto = [&](const Vec& at) {
      // A corner nearer than look.near is projected at that distance, while its stored view point
      // stays unclamped.
      const float z = std::isnan(look.near) ? at[2] : std::max(at[2], look.near);
      return std::pair{
          std::array<float, 2>{at[0] * look.focal[0] / z + cx, at[1] * look.focal[1] / z + cy}, z};
    };
    for (std::size_t k = 0; k < n; ++k) {
      const auto [screen, z] = onto(q[k]);
      place_on_screen(p.vertices[k], screen, z);
      p.vertices[k].view = q[k];
    }
    // The anchor follows the foot itself, without the raise or the lift.
    if (board_feet && p.anchor) {
      const Vec g = times(look.rows, *board_feet - look.eye);
      const float zf = std::max(g[2], look.near);
      p.anchor = std::pair{
          std::array<float, 2>{cx + g[0] * look.focal[0] / zf, cy + g[1] * look.focal[1] / zf}, zf};
    }
    return true;
  }
};

}  // namespace

// Returns one lift per op, at the same index; ops that get no layer keep 0. A single Layers object
// takes in the planes in trace order.
std::vector<float> plane_layers(std::span<const TraceOp> ops,
                                std::optional<ScreenOffset> scene_offset) {
  diorama::Layers layers;
  std::vector<float> lifts(ops.size(), 0.0f);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Primitive* p = scene_primitive(ops[i], scene_offset);
    if (!p || p->shape == 3) continue;
    const std::size_t n = p->shape == 0 ? 3 : 4;
    const auto placed = view_points(*p, n);
    if (!placed) continue;
    const std::array<Vec, 4>& points = *placed;
    Vec normal = cross(points[1] - points[0], points[2] - points[0]);
    const float length = std::sqrt(dot(normal, normal));
    // Corners on one line span no plane. The negated comparison rejects NaN as well.
    if (!(length > 0) || !std::isfinite(length)) continue;
    normal = normal * (1 / length);
    if (normal[0] == 0 && normal[1] == 0 && normal[2] == 0) continue;
    // Facing the eye, which is the origin.
    if (dot(points[0], normal) > 0) normal = normal * -1.0f;
    // The normal has been turned towards the eye by now, so opposite windings of one plane arrive
    // with the same normal.
    lifts[i] =
        layers.place(normal, std::span<const Vec>(points.data(), n), kTolerance, kStep, kCellSize);
  }
  return lifts;
}

void first_person_layered(std::vector<TraceOp>& ops, const Look& look,
                          std::optional<LiftCache> cache) {
  // Comes first because the feet, raises and lifts must describe the list after substitution.
  substitute_alternatives(
      ops, [](const Primitive& p) { return p.facing.get(); },
      [](Primitive& part) { part.facing.reset(); });
  const std::optional<ScreenOffset> scene = scene_offset(ops);
  // Feet and raises are collected before reprojection, which overwrites the view points they are
  // computed from.
  const FeetMap feet = sprite_feet(ops);
  const RaiseMap raises = sprite_raises(ops, feet);

  std::vector<float> computed;
  const std::vector<float>* lifts = nullptr;
  // The op count is checked along with the key because lifts is indexed by op; a shorter cached
  // list would be read past its end.
  if (cache && cache->layers.key == cache->key && cache->layers.ops == ops.size()) {
    lifts = &cache->layers.lifts;
  } else {
    computed = plane_layers(ops, scene);
    if (cache) {
      cache->layers.key = cache->key;
      cache->layers.lifts = std::move(computed);
      cache->layers.ops = ops.size();
      // computed has just been moved from, so the cached vector is the one to read.
      lifts = &cache->layers.lifts;
    } else {
      lifts = &computed;
    }
  }

  const Eye eye{look, times(look.rows, look.up), feet, raises};
  keep_if(ops, [&](TraceOp& op, std::size_t i) {
    if (!scene_primitive(op, scene)) return true;
    return eye.reproject(std::get<Primitive>(op), (*lifts)[i]);
  });
}

// Returns a fingerprint of the positions dropped, 0 when nothing was. The same drops from the same
// list give the same value.
std::uint64_t pull_back_in(std::vector<TraceOp>& ops, std::optional<ScreenOffset> scene_offset,
                           float distance) {
  std::uint64_t fingerprint = 0;
  keep_if(ops, [&](TraceOp& op, std::size_t i) {
    if (!scene_primitive(op, scene_offset)) return true;
    auto& p = std::get<Primitive>(op);
    const std::size_t n = vertex_count(p);
    const float h = static_cast<float>(p.projection->second);
    for (std::size_t k = 0; k < n; ++k) {
      const auto& point = p.vertices[k].view;
      // Drops the primitive if one known view point ends up at half of h or nearer. With h = 512
      // and distance 100, z = 156 is dropped and z = 157 is kept.
      if (point && 2 * ((*point)[2] + distance) <= h) {
        // Counting from 1 lets the op at index 0 leave a mark too, as a position of 0 would hash
        // to 0.
        const std::uint64_t position = i + 1;
        fingerprint ^= std::rotl(position * 0x9E3779B97F4A7C15ull, 29);
        return false;
      }
    }
    const auto c = centre(p);
    for (std::size_t k = 0; k < n; ++k) {
      auto& v = p.vertices[k];
      if (v.view) {
        const auto& [x, y, z] = *v.view;
        const float z2 = z + distance;
        place_on_screen(v, {h * x / z2 + c[0], h * y / z2 + c[1]}, z2);
      } else if (v.depth > 0) {
        // Without a view point, the screen position shrinks towards the centre by the depth ratio:
        // depth 300 moved by 100 gives 0.75, so 40 pixels from the centre become 30. A vertex
        // without positive depth either is left alone.
        const float z2 = v.depth + distance, s = v.depth / z2;
        place_on_screen(v, {c[0] + s * (v.position[0] - c[0]), c[1] + s * (v.position[1] - c[1])},
                        z2);
      }
    }
    if (p.anchor) {
      // The anchor's second value is its depth, so it shrinks by the same ratio and stays with its
      // sprite.
      auto& [f, e] = *p.anchor;
      const float z2 = distance + e, s = e / z2;
      f = {c[0] + s * (f[0] - c[0]), c[1] + s * (f[1] - c[1])};
      e = z2;
    }
    return true;
  });
  return fingerprint;
}

}  // namespace qel_render::enhanced::frame
