// The best-first search over the navigation graph: seeding, the open heap's order, back-tracking,
// and the search itself with its node and gap entries.
#include "qel_core/readers/field/search.h"

#include <algorithm>
#include <limits>

namespace qel_core::field {

namespace {

// A link packs its way into one word. The top two bits tell jump and drop apart, and the rest
// holds an index into jumps or the ledge triangle, so jump 5 is 0x40000005. Climb and walk share a
// zero tag and differ as 1 and 0.
constexpr std::uint32_t kClimbWay = 1;
constexpr std::uint32_t kJumpWay = 0x40000000;
constexpr std::uint32_t kDropWay = 0x80000000;
constexpr std::uint32_t kWayTag = 0xC0000000;
constexpr float kLeapCost = 200;  // what a leap must save before the search prefers it

// Lower precedence first: the heap gives out the smallest priority, then the larger key.
bool after(const Open& a, const Open& b) {
  return a.priority > b.priority || (a.priority == b.priority && a.key < b.key);
}

bool clear_of(std::span<const Obstacle> obstacles, const Jump& jump) {
  return std::ranges::all_of(obstacles, [&](const Obstacle& o) {
    return o.radius <= ground_distance(o.position, jump.from) &&
           o.radius <= ground_distance(o.position, jump.to);
  });
}

// Counted per thread, so searches_run reports the searches of the calling thread alone.
thread_local std::uint64_t SEARCHES = 0;

}  // namespace

std::uint64_t searches_run() { return SEARCHES; }

// Must run before seed, which indexes these arrays by node. The jumps are cleared together with
// the links because link words point into them.
void Search::reset(std::uint32_t nodes) {
  cost.assign(nodes, std::numeric_limits<float>::infinity());
  links.assign(nodes, Link{});
  jumps.clear();
  closed.assign(nodes, 0);
  heap.clear();
}

void Search::push(Open entry) {
  heap.push_back(entry);
  std::ranges::push_heap(heap, after);
}

// The heap must not be empty; the search loop tests that before each call.
Open Search::pop() {
  std::ranges::pop_heap(heap, after);
  const Open best = heap.back();
  heap.pop_back();
  return best;
}

void Search::seed(std::uint32_t node, float c, std::uint32_t parent, const Way& way,
                  float heuristic) {
  // Strictly cheaper costs alone get through, so the first of two equal ways stays. The entry of a
  // replaced way remains in the heap and is skipped later by the closed test.
  if (!(c < cost[node])) return;
  cost[node] = c;
  std::uint32_t word = 0;
  if (std::holds_alternative<way::Climb>(way)) {
    word = kClimbWay;
  } else if (const auto* drop = std::get_if<way::Drop>(&way)) {
    word = kDropWay + drop->ledge;
  } else if (const auto* jump = std::get_if<Jump>(&way)) {
    word = kJumpWay + static_cast<std::uint32_t>(jumps.size());
    jumps.push_back(*jump);
  }
  links[node] = {parent, word};
  // The low two bits of a key tell the entry's kind: node 7 is 28, and its side 1 is 28 + 1 + 1 =
  // 30, which splits back into 30 >> 2 = 7 and kind 2.
  push({std::uint64_t{node} * 4, std::max(c + heuristic, 0.0f)});
}

Path Search::back(std::uint32_t node) const {
  const auto way_of = [&](std::uint32_t word) -> Way {
    switch (word & kWayTag) {
      case kJumpWay:
        return jumps[word - kJumpWay];
      case kDropWay:
        return way::Drop{word - kDropWay};
      default:
        return word == kClimbWay ? Way{way::Climb{}} : Way{way::Walk{}};
    }
  };
  Path path{{node, way::Walk{}, cost[node]}};
  // Parents are closed before their children, so the links hold no cycle; the bound only
  // guards against a search that was not run as built.
  for (std::size_t k = 0; k < cost.size() && links[node].parent != kNoNode; ++k) {
    const Link link = links[node];
    // The way is stored with the parent, since it tells how the parent is left, while the link
    // itself sits on the child.
    path.push_back({link.parent, way_of(link.way), cost[link.parent]});
    node = link.parent;
  }
  std::ranges::reverse(path);
  return path;
}

// Expects a search already reset and seeded. Success shows as a finite cost at the goal; without
// it the loop drains the heap and leaves a complete flood.
void Field::search(const Actor& actor, Graph& graph, Search& search, std::uint32_t goal, float x,
                   float z, Leaps& leaps,
                   std::optional<std::span<const Obstacle>> obstacles) const {
  ++SEARCHES;
  const std::vector<Layer>& all = layers_of(*this);
  const V3 target{x, 0, z};
  const auto to_target = [&](std::uint32_t node) {
    return ground_distance(graph.centroids[node], target);
  };
  while (!search.heap.empty()) {
    const Open best = search.pop();
    const auto n = static_cast<std::uint32_t>(best.key >> 2);
    const auto kind = static_cast<std::uint32_t>(best.key & 3);
    if (kind == 0) {
      if (n == goal) {
        search.heap.clear();
        return;
      }
      // A node seeded more than once has several entries, and the cheapest came out first.
      if (search.closed[n]) continue;
      search.closed[n] = 1;
      if (!graph.expanded[n]) graph.expand(all, n);
      const float g = search.cost[n];
      for (std::uint32_t k = 0; k < 3; ++k) {
        const Edge& e = graph.edges[n][k];
        if (e.target != kNoNode) {
          if (search.closed[e.target]) continue;
          const Way how = e.ledge == kNoNode ? Way{way::Walk{}} : Way{way::Drop{e.ledge}};
          // A side without a target is queued as a gap instead of being worked out at once. The
          // costly leap is evaluated when its estimate, with 200 added, reaches the top of the
          // heap.
          search.seed(e.target, g + e.cost, n, how, to_target(e.target));
        } else if (obstacles && (graph.slide_sides[n] >> k & 1)) {
          search.push({std::uint64_t{n} * 4 + k + 1, g + kLeapCost + to_target(n)});
        }
      }
      const Climb& climb = graph.climbs[n];
      if (climb.target != kNoNode && !search.closed[climb.target])
        search.seed(climb.target, g + climb.cost, n, way::Climb{}, to_target(climb.target));
      continue;
    }
    const auto [l, t] = graph.nodes.split(n);
    const std::uint32_t side = kind - 1;
    graph.grids(all, l, true);
    if (!leapable_side(*this, actor, l, t, side)) continue;
    const Evaluated& found = leaps.jump(*this, actor, graph, l, t, side);
    // The leap may exist and still be refused, when its take-off or landing lies within an
    // obstacle's radius.
    if (!found || (obstacles && !clear_of(*obstacles, found->second))) continue;
    const auto& [landing, jump] = *found;
    const std::uint32_t m = graph.nodes.node(l, landing);
    if (search.closed[m]) continue;
    // The true cost replaces the estimate: 30 to the take-off, 80 across, 20 to the landing
    // triangle's centroid and the fixed 200 make 330.
    const float leap = ground_distance(graph.centroids[n], jump.from) +
                       ground_distance(jump.from, jump.to) +
                       ground_distance(jump.to, graph.centroids[m]) + kLeapCost;
    search.seed(m, search.cost[n] + leap, n, jump, to_target(m));
  }
}

}  // namespace qel_core::field
