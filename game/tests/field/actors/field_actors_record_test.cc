// The actor record's small routines: the facing octant, the floor attribute, the planar
// distance, pending motion, the jump block, the box test and the planar speed rules.
#include "field_actors_fixture.h"

namespace field_actors_test {
namespace {

// The octants are 512 wide and centred on the multiples of 512, and the numbering starts at 2 for
// heading 0. So 255 still belongs to 0 and gives 2, 256 is the first heading of the next octant
// and gives 3, and 3839 lies in the last one, 7 + 2 wrapped to 1. A goal of 0x8000 answers as
// heading 0 does.
TEST_F(FieldActorsTest, ControlledFacingOctantFromTheHeadingGoal) {
  set(L::kWorkControlled, 3);
  const std::pair<u16, s32> cases[] = {
      {0, 2}, {0xF00, 2}, {0x8000, 2}, {255, 2}, {256, 3}, {1024, 4}, {3839, 1},
  };
  for (const auto& [goal, octant] : cases) {
    ActorRecord a = actor(3);
    a.heading_goal = static_cast<s16>(goal);
    set_actor(3, a);
    EXPECT_EQ(scall(kGetControlledFacingOctant), octant) << goal;
  }
}

// Two layers of one cell, so two triangles each. Only the second triangle of layer 1 has a nonzero
// word, which makes a read of the wrong layer or triangle show as 0.
class FloorAttribute : public FieldActorsTest {
 protected:
  void SetUp() override {
    FieldActorsTest::SetUp();
    WalkMesh mesh(2);
    mesh.grid(0, 0, 0, 10, 1, 1);
    mesh.grid(1, 0, 0, 10, 1, 1);
    mesh.at(1, 1).attribute = mesh.attribute(0x00123400);
    // The table's address is kept because a lookup that used index -1 unchecked would land 14
    // bytes before it, and would then return 0x00123400 where the last case wants 0.
    const auto placed = place(mesh);
    // Where a record of triangle -1 would keep its attribute byte, a byte naming that word.
    set_byte(placed.triangles[1] - 14 + 12, 1);
  }
};

// The off switch is separate for each layer: 0x10 is layer 1's and turns the answer to 0, while
// 0x08 is layer 0's and leaves layer 1's word readable.
TEST_F(FloorAttribute, ReadsTheWordOfTheTriangleOnTheActorsLayer) {
  struct Case {
    s16 layer;
    s16 triangle;
    u32 layer_flags;
    u32 attribute;
  };
  const Case cases[] = {
      {1, 1, 0, 0x00123400},    {1, 0, 0, 0},
      {1, 1, 0x10, 0},                          // bit 3 + layer: the attributes are off
      {1, 1, 0x08, 0x00123400}, {1, -1, 0, 0},  // no floor triangle
  };
  for (const auto& c : cases) {
    ActorRecord a = actor(0);
    a.layer = c.layer;
    a.triangle[c.layer] = c.triangle;
    a.layer_flags = c.layer_flags;
    set_actor(0, a);
    EXPECT_EQ(call(kGetFloorAttribute, {actor_at(0)}), c.attribute)
        << c.triangle << " " << c.layer_flags;
  }
}

// The whole differences are 3 and 4, hence 5. The height gap of 99 takes no part, and asking in
// both orders shows that the sign of the differences does not matter.
TEST_F(FieldActorsTest, PlanarDistanceOfTheWholeCoordinates) {
  ActorRecord a = actor(1), b = actor(2);
  a.place(10, 0, 20);
  b.place(13, 99, 24);
  b.position[0] |= 0xFFFF;  // fractions do not count
  set_actor(1, a);
  set_actor(2, b);
  EXPECT_EQ(scall(kGetPlanarDistance, {1, 2}), 5);
  EXPECT_EQ(scall(kGetPlanarDistance, {2, 1}), 5);
}

TEST_F(FieldActorsTest, PendingMotionAnswersAtTheFirstReason) {
  struct Case {
    const char* reason;
    void (*change)(ActorRecord&);
    // These defaults are the quiet state, so a case that leaves them out tests its change to the
    // record alone.
    u32 update_ran = 1;
    u32 ground_override = 0;
  };
  const Case cases[] = {
      {"attribute bit 17", [](ActorRecord& a) { a.floor_attribute = 0x20000; }},
      {"attribute bit 22", [](ActorRecord& a) { a.floor_attribute = 0x400000; }},
      {"ground override", [](ActorRecord&) {}, 1, 1},
      {"a step", [](ActorRecord& a) { a.last_step[1] = 1; }},
      {"no update yet", [](ActorRecord&) {}, 0},
      {"an update count not 1", [](ActorRecord&) {}, 2},
      {"riding", [](ActorRecord& a) { a.ridden_actor = 4; }},
      {"jump", [](ActorRecord& a) { a.flags |= 0x800; }},
      {"in the air", [](ActorRecord& a) { a.flags |= 0x1000; }},
      {"motion pending", [](ActorRecord& a) { a.flags |= 0x400000; }},
      {"layer 2's bit", [](ActorRecord& a) { a.layer = 2, a.layer_flags |= 4; }},
  };
  // Without a reason the answer is 0, so each -1 below comes from the one thing its case changes.
  EXPECT_EQ(scall(kHasPendingMotion, {actor_at(0)}), 0);
  for (const auto& c : cases) {
    // A new record for each case, with both globals written again below, keeps one reason from
    // leaking into the next.
    ActorRecord a = ActorRecord::after_reset();
    c.change(a);
    set_actor(0, a);
    set(L::kUpdateRan, c.update_ran);
    set(L::kGroundOverrideEnabled, c.ground_override);
    EXPECT_EQ(scall(kHasPendingMotion, {actor_at(0)}), -1) << c.reason;
  }
  // The near misses together. The layer bit is 1 << layer, so layer 1 looks at 0x2 and the 0x5 set
  // here must not count; the floor word holds every bit except 17 and 22.
  ActorRecord a = ActorRecord::after_reset();
  a.layer = 1;
  a.layer_flags |= 0x5;  // the bits of layers 0 and 2 on an actor of layer 1
  a.floor_attribute = ~0x420000u;
  set_actor(0, a);
  set(L::kUpdateRan, 1);
  set(L::kGroundOverrideEnabled, 0);
  EXPECT_EQ(scall(kHasPendingMotion, {actor_at(0)}), 0);
}

// Flags bit 9 pairs with attribute bit 3 and flags bit 10 with attribute bit 4, as (flags >> 6) &
// attribute & 0x18 would give: 0x200 >> 6 is 0x08, which meets 0x08 but misses 0x10.
TEST_F(FieldActorsTest, JumpBlockedWhereTheFlagsMeetAttributeBits3And4) {
  struct Case {
    u32 flags, attribute;
    s32 blocked;
  };
  const Case cases[] = {
      {0x200, 0x08, -1}, {0x400, 0x10, -1}, {0x200, 0x10, 0}, {0x600, 0x04, 0}, {0x100, 0x18, 0},
  };
  for (const auto& c : cases) {
    ActorRecord a = actor(0);
    a.flags = c.flags;
    a.floor_attribute = c.attribute;
    set_actor(0, a);
    EXPECT_EQ(scall(kIsJumpBlockedByFloor, {actor_at(0)}), c.blocked)
        << c.flags << " " << c.attribute;
  }
}

// The box spans x 84 to 116 and z -58 to -42, both ends included. The margin widens it on both
// axes: with 16, x reaches 100 + 16 + 16 = 132 and z reaches -50 + 8 + 16 = -26. The answer is -1
// outside and 0 inside.
TEST_F(FieldActorsTest, BoxEdgesAreInsideAndOneUnitBeyondIsOutside) {
  ActorRecord a = actor(0);
  a.place(100, 0, -50);
  a.extent_x = 16;
  a.extent_z = 8;
  set_actor(0, a);
  struct Case {
    s32 x, z, margin, outside;
  };
  const Case cases[] = {
      {100, -50, 0, 0},  {116, -50, 0, 0},   {117, -50, 0, -1}, {84, -42, 0, 0},
      {84, -58, 0, 0},   {83, -50, 0, -1},   {100, -41, 0, -1}, {100, -59, 0, -1},
      {132, -50, 16, 0}, {133, -50, 16, -1}, {100, -26, 16, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scall(kIsOutsideBox, {u(c.x), u(c.z), actor_at(0), u(c.margin)}), c.outside)
        << c.x << ", " << c.z << " margin " << c.margin;
  }
  a.extent_x = a.extent_z = 0;
  set_actor(0, a);
  EXPECT_EQ(scall(kIsOutsideBox, {u(500), u(500), actor_at(0), 0}), 0);  // corners coincide
}

// With this word at 0 an inside answer ends in a stop instead of a return, so the arguments are
// laid out by hand and the call is expected to give no value.
TEST_F(FieldActorsTest, AnInsidePointWithTheMonitorLoadedStopsTheGame) {
  set(L::kMonitorAbsent, 0);
  set(kPollCount, 0);
  set(kArguments, 0);
  set(kArguments + 4, 0);
  set(kArguments + 8, actor_at(0));
  set(kArguments + 12, 0);
  EXPECT_FALSE(qel_testkit::call_test(module, kIsOutsideBox).has_value());
  ASSERT_TRUE(imports.message.has_value());
  EXPECT_EQ(*imports.message, "test stop at missing 8");
}

TEST_F(FieldActorsTest, SetControlledFlag80MarksOnlyTheControlledActor) {
  set(L::kWorkControlled, 2);
  call(kSetControlledFlag80);
  EXPECT_EQ(actor(2).flags, 0xB0u);  // 0x80 is set after reset already
  // The reset flags already hold 0x80, so the record is cleared to let the second call show the
  // bit being set.
  ActorRecord a = actor(2);
  a.flags = 0;
  set_actor(2, a);
  call(kSetControlledFlag80);
  EXPECT_EQ(actor(2).flags, 0x80u);
  EXPECT_EQ(actor(1).flags, 0xB0u);
}

class PlanarVelocity : public FieldActorsTest {
 protected:
  // Runs the speed rule for actor 0 with the descriptor's flags, the actor's layer flags and
  // divisor; the sprite's speeds start with low bits set.
  SpriteRecord speeds(s32 angle, u16 descriptor_flags, u32 layer_flags, u16 divisor = 256) {
    DescriptorRecord d = descriptor(0);
    d.flags = descriptor_flags;
    set_descriptor(0, d);
    // The record is read back and only its layer flags and divisor are replaced, so a scale or
    // state that a test wrote beforehand still counts.
    ActorRecord a = actor(0);
    a.layer_flags = layer_flags;
    a.motion_divisor = divisor;
    set_actor(0, a);
    SpriteRecord s;
    // The low twelve bits, 0x567, are there to show whether the rule clears them.
    s.speed_x = s.speed_z = 0x1234567;
    set_sprite(0, s);
    call(kSetPlanarVelocity, {field.sprite(0), u(angle), field.descriptor(0)});
    return sprite(0);
  }
};

// At the default divisor the speed is 128 times the scale: 128 * 4096 = 0x80000, or 8.0 in 16.16.
// Doubling the divisor to 512 halves it to 4.0.
TEST_F(PlanarVelocity, PlainActorsMoveEightUnitsAFrameAtTheDefaultDivisor) {
  const SpriteRecord east = speeds(0, 0, 0);
  EXPECT_EQ(east.speed_x, fixed(8));
  EXPECT_EQ(east.speed_z, 0);
  const SpriteRecord north = speeds(1024, 0, 0);  // a heading points along (cos, -sin)
  EXPECT_EQ(north.speed_x, 0);
  EXPECT_EQ(north.speed_z, fixed(-8));
  const SpriteRecord doubled = speeds(2048, 0x40, 0x2000);  // gear-driven: double speed
  EXPECT_EQ(doubled.speed_x, fixed(-16));
  const SpriteRecord slow = speeds(0, 0, 0, 512);
  EXPECT_EQ(slow.speed_x, fixed(4));
}

// With the scales near 4096 the products are 368730 and 372827, which the clearing takes down to
// 90 * 4096 and 91 * 4096.
TEST_F(PlanarVelocity, TheScaleMultipliesAndTheLowTwelveBitsAreCleared) {
  ActorRecord a = actor(0);
  a.scale[0] = 4097;
  a.scale[2] = -4097;
  set_actor(0, a);
  // cos = sin = 2896: (2896 * 128) >> 12 = 90, and the negated product rounds down to -91.
  const SpriteRecord s = speeds(512, 0, 0);
  EXPECT_EQ(s.speed_x, (90 * 4097) & ~0xFFF);
  EXPECT_EQ(s.speed_z, (-91 * -4097) & ~0xFFF);
  a.scale[0] = 1;
  a.scale[2] = -1;
  set_actor(0, a);
  const SpriteRecord tiny = speeds(512, 0, 0);  // 90 and 91 units of 1/65536
  EXPECT_EQ(tiny.speed_x, 0);
  EXPECT_EQ(tiny.speed_z, 0);
  // Clearing the low bits rounds toward minus infinity, not toward zero: -91 becomes -0x1000,
  // while the +91 above became 0.
  a.scale[2] = 1;
  set_actor(0, a);
  EXPECT_EQ(speeds(512, 0, 0).speed_z, -0x1000);
}

// The paths are the plain one, the animated one, own velocity, and the gear-driven one without and
// with 0x20000.
TEST_F(PlanarVelocity, ANegativeAngleStopsOnEveryPath) {
  const std::pair<u16, u32> paths[] = {
      {0, 0}, {0x40, 0}, {0x40, 0x80000}, {0x40, 0x2000}, {0x40, 0x22000},
  };
  for (const auto& [flags, layer_flags] : paths) {
    const SpriteRecord s = speeds(-1, flags, layer_flags);
    EXPECT_EQ(s.speed_x, 0) << flags << " " << layer_flags;
    EXPECT_EQ(s.speed_z, 0) << flags << " " << layer_flags;
  }
  // The second path, {0x40, 0}, would otherwise have called the direction rule, so the negative
  // angle must be caught before that call.
  EXPECT_TRUE(calls().empty());
}

// The recorded call leaves the sprite's speeds alone, so what comes back is the starting value
// with its low twelve bits cleared.
TEST_F(PlanarVelocity, AnimatedActorsUseTheSpritesDirectionRule) {
  const SpriteRecord s = speeds(300, 0x40, 0);
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallSetDirection, field.sprite(0), 300, 0}}));
  EXPECT_EQ(s.speed_x, 0x1234567 & ~0xFFF);  // the rule's speeds, rounded down
}

