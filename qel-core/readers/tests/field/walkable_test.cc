// Walkable picks: the direct pick when it can be reached, else the reachable triangle nearest on
// screen within the tolerance with the pointed spot beyond it; and the nearest point of a screen
// polygon.
#include <cmath>

#include "pick_fixture.h"

namespace qel_core::field {
namespace {

using namespace testing;

// A U of 32-unit cells over x 0..128 and z 0..96, open at the top row and the outer columns,
// walled in between; the actor stands in the left arm at (16, 0, 80). Under it, optionally, one
// wide floor no step reaches.
Field u_field(std::optional<std::int16_t> deep, std::uint32_t salt) {
  SyntheticField built;
  built.grid(0, {.x0 = 0, .z0 = 0, .cell = 32, .columns = 4, .rows = 3, .holes = {5, 6, 9, 10}});
  if (deep) built.grid(0, {.x0 = -3500, .z0 = -1000, .cell = 4000, .y = *deep});
  // Salted layer_flags keep other tests' reach answers apart.
  built.drawable({.x = 16, .z = 80, .layer_flags = salt << 16});
  built.work.controlled = 0;
  Field field = snapshot(built);
  field.camera = top_down();
  return field;
}

float ground(V3 a, V3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(FieldPickWalkable, AReachablePointIsPickedDirectly) {
  const Field field = u_field(std::nullopt, 0x11);
  const auto pick = field.pick_walkable({20, 16}, 48);
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->hit, field.pick({20, 16}));
  EXPECT_EQ(pick->hit.reach, Reach::Walk);
  EXPECT_EQ(pick->beyond, std::nullopt);
}

TEST(FieldPickWalkable, TheNearestReachableTriangleOnScreenWithTheSpotBeyond) {
  const struct {
    const char* name;
    std::optional<std::int16_t> deep;
    ScreenPoint pointer;
    std::optional<V3> contact;  // the nearest reachable point on screen; none: no answer
    std::optional<V3> beyond;
  } cases[] = {
      {"over a wall, beside the actor's arm", {}, {42, 80}, V3{32, 0, 80}, V3{42, 0, 80}},
      {"over a wall, beside the far arm: the spot is nearer the actor",
       {},
       {86, 80},
       V3{96, 0, 80},
       std::nullopt},
      {"off the floor: the spot at the floor's level", {}, {-10, 80}, V3{0, 0, 80}, V3{-10, 0, 80}},
      {"off the floor under 8 units from it", {}, {-4, 80}, V3{0, 0, 80}, std::nullopt},
      {"48 pixels off", {}, {-48, 80}, V3{0, 0, 80}, V3{-48, 0, 80}},
      {"49 pixels off", {}, {-49, 80}, std::nullopt, std::nullopt},
      {"over a floor out of reach below", 100, {-10, 80}, V3{0, 0, 80}, V3{-95, 100, 64}},
      {"over a floor out of reach 600 units away", 3000, {-10, 80}, V3{0, 0, 80}, std::nullopt},
  };
  std::uint32_t salt = 0x20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Field field = u_field(c.deep, ++salt);
    const auto direct = field.pick(c.pointer);
    if (direct) {
      EXPECT_EQ(direct->reach, Reach::Invalid);
    }
    const auto pick = field.pick_walkable(c.pointer, 48);
    ASSERT_EQ(pick.has_value(), c.contact.has_value());
    if (!pick) continue;
    const Hit& hit = pick->hit;
    EXPECT_EQ(hit.layer, 0u);
    EXPECT_EQ(hit.reach, Reach::Walk);
    // Half a pixel inside, which is half a unit on this camera.
    EXPECT_NEAR(ground(hit.point, *c.contact), 0.5f, 1e-3);
    EXPECT_NEAR(hit.point.y, 0, 1e-3);
    EXPECT_TRUE((*field.layers)[0].contains(hit.triangle, hit.point.x, hit.point.z));
    ASSERT_EQ(pick->beyond.has_value(), c.beyond.has_value());
    if (!pick->beyond) continue;
    EXPECT_NEAR(pick->beyond->x, c.beyond->x, 1e-3);
    EXPECT_NEAR(pick->beyond->y, c.beyond->y, 1e-3);
    EXPECT_NEAR(pick->beyond->z, c.beyond->z, 1e-3);
  }
}

// Over a walled ledge (triangle 2), with reachable floors under the pointer.
TEST(FieldPickWalkable, AContainingTriangleTheRayHitsWinsNearestFirst) {
  constexpr ScreenPoint kPointer{160, 50};
  const std::array<V3, 3> floor{V3{100, 0, 0}, V3{300, 0, 0}, V3{100, 0, 200}};
  const std::array<V3, 3> raised{V3{100, -20, 0}, V3{300, -20, 0}, V3{100, -20, 200}};
  // Upright in the plane of the pointing ray: on screen a segment whose line holds the pointer,
  // so it counts as containing it, yet the ray never hits it.
  const std::array<V3, 3> upright{V3{160, 0, 60}, V3{160, -10, 70}, V3{160, 0, 70}};
  const std::array<V3, 3> ledge{V3{150, -150, 90}, V3{170, -150, 90}, V3{150, -150, 110}};
  const struct {
    const char* name;
    std::vector<std::array<V3, 3>> triangles;  // linked in a row
    std::uint32_t standing;
    std::uint32_t expected;
  } cases[] = {
      {"the one the ray hits beats an earlier one it does not", {upright, floor, ledge}, 1, 1},
      {"the nearer hit beats an earlier farther one", {floor, raised, ledge}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layer layer = layer_from(c.triangles);
    layer.triangles[0].neighbours[0] = 1;
    layer.triangles[1].neighbours = {0, 2, -1};
    layer.triangles[2].neighbours[0] = 1;
    layer.triangles[2].attribute = 1;  // a wall: joined to the floor, so no leap mends it
    Actor actor{.triangle_hints = {-1, -1, -1, -1}, .layer_flags = 0x30000};
    actor.position = {120, 0, 20};
    actor.triangle_hints[0] = static_cast<std::int16_t>(c.standing);
    Field field = hand_field({layer}, actor);
    field.attributes = {0, kHole};
    const auto direct = field.pick(kPointer);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->triangle, 2u);
    EXPECT_EQ(direct->reach, Reach::Invalid);
    const auto pick = field.pick_walkable(kPointer, 48);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->hit.triangle, c.expected);
  }
}

