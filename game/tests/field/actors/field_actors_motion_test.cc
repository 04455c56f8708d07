// The per-frame motion of one actor: exclusions and rest, one-, two- and three-layer fields,
// the layer choice with landing up and down and the step-up floor, the floor's refusals, slabs
// and low ceilings, the vertical step and the platform.
#include "field_actors_fixture.h"

namespace field_actors_test {
namespace field_actors_motion_test {
namespace {

// Heights grow downward, so the largest s32 is a ground below every floor and never lifts an
// actor.
constexpr s32 kNoGround = 0x7FFFFFFF;
// One unit a frame in 16.16, added to the sprite's vertical speed while the actor is in the air.
constexpr s32 kGravity = 0x10000;

class Motion : public FieldActorsTest {
 protected:
  // The index and the record address are both derived from i, so they can't disagree.
  void update(u32 i, s32 ground = kNoGround, u32 platform = 0) {
    call(kUpdatePosition, {i, u(ground), actor_at(i), platform});
  }
  // Actor i at whole (x, y, z) on layer `layer`, its triangle on every layer found under it,
  // stepping by `step` whole units (x, z) this frame; its sprite at ground `ground`.
  void ready(u32 i, s32 x, s32 y, s32 z, s32 ground, Vec step = {}, s16 layer = 0) {
    // Starts from the actor's present record and changes only place, ground, layer, triangles and
    // the planar step. Flags, layer flags, height and fall speed carry over from an earlier use in
    // the same test, so a test that loops must set those it depends on.
    ActorRecord a = actor(i);
    a.place(x, y, z);
    a.ground_y = static_cast<s16>(ground);
    a.layer = layer;
    for (u32 l = 0; l < 4; ++l) {
      // A lookup that writes a zero normal counts as no floor, and the layer's triangle becomes
      // -1. Since find() first fills its outputs with a mark, a zero normal was really written by
      // the lookup. The mesh must therefore be placed before ready() is called.
      a.triangle[l] = static_cast<s16>(find(x, z, l).normal == Vec{} ? -1 : find(x, z, l).triangle);
    }
    a.last_step[0] = fixed(step.x);
    a.last_step[2] = fixed(step.z);
    set_actor(i, a);
    // The sprite is replaced by a fresh record, so a test sets its vertical speed after ready(),
    // not before.
    SpriteRecord s;  // at rest
    s.ground = static_cast<s16>(ground);
    s.gravity = kGravity;
    set_sprite(i, s);
    // Empties the log last, so that later checks see just the calls made by the updates under
    // test.
    clear_calls();
  }
  // The whole log a completed update should leave: one movement history call for the actor.
  // Comparing the full list also shows that no other double was called.
  std::vector<Call> history(u32 i) const { return {{kCallMovementHistory, i, 0, 0}}; }
  s32 whole_y(u32 i) { return actor(i).whole(1); }
};

// One layer: a flat 4 x 4 grid of 32-unit cells at height 100; cell (1, 1)'s triangles carry
// attribute 1 (bit 23), cell (2, 1)'s attribute 2 (class 5), cell (3, 1)'s attribute 3 (a
// ceiling 20 above the floor).
class OneLayer : public Motion {
 protected:
  void SetUp() override {
    Motion::SetUp();
    WalkMesh mesh;
    mesh.grid(0, 0, 0, 32, 4, 4, 100);
    const u8 upper = mesh.attribute(0x800000), classed = mesh.attribute(0x20);
    for (u32 c = 1; c <= 3; ++c) {
      // Row 1 begins at cell 4 and a cell has two triangles, so c = 1, 2, 3 give triangles 10 and
      // 11, 12 and 13, 14 and 15.
      for (u32 t : {2 * (4 + c), 2 * (4 + c) + 1}) {
        mesh.at(0, t).attribute = c == 1 ? upper : c == 2 ? classed : 0;
        // Clearance counts in fours and a negative one is a ceiling: -5 puts it 20 above the floor
        // at 100, at height 80.
        if (c == 3) mesh.at(0, t).clearance = -5;
      }
    }
    placed = place(mesh);
  }
  qel_testkit::field::PlacedMesh placed;
};

TEST_F(OneLayer, TheStepIsAppliedAndEverythingFollowsThePosition) {
  ready(0, 10, 100, 10, 100, {3, 0, 2});
  ActorRecord a = actor(0);
  // Values the update would not produce: the 7 must be overwritten, while the 5 on a layer this
  // field lacks must survive.
  a.floor_normal[0] = 7;
  a.triangle[1] = 5;
  set_actor(0, a);
  update(0);
  EXPECT_EQ(polls(), 7u);  // the four saved triangles and the three layer exclusions
  a = actor(0);
  EXPECT_EQ(a.position[0], fixed(13));
  EXPECT_EQ(a.position[2], fixed(12));
  EXPECT_EQ(a.position[1], fixed(100));
  EXPECT_EQ(a.triangle[0], 0);  // not looked up again here
  EXPECT_EQ(a.triangle[1], 5);
  // The expected normal is whatever the library makes of a zero vector, so the test does not
  // depend on how its tables treat that input.
  const Vec zero_normal = unit({0, 0, 0});
  EXPECT_EQ((Vec{a.floor_normal[0], a.floor_normal[1], a.floor_normal[2]}), zero_normal);
  const SpriteRecord s = sprite(0);
  // The sprite holds the position in 16.16, while the descriptor's matrix below holds whole units.
  EXPECT_EQ((Vec{s.x, s.y, s.z}), (Vec{fixed(13), fixed(100), fixed(12)}));
  EXPECT_EQ(s.ground, 100);
  const DescriptorRecord d = descriptor(0);
  EXPECT_EQ((Vec{d.matrix.t[0], d.matrix.t[1], d.matrix.t[2]}), (Vec{13, 100, 12}));
  EXPECT_EQ(calls(), history(0));
}

TEST_F(OneLayer, ExcludedActorsAreLeftAlone) {
  const std::pair<u32, u32> exclusions[] = {{0x1000000, 0}, {0x10000, 0}, {0, 0x200000}};
  for (const auto& [flags, layer_flags] : exclusions) {
    ready(3, 10, 100, 10, 100, {3, 0, 2});
    ActorRecord a = actor(3);
    a.flags |= flags;
    a.layer_flags |= layer_flags;
    set_actor(3, a);
    set(L::kWorkControlled, 3);
    // Preset to a restricted mask, so that 0xFFFF afterwards proves the update restored it before
    // it turned the actor away.
    set_half(L::kPadPort0AllowedMask, 0x0FFF);
    update(3);
    EXPECT_EQ(actor(3).position[0], fixed(10)) << flags << " " << layer_flags;
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(half(L::kPadPort0AllowedMask), 0xFFFFu);  // the player's mask is given back first
  }
}

// With a zero step nothing is logged, even for the controlled actor. The forced byte makes the
// update run, but just while the controlled index is this actor's.
TEST_F(OneLayer, AnActorAtRestIsSkippedUnlessThePlayersIsForced) {
  ready(2, 10, 100, 10, 100);
  update(2);
  EXPECT_TRUE(calls().empty());
  set(L::kWorkControlled, 2);
  update(2);
  EXPECT_TRUE(calls().empty());
  set_byte(L::kWorkForcedPosition, 1);
  update(2);
  EXPECT_EQ(calls(), history(2));
  set(L::kWorkControlled, 3);  // forcing is the player's only
  clear_calls();
  update(2);
  EXPECT_TRUE(calls().empty());
}

TEST_F(OneLayer, TheVerticalStepFallsAndLands) {
  struct Case {
    const char* what;
    s32 y;        // whole
    s32 speed_y;  // 16.16
    u32 attribute_word = 0;
    s32 y_after;  // 16.16
    s32 speed_after;
    bool in_air;
    s32 fall_speed;
  };
  // The speed is added before the floor test and gravity after it. From 80, a speed of 5 gives 85,
  // still above 100, and the speed grows to 6. From 98 it gives 103, past the floor, so the actor
  // is put at 100 with speed 0. From 101, rising by 1 reaches 100 and lands too, but keeps its
  // upward speed.
  const Case cases[] = {
      {"falling", 80, fixed(5), 0, fixed(85), fixed(6), true, fixed(6)},
      {"landing down", 98, fixed(5), 0, fixed(100), 0, false, 0},
      {"landing while rising", 101, fixed(-1), 0, fixed(100), fixed(-1), false, 0},
  };
  for (const auto& c : cases) {
    ready(0, 10, c.y, 10, 100, {1, 0, 0});
    SpriteRecord s = sprite(0);
    s.speed_y = c.speed_y;
    set_sprite(0, s);
    ActorRecord a = actor(0);
    // Both flags start set and the fall speed starts at an odd value, so a landing has to clear
    // all three to pass.
    a.flags |= 0x400000 | 0x1000;
    a.fall_speed = 0x777;
    set_actor(0, a);
    update(0);
    a = actor(0);
    EXPECT_EQ(a.position[1], c.y_after) << c.what;
    EXPECT_EQ(sprite(0).speed_y, c.speed_after) << c.what;
    EXPECT_EQ((a.flags & 0x1000) != 0, c.in_air) << c.what;
    EXPECT_EQ((a.flags & 0x400000) != 0, c.in_air) << c.what;
    EXPECT_EQ(a.fall_speed, c.fall_speed) << c.what;
    EXPECT_EQ(sprite(0).y, c.y_after) << c.what;
  }
}

TEST_F(OneLayer, LandingOnASlopeKeepsTheSlideSpeed) {
  // Placed over the mesh from SetUp, at the same address. Its single cell has the 0x20000
  // attribute on triangle 0, where the actor stands; on such floor a landing leaves the fall speed
  // alone instead of zeroing it.
  WalkMesh mesh;
  mesh.grid(0, 0, 0, 32, 1, 1, 100);
  mesh.at(0, 0).attribute = mesh.attribute(0x20000);
  place(mesh);
  ready(0, 10, 100, 10, 100, {1, 0, 0});
  ActorRecord a = actor(0);
  a.fall_speed = 0x30000;
  set_actor(0, a);
  update(0);
  EXPECT_EQ(actor(0).fall_speed, 0x30000);
}

TEST_F(OneLayer, TheSnapFlagPutsTheActorOnItsFloorFromAnyHeight) {
  ready(0, 10, 20, 10, 100, {1, 0, 0});
  ActorRecord a = actor(0);
  a.flags |= 0x4000000;
  set_actor(0, a);
  update(0);
  EXPECT_EQ(whole_y(0), 100);
  EXPECT_EQ(actor(0).flags & 0x4000000, 0u);
  // The update has cleared the snap flag and ready() keeps flags as they are, so this second run
  // has it off. The height stays 20 because the speed was still 0 when it was added.
  ready(0, 10, 20, 10, 100, {1, 0, 0});
  update(0);  // without it the actor is in the air, and gravity starts
  EXPECT_EQ(whole_y(0), 20);
  EXPECT_EQ(sprite(0).speed_y, kGravity);
}

TEST_F(OneLayer, AHeldHeightReplacesTheFall) {
  ready(0, 10, 20, 10, 100, {1, 0, 0});
  ActorRecord a = actor(0);
  // With the held flag set, the speed of 9 is dropped: the actor goes to 60 rather than 20 + 9 =
  // 29.
  a.flags |= 0x40000;
  a.held_height = 60;
  set_actor(0, a);
  SpriteRecord s = sprite(0);
  s.speed_y = fixed(9);
  set_sprite(0, s);
  update(0);
  EXPECT_EQ(whole_y(0), 60);
  EXPECT_EQ(sprite(0).speed_y, kGravity);  // held at 0, then a frame of gravity in the air
}

TEST_F(OneLayer, UpperOnlyFloorRefusesTheStepUnlessItsAttributesAreOff) {
  struct Case {
    u32 layer_flags;
    u8 party;
    bool refused;
  };
  // Layer flag 0x08 switches off the attributes of layer 0, which lets the step through to 43.
  // Flag 0x10 does the same for layer 1 and so changes nothing here.
  const Case cases[] = {{0, 0, true}, {0, 1, true}, {0x08, 0, false}, {0x10, 0, true}};
  for (const auto& c : cases) {
    ready(0, 40, 100, 40, 100, {3, 0, 0});  // triangle 10: cell (1, 1)
    ActorRecord a = actor(0);
    a.layer_flags = c.layer_flags;
    set_actor(0, a);
    set_byte(L::kWorkPartyProcessingMode, c.party);
    update(0);
    EXPECT_EQ(actor(0).whole(0), c.refused ? 40 : 43) << c.layer_flags << " " << int(c.party);
    // A refused step still ends with the history call.
    EXPECT_EQ(calls(), history(0));
  }
}

TEST_F(OneLayer, AFloorRefusalKeepsTheVerticalMotionAndHoldsThePlayersTopButtons) {
  // Ten above the floor and moving down by 2: the height becomes 92 although x and z are refused
  // and stay at 40.
  ready(0, 40, 90, 40, 100, {3, 0, 4});
  ActorRecord a = actor(0);
  a.fall_speed = 0x999;
  set_actor(0, a);
  SpriteRecord s = sprite(0);
  s.speed_y = fixed(2);
  set_sprite(0, s);
  set(L::kWorkControlled, 0);
  DescriptorRecord d = descriptor(0);
  // A marker: a refused step must leave the drawable's x as it was.
  d.matrix.t[0] = 555;
  set_descriptor(0, d);
  update(0);
  a = actor(0);
  EXPECT_EQ((Vec{a.whole(0), a.whole(1), a.whole(2)}), (Vec{40, 92, 40}));
  EXPECT_EQ(a.fall_speed, 0);
  EXPECT_EQ(sprite(0).speed_y, fixed(3));  // still above the floor: gravity
  EXPECT_EQ(half(L::kPadPort0AllowedMask), 0x0FFFu);
  d = descriptor(0);
  EXPECT_EQ(d.matrix.t[1], 92);
  EXPECT_EQ(d.matrix.t[0], 555);  // only the height is shown
  EXPECT_EQ(a.floor_attribute, 0x800000u);
  // On the floor the refusal lands the actor.
  ready(0, 40, 99, 40, 100, {3, 0, 4});
  s = sprite(0);
  s.speed_y = fixed(2);
  set_sprite(0, s);
  update(0);
  EXPECT_EQ(whole_y(0), 100);
  EXPECT_EQ(sprite(0).speed_y, 0);
}

// The refusal takes both the floor's class and the actor's 0x100 flag. The message appears only
// once the monitor counts as present.
TEST_F(OneLayer, ABlockingClassRefusesTheStepAndTellsTheMonitor) {
  ready(4, 72, 100, 40, 100, {1, 0, 0});  // triangle 12: cell (2, 1), class 5
  ActorRecord a = actor(4);
  a.flags |= 0x100;
  set_actor(4, a);
  update(4);
  EXPECT_EQ(actor(4).whole(0), 72);
  EXPECT_EQ(console(), "");
  set(L::kMonitorAbsent, 0);
  update(4);
  EXPECT_EQ(console(), "ERROR ID1 ACT=4\n");
  a.flags &= ~0x100u;
  // The local record dates from before both updates, so writing it back restores the start at 72
  // and the step of 1 along with the cleared flag.
  set_actor(4, a);
  update(4);
  EXPECT_EQ(actor(4).whole(0), 73);
}

TEST_F(OneLayer, ALowCeilingRefusesATallActor) {
  // Feet at 100: a height of 30 puts the head at 70, above the ceiling at 80, while 20 puts it
  // exactly at 80, which still fits.
  for (const auto& [height, refused] : {std::pair{30, true}, {20, false}}) {
    ready(0, 104, 100, 40, 100, {2, 0, 0});  // triangle 14: cell (3, 1), ceiling at 80
    ActorRecord a = actor(0);
    a.height = static_cast<s16>(height);
    set_actor(0, a);
    update(0);
    EXPECT_EQ(actor(0).whole(0), refused ? 104 : 106) << height;
    EXPECT_EQ(whole_y(0), 100);
  }
}

TEST_F(OneLayer, APlatformSetsTheGround) {
  struct Case {
    const char* what;
    u32 platform;
    s32 override_enabled;
    s16 old_ground;
    s32 y_after;
    s16 ground_after;
    u8 ridden_after;
  };
  // Platform 2 without the override puts the actor on the passed ground, 60, at once instead of
  // letting it fall from 10. The old ground then decides the ridden actor: 69 - 60 = 9 resets it
  // to 255, while 70 - 60 = 10 keeps it. With the override on, platform 1 takes the ground of 60
  // but leaves the height, and platform 2 keeps the old ground.
  const Case cases[] = {
      {"platform 2, old ground 9 below", 2, 0, 69, 60, 60, 255},
      {"platform 2, old ground 10 below", 2, 0, 70, 60, 60, 9},
      {"no platform", 0, 0, 105, 10, 105, 9},
      {"override with platform 1", 1, 1, 105, 10, 60, 9},
      {"override with platform 2", 2, 1, 105, 10, 105, 9},
  };
  for (const auto& c : cases) {
    ready(0, 10, 10, 10, c.old_ground, {1, 0, 0});
    ActorRecord a = actor(0);
    // A recognisable index, so that a reset to 255 shows.
    a.ridden_actor = 9;
    set_actor(0, a);
    set(L::kGroundOverrideEnabled, u(c.override_enabled));
    update(0, 60, c.platform);
    EXPECT_EQ(whole_y(0), c.y_after) << c.what;
    EXPECT_EQ(sprite(0).ground, c.ground_after) << c.what;
    EXPECT_EQ(actor(0).ridden_actor, c.ridden_after) << c.what;
  }
  set(L::kGroundOverrideEnabled, 0);
  ready(0, 10, 10, 10, 105, {1, 0, 0});
  update(0, 100, 2);
  EXPECT_EQ(whole_y(0), 100);
}

// Three layers over the same 4 x 4 grid of 32-unit cells: layer 0 the ground at 100, layer 1 a
// bridge at 50 over x < 64 with holes (bit 23) beyond, layer 2 never walked.
class ThreeLayers : public Motion {
 protected:
  void SetUp() override {
    Motion::SetUp();
    build(3);
  }
  // May be called again in a test to replace the mesh SetUp made, as long as that happens before
  // ready() looks up the triangles.
  void build(u32 layers, std::int8_t clearance = 0, u32 ground_attribute = 0) {
    WalkMesh mesh(layers);
    mesh.grid(0, 0, 0, 32, 4, 4, 100);
    const u8 g = mesh.attribute(ground_attribute);
    for (u32 t = 0; t < 32; ++t) mesh.at(0, t).attribute = g;
    mesh.grid(1, 0, 0, 32, 4, 4, 50);
    const u8 hole = mesh.attribute(0x800000);
    for (u32 t = 0; t < 32; ++t) {
      // Two triangles to a cell and four cells to a row: triangle 13 is in cell 6, column 2, so it
      // is a hole. Columns 2 and 3 cover x from 64 to 128.
      const u32 column = (t / 2) % 4;
      if (column >= 2) mesh.at(1, t).attribute = hole;
      mesh.at(1, t).clearance = clearance;
    }
    if (layers > 2) mesh.grid(2, 0, 0, 32, 4, 4, 10);
    place(mesh);
  }
};

TEST_F(ThreeLayers, JumpingOverTheBridgeLandsOnIt) {
  // The step of -8 ends at x = 62, over the solid part. The actor falls to 40 + 4 = 44, still
  // above 50, so the bridge can become its layer.
  ready(0, 70, 40, 20, 100, {-8, 0, 0});  // over a hole, above the bridge's height
  ActorRecord a = actor(0);
  a.flags |= 0x1000;
  set_actor(0, a);
  SpriteRecord s = sprite(0);
  s.speed_y = fixed(4);
  set_sprite(0, s);
  update(0);
  a = actor(0);
  EXPECT_EQ(a.layer, 1);
  EXPECT_EQ(a.whole(0), 62);
  EXPECT_EQ(sprite(0).ground, 50);
  EXPECT_EQ(a.triangle[1], find(62, 20, 1).triangle);
  EXPECT_EQ(whole_y(0), 44);  // still in the air
  a = actor(0);
  // The step stays in the record between frames, so without this the actor would walk on by 8 each
  // frame. The fall then goes 44 + 5 = 49, and the next 6 pass 50 and land it.
  a.last_step[0] = 0;  // then only the fall
  set_actor(0, a);
  for (int frame = 0; frame < 3; ++frame) update(0);
  EXPECT_EQ(whole_y(0), 50);
  EXPECT_EQ(actor(0).flags & 0x1000, 0u);
}

TEST_F(ThreeLayers, WalkingOffTheBridgeFallsToTheGround) {
  // The step ends at x = 68, over a hole, so layer 0 becomes the actor's own. The height is still
  // 50 after this frame, as the fall starts from speed 0.
  ready(0, 60, 50, 20, 50, {8, 0, 0}, 1);  // onto the holes beyond x = 64
  update(0);
  ActorRecord a = actor(0);
  EXPECT_EQ(a.layer, 0);
  EXPECT_EQ(a.whole(0), 68);
  EXPECT_EQ(sprite(0).ground, 100);
  EXPECT_EQ(whole_y(0), 50);
  EXPECT_NE(a.flags & 0x1000, 0u);
  a.last_step[0] = 0;  // then only the fall
  set_actor(0, a);
  // The speeds run 1, 2, 3 and so on: nine frames cover 45 of the 50 units and the tenth lands, so
  // twelve are enough.
  for (int frame = 0; frame < 12; ++frame) update(0);
  EXPECT_EQ(whole_y(0), 100);
}

TEST_F(ThreeLayers, UnderTheBridgeTheGroundStaysTheActorsLayer) {
  // The bridge at 50 is overhead for an actor at 100, so it is not chosen, yet the actor's
  // triangle on that layer is kept up to date as it walks.
  ready(0, 20, 100, 20, 100, {5, 0, 5});
  update(0);
  const ActorRecord a = actor(0);
  EXPECT_EQ(a.layer, 0);
  EXPECT_EQ((Vec{a.whole(0), a.whole(1), a.whole(2)}), (Vec{25, 100, 25}));
  EXPECT_EQ(a.triangle[0], find(25, 25, 0).triangle);
  EXPECT_EQ(a.triangle[1], find(25, 25, 1).triangle);
  EXPECT_EQ(a.triangle[2], find(20, 20, 2).triangle);  // the last layer is never walked
}

TEST_F(ThreeLayers, AStepUpFloorLiftsTheActorOntoTheNextHigherFloor) {
  // Attribute 0x4 on the ground makes the difference from the walk under the bridge: the same kind
  // of step now raises the actor from 100 to 50.
  build(3, 0, 0x4);
  ready(0, 20, 100, 20, 100, {2, 0, 0});
  update(0);
  EXPECT_EQ(actor(0).layer, 1);
  EXPECT_EQ(sprite(0).ground, 50);
  EXPECT_EQ(whole_y(0), 50);
}

TEST_F(ThreeLayers, ABlockedLayerIsNoCandidate) {
  ready(0, 70, 40, 20, 100, {-8, 0, 0});
  ActorRecord a = actor(0);
  a.flags |= 0x1000;
  // The approach is the one that lands on the bridge in the jumping test; this bit alone leaves
  // the actor with the ground at 100.
  a.layer_flags |= 0x2;  // layer 1 may not be chosen
  set_actor(0, a);
  update(0);
  EXPECT_EQ(actor(0).layer, 0);
  EXPECT_EQ(sprite(0).ground, 100);
}

TEST_F(ThreeLayers, AWallOnALayerWalkKeepsThePlaceButNotTheFall) {
  // 120 + 20 = 140 lies past the mesh's edge at 128, so x stays. The fall goes on: 60 + 3 = 63,
  // and gravity makes the speed 4.
  ready(0, 120, 60, 20, 100, {20, 0, 0});  // beyond x = 128: off both walked layers
  SpriteRecord s = sprite(0);
  s.speed_y = fixed(3);
  set_sprite(0, s);
  ActorRecord a = actor(0);
  a.fall_speed = 0x5555;
  set_actor(0, a);
  update(0);
  a = actor(0);
  EXPECT_EQ(a.whole(0), 120);
  EXPECT_EQ(whole_y(0), 63);
  EXPECT_EQ(a.fall_speed, fixed(4));  // zeroed for the dropped step, then the fall's speed
  EXPECT_EQ(calls(), history(0));
}

TEST_F(ThreeLayers, TheBridgesSlabRefusesATallActorBeneathIt) {
  build(3, 5);  // the bridge is 20 thick: its underside at 70
  // The slab spans 50 to 70. With feet at 100, a height of 40 puts the head at 60, inside it; a
  // height of 20 puts it at 80, clear of it.
  for (const auto& [height, refused] : {std::pair{40, true}, {20, false}}) {
    ready(0, 20, 100, 20, 100, {3, 0, 0});
    ActorRecord a = actor(0);
    a.height = static_cast<s16>(height);
    set_actor(0, a);
    update(0);
    EXPECT_EQ(actor(0).whole(0), refused ? 20 : 23) << height;
    EXPECT_EQ(actor(0).layer, 0);
  }
}

TEST_F(ThreeLayers, ACeilingOverTheBridgeIsNoSlab) {
  // The negative clearance lies above the bridge's own floor, so it does not block an actor
  // walking below.
  build(3, -5);
  ready(0, 20, 100, 20, 100, {3, 0, 0});
  update(0);
  EXPECT_EQ(actor(0).whole(0), 23);
}

TEST_F(ThreeLayers, WhileSteppingTheOwnLayersFloorIsTheRecordedOne) {
  // The recorded ground of 90 differs from the mesh's 100 on purpose, to show which of the two the
  // update takes.
  ready(0, 20, 100, 20, 90, {3, 0, 0});  // the probe found 90 ahead
  update(0);
  EXPECT_EQ(sprite(0).ground, 90);
  EXPECT_EQ(whole_y(0), 90);
  ready(0, 20, 100, 20, 90);  // no step: the mesh's floor
  ActorRecord a = actor(0);
  // Without this flag the actor would count as at rest, with its zero step, and the update would
  // skip it.
  a.flags |= 0x400000;
  set_actor(0, a);
  update(0);
  EXPECT_EQ(sprite(0).ground, 100);
}

TEST_F(ThreeLayers, UpperOnlyFloorIsACandidateOnlyWithItsAttributesOff) {
  struct Case {
    const char* what;
    u8 party;
    u32 layer_flags;
    s16 layer;
    s32 x;
  };
  // All three start on the bridge and step from 60 to 68, over a hole. Flag 0x10 within 0x810
  // switches off layer 1's attributes, so the hole bears the actor like ordinary floor. In party
  // mode the hole is still chosen as the layer, but the step onto it is refused and x stays 60.
  const Case cases[] = {
      {"a hole: down to the ground", 0, 0x800, 0, 68},
      {"party processing: the hole is chosen, and refused", 1, 0x800, 1, 60},
      {"layer 1's attributes off: across the hole", 0, 0x810, 1, 68},
  };
  for (const auto& c : cases) {
    ready(0, 60, 50, 20, 50, {8, 0, 0}, 1);
    ActorRecord a = actor(0);
    a.layer_flags = c.layer_flags;
    set_actor(0, a);
    set_byte(L::kWorkPartyProcessingMode, c.party);
    update(0);
    EXPECT_EQ(actor(0).layer, c.layer) << c.what;
    EXPECT_EQ(actor(0).whole(0), c.x) << c.what;
  }
}

TEST_F(ThreeLayers, ASlabRefusalStopsARiseAtTheSavedHeight) {
  build(3, 5);
  ready(0, 20, 90, 20, 100, {3, 0, 0});
  ActorRecord a = actor(0);
  a.height = 30;  // top at 60, inside the slab
  set_actor(0, a);
  SpriteRecord s = sprite(0);
  // Rising by 4 would give 86. The refusal keeps the height at 90 and leaves the speed at exactly
  // 0, with no gravity added.
  s.speed_y = fixed(-4);
  set_sprite(0, s);
  update(0);
  a = actor(0);
  EXPECT_EQ(a.whole(0), 20);
  EXPECT_EQ(a.position[1], fixed(90));
  EXPECT_EQ(sprite(0).speed_y, 0);
}

TEST_F(Motion, ATwoLayerFieldWalksOnlyLayerZero) {
  // This test uses the plain Motion fixture, which places no mesh, so it has to place its own
  // before ready().
  WalkMesh mesh(2);
  mesh.grid(0, 0, 0, 32, 4, 4, 100);
  mesh.grid(1, 0, 0, 32, 4, 4, 50);
  place(mesh);
  ready(0, 20, 40, 20, 100, {5, 0, 0});
  ActorRecord a = actor(0);
  a.flags |= 0x1000;  // above layer 1's floor, which is no candidate
  // Saved before the update, because the layer 1 triangle must come out unchanged while the one on
  // layer 0 follows the step to x = 25.
  const s16 layer1 = a.triangle[1];
  set_actor(0, a);
  update(0);
  a = actor(0);
  EXPECT_EQ(a.layer, 0);
  EXPECT_EQ(sprite(0).ground, 100);
  EXPECT_EQ(a.triangle[0], find(25, 20, 0).triangle);
  EXPECT_EQ(a.triangle[1], layer1);
}

}  // namespace
}  // namespace field_actors_motion_test
}  // namespace field_actors_test
