// Routes: the planner's stages (the memo, the walk and leap floods, the gap fallback), a path
// turned into ground waypoints, the run-up to a jump, and the funnel that pulls a corridor tight.
#include "qel_core/readers/field/route.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace qel_core::field {

namespace {

constexpr float kLeapMargin = 24;  // how far past a gap's edge a leap lands

// Ignores height; the sign tells on which side of u the vector v lies. For u = (1, 0, 0) and v =
// (0, 0, 1) it is 1, and swapping them gives -1. The portal order and the funnel both rest on this
// sign.
float cross(V3 u, V3 v) { return u.x * v.z - u.z * v.x; }
V3 minus(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 along(V3 a, V3 b, float w) {
  return {a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w};
}

// Drops every point closer than the merge distance to the one kept before it.
void merge(std::vector<V3>& points) {
  std::vector<V3> kept;
  kept.reserve(points.size());
  // The comparison is with the last kept point, not the previous input, so a run of tiny steps
  // still leaves a point once it has gone far enough. The first point stays, while the last one
  // can be dropped.
  for (const V3& p : points) {
    if (kept.empty() || ground_distance(kept.back(), p) >= kMergeDistance) kept.push_back(p);
  }
  points = std::move(kept);
}

// Lets the memo compare targets bit for bit: 0.0 and -0.0 count as different points, and a target
// that moved by the smallest step misses the memo.
std::array<std::uint32_t, 3> bits_of(V3 p) {
  return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
          std::bit_cast<std::uint32_t>(p.z)};
}

// Tests the leaps of a path and nothing else: take-off and landing must each be at least the
// obstacle's radius away, a point exactly on the radius being clear. The flight between the two
// ends is not tested.
bool clear_of(std::span<const Obstacle> obstacles, const Path& path) {
  return std::ranges::all_of(path, [&](const Step& step) {
    const auto* jump = std::get_if<Jump>(&step.way);
    return !jump || std::ranges::all_of(obstacles, [&](const Obstacle& o) {
      return o.radius <= ground_distance(o.position, jump->from) &&
             o.radius <= ground_distance(o.position, jump->to);
    });
  });
}

// One crossing of the corridor. The funnel takes first as its left side and second as its right,
// so swapping them would turn its tests round.
struct Portal {
  V3 first, second;
};

// The portals of a corridor; none when a triangle lies outside the layer or two consecutive
// ones are not linked, since such a corridor has no side to pass.
std::optional<std::vector<Portal>> portals(const Layer& layer,
                                           std::span<const std::uint32_t> corridor, V3 start,
                                           V3 end, float clearance) {
  const std::size_t count = layer.triangles.size();
  if (std::ranges::any_of(corridor, [&](std::uint32_t t) { return t >= count; }))
    return std::nullopt;
  std::vector<Portal> list{{start, start}};
  list.reserve(corridor.size() + 1);
  // A corridor of n triangles has n - 1 shared edges. With the point-sized portals for start and
  // end the list holds n + 1 entries, so 3 triangles give 4.
  for (std::size_t i = 0; i + 1 < corridor.size(); ++i) {
    const std::uint32_t x = corridor[i], y = corridor[i + 1];
    const auto& links = layer.triangles[x].neighbours;
    const auto side = std::ranges::find(links, static_cast<std::int32_t>(y));
    if (side == links.end()) return std::nullopt;
    // Neighbour slot k belongs to the edge from corner k to corner k + 1, wrapping after 2; slot 2
    // is the edge from corner 2 to corner 0.
    const auto k = static_cast<std::uint32_t>(side - links.begin());
    const auto corners = layer.corners(x);
    const V3 a = corners[k], b = corners[(k + 1) % 3];
    // Pulls both ends of the edge inward by the clearance. With clearance 10, an edge 40 long
    // gives w = 0.25 and leaves 20 in the middle. An edge 15 long would give 0.67, which the cap
    // turns into 0.5, so both ends meet at the midpoint instead of crossing over. The 0.001 floor
    // keeps a zero-length edge from dividing by zero.
    const float w = std::min(clearance / std::max(ground_distance(a, b), 0.001f), 0.5f);
    const V3 near_a = along(a, b, w), near_b = along(b, a, w);
    const V3 c = layer.centroid(x);
    // Orders the ends as seen from the centroid of the triangle being left, whichever way its
    // corners wind, so that the cross product from first to second is positive.
    if (cross(minus(near_a, c), minus(near_b, c)) > 0)
      list.push_back({near_a, near_b});
    else
      list.push_back({near_b, near_a});
  }
  list.push_back({end, end});
  return list;
}

// The nearest point of the segments to m on the ground, its height along its segment, and the
// ground distance; the first of equally near points.
struct Nearest {
  V3 point;
  float distance = 0;
};

// With no segments the result keeps an infinite distance, so callers that use the point must pass
// at least one.
Nearest nearest_on(std::span<const std::pair<V3, V3>> segments, V3 m) {
  Nearest best{{}, std::numeric_limits<float>::infinity()};
  for (const auto& [a, b] : segments) {
    const float dx = b.x - a.x, dz = b.z - a.z, squared = dx * dx + dz * dz;
    float t = 0;
    // A segment of almost no length keeps t = 0 and stands for its first end, which avoids
    // dividing by a tiny square.
    if (squared >= 1e-9f) t = std::clamp(((m.x - a.x) * dx + (m.z - a.z) * dz) / squared, 0.f, 1.f);
    const V3 q = along(a, b, t);
    const float e = ground_distance(m, q);
    if (e < best.distance) best = {q, e};
  }
  return best;
}

}  // namespace

