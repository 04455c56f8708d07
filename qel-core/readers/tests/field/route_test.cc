// Routes: a target on the actor's own triangle, the memo while the actor walks a remembered path,
// a remembered jump now blocked, leap-only and climb targets, the clearance and doorways, the gap
// fallback's island leap, targets cut off by closed triangles, and the geometry functions.
#include "qel_core/readers/field/route.h"

#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "navigation_fixture.h"

namespace qel_core::field {
namespace route_test {
namespace {

using namespace testing;

constexpr std::uint32_t kClassOne = 0x100;
constexpr std::uint32_t kShortJump = 0x400;  // blocking class 4
constexpr std::uint32_t kWallWord = 0x20;

// A fresh thread leap state, so that no earlier test's field is taken for this one.
void fresh_leaps() { *Leaps::borrow() = Leaps{}; }

std::uint32_t triangle_at(const Field& f, std::uint32_t layer, V3 p) {
  const auto t = (*f.layers)[layer].locate(p.x, p.z);
  EXPECT_TRUE(t) << "no triangle under (" << p.x << ", " << p.z << ")";
  return t.value_or(0);
}

std::optional<Route> route_to(const Field& f, const Actor& actor, std::uint32_t layer, V3 p) {
  return f.route(actor, layer, triangle_at(f, layer, p), p);
}

// A corridor of ten 10-unit cells and the actor in cell 0.
Field corridor(std::vector<std::uint32_t> cells = std::vector<std::uint32_t>(10, 0),
               std::int16_t radius = 4) {
  SyntheticField built;
  built.grid(0, cell_grid({std::move(cells), 10}));
  built.drawable({.x = 2, .z = 3, .flags = kClassOne, .radius = radius});
  return snapshot(built);
}

TEST(FieldRoute, ATargetOnTheActorsOwnTriangleIsJustThatPoint) {
  fresh_leaps();
  const Field f = corridor();
  const V3 p{3, 0, 1};
  const auto r = route_to(f, first_actor(f), 0, p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->points, (std::vector<V3>{p}));
  EXPECT_FLOAT_EQ(r->length, ground_distance(first_actor(f).position, p));
  EXPECT_EQ(r->target, p);
  EXPECT_FALSE(r->has_jump);
  EXPECT_FALSE(r->jump);
}

TEST(FieldRoute, WalkingARememberedPathReusesTheMemo) {
  fresh_leaps();
  const Field f = corridor();
  Actor actor = first_actor(f);
  const V3 p{95, 0, 5};
  const std::uint64_t before = searches_run();
  ASSERT_TRUE(route_to(f, actor, 0, p));
  EXPECT_EQ(searches_run(), before + 1);
  for (const float x : {15.f, 33.f, 61.f, 94.f}) {
    SCOPED_TRACE(x);
    actor.position = {x, 0, 5};
    const auto r = route_to(f, actor, 0, p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->points.back(), p);
    EXPECT_NEAR(r->length, 95 - x, 1e-3);
    EXPECT_EQ(searches_run(), before + 1);
  }
  const V3 off{std::nextafter(p.x, 0.f), p.y, p.z};
  ASSERT_TRUE(route_to(f, actor, 0, off));
  EXPECT_EQ(searches_run(), before + 2);
}

// The plateau: take-off ground, a raised slide only a leap passes, flat ground beyond; `lead`
// flat cells before the ramp up to the take-off at x = 10 (lead + 1).
Field plateau(std::uint32_t flags = kClassOne, std::uint32_t lead = 0) {
  std::vector<std::uint32_t> cells(lead, 0);
  cells.insert(cells.end(), {0, kSlide, kSlide, kSlide, 0, 0, 0, 0, 0, 0});
  SyntheticField built;
  built.grid(
      0, cell_grid({cells, 10, [lead](std::uint32_t c) {
                      return static_cast<std::int16_t>(c >= lead + 1 && c <= lead + 4 ? -30 : 0);
                    }}));
  built.drawable({.x = 3, .z = 3, .flags = flags, .radius = 4});
  return snapshot(built);
}

TEST(FieldRoute, ALeapOnlyTargetEndsWithTakeOffLandingAndTarget) {
  fresh_leaps();
  const Field f = plateau();
  const V3 p{85, 0, 5};
  const auto r = route_to(f, first_actor(f), 0, p);
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->jump);
  EXPECT_TRUE(r->has_jump);
  ASSERT_GE(r->points.size(), 3u);
  const auto n = r->points.size();
  EXPECT_EQ(r->points[n - 3], r->jump->from);
  EXPECT_EQ(r->points[n - 2], r->jump->to);
  EXPECT_EQ(r->points[n - 1], p);
  EXPECT_EQ(r->jump->from, (V3{10, -30, 5}));
  // The length counts the rest of the path beyond the landing as well.
  EXPECT_GT(r->length, path_length(first_actor(f).position, r->points) - 1e-3f);
}

TEST(FieldRoute, ALeapFromAfarRunsUpInsideTheTakeOffTriangleFirst) {
  fresh_leaps();
  const Field f = plateau(kClassOne, 3);  // the take-off 37 units ahead
  const V3 p{115, 0, 5};
  const auto r = route_to(f, first_actor(f), 0, p);
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->jump);
  EXPECT_EQ(r->jump->from, (V3{40, -30, 5}));
  const auto run_up = f.approach(first_actor(f), *r->jump);
  ASSERT_TRUE(run_up);
  EXPECT_TRUE((*f.layers)[0].contains(r->jump->triangle, run_up->x, run_up->z));
  EXPECT_LT(run_up->x, 40);
  ASSERT_GE(r->points.size(), 4u);
  const auto n = r->points.size();
  EXPECT_EQ(r->points[n - 4], *run_up);
  EXPECT_EQ(r->points[n - 3], r->jump->from);
  EXPECT_EQ(r->points[n - 2], r->jump->to);
  EXPECT_EQ(r->points[n - 1], p);
}

TEST(FieldRoute, ARememberedJumpNowCrowdedIsNotReused) {
  fresh_leaps();
  Field f = plateau();
  const V3 p{85, 0, 5};
  const auto first = route_to(f, first_actor(f), 0, p);
  ASSERT_TRUE(first && first->jump);
  const std::uint64_t before = searches_run();
  // Another actor of radius 2 stands 9 units from the landing: within 4 + 2 + 4.
  Actor other = first_actor(f);
  other.index = 1;
  other.flags = 0;
  other.radius = 2;
  other.position = {first->jump->to.x + 9, 0, first->jump->to.z};
  f.actors.push_back(other);
  EXPECT_FALSE(route_to(f, first_actor(f), 0, p));
  EXPECT_EQ(searches_run(), before + 1);  // the leap search; the walk flood was kept

  // 11 units away the jump is clear again and the memo answers.
  f.actors.back()->position.x = first->jump->to.x + 11;
  const auto again = route_to(f, first_actor(f), 0, p);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->jump, first->jump);
}

