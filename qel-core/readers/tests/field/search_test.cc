// The best-first search and the leap state: the open heap's order, seeding and back-tracking,
// searches with and without leaps, obstacles at take-offs, when the leap state is kept, its one
// borrow at a time, and a cross-check against a plain Dijkstra on random meshes.
#include "qel_core/readers/field/search.h"

#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <string>

#include "navigation_fixture.h"

namespace qel_core::field {
namespace search_test {
namespace {

using namespace testing;

// Doubles as the mark of an unreached node: `reset` fills the costs with it, so "found" is tested
// as a cost below infinity.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::uint32_t kWallWord = 0x20;  // closed to class-1 actors
constexpr std::uint32_t kClassOne = 0x100;

// Each `Open` is written key first, then priority. Keys 13, 12 and 8 share priority 5 and come out
// from the largest key down, between key 4 at priority 3 and key 1 at priority 7.
TEST(SearchHeap, GivesTheSmallestPriorityThenTheLargerKey) {
  Search s;
  s.reset(8);
  for (const Open o : {Open{8, 5}, Open{12, 5}, Open{4, 3}, Open{13, 5}, Open{1, 7}}) s.push(o);
  std::vector<std::uint64_t> order;
  while (!s.heap.empty()) order.push_back(s.pop().key);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{4, 13, 12, 8, 1}));
}

// The arguments of `seed` are the node, its cost, the node it is reached from, the way taken, and
// an estimate that is added to the cost to give the heap priority.
TEST(SearchSeed, RecordsOnlyImprovementsAndEncodesTheWay) {
  Search s;
  s.reset(6);
  const Jump first{1, 0, {1, 0, 0}, {2, 0, 0}}, second{1, 0, {3, 0, 0}, {4, 0, 0}};
  s.seed(0, 0, kNoNode, way::Walk{}, 0);
  s.seed(1, 5, 0, way::Climb{}, 0);
  s.seed(2, 9, 1, first, 1);
  // A cheaper jump replaces the link of node 2 but removes nothing: `first` stays in `jumps`, so
  // `second` gets index 1, and the entry pushed at cost 9 stays in the heap.
  s.seed(2, 7, 1, second, 1);
  s.seed(2, 8, 0, way::Walk{}, 1);  // not lower: nothing
  // The estimate of -100 would give priority -92, which is clamped to 0. That ties with the
  // start's entry, 0 + 0, and the larger key then puts node 3 ahead.
  s.seed(3, 8, 2, way::Drop{17}, -100);
  EXPECT_EQ(s.cost[2], 7);
  EXPECT_EQ(s.links[1], (Link{0, 1}));
  // The high bits tell the kind of way and the low bits carry its number: 0x40000001 is the jump
  // at index 1 of `jumps`, and 0x80000011 below is a drop over ledge 17.
  EXPECT_EQ(s.links[2], (Link{1, 0x40000001}));
  EXPECT_EQ(s.links[3], (Link{2, 0x80000011}));
  EXPECT_EQ(s.jumps, (std::vector<Jump>{first, second}));
  EXPECT_EQ(s.cost[4], kInfinity);
  // Six seeds less the rejected one at cost 8. Both entries of node 2 count, since an improvement
  // pushes a new entry beside the old.
  EXPECT_EQ(s.heap.size(), 5u);
  // The drop's entry has priority max(8 - 100, 0) and so comes out first.
  EXPECT_EQ(s.pop().key, 12u);

  // A link is stored at the node arrived at, but a path step holds the way that leaves its node.
  // So the climb recorded for node 1 shows up on node 0, and the last step, which leaves nowhere,
  // gets a plain `Walk`.
  EXPECT_EQ(
      s.back(3),
      (Path{{0, way::Climb{}, 0}, {1, second, 5}, {2, way::Drop{17}, 7}, {3, way::Walk{}, 8}}));
  EXPECT_EQ(s.back(0), (Path{{0, way::Walk{}, 0}}));

  // Reuse with a smaller size must leave nothing of the earlier search: a surviving cost would
  // make `seed` reject a valid way, and a surviving jump would shift the indices held in links.
  s.reset(2);
  EXPECT_EQ(s.cost, (std::vector<float>{kInfinity, kInfinity}));
  EXPECT_EQ(s.links, (std::vector<Link>(2)));
  EXPECT_TRUE(s.jumps.empty());
  EXPECT_TRUE(s.heap.empty());
}

// A corridor of 10-unit cells: take-off ground, a slide raised 30 units that no step reaches
// from either end (ramps of 30 over 10 units on each side), then flat ground to cell 9.
Field plateau(std::uint32_t beyond = 0) {
  // Up is negative y here, so vertices 1 to 4 at -30 form the raised part. Cells 1 to 3 are the
  // slide, and cell 4, which takes the word `beyond`, is the ramp down from x 40 to 50.
  SyntheticField built;
  built.grid(
      0, cell_grid({{0, kSlide, kSlide, kSlide, beyond, 0, 0, 0, 0, 0}, 10, [](std::uint32_t c) {
                      return static_cast<std::int16_t>(c >= 1 && c <= 4 ? -30 : 0);
                    }}));
  built.drawable({.x = 3, .z = 3, .flags = kClassOne});
  return snapshot(built);
}

struct Searched {
  Graph graph;
  Search search;
};

// Searches from triangle 0 to `goal` on layer 0.
Searched run(const Field& f, Leaps& leaps, std::uint32_t goal,
             std::optional<std::span<const Obstacle>> obstacles) {
  const Actor& actor = first_actor(f);
  // This has to come before anything is taken from `leaps`, because it decides whether the kept
  // graph and jumps still fit this field, actor and jump profile.
  leaps.keep_for(f, actor, jump_of(actor));
  // The graph is moved out of `leaps` into the result. A caller that wants the next run to use its
  // expansions must hand it back with `put_back`.
  Searched r{leaps.take_graph(f, actor), leaps.take_spare()};
  r.search.reset(r.graph.nodes.count);
  // A flood without a goal has no target, and `kNoNode` is no valid index into the centroids, so
  // the start's own centroid stands in.
  const V3 target = r.graph.centroids[goal == kNoNode ? 0 : goal];
  r.search.seed(0, 0, kNoNode, way::Walk{}, ground_distance(r.graph.centroids[0], target));
  f.search(actor, r.graph, r.search, goal, target.x, target.z, leaps, obstacles);
  return r;
}

// Each cell is two triangles, numbered in cell order, so cell 8 begins at 8 * 2 = 16.
constexpr std::uint32_t kFarEnd = 16;  // cell 8

// The goal is recognised as soon as its entry is popped, before the node is closed or expanded.
// That is why the heap is empty while `closed[0]` is still 0 and no node of the graph is expanded.
TEST(FieldSearch, StartEqualToGoalStopsAtOnce) {
  const Field f = plateau();
  Leaps leaps;
  const Searched r = run(f, leaps, 0, std::nullopt);
  EXPECT_EQ(r.search.cost[0], 0);
  EXPECT_TRUE(r.search.heap.empty());
  EXPECT_EQ(r.search.closed[0], 0);
  EXPECT_EQ(std::ranges::count(r.graph.expanded, 1), 0);
  EXPECT_EQ(r.search.back(0), (Path{{0, way::Walk{}, 0}}));
}

// No list and an empty list mean different things: `nullopt` turns leaps off, so not even an
// evaluation lands in the jump map, while an empty span allows them with nothing in the way.
TEST(FieldSearch, LeapsOnlyWithAnObstacleList) {
  const Field f = plateau();
  Leaps leaps;
  const Searched walking = run(f, leaps, kFarEnd, std::nullopt);
  EXPECT_EQ(walking.search.cost[kFarEnd], kInfinity);
  EXPECT_TRUE(leaps.jumps.empty());

  const Searched leaping = run(f, leaps, kFarEnd, std::span<const Obstacle>{});
  ASSERT_LT(leaping.search.cost[kFarEnd], kInfinity);
  const Path path = leaping.search.back(kFarEnd);
  const auto jump_step =
      std::ranges::find_if(path, [](const Step& s) { return std::holds_alternative<Jump>(s.way); });
  // Stops the test before the iterator is dereferenced. The landing is read from the following
  // step, since the jump is stored on the node it leaves.
  ASSERT_NE(jump_step, path.end());
  EXPECT_EQ(jump_step->node, 1u);
  const Jump& jump = std::get<Jump>(jump_step->way);
  // The take-off lies on the edge between cell 0 and the slide, at x 10 and the ramp's full height
  // of 30. The landing at x 64 falls in cell 6, past the slide's end at 40 and the ramp's at 50.
  EXPECT_EQ(jump.from, (V3{10, -30, 5}));
  EXPECT_NEAR(jump.to.x, 64, 1e-3);
  // The landing's cost: the way to the take-off, the leap, on to the landing's centroid, and 200.
  const Step& landing = *(jump_step + 1);
  const Graph& g = leaping.graph;
  EXPECT_NEAR(landing.cost,
              jump_step->cost + ground_distance(g.centroids[1], jump.from) +
                  ground_distance(jump.from, jump.to) +
                  ground_distance(jump.to, g.centroids[landing.node]) + 200,
              1e-3);
  EXPECT_EQ(path.back().node, kFarEnd);
  EXPECT_EQ(leaps.jumps.size(), 1u);
}

// An obstacle is a point with a radius, and the comparison is strict: with radius 3, one 2 units
// from the take-off at x 10 blocks the jump, while one exactly 3 units away does not. The landing
// near x 64 is tested too, but an obstacle under the flight at x 30 has no effect.
TEST(FieldSearch, AnObstacleAtATakeOffRulesTheJumpOutForThatSearchOnly) {
  const Field f = plateau();
  const struct {
    std::string what;
    Obstacle obstacle;
    bool reached;
  } cases[] = {
      {"at the take-off", {{12, -30, 5}, 3}, false},
      {"at the landing", {{66, 0, 5}, 3}, false},
      {"touching the take-off", {{13, -30, 5}, 3}, true},
      {"elsewhere", {{30, 0, 5}, 3}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Leaps leaps;
    const Obstacle list[] = {c.obstacle};
    const Searched blocked = run(f, leaps, kFarEnd, list);
    EXPECT_EQ(blocked.search.cost[kFarEnd] < kInfinity, c.reached);
    // The evaluated jump stays in the map, and the next search without the obstacle uses it.
    ASSERT_EQ(leaps.jumps.size(), 1u);
    // The stored jump is a success even in the blocked cases, so obstacles are weighed per search
    // and are not part of the kept evaluation. Storing a blocked jump as failed would spoil later
    // searches.
    EXPECT_TRUE(leaps.jumps.begin()->second);
    leaps.put_back(blocked.graph);
    const Searched clear = run(f, leaps, kFarEnd, std::span<const Obstacle>{});
    EXPECT_LT(clear.search.cost[kFarEnd], kInfinity);
    EXPECT_EQ(leaps.jumps.size(), 1u);
  }
}

// A failed evaluation is stored as an empty optional under its key, which is distinct from a
// missing key that has not been evaluated yet.
TEST(FieldSearch, TheJumpMapKeepsFailures) {
  const Field f = plateau(kWallWord);  // a wall right after the slide
  Leaps leaps;
  const Searched r = run(f, leaps, kFarEnd, std::span<const Obstacle>{});
  EXPECT_EQ(r.search.cost[kFarEnd], kInfinity);
  ASSERT_EQ(leaps.jumps.size(), 1u);
  EXPECT_FALSE(leaps.jumps.begin()->second);
}

TEST(FieldSearch, ALaterSearchTakesTheKeptEvaluation) {
  const Field f = plateau();
  Leaps leaps;
  Searched first = run(f, leaps, kFarEnd, std::span<const Obstacle>{});
  ASSERT_EQ(leaps.jumps.size(), 1u);
  // A fresh evaluation would succeed on this field, so an unreachable far end in the next run can
  // come only from the altered entry being believed.
  leaps.jumps.begin()->second.reset();  // as if the jump had failed
  leaps.put_back(std::move(first.graph));
  EXPECT_EQ(run(f, leaps, kFarEnd, std::span<const Obstacle>{}).search.cost[kFarEnd], kInfinity);
}

TEST(FieldSearch, ANonGoalRunsTheWholeFlood) {
  const Field f = plateau();
  Leaps leaps;
  const Searched r = run(f, leaps, kNoNode, std::span<const Obstacle>{});
  EXPECT_TRUE(r.search.heap.empty());
  for (std::uint32_t n = 0; n < r.graph.nodes.count; ++n) {
    // The slide's cells 1 to 3 are triangles 2 to 7. The ground past them is reached by the leap,
    // and the flood then walks back as far as the ramp in cell 4.
    const bool slide = n >= 2 && n < 8;
    EXPECT_EQ(r.search.cost[n] < kInfinity, !slide) << n;
  }
}

// --- The leap state ------------------------------------------------------------------------------

// Two layers of two cells and an actor; the layers' words and the actor's fields by hand.
Field two_layers() {
  SyntheticField built(2);
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 64, .columns = 2, .attributes = {{1, kSlide}}});
  built.grid(1, {.x0 = 0, .z0 = 0, .cell = 64, .columns = 2, .y = -100});
  built.drawable({.x = 20, .z = 20, .flags = kClassOne, .layer_flags = 0x1});
  return snapshot(built);
}

