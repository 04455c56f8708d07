// The navigation graph: its node numbering, floors under points, the cramped test, and the lazy
// expansion of a node into its steps, drops, climb and slide sides.
#include "qel_core/readers/field/graph.h"

#include <algorithm>
#include <cmath>

namespace qel_core::field {

namespace {

// Graph::of numbers the triangles of the navigated layers in one run and fills the per-node
// tables, leaving edges, climbs and grids empty. Graph::expand later fills one node, first
// building the bucket grids its floor and headroom tests look through. Those tests skip a layer
// whose grid is not built, so the grids have to come first. Heights grow downward throughout: a
// smaller y is higher up. Field::start and Field::sliding work on the actor's own layer without a
// graph.
V3 midpoint(V3 a, V3 b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f}; }

}  // namespace

// A field with no layers gives a shared empty list, so callers can test sizes and loop without a
// null check.
const std::vector<Layer>& layers_of(const Field& field) {
  static const std::vector<Layer> none;
  return field.layers ? *field.layers : none;
}

// The last layer is left out once there are two or more: 3 layers give 2, while 1 gives 1 and 0
// gives 0.
std::uint32_t navigation_layers(const std::vector<Layer>& layers) {
  const auto count = static_cast<std::uint32_t>(layers.size());
  return count >= 2 ? count - 1 : count;
}

bool collisions_apply(const Field& field, const Actor& actor, std::uint32_t layer) {
  // Bit layer + 3 of the flags switches collisions off for that layer. The bound of 29 keeps the
  // shift at 31 or less; higher layers have no such bit and depend on the field's switch alone.
  return !field.collisions_off && !(layer < 29 && (actor.layer_flags >> (layer + 3) & 1));
}

std::uint32_t attribute_of(const Field& field, const Triangle& triangle) {
  // An index past the table counts as attribute 0, which has no flag set.
  return triangle.attribute < field.attributes.size() ? field.attributes[triangle.attribute] : 0;
}

float ground_distance(V3 a, V3 b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  return std::sqrt(dx * dx + dz * dz);
}

std::pair<std::uint32_t, std::uint32_t> Nodes::split(std::uint32_t node) const {
  // The last layer whose first node is not above the node; an empty layer shares its first
  // node with the next one and so never answers.
  const auto after = std::upper_bound(firsts.begin(), firsts.end(), node);
  // With firsts {0, 10, 10}, node 9 gives layer 0 and triangle 9, and node 10 gives layer 2 and
  // triangle 0. The node must be below the count, as nothing is checked here.
  const auto layer = static_cast<std::uint32_t>(after - firsts.begin()) - 1;
  return {layer, node - firsts[layer]};
}

Graph Graph::of(const Field& field, const Actor& actor) {
  const std::vector<Layer>& layers = layers_of(field);
  const std::uint32_t navigated = navigation_layers(layers);
  Graph g;
  for (std::uint32_t l = 0; l < navigated; ++l) {
    g.nodes.firsts.push_back(g.nodes.count);
    g.nodes.count += static_cast<std::uint32_t>(layers[l].triangles.size());
  }
  g.centroids.reserve(g.nodes.count);
  g.attributes.reserve(g.nodes.count);
  for (std::uint32_t l = 0; l < navigated; ++l) {
    const Layer& layer = layers[l];
    const bool applies = collisions_apply(field, actor, l);
    bool thick = false;
    for (std::uint32_t t = 0; t < layer.triangles.size(); ++t) {
      g.centroids.push_back(layer.centroid(t));
      // Where collisions are off every attribute is 0, so the layer has no holes, slides or climb
      // points for the rest of the graph.
      g.attributes.push_back(applies ? attribute_of(field, layer.triangles[t]) : 0);
      thick = thick || layer.triangles[t].thickness > 0;
    }
    g.thick.push_back(thick);
  }
  g.expanded.assign(g.nodes.count, 0);
  g.edges.assign(g.nodes.count, {});
  g.climbs.assign(g.nodes.count, {});
  g.slide_sides.assign(g.nodes.count, 0);
  g.layer_grids.resize(navigated);
  g.blocking = blocking_class(actor);
  g.leap = leap_class(actor);
  g.excluded_layers = actor.layer_flags & 7;
  g.height = std::max<float>(actor.height, 0);
  return g;
}