TEST(FieldRoute, ATargetBehindAClimbPointEndsAtItsCentroidThenTheTarget) {
  fresh_leaps();
  SyntheticField built(3);
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 32, .columns = 3, .attributes = {{2, kClimbPoint}}});
  built.grid(1, {.x0 = 64, .z0 = 0, .cell = 32, .y = -50});
  built.grid(2, {.x0 = 500});
  built.drawable({.x = 5, .z = 10, .flags = kClassOne, .radius = 4, .height = 40});
  const Field f = snapshot(built);
  const V3 p{80, -50, 20};
  const auto r = route_to(f, first_actor(f), 1, p);
  ASSERT_TRUE(r);
  ASSERT_GE(r->points.size(), 2u);
  EXPECT_EQ(r->points.back(), p);
  const Layer& ground = (*f.layers)[0];
  const V3 climb = r->points[r->points.size() - 2];
  EXPECT_TRUE(climb == ground.centroid(4) || climb == ground.centroid(5));
  EXPECT_FALSE(r->has_jump);
  EXPECT_FALSE(r->jump);
}

// A 2 x 2 grid of 64-unit cells whose cell (0, 1) is a wall: the way from cell (0, 0) to cell
// (1, 1) bends round the corner at (64, 64).
TEST(FieldRoute, TheClearanceIsTheRadiusClampedTo4Through24) {
  const struct {
    std::int16_t radius;
    float clearance;
  } cases[] = {{2, 4}, {10, 10}, {40, 24}, {-3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    fresh_leaps();
    SyntheticField built;
    built.grid(
        0, {.x0 = 0, .z0 = 0, .cell = 64, .columns = 2, .rows = 2, .attributes = {{2, kWallWord}}});
    built.drawable({.x = 10, .z = 10, .flags = kClassOne, .radius = c.radius});
    const Field f = snapshot(built);
    const V3 p{80, 0, 120};
    const auto r = route_to(f, first_actor(f), 0, p);
    ASSERT_TRUE(r);
    // The route bends round the corner on the portals it crosses there, each end pulled in by
    // the clearance.
    ASSERT_GE(r->points.size(), 2u);
    for (std::size_t k = 0; k + 1 < r->points.size(); ++k)
      EXPECT_NEAR(ground_distance(r->points[k], {64, 0, 64}), c.clearance, 1e-3) << k;
    EXPECT_EQ(r->points.back(), p);
  }
}

TEST(FieldRoute, ANarrowDoorwayIsPassedAtItsMiddle) {
  fresh_leaps();
  // 10-unit cells: every side between cells is a 10-unit doorway; clearance 6 closes it to its
  // midpoint, so the route keeps to z = 5 from x = 10 on.
  const Field f = corridor(std::vector<std::uint32_t>(3, 0), 6);
  Actor actor = first_actor(f);
  actor.position = {8, 0, 8};  // beside the first doorway, past the cell's diagonal
  const V3 p{28, 0, 1};
  const auto r = route_to(f, actor, 0, p);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->points, (std::vector<V3>{{10, 0, 5}, {20, 0, 5}, p}));
}

