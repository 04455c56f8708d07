// A fighter's motion: turning the short way round (a half turn by the next random parity), the
// frame's velocity from speed, gravity, slide, rubber band and the push worn by the ground's
// friction, the step against the kit's flat floor with landings and knock-down bounces, and the
// push with its capped kick.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "arena/global_addresses.h"
#include "arena_motion_ids.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"
#include "system/global_addresses.h"

namespace arena_motion_test {
namespace arena_motion_test_unit {
namespace {

using s32 = std::int32_t;
using u32 = std::uint32_t;
namespace g = game_globals;
namespace kit = qel_testkit::arena;

constexpr u32 kActor = g::arena_first_actor, kOther = g::arena_second_actor;
constexpr u32 kOnGround = 1u << 18, kSkidding = 1u << 19, kSecondSide = 1u << 27;
constexpr s32 kCentre = 16256;

// The fighter record's fields these routines use (the game's header holds game pointers and
// does not read on the host).
namespace actor {
constexpr u32 pos = 0x000, velocity = 0x010, push = 0x020, unk30 = 0x030, unk40 = 0x040,
              unk44 = 0x044, angle = 0x054, start = 0x06C, floor_y = 0x0B0, unkC4 = 0x0C4,
              flags = 0x0D0, opponent = 0x0D8, unkFC = 0x0FC, unk648 = 0x648, unk90B = 0x90B,
              unk88 = 0x088, unkC3 = 0x0C3, unkC5 = 0x0C5, unk90C = 0x90C;
}  // namespace actor
#define FIELD(f) (kActor + actor::f)

class Motion : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set(g::arena_stage_height_grid, kGrid);
    floor({});
    set(FIELD(opponent), kOther);
    set(kOther + actor::opponent, kActor);
    vec(FIELD(pos), kCentre, 0, kCentre);
    vec(kOther + actor::pos, kCentre, 0, kCentre + 400);
    set(g::system_rand_seed, 0x1234);
    call(kFixedTables);
  }
  void floor(const kit::StageFloor& f) {
    const auto grid = kit::loaded_height_grid(f);
    std::memcpy(memory + kGrid, grid.data(), grid.size());
  }
  void vec(u32 at, s32 x, s32 y, s32 z) {
    set(at, static_cast<u32>(x));
    set(at + 4, static_cast<u32>(y));
    set(at + 8, static_cast<u32>(z));
  }
  std::array<s32, 3> vec(u32 at) const { return {sword(at), sword(at + 4), sword(at + 8)}; }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  s32 turn(s32 angle, s32 target, s32 step) {
    return static_cast<s32>(
        call(kTurn, {static_cast<u32>(angle), static_cast<u32>(target), static_cast<u32>(step)}));
  }
  s32 sin(u32 a) const { return shalf(qel_testkit::geometry_tables::kSinCos + 4 * (a & 0xFFF)); }
  s32 cos(u32 a) const {
    return shalf(qel_testkit::geometry_tables::kSinCos + 4 * (a & 0xFFF) + 2);
  }
  std::vector<u32> logged() const {
    std::vector<u32> out;
    for (u32 i = 0; i < std::min(word(kLog), kLogLimit); ++i) out.push_back(word(kLog + 4 + 4 * i));
    return out;
  }
  // A frame's motion and step for the first fighter.
  void frame() {
    call(kUpdateMotion, {kActor});
    call(kApplyVelocity, {kActor});
  }
};

TEST_F(Motion, TurningGoesTheShortWayAndStopsAtTheTarget) {
  struct Case {
    s32 angle, target, step, result;
  };
  for (const Case c :
       {Case{100, 3600, 256, -156}, Case{-156, 3600, 256, -412}, Case{-412, 3600, 256, 3600},
        Case{1000, 1100, 256, 1100}, Case{1100, 1000, 256, 1000}, Case{2000, 1000, 256, 1744},
        Case{1000, 0, 3048, -2048},                 // half a turn past is still taken
        Case{4196, 100, 256, 4196},                 // no difference: left as it is
        Case{32700, 32900, 256, 32900 - 65536}}) {  // 16 bits, sign-extended
    EXPECT_EQ(turn(c.angle, c.target, c.step), c.result) << c.angle << " to " << c.target;
  }
  EXPECT_EQ(word(g::system_rand_seed), 0x1234u);  // no draw but for a half turn
}

TEST_F(Motion, EasingMovesAShareOfTheShortWayRound) {
  struct Case {
    s32 angle, target, divisor, result;
  };
  for (const Case c : {Case{0, 1024, 4, 256}, Case{0, 3072, 4, -256}, Case{5000, 904, 2, 904},
                       Case{100, 100 + 4096, 3, 100}, Case{4000, 100, 2, 4098},
                       Case{0, 1000, 0, -1}}) {  // a divisor of 0: the console's quotient
    EXPECT_EQ(static_cast<s32>(call(kEase, {static_cast<u32>(c.angle), static_cast<u32>(c.target),
                                            static_cast<u32>(c.divisor)})),
              c.result)
        << c.angle << " to " << c.target << " by " << c.divisor;
  }
}

TEST_F(Motion, AHalfTurnGoesByTheNextRandomParity) {
  for (const u32 seed : {0x1234u, 0x1235u, 0xBEEFu, 0x7u, 0x5EED5u, 0x99u}) {
    set(g::system_rand_seed, seed);
    const u32 next = seed * 1103515245u + 12345u;
    const bool even = ((next >> 16) & 1) == 0;
    EXPECT_EQ(turn(0, 2048, 256), even ? 256 : -256) << seed;
    EXPECT_EQ(word(g::system_rand_seed), next);
  }
}

TEST_F(Motion, OnTheGroundSpeedBecomesVelocityAndTheHeadingTurns) {
  set(g::arena_bout_pair_heading, 2048);
  set(FIELD(flags), kOnGround | kSkidding);
  set(FIELD(unk648), 1024);
  set(FIELD(unk40), -77);  // backing off: the shifts round toward minus infinity
  set_byte(g::arena_camera_ease_divisor, 9);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(sword(FIELD(unk648)), 1280);  // turned by 256
  EXPECT_EQ(sword(FIELD(angle)), 1280);
  EXPECT_EQ(byte(g::arena_camera_ease_divisor), 4);
  const auto v = vec(FIELD(velocity));
  EXPECT_EQ(v[0], (-(-77 * sin(1280))) >> 12);
  EXPECT_EQ(v[2], (-(-77 * cos(1280))) >> 12);
  EXPECT_NE(v[0] * 4096, 77 * sin(1280));  // a case the rounding shows in
  EXPECT_EQ(v[1], 10);
  EXPECT_EQ(word(FIELD(flags)) & kSkidding,
            kSkidding);  // only the air and a locked facing clear it
  EXPECT_EQ(vec(FIELD(start)), (std::array<s32, 3>{kCentre, 0, kCentre}));
  // Mode 1 turns only when the fighters are more than 256 apart, and eases the camera to 2.
  set_byte(FIELD(unkC4), 1);
  for (const s32 apart : {256, 257}) {
    set(g::arena_bout_pair_flat_distance, static_cast<u32>(apart));
    set(FIELD(unk648), 1024);
    call(kUpdateMotion, {kActor});
    EXPECT_EQ(sword(FIELD(unk648)), apart > 256 ? 1280 : 1024);
  }
  EXPECT_EQ(byte(g::arena_camera_ease_divisor), 2);
}

TEST_F(Motion, ABackDashFacesTheOpponentAndBacksOffByItsFramesLeft) {
  set(g::arena_bout_pair_heading, 300);
  set(FIELD(flags), kOnGround);
  set_byte(FIELD(unkC4), 7);  // no turning in this mode
  set_byte(FIELD(unkC5), 4);
  set_byte(FIELD(unkC3), 7);
  set(FIELD(unk648), 50);
  set(FIELD(unkFC), 9);
  set(FIELD(unk40), 33);
  for (u32 k = 0; k < 4; ++k) set(FIELD(unk88) + 4 * k, 0x77);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(sword(FIELD(angle)), 300);
  EXPECT_EQ(sword(FIELD(unk648)), 300);
  EXPECT_EQ(sword(FIELD(unkFC)), 0);
  EXPECT_EQ(sword(FIELD(unk40)), 0);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(word(FIELD(unk88) + 4 * k), 0u);
  const s32 speed = -(7 * 80 / 3);
  EXPECT_EQ(sword(FIELD(velocity)), (-(speed * sin(300))) >> 12);
  EXPECT_EQ(sword(FIELD(velocity) + 8), (-(speed * cos(300))) >> 12);
}

TEST_F(Motion, AnAttackLocksTheFacingAndStopsTheSkid) {
  set(g::arena_bout_pair_heading, 0xC00);
  set_byte(FIELD(unkC5), 2);
  set_byte(FIELD(unkC4), 5);  // mode bit 1 clear, no turning
  set_half(FIELD(unk90C), 123);
  // Neither flag bit 0 nor mode bit 1: the old locked facing stays.
  set(FIELD(flags), kSkidding);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(sword(FIELD(angle)), 123);
  EXPECT_EQ(word(FIELD(flags)), 1u << 8);
  // Flag bit 0 refreshes it, sign-extended from 16 bits.
  set(FIELD(flags), kSkidding | 1);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(shalf(FIELD(unk90C)), 0xC00);
  EXPECT_EQ(sword(FIELD(angle)), 0xC00);
  set(g::arena_bout_pair_heading, 0xC000);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(sword(FIELD(angle)), -0x4000);
  // Mode bit 1 refreshes it too.
  set(FIELD(flags), 0);
  set_byte(FIELD(unkC4), 6);
  set(g::arena_bout_pair_heading, 0x345);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(sword(FIELD(angle)), 0x345);
  // Any other action unlocks.
  set_byte(FIELD(unkC5), 0);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(word(FIELD(flags)) & (1u << 8), 0u);
}

TEST_F(Motion, TheSecondSideFacesTheOtherWay) {
  set(g::arena_bout_pair_heading, 100);
  set(FIELD(flags), kSecondSide);
  set(FIELD(unkFC), 5);  // a heading offset takes the facing at once
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(sword(FIELD(unk648)), 100 + 0x800);
  EXPECT_EQ(sword(FIELD(angle)), 100 + 0x800 + 5);
}

TEST_F(Motion, TheGroundsFrictionWearsThePushAndTheAirKeepsIt) {
  struct Case {
    u32 kind;
    s32 x;  // the push's x after one frame on the ground from 1000
  };
  for (const Case c : {Case{0, 1000 * 255 / 256}, Case{1, 0}, Case{2, 500}, Case{3, 0}}) {
    SCOPED_TRACE(c.kind);
    set(FIELD(flags), kOnGround | c.kind << 29);
    vec(FIELD(push), 1000, 7, -1000);
    vec(FIELD(velocity), 0, 0, 0);
    call(kUpdateMotion, {kActor});
    EXPECT_EQ(vec(FIELD(push)), (std::array<s32, 3>{c.x, 7, -c.x}));
    EXPECT_EQ(vec(FIELD(velocity)), (std::array<s32, 3>{c.x, 17, -c.x}));
  }
  // In the air the push does not wear and the velocity is not rebuilt: it gathers the push.
  set(FIELD(flags), 0);
  vec(FIELD(push), 30, 0, 0);
  vec(FIELD(velocity), 5, 0, 0);
  set(FIELD(unk40), 100);
  call(kUpdateMotion, {kActor});
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(vec(FIELD(push)), (std::array<s32, 3>{30, 0, 0}));
  EXPECT_EQ(vec(FIELD(velocity)), (std::array<s32, 3>{65, 20, 0}));
}

TEST_F(Motion, ASlideDecaysToNothingOnTheFloor) {
  set(g::arena_bout_pair_heading, 0);
  set(FIELD(floor_y), 0);
  // From 64 as listed; from 1000 and -64 against the host's steps (truncated toward zero).
  for (const s32 first : {64, 1000, -64}) {
    SCOPED_TRACE(first);
    set(FIELD(unk44), static_cast<u32>(first));
    std::vector<s32> slides, model;
    for (s32 k = 0, m = first; k < 12; ++k) {
      vec(FIELD(velocity), 0, 0, 0);
      call(kUpdateMotion, {kActor});
      slides.push_back(sword(FIELD(unk44)));
      m = m * 160 / 256;
      model.push_back(m);
      // Facing 0: the step runs along -z.
      EXPECT_EQ(vec(FIELD(velocity)), (std::array<s32, 3>{0, 10, (-(4096 * m)) >> 12}));
    }
    EXPECT_EQ(slides, model);
    if (first == 64) {
      EXPECT_EQ(slides, (std::vector<s32>{40, 25, 15, 9, 5, 3, 1, 0, 0, 0, 0, 0}));
    }
  }
  // Off the floor the slide holds.
  set(FIELD(unk44), 64);
  set(FIELD(floor_y), 50);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(sword(FIELD(unk44)), 64);
}

TEST_F(Motion, TheRubberBandPullsOnlyPastItsReach) {
  set_byte(g::arena_bout_rubber_band, 1);
  vec(kOther + actor::pos, kCentre + 700, -96, kCentre - 48);
  for (const s32 distance : {700, 641, 640, 100}) {
    set(g::arena_bout_pair_distance, static_cast<u32>(distance));
    vec(FIELD(velocity), 0, 0, 0);
    call(kUpdateMotion, {kActor});
    const bool pulled = distance > 640;
    EXPECT_EQ(vec(FIELD(velocity)),
              (std::array<s32, 3>{pulled ? 700 / 48 : 0, 10 + (pulled ? -2 : 0), pulled ? -1 : 0}))
        << distance;
  }
  set_byte(g::arena_bout_rubber_band, 0);
  set(g::arena_bout_pair_distance, 700);
  vec(FIELD(velocity), 0, 0, 0);
  call(kUpdateMotion, {kActor});
  EXPECT_EQ(vec(FIELD(velocity)), (std::array<s32, 3>{0, 10, 0}));
}

TEST_F(Motion, AKnockedDownFighterBouncesAndSoundsItsFirstLandingOnly) {
  set_byte(FIELD(unkC4), 4);
  struct Case {
    s32 fall, after;
  };
  for (const Case c : {Case{90, -30}, Case{63, 0}, Case{64, -21}}) {
    vec(FIELD(pos), kCentre, -20, kCentre);
    vec(FIELD(velocity), 0, c.fall, 0);
    call(kApplyVelocity, {kActor});
    EXPECT_EQ(vec(FIELD(pos)), (std::array<s32, 3>{kCentre, c.after, kCentre})) << c.fall;
    EXPECT_EQ(sword(FIELD(velocity) + 4), c.after);
    EXPECT_NE(word(FIELD(flags)) & kOnGround, 0u);
  }
  EXPECT_EQ(logged(),
            (std::vector<u32>{kCommandSound, kActor, 13, kActor, 2, kVibrate, kActor, 6}));
}

TEST_F(Motion, AStepAboveTheFloorLeavesTheGroundAndTheFloorKindIsKept) {
  floor({.kind = [](auto, auto) { return std::uint8_t{3}; }});
  vec(FIELD(pos), kCentre, -50, kCentre);
  vec(FIELD(velocity), 3, 20, -4);
  set(FIELD(flags), kOnGround);
  call(kApplyVelocity, {kActor});
  EXPECT_EQ(vec(FIELD(pos)), (std::array<s32, 3>{kCentre + 3, -30, kCentre - 4}));
  EXPECT_EQ(word(FIELD(flags)), 3u << 29);
  EXPECT_EQ(byte(FIELD(unk90B)), 15);
  EXPECT_TRUE(logged().empty());
  // A plain fighter landing stops on the floor (this kind's standing surface).
  vec(FIELD(velocity), 0, 400, 0);
  call(kApplyVelocity, {kActor});
  EXPECT_EQ(vec(FIELD(pos)), (std::array<s32, 3>{kCentre + 3, sword(FIELD(floor_y)), kCentre - 4}));
  EXPECT_EQ(sword(FIELD(velocity) + 4), 0);
  EXPECT_EQ(word(FIELD(flags)), kOnGround | 3u << 29);
}

TEST_F(Motion, APushKicksUpwardNoFasterThan130) {
  struct Case {
    s32 vy, lift, after;
  };
  for (const Case c : {Case{-100, 200, -130}, Case{-150, 200, -130}, Case{0, -20, 20},
                       Case{-140, 0, -130}, Case{-139, 0, -130}, Case{50, 30, 20}}) {
    vec(FIELD(velocity), 0, c.vy, 0);
    vec(FIELD(push), 0, 0, 0);
    call(kPush, {kActor, 1024, 4, static_cast<u32>(c.lift)});
    EXPECT_EQ(sword(FIELD(velocity) + 4), c.after) << c.vy << " lift " << c.lift;
    EXPECT_EQ(vec(FIELD(push)), (std::array<s32, 3>{4096 >> 4, 0, 0}));
  }
}

#undef FIELD

}  // namespace
}  // namespace arena_motion_test_unit
}  // namespace arena_motion_test