std::optional<std::pair<std::uint32_t, float>> Graph::floor_at(const std::vector<Layer>& layers,
                                                               std::uint32_t layer, float x,
                                                               float z) const {
  // A grid that has not been built answers like a missing floor, so call grids before relying on
  // this.
  if (layer >= layer_grids.size() || excludes(layer) || !layer_grids[layer]) return std::nullopt;
  const auto t = layer_grids[layer]->locate(layers[layer], x, z);
  if (!t) return std::nullopt;
  const std::uint32_t n = nodes.node(layer, *t);
  if ((attributes[n] & kHole) || blocks(attributes[n], blocking)) return std::nullopt;
  return std::pair{n, layers[layer].height(*t, x, z)};
}

bool Graph::cramped(const std::vector<Layer>& layers, std::uint32_t node) const {
  const std::uint32_t own = nodes.split(node).first;
  const V3 c = centroids[node];
  for (std::uint32_t i = 0; i < layer_grids.size(); ++i) {
    if (i == own || !thick[i] || !layer_grids[i] || excludes(i)) continue;
    const auto u = layer_grids[i]->locate(layers[i], c.x, c.z);
    if (!u) continue;
    const auto slab = static_cast<float>(layers[i].triangles[*u].thickness);
    if (!(slab > 0) || (attributes[nodes.node(i, *u)] & kHole)) continue;
    const float surface = layers[i].height(*u, c.x, c.z);
    // The slab reaches from its surface down to surface + slab. With c.y 100, height 50, surface
    // 30 and slab 30, the head at 50 is above the underside at 60, so the node is cramped.
    if (c.y > surface && c.y - height < surface + slab) return true;
  }
  return false;
}

void Graph::grids(const std::vector<Layer>& layers, std::uint32_t skip, bool thick_only) {
  for (std::uint32_t l = 0; l < layer_grids.size(); ++l) {
    // Grids already built are kept, so repeated calls only add the ones still needed.
    if (l == skip || layer_grids[l] || (thick_only && !thick[l])) continue;
    layer_grids[l] = Grid::of(layers[l]);
  }
}

std::optional<std::uint32_t> Graph::node(const std::vector<Layer>& layers, std::uint32_t layer,
                                         std::int32_t link) const {
  if (link < 0 || static_cast<std::uint32_t>(link) >= layers[layer].triangles.size())
    return std::nullopt;
  return nodes.node(layer, static_cast<std::uint32_t>(link));
}

// The floor a ledge drops to: the highest floor of another layer below the ledge's top corner,
// the earlier layer on equal heights.
std::optional<std::uint32_t> Graph::floor_below(const std::vector<Layer>& layers,
                                                std::uint32_t layer, std::uint32_t ledge) const {
  const auto [l, t] = nodes.split(ledge);
  const auto corners = layers[l].corners(t);
  // The smallest y of the three corners, hence the highest corner.
  const float top = std::min({corners[0].y, corners[1].y, corners[2].y});
  const V3 at = centroids[ledge];
  std::optional<std::pair<std::uint32_t, float>> best;
  for (std::uint32_t i = 0; i < layer_grids.size(); ++i) {
    if (i == layer) continue;
    const auto floor = floor_at(layers, i, at.x, at.z);
    if (floor && floor->second > top && (!best || floor->second < best->second)) best = floor;
  }
  // Only the chosen floor is tested for headroom; if it is cramped there is no drop, even when a
  // lower floor would be free.
  if (!best || cramped(layers, best->first)) return std::nullopt;
  return best->first;
}

// The floor a climb point leads to: the lowest floor of another layer above it, the later layer
// on equal heights.
std::optional<std::uint32_t> Graph::floor_above(const std::vector<Layer>& layers,
                                                std::uint32_t layer, V3 at) const {
  std::optional<std::pair<std::uint32_t, float>> best;
  for (std::uint32_t i = 0; i < layer_grids.size(); ++i) {
    if (i == layer) continue;
    const auto floor = floor_at(layers, i, at.x, at.z);
    // The largest y still above the point wins, which is the nearest floor overhead.
    if (floor && floor->second < at.y && (!best || floor->second >= best->second)) best = floor;
  }
  if (!best || cramped(layers, best->first)) return std::nullopt;
  return best->first;
}

