// The sprite animation step and the floor-aligned shadows: which actors step, which cast a
// shadow, the shadow's plane and size, and its depth entry kept within the scene table.
#include "field_drawing_fixture.h"

namespace field_drawing_test {
namespace {

constexpr u32 kPolyTag = 0x09000000;

class Shadows : public FieldDrawingTest {
 protected:
  void add_shadowed_actor(u32 i, s32 z) {
    add_actor(i);
    edit_descriptor(i, [&](auto& d) { d.matrix = translation(0, 0, z); });
    edit_actor(i, [](auto& a) { a.floor_normal[1] = -4096; });
    const s16 corners[4][2] = {{24, 24}, {-24, 24}, {24, -24}, {-24, -24}};
    for (u32 c = 0; c < 4; ++c) {
      set_half(shadow_at(i) + 8 * c, static_cast<u16>(corners[c][0]));
      set_half(shadow_at(i) + 8 * c + 2, 0);
      set_half(shadow_at(i) + 8 * c + 4, static_cast<u16>(corners[c][1]));
    }
    for (u32 b = 0; b < 2; ++b) set(poly(i, b), kPolyTag | kEnd);
  }
  static u32 poly(u32 i, u32 b) { return shadow_at(i) + 32 + 40 * b; }
  void set_ground(u32 i, s16 ground) { set_half(sprite_at(i) + 132, static_cast<u16>(ground)); }
  // The entries the shadow of actor i (buffer b) is linked at.
  std::vector<u32> entries_of(u32 i, u32 b = 0) const {
    std::vector<u32> out;
    for (u32 k = 0; k < kSceneEntries; ++k) {
      if ((word(scene_entry(k)) & kEnd) == (poly(i, b) & kEnd)) out.push_back(k);
    }
    return out;
  }
  struct Point {
    s32 x, y;
  };
  std::vector<Point> corners_of(u32 i) const {
    std::vector<Point> out;
    for (u32 c = 0; c < 4; ++c) {
      out.push_back({shalf(poly(i, 0) + 8 + 8 * c), shalf(poly(i, 0) + 10 + 8 * c)});
    }
    return out;
  }
  void run() { call(kAnimationAndShadows); }
};

TEST_F(Shadows, TheSpriteStepTakesShownSpriteActorsAndOthersWithBit24) {
  struct Case {
    u16 descriptor_flags;
    u32 flags, layer_flags;
    bool steps;
  };
  const Case cases[] = {
      {0x40, 0xB0, 0x800, true},     {0x40, 0xB1, 0x800, false},  // removed
      {0x40, 0xB0, 0x200, false},                                 // bits 9-10 at 1
      {0x40, 0xB0, 0x600, true},                                  // bits 9-10 at 3
      {0x40, 0xB0, 0x1000, false},                                // bit 12
      {0x00, 0xB1, 0x1000000, true},  // kind 0 with bit 24, though removed
      {0x00, 0xB0, 0x800, false},    {0x60, 0xB0, 0x1000000, true},  // kind 3 with bit 24
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor_flags * 0x10000 + c.layer_flags);
    clear_calls();
    add_actor(0);
    edit_descriptor(0, [&](auto& d) { d.flags = c.descriptor_flags; });
    edit_actor(0, [&](auto& a) {
      a.flags = c.flags;
      a.layer_flags = c.layer_flags;
    });
    run();
    EXPECT_EQ(calls({kCallVmTick}).size(), c.steps ? 1u : 0u);
  }
}

TEST_F(Shadows, NoShadowOnItsFloorBitsItsFlagBitsOrOtherKinds) {
  struct Case {
    u16 descriptor_flags;
    u32 flags, floor;
    bool shadow;
  };
  const Case cases[] = {
      {0x40, 0xB0, 0x1, true},   {0x40, 0xB0, 0x200000, false}, {0x40, 0xB0, 0x2, false},
      {0x40, 0x10000, 0, false}, {0x40, 0x200, 0, false},       {0x40, 0x800, 0, false},
      {0x40, 0x2000, 0, false},  {0x40, 0x100000, 0, false},    {0x40, 0x400, 0, true},
      {0x60, 0xB0, 0, false},    {0x00, 0xB0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor_flags * 0x10000 + (c.flags | c.floor));
    add_shadowed_actor(0, 512);
    for (u32 k = 0; k < kSceneEntries; ++k) set(scene_entry(k), kEnd);
    edit_descriptor(0, [&](auto& d) { d.flags = c.descriptor_flags; });
    edit_actor(0, [&](auto& a) {
      a.flags = c.flags;
      a.floor_attribute = c.floor;
    });
    run();
    EXPECT_EQ(entries_of(0).size(), c.shadow ? 1u : 0u);
  }
}

// On a flat floor (the normal straight up or down) the quad lies in the horizontal plane at the
// sprite's ground: at ground 0, level with the eye, every corner projects onto the horizon.
TEST_F(Shadows, AFlatFloorGivesAHorizontalShadowAtTheGround) {
  for (const s32 normal : {-4096, 4096}) {
    for (const s16 ground : {s16{0}, s16{64}}) {
      SCOPED_TRACE(normal * 100 + ground);
      add_shadowed_actor(0, 512);
      edit_actor(0, [&](auto& a) { a.floor_normal[1] = normal; });
      set_ground(0, ground);
      run();
      const auto corners = corners_of(0);
      // Corners at (+-18, ground, 512 +-18) in view space, three quarters of +-24.
      const s32 x[4] = {18, -18, 18, -18}, z[4] = {18, 18, -18, -18};
      for (u32 c = 0; c < 4; ++c) {
        const s32 depth = 512 - z[c];
        const s32 across = normal < 0 ? x[c] : -x[c];
        EXPECT_NEAR(corners[c].y, 112 + kPlane * ground / depth, 1) << c;
        EXPECT_NEAR(corners[c].x, 160 + kPlane * across / depth, 1) << c;
      }
    }
  }
}

TEST_F(Shadows, SmallShadowsAreAQuarterOfTheOthersWhileThePartyIsInItsGears) {
  // Corners 0 and 1 lie at x +-24 and z +24, scaled by 3/4 or 3/16, seen from 256 away.
  for (const auto& [gears, small, half] :
       {std::tuple{0, true, 18.0}, std::tuple{1, false, 18.0}, std::tuple{1, true, 4.5}}) {
    SCOPED_TRACE(gears * 10 + small);
    add_shadowed_actor(0, 256);
    edit_actor(0, [&](auto& a) { a.flags = small ? 0x400 : 0; });
    set(kWorkPartyInGears, u(gears));
    run();
    const auto corners = corners_of(0);
    EXPECT_NEAR(corners[0].x - corners[1].x, 2 * half * kPlane / (256 - half), 1.5);
  }
}

// The console would link a far shadow past the scene table's 4,097 entries; it goes to the last
// entry the frame's clearing resets (4096 is never cleared, and would chain frames together).
TEST_F(Shadows, TheDepthEntryIsKeptWithinTheSceneTable) {
  set(kDepthShift, 0);
  add_shadowed_actor(0, 30000);
  add_shadowed_actor(1, 400);
  set(kDrawBufferIndex, 1);
  run();
  EXPECT_EQ(entries_of(0, 1), (std::vector<u32>{4095}));
  EXPECT_EQ(word(scene_entry(4096)), kEnd);
  EXPECT_EQ(word(backdrop_entry(0)), kEnd);
  EXPECT_EQ(entries_of(1, 1), (std::vector<u32>{100}));
  // The quad keeps its length and links to what the entry held.
  EXPECT_EQ(word(poly(1, 1)), kPolyTag | kEnd);
  EXPECT_EQ(word(poly(0, 0)), kPolyTag | kEnd);  // the other buffer's quad is left alone
}

TEST_F(Shadows, TheSpritesSwitchHidesTheShadowsButNotTheStepAndThePassWordDrops) {
  add_shadowed_actor(0, 512);
  set(kHideSprites, 1);
  set(kActorSpritePass, 1);
  run();
  EXPECT_TRUE(entries_of(0).empty());
  EXPECT_EQ(calls({kCallVmTick}).size(), 1u);
  EXPECT_EQ(word(kActorSpritePass), 0u);
}

// A sloped floor tilts the quad: the corners on one side of it project below the horizon and
// those on the other above.
TEST_F(Shadows, ASlopedFloorTiltsTheShadow) {
  add_shadowed_actor(0, 512);
  edit_actor(0, [](auto& a) {
    a.floor_normal[0] = 1024;
    a.floor_normal[1] = -3967;  // about 14 degrees from vertical
  });
  run();
  const auto corners = corners_of(0);
  EXPECT_NE(corners[0].y, corners[1].y);
  EXPECT_EQ(corners[0].y<112, corners[1].y> 112);
}

}  // namespace
}  // namespace field_drawing_test