// Marks every part of the state that a clear empties.
void fill(Leaps& leaps, const Field& f, const Actor& actor) {
  leaps.graph = Graph::of(f, actor);
  leaps.memo.push_back({});
  leaps.walk_flood = {3, Search{}};
  leaps.leap_flood = LeapFlood{};
  leaps.jumps[7] = std::nullopt;
  // The spare is reusable storage rather than a result tied to a field, so a clear leaves it in
  // place. `filled` and `emptied` therefore do not look at it.
  leaps.spare = Search{};
  leaps.spare->reset(3);
}

// Not the opposite of `emptied`: a half-cleared state satisfies neither, so the tests check both
// to catch a part that was forgotten.
bool filled(const Leaps& leaps) {
  return leaps.graph && !leaps.memo.empty() && leaps.walk_flood.search && leaps.leap_flood &&
         !leaps.jumps.empty();
}
bool emptied(const Leaps& leaps) {
  return !leaps.graph && leaps.memo.empty() && !leaps.walk_flood.search &&
         leaps.walk_flood.start == kNoNode && !leaps.leap_flood && leaps.jumps.empty();
}

TEST(LeapsKeepFor, KeepsTheStateWhileFieldActorAndJumpStayTheSame) {
  const Field base = two_layers();
  const struct {
    std::string what;
    std::function<void(Field&, Actor&)> change;
    bool kept;
    // A case that names no profile asks with the same one the state was filled under, so that just
    // its own change can cause a clear.
    std::span<const Sample> profile = long_jump();
  } cases[] = {
      {"nothing", [](Field&, Actor&) {}, true},
      {"layer_flags bit 6", [](Field&, Actor& a) { a.layer_flags ^= 0x40; }, true},
      {"flags bit 0", [](Field&, Actor& a) { a.flags ^= 0x1; }, true},
      {"the position", [](Field&, Actor& a) { a.position.x += 30; }, true},
      {"layer_flags bit 5", [](Field&, Actor& a) { a.layer_flags ^= 0x20; }, false},
      {"layer_flags bit 0", [](Field&, Actor& a) { a.layer_flags ^= 0x1; }, false},
      {"flags bit 10", [](Field&, Actor& a) { a.flags ^= 0x400; }, false},
      {"the height", [](Field&, Actor& a) { ++a.height; }, false},
      {"collisions off", [](Field& f, Actor&) { f.collisions_off = true; }, false},
      {"an attribute word", [](Field& f, Actor&) { f.attributes.back() ^= 0x4; }, false},
      {"the profile", [](Field&, Actor&) {}, false, short_jump()},
      {"a layer's address",
       [](Field& f, Actor&) { f = edited(f, [](std::vector<Layer>& l) { l[1].address += 14; }); },
       false},
      {"a layer's triangle count",
       [](Field& f, Actor&) {
         f = edited(f, [](std::vector<Layer>& l) { l[1].triangles.pop_back(); });
       },
       false},
      {"a neighbour link, counts and addresses kept",
       [](Field& f, Actor&) {
         // The address and triangle count of every layer stay equal here, so comparing the stamps
         // alone would wrongly keep a graph built on the old links.
         f = edited(f, [](std::vector<Layer>& l) { l[0].triangles[0].neighbours = {-1, -1, -1}; });
       },
       false},
      {"the layer count",
       [](Field& f, Actor&) { f = edited(f, [](std::vector<Layer>& l) { l.push_back(l[1]); }); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Leaps leaps;
    const Actor& actor = first_actor(base);
    // The first call records what the state belongs to. Filling before it would not do, as the
    // call would find a mismatch and clear the marks.
    leaps.keep_for(base, actor, long_jump());
    fill(leaps, base, actor);
    Field f = base;
    Actor a = actor;
    c.change(f, a);
    leaps.keep_for(f, a, c.profile);
    EXPECT_EQ(filled(leaps), c.kept);
    EXPECT_EQ(emptied(leaps), !c.kept);
    EXPECT_TRUE(leaps.spare);
    EXPECT_EQ(leaps.stamps.size(), f.layers->size());
    EXPECT_TRUE(std::ranges::equal(leaps.profile, c.profile));
  }
}

// Field, actor and profile are identical in both requests, yet the state is dropped: an empty
// layer, stamped {0, 0}, cannot vouch that its contents are unchanged. The rest of the key is
// still recorded as usual.
TEST(LeapsKeepFor, AnEmptyLayerClearsTheStateOnEveryRequest) {
  const Field f = edited(two_layers(), [](std::vector<Layer>& l) {
    l[1] = Layer{};  // as read from pointers outside console RAM
  });
  const Actor& actor = first_actor(f);
  Leaps leaps;
  leaps.keep_for(f, actor, long_jump());
  fill(leaps, f, actor);
  leaps.keep_for(f, actor, long_jump());
  EXPECT_TRUE(emptied(leaps));
  EXPECT_EQ(leaps.stamps, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                              {f.layers->front().address, 4}, {0, 0}}));
  EXPECT_EQ(leaps.attributes, f.attributes);
  EXPECT_EQ(leaps.class_bits, 0x100u);
  EXPECT_EQ(leaps.layer_bits, 0x1u);
}