TEST(FieldPickWalkable, NothingWithoutAControlledActorOrACamera) {
  Field field = u_field(std::nullopt, 0x41);
  EXPECT_TRUE(field.pick_walkable({42, 80}, 48));
  Field singular = field;
  singular.camera.rotation = {};
  EXPECT_FALSE(singular.pick_walkable({42, 80}, 48));
  field.controlled.reset();
  EXPECT_FALSE(field.pick_walkable({42, 80}, 48));
}

TEST(NearestOnPolygon, InsideIsThePointItselfElseTheNearestSide) {
  const std::vector<ScreenPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<ScreenPoint> reversed(square.rbegin(), square.rend());
  const struct {
    ScreenPoint p;
    PolygonPoint nearest;
  } cases[] = {
      {{5, 5}, {{5, 5}, 0}},     {{10, 5}, {{10, 5}, 0}},  // on a side
      {{13, 5}, {{10, 5}, 3}},                             // off a side
      {{13, 14}, {{10, 10}, 5}},                           // off a corner
      {{-3, -4}, {{0, 0}, 5}},  // off the first corner: the first side keeps it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p.x);
    EXPECT_EQ(nearest_on_polygon(square, c.p), c.nearest);
    EXPECT_EQ(nearest_on_polygon(reversed, c.p).distance, c.nearest.distance);
  }
  // Under the notch of an arrowhead, equally far from two sides: the earlier side's point.
  const std::vector<ScreenPoint> arrowhead{{0, 0}, {10, 10}, {20, 0}, {10, 20}};
  EXPECT_EQ(nearest_on_polygon(arrowhead, {10, 0}), (PolygonPoint{{5, 5}, std::sqrt(50.0f)}));
  // A side of zero length answers its start.
  const std::vector<ScreenPoint> doubled{{0, 0}, {0, 0}, {10, 0}, {0, 10}};
  EXPECT_EQ(nearest_on_polygon(doubled, {-3, -4}), (PolygonPoint{{0, 0}, 5}));
}

}  // namespace
}  // namespace qel_core::field
