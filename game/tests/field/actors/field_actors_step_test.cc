// The frame's motion step: which actors step, the step chosen from the heading or the
// velocity, the boundary, the walk-mesh probe with whiskers, wall slides and re-aims, the
// motion animations and the commit; and the floor's share: push, slope slide, platform carry
// and gear root motion.
#include "field_actors_fixture.h"

namespace field_actors_test {
namespace field_actors_step_test {
namespace {

// 1.0 in 16.16. It is also what the fall speed returns to when an actor comes to rest, and what a
// slope adds to it each frame.
constexpr s32 kGravity = 0x10000;
constexpr u32 kNoStep = 1u << 24;  // flags bit 24: the floor's share gathers, no step is taken
constexpr u32 kBoundary = kScratch + 0x200;
constexpr u32 kGears = kScratch + 0x300;

// Tests build an actor with ready(), adjust it through edit() and save(), run one frame with
// step() and then read the records and the recorded calls. A step lands in last_step and leaves
// the position alone, so repeated frames start from the same place.
class Step : public FieldActorsTest {
 protected:
  void SetUp() override {
    FieldActorsTest::SetUp();
    mesh.grid(0, 0, 0, 32, 8, 8);  // 256 x 256, flat at height 0
    placed = place(mesh);
    set(L::kEventActorCount, 1);
    // 4096 is a scale of 1.0, at which a push speed of 1 gives one unit a frame.
    set_half(L::kWorkScale, 4096);
  }
  void step() { call(kMotionStep); }
  // Actor i as reset, standing at whole (x, y, z) on its floor's triangle, at rest, facing
  // `heading`.
  void ready(u32 i, s32 x, s32 z, s16 heading = static_cast<s16>(0x8000), s32 y = 0) {
    ActorRecord a = ActorRecord::after_reset();
    a.place(x, y, z);
    // The walk starts from the triangle stored in the record, so it has to be the one under (x,
    // z). That is why a mesh must be placed before ready() is called.
    a.triangle[0] = static_cast<s16>(find(x, z, 0).triangle);
    a.heading = heading;
    set_actor(i, a);
    SpriteRecord s;
    s.gravity = kGravity;
    s.ground = static_cast<s16>(y);
    set_sprite(i, s);
    // The log is emptied so that calls() holds only what the frame under test did.
    clear_calls();
  }
  // Gives every triangle of the mesh this attribute word.
  void floor_everywhere(u32 word) {
    const u8 a = mesh.attribute(word);
    for (u32 t = 0; t < mesh.layer(0).triangles.size(); ++t) mesh.at(0, t).attribute = a;
    // Changes to `mesh` reach the game's memory only by placing it again.
    placed = place(mesh);
  }
  // There is one buffer for all actors. The reference is good until the next edit(), which
  // overwrites it, and nothing reaches the game before save(), which writes to the actor edited
  // last.
  ActorRecord& edit(u32 i) {
    edited = actor(i);
    editing = i;
    return edited;
  }
  void save() { set_actor(editing, edited); }
  Vec last_step(u32 i) {
    const ActorRecord a = actor(i);
    return {a.last_step[0], a.last_step[1], a.last_step[2]};
  }
  Vec velocity(u32 i) {
    const ActorRecord a = actor(i);
    return {a.velocity[0], a.velocity[1], a.velocity[2]};
  }
  std::vector<Call> animation(u32 i, s32 n) const {
    return {{kCallActorAnimation, field.sprite(i), u(n), field.descriptor(i)}};
  }