TEST(Leaps, LendsTheGraphAndPutsItBack) {
  const Field f = two_layers();
  const Actor& actor = first_actor(f);
  Leaps leaps;
  Graph g = leaps.take_graph(f, actor);
  // Four nodes are the triangles of one layer, two cells of two; the other layer adds none,
  // although a change to either still counts in `keep_for`.
  EXPECT_EQ(g.nodes.count, 4u);
  // Expanding node 1 leaves a mark by which the graph taken next is recognised as this one and not
  // a newly built one.
  g.expand(*f.layers, 1);
  leaps.put_back(std::move(g));
  const Graph again = leaps.take_graph(f, actor);
  EXPECT_EQ(again.expanded[1], 1);
  EXPECT_FALSE(leaps.graph);

  Search spare;
  spare.reset(9);
  leaps.spare = std::move(spare);
  EXPECT_EQ(leaps.take_spare().cost.size(), 9u);
  EXPECT_FALSE(leaps.spare);
  // With the slot already emptied, the call falls back to a new `Search`, whose vectors have no
  // size until `reset`.
  EXPECT_TRUE(leaps.take_spare().cost.empty());
}

// A loan ends with its scope, and what was written through it stays for the next borrower. Holding
// two at once ends the process, hence the death test, which runs that part in a child process.
TEST(Leaps, TheThreadsStateIsLentOnceAtATime) {
  {
    const LeapsLoan loan = Leaps::borrow();
    loan->jumps[99] = std::nullopt;
  }
  {
    const LeapsLoan again = Leaps::borrow();
    EXPECT_EQ(again->jumps.count(99), 1u);
    // The state outlives this test, so the marker is taken out before other tests on the thread
    // borrow it.
    again->jumps.clear();
  }
  EXPECT_DEATH(
      {
        const LeapsLoan held = Leaps::borrow();
        const LeapsLoan second = Leaps::borrow();
      },
      "leap state was borrowed again");
}

