// Obstacles and reachable triangles: which other actors count under each mask, the disc they
// stand for, the leap flood kept while the start and the obstacles stay exactly the same, and the
// triangles marked reachable.
#include <cmath>
#include <string>

#include "navigation_fixture.h"
#include "qel_core/readers/field/route.h"

namespace qel_core::field {
namespace obstacles_test {
namespace {

using namespace testing;

constexpr std::uint32_t kClassOne = 0x100;

// A flat 8 x 2 grid of 16-unit cells, the actor (radius 10) at (8, 8) and three others.
Field crowd() {
  SyntheticField built;
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 16, .columns = 8, .rows = 2});
  built.drawable({.x = 8, .z = 8, .flags = kClassOne, .radius = 10});
  for (int k = 0; k < 3; ++k) built.drawable({.x = 100, .z = 8, .radius = 6});
  return snapshot(built);
}

Actor& other(Field& f, std::size_t slot) { return *f.actors[slot]; }

TEST(FieldObstacles, MasksAndDistancesDecideWhoIsInTheWay) {
  const struct {
    std::string what;
    V3 at;
    std::uint32_t flags;
    std::uint32_t layer = 0;
    std::int16_t radius = 6;
    // Whether the other actor is expected in obstacles, in_the_way and planning_obstacles, in that
    // order. Bit 0 keeps it out of all three, bit 7 only out of the planning list and bit 24 only
    // out of in_the_way.
    bool obstacle, in_the_way, planned;
  } cases[] = {
      {"2 units away", {10, 0, 8}, 0, 0, 6, false, false, false},
      {"2.1 units away", {10.1f, 0, 8}, 0, 0, 6, true, true, true},
      {"removed", {40, 0, 8}, 0x1, 0, 6, false, false, false},
      {"flags bit 7", {40, 0, 8}, 0x80, 0, 6, true, true, false},
      {"flags bit 24", {40, 0, 8}, 0x1000000, 0, 6, true, false, true},
      {"on another layer", {40, 0, 8}, 0, 1, 6, false, false, false},
      {"a negative radius", {40, 0, 8}, 0, 0, -5, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Field f = crowd();
    // With the other two gone, each list can hold at most the one disc under test.
    f.actors[2].reset();
    f.actors[3].reset();
    Actor& o = other(f, 1);
    o.position = c.at;
    o.flags = c.flags;
    o.layer = c.layer;
    o.radius = c.radius;
    const Actor& actor = first_actor(f);
    // The disc's radius is the asking actor's 10, plus the other's radius with a negative one
    // taken as 0, plus 4: a radius of 6 gives 20 and -5 gives 14.
    const Obstacle disc{c.at, 10 + static_cast<float>(std::max<int>(c.radius, 0)) + 4};
    const auto expect = [&](bool present) {
      return present ? std::vector<Obstacle>{disc} : std::vector<Obstacle>{};
    };
    EXPECT_EQ(f.obstacles(actor), expect(c.obstacle));
    EXPECT_EQ(f.in_the_way(actor), expect(c.in_the_way));
    EXPECT_EQ(f.planning_obstacles(actor), expect(c.planned));
  }
}

TEST(FieldObstacles, AnActorWithFlagsBit7PlansAlone) {
  Field f = crowd();
  other(f, 1).position = {40, 0, 8};
  // A copy, so that bit 7 is set on the asking actor alone and the field's own slot 0 stays as it
  // was.
  Actor actor = first_actor(f);
  ASSERT_EQ(f.planning_obstacles(actor).size(), 3u);
  actor.flags |= 0x80;
  EXPECT_TRUE(f.planning_obstacles(actor).empty());
  EXPECT_EQ(f.obstacles(actor).size(), 3u);  // the other lists still hold them
}

TEST(FieldObstacles, ListsKeepTheActorsOrder) {
  Field f = crowd();
  for (std::size_t k = 1; k <= 3; ++k) other(f, k).position = {20.f * static_cast<float>(k), 0, 8};
  const auto list = f.obstacles(first_actor(f));
  ASSERT_EQ(list.size(), 3u);
  // Slot 0 is the asking actor, so list entry k is slot k + 1, at x = 20, 40 and 60.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(list[k].position.x, 20.f * (k + 1));
}

// The plateau of the search tests: take-off ground, a raised slide only a leap passes, flat
// ground beyond; a wall shuts off the last cell.
Field plateau() {
  SyntheticField built;
  built.grid(0,
             cell_grid({{0, kSlide, kSlide, kSlide, 0, 0, 0, 0, 0, 0x20}, 10, [](std::uint32_t c) {
                          // Smaller y is higher, so grid points 1 to 4 stand 30 units up: cell 0
                          // climbs, cells 1 to 3 are level on top and cell 4 comes down again.
                          return static_cast<std::int16_t>(c >= 1 && c <= 4 ? -30 : 0);
                        }}));
  built.drawable({.x = 3, .z = 3, .flags = kClassOne, .layer_flags = 0x10000, .radius = 4});
  built.drawable({.x = 80, .z = 5, .radius = 4});
  return snapshot(built);
}

TEST(FieldReachable, MarksWhatWalksAndLeapsReach) {
  *Leaps::borrow() = Leaps{};
  const Field f = plateau();
  const auto answer = f.reachable(first_actor(f));
  ASSERT_EQ(answer.size(), 1u);
  ASSERT_EQ(answer[0].size(), 20u);
  for (std::uint32_t t = 0; t < 20; ++t) {
    const std::uint32_t cell = t / 2;
    // The slide cells 1 to 3 are leapt over and stay unmarked, and cell 9 is shut off. Cells 7 and
    // 8 count although the other actor's disc, radius 12 about (80, 5), covers them.
    const bool expected = cell == 0 || (cell >= 4 && cell <= 8);
    EXPECT_EQ(answer[0][t], expected) << t;
  }
}

TEST(FieldReachable, AnActorOffTheMeshReachesNothing) {
  // Different widths give the layers 4, 6 and 2 triangles, so a list sized from the wrong layer
  // would show.
  SyntheticField built(3);
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 16, .columns = 2});
  built.grid(1, {.x0 = 0, .z0 = 0, .cell = 16, .columns = 3, .y = -50});
  built.grid(2, {.x0 = 0, .z0 = 0, .cell = 16, .columns = 1, .y = -90});
  built.drawable({.x = 500, .z = 500});
  const Field f = snapshot(built);
  const auto answer = f.reachable(first_actor(f));
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer[0], std::vector<bool>(4, false));
  EXPECT_EQ(answer[1], std::vector<bool>(6, false));
  EXPECT_EQ(answer[2], std::vector<bool>(2, false));
}

