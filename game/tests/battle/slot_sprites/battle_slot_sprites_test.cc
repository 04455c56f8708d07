// The approach routes and walks, settling, following sprites, the slot sprites as a set and the
// object followers, in the module with doubles around them.
#include <cmath>
#include <cstdlib>

#include "battle_slot_sprites_fixture.h"
#include "battle_slot_sprites_walk_model.h"

namespace battle_slot_sprites_test {
namespace battle_slot_sprites_test_unit {
namespace {

// Offset of the route table from the start of a formation. The route of (f, t) starts at 321 + 64
// f + 8 t, past the eight 32-byte waypoint records, which end at 256.
constexpr u32 kRouteBytes = 321;

// An angle of 4096 a turn less an angle in radians, brought into half a turn either way.
double turn_difference(s32 angle, double radians) {
  const double d = std::fmod(angle - radians * 4096 / (2 * M_PI), 4096.0);
  // fmod keeps the sign of its dividend, so d lies strictly between -4096 and 4096 and one added
  // or subtracted turn is enough. Angle 4090 against 0 radians gives -6, not 4090.
  return d > 2048 ? d - 4096 : d < -2048 ? d + 4096 : d;
}

// ---- Approach routes ----

class ApproachRoutes : public SlotSpritesTest {
 protected:
  // Waypoint w at (100 w - 350, 40 w + 7); the route of (from, to) per `route_of`.
  void write_formation() {
    // Routes are seven bytes on a stride of eight, so the eighth byte keeps 0x55. A planner that
    // reads past a full route finds that byte there and not a 0xFF that would end the route by
    // luck.
    for (u32 k = 0; k < kRouteBytes + 512; ++k) set_byte(kFormation + k, 0x55);
    for (u32 wp = 0; wp < 8; ++wp) {
      set_half(kFormation + 32 * wp, static_cast<u16>(waypoint_x(wp)));
      set_half(kFormation + 32 * wp + 2, static_cast<u16>(waypoint_z(wp)));
    }
    for (u32 f = 0; f < 8; ++f)
      for (u32 t = 0; t < 8; ++t)
        for (u32 k = 0; k < 7; ++k)
          set_byte(kFormation + kRouteBytes + 64 * f + 8 * t + k, route_of(f, t)[k]);
  }
  static s16 waypoint_x(u32 wp) { return static_cast<s16>(100 * static_cast<s32>(wp) - 350); }
  static s16 waypoint_z(u32 wp) { return static_cast<s16>(40 * static_cast<s32>(wp) + 7); }
  // Pair (f, t) routes (f + t) % 8 waypoints (0 stops at once, 7 is a full route); the waypoint
  // numbers walk from f + 3 t, every other one run, bits 3 to 6 set to be ignored.
  static std::vector<u8> route_of(u32 f, u32 t) {
    // Starting from all 0xFF ends a route of fewer than seven waypoints by itself, while a full
    // one has no end mark. Pair (1, 2) gives n = 3 and the bytes 0xAF, 0x28, 0xA9: waypoint 7 run,
    // 0 walked, 1 run.
    std::vector<u8> r(7, 0xFF);
    const u32 n = (f + t) % 8;
    for (u32 k = 0; k < n; ++k)
      r[k] = static_cast<u8>(((f + 3 * t + k) & 7) | ((k + f) % 2 != 0 ? 0x80 : 0) | 0x28);
    return r;
  }
  struct Point {
    u16 x, z;
    bool run;
  };
  // A path entry takes six bytes: x, z, then the run flag in the byte at 4. Entry 0 is the
  // starting place, so waypoint k of a route is entry k + 1.
  Point path(u32 i) const {
    return {half(kPath + 6 * i), half(kPath + 6 * i + 2), byte(kPath + 6 * i + 4) != 0};
  }
};

TEST_F(ApproachRoutes, EveryPairOfGroupsPlansTheRouteTablesWaypoints) {
  write_formation();
  for (u32 f = 0; f < 8; ++f) {
    for (u32 t = 0; t < 8; ++t) {
      // Refilled for each pair, so that entries planned for the pair before cannot satisfy the
      // checks, and a write past the path shows.
      for (u32 k = 0; k < 51 * 6; ++k) set_byte(kPath + k, 0x11);
      place_slot(1, static_cast<s16>(-200 - f), static_cast<s16>(300 + t), static_cast<u8>(f));
      place_slot(6, 0, 0, static_cast<u8>(t));
      EXPECT_EQ(call(kPlan, {1, 6}), 0u);
      const Point start = path(0);
      EXPECT_EQ(static_cast<s16>(start.x), static_cast<s16>(-200 - f));
      EXPECT_EQ(start.z, 300 + t);
      EXPECT_FALSE(start.run);
      const std::vector<u8> r = route_of(f, t);
      u32 k = 0;
      for (; k < 7 && r[k] != 0xFF; ++k) {
        const Point p = path(k + 1);
        const u32 wp = r[k] & 7;
        EXPECT_EQ(static_cast<s16>(p.x), waypoint_x(wp)) << f << "," << t << "," << k;
        EXPECT_EQ(static_cast<s16>(p.z), waypoint_z(wp)) << f << "," << t << "," << k;
        EXPECT_EQ(p.run, (r[k] & 0x80) != 0) << f << "," << t << "," << k;
      }
      EXPECT_EQ(k, (f + t) % 8);
      // The unused entries up to 8 must all be marked, not just the first after the route. Pair
      // (1, 2) has them from 4 to 8, a full route has entry 8 alone.
      for (u32 e = k + 1; e <= 8; ++e) {
        EXPECT_EQ(path(e).x, 0xFFFF) << f << "," << t << "," << e;
        EXPECT_EQ(path(e).z, 0xFFFF) << f << "," << t << "," << e;
      }
      EXPECT_EQ(byte(kPath + 6 * 9), 0x11) << "entry 9 holds other globals";
    }
  }
}

TEST_F(ApproachRoutes, OnlyCharacterFourNeedsNoWalk) {
  write_formation();
  const struct {
    u32 slot;
    u8 character;
    u32 answer;
  } cases[] = {{0, 4, 1}, {2, 4, 1}, {1, 3, 0}, {0, 0, 0}, {4, 4, 0}};
  for (const auto& c : cases) {
    for (u32 k = 0; k < 3; ++k) set_byte(kCharacterIds + k, 0);
    // Slot 4 has no character id, so its case leaves all three ids at 0 and expects 0 even though
    // the table names character 4.
    if (c.slot < 3) set_byte(kCharacterIds + c.slot, c.character);
    EXPECT_EQ(call(kPlan, {c.slot, 7}), c.answer) << c.slot;
  }
}

class Walking : public ApproachRoutes {
 protected:
  // The path index starts at 1 because entry 0 holds the place the sprite sets out from. Tests
  // that resume a route in its middle overwrite the index after planning.
  void SetUp() override {
    ApproachRoutes::SetUp();
    write_formation();
    actor = make_slot_sprite(0);
    target = make_slot_sprite(5);
    set(actor + sprite::kPartner, target);
    set(kMenu + kMenuSprite, actor);
    set(kMenu + kMenuTarget, target);
    set(kMenu + kMenuPathIndex, 1);
  }
  // The route of (from, to) planned with the actor standing on slot 0.
  void plan(u8 from, u8 to) {
    place_slot(0, 0, 0, from);
    place_slot(5, 0, 0, to);
    call(kPlan, {0, 5});
    place_sprite(actor, 0, 0);
  }
  // The states given to the menu since the log was last cleared, in call order, so a state that is
  // replaced at once still shows.
  std::vector<u32> states() const {
    std::vector<u32> out;
    for (const Call& c : logged(kMenuState)) out.push_back(c.a);
    return out;
  }
  u32 actor = 0, target = 0;
};

TEST_F(Walking, ALegWalksOrRunsToItsWaypointAndAdvancesTheIndex) {
  // Pair (1, 2): three waypoints 7, 0, 1; k = 0 runs (k + f odd), k = 1 walks.
  plan(1, 2);
  set(actor + sprite::kX, w(30 << 16));
  set(actor + sprite::kZ, w(-40 << 16));
  call(kWalkNext, {actor});
  EXPECT_EQ(shalf(actor + sprite::kTargetX), waypoint_x(7));
  EXPECT_EQ(shalf(actor + sprite::kTargetZ), waypoint_z(7));
  EXPECT_EQ(shalf(actor + sprite::kTargetY), 0);
  EXPECT_EQ(logged(kStartAnimation), (std::vector<Call>{{kStartAnimation, actor, 3, 0}}));
  EXPECT_EQ(states(), (std::vector<u32>{6}));
  EXPECT_EQ(word(kMenu + kMenuPathIndex), 2u);
  // The offsets are 350 - 30 = 320 and 287 + 40 = 327, whose root is about 457.5, so the distance
  // must be 457: the root is cut down, not rounded.
  const s32 dx = waypoint_x(7) - 30, dz = waypoint_z(7) + 40;
  EXPECT_EQ(sword(kMenu + kMenuWalkDistance),
            static_cast<s32>(std::floor(std::sqrt(static_cast<double>(dx * dx + dz * dz)))));
  // Facing and direction both point at the waypoint: +x is 0, the quarter turn toward -z 1024.
  const s16 d = shalf(actor + sprite::kDirection);
  EXPECT_EQ(shalf(actor + sprite::kFacing), d);
  EXPECT_NEAR(turn_difference(d, std::atan2(-static_cast<double>(dz), dx)), 0.0, 2.0);

  clear_log();
  call(kWalkNext, {actor});
  EXPECT_EQ(logged(kStartAnimation), (std::vector<Call>{{kStartAnimation, actor, 2, 0}}));
  EXPECT_EQ(word(kMenu + kMenuPathIndex), 3u);
}

TEST_F(Walking, ARouteEndedAtOnceGoesStraightToTheFinalApproach) {
  plan(0, 0);  // no waypoints: entry 1 ends the route
  place_sprite(actor, -100, 20);
  place_sprite(target, 50, 60);
  call(kWalkNext, {actor});
  EXPECT_EQ(whole_x(actor), -100);
  EXPECT_EQ(whole_z(actor), 20);
  EXPECT_EQ(shalf(actor + sprite::kTargetX), -30);
  EXPECT_EQ(shalf(actor + sprite::kTargetZ), 60);
  EXPECT_EQ(logged(kStartAnimation), (std::vector<Call>{{kStartAnimation, actor, 3, 0}}));
  // The walk itself sets 6 and the final approach then replaces it with 2. The order matters, as
  // the state left standing picks the routine that follows once the leg is covered. The index
  // stays at 1 because no waypoint was taken.
  EXPECT_EQ(states(), (std::vector<u32>{6, 2}));
  EXPECT_EQ(word(kMenu + kMenuPathIndex), 1u);
}

TEST_F(Walking, TheBesidePointLiesOnTheSideTheSpriteComesFrom) {
  plan(0, 0);
  const struct {
    s32 from_x, target_x, beside_x;
  } cases[] = {{-10, 0, -80}, {0, 0, 80}, {10, 0, 80}, {500, 1000, 920}, {1200, 1000, 1080}};
  for (const auto& c : cases) {
    place_sprite(target, c.target_x, -5);
    set_half(actor + sprite::kTargetX, static_cast<u16>(c.from_x));
    set_half(actor + sprite::kTargetZ, 33);
    // The sprite stands away from its target point, so the side has to be judged after it is put
    // there. Judged from x = 7, the case from 1200 to 1000 would give 920 and not 1080.
    place_sprite(actor, 7, 7);
    call(kWalkBeside, {actor, target});
    EXPECT_EQ(whole_x(actor), c.from_x) << "put on its target point first";
    EXPECT_EQ(whole_z(actor), 33);
    EXPECT_EQ(shalf(actor + sprite::kTargetX), c.beside_x) << c.from_x << " " << c.target_x;
    EXPECT_EQ(shalf(actor + sprite::kTargetZ), -5);
  }
}

// Coming from 120, the beside point of a target at 200 is 200 - 80 = 120 on the same z, so there
// is no distance to walk. The menu state is set to 9 beforehand to show that arriving leaves it
// alone.
TEST_F(Walking, OnTheBesidePointTheSpriteArrivesWithoutAWalk) {
  plan(0, 0);
  place_sprite(target, 200, 10);
  set_half(actor + sprite::kTargetX, 120);
  set_half(actor + sprite::kTargetZ, 10);
  set(kMenu + kMenuStateWord, 9);
  clear_log();
  call(kWalkBeside, {actor, target});
  EXPECT_EQ(log(), (std::vector<Call>{{kArrive, actor, target, 0}}));
  EXPECT_EQ(word(kMenu + kMenuStateWord), 9u);
}

TEST_F(Walking, WithEntriesLeftTheFinalApproachWalksTheNextLeg) {
  plan(2, 3);  // five waypoints
  set(kMenu + kMenuPathIndex, 4);
  call(kWalkBeside, {actor, target});
  // Index 4 stands for the route's byte 3, as entry 0 is the start: (2 + 9 + 3) & 7 = 6, at x =
  // 250. State 2 must not follow the 6, since this is still a leg of the route.
  const u32 wp = route_of(2, 3)[3] & 7;
  EXPECT_EQ(shalf(actor + sprite::kTargetX), waypoint_x(wp));
  EXPECT_EQ(word(kMenu + kMenuPathIndex), 5u);
  EXPECT_EQ(states(), (std::vector<u32>{6}));
}

// Runs the module and WalkModel side by side over all 64 pairs and compares position, state and
// distance after each frame, so a difference is reported at the frame where it first appears.
TEST_F(Walking, EveryPairsRouteIsWalkedFrameByFrameAsTheModelWalksIt) {
  set(kFrameWork, kFrameRunsTasks | kFrameRunsMenu);
  for (u32 f = 0; f < 8; ++f) {
    for (u32 t = 0; t < 8; ++t) {
      SCOPED_TRACE(testing::Message() << "groups " << f << " to " << t);
      const s32 sx = -300 + 37 * static_cast<s32>(f), sz = 250 - 11 * static_cast<s32>(t);
      const s32 gx = 90 * static_cast<s32>(t) - 320, gz = 150 + 13 * static_cast<s32>(f);
      place_slot(0, static_cast<s16>(sx), static_cast<s16>(sz), static_cast<u8>(f));
      place_slot(5, static_cast<s16>(gx), static_cast<s16>(gz), static_cast<u8>(t));
      call(kPlan, {0, 5});
      place_sprite(actor, sx, sz);
      place_sprite(target, gx, gz);
      for (const u32 k : {sprite::kSpeedX, sprite::kSpeedX + 8, sprite::kSpeed}) set(actor + k, 0);
      for (const u32 k : {kMenuStateWord, kMenuWalkDistance}) set(kMenu + k, 0);
      // The pair before ended with this flag set. Left standing, it would end the frame loop below
      // before its first frame.
      set_byte(kMenu + kMenuDone, 0);
      set(kMenu + kMenuPathIndex, 1);

      WalkModel model;
      // The model borrows the module's own root and heading, so both sides round alike and the
      // comparison can be exact.
      model.root = [this](s32 v) { return static_cast<s32>(call(kSquareRoot, {w(v)})); };
      model.heading = [this](u32 point, u32 origin) {
        return static_cast<s32>(call(kGroundDirection, {point, origin}));
      };
      model.x = sx * 65536;
      model.z = sz * 65536;
      model.target_x = gx;
      model.target_z = gz;
      for (const u8 b : route_of(f, t)) {
        if (b == 0xFF) break;
        model.legs.push_back({waypoint_x(b & 7), waypoint_z(b & 7), (b & 0x80) != 0});
      }
      // Both sides take their first leg before any frame runs, and from then on each frame moves
      // first and checks the distance afterwards.
      call(kWalkNext, {actor});
      model.walk_next();
      u32 frames = 0;
      // The bound ends a walk that never arrives, and the checks on arrival below then fail.
      for (; frames < 3000 && byte(kMenu + kMenuDone) == 0; ++frames) {
        clear_log();
        call(kRunFrame);
        model.frame();
        ASSERT_EQ(sword(actor + sprite::kX), model.x) << "frame " << frames;
        ASSERT_EQ(sword(actor + sprite::kZ), model.z) << "frame " << frames;
        ASSERT_EQ(sword(kMenu + kMenuStateWord), model.state) << "frame " << frames;
        ASSERT_EQ(sword(kMenu + kMenuWalkDistance), model.distance) << "frame " << frames;
      }
      EXPECT_TRUE(model.arrived);
      EXPECT_EQ(byte(kMenu + kMenuDone), 1);
      // The side follows from the last waypoint, or from the start when the route has none, so it
      // is read off the final place: exactly 80 to the left or right of the target.
      EXPECT_EQ(whole_x(actor), gx + (whole_x(actor) < gx ? -80 : 80));
      EXPECT_EQ(whole_z(actor), gz);
    }
  }
}

}  // namespace
}  // namespace battle_slot_sprites_test_unit
}  // namespace battle_slot_sprites_test