// --- Cross-check ---------------------------------------------------------------------------------

// A random slide-free field: layer 0 with walls and climb points, layer 1 sixty units above with
// ledges, walls and climb points, and a last layer left out of navigation.
Field random_field(std::mt19937& random) {
  std::uniform_int_distribution<int> bump(-6, 6);
  std::uniform_real_distribution<float> chance(0, 1);
  SyntheticField built(3);
  for (std::uint32_t l = 0; l < 2; ++l) {
    CellGrid g{.x0 = 0, .z0 = 0, .cell = 32, .columns = 6, .rows = 6};
    // Six cells a side need 7 * 7 = 49 corner heights. Cells share corners, so the bumps of up to
    // 6 units do not tear neighbouring cells apart.
    std::vector<std::int16_t> heights(49);
    for (auto& h : heights) h = static_cast<std::int16_t>(bump(random) - 60 * static_cast<int>(l));
    g.height = [heights](std::uint32_t c, std::uint32_t r) { return heights[r * 7 + c]; };
    for (std::uint32_t cell = 0; cell < 36; ++cell) {
      // One draw per cell keeps the kinds exclusive: 15% walls, 10% climb points and, on layer 1,
      // a further 20% holes whose rims provide the ledges.
      const float p = chance(random);
      if (p < 0.15f)
        g.attributes[cell] = kWallWord;
      else if (p < 0.25f)
        g.attributes[cell] = kClimbPoint;
      else if (l == 1 && p < 0.45f)
        g.attributes[cell] = kHole;
    }
    built.grid(l, g);
  }
  built.grid(2, {.x0 = 500});
  built.drawable({.x = 16, .z = 16, .flags = kClassOne, .height = 40});
  return snapshot(built);
}