// Sweeps the portals while holding a wedge from the apex to a left and a right corner. Each portal
// may narrow the wedge; when one side would cross the other, the crossed corner becomes a waypoint
// and the new apex. The points leave out the start, and an empty corridor yields just the end.
std::optional<std::vector<V3>> funnel(const Layer& layer, std::span<const std::uint32_t> corridor,
                                      V3 start, V3 end, float clearance) {
  const auto list = portals(layer, corridor, start, end, clearance);
  if (!list) return std::nullopt;
  std::vector<V3> points;
  V3 apex = start, left = start, right = start;
  std::size_t apex_at = 0, left_at = 0, right_at = 0;
  // Every waypoint is a new apex at a later portal, so there are fewer waypoints than portals
  // and the scan ends; a restart that would not go forward is a corridor this cannot walk.
  const auto restart_at = [&](V3 corner, std::size_t at) {
    if (at <= apex_at) return false;
    points.push_back(corner);
    apex = left = right = corner;
    apex_at = left_at = right_at = at;
    return true;
  };
  for (std::size_t i = 1; i < list->size(); ++i) {
    const V3 f = (*list)[i].first, s = (*list)[i].second;
    // A value of zero or less means the new right end does not widen the wedge. With the apex at
    // the origin, left (4, 0) and right (0, 4) in x and z, the end (2, 2) gives -8 here and 8
    // against left, so right moves there. The end (4, -1) gives -16 and then -4: it has passed
    // left, and left becomes a waypoint.
    if (cross(minus(right, apex), minus(s, apex)) <= 0) {
      // Right after a restart both sides sit on the apex and have no direction, so the distance
      // test accepts the new end without asking about a crossing.
      if (ground_distance(apex, right) < 0.001f || cross(minus(left, apex), minus(s, apex)) > 0) {
        right = s;
        right_at = i;
      } else {
        if (!restart_at(left, left_at)) return std::nullopt;
        // The loop still increments i after continue, so the scan resumes at the portal after the
        // new apex: an apex at portal 3 goes on with 4. Portals between the corner and the failed
        // one are scanned again, since they were narrowed against the old apex.
        i = apex_at;
        continue;
      }
    }
    // Mirror of the right side: a value of zero or more means the left end does not widen the
    // wedge, and passing right makes the right corner the waypoint.
    if (cross(minus(left, apex), minus(f, apex)) >= 0) {
      if (ground_distance(apex, left) < 0.001f || cross(minus(f, apex), minus(right, apex)) > 0) {
        left = f;
        left_at = i;
      } else {
        if (!restart_at(right, right_at)) return std::nullopt;
        i = apex_at;
        continue;
      }
    }
  }
  // Merging comes after the end is added, so an end very close to the last corner is folded into
  // that corner.
  points.push_back(end);
  merge(points);
  return points;
}

