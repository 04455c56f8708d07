// The navigation graph: which layers it covers, the node numbering, the expansion's steps, walls,
// ledges, climbs and cramped nodes, and the actor's footing.
#include "qel_core/readers/field/graph.h"

#include <cmath>
#include <string>

#include "navigation_fixture.h"

namespace qel_core::field {
namespace graph_test {
namespace {

using namespace testing;

// The word sits on a floor; an actor is shut out when its own flags hold the matching class bit.
constexpr std::uint32_t kWallWord = 0x20;  // blocking-class bit 5, closed to class-1 actors
// Bit 8 of the actor's flags puts it in blocking class 1, the class for which kWallWord closes a
// floor.
constexpr std::uint32_t kClassOne = 0x100;

// Two cells of 64 units along x on a layer, at height y, with words for cells 0 and 1.
CellGrid two_cells(std::int16_t y, std::uint32_t first = 0, std::uint32_t second = 0) {
  // Smaller y is higher, so a floor at -100 lies above one at 0. Each cell splits into two
  // triangles, 0 and 1 in cell 0 and 2 and 3 in cell 1, which gives four nodes a layer.
  CellGrid g{.x0 = 0, .z0 = 0, .cell = 64, .columns = 2, .rows = 1, .y = y};
  // A zero word is not stored; the cell then reads back as attribute 0.
  if (first) g.attributes[0] = first;
  if (second) g.attributes[1] = second;
  return g;
}

// A field of `layers` layers, each given as two cells, and one actor standing on cell 0.
Field field_of(std::vector<CellGrid> grids, std::uint32_t flags = kClassOne,
               std::uint32_t layer_flags = 0, std::int16_t height = 96) {
  SyntheticField built(static_cast<std::uint32_t>(grids.size()));
  for (std::uint32_t l = 0; l < grids.size(); ++l) built.grid(l, grids[l]);
  // The point (20, 20) falls in triangle 0. The default height of 96 matters in the cramped tests,
  // where it is measured against the gap under a slab.
  built.drawable({.x = 20, .z = 20, .flags = flags, .layer_flags = layer_flags, .height = height});
  return snapshot(built);
}

// Expands a single node, given as a triangle number within its layer. Results are read back by
// node number, which differs from the triangle number once lower layers hold triangles.
Graph expanded(const Field& f, std::uint32_t layer, std::uint32_t triangle) {
  Graph g = Graph::of(f, first_actor(f));
  g.expand(*f.layers, g.nodes.node(layer, triangle));
  return g;
}

// Triangle 1 (cell 0) reaches triangle 2 (cell 1) across its side 2.
constexpr std::uint32_t kAcross = 2;

// From two layers up, the last one gets no nodes and no grid slot. That is why other tests append
// a spare two_cells(0) layer: it keeps the layers under test navigated.
TEST(GraphOf, NavigatesAllLayersButTheLastOfTwoOrMore) {
  const struct { std::uint32_t layers, navigated; } cases[] = {{1, 1}, {2, 1}, {4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layers);
    const Field f = field_of(std::vector<CellGrid>(c.layers, two_cells(0)));
    const Graph g = Graph::of(f, first_actor(f));
    EXPECT_EQ(g.nodes.firsts.size(), c.navigated);
    // With 4 layers, 3 are navigated, so the count is 12 and node 11 splits into layer 2, triangle
    // 3.
    EXPECT_EQ(g.nodes.count, 4 * c.navigated);
    EXPECT_EQ(g.layer_grids.size(), c.navigated);
    EXPECT_EQ(g.nodes.split(g.nodes.count - 1),
              (std::pair<std::uint32_t, std::uint32_t>{c.navigated - 1, 3}));
  }
}

TEST(GraphOf, TakesCentroidsAttributesAndTheActorsClasses) {
  const Field f = field_of({two_cells(-8, 0, kClimbPoint), two_cells(0), two_cells(0)},
                           0x0600 | kClassOne, 0x5, -3);
  const Graph g = Graph::of(f, first_actor(f));
  // Triangle 2 belongs to cell 1, which carries the climb word; triangle 1 belongs to cell 0.
  EXPECT_EQ(g.attributes[2], kClimbPoint);
  EXPECT_EQ(g.attributes[1], 0u);
  // Triangle 1 has two corners at x = 64 and one at x = 0.
  EXPECT_NEAR(g.centroids[1].x, 128.0f / 3, 1e-4);
  EXPECT_NEAR(g.centroids[1].y, -8, 1e-4);
  // The flags are 0x700. Shifted right by 8 they give blocking classes 7, shifted by 9 leap
  // classes 3, so bits 9 and 10 count in both.
  EXPECT_EQ(g.blocking, 7u);
  EXPECT_EQ(g.leap, 3u);
  EXPECT_EQ(g.excluded_layers, 5u);
  // The actor was given height -3; a negative height is raised to 0.
  EXPECT_EQ(g.height, 0.0f);
  // Building the graph links nothing: a node's edges stay at their default until expand is called
  // on it.
  EXPECT_EQ(g.edges[0][0], Edge{});
  EXPECT_EQ(g.expanded[0], 0);
}

// Layers 1 and 2 both start at node 5, so layer 1 is empty. Node 5 must go to the last layer that
// starts at or before it, layer 2. Node 11 is 11 - 9 = 2 in layer 3.
TEST(NodesSplit, PassesOverEmptyLayers) {
  const Nodes nodes{.firsts = {0, 5, 5, 9}, .count = 12};
  EXPECT_EQ(nodes.split(4), (std::pair<std::uint32_t, std::uint32_t>{0, 4}));
  EXPECT_EQ(nodes.split(5), (std::pair<std::uint32_t, std::uint32_t>{2, 0}));
  EXPECT_EQ(nodes.split(11), (std::pair<std::uint32_t, std::uint32_t>{3, 2}));
}

TEST(GraphNode, TakesOnlyLinksInsideTheLayer) {
  const Field f = field_of({two_cells(0), two_cells(0), two_cells(0)});
  const Graph g = Graph::of(f, first_actor(f));
  // Layer 1 starts at node 4, so triangle 3 is node 7. Without the range check, triangle 4 would
  // give 8, past the graph's last node, and -1 would give 3, a triangle of layer 0.
  EXPECT_EQ(g.node(*f.layers, 1, 3), 7u);
  EXPECT_FALSE(g.node(*f.layers, 1, 4));  // a link left by a dropped triangle
  EXPECT_FALSE(g.node(*f.layers, 1, -1));
}

TEST(GraphExpand, AnOrdinaryStepCostsTheWayThroughTheSidesMidpoint) {
  const Field f = field_of({two_cells(0)});
  const Graph g = expanded(f, 0, 1);
  // Stops the test if the fixture's layout changes, since kAcross is a fixed number.
  ASSERT_EQ(side_to(f.layers->front(), 1, 2), kAcross);
  EXPECT_EQ(g.edges[1][kAcross].target, 2u);
  // With kNoNode as its ledge the edge is an ordinary step, not a drop.
  EXPECT_EQ(g.edges[1][kAcross].ledge, kNoNode);
  // Both centroids lie 64/3 along x and 32/3 along z from the side's midpoint.
  EXPECT_NEAR(g.edges[1][kAcross].cost, 2 * std::sqrt(5.0f) * 32 / 3, 1e-4);
  // Side 0 is the diagonal shared with triangle 0 of the same cell.
  EXPECT_EQ(g.edges[1][0].target, 0u);
  EXPECT_EQ(g.edges[1][1].target, kNoNode);  // no neighbour
  // The node asked for is marked, while its neighbour still awaits an expansion of its own.
  EXPECT_EQ(g.expanded[1], 1);
  EXPECT_EQ(g.expanded[2], 0);
}

// The rise is taken between centroids, and one moved corner shifts a centroid by a third of its
// offset: -25.5 gives 8.5 up, -24 gives exactly 8, which still passes, and 300 gives 100 down.
TEST(GraphExpand, StepsUpOntoOrOffASlideOnlyUpToEightUnits) {
  // Cell 1 (triangles 2 and 3) is a slide; its far corner moves triangle 2's centroid.
  const struct {
    std::string what;
    float far_corner;  // y of the corner only triangle 2 and 3 share
    std::uint32_t from, to;
    bool edge;
  } cases[] = {
      {"onto a slide 8.5 higher", -25.5f, 1, 2, false},
      {"onto a slide exactly 8 higher", -24.0f, 1, 2, true},
      {"onto a slide 7.5 higher", -22.5f, 1, 2, true},
      {"down onto a slide", 300, 1, 2, true},
      {"down off a slide", -25.5f, 2, 1, true},
      {"up off a slide far below", 300, 2, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Field f = edited(field_of({two_cells(0, 0, kSlide)}), [&](std::vector<Layer>& l) {
      // two_cells gives every corner the same whole-number height, so this corner is moved in the
      // snapshot afterwards.
      l[0].vertices[l[0].triangles[2].vertices[2]].y = c.far_corner;
    });
    const Graph g = expanded(f, 0, c.from);
    EXPECT_EQ(g.edges[c.from][side_to(f.layers->front(), c.from, c.to)].target,
              c.edge ? c.to : kNoNode);
  }
}

// The spare layer 2 also has a floor at y = 0, but it is not navigated, so it cannot catch the
// drop in the last case.
TEST(GraphExpand, AHoleIsAWallOnLayerZeroAndALedgeAbove) {
  const struct {
    std::string what;
    std::uint32_t layer;
    bool floor_below;
    bool edge;
  } cases[] = {
      {"a wall on layer 0", 0, true, false},
      {"a ledge on layer 1 over a floor", 1, true, true},
      {"a ledge on layer 1 over nothing", 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CellGrid floor = two_cells(0, 0, c.layer == 0 ? kHole : 0);
    // Cutting the floor to cell 0 leaves nothing below the hole in cell 1. Layer 0 then has two
    // triangles, which shifts the node numbers of layer 1, so they are looked up through
    // nodes.node.
    if (!c.floor_below) floor.columns = 1;
    const Field f = field_of({floor, two_cells(-100, 0, kHole), two_cells(0)});
    const Graph g = expanded(f, c.layer, 1);
    const Edge e = g.edges[g.nodes.node(c.layer, 1)][kAcross];
    if (!c.edge) {
      EXPECT_EQ(e.target, kNoNode);
      continue;
    }
    // Down from the ledge triangle's centroid to the floor right under it.
    EXPECT_EQ(e.target, g.nodes.node(0, 2));
    EXPECT_EQ(e.ledge, 2u);
    // Node 4 + 2 is triangle 2 of layer 1, the hole itself, whose centroid has the same x and z as
    // the floor triangle below.
    EXPECT_NEAR(e.cost, ground_distance(g.centroids[g.nodes.node(1, 1)], g.centroids[4 + 2]), 1e-4);
    // Finding the floor takes layer 0's grid, which the expansion built by itself: nothing here
    // called grids.
    EXPECT_TRUE(g.layer_grids[0]);
  }
}

// The choice between equal heights depends on the direction. The climb lands on node 8 of layer 2,
// not node 4 of layer 1; the drop lands on node 2 of layer 0, not node 6 of layer 1.
TEST(GraphExpand, EqualFloorsTakeTheLaterLayerAboveAndTheEarlierBelow) {
  // Climb: from layer 0 up to layers 1 and 2, both 50 units up.
  const Field up =
      field_of({two_cells(0, kClimbPoint), two_cells(-50), two_cells(-50), two_cells(0)});
  const Graph climbing = expanded(up, 0, 0);
  EXPECT_EQ(climbing.climbs[0].target, climbing.nodes.node(2, 0));
  // The landing is straight above, so the 50 units of rise add no cost.
  EXPECT_NEAR(climbing.climbs[0].cost, 0, 1e-4);

  // Drop: from a ledge on layer 2 down to layers 0 and 1, both 100 units down.
  const Field down =
      field_of({two_cells(0), two_cells(0), two_cells(-100, 0, kHole), two_cells(0)});
  const Graph dropping = expanded(down, 2, 1);
  EXPECT_EQ(dropping.edges[dropping.nodes.node(2, 1)][kAcross].target, dropping.nodes.node(0, 2));
}

TEST(GraphExpand, ACrampedNodeGetsNoStepOrDropIn) {
  // Layer 0's cell 1 lies 96 units under a slab (of a thickness 20 underside) that the actor's
  // height of 96 reaches into; the slab's word closes it to the actor as a floor but keeps it
  // a slab, unless it also has the hole bit.
  constexpr std::int8_t kTwenty = 5;  // stored bytes are a quarter of the thickness
  const struct {
    std::string what;
    std::uint32_t slab;
    bool cramped;
  } cases[] = {{"a slab", kWallWord, true}, {"a slab with the hole bit", kWallWord | kHole, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CellGrid slab = two_cells(-96, c.slab, c.slab);
    // The underside comes to y = -96 + 20 = -76, which leaves 76 units over the floor for an actor
    // of 96.
    slab.thickness = kTwenty;
    CellGrid ledge = two_cells(-150, 0, kHole);
    const Field f = field_of({two_cells(0), ledge, slab, two_cells(0)});
    Graph g = Graph::of(f, first_actor(f));
    // Two ways into the same node: a step across layer 0 and a drop from the ledge at -150. The
    // cramped check has to cover both.
    const std::uint32_t step = g.nodes.node(0, 1), drop = g.nodes.node(1, 1);
    const std::uint32_t inside = g.nodes.node(0, 2);
    g.expand(*f.layers, step);
    g.expand(*f.layers, drop);
    EXPECT_EQ(g.cramped(*f.layers, inside), c.cramped);
    EXPECT_EQ(g.edges[step][kAcross].target, c.cramped ? kNoNode : inside);
    EXPECT_EQ(g.edges[drop][kAcross].target, c.cramped ? kNoNode : inside);
  }
}

// The slab's underside is at -150 + 80 = -70, below the floor at -100, so that floor is cramped.
// The wall word keeps the slab itself from being the climb's target. With the hole bit the slab no
// longer counts, and the climb reaches layer 1.
TEST(GraphExpand, ACrampedFloorAboveGetsNoClimb) {
  constexpr std::int8_t kEighty = 20;
  for (const bool counts : {true, false}) {
    SCOPED_TRACE(counts);
    CellGrid slab = two_cells(-150, kWallWord, kWallWord | (counts ? 0 : kHole));
    slab.thickness = kEighty;
    const Field f = field_of({two_cells(0, 0, kClimbPoint), two_cells(-100), slab, two_cells(0)});
    const Graph g = expanded(f, 0, 2);
    EXPECT_EQ(g.climbs[2].target, counts ? kNoNode : g.nodes.node(1, 2));
  }
}

// slide_sides holds one bit a side, so side 2 gives 1 << 2 = 4. Actor flag 0x200 goes with
// attribute bit 0x8; 0x10 belongs to another leap class and does not hinder the mark.
TEST(GraphExpand, MarksSidesOntoSlidesTheActorMayLeapFrom) {
  const struct {
    std::string what;
    std::uint32_t flags, from, to;
    bool side;
  } cases[] = {
      {"onto a slide", kClassOne, 0, kSlide, true},
      {"from a slide", kClassOne, kSlide, kSlide, false},
      {"from the actor's leap class", 0x200, 0x8, kSlide, false},
      {"from another leap class", 0x200, 0x10, kSlide, true},
      {"onto a closed slide", kClassOne, 0, kSlide | kWallWord, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Field f = field_of({two_cells(0, c.from, c.to)}, c.flags);
    const Graph g = expanded(f, 0, 1);
    EXPECT_EQ(g.slide_sides[1], c.side ? 1u << kAcross : 0u);
  }
}

TEST(GraphOf, LayerFlagBitFourZeroesLayerOnesAttributes) {
  const Field f =
      field_of({two_cells(0, kSlide, kClimbPoint), two_cells(-100, kHole, kSlide), two_cells(0)},
               kClassOne, 0x10);
  Graph g = Graph::of(f, first_actor(f));
  EXPECT_EQ(g.attributes[0], kSlide);
  EXPECT_EQ(g.attributes[2], kClimbPoint);
  for (std::uint32_t t = 0; t < 4; ++t) EXPECT_EQ(g.attributes[g.nodes.node(1, t)], 0u);
  // No ledge there: the step onto the former hole stays on layer 1.
  const std::uint32_t slide = g.nodes.node(1, 2);
  // Triangle 1 was a hole, whose word would have turned this step into a search for a floor below.
  // Zeroed, it is plain ground, and so is the former slide the step starts from.
  g.expand(*f.layers, slide);
  EXPECT_EQ(g.edges[slide][side_to((*f.layers)[1], 2, 1)].target, g.nodes.node(1, 1));
  EXPECT_EQ(g.slide_sides[slide], 0);
}

TEST(GraphFloorAt, NeedsTheGridAnOpenFloorAndAnIncludedLayer) {
  const Field f =
      field_of({two_cells(-8, 0, kWallWord), two_cells(0), two_cells(0)}, kClassOne, 0x2);
  Graph g = Graph::of(f, first_actor(f));
  // floor_at does not build grids: without one it reports no floor, even over an open one.
  EXPECT_FALSE(g.floor_at(*f.layers, 0, 20, 20));
  // No layer has the number 9, so none is skipped.
  g.grids(*f.layers, 9, false);
  EXPECT_EQ(g.floor_at(*f.layers, 0, 20, 20), (std::pair<std::uint32_t, float>{0, -8}));
  EXPECT_FALSE(g.floor_at(*f.layers, 0, 100, 20));  // closed to the actor
  EXPECT_FALSE(g.floor_at(*f.layers, 0, 200, 20));  // off the layer
  EXPECT_FALSE(g.floor_at(*f.layers, 1, 20, 20));   // excluded
}

TEST(GraphGrids, SkipsOneLayerAndBuildsThickOnesOnRequest) {
  CellGrid thick = two_cells(0);
  thick.thickness = 1;
  const Field f = field_of({two_cells(0), thick, two_cells(0), two_cells(0)});
  Graph g = Graph::of(f, first_actor(f));
  EXPECT_EQ(g.thick, (std::vector<std::uint8_t>{0, 1, 0}));
  // With true, layers without thickness are left out: layer 0 is skipped by number, layer 2 for
  // being thin.
  g.grids(*f.layers, 0, true);
  EXPECT_FALSE(g.layer_grids[0]);
  EXPECT_TRUE(g.layer_grids[1]);
  EXPECT_FALSE(g.layer_grids[2]);
  // With false, thin layers are built too, and layer 1 is the one skipped.
  g.grids(*f.layers, 1, false);
  EXPECT_TRUE(g.layer_grids[0]);
  EXPECT_TRUE(g.layer_grids[2]);
}

// The point (100, 10) falls in triangle 2. A hint that no longer contains the actor loses to the
// triangle that does; off the mesh the hint is the fallback, provided it lies in 0 to 3.
TEST(FieldStart, TakesAContainingTriangleOrKeepsAHintInRange) {
  const struct {
    std::string what;
    float x;
    std::int16_t hint;
    std::optional<std::uint32_t> start;
  } cases[] = {
      {"a hint that contains the actor", 100, 2, 2},
      {"a stale hint", 100, 0, 2},
      {"no hint", 100, -1, 2},
      {"off the mesh with a hint", 500, 1, 1},
      {"off the mesh without one", 500, -1, std::nullopt},
      {"off the mesh with a hint out of range", 500, 4, std::nullopt},
  };
  const Field f = field_of({two_cells(0), two_cells(0)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Actor actor = first_actor(f);
    actor.layer = 1;
    actor.position = {c.x, 0, 10};
    // Hints are held per layer. The zeros in the other slots are in range, so reading the wrong
    // slot would give 0 off the mesh.
    actor.triangle_hints = {0, c.hint, 0, 0};
    EXPECT_EQ(Field::start(*f.layers, actor), c.start);
  }
  // A field of two layers has no layer 2; start then gives no triangle.
  Actor beyond = first_actor(f);
  beyond.layer = 2;
  EXPECT_FALSE(Field::start(*f.layers, beyond));
}

TEST(FieldSliding, NeedsASlideUnderfootWhereCollisionsApply) {
  const Field f = field_of({two_cells(0, kSlide, 0)});
  Actor actor = first_actor(f);
  EXPECT_TRUE(f.sliding(actor));
  actor.position.x = 100;
  EXPECT_FALSE(f.sliding(actor));
  // Back onto the slide, so that the layer flag alone stops the sliding.
  actor.position.x = 20;
  actor.layer_flags = 0x8;
  EXPECT_FALSE(f.sliding(actor));
  Field off = f;
  off.collisions_off = true;
  // Takes a fresh actor, as the one above still carries layer flag 0x8, which would hide the
  // effect of collisions_off.
  EXPECT_FALSE(off.sliding(first_actor(f)));
}

}  // namespace
}  // namespace graph_test
}  // namespace qel_core::field