// Layer 0: the reachable ground (four 16-unit cells, x 0 to 64) and an island of four cells
// `gap` units beyond, not linked to it.
Field island(std::int16_t gap) {
  SyntheticField built;
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 16, .columns = 4});
  built.grid(0, {.x0 = static_cast<std::int16_t>(64 + gap), .z0 = 0, .cell = 16, .columns = 4});
  built.drawable({.x = 8, .z = 8, .flags = kShortJump, .radius = 4});
  return snapshot(built);
}

TEST(FieldRoute, AnIslandWithinReachIsLeaptTo24UnitsBeyondItsNearestPoint) {
  fresh_leaps();
  const Field f = island(100);
  const V3 p{180, 0, 8};
  const auto r = route_to(f, first_actor(f), 0, p);
  ASSERT_TRUE(r);
  const V3 edge{64, 0, 8};
  EXPECT_EQ(r->points, (std::vector<V3>{edge, {188, 0, 8}, p}));
  ASSERT_TRUE(r->jump);
  EXPECT_EQ(r->jump->from, edge);
  EXPECT_EQ(r->jump->to, (V3{188, 0, 8}));
  EXPECT_EQ(r->jump->layer, 0u);
  EXPECT_TRUE((*f.layers)[0].contains(r->jump->triangle, 63.9f, 8));
  EXPECT_TRUE(r->has_jump);
  EXPECT_FLOAT_EQ(r->length, path_length(first_actor(f).position, r->points));
}

TEST(FieldRoute, AnIslandBeyondReachHasNoRoute) {
  fresh_leaps();
  const Field f = island(230);
  EXPECT_FALSE(route_to(f, first_actor(f), 0, {310, 0, 8}));
}