TEST(FieldReachable, TheSameSpotAndTheSameActorsReuseTheFlood) {
  *Leaps::borrow() = Leaps{};
  Field f = plateau();
  const auto first = f.reachable(first_actor(f));
  // Searches are counted because a repeated flood gives equal marks, so the answer alone could not
  // tell it from a reused one.
  const std::uint64_t before = searches_run();
  EXPECT_EQ(f.reachable(first_actor(f)), first);
  EXPECT_EQ(searches_run(), before);

  Actor& o = other(f, 1);
  // One float step, about 0.000008 at x = 80, is enough: positions are compared exactly, so the
  // flood runs again though the marks come out the same.
  o.position.x = std::nextafter(o.position.x, 1000.f);
  EXPECT_EQ(f.reachable(first_actor(f)), first);
  EXPECT_EQ(searches_run(), before + 1);

  // Another start floods again too.
  Actor moved = first_actor(f);
  moved.position = {5, 0, 7};
  f.reachable(moved);
  EXPECT_EQ(searches_run(), before + 2);
}

TEST(FieldExpanded, ANewFloodKeepsTheOldOnesBuffersAsTheSpare) {
  const Field f = plateau();
  const Actor& actor = first_actor(f);
  // A Leaps of the test's own starts without a flood, so the first call below has nothing to hand
  // on to the spare.
  Leaps leaps;
  leaps.keep_for(f, actor, jump_of(actor));
  Graph g = leaps.take_graph(f, actor);
  const Obstacle list[] = {{{80, 0, 5}, 12}};
  const Search& one = f.expanded(actor, g, 0, list, leaps);
  EXPECT_EQ(one.cost[0], 0);
  EXPECT_FALSE(leaps.spare);
  const Search* kept = &f.expanded(actor, g, 0, list, leaps);
  EXPECT_EQ(kept, &leaps.leap_flood->search);
  // Only the start differs, which is enough to replace the flood; the old search moves to spare
  // with its cost buffer still one entry per node.
  f.expanded(actor, g, 1, list, leaps);
  ASSERT_TRUE(leaps.spare);
  EXPECT_EQ(leaps.spare->cost.size(), g.nodes.count);
  EXPECT_EQ(leaps.leap_flood->start, 1u);
  EXPECT_EQ(leaps.leap_flood->obstacles, (std::vector<Obstacle>(std::begin(list), std::end(list))));
}

}  // namespace
}  // namespace obstacles_test
}  // namespace qel_core::field
