// The scene build: two passes of preparation (the winding tally and the sprites' bottoms),
// then one pass over the ops in drawing order.

#include "qel_render/enhanced/diorama/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel_render/enhanced/builder.h"
#include "qel_render/enhanced/diorama/layers.h"
#include "qel_render/enhanced/diorama/steps.h"
#include "qel_render/enhanced/frame/frame_queries.h"
#include "qel_render/enhanced/frame/frame_renderer.h"
#include "qel_render/enhanced/frame/motion.h"
#include "qel_render/enhanced/queries.h"

namespace qel_render::enhanced::diorama {
namespace {

namespace usage = qel_gfx::usage;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using Point = std::array<float, 3>;

constexpr std::uint8_t kInterface = 0, kWorld = 1, kModel = 2, kSprite = 3;
constexpr std::uint8_t kTriangle = 0, kQuad = 1, kLine = 3;

Point add(const Point& a, const Point& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point times(const Point& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Zero when it has no length.
Point normalised(const Point& v) {
  const float l = std::sqrt(dot(v, v));
  // An overflowing or NaN length gives zero as well, which polygon() takes to mean that there is
  // no plane.
  return l > 0 && std::isfinite(l) ? times(v, 1 / l) : Point{0, 0, 0};
}

std::uint8_t class_of(const Primitive& p) { return static_cast<std::uint8_t>(p.class_of); }

bool is_polygon_of_scene(const Primitive& p) {
  // These are the polygons that vote on the winding; sprites and lines stay out.
  const std::uint8_t c = class_of(p);
  return (c == kWorld || c == kModel) && (p.shape == kTriangle || p.shape == kQuad);
}

// Everything one build keeps while it walks the ops.
class SceneBuild {
 public:
  // Gathers what the drawing pass needs to know in advance. The arguments other than the area are
  // held by reference and must outlive the build.
  SceneBuild(const SceneInput& in, const WorldFrame& world, Builder& builder)
      : in_(in), world_(world), builder_(builder), wall_(Wall::create(in.area)) {
    // With no scene op, the index lies past the end and the whole list is treated as backdrop.
    first_scene_ = first_scene(in.ops).value_or(in.ops.size());
    std::int64_t sum = 0;
    for (const TraceOp& op : in.ops)
      if (const auto* p = std::get_if<Primitive>(&op); p && is_polygon_of_scene(*p) && !p->revealed)
        sum += facing(*p);
    // A tie counts as positive.
    majority_ = sum >= 0 ? 1 : -1;
    // Must come before note_bottoms(), which looks owners up in it.
    feet_ = frame::sprite_feet(in.ops);
    note_bottoms();
    const float metres = in.placed.scale;
    // The constants are in metres and the layers work in world units. At 0.001 metres to a unit,
    // one millimetre is one unit.
    step_ = kLayerStep / metres;
    tolerance_ = kLayerTolerance / metres;
  }

  // Walks the ops in order, since layering puts a later polygon above the earlier ones it
  // overlaps. The passes are counted last, from the finished commands.
  DioramaStats run() {
    for (std::size_t i = 0; i < in_.ops.size(); ++i) {
      const TraceOp& op = in_.ops[i];
      // Decided by position in the list: whatever comes before the first scene op belongs to the
      // wall behind.
      const bool backdrop = i < first_scene_;
      if (const auto* w = std::get_if<qel_gpu::trace::Write>(&op)) {
        upload(*w);
      } else if (const auto* f = std::get_if<qel_gpu::trace::Fill>(&op)) {
        fill(*f, backdrop);
      } else if (const auto* p = std::get_if<Primitive>(&op)) {
        primitive(*p, backdrop);
      }
    }
    stats_.passes = frame::draw_runs(builder_.commands);
    return stats_;
  }

 private:
  // Records how far the drawn vertices reach below their feet, so that sprite() can raise the
  // card. It must run before any sprite is drawn, as one sprite may be made of several primitives.
  void note_bottoms() {
    for (const TraceOp& op : in_.ops) {
      const auto* p = std::get_if<Primitive>(&op);
      if (!p) continue;
      const auto found = feet_.find(p->owner);
      if (found == feet_.end()) continue;
      const Point& feet = found->second;
      // Keyed by the feet's bits, so owners with identical feet share one value. An existing entry
      // is kept and widened.
      float& bottom =
          bottoms_.try_emplace(frame::point_bits(feet), std::numeric_limits<float>::lowest())
              .first->second;
      // Larger y is lower in view space. If no vertex has a view point the value stays hugely
      // negative, and sprite() turns that into no lift.
      for (std::size_t k = 0; k < vertex_count(*p); ++k)
        if (const auto v = frame::view_point(*p, k)) bottom = std::max(bottom, (*v)[1] - feet[1]);
    }
  }

  void upload(const qel_gpu::trace::Write& w) {
    if (!w.pixels) return;
    const VramRect& a = in_.area;
    // Writes that miss the picture area still reach the builder, only not as something to show.
    const bool shown = w.upload && a.w > 0 && a.h > 0 && meets(w.rect, a);
    builder_.space = Space::Pane;
    builder_.upload(w.rect, *w.pixels, shown);
    if (shown) stats_.flat++;
  }

  void fill(const qel_gpu::trace::Fill& f, bool backdrop) {
    const Primitive p = fill_primitive(f, in_.options);
    if (backdrop) {
      // When a room is shown, fills behind the scene are dropped instead of being painted on the
      // wall.
      if (in_.room) return;
      wall_.draw(builder_, p);
      stats_.walls++;
    } else if (10 * area(f.rect) >= 9 * area(in_.area)) {
      tint(p, false, 0);
    } else {
      builder_.space = Space::Pane;
      builder_.fill(f.rect, f.colour);
      stats_.flat++;
    }
  }

  void tint(const Primitive& p, bool semi, std::uint32_t blend) {
    // A triangle uses three of its four vertices, so the rest must not reach the colours.
    Colours c = tint_colors(std::span(p.vertices).first(vertex_count(p)));
    // The builder's fades take channels from 0 to 1.
    for (auto& corner : c)
      for (float& channel : corner) channel /= 255;
    builder_.tint(c, semi, blend);
    stats_.tints++;
  }

  // Sorts one primitive to the wall, the pane or the table. The order of the tests matters: the
  // backdrop mark wins over the class, and the sprite class wins over the shape.
  void primitive(const Primitive& p, bool backdrop) {
    if (p.backdrop) {
      if (p.revealed) return;
      wall_.draw(builder_, p);
      stats_.walls++;
      return;
    }
    if (effective_class(p, builder_.scene_offset) == kInterface) {
      interface(p, backdrop);
      return;
    }
    const std::size_t n = vertex_count(p);
    std::array<Point, 4> view{};
    // One vertex without a view position is enough to leave the primitive out, since a partial
    // shape cannot be placed. It is then counted as unplaceable.
    bool whole = p.projection.has_value();
    for (std::size_t k = 0; whole && k < n; ++k) {
      const auto v = frame::view_point(p, k);
      whole = v.has_value();
      if (v) view[k] = *v;
    }
    if (!whole) {
      stats_.unplaceable++;
      return;
    }
    // Revealed primitives are left out while viewport culling is on; otherwise they are drawn and
    // counted as slivers too.
    if (p.revealed && in_.options.culling.viewport) return;
    stats_.placed++;
    if (p.revealed) stats_.slivers++;
    if (class_of(p) == kSprite) {
      sprite(p, view);
    } else if (p.shape == kLine) {
      line(p, view);
    } else {
      polygon(p, view);
    }
  }

  void interface(const Primitive& p, bool backdrop) {
    if (p.revealed) return;
    if (backdrop) {
      wall_.draw(builder_, p);
      stats_.walls++;
    } else if (!p.textured && p.shape != kLine && builder_.covers_screen(p)) {
      // The blend is bits 5 and 6 of the mode: 0x60 gives 3.
      tint(p, p.semi, (p.mode >> 5) & 3);
    } else {
      builder_.space = Space::Pane;
      builder_.primitive(p);
      stats_.flat++;
    }
  }

  // Rebuilds the sprite as an upright card at its feet. Each corner's view offset from the feet
  // becomes a distance along the card's right and up axes.
  void sprite(const Primitive& p, const std::array<Point, 4>& view) {
    const auto found = feet_.find(p.owner);
    // An owner without feet is measured from the view's origin.
    const Point feet = found != feet_.end() ? found->second : Point{0, 0, 0};
    const auto bottom = bottoms_.find(frame::point_bits(feet));
    // Raises a card that reaches below its feet and leaves one that ends above them alone.
    const float lift = bottom != bottoms_.end() ? std::max(bottom->second, 0.0f) : 0.0f;
    const Point foot = world_.point(feet);
    const Placed& placed = in_.placed;
    const std::size_t n = vertex_count(p);
    std::array<Point, 4> points{};
    for (std::size_t k = 0; k < n; ++k) {
      const float u = (view[k][0] - feet[0]) / world_.scale;
      // With feet at y 100 and the lowest corner at 110, the lift is 10 and that corner gets 100 -
      // 110 + 10 = 0, level with the feet.
      const float v = (feet[1] - view[k][1] + lift) / world_.scale;
      points[k] = add(foot, add(times(placed.card_right, u), times(placed.card_up, v)));
    }
    // The cards' facing serves as the shared normal, so cards at nearly the same distance along it
    // are layered like coplanar polygons. The points stay put and the push goes to the builder
    // separately.
    const float layer = sprite_layers_.place(placed.facing, std::span(points).first(n), tolerance_,
                                             step_, kLayerCell);
    builder_.world_primitive(p, std::span(points).first(n), false, Space::Eye, false, layer);
    // Kept in whole micrometres and clamped to 32 bits before the cast: 5 units at 0.001 metres
    // each make 5000.
    const double micrometres = std::round(double(layer) * placed.scale * 1e6);
    const auto push = static_cast<std::uint32_t>(std::clamp(micrometres, 0.0, 4294967295.0));
    stats_.largest_push = std::max(stats_.largest_push, push);
    if (layer > 0) stats_.pushed++;
    stats_.sprites++;
  }

  // Turns the line into a thin quad facing the camera, as the table is seen from places where a
  // bare line has no width.
  void line(const Primitive& p, const std::array<Point, 4>& view) {
    const Point &a = view[0], &b = view[1];
    const Point m = times(add(a, b), 0.5f);
    // The projection is known to exist here, because primitive() turned away anything without one.
    const float h = std::max(float(p.projection->second), 1.0f);
    // Makes the ribbon one projected unit wide at its middle: depth 1000 with h 500 gives a half
    // width of 1, so 2 across.
    const float half = 0.5f * std::max(std::fabs(m[2]), 1.0f) / h;
    // Perpendicular to both the line and the ray to its middle. A line without length gives zero,
    // so its ribbon has no width.
    const Point side =
        times(transform_vector(world_.rotation, normalised(cross(minus(b, a), m))), half);
    const Point wa = world_.point(a), wb = world_.point(b);
    const std::array<Point, 4> points{minus(wa, side), add(wa, side), minus(wb, side),
                                      add(wb, side)};
    Primitive ribbon = p;
    ribbon.shape = kQuad;
    // Both corners at an end copy that end's vertex, matching the order of the points above.
    ribbon.vertices = {p.vertices[0], p.vertices[0], p.vertices[1], p.vertices[1]};
    builder_.world_primitive(ribbon, points, false, Space::Eye, false, std::nullopt);
  }

  void polygon(const Primitive& p, const std::array<Point, 4>& view) {
    const std::size_t n = vertex_count(p);
    std::array<Point, 4> points{};
    for (std::size_t k = 0; k < n; ++k) points[k] = world_.point(view[k]);
    Point normal = normalised(cross(minus(points[1], points[0]), minus(points[2], points[0])));
    // Turned toward the camera's eye, so a push brings the polygon nearer the viewer and coplanar
    // polygons of either winding share a normal.
    if (dot(normal, minus(world_.eye, points[0])) < 0) normal = times(normal, -1);
    // A degenerate polygon has no plane to layer in but is still passed to the builder.
    if (normal != Point{0, 0, 0}) {
      const float push =
          layers_.place(normal, std::span(points).first(n), tolerance_, step_, kLayerCell);
      if (push > 0) {
        stats_.pushed++;
        // All corners move by the same amount, so the polygon keeps its shape.
        for (std::size_t k = 0; k < n; ++k) points[k] = add(points[k], times(normal, push));
      }
    }
    // Revealed polygons took no part in the vote and are accepted without a check of their facing.
    const bool agrees = is_polygon_of_scene(p) && (p.revealed || facing(p) == majority_);
    if (agrees) stats_.agreeing++;
    builder_.world_primitive(p, std::span(points).first(n), false, eye_space(agrees),
                             agrees && majority_ == 1, std::nullopt);
  }

  const SceneInput& in_;
  const WorldFrame& world_;
  Builder& builder_;
  Wall wall_;
  std::size_t first_scene_ = 0;
  int majority_ = 1;
  frame::FeetMap feet_;
  // Deepest reach below the feet in view units, keyed by the feet's bits.
  frame::RaiseMap bottoms_;
  float step_ = 0, tolerance_ = 0;
  // Kept apart so that cards and polygons are not stacked on one another.
  Layers layers_, sprite_layers_;
  DioramaStats stats_;
};

}  // namespace

// Gives nothing when the camera cannot be inverted, and returns before the storage is touched.
std::optional<DioramaStats> build_scene(BuilderBuffers& storage, const SceneInput& in) {
  const std::optional<WorldFrame> world = WorldFrame::create(in.camera);
  if (!world) return std::nullopt;
  Builder builder = Builder::reusing(in.options, in.ops, scene_offset(in.ops), storage);
  builder.area = in.area;
  const DioramaStats stats = SceneBuild(in, *world, builder).run();
  // Hands the filled buffers back to the storage, where Targets::build() reads them; the builder
  // must not be used afterwards.
  std::move(builder).store(storage);
  return stats;
}

Targets::Targets(qel_gfx::Device& device)
    : replay(device, "diorama vram"),
      capture(Capture::create(device, 1, 1)),
      vertices(device, "diorama vertices", usage::kVertex),
      staging(device, "diorama staging", usage::kCopySrc) {}

std::optional<DioramaStats> Targets::build(qel_gfx::Device& device, qel_gfx::Queue& queue,
                                           const SceneInput& input) {
  std::optional<DioramaStats> stats = build_scene(storage, input);
  // On failure the GPU buffers keep what they held before.
  if (!stats) return std::nullopt;
  vertices.write(device, queue, bytes_of(storage.vertices));
  staging.write(device, queue, storage.uploads);
  return stats;
}

}  // namespace qel_render::enhanced::diorama