  WalkMesh mesh;
  qel_testkit::field::PlacedMesh placed;
  ActorRecord edited;
  u32 editing = 0;
};

// Heading 0 is east, so the step is +8.0 in x. The goal takes the heading, the velocity is used
// up, and animation 1, the walk, starts.
TEST_F(Step, AHeadingWalksEightUnitsAndStartsTheWalk) {
  ready(0, 100, 100, 0);
  set(L::kModeFieldLastMovedActor, 99);
  step();
  const ActorRecord a = actor(0);
  EXPECT_EQ(last_step(0), (Vec{fixed(8), 0, 0}));
  EXPECT_EQ(a.heading_goal, 0);
  EXPECT_EQ(a.velocity[0], 0);
  EXPECT_EQ(a.current_animation, 1);
  EXPECT_NE(a.flags & 0x4000000, 0u);    // the flat floor asked for a re-aim, which held
  EXPECT_EQ(a.position[0], fixed(100));  // the step is applied later in the frame
  EXPECT_EQ(calls(), animation(0, 1));
  EXPECT_EQ(word(L::kModeFieldLastMovedActor), 0u);
}

// Actor 0 is the control that walks. Actor 1 is left out by its descriptor, so even its heading
// goal stays as reset. Actor 2 is left out by its layer flags.
TEST_F(Step, OnlyMovedActorsOfTheirOwnKindTakePart) {
  set(L::kEventActorCount, 3);
  for (u32 i = 0; i < 3; ++i) ready(i, 40 + 50 * i, 100, 0);
  DescriptorRecord d = descriptor(1);
  d.flags = 3 << 7;
  set_descriptor(1, d);
  ActorRecord& a = edit(2);
  a.layer_flags = (a.layer_flags & ~0x600u) | 0x200;  // bits 9-10 = 1: no step this frame
  // Leftovers of an earlier frame: an actor that sits out must keep both its velocity and its last
  // step, not have them cleared.
  a.velocity[0] = 5;
  a.last_step[2] = 9;
  save();
  step();
  EXPECT_EQ(last_step(0).x, fixed(8));
  EXPECT_EQ(actor(1).heading_goal, static_cast<s16>(0x8000));
  EXPECT_EQ(actor(1).current_animation, 0);
  EXPECT_EQ(velocity(2), (Vec{5, 0, 0}));
  EXPECT_EQ(last_step(2), (Vec{0, 0, 9}));
  EXPECT_EQ(actor(2).current_animation, 0);
  EXPECT_EQ(calls(), animation(0, 1));
}

// With no heading, velocity or pending motion the actor is brought to rest: the sprite's speed is
// cleared, the fall speed drops from 7.0 to 1.0 and the goal gets its no-direction bit, 0x8000.
TEST_F(Step, AnActorWithNothingToDoStandsInItsIdleAnimation) {
  ready(0, 100, 100);
  ActorRecord& a = edit(0);
  a.idle_animation = 5;
  a.fall_speed = 0x70000;
  save();
  SpriteRecord s = sprite(0);
  s.speed_x = s.speed_z = 0x3000;
  set_sprite(0, s);
  step();
  const ActorRecord after = actor(0);
  EXPECT_EQ(last_step(0), (Vec{}));
  EXPECT_EQ(after.fall_speed, 0x10000);
  EXPECT_EQ(sprite(0).speed_x, 0);
  EXPECT_EQ(after.heading_goal & 0x8000, 0x8000);
  EXPECT_EQ(after.current_animation, 5);
  EXPECT_EQ(calls(), animation(0, 5));
  // A script's override wins over the idle animation.
  edit(0).animation_override = 7;
  save();
  clear_calls();
  step();
  EXPECT_EQ(calls(), animation(0, 7));
}

TEST_F(Step, TheBoundaryAcceptsAStepOntoItsEdgeAndRefusesOneBeyond) {
  // Four corners as x, z pairs, making the square from 50 to 150 on both axes. An 8 unit step from
  // 142 ends on the edge at 150 and counts as inside; from 143 it ends at 151 and is refused.
  const u16 corners[8] = {50, 150, 150, 150, 150, 50, 50, 50};
  for (u32 k = 0; k < 8; ++k) set_half(kBoundary + 2 * k, corners[k]);
  for (const auto& [x, inside] : {std::pair{142, true}, {143, false}}) {
    ready(0, x, 100, 0);
    ActorRecord& a = edit(0);
    // State bit 12 goes with the boundary pointer; the test sets both.
    a.state |= 0x1000;
    a.boundary = kBoundary;
    save();
    step();
    EXPECT_EQ(last_step(0).x, inside ? fixed(8) : 0) << x;
    EXPECT_EQ(sprite(0).speed_x, inside ? fixed(8) : 0) << x;
    // A refused step abandons the goal by setting 0x8000 in it, although the walk animation has
    // started already.
    EXPECT_EQ(actor(0).heading_goal, inside ? 0 : static_cast<s16>(0x8000)) << x;
    EXPECT_EQ(actor(0).current_animation, 1) << "the walk stays: " << x;
  }
}

// The halving is an arithmetic shift, so odd values round down: 7 becomes 3 and -7 becomes -4. The
// second half swaps the signs to show that both axes do the same. The velocity is spent in full,
// with no remainder kept for the next frame.
TEST_F(Step, AHalfStepFloorHalvesTheCommittedStep) {
  floor_everywhere(0x100);
  ready(0, 100, 100);
  ActorRecord& a = edit(0);
  a.flags |= 0x40000;  // held height: the plain walk, which keeps a tiny step
  a.velocity[0] = 7;
  a.velocity[2] = -7;
  save();
  step();
  EXPECT_EQ(last_step(0), (Vec{3, 0, -4}));
  EXPECT_EQ(velocity(0), (Vec{}));
  ready(0, 100, 100);
  ActorRecord& b = edit(0);
  b.flags |= 0x40000;
  b.velocity[0] = -7;
  b.velocity[2] = 7;
  save();
  step();
  EXPECT_EQ(last_step(0), (Vec{-4, 0, 3}));
}

// Flags bit 22 alone keeps the actor in the step although it has no heading and no velocity.
// Without it this frame would set 0x8000 in the goal and put the fall speed back to 1.0, as for an
// idle actor.
TEST_F(Step, PendingMotionStepsWithoutAHeading) {
  ready(0, 100, 100);
  ActorRecord& a = edit(0);
  a.flags |= 0x400000;
  a.heading_goal = 300;
  a.fall_speed = 0x30000;
  save();
  step();
  EXPECT_EQ(actor(0).heading_goal, 300);  // not abandoned
  EXPECT_EQ(actor(0).fall_speed, 0x30000);
}

TEST_F(Step, TheProbeFeelsAlongTheStepNotTheFacing) {
  // Pushed east into the wall while facing west: the whiskers feel east, the step is turned
  // into nothing along the wall but not abandoned.
  ready(0, 250, 100);
  // The step would end at x = 258, beyond the mesh's edge at 256. The wall lies straight across
  // it, so no part of the step is left to slide with.
  ActorRecord& a = edit(0);
  a.heading_goal = 2048;
  a.velocity[0] = fixed(8);
  save();
  step();
  EXPECT_EQ(last_step(0), (Vec{}));
  EXPECT_EQ(actor(0).heading_goal, 2048);
}

// Only a ramp above 8 moves, down by one a frame until it reaches 8. A ramp of 3 is below that and
// stays, so it does not climb toward 8.
TEST_F(Step, TheSpeedRampSettlesAtEight) {
  ready(0, 100, 100);
  edit(0).speed_ramp = 10;
  save();
  for (const u8 expected : {9, 8, 8}) {
    step();
    EXPECT_EQ(actor(0).speed_ramp, expected);
  }
  edit(0).speed_ramp = 3;
  save();
  step();
  EXPECT_EQ(actor(0).speed_ramp, 3);
}

// Running, animation 2, needs the actor's flags bit 14, the held button and the polled word
// together.
TEST_F(Step, TheRunButtonRunsThePlayersActor) {
  ready(0, 100, 100, 0);
  edit(0).flags |= 0x4000;
  save();
  set_half(L::kPadPort0Held, 0x40);
  set(L::kPlayerControlPolled, 1);
  step();
  EXPECT_EQ(calls(), animation(0, 2));
  // The button is still held from the first half; with the polled word at 0 it no longer counts,
  // and the actor walks.
  ready(0, 100, 100, 0);
  edit(0).flags |= 0x4000;
  save();
  set(L::kPlayerControlPolled, 0);
  step();
  EXPECT_EQ(calls(), animation(0, 1));
}

// Attribute bit 21 replaces the walk with animation 6.
TEST_F(Step, ASpecialFloorHasItsOwnAnimation) {
  floor_everywhere(0x200000);
  ready(0, 100, 100, 0);
  step();
  EXPECT_EQ(calls(), animation(0, 6));
  // Standing on it in that animation repeats it through layer_flags bit 12, starting nothing.
  ready(0, 100, 100);
  edit(0).current_animation = 6;
  save();
  step();
  EXPECT_TRUE(calls().empty());
  EXPECT_NE(actor(0).layer_flags & 0x1000, 0u);
  step();
  EXPECT_NE(actor(0).layer_flags & 0x1000, 0u);
}

// The jumping actor takes the mode, 3, as its animation. In the air, with y above the ground since
// up is negative, its speed is word82 times 48, or times 96 if it was in animation 2 before the
// jump: 480 or 960 here. On the ground it is 0.
TEST_F(Step, AJumpingActorTakesTheAnimationModeAndItsAirSpeed) {
  set_half(L::kWorkAnimationMode, 3);
  struct Case {
    s16 current;
    s32 y;
    s32 speed;
  };
  const Case cases[] = {{0, 0, 0}, {0, -20, 10 * 48}, {2, -20, 10 * 96}, {1, -20, 10 * 48}};
  for (const auto& c : cases) {
    ready(0, 100, 100, 0);
    ActorRecord& a = edit(0);
    a.flags |= 0x800;
    a.current_animation = c.current;
    save();
    SpriteRecord s = sprite(0);
    s.y = fixed(c.y);
    s.word82 = 10;
    set_sprite(0, s);
    step();
    EXPECT_EQ(sprite(0).speed, c.speed) << c.current << " " << c.y;
    EXPECT_EQ(actor(0).current_animation, 3);
  }
  // In this jump mode the sprite's speed is left as it was, so the 77 survives, but the animation
  // still changes.
  set_half(L::kWorkJumpMode, 1);
  ready(0, 100, 100, 0);
  edit(0).flags |= 0x800;
  save();
  SpriteRecord s = sprite(0);
  s.speed = 77;
  s.y = fixed(-20);
  set_sprite(0, s);
  step();
  EXPECT_EQ(sprite(0).speed, 77);
  EXPECT_EQ(actor(0).current_animation, 3);
}

// Flags bit 25 blocks the change; the same walk without it would start animation 1.
TEST_F(Step, KeptAnimationsAreNotChanged) {
  ready(0, 100, 100, 0);
  edit(0).flags |= 0x2000000;
  save();
  step();
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(actor(0).current_animation, 0);
}

// All three have a heading and would walk, but flags bit 0 or bit 16 takes them out of the step.
// What remains is their animation override, which is handled in three ways according to the layer
// flags.
TEST_F(Step, RemovedAndFinishedActorsOnlySettleTheirOverride) {
  set(L::kEventActorCount, 3);
  ready(0, 40, 100, 0);
  ready(1, 80, 100, 0);
  ready(2, 120, 100, 0);
  // This one's override of 9 is replaced by 2 and started on the sprite directly, without the
  // descriptor.
  ActorRecord& hidden = edit(0);
  hidden.flags |= 0x1;
  hidden.layer_flags |= 0x1000000;
  hidden.animation_override = 9;
  save();
  // Layer flags bits 24 and 21 together let the requested override, 4, start through the usual
  // actor animation.
  ActorRecord& placed_actor = edit(1);
  placed_actor.flags |= 0x10000;
  placed_actor.layer_flags |= 0x1000000 | 0x200000;
  placed_actor.animation_override = 4;
  save();
  // With neither layer bit the override is not started and the actor keeps animation 0.
  ActorRecord& plain = edit(2);
  plain.flags |= 0x10000;
  plain.animation_override = 4;
  save();
  clear_calls();
  step();
  EXPECT_EQ(actor(0).animation_override, 2);
  EXPECT_EQ(actor(0).current_animation, 2);
  EXPECT_EQ(actor(1).current_animation, 4);
  EXPECT_EQ(actor(2).current_animation, 0);
  EXPECT_EQ(calls(),
            (std::vector<Call>{{kCallSpriteAnimation, field.sprite(0), 2, 0},
                               {kCallActorAnimation, field.sprite(1), 4, field.descriptor(1)}}));
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(last_step(i), (Vec{})) << i;
}

// The step itself would end near x = 255.7, still on the mesh; it is the probe's reach beyond it
// that meets the wall.
TEST_F(Step, AStepAlongAWallSlidesAndACornerStops) {
  ready(0, 250, 100, 512);  // north-east into the east wall at x = 256
  step();
  Vec s = last_step(0);
  EXPECT_EQ(s.x, 0);
  // The slide is about the full 8 units along the wall, not the 5.7 that the north part of a
  // north-east step would give.
  EXPECT_LT(s.z, fixed(-7));
  EXPECT_GT(s.z, fixed(-9));
  EXPECT_EQ(actor(0).heading_goal, 512);
  // Both walls block, so no slide is left. The actor is stopped like an idle one: the goal keeps
  // its 512 under the no-direction bit and the fall speed returns to 1.0.
  ready(0, 250, 4, 512);  // into the corner
  step();
  EXPECT_EQ(last_step(0), (Vec{}));
  EXPECT_EQ(actor(0).heading_goal, static_cast<s16>(512 | 0x8000));
  EXPECT_EQ(actor(0).fall_speed, 0x10000);
}

// The same wall and heading as for the aware walk, with the same slide expected; the height must
// not change.
TEST_F(Step, ThePlainWalkSlidesAlongAWallToo) {
  ready(0, 250, 100, 512);
  edit(0).flags |= 0x40000;  // held: the plain walk, its height from held_height
  save();
  step();
  const Vec s = last_step(0);
  EXPECT_EQ(s.x, 0);
  EXPECT_LT(s.z, fixed(-7));
  EXPECT_EQ(s.y, 0);
}

// Columns 0 to 2 of a strip lie at height 100, columns 3 and 4 at 90: cell 2 rises toward x = 96.
class Rise : public Step {
 protected:
  void SetUp() override {
    Step::SetUp();
    // The flat 8 by 8 mesh placed by the base class is dropped, so that the strip is the only
    // floor.
    mesh = WalkMesh();
    mesh.grid(0, 4, 1, [](u32 c, u32 r) {
      return MeshVertex{static_cast<s16>(32 * c), static_cast<s16>(c <= 2 ? 100 : 90),
                        static_cast<s16>(32 * r)};
    });
    placed = place(mesh);
  }
  void step_onto_the_rise() {
    ready(0, 92, 16, 0, 100);  // to x = 100, where the floor is at 90
    edit(0).ground_y = 100;
    save();
    step();
  }
};

// Up is negative, so the floor at 90 is 10 units above the actor at 100. Without the override the
// step is refused whole; with it the step is 8 units in x and 90 - 100 = -10 in y, and ground_y
// follows the new floor.
TEST_F(Rise, ThePlainWalkRefusesAHigherFloorUnlessTheGroundIsOverridden) {
  const s32 floor = find(100, 16, 0).point.y;
  ASSERT_LT(floor, 100);
  for (const auto& [override_enabled, accepted] : {std::pair{0u, false}, {1u, true}}) {
    set(L::kGroundOverrideEnabled, override_enabled);
    ready(0, 92, 16, 0, 100);
    edit(0).flags |= 0x1000;  // in the air: the plain walk
    save();
    step();
    EXPECT_EQ(last_step(0).x, accepted ? fixed(8) : 0) << override_enabled;
    if (accepted) {
      EXPECT_EQ(last_step(0).y, fixed(floor - 100));
      EXPECT_EQ(actor(0).ground_y, floor);
    }
  }
}

// The step keeps its length of 8 along the slope: 8 over 8 by 10 has a slant of about 12.8, so the
// run is 8 * 8 / 12.8, about 5. The height change is not shortened, as the actor lands on the
// floor it reaches.
TEST_F(Rise, TheAwareWalkReaimsUpAHigherFloorAndARiderNeverDoes) {
  step_onto_the_rise();
  // Eight units along the rise of 10 over 8: a run of about 5, up to the floor it reaches.
  const Vec s = last_step(0);
  EXPECT_GT(s.x, fixed(4));
  EXPECT_LT(s.x, fixed(6));
  EXPECT_EQ(s.y, fixed(90 - 100));
  EXPECT_NE(actor(0).flags & 0x4000000, 0u);
  EXPECT_EQ(actor(0).ground_y, 90);
  // A rider takes the plain walk, which refuses the rise.
  ready(0, 92, 16, 0, 100);
  ActorRecord& a = edit(0);
  // ridden_actor differing from 255 is enough to select the plain walk, even though actor 1 is too
  // low a class to carry.
  a.ridden_actor = 1;  // a ridden actor that carries nobody (its low layer flags are 0)
  save();
  set(L::kEventActorCount, 2);
  ready(1, 20, 16);
  step();
  EXPECT_EQ(last_step(0).x, 0);
}

// Each case walks from the west half of the mesh onto the east half. A re-aim, seen as flags bit
// 26, happens for a drop below 64 units on plain floor, between two slopes, or onto a special
// floor. Without one the step is still taken, 8 units level, and the height change is added to it.
TEST_F(Step, TheAwareWalkReaimsOnSmallDropsSpecialFloorsAndSlopeToSlope) {
  struct Case {
    const char* what;
    u32 own, reached;
    s32 y;
    bool reaimed;
  };
  const Case cases[] = {
      {"level", 0, 0, 0, true},
      {"a drop of 70", 0, 0, -70, false},
      {"a drop of 64", 0, 0, -64, false},
      {"a drop of 63", 0, 0, -63, true},
      {"onto a slope from flat ground", 0, 0x20000, 0, false},
      {"slope to slope", 0x20000, 0x20000, 0, true},
      {"onto a special floor", 0, 0x200000, 0, true},
  };
  for (const auto& c : cases) {
    const u8 own = mesh.attribute(c.own), reached = mesh.attribute(c.reached);
    // Triangles come two to a cell and eight cells to a row, so (t / 2) % 8 is the column; columns
    // 0 to 3 lie west of x = 128.
    for (u32 t = 0; t < 128; ++t) mesh.at(0, t).attribute = (t / 2) % 8 < 4 ? own : reached;
    placed = place(mesh);
    ready(0, 122, 100, 0, c.y);  // east across x = 128
    step();
    const ActorRecord a = actor(0);
    EXPECT_EQ((a.flags & 0x4000000) != 0, c.reaimed) << c.what;
    // The start height is y and the floor is at 0, so a y of -70 gives a step of 70 down, whether
    // re-aimed or not.
    EXPECT_EQ(a.last_step[1] >> 16, -c.y) << c.what;  // down to the floor at 0
    if (!c.reaimed) {
      EXPECT_EQ(a.last_step[0], fixed(8)) << c.what;
    }
  }
}

// The leader's own flags would let it pass. It is refused because the actor in the party list has
// bit 9, which the closed floor stops, so the party cannot be split by such a floor.
TEST_F(Step, TheLeaderIsHeldWhereAFollowerWouldBe) {
  const u8 closed = mesh.attribute(0x40);  // class 6: stops flags bit 9
  // Cell (3, 3) is number 27 and covers x and z from 96 to 128; its triangles are 54 and 55.
  for (u32 t = 2 * (8 * 3 + 3); t < 2 * (8 * 3 + 3) + 2; ++t) mesh.at(0, t).attribute = closed;
  placed = place(mesh);
  set(L::kEventActorCount, 2);
  set(L::kWorkControlled, 0);
  set(L::kModePartyActors + 4, 1);
  for (const auto& [follower_flags, accepted] : {std::pair{0x200u, false}, {0u, true}}) {
    ready(0, 92, 112, 0);  // east into cell (3, 3)
    ready(1, 20, 20);
    edit(1).flags |= follower_flags;
    save();
    clear_calls();
    step();
    EXPECT_EQ(last_step(0).x, accepted ? fixed(8) : 0) << follower_flags;
    // The follower's bits may count during the probe but must not stay in the leader's record.
    EXPECT_EQ(actor(0).flags & 0x600, 0u);
  }
}

// With bit 24 set the velocity is not turned into a step and cleared, so it adds up over frames
// and shows exactly what the floor gave.
class FloorShare : public Step {
 protected:
  // Actor 0 at rest with flags bit 24, so the floor's share gathers in its velocity.
  void ready_gathering(u32 word) {
    floor_everywhere(word);
    ready(0, 100, 100);
    edit(0).flags |= kNoStep;
    save();
  }
};

TEST_F(FloorShare, APushingFloorPushesOncePerFrame) {
  // The word's bits 9 and 10 index the speeds and the bits from 11 up index the angles, so the
  // word below uses speed 1 and angle 1000. The field's own angle of 24 is added, which makes
  // 1024, and north is -z.
  set_half(L::kTerrainPushSpeeds + 2 * 1, 1);
  set_half(L::kTerrainPushAngles + 2 * 2, 1000);
  set_half(L::kWorkTerrainAngle, 24);  // 1024 together: north
  ready_gathering(0x8000 | 1 << 9 | 2 << 11);
  for (s32 frame = 1; frame <= 3; ++frame) {
    step();
    EXPECT_EQ(velocity(0), (Vec{0, 0, -frame * 0x10000})) << frame;
  }
  EXPECT_EQ(last_step(0), (Vec{}));
  // In this processing mode the floor does not push, and the total of three frames stays as it is.
  set_byte(L::kWorkPartyProcessingMode, 1);
  step();
  EXPECT_EQ(velocity(0), (Vec{0, 0, -3 * 0x10000}));
}

// At half scale a speed of 5 gives (2048 * 5 << 4) >> 12 = 40, and 40 * 4096 is 2.5 units a frame.
TEST_F(FloorShare, PushSpeedScalesWithTheFieldsScale) {
  set_half(L::kTerrainPushSpeeds + 2 * 3, 5);
  set_half(L::kWorkScale, 2048);
  ready_gathering(0x8000 | 3 << 9);  // angle entry 0: east
  step();
  EXPECT_EQ(velocity(0), (Vec{((2048 * 5 << 4) >> 12) * 4096, 0, 0}));
  // The product is taken as 28 bits: 3 * 2^26 wraps to -2^26, a push of -2^18 along 512.
  set_half(L::kTerrainPushSpeeds + 2 * 3, 0x4000);
  set_half(L::kTerrainPushAngles, 512);
  set_half(L::kWorkScale, 0x3000);
  ready_gathering(0x8000 | 3 << 9);
  step();
  // The wrapped speed is negative, so the push goes against its angle: 512 points to +x and -z,
  // and the result is -x and +z.
  const s32 c = qel_testkit::geometry_tables::cosine(512);
  EXPECT_EQ(velocity(0), (Vec{c * -(1 << 18), 0, c * (1 << 18)}));
}

// Flags bit 11, the jump, selects the reduced rules. Under them bit 15 does nothing and bit 14
// pushes; on the ground it is the other way round.
TEST_F(FloorShare, TheReducedRulesTakeOnlyTheBit14Push) {
  set_half(L::kTerrainPushSpeeds, 1);
  for (const auto& [word, pushed] : {std::pair{0x8000u, false}, {0x4000u, true}}) {
    ready_gathering(word);
    edit(0).flags |= 0x800;
    save();
    step();
    EXPECT_EQ(velocity(0).x, pushed ? 0x10000 : 0) << word;
  }
  ready_gathering(0x4000);
  step();
  EXPECT_EQ(velocity(0).x, 0);  // without the reduced rules bit 14 is no push
}

// The fall speed grows by the gravity of 1.0 a frame, so 30 frames are enough to reach either
// limit from 1.0. The sprite's vertical speed is half of it, 12 or 6 at the limits.
TEST_F(FloorShare, SlopesSlideFasterEachFrameUpToTheirLimit) {
  for (const auto& [word, limit] : {std::pair{0x400000u, 24}, {0x20000u, 12}}) {
    ready_gathering(word);
    edit(0).fall_speed = 0x10000;
    save();
    for (int frame = 0; frame < 30; ++frame) step();
    EXPECT_EQ(actor(0).fall_speed, fixed(limit)) << word;
    EXPECT_EQ(sprite(0).speed_y, fixed(limit) >> 1) << word;
  }
}

// A level normal has no downhill direction, and a zero vector could not be brought to unit length.
// Taking 1 for each zero component gives the slide a definite diagonal instead.
TEST_F(FloorShare, TheSlideFollowsTheDownhillDirectionNeverZero) {
  ready_gathering(0x400000);
  ActorRecord& a = edit(0);
  a.fall_speed = 0x40000;  // 2 in units of 2.0 (its >> 17)
  a.floor_normal[0] = 0;
  a.floor_normal[1] = -4096;
  a.floor_normal[2] = 0;
  a.heading = 100;
  save();
  step();
  const Vec d = unit({1, 1, 1});  // both horizontal components 0: taken as 1
  EXPECT_EQ(velocity(0), (Vec{(d.x * 2) << 4, 0, (d.z * 2) << 4}));
  EXPECT_EQ(actor(0).heading, static_cast<s16>(100 | 0x8000));  // no steering on it
  // Gravity is added for the next frame, 4.0 + 1.0.
  EXPECT_EQ(actor(0).fall_speed, 0x50000);
}

// Bit 22 slides the actor whether or not it rides, and bit 17 only if ridden_actor is 255, meaning
// none. Each adds its own share, so a word with both gives two shares to a free actor and one to a
// rider.
TEST_F(FloorShare, ABit17SlopeSlidesOnlyRidersOfNothingAndBothBitsSlideTwice) {
  const auto slide = [&](u32 word, u8 ridden) {
    ready_gathering(word);
    ActorRecord& a = edit(0);
    a.fall_speed = 0x40000;
    // The direction is the negated normal divided by 8, so -4096 becomes the 512 in the expected
    // vector.
    a.floor_normal[0] = -4096;
    a.floor_normal[1] = 4096;
    a.ridden_actor = ridden;
    save();
    step();
    return velocity(0).x;
  };
  set(L::kEventActorCount, 2);
  ready(1, 10, 10);
  const Vec d = unit({512, 1, 1});
  const s32 once = (d.x * 2) << 4;
  EXPECT_EQ(slide(0x20000, 255), once);
  EXPECT_EQ(slide(0x20000, 1), 0);
  EXPECT_EQ(slide(0x420000, 255), 2 * once);
  EXPECT_EQ(slide(0x420000, 1), once);
}

// The rider has bit 24, so the carry stays readable in its velocity. Link and yaw persist between
// frames, which is why the tests run one frame to make the link before changing anything.
class Carry : public Step {
 protected:
  void SetUp() override {
    Step::SetUp();
    set(L::kEventActorCount, 3);
    ready(2, 130, 100);  // the platform
    ActorRecord& p = edit(2);
    // 0xC0 is the lowest value that carries.
    p.layer_flags = 0xC0;
    save();
    ready(1, 100, 100);  // its rider, 30 units west of it
    ActorRecord& r = edit(1);
    r.ridden_actor = 2;
    r.flags |= kNoStep;
    save();
    set_yaw(500);
  }
  void set_yaw(s16 yaw) {
    DescriptorRecord d = descriptor(2);
    d.rotation[1] = yaw;
    set_descriptor(2, d);
  }
};

// The link block is used without relying on its old contents, so it is filled with junk first. Yaw
// 500 and distance 130 - 100 = 30 must be written before they are used, or the rider would be
// thrown by the difference.
TEST_F(Carry, AFreshLinkStartsFromThePlatformsYawAndDistance) {
  // Whatever the heap block held before, the first carried frame moves the rider by nothing.
  std::memset(memory + kHeapStart, 0xA5, 12);
  step();
  const ActorRecord r = actor(1);
  EXPECT_EQ(r.link, kHeapStart);
  EXPECT_EQ(velocity(1), (Vec{0, 0, 0}));
  ASSERT_NE(r.split_flags & 0x80, 0u);
  ASSERT_NE(r.link, 0u);
  EXPECT_EQ(half(r.link + 2), 500u);
  EXPECT_EQ(half(r.link + 8), 30u);
}

// The rider stands 30 units west of the platform at (130, 100). A quarter turn takes it to the
// south side, (130, 130), and from (100, 100) that is +30 on both axes. The link then holds the
// new yaw, so the same turn is not applied again.
TEST_F(Carry, ATurningPlatformTurnsItsRiderRoundIt) {
  step();
  set_yaw(500 + 1024);  // a quarter turn
  step();
  EXPECT_EQ(velocity(1), (Vec{fixed(30), 0, fixed(30)}));
  EXPECT_EQ(half(actor(1).link + 2), 1524u);
}

// A rider that has a heading may have walked on the platform, so the stored distance is taken
// again from the positions: 130 - 90 = 40.
TEST_F(Carry, ARiderWithADirectionRemeasuresItsDistance) {
  step();
  ActorRecord& r = edit(1);
  r.position[0] = fixed(90);  // walked off 10 units
  r.heading = 2048;
  save();
  step();
  EXPECT_EQ(half(actor(1).link + 8), 40u);
}

// One below 0xC0 the rider gets no link block and no link bit, so nothing is left over to be
// carried by later.
TEST_F(Carry, APlatformBelowTheCarryingClassCarriesNobody) {
  ActorRecord& p = edit(2);
  p.layer_flags = 0xBF;
  save();
  step();
  EXPECT_EQ(actor(1).link, 0u);
  EXPECT_EQ(actor(1).split_flags & 0x80, 0u);
  EXPECT_EQ(velocity(1), (Vec{}));
}

// The gear entry comes from a running index, not from the actor's number. Actor 0 takes entry 0,
// actor 1 is skipped, actor 2 takes entry 1 and actor 3 has no gear bits, which leaves the index
// at 2. Motion is negated, so (5, 3) gives (-5, -3).
TEST_F(Step, GearActorsTakeTheAnimatorsActorsInDescriptorOrder) {
  set(L::kEventActorCount, 4);
  const s32 motion[2][2] = {{2, -1}, {5, 3}};
  for (u32 g = 0; g < 2; ++g) {
    const u32 gear = kGears + 0x200 * g;
    set(L::kGearModelActors + 4 * g, gear);
    set(gear + L::kGearRootMotionX, u(motion[g][0]));
    set(gear + L::kGearRootMotionZ, u(motion[g][1]));
  }
  for (u32 i = 0; i < 4; ++i) ready(i, 40 + 40 * i, 100);
  for (u32 i : {0u, 2u, 3u}) {
    ActorRecord& a = edit(i);
    a.flags |= kNoStep | (i == 3 ? 0 : 0x22000u);
    save();
  }
  DescriptorRecord other = descriptor(1);  // not moved: no entry of its own
  other.flags = 1 << 7;
  set_descriptor(1, other);
  // It has the gear bits, so only its descriptor keeps it from using up entry 1 and shifting actor
  // 2 to the wrong motion.
  edit(1).flags |= 0x22000;
  save();
  step();
  EXPECT_EQ(velocity(0), (Vec{fixed(-2), 0, fixed(1)}));
  EXPECT_EQ(velocity(2), (Vec{fixed(-5), 0, fixed(-3)}));
  EXPECT_EQ(velocity(3), (Vec{}));
  EXPECT_EQ(word(L::kLayerNextIndex), 2u);
}

// Both frames must read entry 0, adding -1.0 each. An index that ran on would send the second
// frame to entry 1 and end at 2.
TEST_F(Step, TheGearIndexStartsAgainEveryFrame) {
  set(L::kGearModelActors, kGears);
  set(kGears + L::kGearRootMotionX, 1);
  ready(0, 100, 100);
  edit(0).flags |= kNoStep | 0x22000;
  save();
  step();
  step();
  EXPECT_EQ(velocity(0).x, fixed(-2));
  EXPECT_EQ(word(L::kLayerNextIndex), 1u);
}

}  // namespace
}  // namespace field_actors_step_test
}  // namespace field_actors_test
