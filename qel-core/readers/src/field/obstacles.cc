// Other actors as obstacles, the complete leap flood kept in the leap state, and the triangles
// the actor can reach from where it stands.
#include <algorithm>
#include <cmath>

#include "qel_core/readers/field/route.h"

namespace qel_core::field {

std::vector<Obstacle> Field::others(const Actor& actor, std::uint32_t mask) const {
  std::vector<Obstacle> list;
  for (const auto& slot : actors) {
    if (!slot) continue;
    const Actor& o = *slot;
    // An actor standing on (or within 2 units of) the actor is taken to be the actor's own
    // company, not something to plan around.
    if (o.index == actor.index || (o.flags & mask) != 0 || o.layer != actor.layer ||
        ground_distance(o.position, actor.position) <= 2)
      continue;
    const float radius = static_cast<float>(std::max<std::int16_t>(actor.radius, 0)) +
                         static_cast<float>(std::max<std::int16_t>(o.radius, 0)) + 4;
    list.push_back({o.position, radius});
  }
  return list;
}

std::vector<Obstacle> Field::obstacles(const Actor& actor) const {
  return others(actor, kObstacleMask);
}

std::vector<Obstacle> Field::in_the_way(const Actor& actor) const {
  return others(actor, kInTheWayMask);
}

std::vector<Obstacle> Field::planning_obstacles(const Actor& actor) const {
  if (actor.flags & kPlansAlone) return {};
  return others(actor, kPlanningMask);
}

const Search& Field::expanded(const Actor& actor, Graph& graph, std::uint32_t start,
                              std::span<const Obstacle> obstacles, Leaps& leaps) const {
  if (leaps.leap_flood && leaps.leap_flood->start == start &&
      std::ranges::equal(leaps.leap_flood->obstacles, obstacles))
    return leaps.leap_flood->search;
  Search flood = leaps.take_spare();
  flood.reset(graph.nodes.count);
  flood.seed(start, 0, kNoNode, way::Walk{}, 0);
  const V3 centre = graph.centroids[start];
  search(actor, graph, flood, kNoNode, centre.x, centre.z, leaps, obstacles);
  if (leaps.leap_flood) leaps.spare = std::move(leaps.leap_flood->search);
  leaps.leap_flood =
      LeapFlood{start, std::vector<Obstacle>(obstacles.begin(), obstacles.end()), std::move(flood)};
  return leaps.leap_flood->search;
}

std::vector<std::vector<bool>> Field::reachable(const Actor& actor) const {
  const std::vector<Layer>& all = layers_of(*this);
  std::vector<std::vector<bool>> answer;
  answer.reserve(all.size());
  for (const Layer& layer : all) answer.emplace_back(layer.triangles.size(), false);
  const auto standing = start(all, actor);
  // An actor on the layer navigation leaves out has no node to flood from.
  if (!standing || actor.layer >= navigation_layers(all)) return answer;
  const std::vector<Obstacle> avoided = planning_obstacles(actor);
  const LeapsLoan leaps = Leaps::borrow();
  leaps->keep_for(*this, actor, jump_of(actor));
  Graph graph = leaps->take_graph(*this, actor);
  const Search& flood =
      expanded(actor, graph, graph.nodes.node(actor.layer, *standing), avoided, *leaps);
  for (std::uint32_t n = 0; n < graph.nodes.count; ++n) {
    if (std::isinf(flood.cost[n])) continue;
    const auto [l, t] = graph.nodes.split(n);
    answer[l][t] = true;
  }
  leaps->put_back(std::move(graph));
  return answer;
}

}  // namespace qel_core::field