// The start counts although it is not among the points, matching what funnel returns. No points
// give 0.
float path_length(V3 start, std::span<const V3> points) {
  float length = 0;
  V3 from = start;
  for (const V3& p : points) {
    length += ground_distance(from, p);
    from = p;
  }
  return length;
}

float segment_planar(V3 p, V3 a, V3 b) {
  return nearest_on(std::array{std::pair{a, b}}, p).distance;
}

// Ray against triangle by the Möller–Trumbore method. The result is the distance along d in
// multiples of d's length, so a d of length 2 that hits 10 units away gives 5. The absolute value
// of det lets either face be hit.
std::optional<float> intersect(V3 o, V3 d, V3 a, V3 b, V3 c) {
  const auto cross3 = [](V3 u, V3 v) -> V3 {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  };
  const auto dot = [](V3 u, V3 v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
  const V3 e1 = minus(b, a), e2 = minus(c, a);
  const V3 p = cross3(d, e2);
  const float det = dot(e1, p);
  if (std::fabs(det) < 1e-9f) return std::nullopt;
  const V3 s = minus(o, a);
  const float u = dot(s, p) / det;
  if (u < 0 || u > 1) return std::nullopt;
  const V3 q = cross3(s, e1);
  const float v = dot(d, q) / det;
  if (v < 0 || u + v > 1) return std::nullopt;
  const float t = dot(e2, q) / det;
  // Hits at or behind the origin are refused, and the negated form also refuses a NaN.
  if (!(t > 0)) return std::nullopt;
  return t;
}

std::optional<Route> Field::route(const Actor& actor, std::uint32_t layer, std::uint32_t triangle,
                                  V3 target) const {
  const LeapsLoan leaps = Leaps::borrow();
  return route_with(actor, layer, triangle, target, *leaps);
}

// For callers that already hold a loan of the leaps, as Field::reach does. The checks come before
// the graph is taken, so no early return can leave without handing it back.
std::optional<Route> Field::route_with(const Actor& actor, std::uint32_t layer,
                                       std::uint32_t triangle, V3 target, Leaps& leaps) const {
  const std::vector<Layer>& all = layers_of(*this);
  const auto standing = start(all, actor);
  const std::uint32_t navigated = navigation_layers(all);
  // An actor on the layer navigation leaves out has no start node.
  if (!standing || actor.layer >= navigated) return std::nullopt;
  if (layer >= navigated || triangle >= all[layer].triangles.size()) return std::nullopt;
  const bool applies = collisions_apply(*this, actor, layer);
  // Where collisions do not apply the word is 0, so neither the blocking test nor the hole bit can
  // refuse the goal triangle.
  const std::uint32_t word = applies ? attribute_of(*this, all[layer].triangles[triangle]) : 0;
  if (blocks(word, blocking_class(actor)) || (word & kHole) != 0) return std::nullopt;
  leaps.keep_for(*this, actor, jump_of(actor));
  // The graph is moved out while the stages run, because they change the graph and the leaps side
  // by side; put_back must follow on the way out.
  Graph graph = leaps.take_graph(*this, actor);
  auto found = route_on(actor, graph, *standing, layer, triangle, target, leaps);
  leaps.put_back(std::move(graph));
  return found;
}

// Tries the cheapest source first: a remembered path, a stored flood, a new search without leaps,
// a new search with them, and last a leap over a gap in the actor's own layer. Walking is settled
// before leaps are considered, so a leap is planned when no remembered path serves and walking
// fails.
std::optional<Route> Field::route_on(const Actor& actor, Graph& graph, std::uint32_t standing,
                                     std::uint32_t layer, std::uint32_t triangle, V3 target,
                                     Leaps& leaps) const {
  const Nodes& nodes = graph.nodes;
  const std::uint32_t from = nodes.node(actor.layer, standing);
  const std::uint32_t goal = nodes.node(layer, triangle);
  const std::vector<Obstacle> avoided = planning_obstacles(actor);
  const auto point = bits_of(target);

  const auto remembered = std::ranges::find_if(leaps.memo, [&](const Remembered& r) {
    return r.layer == layer && r.triangle == triangle && r.point == point;
  });
  if (remembered != leaps.memo.end()) {
    // The actor may have moved on along the remembered path, so the route is cut from wherever its
    // node appears. Obstacles can have changed since the path was stored, hence the new test of
    // the leaps still ahead.
    const auto at = std::ranges::find(remembered->path, from, &Step::node);
    if (at != remembered->path.end()) {
      const Path rest(at, remembered->path.end());
      if (clear_of(avoided, rest)) return route_along(actor, nodes, rest, goal, target);
    }
  }

  const float heuristic = ground_distance(graph.centroids[from], target);
  // An absent list forbids leaps, while an empty one allows them with nothing to avoid. The
  // spare's buffers are reused, so reset has to run before seed.
  const auto fresh = [&](std::optional<std::span<const Obstacle>> leaping) {
    Search s = leaps.take_spare();
    s.reset(nodes.count);
    s.seed(from, 0, kNoNode, way::Walk{}, heuristic);
    search(actor, graph, s, goal, target.x, target.z, leaps, leaping);
    return s;
  };
  // A flood from elsewhere that reaches this start but not the goal answers for it too.
  const auto cut_off = [&](const Search& s) {
    return !std::isinf(s.cost[from]) && std::isinf(s.cost[goal]);
  };

  bool walk_done = false;
  Flood& walked = leaps.walk_flood;
  if (walked.search && walked.start == from) {
    if (!std::isinf(walked.search->cost[goal]))
      return route_along(actor, nodes, walked.search->back(goal), goal, target);
    walk_done = true;
  } else if (walked.search && cut_off(*walked.search)) {
    walk_done = true;
  }
  if (!walk_done) {
    Search s = fresh(std::nullopt);
    // A search that reached its goal stopped early and its other costs are incomplete, so its path
    // goes to the memo and not the search to the flood. A failed one ran until the heap was empty,
    // which makes it a full record of what this start can reach.
    if (!std::isinf(s.cost[goal]))
      return keep(actor, nodes, std::move(s), layer, triangle, target, leaps);
    if (walked.search) leaps.spare = std::move(*walked.search);
    walked = {from, std::move(s)};
  }

  bool leap_done = false;
  auto& leapt = leaps.leap_flood;
  // Obstacles decide which leaps the flood accepted, so one made with another obstacle list proves
  // nothing about this one.
  const bool usable = leapt && std::ranges::equal(leapt->obstacles, avoided);
  if (usable && leapt->start == from) {
    if (!std::isinf(leapt->search.cost[goal]))
      return route_along(actor, nodes, leapt->search.back(goal), goal, target);
    leap_done = true;
  } else if (usable && cut_off(leapt->search)) {
    leap_done = true;
  }
  if (!leap_done) {
    Search s = fresh(std::span<const Obstacle>(avoided));
    if (!std::isinf(s.cost[goal]))
      return keep(actor, nodes, std::move(s), layer, triangle, target, leaps);
    if (leapt) leaps.spare = std::move(leapt->search);
    leapt = LeapFlood{from, avoided, std::move(s)};
  }

  // The fallback compares edges within a single layer, so a goal on another layer ends here.
  if (layer != actor.layer) return std::nullopt;
  return route_to_gap(actor, graph, standing, triangle, target, leaps);
}

std::optional<Route> Field::keep(const Actor& actor, const Nodes& nodes, Search search,
                                 std::uint32_t layer, std::uint32_t triangle, V3 target,
                                 Leaps& leaps) const {
  const std::uint32_t goal = nodes.node(layer, triangle);
  // The path has to be read out before the search is moved into the spare, and it moves into the
  // memo after route_along has used it. A full memo gives up its oldest entry.
  Path path = search.back(goal);
  leaps.spare = std::move(search);
  std::optional<Route> found = route_along(actor, nodes, path, goal, target);
  if (!found) return std::nullopt;  // nothing worth remembering
  if (leaps.memo.size() >= Leaps::kMemoSize) leaps.memo.pop_front();
  leaps.memo.push_back({layer, triangle, bits_of(target), std::move(path)});
  return found;
}

// Gives waypoints up to the first step that is not walking, then the target itself. Whatever lies
// between is covered by the length and not by points.
std::optional<Route> Field::route_along(const Actor& actor, const Nodes& nodes, const Path& path,
                                        std::uint32_t goal, V3 target) const {
  Route route{.target = target};
  if (path.empty()) return route;
  route.has_jump = std::ranges::any_of(
      path, [](const Step& step) { return std::holds_alternative<Jump>(step.way); });
  const V3 from = actor.position;
  const float clearance = std::clamp<float>(actor.radius, 4, 24);
  const auto [layer_number, first] = nodes.split(path.front().node);
  const Layer& layer = layers_of(*this)[layer_number];
  std::vector<std::uint32_t> corridor;
  // A step's way tells how its node is left, so the step found here is the take-off side of the
  // change and change + 1 is where it arrives. The final step has nothing after it and is a plain
  // walk.
  const auto change = std::ranges::find_if(
      path, [](const Step& step) { return !std::holds_alternative<way::Walk>(step.way); });

  if (change == path.end() || change + 1 == path.end()) {
    for (const Step& step : path) corridor.push_back(nodes.split(step.node).second);
    auto points = funnel(layer, corridor, from, target, clearance);
    if (!points) return std::nullopt;
    route.points = std::move(*points);
    route.length = path_length(from, route.points);
    return route;
  }

  for (auto step = path.begin(); step <= change; ++step)
    corridor.push_back(nodes.split(step->node).second);
  const auto* drop = std::get_if<way::Drop>(&change->way);
  // The ledge triangle is still part of the ground crossed before the drop, so the funnel runs
  // through it and ends at its centroid.
  if (drop) corridor.push_back(drop->ledge);
  // The funnel's end is a corridor triangle's centroid, so the corridor is checked first.
  if (std::ranges::any_of(corridor, [&](std::uint32_t t) { return t >= layer.triangles.size(); }))
    return std::nullopt;
  std::optional<std::vector<V3>> points;
  if (std::holds_alternative<way::Climb>(change->way) || drop) {
    points = funnel(layer, corridor, from, layer.centroid(corridor.back()), clearance);
    if (!points) return std::nullopt;
  } else {
    const Jump& jump = std::get<Jump>(change->way);
    const std::optional<V3> run_up = approach(actor, jump);
    points = funnel(layer, corridor, from, run_up.value_or(jump.from), clearance);
    if (!points) return std::nullopt;
    // The funnel ended at the run-up point, so the take-off is added by hand. Without a run-up the
    // funnel already ends at the take-off.
    if (run_up) points->push_back(jump.from);
    points->push_back(jump.to);
    route.jump = jump;
  }
  const Step& next = *(change + 1);
  // Beyond the next node the rest is taken from the search's costs: 500 at the goal and 320 at the
  // next node leave 180. Differences also hold for a path cut from the memo, whose costs began at
  // an earlier start.
  const float remaining = goal != next.node ? path.back().cost - next.cost
                          : points->empty() ? 0
                                            : ground_distance(points->back(), target);
  // Measured before the target is added, since remaining already stands for that last stretch.
  route.length = remaining + path_length(from, *points);
  points->push_back(target);
  merge(*points);
  route.points = std::move(*points);
  return route;
}

// Finds a point behind the take-off in line with the leap, so that the actor arrives facing it.
// There is none when the actor is already within 16 of the take-off or the leap has no length and
// so no direction.
std::optional<V3> Field::approach(const Actor& actor, const Jump& jump) const {
  const std::vector<Layer>& all = layers_of(*this);
  if (jump.layer >= all.size() || jump.triangle >= all[jump.layer].triangles.size())
    return std::nullopt;
  if (ground_distance(actor.position, jump.from) <= 16) return std::nullopt;
  const float length = ground_distance(jump.from, jump.to);
  if (length < 0.001f) return std::nullopt;
  const float dx = (jump.to.x - jump.from.x) / length, dz = (jump.to.z - jump.from.z) / length;
  const Layer& layer = all[jump.layer];
  // The longest run-up that stays in the take-off triangle wins. For a leap from x = 100 toward
  // larger x it tries 84, 92, 96 and 98.
  for (const float back : {16.f, 8.f, 4.f, 2.f}) {
    const float x = jump.from.x - back * dx, z = jump.from.z - back * dz;
    if (layer.contains(jump.triangle, x, z)) return V3{x, layer.height(jump.triangle, x, z), z};
  }
  return std::nullopt;
}

// Picks the border edge nearest the target among those the actor can reach and leap from toward
// the target's region, routes to its midpoint and adds the leap.
std::optional<Route> Field::route_to_gap(const Actor& actor, Graph& graph, std::uint32_t standing,
                                         std::uint32_t triangle, V3 target, Leaps& leaps) const {
  const std::uint32_t l = actor.layer;
  const Layer& layer = layers_of(*this)[l];
  const auto count = static_cast<std::uint32_t>(layer.triangles.size());
  // A negative or out-of-range neighbour counts as no link, which is what marks an edge as a
  // border below.
  const auto linked = [&](std::uint32_t t, std::uint32_t k) -> std::optional<std::uint32_t> {
    const std::int32_t n = layer.triangles[t].neighbours[k];
    if (n < 0 || static_cast<std::uint32_t>(n) >= count) return std::nullopt;
    return static_cast<std::uint32_t>(n);
  };
  // The seed is taken without asking enters, so a region holds at least its own seed even if that
  // triangle would be refused.
  const auto flood_from = [&](std::uint32_t seed, auto enters) {
    std::vector<std::uint8_t> seen(count, 0);
    std::vector<std::uint32_t> open{seed};
    seen[seed] = 1;
    while (!open.empty()) {
      const std::uint32_t t = open.back();
      open.pop_back();
      for (std::uint32_t k = 0; k < 3; ++k) {
        const auto n = linked(t, k);
        if (n && !seen[*n] && enters(*n)) {
          seen[*n] = 1;
          open.push_back(*n);
        }
      }
    }
    return seen;
  };

  // A target the mesh connects to is cut off by attributes, which no leap mends.
  if (flood_from(standing, [](std::uint32_t) { return true; })[triangle]) return std::nullopt;

  const std::vector<Obstacle> avoided = planning_obstacles(actor);
  std::vector<std::uint8_t> reached(count, 0);
  {
    const Search& flood = expanded(actor, graph, graph.nodes.node(l, standing), avoided, leaps);
    for (std::uint32_t t = 0; t < count; ++t)
      reached[t] = !std::isinf(flood.cost[graph.nodes.node(l, t)]);
  }

  const bool applies = collisions_apply(*this, actor, l);
  const auto word = [&](std::uint32_t t) {
    return applies ? attribute_of(*this, layer.triangles[t]) : 0;
  };
  // Triangles with these bits offer no edge, neither to leap from nor to land over, though the
  // floods may still pass through them.
  const auto edge_less = [&](std::uint32_t t) {
    return applies && (word(t) & (kSlide | kLeapClassBits)) != 0;
  };
  // What the actor could walk to from the target. The hole bit closes a triangle on layer 0 and is
  // ignored here on the others.
  const std::vector<std::uint8_t> region = flood_from(triangle, [&](std::uint32_t t) {
    return !blocks(word(t), blocking_class(actor)) && !(l == 0 && (word(t) & kHole));
  });
  std::vector<std::pair<V3, V3>> outer;
  for (std::uint32_t t = 0; t < count; ++t) {
    if (!region[t] || edge_less(t)) continue;
    const auto corners = layer.corners(t);
    for (std::uint32_t k = 0; k < 3; ++k) {
      if (!linked(t, k)) outer.emplace_back(corners[k], corners[(k + 1) % 3]);
    }
  }
  if (outer.empty()) return std::nullopt;

  const std::span<const Sample> profile = leaps.profile;
  // The last sample serves as the farthest leap. Growing the box of the outer edges by it discards
  // hopeless midpoints before the costlier search for the nearest edge: x from 0 to 100 with a
  // reach of 60 becomes -60 to 160.
  const float reach = profile.empty() ? 0 : profile.back().distance;
  float min_x = outer[0].first.x, max_x = min_x, min_z = outer[0].first.z, max_z = min_z;
  for (const auto& [a, b] : outer) {
    for (const V3& p : {a, b}) {
      min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
      min_z = std::min(min_z, p.z), max_z = std::max(max_z, p.z);
    }
  }
  min_x -= reach, max_x += reach, min_z -= reach, max_z += reach;

  struct Edge {
    std::uint32_t triangle;
    V3 from;
    V3 nearest;
    float to_target;
  };
  std::optional<Edge> best;
  for (std::uint32_t r = 0; r < count; ++r) {
    if (!reached[r] || edge_less(r)) continue;
    const auto corners = layer.corners(r);
    for (std::uint32_t k = 0; k < 3; ++k) {
      if (linked(r, k)) continue;
      const V3 m = along(corners[k], corners[(k + 1) % 3], 0.5f);
      if (m.x < min_x || m.x > max_x || m.z < min_z || m.z > max_z) continue;
      if (std::ranges::any_of(avoided, [&](const Obstacle& o) {
            return ground_distance(o.position, m) < o.radius;
          }))
        continue;
      const Nearest q = nearest_on(outer, m);
      // One sample must meet both conditions. A gap of 50 needs a sample with distance 74 or more,
      // the margin included, whose rise also covers the height difference.
      const bool leapable = std::ranges::any_of(profile, [&](const Sample& s) {
        return q.distance + kLeapMargin <= s.distance && m.y - q.point.y <= s.rise;
      });
      if (!leapable) continue;
      const float to_target = ground_distance(m, target);
      if (!best || to_target < best->to_target) best = Edge{r, m, q.point, to_target};
    }
  }
  if (!best) return std::nullopt;

  // The midpoint becomes the target of an ordinary route on the same graph and leaps, so the memo
  // and floods serve this leg too.
  std::optional<Route> found =
      route_on(actor, graph, standing, l, best->triangle, best->from, leaps);
  if (!found) return std::nullopt;
  const float dx = best->nearest.x - best->from.x, dz = best->nearest.z - best->from.z;
  const float length = std::max(std::sqrt(dx * dx + dz * dz), 0.001f);
  // Carries on past the edge in the direction of the leap: from x = 0 over an edge at x = 50 it
  // lands at 74, the same distance the profile was tested for. The height is that of the edge.
  const V3 landing{best->nearest.x + kLeapMargin * dx / length, best->nearest.y,
                   best->nearest.z + kLeapMargin * dz / length};
  // An earlier leap on the way to the edge stays as the route's jump, so jump names the first one
  // to make.
  if (!found->jump) found->jump = Jump{best->triangle, l, best->from, landing};
  found->points.push_back(landing);
  found->points.push_back(target);
  merge(found->points);
  // The inner route's length ended at the edge, so it is measured again over the full list of
  // points.
  found->length = path_length(actor.position, found->points);
  found->has_jump = true;
  found->target = target;
  return found;
}

}  // namespace qel_core::field
