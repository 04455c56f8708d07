// The camera's commands that read it into variables, shake it, turn it by octants and wait on
// it, each run as one step of the script interpreter.
#include "field_view_fixture.h"

namespace field_view_test {
namespace field_view_stores_test {
namespace {

// Each test writes the view record, runs one command and then reads the outcome, the script
// variables or the record back. No camera frame runs in between, so a turn or shake is checked as
// it was set up, not as it plays out.
class Stores : public CameraTest {
 protected:
  // Length counts from the opcode's last byte, whatever the opcode's size: 7 is that byte and
  // three two-byte operands. A length of 0 leaves the pc on that byte, which is how the tests
  // below recognise a command that waits.
  static u16 after(std::string_view routine, u16 length) {
    return static_cast<u16>(opcode_length(routine) - 1 + length);
  }
  // The budget raise defaults to 0; the commands here that store three values expect 1.
  void expect(const Outcome& o, std::string_view routine, u16 length, bool yielded,
              s32 budget = 0) {
    EXPECT_EQ(o.pc, after(routine, length)) << routine;
    EXPECT_EQ(o.yielded, yielded) << routine;
    EXPECT_EQ(o.budget_raise, budget) << routine;
  }
  std::array<s32, 3> variables(u32 first) const {
    return {variable(first), variable(first + 1), variable(first + 2)};
  }
  // The operands are variables 10, 11 and 12 in that order, so variables(10) reads the results
  // back as stored.
  Outcome store(std::string_view routine) {
    return command(routine, {O::variable(10), O::variable(11), O::variable(12)});
  }
};

TEST_F(Stores, PositionsGoToVariablesAsWholePartsInTheOrderXZY) {
  struct Case {
    const char* routine;
    Vec ViewRecord::*position;
  };
  // The four routines differ only in the position they read, so one set of values serves them all.
  for (const Case& c : {Case{"field_event_store_camera_eye", &ViewRecord::eye},
                        Case{"field_event_store_camera_target", &ViewRecord::target},
                        Case{"field_event_store_eye_goal", &ViewRecord::eye_goal},
                        Case{"field_event_store_target_goal", &ViewRecord::target_goal}}) {
    edit_view([&](ViewRecord& v) { v.*c.position = {-65536, fixed(-3) + 0x8000, 65535, 0}; });
    expect(store(c.routine), c.routine, 7, false, 1);
    // x -65,536 is -1 and 65,535 is 0; the fraction of -2.5 leaves -3.
    EXPECT_EQ(variables(10), (std::array<s32, 3>{-1, 0, -3})) << c.routine;
    // Cleared so that a later routine reading this position by mistake would store zeros and fail.
    edit_view([&](ViewRecord& v) { v.*c.position = {}; });
  }
}

// The point number is a byte ahead of the three variables, which makes the length 8 instead of 7.
// Here 2 selects the saved eye and 3 the point of actor b, both stored as x, z, y.
TEST_F(Stores, ACameraPointNumberAbove3StoresZeros) {
  edit_view([](ViewRecord& v) {
    v.saved_eye = at_whole(7, 8, 9);
    v.point_actor_b = at_whole(1, 2, 3);
  });
  constexpr const char* kStore = "field_event_store_camera_point";
  const auto store_point = [&](u8 k) {
    return command(kStore, {O::byte(k), O::variable(10), O::variable(11), O::variable(12)});
  };
  expect(store_point(2), kStore, 8, false, 1);
  EXPECT_EQ(variables(10), (std::array<s32, 3>{7, 9, 8}));
  store_point(3);
  EXPECT_EQ(variables(10), (std::array<s32, 3>{1, 3, 2}));
  // The variables still hold 1, 3, 2 from point 3, so the zeros prove that a number out of range
  // writes them and doesn't just skip the store.
  expect(store_point(4), kStore, 8, false, 1);
  EXPECT_EQ(variables(10), (std::array<s32, 3>{0, 0, 0}));
}

// Zoom and projection keep only their low 16 bits: 0x12345 is stored as 0x2345 and 0x10200 as
// 0x200. An octant is 512 angle units and counts against the angle's sign, so -1024 gives 2.
TEST_F(Stores, TheScriptedCameraProjectionAndOctantAreStored) {
  edit_view([](ViewRecord& v) {
    v.scripted_heading = -300;
    v.scripted_elevation = 45;
    v.scripted_zoom = 0x12345;
    v.projection = 0x10200;
    v.angle = -1024;  // octant 2
  });
  expect(store("field_event_store_scripted_camera"), "field_event_store_scripted_camera", 7, false,
         1);
  EXPECT_EQ(variables(10), (std::array<s32, 3>{-300, 45, 0x2345}));
  expect(command("field_event_store_projection", {O::variable(20)}), "field_event_store_projection",
         3, false);
  EXPECT_EQ(variable(20), 0x200);
  expect(command("field_event_store_camera_octant", {O::variable(21)}),
         "field_event_store_camera_octant", 3, false);
  EXPECT_EQ(variable(21), 2);
}

TEST_F(Stores, AShakeTakesAxis1FromTheThirdOperandAndAxis2FromTheSecond) {
  constexpr const char* kShake = "field_event_shake_camera";
  // Each step is the distance to the target in 16.16 over the frames. Over 4 frames, 2 gives
  // 0x8000 on axis 0, the third operand 4 gives 0x10000 on axis 1, and the second operand 3 gives
  // 0xC000 on axis 2.
  expect(command(kShake, {O::immediate(2), O::immediate(3), O::immediate(4), O::immediate(4)}),
         kShake, 9, false);
  ViewRecord v = view();
  EXPECT_EQ(v.shake, 1);
  EXPECT_EQ(v.shake_time, 4);
  EXPECT_EQ(v.shake_stop, 0);
  EXPECT_EQ((std::array<s32, 3>{v.shake_step[0], v.shake_step[1], v.shake_step[2]}),
            (std::array<s32, 3>{0x8000, 0x10000, 0xC000}));
  // From the amplitudes reached, toward the new targets.
  edit_view([](ViewRecord& v) {
    v.shake_amplitude[0] = fixed(2);
    v.shake_amplitude[1] = fixed(4);
    v.shake_amplitude[2] = fixed(-3);
    v.shake_stop = 1;
  });
  set_variable(7, 5);
  // Over 3 frames: axis 0 goes from 2 to the 5 in variable 7, axis 1 is already at 4, and axis 2
  // goes from -3 to 0, so the steps are 1, 0 and 1. A target other than 0 also clears the stop
  // mark set above.
  command(kShake, {O::variable(7), O::immediate(0), O::immediate(4), O::immediate(3)});
  v = view();
  EXPECT_EQ((std::array<s32, 3>{v.shake_step[0], v.shake_step[1], v.shake_step[2]}),
            (std::array<s32, 3>{0x10000, 0, 0x10000}));
  EXPECT_EQ(v.shake_stop, 0);
}

TEST_F(Stores, AShakeOfNoFramesTakesOneAndTargetsOf0DieAwayAndStop) {
  constexpr const char* kShake = "field_event_shake_camera";
  command(kShake, {O::immediate(1), O::immediate(0), O::immediate(0), O::immediate(0)});
  ViewRecord v = view();
  EXPECT_EQ(v.shake_time, 1);
  EXPECT_EQ(v.shake_step[0], fixed(1));
  edit_view([](ViewRecord& v) { v.shake_amplitude[0] = fixed(5); });
  // With all three targets 0 the stop mark is set and the time is 12, two more than the 10 frames
  // given, while the step still divides by 10.
  command(kShake, {O::immediate(0), O::immediate(0), O::immediate(0), O::immediate(10)});
  v = view();
  EXPECT_EQ(v.shake_time, 12);
  EXPECT_EQ(v.shake_stop, 1);
  EXPECT_EQ(v.shake_step[0], fixed(-5) / 10);
}

TEST_F(Stores, TurningToAnOctantInTheSetUpRunFacesItAtOnce) {
  constexpr const char* kTurn = "field_event_turn_camera_octant";
  set(L::kEventRunsPerFrame, 0);
  edit_view([](ViewRecord& v) { v.heading_steps = 5; });  // no wait in the set-up run
  // Octant 9 wraps to 1, and 512 + 2048 is 0xA00. The step count stays at 5, as no turn is
  // started.
  expect(command(kTurn, {O::immediate(9), O::immediate(30)}), kTurn, 5, true);
  const ViewRecord v = view();
  EXPECT_EQ(v.heading, 0xA00u);  // octant 1, half a turn on
  EXPECT_EQ(v.heading_angles.y, 0xA00);
  EXPECT_EQ(v.heading_steps, 5);
}

TEST_F(Stores, TurningToAnOctantWaitsForATurnAndThenStartsOne) {
  constexpr const char* kTurn = "field_event_turn_camera_octant";
  edit_view([](ViewRecord& v) { v.heading_steps = 2; });
  // With steps left from an earlier turn the command yields on its own opcode and leaves the
  // heading alone, so it runs again until that turn is over.
  expect(command(kTurn, {O::immediate(6), O::immediate(4)}), kTurn, 0, true);
  EXPECT_EQ(view().heading, 2048u);
  edit_view([](ViewRecord& v) {
    v.heading_steps = 0;
    v.angle = -1024;  // octant 2
  });
  // Octant 6 is 6 * 512 + 2048 = 5120, which wraps at 4096 to 1024. The velocity is in 16.16 angle
  // units, where one octant is 1 << 25: from octant 2 to 6 is four of them, spread over 4 steps.
  expect(command(kTurn, {O::immediate(6), O::immediate(4)}), kTurn, 5, true);
  ViewRecord v = view();
  EXPECT_EQ(v.heading, 1024u);
  EXPECT_EQ(v.heading_steps, 4);
  EXPECT_EQ(v.heading_velocity, (4 << 25) / 4);
  // An octant past 7 turns to that octant modulo 8, by the table's row for it.
  edit_view([](ViewRecord& v) { v.heading_steps = 0; });
  // 13 wraps to octant 5, heading 512. The angle hasn't moved, so the turn still starts from
  // octant 2 and covers three octants in its single step.
  command(kTurn, {O::immediate(13), O::immediate(1)});
  v = view();
  EXPECT_EQ(v.heading, 512u);
  EXPECT_EQ(v.heading_velocity, 3 << 25);
}

TEST_F(Stores, TurningByAnOctantWaitsForATurnAndAlwaysYields) {
  constexpr const char* kStep = "field_event_turn_camera_step";
  edit_view([](ViewRecord& v) { v.heading_steps = 1; });
  expect(command(kStep, {O::immediate(4)}), kStep, 0, true);
  edit_view([](ViewRecord& v) { v.heading_steps = 0; });
  // One octant on from heading 2048 is 2560, and 512 in 16.16 over 4 steps is 0x800000.
  expect(command(kStep, {O::immediate(4)}), kStep, 3, true);
  ViewRecord v = view();
  EXPECT_EQ(v.heading, 2560u);
  EXPECT_EQ(v.heading_steps, 4);
  EXPECT_EQ(v.heading_velocity, 0x800000);
  edit_view([](ViewRecord& v) { v.heading_steps = 0; });
  // A turn of 0 steps is given 1, which also keeps the division for the velocity valid.
  command(kStep, {O::immediate(0)});
  EXPECT_EQ(view().heading_steps, 1);
  EXPECT_EQ(counter(), 2);
}

TEST_F(Stores, UnclampingTheEyeSetsItsBit) {
  // Bits 0 and 15 are set beforehand to show that the command adds 0x4000 and keeps the rest.
  edit_view([](ViewRecord& v) { v.flags = 0x8001; });
  expect(command("field_event_unclamp_camera_eye"), "field_event_unclamp_camera_eye", 1, false);
  EXPECT_EQ(view().flags, 0xC001u);
}

TEST_F(Stores, WaitingOnFlagsSeesOnlyTheirLowByte) {
  constexpr const char* kWait = "field_event_wait_camera_flags";
  struct Case {
    u32 flags;
    u8 mask;
    bool waits;
  };
  // The command waits while a flag under the mask is set, so a mask of 0 never waits. Flags 0x4000
  // with mask 0x40 would match if the high byte were read.
  for (const Case c : {Case{0x10, 0x10, true}, Case{0x19, 0x08, true}, Case{0xFF, 0, false},
                       Case{0x4000, 0x40, false}, Case{0x10, 0x01, false}}) {
    edit_view([&](ViewRecord& v) { v.flags = c.flags; });
    expect(command(kWait, {O::byte(c.mask)}), kWait, c.waits ? 0 : 2, c.waits);
  }
}

TEST_F(Stores, WaitingOnMovesAlwaysYields) {
  constexpr const char* kWait = "field_event_wait_camera_move";
  struct Case {
    s16 target_steps, eye_steps;
    s32 which;
    bool waits;
  };
  // The selector picks the move to wait for: 0 none, 1 the target's, 2 the eye's, 3 either. A step
  // count other than 0 is a move under way, even -1.
  for (const Case c : {Case{3, 3, 0, false}, Case{3, 0, 1, true}, Case{3, 0, 2, false},
                       Case{0, -1, 3, true}, Case{0, 0, 3, false}}) {
    edit_view([&](ViewRecord& v) {
      v.target_steps = c.target_steps;
      v.eye_steps = c.eye_steps;
    });
    // Even when there is nothing to wait for the command yields, but then with the pc past its
    // operand, so the script goes on from the next command.
    expect(command(kWait, {O::immediate(c.which)}), kWait, c.waits ? 0 : 3, true);
  }
}

}  // namespace
}  // namespace field_view_stores_test
}  // namespace field_view_test
