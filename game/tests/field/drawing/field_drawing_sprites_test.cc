// The actor sprite stage: its order with the task lists and the host's pass word, and the actors'
// sprites (the off-screen bit and the screen's limits, hidden descriptors, depth and colour rules,
// the draw styles) and gear models (placement, the debug switch, the table bounds).
#include "field_drawing_fixture.h"
#include "models/global_addresses.h"

namespace field_drawing_test {
namespace {

constexpr u32 kOffScreenBit = 0x200;

class Sprites : public FieldDrawingTest {
 protected:
  void SetUp() override {
    FieldDrawingTest::SetUp();
    add_actor(0);
  }
  // The actor's reference point (its feet, the view level) at the screen point (x, y): the
  // plane is 256 away, so a view-space point (x', y', 256) lands on (160 + x', 112 + y').
  void put_on_screen(u32 i, s32 x, s32 y) {
    edit_descriptor(i, [&](auto& d) { d.matrix = translation(x - 160, y - 112, kPlane); });
  }
  // A view depth giving the reference point the ordering depth `otz` (plane 1, no shift).
  void put_at_depth(u32 i, s32 otz) {
    call(kSetGeometry, {1});
    set(kDepthShift, 0);
    edit_descriptor(i, [&](auto& d) { d.matrix = translation(0, 0, 4 * otz + 3); });
  }
  std::vector<Call> drawing() const {
    return calls(
        {kCallSpriteDraw, kCallSpriteDrawCutAbove, kCallSpriteDrawCutBelow, kCallSetPartColor});
  }
  Call logged(u32 tag, std::initializer_list<u32> args) const { return kLog.logged(tag, args); }
  u32 gear_model(u32 k) const { return kGearModels + 128 * k; }
  u32 gear_node(u32 k) const { return kGearNodes + 128 * k; }
  void add_gear_actor(u32 i) {
    add_actor(i);
    edit_actor(i, [](auto& a) { a.layer_flags = 0x2000; });
    for (u32 k = 0; k < 10; ++k) {
      set(kGearModelActors + 4 * k, gear_model(k));
      set(gear_model(k) + 4, gear_node(k));
      set(kWorkLayerScales + 4 * (k % 4), 4096 * ((k % 4) + 1));
    }
  }
};

TEST_F(Sprites, TheStageRunsTheTaskListsBeforeTheActorsWithThePassWordRaised) {
  set(kDrawBufferIndex, 1);
  put_on_screen(0, 160, 112);
  call(kSpriteStages);
  const auto order = calls({kCallQueueStartFill, kCallSetOt, kCallSetViewMatrix,
                            kCallBuildPendingFrames, kCallDrawList, kCallMainList, kCallSpriteDraw,
                            kCallActorView, kCallWideRedraw, kCallVmTick});
  std::vector<u32> tags;
  for (const Call& c : order) tags.push_back(c.tag);
  EXPECT_EQ(tags,
            (std::vector<u32>{kCallQueueStartFill, kCallSetOt, kCallSetViewMatrix,
                              kCallBuildPendingFrames, kCallDrawList, kCallMainList,
                              kCallSpriteDraw, kCallActorView, kCallWideRedraw, kCallVmTick}));
  EXPECT_EQ(order[0].args[0], 1u);
  EXPECT_EQ(order[1].args[0], scene_entry(0));
  EXPECT_EQ(order[2].args[0], kViewScaledWorld);
  for (const u32 k : {3u, 4u, 5u}) EXPECT_EQ(order[k].args[0], 0u) << k;
  for (const u32 k : {7u, 8u}) EXPECT_EQ(order[k].args[0], 1u) << k;
  EXPECT_EQ(word(kActorSpritePass), 0u);
}

// The point is on screen for -39 <= x <= 359 and -9 <= y <= 313.
TEST_F(Sprites, TheOffScreenBitFollowsTheScreensLimits) {
  struct Case {
    s32 x, y;
    bool off;
  };
  for (const Case c : {Case{359, 313, false}, Case{-39, -9, false}, Case{360, 100, true},
                       Case{100, 314, true}, Case{100, -10, true}, Case{-40, 100, true}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    clear_calls();
    edit_actor(0, [&](auto& a) { a.layer_flags = c.off ? 0 : kOffScreenBit; });
    put_on_screen(0, c.x, c.y);
    call(kActorSprites);
    EXPECT_EQ((actor(0).layer_flags & kOffScreenBit) != 0, c.off);
    EXPECT_EQ(calls({kCallSpriteDraw}).size(), 1u);  // off screen is still drawn
  }
}

TEST_F(Sprites, AHiddenDescriptorGetsItsTransformAndBitButNoSprite) {
  put_on_screen(0, 400, 100);
  edit_descriptor(0, [](auto& d) {
    d.flags = 0x60;
    d.transform = translation(1, 2, 3);
  });
  call(kActorSprites);
  EXPECT_EQ(descriptor(0).transform.t[0], 400 - 160);
  EXPECT_NE(actor(0).layer_flags & kOffScreenBit, 0u);
  EXPECT_TRUE(drawing().empty());
  // Without bit 6 the actor takes no part at all.
  edit_descriptor(0, [](auto& d) { d.flags = 0x20; });
  edit_actor(0, [](auto& a) { a.layer_flags = 0; });
  call(kActorSprites);
  EXPECT_EQ(actor(0).layer_flags, 0u);
}

TEST_F(Sprites, TheOrderingDepthLosesTwoAboveOne) {
  for (const auto& [otz, z] :
       {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 0}, std::pair{5, 3}}) {
    SCOPED_TRACE(otz);
    clear_calls();
    put_at_depth(0, otz);
    call(kActorSprites);
    const auto d = calls({kCallSpriteDraw});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].args[1], scene_entry(u(z)));
  }
}

