// Ray picks over the navigation layers: the grids (kept per thread for the shared layer list
// they were built from), the preferred-layer bias, the tie order and the hole rule.
#include "qel_core/readers/field/pick.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "field/vectors.h"
#include "qel_core/readers/field/graph.h"
#include "qel_core/readers/field/route.h"

namespace qel_core::field {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The grids of every navigation layer of one shared layer list. The weak reference keeps the
// list's control block, so no later list can take its identity while the entry lives.
struct GridCache {
  std::weak_ptr<const std::vector<Layer>> layers;
  std::vector<Grid> grids;
};

thread_local std::optional<GridCache> GRIDS;
thread_local std::uint64_t BUILDS = 0;

// The grids of the navigation layers: the cached ones when every layer has its RAM address
// (rebuilt when the list is another), else none and the caller builds them per call.
const std::vector<Grid>* cached_grids(const Field& field, std::uint32_t navigated) {
  const std::vector<Layer>& all = layers_of(field);
  if (navigated == 0) return nullptr;
  for (std::uint32_t k = 0; k < navigated; ++k) {
    if (all[k].address == 0) return nullptr;
  }
  if (!GRIDS || !same_list(GRIDS->layers, field.layers)) {
    GridCache built{field.layers, {}};
    built.grids.reserve(navigated);
    for (std::uint32_t k = 0; k < navigated; ++k) built.grids.push_back(Grid::of(all[k]));
    GRIDS = std::move(built);
    ++BUILDS;
  }
  return &GRIDS->grids;
}

struct Best {
  std::uint32_t layer = 0;
  float score = 0;
  std::uint32_t triangle = 0;

  bool beaten_by(float s, std::uint32_t k, std::uint32_t t) const {
    if (s != score) return s < score;
    return k != layer ? k < layer : t < triangle;
  }
};

// The ray's distances within the grid's heights, limited to [0, length]; none when a ray
// level with the ground passes outside them.
std::optional<std::pair<float, float>> height_range(const Grid& grid, const Ray& ray,
                                                    float length) {
  const V3 o = ray.origin, d = ray.direction;
  if (std::fabs(d.y) > 1e-9f) {
    const float ta = (grid.min_y - o.y) / d.y, tb = (grid.max_y - o.y) / d.y;
    return std::pair{std::max(std::min(ta, tb), 0.0f), std::min(std::max(ta, tb), length)};
  }
  if (!(o.y >= grid.min_y && o.y <= grid.max_y)) return std::nullopt;
  return std::pair{0.0f, length};
}

}  // namespace

std::uint64_t pick_grid_builds() { return BUILDS; }

const Actor* controlled_actor(const Field& field) {
  if (!field.controlled || *field.controlled >= field.actors.size()) return nullptr;
  const auto& slot = field.actors[*field.controlled];
  return slot ? &*slot : nullptr;
}

std::optional<Hit> Field::pick(ScreenPoint s) const {
  const auto r = camera.ray(s);
  if (!r) return std::nullopt;
  return pick_ray(*r, kInfinity);
}

std::optional<Hit> Field::pick_ray(const Ray& ray, float length) const {
  const Actor* controller = controlled_actor(*this);
  if (!controller) return std::nullopt;
  const Actor& actor = *controller;
  const std::vector<Layer>& all = layers_of(*this);
  const std::uint32_t navigated = navigation_layers(all);
  const std::vector<Grid>* cached = cached_grids(*this, navigated);

  std::optional<Best> best;
  for (std::uint32_t k = 0; k < navigated; ++k) {
    if (k < 3 && (actor.layer_flags >> k & 1)) continue;
    std::optional<Grid> own;
    if (!cached) own = Grid::of(all[k]);
    const Grid& grid = cached ? (*cached)[k] : *own;
    const auto range = height_range(grid, ray, length);
    if (!range) continue;
    const float bias = k == actor.layer ? 1.0f : 0.0f;
    const Layer& layer = all[k];
    const bool holes_stop = k != 0 && collisions_apply(*this, actor, k);
    grid.along(ray.origin, ray.direction, range->first, range->second,
               [&](float entry, std::span<const std::uint32_t> triangles) {
                 // No later cell holds a nearer floor than its entry.
                 if (best && best->score <= entry - bias) return false;
                 for (const std::uint32_t t : triangles) {
                   const auto [a, b, c] = layer.corners(t);
                   const auto hit = intersect(ray.origin, ray.direction, a, b, c);
                   if (!hit || !(*hit <= length)) continue;
                   const float score = *hit - bias;
                   if (best && !best->beaten_by(score, k, t)) continue;
                   if (holes_stop && (attribute_of(*this, layer.triangles[t]) & kHole)) continue;
                   best = Best{k, score, t};
                 }
                 return true;
               });
  }
  if (!best) return std::nullopt;
  const auto [a, b, c] = all[best->layer].corners(best->triangle);
  const auto t = intersect(ray.origin, ray.direction, a, b, c);
  if (!t) return std::nullopt;
  const V3 point = vectors::at(ray, *t);
  return Hit{best->triangle, best->layer, point, reach(actor, best->layer, best->triangle, point)};
}

}  // namespace qel_core::field