void Graph::expand(const std::vector<Layer>& layers, std::uint32_t n) {
  const auto [l, t] = nodes.split(n);
  const Layer& layer = layers[l];
  const Triangle& triangle = layer.triangles[t];
  const V3 c = centroids[n];
  const std::uint32_t a = attributes[n];
  std::array<std::optional<std::uint32_t>, 3> near;
  bool ledge_near = false;
  for (std::uint32_t k = 0; k < 3; ++k) {
    near[k] = node(layers, l, triangle.neighbours[k]);
    ledge_near = ledge_near || (l != 0 && near[k] && (attributes[*near[k]] & kHole));
  }
  // Drops and climbs may end on any other layer, so they need all the other grids; the headroom
  // test needs just those of layers with thickness. Both calls must precede the loop below.
  if ((a & kClimbPoint) || ledge_near) grids(layers, l, false);
  grids(layers, l, true);

  const auto corners = layer.corners(t);
  for (std::uint32_t k = 0; k < 3; ++k) {
    if (!near[k]) continue;
    const std::uint32_t m = *near[k];
    const std::uint32_t b = attributes[m];
    const V3 cm = centroids[m];
    // On layer 0 a hole is simply impassable; on other layers it is a ledge to drop from.
    if (blocks(b, blocking) || (l == 0 && (b & kHole))) continue;
    if (b & kHole) {
      if (const auto floor = floor_below(layers, l, m)) {
        // The cost runs over the ledge's centroid to the landing's, and the last member keeps the
        // ledge as a triangle index within its layer, not as a node.
        edges[n][k] = {*floor, ground_distance(c, cm) + ground_distance(cm, centroids[*floor]),
                       m - nodes.firsts[l]};
      }
    } else if (!(((a | b) & kSlide) && c.y - 8 > cm.y) && !cramped(layers, m)) {
      // Where either triangle is a slide, a climb of more than 8 is refused: from y 100, a
      // neighbour at 92 is allowed and one at 91 is not.
      const V3 mid = midpoint(corners[k], corners[(k + 1) % 3]);
      edges[n][k] = {m, ground_distance(mid, cm) + ground_distance(c, mid), kNoNode};
    }
    // Recorded even when no edge was made, so a slide too steep to walk up is still marked as a
    // side to jump from.
    if (!(a & kSlide) && !leaps_class(a, leap) && (b & kSlide))
      slide_sides[n] = static_cast<std::uint8_t>(slide_sides[n] | 1u << k);
  }
  if (a & kClimbPoint) {
    if (const auto floor = floor_above(layers, l, c))
      climbs[n] = {*floor, ground_distance(c, centroids[*floor])};
  }
  expanded[n] = 1;
}

std::optional<std::uint32_t> Field::start(const std::vector<Layer>& layers, const Actor& actor) {
  if (actor.layer >= layers.size()) return std::nullopt;
  const Layer& layer = layers[actor.layer];
  // Hints are kept for four slots, so the layer number wraps.
  const std::int32_t hint = actor.triangle_hints[actor.layer & 3];
  const bool in_range = hint >= 0 && static_cast<std::uint32_t>(hint) < layer.triangles.size();
  const float x = actor.position.x, z = actor.position.z;
  if (in_range && layer.contains(static_cast<std::uint32_t>(hint), x, z))
    return static_cast<std::uint32_t>(hint);
  if (const auto t = layer.locate(x, z)) return t;
  // The point is over no triangle, so the hint is used although it does not contain the point.
  if (in_range) return static_cast<std::uint32_t>(hint);
  return std::nullopt;
}

bool Field::sliding(const Actor& actor) const {
  const auto& all = layers_of(*this);
  const auto t = start(all, actor);
  // The start must be tested first: it also proves that the actor's layer exists before it is
  // indexed.
  return t && collisions_apply(*this, actor, actor.layer) &&
         (attribute_of(*this, all[actor.layer].triangles[*t]) & kSlide);
}

}  // namespace qel_core::field
