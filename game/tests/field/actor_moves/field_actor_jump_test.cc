// The jump arc and the fall, run by the script interpreter frame by frame: the three ways the
// setup form finds its flight frames, the vertical speed and horizontal step it plans, the flight
// form's heights under gravity and its heading, the landing on the target (on a layer's floor in
// layer mode), the refind form, and the fall releasing a held actor.
#include "field_actor_moves_fixture.h"

namespace field_actor_commands_test {
namespace field_actor_jump_test {
namespace {

constexpr u32 kPlaced = 0x10000;
constexpr u32 kLayerPlaced = 0x200000;
constexpr u32 kHeadingLocked = 0x8000;
constexpr u32 kHeightHeld = 0x40000;
constexpr u32 kSettling = 0x400000;
constexpr u16 kSetupLength = 11;
constexpr u16 kAfterArc = 13;

// The setup form: mode byte, X, Z, Y (or layer), parameter, all immediate.
std::vector<O> setup(u32 mode, s32 x, s32 z, s32 y, s32 parameter) {
  return {O::byte(static_cast<s32>(mode)),
          O::half(x),
          O::half(z),
          O::half(y),
          O::half(parameter),
          O::byte(0xF0)};
}

class Jump : public MoveTest {
 protected:
  // The arc's setup and flight forms, then a yield.
  void load_arc(u32 mode, s32 x, s32 z, s32 y, s32 parameter) {
    auto a = ScriptAssembler(overlay());
    a.op("field_event_arc", setup(mode, x, z, y, parameter));
    a.op("field_event_arc", {O::byte(3)});
    a.op("field_event_yield");
    load(a);
    make_current(runner, 0);
  }
  // Two flat layers of 2 x 2 cells of 64 units: layer 0 at height -10, layer 1 at -30.
  void two_layers(u32 count) {
    WalkMesh mesh(count);
    for (u32 l = 0; l < count; ++l) mesh.grid(l, 0, 0, 64, 2, 2, static_cast<s16>(-10 - 20 * l));
    place(mesh);
  }
};

TEST_F(Jump, ModeZeroFourFramesToFiftyUnitsAlongX) {
  load_arc(0, 50, 0, 0, 4);
  const Outcome planned = frame();
  EXPECT_EQ(planned.pc, kSetupLength);
  EXPECT_TRUE(planned.yielded);
  ActorRecord a = actor(0);
  EXPECT_EQ(a.arc_frames, 4);
  EXPECT_EQ(a.walk_frames, 0);
  EXPECT_EQ((std::array{a.target[0], a.target[1], a.target[2]}), (std::array{10 << 16, 0, 0}));
  EXPECT_EQ(sprite(0).speed_y, -2 << 16);
  EXPECT_NE(a.flags & kPlaced, 0u);
  const s32 heights[4] = {-131072, -196608, -196608, -131072};
  for (s32 k = 0; k < 4; ++k) {
    const Outcome o = frame();
    EXPECT_EQ(o.pc, kSetupLength) << k;
    EXPECT_TRUE(o.yielded) << k;
    EXPECT_EQ(position(), (std::array{(10 * (k + 1)) << 16, heights[k], 0})) << k;
    EXPECT_EQ(actor(0).walk_frames, k + 1) << k;
    EXPECT_EQ(actor(0).heading, facing_only(0)) << k;
    const DescriptorRecord d = descriptor(0);
    EXPECT_EQ(d.matrix.t[1], heights[k] >> 16) << k;
    EXPECT_EQ(sprite(0).y, heights[k]) << k;
  }
  edit_actor(0, [](ActorRecord& r) { r.layer_flags |= kLayerPlaced; });
  const Outcome landed = frame();
  EXPECT_EQ(landed.pc, kAfterArc);
  EXPECT_TRUE(landed.yielded);
  EXPECT_EQ(position(), (std::array{50 << 16, 0, 0}));
  a = actor(0);
  EXPECT_EQ(a.flags & kPlaced, 0u);
  EXPECT_EQ(a.layer_flags & kLayerPlaced, 0u);
  EXPECT_EQ(a.walk_frames, 5);
  EXPECT_EQ(sprite(0).speed_y, 0);
  EXPECT_EQ(descriptor(0).matrix.t[0], 50);
  EXPECT_EQ(sprite(0).x, 50 << 16);
  EXPECT_EQ(frame().pc, kAfterArc + 1) << "the yield after the arc";
}

TEST_F(Jump, TheSetupFindsItsFramesFromTheParameter) {
  struct Case {
    const char* what;
    u32 mode;
    s32 x, z, y, parameter;
    s16 frames;
    s32 speed_y;   // -(n * gravity) / 2 + the height over n
    s32 target_x;  // the x over n + 1
  };
  // The kit's table root makes the planar length of (50, 4) 50.
  const std::vector<Case> cases = {
      {"frames given", 0, 50, 0, 0, 4, 4, -131072, 655360},
      {"frames 0 taken as 1", 0, 50, 0, 0, 0, 1, -32768, 1638400},
      {"speed 5 over 50", 1, 50, 4, 0, 5, 10, -327680, 297890},
      {"height -16 with 7 below", 2, 0, 0, 7, -16, 3, -98304 + 152917, 0},
      // Speed 0 gives the console's quotient -1; n + 1 is then 0 and so the step -1.
      {"speed 0", 1, 50, 4, 0, 0, -1, 32768, -1},
      {"negative frames given", 0, 50, 0, 0, -3, -3, 98304, -1638400},
  };
  for (const Case& c : cases) {
    stand(0, 0, 0, 0);
    load_arc(c.mode, c.x, c.z, c.y, c.parameter);
    frame();
    EXPECT_EQ(actor(0).arc_frames, c.frames) << c.what;
    EXPECT_EQ(sprite(0).speed_y, c.speed_y) << c.what;
    EXPECT_EQ(actor(0).target[0], c.target_x) << c.what;
  }
}

TEST_F(Jump, ANegativeFrameCountLandsOnTheFirstFlightRun) {
  load_arc(0, 50, 0, 9, -3);
  frame();
  const Outcome o = frame();
  EXPECT_EQ(o.pc, kAfterArc);
  EXPECT_EQ(position(), (std::array{50 << 16, 9 << 16, 0}));
}

TEST_F(Jump, AVerticalArcOrALockedHeadingKeepsTheHeading) {
  struct Case {
    const char* what;
    s32 x;
    u32 flags;
  };
  for (const Case& c : {Case{"vertical", 20, 0}, Case{"locked", 80, kHeadingLocked}}) {
    stand(0, 20, 0, 0);
    edit_actor(0, [&](ActorRecord& a) {
      a.heading = a.heading_goal = 300;
      a.flags = c.flags;
    });
    load_arc(0, c.x, 0, -40, 3);
    for (u32 f = 0; f < 5; ++f) frame();
    EXPECT_EQ(pc(runner), kAfterArc) << c.what;
    EXPECT_EQ(actor(0).heading, 300) << c.what;
    EXPECT_EQ(actor(0).heading_goal, 300) << c.what;
    EXPECT_EQ(position(), (std::array{c.x << 16, -40 << 16, 0})) << c.what;
  }
}

TEST_F(Jump, LayerModeAimsAtTheLayersFloorAndLandsOnItsTriangle) {
  two_layers(2);
  stand(0, 10, 0, 10);
  edit_actor(0, [](ActorRecord& a) { a.triangle[0] = a.triangle[1] = 77; });
  load_arc(0x80, 96, 100, 1, 2);
  frame();
  EXPECT_EQ(actor(0).layer, 1);
  EXPECT_EQ(sprite(0).speed_y, -0x10000 + (-30 << 16) / 2);
  EXPECT_EQ(actor(0).triangle[1], 77) << "the setup keeps no triangle";
  for (u32 f = 0; f < 3; ++f) frame();
  EXPECT_EQ(pc(runner), kAfterArc);
  EXPECT_EQ(position(), (std::array{96 << 16, -30 << 16, 100 << 16}));
  const ActorRecord a = actor(0);
  EXPECT_EQ(a.triangle[0], 77);
  EXPECT_NE(a.triangle[1], 77);
  EXPECT_GE(a.triangle[1], 0);
  // The triangle is the one the walk mesh finds under the target on layer 1.
  stand(0, 96, 0, 100);
  auto r = ScriptAssembler(overlay());
  r.op("field_event_arc", {O::byte(15)});
  load(r);
  edit_actor(0, [](ActorRecord& b) { b.triangle[1] = 77; });
  two_layers(3);
  again();
  EXPECT_EQ(actor(0).triangle[1], a.triangle[1]);
}

TEST_F(Jump, ALayerOutsideTheFourSlotsHasNoFloorAndNoTriangleEntry) {
  two_layers(2);
  stand(0, 10, 0, 10);
  const ActorRecord before = actor(0);
  load_arc(0x80, 96, 100, 4, 1);
  frame();
  frame();
  frame();
  const ActorRecord a = actor(0);
  EXPECT_EQ(pc(runner), kAfterArc);
  EXPECT_EQ(a.position[1], 0);
  EXPECT_EQ(a.layer, 4);
  EXPECT_EQ(
      (std::array{a.triangle[0], a.triangle[1], a.triangle[2], a.triangle[3]}),
      (std::array{before.triangle[0], before.triangle[1], before.triangle[2], before.triangle[3]}));
}

TEST_F(Jump, TheRefindFormSearchesEveryLayerButTheLast) {
  struct Case {
    u32 layers;
    std::array<bool, 4> changed;
  };
  for (const Case& c :
       {Case{1, {false, false, false, false}}, Case{3, {true, true, false, false}}}) {
    two_layers(c.layers);
    stand(0, 96, 0, 100);
    edit_actor(0, [](ActorRecord& a) {
      for (s16& t : a.triangle) t = 77;
      a.flags = kPlaced;
      a.layer_flags = kLayerPlaced;
    });
    const Outcome o = command("field_event_arc", {O::byte(15)});
    EXPECT_EQ(o.pc, after("field_event_arc", 2)) << c.layers;
    EXPECT_TRUE(o.yielded) << c.layers;
    const ActorRecord a = actor(0);
    for (u32 l = 0; l < 4; ++l)
      EXPECT_EQ(a.triangle[l] != 77, c.changed[l]) << c.layers << " " << l;
    EXPECT_EQ(a.flags, 0u) << c.layers;
    EXPECT_EQ(a.layer_flags, 0u) << c.layers;
    EXPECT_EQ(a.position[1], 0) << c.layers;
  }
}

TEST_F(Jump, StartFallReleasesAHeldActor) {
  edit_actor(0, [](ActorRecord& a) {
    a.position[1] = (23 << 16) + 0x8000;
    a.held_height = 5;
    a.flags = kHeightHeld | 0x3;
  });
  const Outcome o = command("field_event_start_fall");
  EXPECT_EQ(o.pc, after("field_event_start_fall", 1));
  EXPECT_FALSE(o.yielded);
  const ActorRecord a = actor(0);
  EXPECT_EQ(a.ground_y, 23);
  EXPECT_EQ(a.held_height, 0);
  EXPECT_EQ(a.flags, kSettling | 0x3);
  EXPECT_EQ(a.position[1], (23 << 16) + 0x8000);
}

}  // namespace
}  // namespace field_actor_jump_test
}  // namespace field_actor_commands_test
