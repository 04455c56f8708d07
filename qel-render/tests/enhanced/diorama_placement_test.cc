// The diorama's placement: the camera followed with its smoothing, snap and fixed turning, the
// scale from the target depth, the battle table, the table-from-world transform and the
// facing toward the head.

#include <gtest/gtest.h>

#include <cmath>

#include "cameras.h"
#include "qel_render/enhanced/diorama/placement.h"

namespace qel_render::enhanced::diorama {
namespace {

using qel_gpu::trace::Camera;

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180;

// A field camera turned by the angle about y, looking at the focus: its target yaw is -angle.
Camera field_camera(float camera_yaw, std::array<float, 3> focus = {0, 0, 0}, float depth = 1000) {
  // The rotation takes the negated angle, so a camera turned by 0.2 is followed by a table whose
  // yaw settles at -0.2. The tests below therefore check yaw + angle against 0. The focus is the
  // point the table's position follows.
  Camera c = frame::camera_of(frame::about_y(-camera_yaw), {0, 0, 1000}, focus);
  // The depth sets the scale through the screen's width there: 320 * 1000 / 256 = 1250 units at
  // the default depth and H 256. The other tests' unit sizes of 0.9 / 1250 m rest on this default.
  c.focus_depth = depth;
  return c;
}

// The tests use 0 for smooth turning, 1 for snap and 2 for fixed. The leading 1 is the player's
// scale factor, left neutral here.
Table turning(std::uint8_t turns) { return Table{1, 0, 0, 0, turns}; }

TEST(Wrap, BringsAnAngleIntoPlusMinusPi) {
  // 270 degrees less one full turn is -90.
  EXPECT_NEAR(wrap(3 * kPi / 2), -kPi / 2, 1e-6);
  EXPECT_NEAR(wrap(-3 * kPi / 2), kPi / 2, 1e-6);
  EXPECT_NEAR(wrap(0.5f), 0.5f, 1e-7);
  // Two full turns must come off here, so a single correction by 2 pi would fail. The tolerance is
  // wider because a float near 13 has a spacing of about 1e-6.
  EXPECT_NEAR(wrap(-0.5f - 4 * kPi), -0.5f, 1e-5);
}

TEST(Placement, ADegenerateCameraGivesNone) {
  Placement p;
  // A default camera has to be refused with an empty result, not placed with meaningless numbers.
  EXPECT_FALSE(p.update(Camera{}, "field:1", 0, 256, turning(0)));
}

TEST(Placement, TheFirstUpdateTakesTheGoalAtOnceAndLaterOnesSmoothWithTheStepCapped) {
  Placement p;
  const auto first = p.update(field_camera(0.2f, {100, 0, 50}), "field:1", 10, 256, turning(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(*p.position, (Vec3{100, 0, 50}));
  EXPECT_NEAR(wrap(first->yaw + 0.2f), 0, 1e-5) << "the target yaw";
  // A 0.3 s pause counts as 0.25 s.
  p.update(field_camera(0.2f, {200, 0, 50}), "field:1", 10.3, 256, turning(0));
  // The share is 1 - exp(-step / 0.3). With the step capped at 0.25 it is about 0.565, so the
  // position goes from 100 to about 156.5. An uncapped 0.3 s would give 0.632 and about 163.2,
  // which the tolerance below rejects.
  const float a = 1 - std::exp(-0.25f / 0.3f);
  EXPECT_NEAR((*p.position)[0], 100 + 100 * a, 1e-3);
  // Smooth turning glides by the same share.
  p.update(field_camera(0.2f + 40 * kDegree, {200, 0, 50}), "field:1", 10.55, 256, turning(0));
  // The previous update left the camera's angle alone, so the yaw starts from -0.2. It covers
  // 0.565 of the 40 degrees, about 22.6, in a step of 0.25 s.
  EXPECT_NEAR(wrap(*p.yaw + 0.2f), -40 * kDegree * a, 1e-4);
  // Another scene starts afresh.
  p.update(field_camera(1.0f, {5, 0, 5}), "field:2", 10.6, 256, turning(0));
  // Only 0.05 s have passed since the last update, so a glide would still be far from the focus.
  // Exact equality shows that the new scene's name dropped the old state.
  EXPECT_EQ(*p.position, (Vec3{5, 0, 5}));
  EXPECT_NEAR(wrap(*p.yaw + 1.0f), 0, 1e-5);
}

TEST(Placement, SnapTurnsOnlyPastThirtyDegreesAndReanchorsOnAJump) {
  struct Case {
    const char* name;
    float turn;
    std::array<float, 3> focus;
    bool snapped, settled, moved_at_once;
  };
  // At depth 1000 and H 256 a world unit is 0.9 / 1250 m: 0.31 m is 430.6 units.
  const Case cases[] = {
      {"29 degrees holds", 29 * kDegree, {0, 0, 0}, false, false, false},
      {"31 degrees snaps", 31 * kDegree, {0, 0, 0}, true, true, false},
      {"a 0.31 m move re-anchors", 0, {431, 0, 0}, false, true, true},
      {"a 0.29 m move glides", 0, {403, 0, 0}, false, false, false},
  };
  // Each case gets its own placement. It is placed, held for one update with the same camera, and
  // then given the turn or the move.
  for (const Case& c : cases) {
    Placement p;
    p.update(field_camera(0.1f), "field:1", 0, 256, turning(1));
    p.update(field_camera(0.1f), "field:1", 0.1, 256, turning(1));
    const auto placed =
        p.update(field_camera(0.1f + c.turn, c.focus), "field:1", 0.2, 256, turning(1));
    ASSERT_TRUE(placed) << c.name;
    // Both the starting angle and the turn are negated, as the table's yaw is the opposite of the
    // camera's. For 31 degrees the target is -0.1 - 0.541 = -0.641.
    const float target = wrap(-0.1f - c.turn);
    // A snap lands on the target and leaves no difference. A held yaw stays where it was, so the
    // whole turn remains: 29 degrees in the first case, 0 in the cases that only move.
    EXPECT_NEAR(std::fabs(wrap(placed->yaw - target)), c.snapped ? 0 : c.turn, 1e-4) << c.name;
    // A snap and a re-anchoring both start the settle time, while a held turn and a glide leave it
    // empty.
    EXPECT_EQ(p.settle_time.has_value(), c.settled) << c.name;
    if (c.settled) {
      // The dimming is full at the very time of the jump; its fade is checked in the battle test
      // below.
      EXPECT_FLOAT_EQ(p.dim(0.2), 1) << c.name;
    }
    if (c.focus[0] != 0) {
      // The comparison is exact on purpose. A re-anchored table sits on the new focus itself,
      // while a glide of 0.1 s covers only about 0.28 of the way and so differs from it.
      EXPECT_EQ((*p.position)[0] == c.focus[0], c.moved_at_once) << c.name;
    }
  }
}

TEST(Placement, TheLiftRaisesTheFloorAtMostFortyFourCentimetresAndEasesOverThreeSeconds) {
  // At depth 1000 and H 256 a unit is 0.9 / 1250 m: the cap of 0.44 m is 611.1 units, the
  // 0.2 m the floor may sink below the table 277.8 units.
  constexpr float kCap = 0.44f / (0.9f / 1250), kSink = 0.2f / (0.9f / 1250);
  // An empty ground means that the camera has no floor height, which is not the same as a floor at
  // 0. An empty second ground means that the case makes a single update.
  struct Case {
    const char* name;
    std::optional<float> first_ground, second_ground;  // the floor below the target at y 0
    std::optional<float> lift;
  };
  // Easing uses a time constant of 3 s, so a step of 0.25 s covers about 0.08 of the way: 500
  // gives about 40. That would leave the floor 460 units below the table, so the sink limit wins
  // and the lift becomes 500 - 277.8 = 222.2. For 200 the eased 16 stands, as the remaining 184 is
  // within the limit.
  const float eased = 500 * (1 - std::exp(-0.25f / 3));
  const Case cases[] = {
      {"no ground height", std::nullopt, std::nullopt, std::nullopt},
      {"the floor 100 below", 100, std::nullopt, 100},
      {"the floor far below: the cap", 5000, std::nullopt, kCap},
      {"the floor above the target", -50, std::nullopt, 0},
      {"a floor falling away eases, but sinks at most 0.2 m", 0, 500, std::max(eased, 500 - kSink)},
      {"a floor falling a little eases", 0, 200, 200 * (1 - std::exp(-0.25f / 3))},
  };
  for (const Case& c : cases) {
    Placement p;
    Camera camera = field_camera(0.2f, {10, 0, 20});
    camera.value18 = c.first_ground;
    p.update(camera, "field:1", 0, 256, turning(0));
    // The second update comes exactly 0.25 s later, the longest step that counts, so the expected
    // easing holds without a cap.
    if (c.second_ground) {
      camera.value18 = c.second_ground;
      p.update(camera, "field:1", 0.25, 256, turning(0));
    }
    // This has to stop the test on a mismatch, as the lift is dereferenced below.
    ASSERT_EQ(p.lift.has_value(), c.lift.has_value()) << c.name;
    if (!c.lift) {
      EXPECT_EQ(*p.position, (Vec3{10, 0, 20})) << c.name;
      continue;
    }
    EXPECT_NEAR(*p.lift, *c.lift, 0.05f) << c.name;
    // The first update takes the goal at once, so its y equals the lift exactly. A later update
    // smooths, so the equality is not asked of it.
    if (!c.second_ground) {
      EXPECT_EQ((*p.position)[1], *p.lift) << c.name << ": the goal moves down";
    }
  }
}

TEST(Placement, RecenterPlacesAtOnceAndUndrawnStartsWithAStepOfZero) {
  const Camera there = field_camera(0.2f, {0, 0, 0}), moved = field_camera(0.9f, {300, 0, 0});
  // Without either, a later update glides.
  Placement glides;
  glides.update(there, "field:1", 0, 256, turning(0));
  glides.update(moved, "field:1", 0.2, 256, turning(0));
  // After 0.2 s the glide is about half way, near 146, so it must lie strictly between the two
  // focuses.
  EXPECT_GT((*glides.position)[0], 0);
  EXPECT_LT((*glides.position)[0], 300);

  Placement recentred;
  // Snap mode makes the check on the settle time below mean something: the turn of 0.7 rad is
  // about 40 degrees, which would snap and start it if the old yaw were still known.
  recentred.update(there, "field:1", 0, 256, turning(1));
  recentred.recenter();
  EXPECT_FALSE(recentred.position || recentred.yaw || recentred.last_anchor);
  const auto placed = recentred.update(moved, "field:1", 0.2, 256, turning(1));
  EXPECT_EQ(*recentred.position, (Vec3{300, 0, 0}));
  EXPECT_NEAR(wrap(placed->yaw + 0.9f), 0, 1e-5);
  EXPECT_FALSE(recentred.settle_time) << "no jump: the first placement after it";

  Placement undrawn;
  undrawn.update(there, "field:1", 0, 256, turning(0));
  // Undrawn keeps the position, unlike recentering, and affects only the step of the next update.
  undrawn.undrawn();
  undrawn.update(moved, "field:1", 0.2, 256, turning(0));
  EXPECT_EQ(*undrawn.position, (Vec3{0, 0, 0})) << "a step of 0 moves nothing";
  undrawn.update(moved, "field:1", 0.4, 256, turning(0));
  EXPECT_GT((*undrawn.position)[0], 0) << "the next step counts again";
}

TEST(Placement, FixedModeKeepsTheFirstYaw) {
  Placement p;
  const auto first = p.update(field_camera(0.3f), "field:1", 0, 256, turning(2));
  // The camera turns 0.5 rad further each time, 4.5 rad in all, far past the 30 degrees at which
  // snap mode would turn.
  for (int i = 1; i < 10; ++i)
    p.update(field_camera(0.3f + float(i) * 0.5f), "field:1", i * 0.1, 256, turning(2));
  EXPECT_EQ(*p.yaw, first->yaw);
}

TEST(Placement, TheScaleShowsTheScreensWidthAtTheTargetDepthAsNinetyCentimetres) {
  struct Case {
    const char* name;
    float depth, h, player;
    float expected;
  };
  // The scale is 0.9 m over the screen's width in units, 320 * depth / H. A depth of 1 falls back
  // to 4000, which gives 5000 units. In the last case the width is only about 0.49 units, which
  // would make a unit 1.84 m, so the cap applies.
  const Case cases[] = {
      {"at the target depth", 1000, 256, 1, 0.9f / 1250},
      {"without one, 4000", 1, 256, 1, 0.9f / 5000},
      {"the player's factor", 1000, 256, 2, 2 * 0.9f / 1250},
      {"never more than 0.9 m a unit", 100, 65535, 1, 0.9f},
  };
  for (const Case& c : cases) {
    Placement p;
    const auto placed =
        p.update(field_camera(0, {}, c.depth), "field:1", 0, c.h, Table{c.player, 0, 0, 0, 0});
    ASSERT_TRUE(placed) << c.name;
    // The tolerance is relative, because the expected scales run from about 0.00018 to 0.9.
    EXPECT_NEAR(placed->scale, c.expected, c.expected * 1e-5) << c.name;
  }
}

TEST(PlacedAt, TakesTheWorldOntoTheTable) {
  struct Case {
    const char* name;
    Vec3 p;
    float yaw, sign, metres;
    Mat4 expected;
  };
  // The matrices are written column by column, with the move in the last four numbers. The y axis
  // is negated in each case because the game's y points down, and the sign applies to the table's
  // z. In the last case the point (10, 20, 30) lands on the origin: 2 * 10 - 20, -2 * 20 + 40 and
  // 2 * 30 - 60 are all 0.
  const Case cases[] = {
      {"yaw 0, s -1", {0, 0, 0}, 0, -1, 1, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
      {"yaw 0, s 1", {0, 0, 0}, 0, 1, 1, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"yaw 90, s 1: x to -z, z to +x",
       {0, 0, 0},
       kPi / 2,
       1,
       1,
       {0, 0, -1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"moved and doubled",
       {10, 20, 30},
       0,
       1,
       2,
       {2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 2, 0, -20, 40, -60, 1}},
  };
  for (const Case& c : cases) {
    const Placed placed = placed_at(c.p, c.yaw, c.sign, c.metres);
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(placed.table_from_world[i], c.expected[i], 1e-6) << c.name << " " << i;
  }
}

TEST(PlacedFace, TurnsTheCardsTowardTheHead) {
  const Table table{1, 0, 0.5f, 0, 0};  // the table half a metre ahead
  Placed placed = placed_at({0, 0, 0}, 0, -1, 1);
  // A head straight above the centre faces the table's front.
  placed.face(Vec3{0, 2, -0.5f}, table, kIdentity4);
  EXPECT_EQ(placed.facing, (Vec3{0, 0, -1})) << "Aᵀ (0, 0, 1) with z mirrored";
  EXPECT_EQ(placed.card_up, (Vec3{0, -1, 0})) << "the world's up";
  // A head off to the table's right: the facing turns that way.
  placed.face(Vec3{1, 0, -0.5f}, table, kIdentity4);
  // The head is level with the table's centre in z and 1 m to its right, so the direction is
  // purely along x.
  EXPECT_NEAR(placed.facing[0], 1, 1e-6);
  EXPECT_NEAR(placed.card_right[2], 1, 1e-6) << "across the facing";
  // Without a head the facing returns to the table's front; it does not keep the last direction.
  placed.face(std::nullopt, table, kIdentity4);
  EXPECT_EQ(placed.facing, (Vec3{0, 0, -1}));
}

Camera battle_camera(std::vector<std::pair<std::array<float, 3>, float>> combatants,
                     bool stand = true) {
  // Each pair holds the position and then the height, while Combatant takes the height first. The
  // two battle points lie 500 apart, which is the depth used when no combatants stand.
  Camera c = field_camera(0.4f);
  c.mode = 1;
  qel_gpu::trace::Stage s;
  s.flag_a = stand;
  s.point_a = {0, 0, 0};
  s.point_b = {0, 0, -500};
  for (std::size_t i = 0; i < combatants.size(); ++i)
    s.combatants[i] = qel_gpu::trace::Combatant{combatants[i].second, combatants[i].first};
  c.stage = s;
  return c;
}

TEST(Placement, TheBattleTableFramesTheCombatants) {
  struct Case {
    const char* name;
    Camera camera;
    float scale;
  };
  // Close combatants get the least extent of 640 units. For the tall one, 0.495 m / 550 equals 0.9
  // / 1000, smaller than 0.9 / 640, so height decides. With no one standing the width is 500 * 320
  // / 256 = 625 units.
  const Case cases[] = {
      {"100 apart, at most 100 tall: the least extent",
       battle_camera({{{0, 0, 0}, 100}, {{100, 0, 0}, 80}}), 0.9f / 640},
      {"one 550 tall stands at most 0.495 m", battle_camera({{{0, 0, 0}, 550}, {{100, 0, 0}, 80}}),
       0.9f / 1000},
      {"no one standing: the battle points", battle_camera({{{0, 0, 0}, 100}}, false),
       0.9f / (500 * 320 / 256.0f)},
  };
  for (const Case& c : cases) {
    Placement p;
    const auto placed = p.update(c.camera, "battle:75", 0, 256, turning(0));
    ASSERT_TRUE(placed) << c.name;
    EXPECT_NEAR(placed->scale, c.scale, c.scale * 1e-4) << c.name;
  }
  // The feet at the largest y, the box middle at the centre.
  Placement p;
  // The feet are at y 10 and 40. As y points down, 40 is the lower floor, and the x middle of -100
  // and 100 is 0.
  p.update(battle_camera({{{-100, 10, 0}, 50}, {{100, 40, 0}, 50}}), "battle:75", 0, 256,
           turning(0));
  ASSERT_TRUE(p.battle);
  EXPECT_NEAR(p.battle->centre[0], 0, 1e-3);
  EXPECT_EQ(p.battle->centre[1], 40);
}

TEST(Placement, TheBattleTableIsReusedUntilACameraValueOrTheStandChanges) {
  Placement p;
  const Camera first = battle_camera({{{0, 0, 0}, 100}});
  p.update(first, "battle:75", 1, 256, turning(0));
  // Making the battle table starts the settle time even on the first update, unlike a field's
  // first placement.
  EXPECT_EQ(p.settle_time, 1.0);
  p.update(first, "battle:75", 2, 256, turning(0));
  EXPECT_EQ(p.settle_time, 1.0) << "reused";
  Camera moved = first;
  // Half a unit in one battle point is enough to make the table again.
  moved.stage->point_b[0] += 0.5f;
  p.update(moved, "battle:75", 3, 256, turning(0));
  EXPECT_EQ(p.settle_time, 3.0) << "recomputed, dimming";
  // The dimming falls evenly from 1 to 0 within 0.25 s of the settle time.
  EXPECT_FLOAT_EQ(p.dim(3.125), 0.5f);
  EXPECT_FLOAT_EQ(p.dim(3.25), 0);
  // Made without standing combatants, it is made again once they stand.
  Placement q;
  q.update(battle_camera({{{0, 0, 0}, 100}}, false), "battle:75", 1, 256, turning(0));
  q.update(battle_camera({{{0, 0, 0}, 100}}, true), "battle:75", 2, 256, turning(0));
  EXPECT_EQ(q.settle_time, 2.0);
  // The reverse change does not remake the table: one framed by standing combatants outlasts their
  // going.
  q.update(battle_camera({{{0, 0, 0}, 100}}, false), "battle:75", 3, 256, turning(0));
  EXPECT_EQ(q.settle_time, 2.0) << "framed by combatants, kept";
}

}  // namespace
}  // namespace qel_render::enhanced::diorama