// This path also stores a speed word taken from the divisor, 0x4000000 / 256 = 0x40000, next to
// the planar speeds.
TEST_F(PlanarVelocity, OwnVelocityActorsGetTheirSpeedWord) {
  const SpriteRecord s = speeds(0, 0x40, 0x80000);
  EXPECT_EQ(s.speed_x, fixed(8));
  EXPECT_EQ(s.speed, 0x4000000 / 256);
  EXPECT_TRUE(calls().empty());
}

// The state's bits from 13 up select the gear entry, here 5. Its motion words are negated and
// taken as whole units, so 3 and -2 become -3.0 and 2.0, and the angle of 1000 does not steer
// them.
TEST_F(PlanarVelocity, GearDrivenActorsTakeTheAnimatorsMotionWords) {
  constexpr u32 kGear = kScratch + 0x400;
  set(L::kGearModelActors + 4 * 5, kGear);
  set(kGear + L::kGearRootMotionX, 3);
  set(kGear + L::kGearRootMotionZ, u(-2));
  ActorRecord a = actor(0);
  a.state = 5 << 13;
  set_actor(0, a);
  const SpriteRecord s = speeds(1000, 0x40, 0x22000);
  EXPECT_EQ(s.speed_x, fixed(-3));
  EXPECT_EQ(s.speed_z, fixed(2));
}

// A divisor of 0 is a legal input: the planar speed is 0 on both paths, and the speed word of the
// own velocity path comes out as 1, not 0.
TEST_F(PlanarVelocity, AZeroDivisorGivesNoSpeed) {
  const SpriteRecord plain = speeds(0, 0, 0, 0);
  EXPECT_EQ(plain.speed_x, 0);
  const SpriteRecord own = speeds(0, 0x40, 0x80000, 0);
  EXPECT_EQ(own.speed_x, 0);
  EXPECT_EQ(own.speed, 1);
}

}  // namespace
}  // namespace field_actors_test
