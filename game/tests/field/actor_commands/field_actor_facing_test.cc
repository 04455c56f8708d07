// The actors' facing and rotation commands, each run as one step of the script interpreter: the
// three direction tables, view-relative facings, octant turns, facing actors and party members,
// the heading lock, the turn step, the model's rotation and the terrain angle.
#include "field_actor_commands_fixture.h"

namespace field_actor_commands_test {
namespace {

// Bit 15, which the commands set on top of the angle they store. A negative angle such as -2048
// (0xF800) carries it already, so adding it changes nothing there.
constexpr u16 kFacingOnly = 0x8000;
// Bit 15 is clear in 77, so no value from `faced` can equal it and an untouched facing is always
// recognisable.
constexpr s16 kOldFacing = 77;

class Facing : public ActorCommandTest {
 protected:
  void SetUp() override {
    ActorCommandTest::SetUp();
    // A nonzero view angle makes view-relative results differ from the plain table entries; with 0
    // the two kinds of command would look alike.
    set_half(kViewAngle, 100);
    for (u32 i = 0; i < kActorCount; ++i) {
      edit_actor(i, [](ActorRecord& a) { a.facing = kOldFacing; });
    }
  }
  static s16 faced(s32 angle) { return static_cast<s16>(angle | kFacingOnly); }
  // Heading and goal must both take the new angle at once. The facing takes it only when
  // `facing_too` is set and must otherwise still hold the old marker.
  void expect_faces(u32 i, s32 angle, bool facing_too, const std::string& what) {
    const ActorRecord a = actor(i);
    EXPECT_EQ(a.heading, faced(angle)) << what;
    EXPECT_EQ(a.heading_goal, faced(angle)) << what;
    EXPECT_EQ(a.facing, facing_too ? faced(angle) : kOldFacing) << what;
  }
  // Heading 0 lacks bit 15, so a heading still at 0 after a command proves that nothing was
  // written. Without this reset, the result of an earlier case could pass for the current one.
  void reset_facing() {
    for (u32 i = 0; i < kActorCount; ++i) {
      edit_actor(i, [](ActorRecord& a) {
        a.facing = kOldFacing;
        a.heading = a.heading_goal = 0;
      });
    }
  }
};

// Indices wrap modulo 8: 11 picks entry 3, 9 picks entry 1 and 255 picks entry 7. View-relative
// commands subtract the view angle and keep 12 bits, so entry 0 of the second table gives 21 - 100
// = -79, which becomes 4017.
TEST_F(Facing, DirectionCommandsFaceTheirTableEntryAndTurnAtOnceOnlyDuringSetUp) {
  struct Case {
    const char* routine;
    std::vector<O> operands;
    u16 length;
    s32 angle;
  };
  const s32 view = 100;
  const std::vector<Case> cases = {
      {"field_event_face_direction", {O::immediate(3)}, 3, direction(0, 3)},
      {"field_event_face_direction", {O::immediate(11)}, 3, direction(0, 3)},
      {"field_event_face_view_direction", {O::immediate(5)}, 3, (direction(0, 5) - view) & 0xFFF},
      {"field_event_face_direction_table3", {O::byte(6)}, 2, direction(2, 6)},
      {"field_event_face_direction_table3", {O::byte(9)}, 2, direction(2, 1)},
      {"field_event_face_view_direction_table2", {O::byte(0)}, 2, (direction(1, 0) - view) & 0xFFF},
      {"field_event_face_view_direction_table2",
       {O::byte(255)},
       2,
       (direction(1, 7) - view) & 0xFFF},
  };
  for (const bool set_up : {false, true}) {
    // The mode lives in a game global that `command` does not touch, so one call covers the whole
    // inner loop. It decides whether the facing follows the heading immediately.
    set_up_run(set_up);
    for (const Case& c : cases) {
      reset_facing();
      expect_done(command(c.routine, c.operands), c.routine, c.length);
      expect_faces(0, c.angle, set_up, std::string(c.routine) + (set_up ? " set-up" : ""));
    }
  }
}

TEST_F(Facing, ActorDirectionCommandsFaceTheNamedActorOrNone) {
  // Slot 2 resolves to actor 1, not actor 2, so a command that took the slot number for an actor
  // index would turn the wrong actor.
  set_party(2, 1);
  for (const bool set_up : {false, true}) {
    set_up_run(set_up);
    reset_facing();
    expect_done(command("field_event_actor_face_direction", {O::actor(2), O::immediate(4)}),
                "field_event_actor_face_direction", 4);
    expect_faces(2, direction(0, 4), set_up, "by index");
    expect_done(command("field_event_actor_face_view_direction",
                        {O::actor(O::party_slot(2)), O::immediate(1)}),
                "field_event_actor_face_view_direction", 4);
    expect_faces(1, (direction(0, 1) - 100) & 0xFFF, set_up, "party slot");
  }
  reset_facing();
  // 255 marks the slot as empty. The command must still step over its operands, hence the same
  // length of 4, while every actor keeps heading 0.
  set_party(1, 255);
  for (const char* routine :
       {"field_event_actor_face_direction", "field_event_actor_face_view_direction"}) {
    expect_done(command(routine, {O::actor(O::party_slot(1)), O::immediate(4)}), routine, 4);
    for (u32 i = 0; i < kActorCount; ++i) EXPECT_EQ(actor(i).heading, 0) << routine;
  }
}

// Only the low 12 bits of the goal count. The expected octants follow ((goal + 256) >> 9) + 2,
// modulo 8: 255 stays in octant 2, 256 moves on to 3, and 3839 gives 7 + 2 = 9, which wraps to 1.
TEST_F(Facing, TheFacingOctantComesFromTheGoal) {
  struct Case {
    u16 goal;
    u32 octant;
  };
  for (const Case c : {Case{0, 2}, Case{0xF00, 2}, Case{0x8000, 2}, Case{255, 2}, Case{256, 3},
                       Case{1024, 4}, Case{3840 - 1, 1}, Case{0xFFFF, 2}}) {
    edit_actor(0, [&](ActorRecord& a) { a.heading_goal = static_cast<s16>(c.goal); });
    // This entry calls the routine directly instead of stepping a script, so the running actor has
    // to be chosen here; `command` otherwise does that.
    make_current(0, 0);
    EXPECT_EQ(call(kFacingOctant), c.octant) << c.goal;
  }
}

// The new entry is the goal's octant plus or minus the operand, modulo 8. From octant 2, clockwise
// 9 gives 11, so entry 3, and counterclockwise 3 gives -1, so entry 7. Goal 1024 is octant 4, and
// one step back is entry 3.
TEST_F(Facing, TurnsMoveByOctantsInTheFirstTable) {
  struct Case {
    const char* routine;
    s32 by;
    u16 goal;
    u32 entry;
  };
  // Goal 0 is octant 2.
  for (const Case c :
       {Case{"field_event_turn_clockwise", 1, 0, 3}, Case{"field_event_turn_clockwise", 9, 0, 3},
        Case{"field_event_turn_clockwise", 6, 0, 0},
        Case{"field_event_turn_counterclockwise", 3, 0, 7},
        Case{"field_event_turn_counterclockwise", 1, 1024, 3}}) {
    reset_facing();
    // This has to follow the reset, which would put the goal back to 0.
    edit_actor(0, [&](ActorRecord& a) { a.heading_goal = static_cast<s16>(c.goal); });
    expect_done(command(c.routine, {O::immediate(c.by)}), c.routine, 3);
    expect_faces(0, direction(0, c.entry), false, c.routine);
  }
  set_up_run(true);
  reset_facing();
  command("field_event_turn_clockwise", {O::immediate(1)});
  expect_faces(0, direction(0, 3), true, "set-up");
}

// A full turn is 4096 units, and the angle grows from +x toward -z: the offset (3, -3) is an
// eighth of a turn, 512, stored with bit 15. The plain -1024 needs no `faced` because its bit 15
// is already set.
TEST_F(Facing, FacingAnotherActorTurnsAlongTheLineBetweenThem) {
  struct Case {
    s32 dx, dz;
    s16 heading;
  };
  // Toward +x is angle 0, toward +z a quarter turn the other way (-1024), toward -x half a turn.
  for (const Case c : {Case{5, 0, faced(0)}, Case{0, 5, static_cast<s16>(-1024)},
                       Case{-5, 0, faced(-2048)}, Case{3, -3, faced(512)}}) {
    // Both modes run because this command, unlike the table commands, must leave the facing alone
    // during set-up too.
    for (const bool set_up : {false, true}) {
      set_up_run(set_up);
      reset_facing();
      edit_actor(2, [&](ActorRecord& a) {
        a.position[0] = fixed(10 + c.dx);
        a.position[2] = fixed(20 + c.dz);
      });
      edit_actor(0, [](ActorRecord& a) {
        a.position[0] = fixed(10);
        a.position[2] = fixed(20);
      });
      expect_done(command("field_event_face_actor", {O::actor(2)}), "field_event_face_actor", 2);
      EXPECT_EQ(actor(0).heading, c.heading) << c.dx << " " << c.dz;
      EXPECT_EQ(actor(0).heading_goal, c.heading);
      EXPECT_EQ(actor(0).facing, kOldFacing) << "face-actor never writes the facing";
    }
  }
  reset_facing();
  expect_done(command("field_event_face_actor", {O::actor(O::party_slot(2))}),
              "field_event_face_actor", 2);
  EXPECT_EQ(actor(0).heading, 0) << "an empty slot is faced by nobody";
}

TEST_F(Facing, ActorFaceActorWritesTheFacingDuringSetUpOnlyAndNeedsBothActors) {
  // Actor 1 is moved to the -x side of actor 2, so the expected angle is half a turn, -2048.
  edit_actor(1, [](ActorRecord& a) { a.position[0] = fixed(-4); });
  for (const bool set_up : {false, true}) {
    set_up_run(set_up);
    reset_facing();
    expect_done(command("field_event_actor_face_actor", {O::actor(2), O::actor(1)}),
                "field_event_actor_face_actor", 3);
    expect_faces(2, -2048, set_up, set_up ? "set-up" : "frame");
  }
  reset_facing();
  // The empty slot stands first for the actor that turns, then for the one to be faced. In either
  // case no heading changes, yet pc still passes both operands.
  for (const auto& [a, b] : {std::pair{O::party_slot(1), 1}, std::pair{2, O::party_slot(1)}}) {
    expect_done(command("field_event_actor_face_actor", {O::actor(a), O::actor(b)}),
                "field_event_actor_face_actor", 3);
    for (u32 i = 0; i < kActorCount; ++i) EXPECT_EQ(actor(i).heading, 0);
  }
}

TEST_F(Facing, FacingAPartyMemberTakesTheSlotModulo3AndSkipsAnEmptySlot) {
  // Set-up is on so that the unchanged facing checked below means something; in frame mode it
  // would stay put anyway.
  set_up_run(true);
  set_party(1, 3);
  edit_actor(3, [](ActorRecord& a) { a.position[0] = fixed(-9); });
  // Slot 4 wraps to 4 % 3 = 1 and so finds the same member, actor 3, as slot 1.
  for (const u8 slot : {1, 4}) {
    reset_facing();
    expect_done(command("field_event_face_party_member", {O::byte(slot)}),
                "field_event_face_party_member", 2);
    expect_faces(0, -2048, false, "slot " + std::to_string(slot));
  }
  reset_facing();
  expect_done(command("field_event_face_party_member", {O::byte(2)}),
              "field_event_face_party_member", 2);
  EXPECT_EQ(actor(0).heading, 0);
}

// Operand 1 sets flag 0x8000 and copies the heading goal into the locked heading, 2 sets layer
// flag 0x80000, 0 clears them, and 3 changes neither word. Both words start at 1 to show that
// unrelated bits survive.
TEST_F(Facing, TheHeadingLockLocksUnlocksAndReleasesTheSpritesSpeeds) {
  SpriteRecord s = sprite(0);
  s.speed = s.speed_x = s.speed_y = s.speed_z = 99;
  set_sprite(0, s);
  edit_actor(0, [](ActorRecord& a) {
    a.heading_goal = 0x1234;
    a.flags = 1;
    a.layer_flags = 1;
  });
  expect_done(command("field_event_heading_lock", {O::byte(1)}), "field_event_heading_lock", 2);
  EXPECT_EQ(actor(0).flags, 0x8001u);
  EXPECT_EQ(actor(0).locked_heading, 0x1234);
  // Without the own-velocity bit the unlock leaves the sprite alone.
  command("field_event_heading_lock", {O::byte(0)});
  EXPECT_EQ(actor(0).flags, 1u);
  EXPECT_EQ(sprite(0).speed, 99);
  // With this layer bit set, the following unlock also zeroes the sprite's speed and its x and z
  // parts. The y speed keeps its 99.
  command("field_event_heading_lock", {O::byte(2)});
  EXPECT_EQ(actor(0).layer_flags, 0x80001u);
  command("field_event_heading_lock", {O::byte(0)});
  EXPECT_EQ(actor(0).layer_flags, 1u);
  s = sprite(0);
  EXPECT_EQ(s.speed, 0);
  EXPECT_EQ(s.speed_x, 0);
  EXPECT_EQ(s.speed_z, 0);
  EXPECT_EQ(s.speed_y, 99);
  const ActorRecord before = actor(0);
  expect_done(command("field_event_heading_lock", {O::byte(3)}), "field_event_heading_lock", 2);
  EXPECT_EQ(actor(0).flags, before.flags);
  EXPECT_EQ(actor(0).layer_flags, before.layer_flags);
}

TEST_F(Facing, TurnStepAndTerrainAngleTakeTheirValues) {
  // A negative variable checks that the operand is read as signed 16-bit and reaches the turn step
  // with its sign intact.
  set_variable(2, -300);
  expect_done(command("field_event_set_turn_step", {O::variable(2)}), "field_event_set_turn_step",
              3);
  EXPECT_EQ(actor(0).turn_step, -300);
  expect_done(command("field_event_set_terrain_angle", {O::immediate(1536)}),
              "field_event_set_terrain_angle", 3);
  // The terrain angle goes to the field's shared work area, not to a member of the running actor.
  EXPECT_EQ(shalf(kWorkTerrainAngle), 1536);
}

// Rotation: a rebuilt matrix is the rotation of the angles, scaled by the actor's scale.
class Rotation : public ActorCommandTest {
 protected:
  // The 1 in the matrix corner is a marker that a rebuild overwrites. With zero angles and a scale
  // of 4096 the corner would not come out as 1, so `rebuilt` can detect a rebuild even when no
  // angle changed.
  void spoil_matrices() {
    for (u32 i = 0; i < kActorCount; ++i) {
      edit_descriptor(i, [](DescriptorRecord& d) {
        d.rotation[0] = d.rotation[1] = d.rotation[2] = 0;
        d.matrix.m[0][0] = 1;
      });
      edit_actor(i, [](ActorRecord& a) { a.scale[0] = a.scale[1] = a.scale[2] = 4096; });
    }
  }
  bool rebuilt(u32 i) { return descriptor(i).matrix.m[0][0] != 1; }
  std::array<s16, 3> angles(u32 i) {
    const DescriptorRecord d = descriptor(i);
    return {d.rotation[0], d.rotation[1], d.rotation[2]};
  }
};

// Modes pair up by axis: even adds and odd subtracts, with mode / 2 giving x, y or z. Mode 6
// matches no axis and leaves the angles at 0, but the matrix is still rebuilt.
TEST_F(Rotation, RotateActorChangesOneAngleOfTheNamedActorByMode) {
  struct Case {
    u8 mode;
    std::array<s16, 3> angles;
  };
  for (const Case& c :
       {Case{0, {300, 0, 0}}, Case{1, {-300, 0, 0}}, Case{2, {0, 300, 0}}, Case{3, {0, -300, 0}},
        Case{4, {0, 0, 300}}, Case{5, {0, 0, -300}}, Case{6, {0, 0, 0}}}) {
    spoil_matrices();
    expect_done(
        command("field_event_rotate_actor", {O::byte(c.mode), O::actor(2), O::immediate(300)}),
        "field_event_rotate_actor", 5);
    EXPECT_EQ(angles(2), c.angles) << int(c.mode);
    EXPECT_TRUE(rebuilt(2)) << int(c.mode);
    EXPECT_FALSE(rebuilt(0));
  }
  // The marker has to be restored first, since the last pass of the loop rebuilt actor 2's matrix.
  spoil_matrices();
  expect_done(command("field_event_rotate_actor",
                      {O::byte(0), O::actor(O::party_slot(0)), O::immediate(300)}),
              "field_event_rotate_actor", 5);
  for (u32 i = 0; i < kActorCount; ++i) {
    EXPECT_FALSE(rebuilt(i)) << "an empty slot rebuilds nothing";
    EXPECT_EQ(angles(i), (std::array<s16, 3>{0, 0, 0}));
  }
}

// Sums wrap instead of saturating: 32767 + 100 = 32867 becomes -32669, and -32669 - 200 = -32869
// becomes 32667.
TEST_F(Rotation, TheSelfRotationsAddAndSubtractIn16Bits) {
  struct Case {
    const char* routine;
    std::array<s16, 3> angles;
  };
  for (const Case& c : {Case{"field_event_rotate_x_add", {-32669, 0, 0}},
                        Case{"field_event_rotate_x_sub", {32667, 0, 0}},
                        Case{"field_event_rotate_y_add", {0, -32669, 0}},
                        Case{"field_event_rotate_y_sub", {0, 32667, 0}},
                        Case{"field_event_rotate_z_add", {0, 0, -32669}},
                        Case{"field_event_rotate_z_sub", {0, 0, 32667}}}) {
    spoil_matrices();
    const bool add = std::string_view(c.routine).ends_with("add");
    edit_descriptor(0, [&](DescriptorRecord& d) {
      for (s16& r : d.rotation) r = 0;
      // Character 19 is the axis letter right after "field_event_rotate_", so x, y and z give 0, 1
      // and 2. Routine names of another shape would break this index.
      const u32 axis = c.routine[19] - 'x';
      d.rotation[axis] = add ? 32767 : -32669;
    });
    expect_done(command(c.routine, {O::immediate(add ? 100 : 200)}), c.routine, 3);
    EXPECT_EQ(angles(0), c.angles) << c.routine;
    EXPECT_TRUE(rebuilt(0)) << c.routine;
  }
}

// The value comes before the axis byte in the operands. Axis 3 names no angle, so all three stay
// 0, but the matrix is rebuilt all the same.
TEST_F(Rotation, SetRotationSetsOneAxisAndAlwaysRebuilds) {
  struct Case {
    u8 axis;
    std::array<s16, 3> angles;
  };
  for (const Case& c :
       {Case{0, {1000, 0, 0}}, Case{1, {0, 1000, 0}}, Case{2, {0, 0, 1000}}, Case{3, {0, 0, 0}}}) {
    spoil_matrices();
    expect_done(command("field_event_set_rotation", {O::immediate(1000), O::byte(c.axis)}),
                "field_event_set_rotation", 4);
    EXPECT_EQ(angles(0), c.angles) << int(c.axis);
    EXPECT_TRUE(rebuilt(0)) << int(c.axis);
  }
}

}  // namespace
}  // namespace field_actor_commands_test
