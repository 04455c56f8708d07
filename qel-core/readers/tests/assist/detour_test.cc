// The way round the nearest actor on the straight line to the steering point.
#include <gtest/gtest.h>

#include "walk_fixture.h"

namespace qel_core::assist {
namespace detour_test {
namespace {

using namespace testing;

TEST(Detour, GoesRoundTheNearestBlockingDiscOnTheSideNearerTheSteeringPoint) {
  // The player at (-100, 0) with radius 16; a pillar of radius 16 makes a disc of 36, and the
  // candidates lie 42 from its centre, turned acos(42 / L) + 45 degrees from the player.
  const float kTurn = std::acos(42.0f / 100) + 0.7853982f;
  const V3 below{42 * -std::cos(kTurn), 0, 42 * -std::sin(kTurn)};  // B for a pillar at 0
  const V3 above{below.x, 0, -below.z};                             // A
  const struct {
    const char* name;
    std::int32_t pillar_x, pillar_z;
    V3 steering;
    std::optional<V3> excluded;
    std::optional<V3> point;
  } cases[] = {
      {"equal: B", 0, 0, {100, 0, 0}, std::nullopt, below},
      {"A nearer", 0, 0, {100, 0, 10}, std::nullopt, above},
      {"B nearer", 0, 0, {100, 0, -10}, std::nullopt, below},
      {"excluded", 0, 0, {100, 0, 0}, V3{0, 0, 0}, std::nullopt},
      {"beside the line", 0, 36, {100, 0, 0}, std::nullopt, std::nullopt},
      {"behind the player", -150, 0, {100, 0, 0}, std::nullopt, std::nullopt},
      {"beyond the steering point", 150, 0, {100, 0, 0}, std::nullopt, std::nullopt},
      {"steering point on the player", 0, 0, {-99.5f, 0, 0}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticField built = open_floor({.x = -100});
    built.drawable({.x = c.pillar_x, .z = c.pillar_z});
    const Field field = snapshot(built);
    const auto found = detour(field, *field.actors[0], c.steering, c.excluded);
    ASSERT_EQ(found.has_value(), c.point.has_value());
    if (!found) continue;
    const V3 centre{static_cast<float>(c.pillar_x), 0, static_cast<float>(c.pillar_z)};
    EXPECT_NEAR(found->point.x, centre.x + c.point->x, 1e-3);
    EXPECT_NEAR(found->point.z, centre.z + c.point->z, 1e-3);
    EXPECT_EQ(found->centre, centre);
    EXPECT_EQ(found->radius, 36);
  }
}

TEST(Detour, TakesTheOtherSideWhenOneLeavesTheFloor) {
  // The floor ends at z = -256; the pillar's -z candidate falls off it.
  SyntheticField built = open_floor({.x = -100, .z = -230});
  built.drawable({.x = 0, .z = -230});
  const Field field = snapshot(built);
  const auto found = detour(field, *field.actors[0], {100, 0, -240}, std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_GT(found->point.z, -230);
}

TEST(Detour, PicksTheNearestOfTwoBlockingDiscs) {
  SyntheticField built = open_floor({.x = -100});
  built.drawable({.x = 60});
  built.drawable({.x = 0});
  const Field field = snapshot(built);
  const auto found = detour(field, *field.actors[0], {150, 0, 0}, std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->centre, (V3{0, 0, 0}));
}

}  // namespace
}  // namespace detour_test
}  // namespace qel_core::assist
