// Keeping the fighters apart: the anchor chosen across the bisector, the height test, the
// depth shared by speed, and the cases left alone.
#include <gtest/gtest.h>

#include <array>

#include "arena/global_addresses.h"
#include "arena_motion_ids.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/module_test.h"

namespace arena_motion_test {
namespace arena_separation_test {
namespace {

using s32 = std::int32_t;
using u32 = std::uint32_t;
namespace g = game_globals;

constexpr u32 kF1 = g::arena_first_actor, kF2 = g::arena_second_actor;
constexpr u32 kPos = 0x000, kVelocity = 0x010, kStart = 0x06C, kHeader = 0x8FC, kTop = 0x92C,
              kHome = 0x93C;
constexpr u32 kHeader1 = 0x80040000, kHeader2 = 0x80040100;
constexpr u32 kM = 0x80040200, kP = 0x80040210, kOut = 0x80040220, kZero = 0x80040230;
constexpr s32 kX = 16000, kZ = 16256;

class Separation : public qel_testkit::ModuleTest {
 protected:
  void SetUp() override {
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    set(kF1 + kHeader, kHeader1);
    set(kF2 + kHeader, kHeader2);
    set_byte(kHeader1 + 3, 60);
    set_byte(kHeader2 + 3, 60);
    set(g::arena_bout_pair_flat_distance, 100);
  }
  void vec(u32 at, s32 x, s32 y, s32 z) {
    set(at, static_cast<u32>(x));
    set(at + 4, static_cast<u32>(y));
    set(at + 8, static_cast<u32>(z));
  }
  std::array<s32, 3> vec(u32 at) const { return {sword(at), sword(at + 4), sword(at + 8)}; }
  // A fighter standing at x with its top `top` units up; start, position and anchors in one place.
  void stand(u32 f, s32 x, s32 top, s32 speed = 0) {
    vec(f + kPos, x, 0, kZ);
    vec(f + kStart, x, 0, kZ);
    vec(f + kHome, x, 0, kZ);
    vec(f + kTop, x, -top, kZ);
    vec(f + kVelocity, speed, 0, 0);
  }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    return qel_testkit::call_entry(module, imports, kArgs, entry, args);
  }
  s32 flat(u32 a, u32 b) { return static_cast<s32>(call(kFlatDistance, {a, b})); }
};

TEST_F(Separation, OverlappingFightersShareTheDepthBySpeed) {
  struct Case {
    s32 apart, speed1, speed2;
  };
  for (const Case c : {Case{100, 0, 0}, Case{100, 5, 0}, Case{100, 0, 7}, Case{120, 0, 0},
                       Case{60, 3, 1}, Case{119, 0, 0}, Case{20, 30, 10}}) {
    SCOPED_TRACE(testing::Message() << c.apart << " " << c.speed1 << " " << c.speed2);
    stand(kF1, kX, 100, c.speed1);
    stand(kF2, kX + c.apart, 90, c.speed2);
    // The host's steps over the arena's own measures: the anchors are the feet, F1 faces +x.
    const s32 dist = flat(kF1 + kHome, kF2 + kHome);
    const s32 s1 = flat(kF1 + kVelocity, kZero), s2 = flat(kF2 + kVelocity, kZero);
    s32 moved1 = 0, moved2 = 0;
    if (dist < 120) {
      const s32 depth = (120 - dist) << 8;
      const s32 q1 = s1 + s2 == 0 ? depth / 2 : s2 * depth / (s1 + s2);
      const s32 q2 = s1 + s2 == 0 ? depth / 2 : s1 * depth / (s1 + s2);
      moved1 = (q1 * -4096) >> 20;  // heading -1024: sine -1, cosine 0
      moved2 = -((q2 * -4096) >> 20);
    }
    call(kPushApart);
    EXPECT_EQ(vec(kF1 + kPos), (std::array<s32, 3>{kX + moved1, 0, kZ}));
    EXPECT_EQ(vec(kF2 + kPos), (std::array<s32, 3>{kX + c.apart + moved2, 0, kZ}));
    if (c.apart == 120) {
      EXPECT_EQ(moved1 | moved2, 0);
    }
    if (c.speed1 == 0 && c.speed2 != 0) {
      EXPECT_EQ(moved2, 0);
    }
    if (c.speed2 == 0 && c.speed1 != 0) {
      EXPECT_EQ(moved1, 0);
    }
    if (c.speed1 + c.speed2 == 0 && c.apart < 120) {
      EXPECT_LT(moved1, 0);
    }
  }
}

TEST_F(Separation, FightersThatCrossedArePushedBackByTheDepthPlusTheirDistance) {
  stand(kF1, kX, 100, 150);
  stand(kF2, kX + 100, 90);
  vec(kF1 + kPos, kX + 150, 0, kZ);  // this frame's motion took F1 past F2
  vec(kZero + 16, kX + 150, 0, kZ);
  const s32 dist = flat(kZero + 16, kF2 + kHome);
  ASSERT_LT(dist, 120);
  const s32 depth = (120 + dist) << 8;  // crossed: the distance adds
  const s32 s1 = flat(kF1 + kVelocity, kZero);
  const s32 q2 = s1 * depth / s1;
  call(kPushApart);
  EXPECT_EQ(sword(kF1 + kPos), kX + 150);  // F2 stood still: it takes all of it
  EXPECT_EQ(sword(kF2 + kPos), kX + 100 - ((q2 * -4096) >> 20));
}

TEST_F(Separation, FightersOfEqualSpansOrFarApartAreLeftAlone) {
  stand(kF1, kX, 100);
  stand(kF2, kX + 50, 100);  // tops and feet at the same heights
  call(kPushApart);
  EXPECT_EQ(sword(kF1 + kPos), kX);
  EXPECT_EQ(sword(kF2 + kPos), kX + 50);
  stand(kF2, kX + 50, 90);
  set(g::arena_bout_pair_flat_distance, 769);
  call(kPushApart);
  EXPECT_EQ(sword(kF1 + kPos), kX);
  EXPECT_EQ(sword(kF2 + kPos), kX + 50);
  set(g::arena_bout_pair_flat_distance, 768);
  call(kPushApart);
  EXPECT_NE(sword(kF1 + kPos), kX);
}

TEST_F(Separation, TheAnchorAcrossTheLineOrElseTheNearerIsTaken) {
  // The line runs along z through the origin; the fighter starts on the negative-x side.
  vec(kM, 0, 0, 0);
  vec(kP, 0, 0, 100);
  enum Pick { kFoot, kTopAnchor };
  struct Case {
    s32 home_x, top_x;
    Pick pick;
  };
  for (const Case c :
       {Case{30, -10, kFoot},                        // the foot across only
        Case{-10, 30, kTopAnchor},                   // the top across only
        Case{30, 40, kTopAnchor},                    // both across: the farther
        Case{40, 30, kFoot}, Case{30, 30, kFoot},    // equally far: the foot
        Case{-30, -20, kTopAnchor},                  // neither: the nearer
        Case{-20, -30, kFoot}, Case{0, -30, kFoot},  // on the line: never across, and nearer
        Case{-30, 0, kTopAnchor}}) {
    SCOPED_TRACE(testing::Message() << c.home_x << " " << c.top_x);
    vec(kF1 + kStart, -50, 0, 10);
    vec(kF1 + kHome, c.home_x, 0, 10);
    vec(kF1 + kTop, c.top_x, -100, 10);
    call(kPickAnchor, {kM, kP, kF1, kOut});
    EXPECT_EQ(word(kOut), kF1 + (c.pick == kFoot ? kHome : kTop));
  }
}

}  // namespace
}  // namespace arena_separation_test
}  // namespace arena_motion_test