// Plain Dijkstra over the fully expanded graph's edges and climbs.
std::vector<float> dijkstra(const Graph& g, std::uint32_t start) {
  std::vector<float> cost(g.nodes.count, kInfinity);
  using Entry = std::pair<float, std::uint32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  cost[start] = 0;
  open.push({0, start});
  while (!open.empty()) {
    const auto [c, n] = open.top();
    open.pop();
    // Improved nodes are pushed again instead of being updated in the heap, so entries with an
    // outdated, higher cost are skipped here.
    if (c > cost[n]) continue;
    const auto relax = [&](std::uint32_t m, float e) {
      if (m != kNoNode && c + e < cost[m]) open.push({cost[m] = c + e, m});
    };
    for (const Edge& e : g.edges[n]) relax(e.target, e.cost);
    // A node without a climb has `kNoNode` as its target, which `relax` ignores before it can be
    // used as an index.
    relax(g.climbs[n].target, g.climbs[n].cost);
  }
  return cost;
}

// The cost of one path step in the expanded graph; infinity when the graph has no such step.
float step_cost(const Graph& g, const Step& from, std::uint32_t to) {
  // Two nodes may be joined by several edges, so the cheapest of the matching kind counts: a walk
  // needs an edge without a ledge, a drop one with the same ledge. Jumps are not handled, as the
  // searches checked here run without leaps.
  float best = kInfinity;
  if (std::holds_alternative<way::Climb>(from.way)) {
    return g.climbs[from.node].target == to ? g.climbs[from.node].cost : kInfinity;
  }
  const auto* drop = std::get_if<way::Drop>(&from.way);
  for (const Edge& e : g.edges[from.node]) {
    if (e.target == to && e.ledge == (drop ? drop->ledge : kNoNode)) best = std::min(best, e.cost);
  }
  return best;
}