TEST(FieldRoute, ATargetCutOffOnlyByClosedTrianglesHasNoRoute) {
  fresh_leaps();
  const Field f = corridor({0, 0, 0, kWallWord, 0, 0});
  EXPECT_FALSE(route_to(f, first_actor(f), 0, {55, 0, 5}));
  // The same corridor open to an actor of another class.
  Actor other = first_actor(f);
  other.flags = 0x200;
  EXPECT_TRUE(route_to(f, other, 0, {55, 0, 5}));
}

// Where a walked polyline from `from` through the points meets the line x = 10, the z of each
// crossing and of each point on it.
std::vector<float> crossings_of_x10(V3 from, std::span<const V3> points) {
  std::vector<float> zs;
  for (const V3& to : points) {
    if (to.x == 10) zs.push_back(to.z);
    if ((from.x - 10) * (to.x - 10) < 0)
      zs.push_back(from.z + (to.z - from.z) * (10 - from.x) / (to.x - from.x));
    from = to;
  }
  return zs;
}

TEST(FieldRoute, AWalledMeshAtAnOpenMeshsAddressIsRoutedAsItIs) {
  const V3 p{25, 0, 15};
  const struct {
    std::string what;
    std::initializer_list<std::uint32_t> walled_rows;
    bool walkable;
  } cases[] = {
      {"a door in the top row", {0, 1}, true},
      {"no door", {0, 1, 2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_leaps();
    const Field open = walled_square({});
    const auto straight = route_to(open, first_actor(open), 0, p);
    ASSERT_TRUE(straight);
    EXPECT_EQ(straight->points, (std::vector<V3>{p}));

    const Field walled = walled_square(c.walled_rows);
    ASSERT_NE(walled.layers, open.layers);
    ASSERT_EQ((*walled.layers)[0].address, (*open.layers)[0].address);
    ASSERT_EQ((*walled.layers)[0].triangles.size(), (*open.layers)[0].triangles.size());
    ASSERT_EQ(walled.attributes, open.attributes);
    const Actor& actor = first_actor(walled);
    const auto r = route_to(walled, actor, 0, p);
    if (c.walkable) {
      ASSERT_TRUE(r);
      EXPECT_FALSE(r->has_jump);
      const auto zs = crossings_of_x10(actor.position, r->points);
      ASSERT_FALSE(zs.empty());
      for (const float z : zs) EXPECT_GE(z, 20 - 1e-3f);  // through the door only
    } else {
      EXPECT_TRUE(!r || r->has_jump);  // no way on foot
    }
  }
}

TEST(FieldRoute, RefusesTargetsItCannotPlanFor) {
  fresh_leaps();
  SyntheticField built(2);
  built.grid(0, cell_grid({{0, 0, kWallWord, kHole}, 10}));
  built.grid(1, {.x0 = 0, .z0 = 0, .cell = 10, .y = -60});
  built.drawable({.x = 2, .z = 3, .flags = kClassOne});
  const Field f = snapshot(built);
  const Actor& actor = first_actor(f);
  Actor off = actor;
  off.position = {500, 0, 500};
  Actor upper = actor;
  upper.layer = 1;  // the layer navigation leaves out
  const struct {
    std::string what;
    const Actor& actor;
    std::uint32_t layer, triangle;
  } cases[] = {
      {"an actor off the mesh", off, 0, 2},        {"an actor on the last layer", upper, 0, 2},
      {"a target on the last layer", actor, 1, 0}, {"a triangle out of range", actor, 0, 8},
      {"a closed triangle", actor, 0, 4},          {"a hole", actor, 0, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(f.route(c.actor, c.layer, c.triangle, (*f.layers)[0].centroid(c.triangle % 8)));
  }
  EXPECT_TRUE(f.route(actor, 0, 2, (*f.layers)[0].centroid(2)));
}

std::array<std::uint32_t, 3> bits_of(V3 p) {
  return {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
          std::bit_cast<std::uint32_t>(p.z)};
}

TEST(Funnel, RefusesACorridorItCannotWalk) {
  const Field f = corridor();
  const Layer& layer = (*f.layers)[0];
  std::vector<std::uint32_t> whole(20);
  for (std::uint32_t t = 0; t < 20; ++t) whole[t] = t;
  std::vector<std::uint32_t> broken_late = whole;
  broken_late.back() = 3;  // triangle 18 and triangle 3 share no side
  const struct {
    std::string what;
    std::vector<std::uint32_t> corridor;
    bool walked;
  } cases[] = {
      {"the whole corridor", whole, true},
      {"a triangle past the layer", {0, 1, 20}, false},
      {"two triangles not linked", {0, 1, 4}, false},
      {"linked all along but the last pair", broken_late, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto points = funnel(layer, c.corridor, {2, 0, 3}, {95, 0, 5}, 4);
    EXPECT_EQ(points.has_value(), c.walked);
    if (points) {
      EXPECT_EQ(points->back(), (V3{95, 0, 5}));
    }
  }
}

// A fan of three slivers about V whose far corners lie so far from the start that their ground
// differences overflow: the left side never compares, the right moves to V, and at the next
// portal the funnel would restart at the left, still the start's own portal. It refuses the
// corridor; a restart there would scan the same portals again for ever, so the call runs in a
// child bounded in time and memory.
TEST(FunnelDeathTest, ARestartAtTheApexsOwnPortalIsRefused) {
  constexpr float kFar = 1.5e38f;
  Layer layer;
  layer.vertices = {{-1e38f, 0, 0}, {kFar, 0, -3}, {kFar, 0, -1}, {kFar, 0, 1}, {kFar, 0, 3}};
  // Side k joins vertices k and k + 1: each sliver shares its last side with the next one's
  // first.
  layer.triangles = {{.vertices = {0, 1, 2}, .neighbours = {-1, -1, 1}},
                     {.vertices = {0, 2, 3}, .neighbours = {0, -1, 2}},
                     {.vertices = {0, 3, 4}, .neighbours = {1, -1, -1}}};
  const std::vector<std::uint32_t> corridor = {0, 1, 2};
  const V3 start{-2e38f, 0, 0.5f}, end{kFar, 0, 2};
  ASSERT_TRUE(std::isinf(kFar - start.x)) << "the far corners' differences overflow";
  const auto refused = [&] {
#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory alone is larger than the limit
    const rlimit memory{1u << 28, 1u << 28};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
    ::alarm(10);
    return !funnel(layer, corridor, start, end, 4).has_value();
  };
  EXPECT_EXIT(std::exit(refused() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(FieldRoute, ARememberedCorridorThatCannotBeWalkedEndsWithNoRoute) {
  const Field f = corridor();
  const Actor& actor = first_actor(f);
  const V3 p = (*f.layers)[0].centroid(19);
  Leaps leaps;
  ASSERT_TRUE(f.route_with(actor, 0, 19, p, leaps));  // the genuine path, now remembered
  ASSERT_EQ(leaps.memo.size(), 1u);
  // The same target remembered through triangles that are not linked.
  leaps.memo.back().path = {{0, way::Walk{}, 0}, {5, way::Walk{}, 10}, {19, way::Walk{}, 90}};
  ASSERT_EQ(leaps.memo.back().point, bits_of(p));
  const std::uint64_t before = searches_run();
  EXPECT_FALSE(f.route_with(actor, 0, 19, p, leaps));
  EXPECT_EQ(searches_run(), before);
}

TEST(FieldRouteAlong, PointsExactlyTheMergeDistanceApartAreKept) {
  const Field f = corridor();
  const Actor& actor = first_actor(f);
  const Graph graph = Graph::of(f, actor);
  const Jump jump{1, 0, {10, 0, 5}, {30, 0, 5}};
  const Path path = {{0, way::Walk{}, 0}, {1, jump, 4}, {6, way::Walk{}, 230}};
  const struct {
    float target_x;
    bool kept;
  } cases[] = {{30.5f, true}, {std::nextafter(30.5f, 0.f), false}, {30.4f, false}, {31, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target_x);
    const V3 target{c.target_x, 0, 5};
    const auto r = f.route_along(actor, graph.nodes, path, 6, target);
    ASSERT_TRUE(r);
    ASSERT_GE(r->points.size(), 2u);
    EXPECT_EQ(r->points.back() == target, c.kept);
    EXPECT_EQ(r->points[r->points.size() - (c.kept ? 2 : 1)], jump.to);
  }
}

TEST(FieldApproach, RunsUpFromBehindTheTakeOffInsideItsTriangle) {
  SyntheticField built;
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 20, .columns = 2});
  built.drawable({.x = 0, .z = 0});
  const Field f = snapshot(built);
  const Layer& layer = (*f.layers)[0];
  const std::uint32_t t = triangle_at(f, 0, {15, 0, 10});
  const Jump jump{t, 0, {20, 0, 10}, {60, 0, 10}};
  Actor actor = first_actor(f);
  actor.position = {-30, 0, 10};
  const auto r = f.approach(actor, jump);
  ASSERT_TRUE(r);
  // 16 units back lies in the neighbouring cell, 8 back inside the take-off triangle or not.
  EXPECT_TRUE(layer.contains(t, r->x, r->z));
  EXPECT_EQ(r->z, 10);
  EXPECT_TRUE(r->x == 12 || r->x == 16 || r->x == 18);

  actor.position = {5, 0, 10};  // 15 units from the take-off
  EXPECT_FALSE(f.approach(actor, jump));
  actor.position = {-30, 0, 10};
  EXPECT_FALSE(f.approach(actor, {t, 0, jump.from, jump.from}));
  EXPECT_FALSE(f.approach(actor, {99, 0, jump.from, jump.to}));
  EXPECT_FALSE(f.approach(actor, {t, 3, jump.from, jump.to}));
}

TEST(RouteGeometry, PathLengthAndSegmentDistanceAreOnTheGround) {
  EXPECT_EQ(path_length({1, 5, 1}, {}), 0);
  const V3 points[] = {{4, -100, 5}, {4, 7, 8}};
  EXPECT_FLOAT_EQ(path_length({1, 5, 1}, points), 8);
  const struct {
    V3 p, a, b;
    float distance;
  } cases[] = {
      {{5, 9, 3}, {0, 0, 0}, {10, 50, 0}, 3},  // beside the middle
      {{-3, 0, 4}, {0, 0, 0}, {10, 0, 0}, 5},  // before the start
      {{13, 0, 4}, {0, 0, 0}, {10, 0, 0}, 5},  // past the end
      {{3, 0, 4}, {0, 0, 0}, {0, 70, 0}, 5},   // a segment of no ground length
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(segment_planar(c.p, c.a, c.b), c.distance);
}

TEST(RouteGeometry, IntersectFindsTheRayDistanceOfAHit) {
  const V3 a{0, 0, 0}, b{10, 0, 0}, c{0, 0, 10};
  const struct {
    std::string what;
    V3 origin, direction;
    std::optional<float> t;
  } cases[] = {
      {"straight down", {2, -5, 2}, {0, 1, 0}, 5},
      {"a longer direction", {2, -5, 2}, {0, 2, 0}, 2.5f},
      {"on an edge", {5, -5, 0}, {0, 1, 0}, 5},
      {"outside", {8, -5, 8}, {0, 1, 0}, std::nullopt},
      {"behind the origin", {2, 5, 2}, {0, 1, 0}, std::nullopt},
      {"parallel", {2, -5, 2}, {1, 0, 0}, std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(intersect(k.origin, k.direction, a, b, c), k.t);
  }
}

}  // namespace
}  // namespace route_test
}  // namespace qel_core::field

namespace qel_core::field {
namespace route_test {
namespace {

using namespace testing;

// Whether p lies in one of the corridor's triangles, within `slack` on the ground.
bool in_corridor(const Layer& layer, std::span<const std::uint32_t> corridor, V3 p, float slack) {
  for (const std::uint32_t t : corridor) {
    if (layer.contains(t, p.x, p.z)) return true;
    const auto c = layer.corners(t);
    for (std::uint32_t k = 0; k < 3; ++k) {
      if (segment_planar(p, c[k], c[(k + 1) % 3]) <= slack) return true;
    }
  }
  return false;
}

TEST(FieldRoute, RoutesOnRandomFlatMeshesStayInTheirCorridorsAndArePulledTight) {
  std::mt19937 random(100);
  std::uniform_int_distribution<int> bump(-6, 6);
  std::uniform_real_distribution<float> chance(0, 1);
  std::size_t routes = 0, bends = 0;
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    SyntheticField built;
    CellGrid g{.x0 = 0, .z0 = 0, .cell = 32, .columns = 6, .rows = 6};
    std::vector<std::int16_t> heights(49);
    for (auto& h : heights) h = static_cast<std::int16_t>(bump(random));
    g.height = [heights](std::uint32_t c, std::uint32_t r) { return heights[r * 7 + c]; };
    for (std::uint32_t cell = 1; cell < 36; ++cell) {
      if (chance(random) < 0.2f) g.attributes[cell] = kWallWord;
    }
    built.grid(0, g);
    built.drawable(
        {.x = 12, .z = 20, .flags = kClassOne, .radius = static_cast<std::int16_t>(2 + trial)});
    const Field f = snapshot(built);
    const Actor& actor = first_actor(f);
    const Layer& layer = (*f.layers)[0];
    for (int k = 0; k < 6; ++k) {
      const auto t = std::uniform_int_distribution<std::uint32_t>(0, 71)(random);
      const V3 p = layer.centroid(t);
      Leaps leaps;
      const auto r = f.route_with(actor, 0, t, p, leaps);
      if (!r) continue;
      ++routes;
      ASSERT_FALSE(r->has_jump);
      ASSERT_EQ(leaps.memo.size(), 1u);
      std::vector<std::uint32_t> corridor;
      for (const Step& step : leaps.memo.back().path) corridor.push_back(step.node);
      bends += r->points.size() > 1;
      EXPECT_LE(r->points.size(), corridor.size() + 1);  // a waypoint per portal at most

      V3 from = actor.position;
      for (const V3& q : r->points) {
        EXPECT_GE(ground_distance(from, q), from == actor.position ? 0 : kMergeDistance);
        for (int s = 0; s <= 16; ++s) {
          const V3 at{from.x + (q.x - from.x) * s / 16, 0, from.z + (q.z - from.z) * s / 16};
          EXPECT_TRUE(in_corridor(layer, corridor, at, 1e-3f)) << at.x << ", " << at.z;
        }
        from = q;
      }

      // The polyline through the middles of the sides crossed (the shrunk portals' middles).
      float through_middles = 0;
      V3 last = actor.position;
      for (std::size_t i = 0; i + 1 < corridor.size(); ++i) {
        const std::uint32_t side = side_to(layer, corridor[i], corridor[i + 1]);
        const auto c = layer.corners(corridor[i]);
        const V3 middle{(c[side].x + c[(side + 1) % 3].x) / 2, 0,
                        (c[side].z + c[(side + 1) % 3].z) / 2};
        through_middles += ground_distance(last, middle);
        last = middle;
      }
      through_middles += ground_distance(last, p);
      EXPECT_LE(r->length, through_middles + 1e-3f);
    }
  }
  EXPECT_GT(routes, 60u);
  EXPECT_GT(bends, 20u);
}

}  // namespace
}  // namespace route_test
}  // namespace qel_core::field