TEST_F(Sprites, DrawStylesBySplitFlagsAndTheDoubleDraw) {
  constexpr s16 kRow = 40;
  put_at_depth(0, 10);  // z 8
  const u32 s = sprite_at(0);
  struct Case {
    u32 split_flags;
    u16 animation;
    std::vector<Call> expected;
  };
  const Call colour0 = logged(kCallSetPartColor, {s, 1, 2, 3});
  const Call colour1 = logged(kCallSetPartColor, {s, 4, 5, 6});
  // The lower part's depth is that of the cut row: (0, 80, 0) below the feet, no deeper here.
  const std::vector<Case> cases = {
      {0, 0, {colour0, logged(kCallSpriteDraw, {s, scene_entry(8), 0})}},
      {0x20, 0, {colour0, logged(kCallSpriteDrawCutBelow, {s, scene_entry(8), u(kRow), 0})}},
      {0x40, 0, {colour1, logged(kCallSpriteDrawCutAbove, {s, scene_entry(8), u(kRow), 0})}},
      {0x60,
       0,
       {colour0, logged(kCallSpriteDrawCutBelow, {s, scene_entry(8), u(kRow), 0}), colour1,
        logged(kCallSpriteDrawCutAbove, {s, scene_entry(8), u(kRow), 0})}},
      {0x60,
       0xFFDE,
       {colour0, logged(kCallSpriteDraw, {s, scene_entry(8), 0xEF}), colour1,
        logged(kCallSpriteDraw, {s, scene_entry(10), 0xF7})}},
      {0,
       0xFFDF,
       {colour0, logged(kCallSpriteDraw, {s, scene_entry(8), 0xEF}), colour1,
        logged(kCallSpriteDraw, {s, scene_entry(10), 0xF7})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.split_flags * 0x10000 + c.animation);
    clear_calls();
    edit_actor(0, [&](auto& a) {
      a.split_flags = c.split_flags;
      a.current_animation = static_cast<s16>(c.animation);
      a.split_row = kRow;
      a.color0[0] = 1, a.color0[1] = 2, a.color0[2] = 3;
      a.color1[0] = 4, a.color1[1] = 5, a.color1[2] = 6;
    });
    call(kActorSprites);
    EXPECT_EQ(drawing(), c.expected);
    // Bit 25 of the layer flags draws nothing in either style.
    clear_calls();
    edit_actor(0, [](auto& a) { a.layer_flags |= 0x2000000; });
    call(kActorSprites);
    EXPECT_TRUE(drawing().empty());
    edit_actor(0, [](auto& a) { a.layer_flags &= ~0x2000000u; });
  }
}

// With the fog gate on the sprite takes the depth-cued model colour, which the fog-gated colour
// routine leaves; with depth cueing off as well, the sprite keeps its colour.
TEST_F(Sprites, FogColouringAndDepthCueOff) {
  put_on_screen(0, 160, 112);
  set_half(kWorkSpriteGate, 1);
  set(game_globals::model_color, 0x00402010);  // the model colour
  call(kActorSprites);
  const auto coloured = calls({kCallSetPartColor});
  ASSERT_EQ(coloured.size(), 1u);
  EXPECT_EQ(coloured[0].args[1], 0x10u);  // IR0 0 at this depth: no cue toward the far colour
  EXPECT_EQ(coloured[0].args[2], 0x20u);
  EXPECT_EQ(coloured[0].args[3], 0x40u);
  clear_calls();
  set_byte(kWorkDepthCueOff, 1);
  call(kActorSprites);
  EXPECT_TRUE(calls({kCallSetPartColor}).empty());
  EXPECT_EQ(calls({kCallSpriteDraw}).size(), 1u);
}

// The renderer's matrix is the orbit's rotation at three quarters of the actor's scale, fifteen
// sixteenths for character 7 while the party is in its gears.
TEST_F(Sprites, TheBillboardTakesTheOrbitAtThreeQuartersScale) {
  put_on_screen(0, 160, 112);
  edit_view([](auto& v) {
    v.orbit = Matrix{};
    v.orbit.m[0][0] = 0, v.orbit.m[0][1] = -4096, v.orbit.m[1][0] = 4096, v.orbit.m[1][1] = 0;
    v.orbit.t[0] = 77;
  });
  for (const auto& [character, gears, scale] :
       {std::tuple{7, 0, 3072}, std::tuple{7, 1, 3840}, std::tuple{6, 1, 3072}}) {
    SCOPED_TRACE(character * 10 + gears);
    edit_actor(0, [&](auto& a) { a.party_character = static_cast<s16>(character); });
    set(kWorkPartyInGears, u(gears));
    call(kActorSprites);
    const auto m = get<Matrix>(renderer_at(0) + 12);
    EXPECT_EQ(m.m[0][1], -scale);
    EXPECT_EQ(m.m[1][0], scale);
    EXPECT_EQ(m.m[2][2], scale);
    EXPECT_EQ(m.t[0], 0);
  }
}

TEST_F(Sprites, DirectedFloorsMoveTheDepthReferenceByTheCameraOctant) {
  // The floor's direction in bits 11-13; against the octant 1 to 3 the point rises 128, 5 to 7
  // it sinks 128; 0 and 4 leave it.
  call(kSetGeometry, {1});
  set(kDepthShift, 0);
  set(kOctant, 4);
  for (const auto& [dir, z] :
       {std::pair{4u, 1000}, std::pair{0u, 1000}, std::pair{2u, 1000}, std::pair{6u, 1000}}) {
    SCOPED_TRACE(dir);
    clear_calls();
    // Tilted a quarter turn about x, so that a height offset changes the depth.
    edit_descriptor(0, [&](auto& d) {
      d.matrix = translation(0, 0, z);
      d.matrix.m[1][1] = 0, d.matrix.m[1][2] = -4096, d.matrix.m[2][1] = 4096, d.matrix.m[2][2] = 0;
    });
    edit_actor(0, [&](auto& a) { a.floor_attribute = 0x200000 | dir << 11; });
    call(kActorSprites);
    const auto d = calls({kCallSpriteDraw});
    ASSERT_EQ(d.size(), 1u);
    const s32 turn = (4 - static_cast<s32>(dir)) & 7;
    const s32 offset = turn == 0 || turn == 4 ? 0 : turn < 4 ? -128 : 128;
    EXPECT_EQ(d[0].args[1], scene_entry(u((z + offset) / 4 - 2)));
  }
}

TEST_F(Sprites, GearModelActorsPlaceTheirModels) {
  add_gear_actor(0);
  add_gear_actor(1);
  edit_actor(0, [](auto& a) {
    a.facing = 100;
    a.scale[0] = 2048;
    a.place(-5, 30, 70);
    a.layer_flags |= 0x200;
  });
  edit_actor(1, [](auto& a) { a.layer_flags |= 0x20000; });  // the model leads
  set_half(gear_node(1) + 86, 3072 + 500);
  edit_descriptor(1, [](auto& d) { d.flags = 0x60; });
  set_half(gear_model(0) + 74, 0xFFFF);
  call(kActorSprites);
  EXPECT_EQ(half(gear_node(0) + 86), 3172);
  EXPECT_EQ(shalf(gear_model(0) + 28), 2048);  // layer scale 1.0
  EXPECT_EQ(shalf(gear_model(0) + 96), 30);
  EXPECT_EQ(sword(gear_node(0) + 92), -5);
  EXPECT_EQ(sword(gear_node(0) + 100), 70);
  EXPECT_EQ(byte(gear_model(0) + 52), 1);
  EXPECT_EQ(half(gear_model(0) + 74), 0xFFFE);  // shown: bit 0 cleared, the rest kept
  EXPECT_EQ(actor(0).layer_flags & 0x200, 0u);
  EXPECT_EQ(actor(1).facing, 500);
  EXPECT_EQ(shalf(gear_model(1) + 28), 8192);  // layer scale 2.0
  EXPECT_EQ(byte(gear_model(1) + 52), 0);      // hidden descriptor: invisible, still placed
  EXPECT_TRUE(drawing().empty());
}

TEST_F(Sprites, AGearModelHidesOnFlagsFloorOrLayerBits) {
  struct Case {
    u32 flags, floor, layer;
    bool hidden;
  };
  for (const Case c : {Case{0x10000, 0, 0, true}, Case{0, 0x2, 0, true}, Case{0, 0x200000, 0, true},
                       Case{0, 0, 0x800, true}, Case{0xB0, 0x1, 0x400, false}}) {
    add_gear_actor(0);
    edit_actor(0, [&](auto& a) {
      a.flags = c.flags;
      a.floor_attribute = c.floor;
      a.layer_flags |= c.layer;
    });
    set_half(gear_model(0) + 74, 0x10);
    call(kActorSprites);
    EXPECT_EQ(half(gear_model(0) + 74), c.hidden ? 0x11 : 0x10);
  }
}

// The debug switch skips gear-model actors without counting them; past the four layer scales
// (the console would run past them and the animator's ten) the actors are skipped.
TEST_F(Sprites, GearActorsSkippedByTheSwitchOrPastTheLayerScales) {
  for (u32 i = 0; i < 6; ++i) add_gear_actor(i);
  for (u32 k = 0; k < 10; ++k) set_half(gear_model(k) + 28, 0x7777);
  set(kHideLayer, 1);
  call(kActorSprites);
  for (u32 k = 0; k < 10; ++k) EXPECT_EQ(half(gear_model(k) + 28), 0x7777) << k;
  set(kHideLayer, 0);
  set(kWorkLayerScales + 16, 0x5555);  // the word past the table
  call(kActorSprites);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(shalf(gear_model(k) + 28), s16(4096 * (k + 1))) << k;
  for (u32 k = 4; k < 10; ++k) EXPECT_EQ(half(gear_model(k) + 28), 0x7777) << k;
  EXPECT_EQ(word(kWorkLayerScales + 16), 0x5555u);
}

TEST_F(Sprites, HiddenSpritesSwitchAndOverflowedProjectionsDrawNothing) {
  put_on_screen(0, 160, 112);
  set(kHideSprites, 1);
  call(kActorSprites);
  EXPECT_TRUE(drawing().empty());
  set(kHideSprites, 0);
  edit_descriptor(0, [](auto& d) { d.matrix = translation(0, 0, -50); });  // behind the eye
  call(kActorSprites);
  EXPECT_TRUE(drawing().empty());
}

}  // namespace
}  // namespace field_drawing_test