TEST(FieldSearch, CostsEqualAPlainDijkstraOnRandomMeshes) {
  std::mt19937 random(99);
  std::size_t reached = 0, height_changes = 0;
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    const Field f = random_field(random);
    const Actor& actor = first_actor(f);
    // This graph is expanded in full up front as the reference. The search works on its own graph,
    // `lazy`, which it expands as it goes and keeps across the five goals, so later searches also
    // run on partly expanded graphs.
    Graph full = Graph::of(f, actor);
    for (std::uint32_t n = 0; n < full.nodes.count; ++n) full.expand(*f.layers, n);
    std::uniform_int_distribution<std::uint32_t> node(0, full.nodes.count - 1);
    const std::uint32_t start = node(random);
    const std::vector<float> expected = dijkstra(full, start);

    Leaps leaps;
    leaps.keep_for(f, actor, jump_of(actor));
    Graph lazy = leaps.take_graph(f, actor);
    Search s;
    for (int k = 0; k < 5; ++k) {
      const std::uint32_t goal = k == 4 ? kNoNode : node(random);
      const V3 target = full.centroids[goal == kNoNode ? start : goal];
      s.reset(full.nodes.count);
      s.seed(start, 0, kNoNode, way::Walk{}, ground_distance(full.centroids[start], target));
      f.search(actor, lazy, s, goal, target.x, target.z, leaps, std::nullopt);
      if (goal == kNoNode) {
        for (std::uint32_t n = 0; n < full.nodes.count; ++n) {
          // Infinity is compared on its own because the difference of two infinities is NaN, which
          // `EXPECT_NEAR` does not accept.
          EXPECT_EQ(std::isinf(s.cost[n]), std::isinf(expected[n])) << n;
          if (!std::isinf(expected[n])) {
            EXPECT_NEAR(s.cost[n], expected[n], 1e-3) << n;
          }
        }
        continue;
      }
      if (std::isinf(expected[goal])) {
        EXPECT_TRUE(std::isinf(s.cost[goal]));
        continue;
      }
      ++reached;
      EXPECT_NEAR(s.cost[goal], expected[goal], 1e-3);
      const Path path = s.back(goal);
      ASSERT_EQ(path.front().node, start);
      ASSERT_EQ(path.back().node, goal);
      float walked = 0;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        // A step the reference graph does not have adds infinity, which makes this and every later
        // comparison on the path fail.
        walked += step_cost(full, path[i], path[i + 1].node);
        height_changes += !std::holds_alternative<way::Walk>(path[i].way);
        EXPECT_NEAR(path[i + 1].cost, walked, 1e-3);
      }
      EXPECT_NEAR(walked, expected[goal], 1e-3);
    }
    for (std::uint32_t n = 0; n < full.nodes.count; ++n) {
      // Nodes the searches did not expand have no edges filled in yet, so they cannot be compared
      // with the reference.
      if (lazy.expanded[n]) {
        EXPECT_EQ(lazy.edges[n], full.edges[n]) << n;
      }
    }
  }
  // The meshes exercise what they are meant to.
  EXPECT_GT(reached, 40u);
  // Guards against a generator change that leaves most goals unreachable or the paths flat, in
  // which case the comparisons above would pass while checking little.
  EXPECT_GT(height_changes, 10u);
}

}  // namespace
}  // namespace search_test
}  // namespace qel_core::field
