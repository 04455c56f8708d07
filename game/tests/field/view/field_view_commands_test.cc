// The camera's steering commands, each run as one step of the script interpreter: the camera
// points, the points and angles computed into variables, the scripted camera and its moves, the
// blends, the view settings, the hold and clamp bits and the on-screen branches.
#include "field_view_fixture.h"

namespace field_view_test {
namespace field_view_commands_test {
namespace {

// Runs one command at a time against the camera fixture and checks where the script's pc ends,
// whether the command yielded and how far it raised the budget. The floor is laid after the base
// set-up, so tests that also run a frame have ground under the actors.
class Commands : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    place_open_floor(8, 8);
  }
  // Where pc stands after a command of `length` (extended commands start one byte in), and
  // where it stays.
  static u16 after(std::string_view routine, u16 length) {
    // A one-byte opcode gives just the length; a two-byte one gives length + 1, since its pc
    // already stands on the second byte. With length 0 this is the pc of a command that will run
    // again.
    return static_cast<u16>(opcode_length(routine) - 1 + length);
  }
  static u16 stayed(std::string_view routine) { return after(routine, 0); }
  // The lengths passed in count the last opcode byte and the operands: three 16-bit operands and a
  // flags byte make 1 + 6 + 1 = 8.
  void expect_done(const Outcome& o, std::string_view routine, u16 length, s32 budget = 0) {
    EXPECT_EQ(o.pc, after(routine, length)) << routine;
    EXPECT_FALSE(o.yielded) << routine;
    EXPECT_EQ(o.budget_raise, budget) << routine;
  }
  // The arguments stand in the order of the point numbers that ViewRecord::point and the copy
  // command use: 0 the saved target, 1 point A, 2 the saved eye, 3 point B.
  void set_points(const Vec& saved_target, const Vec& a, const Vec& saved_eye, const Vec& b) {
    edit_view([&](ViewRecord& v) {
      v.saved_target = saved_target;
      v.point_actor_a = a;
      v.saved_eye = saved_eye;
      v.point_actor_b = b;
    });
  }
};

// Camera points and goals.

TEST_F(Commands, TheFourSettersStoreXZAndYShiftedIntoTheirPoint) {
  // The number beside each routine is the point it must write; the inner loop checks that the
  // other three stay zero.
  const std::pair<const char*, u32> setters[] = {{"field_event_set_saved_target", 0},
                                                 {"field_event_set_point_a", 1},
                                                 {"field_event_set_saved_eye", 2},
                                                 {"field_event_set_point_b", 3}};
  for (const auto& [routine, k] : setters) {
    // Clearing the points each round keeps the last setter's result from passing for this one's.
    set_points({}, {}, {}, {});
    set_variable(5, -30);
    // The script gives x, z, then y, so 10, -20 and variable 5's -30 become the point (10, -30,
    // -20). Taking y from a variable also checks that the flags byte tells the two kinds of
    // operand apart.
    const Outcome o = command(routine, {O::selected_immediate(10), O::selected_immediate(-20),
                                        O::selected_variable(5), O::flag_byte()});
    expect_done(o, routine, 8, 1);
    ViewRecord v = view();
    for (u32 p = 0; p < 4; ++p) {
      EXPECT_EQ(v.point(p), p == k ? at_whole(10, -30, -20) : Vec{}) << routine << " " << p;
    }
  }
}

TEST_F(Commands, PointsAtAnActorTakeItsPositionAsItIs) {
  ActorRecord a = actor(2);
  // The position is already fixed point, so it must be copied without the shift the setters apply.
  // The fraction 0x1234 and the raw -5 would be lost or scaled otherwise.
  a.position[0] = fixed(12) + 0x1234;
  a.position[1] = -5;
  a.position[2] = fixed(-7);
  set_actor(2, a);
  expect_done(command("field_event_point_a_at_actor", {O::actor(2)}),
              "field_event_point_a_at_actor", 2, 1);
  EXPECT_EQ(view().point_actor_a, (Vec{fixed(12) + 0x1234, -5, fixed(-7), 0}));
  // An empty party slot stands for the leader; with no leader nothing changes.
  set(L::kModePartyActors, 2);
  command("field_event_point_b_at_actor", {O::actor(O::party_slot(1))});
  EXPECT_EQ(view().point_actor_b, (Vec{fixed(12) + 0x1234, -5, fixed(-7), 0}));
  set(L::kModePartyActors, 255);
  set_points({}, {}, {}, at_whole(1, 2, 3));
  // With no actor to be found the command still passes its operand and raises the budget; it just
  // leaves the point alone.
  expect_done(command("field_event_point_b_at_actor", {O::actor(O::party_slot(0))}),
              "field_event_point_b_at_actor", 2, 1);
  EXPECT_EQ(view().point_actor_b, at_whole(1, 2, 3));
}

TEST_F(Commands, CopyingAPointNumberAbove3CopiesZerosOrWritesNothing) {
  struct Case {
    u8 from, to;
    std::array<Vec, 4> points;
  };
  const Vec p0 = at_whole(1, 1, 1), p1 = at_whole(2, 2, 2), p2 = at_whole(3, 3, 3),
            p3 = at_whole(4, 4, 4);
  // From 7 to 1 clears point 1, while from 1 to 9 has nowhere to write. The four points differ
  // from one another, so a copy from or to the wrong one shows.
  for (const Case& c : {Case{7, 1, {p0, Vec{}, p2, p3}}, Case{1, 9, {p0, p1, p2, p3}},
                        Case{2, 0, {p2, p1, p2, p3}}, Case{3, 3, {p0, p1, p2, p3}}}) {
    set_points(p0, p1, p2, p3);
    expect_done(command("field_event_copy_camera_point", {O::byte(c.from), O::byte(c.to)}),
                "field_event_copy_camera_point", 3, 1);
    ViewRecord v = view();
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(v.point(k), c.points[k]) << int(c.from) << int(c.to);
  }
}

TEST_F(Commands, TheGoalsResetAndSaveTheCameraPoints) {
  edit_view([](ViewRecord& v) {
    v.target_goal = at_whole(1, 2, 3);
    v.eye_goal = at_whole(4, 5, 6);
  });
  // Each goal goes to two points: the target goal to the saved target and point A, the eye goal to
  // the saved eye and point B. A move started right after the reset therefore has no distance to
  // cover.
  expect_done(command("field_event_reset_camera_points"), "field_event_reset_camera_points", 1, 1);
  ViewRecord v = view();
  EXPECT_EQ(v.saved_target, at_whole(1, 2, 3));
  EXPECT_EQ(v.point_actor_a, at_whole(1, 2, 3));
  EXPECT_EQ(v.saved_eye, at_whole(4, 5, 6));
  EXPECT_EQ(v.point_actor_b, at_whole(4, 5, 6));
  set_points({}, {}, {}, {});
  expect_done(command("field_event_save_eye_goal"), "field_event_save_eye_goal", 1, 1);
  expect_done(command("field_event_save_target_goal"), "field_event_save_target_goal", 1, 1);
  v = view();
  EXPECT_EQ(v.saved_eye, at_whole(4, 5, 6));
  EXPECT_EQ(v.saved_target, at_whole(1, 2, 3));
  // The save commands write the saved point alone, so point A keeps the zeros set above.
  EXPECT_EQ(v.point_actor_a, Vec{});
}

// Points and angles into variables.

TEST_F(Commands, LookingFromPointAToPointBGivesHeadingElevationAndHalfTheDistance) {
  struct Case {
    Vec a, b;
    s32 heading, elevation, half_distance;
  };
  // From A to B along -x: heading 3072, level (1 degree); along +z: heading 0; B straight
  // above A: 91 degrees; A = B: ratan2(0, 0) and distance 0.
  for (const Case& c : {Case{at_whole(0, 0, 0), at_whole(-100, 0, 0), 3072, 1, 50},
                        Case{at_whole(5, 7, 9), at_whole(5, 7, 109), 0, 1, 50},
                        Case{at_whole(5, 7, 9), at_whole(5, -93, 9), 3072, 91, 50},
                        Case{at_whole(3, 3, 3), at_whole(3, 3, 3), 3072, 91, 0}}) {
    edit_view([&](ViewRecord& v) {
      v.point_actor_a = c.a;
      v.point_actor_b = c.b;
      // An odd scale beforehand shows that the command puts it back to 4096, the full scale.
      v.scripted_scale = 100;
    });
    const Outcome o = command("field_event_look_from_points",
                              {O::variable(20), O::variable(21), O::variable(22)});
    // The half distance suits the point commands below, which at full scale stand off by twice the
    // distance they are given: 50 here gives back 100.
    expect_done(o, "field_event_look_from_points", 7, 1);
    EXPECT_EQ(variable(20), c.heading) << c.b;
    EXPECT_EQ(variable(21), c.elevation) << c.b;
    EXPECT_NEAR(variable(22), c.half_distance, 1) << c.b;  // the kit's roots
    EXPECT_EQ(view().scripted_scale, 4096);
  }
}

TEST_F(Commands, APointAroundACameraPointStandsOffByElevationAndDistanceTurnedAboutIt) {
  struct Case {
    u8 centre;
    s16 turn, elevation, distance;
    std::array<s32, 3> xzy;
  };
  // At full scale, elevation 0 stands off along -z by twice the distance, reflected to +z; a
  // quarter turn takes it to +x; elevation 90 straight up; at half scale an offset of 60,000
  // is cut to 16 bits (5536) before the scale halves it; a centre number above 3 is (0, 0, 0).
  for (const Case& c :
       {Case{1, 0, 0, 1000, {100, 2200, 0}}, Case{1, 1024, 0, 1000, {2100, 200, 0}},
        Case{1, 0, 90, 1000, {100, 203, -2000}}, Case{1, 0, 0, 30000, {100, 200 - 2768, 0}},
        Case{6, 0, 0, 1000, {0, 2000, 0}}}) {
    edit_view([&](ViewRecord& v) {
      v.point_actor_a = at_whole(100, 0, 200);
      // Only the row that overflows runs at half scale. Twice 30000 is 60000, which as a signed
      // 16-bit value is -5536; halved it is -2768, so z ends at 200 - 2768.
      v.scripted_scale = c.distance == 30000 ? 2048 : 4096;
    });
    // The selected operands stand at even offsets here: their flags by hand.
    const Outcome o =
        command("field_event_point_around",
                {O::byte(c.centre), O::half(c.turn), O::half(c.elevation), O::half(c.distance),
                 O::byte(0xE0), O::variable(30), O::variable(31), O::variable(32)});
    // The length is 1 for the opcode, 1 for the centre, 6 for the three values, 1 for the flags
    // and 6 for the three variables. The results come back in the order x, z, y, as the setters
    // take them, so straight up appears as -2000 in the last place.
    expect_done(o, "field_event_point_around", 15, 1);
    EXPECT_EQ((std::array<s32, 3>{variable(30), variable(31), variable(32)}), c.xzy)
        << c.turn << " " << c.elevation << " " << c.distance;
  }
}

TEST_F(Commands, APointAtAnAngleStandsOffAnExplicitCentre) {
  // Half scale cancels the doubling: 1000 * 2 * 2048 / 4096 is 1000, so z goes from 200 to 1200.
  edit_view([](ViewRecord& v) { v.scripted_scale = 2048; });
  set_variable(3, 1000);
  const Outcome o =
      command("field_event_point_at_angle",
              {O::selected_immediate(100), O::selected_immediate(200), O::selected_immediate(50),
               O::selected_immediate(0), O::selected_immediate(0), O::selected_variable(3),
               O::flag_byte(), O::variable(40), O::variable(41), O::variable(42)});
  expect_done(o, "field_event_point_at_angle", 20, 1);
  // At half the scale the offset is the distance itself.
  EXPECT_EQ(variable(40), 100);
  EXPECT_EQ(variable(41), 1200);
  // The centre's operands are x, z, y as well, so the third one, 50, comes back as the height.
  EXPECT_EQ(variable(42), 50);
}

// The scripted camera.

TEST_F(Commands, TheScriptedCameraStartsFromTheCurrentView) {
  edit_view([](ViewRecord& v) {
    v.heading_angles.y = 1536;
    v.elevation = 40;
    v.projection = 600;
    v.distance = 2048;
    v.flags = 0x1;
  });
  // Starting the scripted camera copies the heading, elevation and zoom from the running view, so
  // the picture does not jump. It also sets the hold bit 0x8000 and leaves bit 0 as it was.
  expect_done(command("field_event_scripted_camera_on"), "field_event_scripted_camera_on", 1, 4);
  ViewRecord v = view();
  EXPECT_EQ(v.mode, 1);
  EXPECT_EQ(v.scripted_scale, 4096);
  EXPECT_EQ(v.target_a, 12);
  EXPECT_EQ(v.target_b, 12);
  EXPECT_EQ(v.flags, 0x8001u);
  EXPECT_EQ(v.scripted_heading, 1536);
  EXPECT_EQ(v.scripted_elevation, 40);
  // At this distance of 2048 the zoom is half the projection: 600 gives 300 here, and 1000 gives
  // 500 below.
  EXPECT_EQ(v.scripted_zoom, 300);
  edit_view([](ViewRecord& v) {
    v.mode = 0;
    v.scripted_scale = 1;
    v.projection = 1000;
  });
  // The copy command refreshes the scripted values and the scale but does not switch the mode on,
  // so the mode stays 0.
  expect_done(command("field_event_copy_camera_to_scripted"), "field_event_copy_camera_to_scripted",
              1);
  v = view();
  EXPECT_EQ(v.mode, 0);
  EXPECT_EQ(v.scripted_scale, 4096);
  EXPECT_EQ(v.scripted_zoom, 500);
}

TEST_F(Commands, TheScriptedCameraGoesOffByItsMode) {
  constexpr const char* kOff = "field_event_scripted_camera_off";
  struct Case {
    s16 mode;
    s32 frames;
    s16 new_mode;
    s32 divisors;
    u32 flags;
    s32 cut;
    u16 length;
  };
  // Mode 0 clears the hold; mode 1 with frames returns over them; with 0 frames it cuts and
  // goes on 6 bytes; mode 2 stays until the frame is done returning.
  for (const Case c : {Case{0, 20, 0, 8, 0x4000, 0, 3}, Case{1, 20, 2, 20, 0x1C000, 0, 3},
                       Case{1, 0, 0, 8, 0x4000, 2, 6}, Case{2, 20, 2, 8, 0x1C000, 0, 0}}) {
    // The fresh view supplies the divisors of 8 that three of the rows expect to find unchanged.
    set_view(ViewRecord::after_map_load());
    set(L::kWorkCameraCounter, 0);
    edit_view([&](ViewRecord& v) {
      v.mode = c.mode;
      v.flags = 0x1C000;
    });
    const Outcome o = command(kOff, {O::immediate(c.frames)});
    EXPECT_EQ(o.pc, after(kOff, c.length)) << c.mode << " " << c.frames;
    EXPECT_FALSE(o.yielded);
    const ViewRecord v = view();
    EXPECT_EQ(v.mode, c.new_mode);
    EXPECT_EQ(v.target_a, c.divisors);
    EXPECT_EQ(v.target_b, c.divisors);
    EXPECT_EQ(v.flags, c.flags) << c.mode << " " << c.frames;
    EXPECT_EQ(counter(), c.cut);
  }
  // In the map's set-up run the waiting mode 2 goes on.
  set(L::kEventRunsPerFrame, 0);
  edit_view([](ViewRecord& v) { v.mode = 2; });
  EXPECT_EQ(command(kOff, {O::immediate(5)}).pc, after(kOff, 3));
  // Going on does not end the return: the mode stays 2.
  EXPECT_EQ(view().mode, 2);
}

TEST_F(Commands, TheScriptedElevationHeadingAndZoomAreSetOrStored) {
  // A member pointer picks the field to check, and its width decides the result: the zoom is 32
  // bits wide, the elevation and heading 16. The null one of the pair marks which width applies.
  struct Case {
    const char* routine;
    s32 ViewRecord::*wide;
    s16 ViewRecord::*narrow;
  };
  for (const Case& c :
       {Case{"field_event_scripted_elevation", nullptr, &ViewRecord::scripted_elevation},
        Case{"field_event_scripted_heading", nullptr, &ViewRecord::scripted_heading},
        Case{"field_event_scripted_zoom", &ViewRecord::scripted_zoom, nullptr}}) {
    // The last byte chooses the direction: 1 sets the field from the operand, 0 stores the field
    // in the variable the operand names.
    expect_done(command(c.routine, {O::half(0xFFF0), O::byte(1)}), c.routine, 4, 1);
    ViewRecord v = view();
    if (c.wide) {
      EXPECT_EQ(v.*c.wide, 0xFFF0);  // zero-extended
      // A value wider than 16 bits shows that the variable receives the low half, 0x2345.
      v.*c.wide = 0x12345;
    } else {
      EXPECT_EQ(v.*c.narrow, -16);  // the raw word
      v.*c.narrow = 345;
    }
    set_view(v);
    expect_done(command(c.routine, {O::variable(50), O::byte(0)}), c.routine, 4, 1);
    EXPECT_EQ(variable(50), c.wide ? 0x2345 : 345) << c.routine;
  }
}

TEST_F(Commands, AMoveByFramesStepsOverTheWholeDifference) {
  // The differences are taken on the raw fixed-point values: 4 whole units over 4 frames is 1 a
  // frame, and a bare fraction of 0x10 is 4.
  set_points(at_whole(10, 0, 0), {fixed(14), 0x10, -fixed(4), 0}, at_whole(0, 0, 0),
             at_whole(0, 8, 0));
  expect_done(command("field_event_move_camera", {O::byte(0), O::immediate(4)}),
              "field_event_move_camera", 4);
  ViewRecord v = view();
  EXPECT_EQ(v.target_steps, 4);
  EXPECT_EQ(v.target_step, (Vec{fixed(1), 4, -fixed(1), 0}));
  EXPECT_EQ(v.scripted_target, at_whole(10, 0, 0));
  // Bit 0 marks a target move and bit 1 an eye move, so the value becomes 3 once the eye moves
  // too. The low bits of the command's first byte pick target (0) or eye (1).
  EXPECT_EQ(v.scripted, 1);
  // Without the jump bit the divisor stays at its usual 8, so the camera still eases toward the
  // moving target.
  EXPECT_EQ(v.target_a, 8);
  expect_done(command("field_event_move_camera", {O::byte(1), O::immediate(3)}),
              "field_event_move_camera", 4);
  v = view();
  EXPECT_EQ(v.eye_steps, 3);
  EXPECT_EQ(v.eye_step[1], fixed(8) / 3);
  EXPECT_EQ(v.scripted, 3);
  EXPECT_EQ(v.eye, Vec{});
}

TEST_F(Commands, AMoveWithTheJumpBitAndNoFramesCutsToItsStartAndReachesItsEndNextFrame) {
  set_points(at_whole(10, 20, 30), at_whole(50, 60, 70), at_whole(1, 2, 3), at_whole(4, 5, 6));
  // The frame run by step() below needs mode 1, the scripted camera, to carry the move out.
  edit_view([](ViewRecord& v) { v.mode = 1; });
  expect_done(command("field_event_move_camera", {O::byte(0x80), O::immediate(0)}),
              "field_event_move_camera", 4);
  ViewRecord v = view();
  // No frames counts as one step. The jump bit also sets the divisor to 1, so the view takes up
  // the new place whole, with no easing.
  EXPECT_EQ(v.target_steps, 1);
  EXPECT_EQ(v.target_a, 1);
  EXPECT_EQ(v.target, at_whole(10, 20, 30));
  step();
  EXPECT_EQ(view().target_goal, at_whole(50, 60, 70));
  // The single step has been used up, and the move clears its own bit when it ends.
  EXPECT_EQ(view().scripted, 0);
  command("field_event_move_camera", {O::byte(0x81), O::immediate(0)});
  v = view();
  EXPECT_EQ(v.eye, at_whole(1, 2, 3));
  // Sub-code 0x81 does the same for the eye, whose divisor is the second one.
  EXPECT_EQ(v.target_b, 1);
}

TEST_F(Commands, AMoveBySpeedTakesAsManyFramesAsWholeStepsFitTheDistance) {
  set_points(at_whole(0, 0, 0), at_whole(30, 0, 40), at_whole(100, 0, 0), at_whole(100, 0, -60));
  // The distance is the root of 30 * 30 + 40 * 40, or 50, and a speed of 10 covers it in 5 steps
  // of (6, 0, 8).
  command("field_event_move_camera", {O::byte(2), O::immediate(10)});
  ViewRecord v = view();
  EXPECT_NEAR(v.target_steps, 5, 1);  // a length of 50 by the kit's roots
  // The count may be off by one but the step may not: 30 / 4 would be 7.5, far outside the 1/16
  // allowed here.
  EXPECT_NEAR(v.target_step.x, fixed(6), 0x1000);
  EXPECT_NEAR(v.target_step.z, fixed(8), 0x1000);
  EXPECT_EQ(v.target_step.y, 0);
  EXPECT_EQ(v.scripted, 1);
  command("field_event_move_camera", {O::byte(0x83), O::immediate(20)});
  v = view();
  // The eye goes 60 units along -z at 20 a frame, which makes 3 steps.
  EXPECT_NEAR(v.eye_steps, 3, 1);
  EXPECT_NEAR(v.eye_step[2], -fixed(20), 0x1000);
  EXPECT_EQ(v.eye, at_whole(100, 0, 0));
  EXPECT_EQ(v.scripted, 3);
  // A speed of 0 divides the console's way; sub-codes past 3 do nothing.
  command("field_event_move_camera", {O::byte(2), O::immediate(0)});
  // The console's divide does not trap on 0; for a positive dividend it gives the quotient -1, and
  // that becomes the step count.
  EXPECT_EQ(view().target_steps, -1);
  const ViewRecord before = view();
  expect_done(command("field_event_move_camera", {O::byte(0x85), O::immediate(3)}),
              "field_event_move_camera", 4);
  // The whole record is compared, so the jump bit in 0x85 must have no effect of its own either.
  // The command still passes its 4 bytes.
  EXPECT_EQ(std::memcmp(&before, &(v = view()), sizeof v), 0);
}

// Blends and the view.

TEST_F(Commands, ADistanceBlendReadsTheDistanceUnsigned) {
  struct Case {
    s16 distance;
    u8 frames;
    s16 steps;
    s32 start, step, cut;
  };
  // In the last row -30000 is read as 35536, so the blend goes down by 30536 to reach 5000; read
  // as signed it would go up by 35000. The start, 35536 << 16, no longer fits a signed word and is
  // kept wrapped.
  for (const Case c : {Case{4096, 10, 10, fixed(4096), (904 << 16) / 10, 0},
                       Case{4096, 0, 1, fixed(4096), 904 << 16, 2},
                       Case{-30000, 4, 4, static_cast<s32>(35536u << 16), -(30536 << 16) / 4, 0}}) {
    set(L::kWorkCameraCounter, 0);
    edit_view([&](ViewRecord& v) {
      v.distance = c.distance;
      v.flags = 0x8000;
    });
    expect_done(
        command("field_event_blend_camera_distance", {O::immediate(5000), O::byte(c.frames)}),
        "field_event_blend_camera_distance", 4);
    const ViewRecord v = view();
    EXPECT_EQ(v.steps, c.steps);
    EXPECT_EQ(v.start, c.start);
    EXPECT_EQ(v.step, c.step) << c.distance;
    // The blend turns on bit 0 and leaves the hold bit as it was.
    EXPECT_EQ(v.flags, 0x8001u);
    EXPECT_EQ(counter(), c.cut);
  }
}

TEST_F(Commands, TheElevationBlendsFramesShareTheTargetsFlagsByte) {
  // The top bit of the last byte says that the target is a literal; the bits below it are the
  // frames. From 30 to 50 over 20 frames is 1 a frame.
  expect_done(command("field_event_blend_camera_elevation", {O::half(50), O::byte(0x80 | 20)}),
              "field_event_blend_camera_elevation", 4);
  ViewRecord v = view();
  EXPECT_EQ(v.elevation_steps, 20);
  EXPECT_EQ(v.elevation_step, fixed(20) / 20);
  set_variable(9, 10);
  // With the top bit clear the operand names variable 9. No frame has run, so the elevation is
  // still 30 and the change is 10 - 30 = -20.
  command("field_event_blend_camera_elevation", {O::variable(9), O::byte(4)});
  v = view();
  EXPECT_EQ(v.elevation_steps, 4);
  EXPECT_EQ(v.elevation_step, fixed(-20) / 4);
}

TEST_F(Commands, AProjectionBlendOfNoFramesSetsItAtOnce) {
  expect_done(command("field_event_blend_camera_projection", {O::immediate(600), O::immediate(0)}),
              "field_event_blend_camera_projection", 5);
  EXPECT_EQ(view().projection, 600);
  EXPECT_EQ(counter(), 2);
  command("field_event_blend_camera_projection", {O::immediate(700), O::immediate(4)});
  // This blend starts from the 600 just set: (700 - 600) / 4 is 25.
  EXPECT_EQ(view().projection_step, fixed(25));
}

TEST_F(Commands, SettingTheViewFacesTheOctantAtOnceAndSetsTheProjectionPlane) {
  struct Case {
    s32 octant;
    u32 heading;
  };
  // The heading is (2048 + 512 * octant) & 4095, so octant 4 wraps round to 0 and octant 12 is the
  // same as 4.
  for (const Case c : {Case{4, 0}, Case{12, 0}, Case{1, 2560}, Case{0, 2048}}) {
    const Outcome o = command("field_event_set_camera_view",
                              {O::immediate(c.octant), O::immediate(45), O::immediate(256)});
    expect_done(o, "field_event_set_camera_view", 7);
    const ViewRecord v = view();
    // The goal, the current angle and its 16-bit-fraction form must all agree, or the camera would
    // still have some way to turn.
    EXPECT_EQ(v.heading, c.heading) << c.octant;
    EXPECT_EQ(v.heading_angles.y, static_cast<s16>(c.heading));
    EXPECT_EQ(v.heading_high, static_cast<s32>(c.heading << 16));
    EXPECT_EQ(v.elevation, 45);
    EXPECT_EQ(v.projection, 256);
  }
  // The geometry unit projects with the new plane: half as far from the centre at 256 as 512.
  view_descriptor_at(0, 30, 100);
  command("field_event_set_camera_view", {O::immediate(0), O::immediate(30), O::immediate(256)});
  // At a plane of 512 the point is 30 across and 100 - 64 = 36 down from the centre. Half of that
  // is 15 and 18, which puts it at (175, 130).
  call(kScreenPoint, {0, kScratch, kScratch + 4});
  EXPECT_EQ(sword(kScratch), 175);
  EXPECT_EQ(sword(kScratch + 4), 130);
}

TEST_F(Commands, SettingTheHeadingSignExtendsTheGoal) {
  expect_done(
      command("field_event_set_camera_heading", {O::selected_immediate(-100), O::flag_byte()}),
      "field_event_set_camera_heading", 4);
  EXPECT_EQ(view().heading_angles.y, -100);
  // The goal is not brought into 0 to 4095: -100 stays as the 32-bit value 0xFFFFFF9C, which
  // agrees with the signed angle.
  EXPECT_EQ(view().heading, 0xFFFFFF9Cu);
  set_variable(6, 1000);
  command("field_event_set_camera_heading", {O::selected_variable(6), O::flag_byte()});
  EXPECT_EQ(view().heading, 1000u);
}

TEST_F(Commands, SavingAndRestoringTheViewWaitForATurnToEnd) {
  for (const char* routine : {"field_event_save_camera_view", "field_event_restore_camera_view"}) {
    // Steps left over mean that a turn is under way. The command then keeps the pc where it is,
    // without yielding, and is tried again.
    edit_view([](ViewRecord& v) { v.heading_steps = 3; });
    const Outcome o = command(routine);
    EXPECT_EQ(o.pc, stayed(routine)) << routine;
    EXPECT_FALSE(o.yielded);
    set(L::kEventRunsPerFrame, 0);  // the set-up run goes on
    EXPECT_EQ(command(routine).pc, after(routine, 1)) << routine;
    set(L::kEventRunsPerFrame, 1);
  }
  EXPECT_EQ(view().saved_octant, 0);
  // In the set-up run the save is skipped, not made in the middle of a turn: a save would have
  // stored the view's projection of 512 here.
  EXPECT_EQ(view().saved_projection, 0);
}

TEST_F(Commands, ARestoredViewTurnsAndBlendsBackOver32Frames) {
  edit_view([](ViewRecord& v) {
    v.angle = -1024;  // octant 2
    v.projection = 400;
    v.elevation = 50;
  });
  expect_done(command("field_event_save_camera_view"), "field_event_save_camera_view", 1);
  ViewRecord v = view();
  EXPECT_EQ(v.saved_octant, 2);
  EXPECT_EQ(v.saved_projection, 400);
  EXPECT_EQ(v.saved_elevation, 50);
  // The new view differs by amounts that divide evenly by 32: two octants, -128 of projection and
  // 32 of elevation.
  edit_view([](ViewRecord& v) {
    v.angle = 0;  // octant 0
    v.projection = 528;
    v.elevation = 18;
  });
  expect_done(command("field_event_restore_camera_view"), "field_event_restore_camera_view", 1);
  v = view();
  EXPECT_EQ(v.heading, 3072u);
  EXPECT_EQ(v.heading_steps, 32);
  // Two octants are 1024 units, or 2 << 25 with the fraction, which makes 32 units a frame.
  EXPECT_EQ(v.heading_velocity, (2 << 25) / 32);
  EXPECT_EQ(v.projection_steps, 32);
  EXPECT_EQ(v.projection_step, fixed(-128) / 32);
  EXPECT_EQ(v.elevation_steps, 32);
  EXPECT_EQ(v.elevation_step, fixed(32) / 32);
}

TEST_F(Commands, TheBlendFramesAreNeverZero) {
  expect_done(command("field_event_set_camera_blend_frames", {O::immediate(0), O::immediate(5)}),
              "field_event_set_camera_blend_frames", 5, 1);
  // These two values are the divisors the camera eases by, so a 0 is raised to 1; the 5 is kept as
  // given.
  EXPECT_EQ(view().target_a, 1);
  EXPECT_EQ(view().target_b, 5);
}

TEST_F(Commands, TheOrbitAnglesTakeXThenZThenY) {
  expect_done(
      command("field_event_set_orbit_angles", {O::selected_immediate(10), O::selected_immediate(30),
                                               O::selected_immediate(-20), O::flag_byte()}),
      "field_event_set_orbit_angles", 8);
  const ViewRecord v = view();
  EXPECT_EQ(v.orbit_angles.x, 10);
  EXPECT_EQ(v.orbit_angles.y, -20);
  EXPECT_EQ(v.orbit_angles.z, 30);
}

TEST_F(Commands, SmallSettersOfTheViewAndTheWorkBlock) {
  expect_done(command("field_event_set_camera_heading_mask0", {O::immediate(0x21)}),
              "field_event_set_camera_heading_mask0", 3);
  expect_done(command("field_event_set_camera_heading_mask1", {O::immediate(0x12)}),
              "field_event_set_camera_heading_mask1", 3);
  EXPECT_EQ(view().heading_blocks[0], 0x21);
  EXPECT_EQ(view().heading_blocks[1], 0x12);
  expect_done(command("field_event_set_camera_height_follow", {O::byte(1)}),
              "field_event_set_camera_height_follow", 2);
  EXPECT_EQ(byte(L::kWorkCameraFloorFixed), 1);
  expect_done(command("field_event_set_offset_scale", {O::immediate(2048)}),
              "field_event_set_offset_scale", 3);
  EXPECT_EQ(half(L::kWorkScale), 2048);
  expect_done(command("field_event_set_camera_actor", {O::actor(3)}),
              "field_event_set_camera_actor", 2);
  EXPECT_EQ(half(L::kWorkCameraActor), 3);
  // An empty party slot leaves the followed actor.
  expect_done(command("field_event_set_camera_actor", {O::actor(O::party_slot(0))}),
              "field_event_set_camera_actor", 2);
  // This differs from the point commands and the on-screen branches, where an empty slot falls
  // back on the leader.
  EXPECT_EQ(half(L::kWorkCameraActor), 3);
  set(L::kModePartyActors + 4, 1);
  // The party's entries are 4 bytes apart, so the cell set above is slot 1, which now names actor
  // 1.
  command("field_event_set_camera_actor", {O::actor(O::party_slot(1))});
  EXPECT_EQ(half(L::kWorkCameraActor), 1);
}

TEST_F(Commands, TheHoldAndClampBitsAndTheHighHalfCleared) {
  struct Case {
    const char* routine;
    u32 before, after;
  };
  // Hold adds 0x8000 and keeps the high half. Release drops 0x8000 together with the high half,
  // and the clamp command drops 0x4000 together with the high half but keeps the hold.
  for (const Case& c : {Case{"field_event_hold_camera", 0x10001, 0x18001},
                        Case{"field_event_release_camera_hold", 0x1C001, 0x4001},
                        Case{"field_event_clamp_camera_eye", 0x1C001, 0x8001}}) {
    edit_view([&](ViewRecord& v) { v.flags = c.before; });
    expect_done(command(c.routine), c.routine, 1);
    EXPECT_EQ(view().flags, c.after) << c.routine;
  }
}

// The bounds, end to end: a camera floor of 3 x 3 cells whose centre cell is the bounds'
// rectangle (x 100 to 150, z 170 to 200), the only one the camera may enter.
TEST_F(Commands, TheCameraBoundsHoldTheFollowedPointInTheirRectangle) {
  expect_done(command("field_event_set_camera_bounds",
                      {O::half(100), O::half(200), O::half(50), O::half(30)}),
              "field_event_set_camera_bounds", 9);
  const ViewRecord v = view();
  // The depth is stored negated: the rectangle starts at z 200 and runs down by 30 to 170.
  EXPECT_EQ((std::array<s16, 4>{v.bounds[0], v.bounds[1], v.bounds[2], v.bounds[3]}),
            (std::array<s16, 4>{100, 200, 50, -30}));
  WalkMesh mesh;
  const u8 open = mesh.attribute(kCameraMayEnter);
  // Four lines each way make the 3 x 3 cells; the middle pair of each, 100 to 150 and 170 to 200,
  // encloses the centre cell.
  const s16 xs[4] = {0, 100, 150, 300}, zs[4] = {0, 170, 200, 400};
  mesh.grid(0, 3, 3, [&](u32 c, u32 r) { return qel_testkit::field::MeshVertex{xs[c], 0, zs[r]}; });
  // Each cell is two triangles numbered row by row, so the centre cell, the fifth, holds triangles
  // 8 and 9.
  mesh.at(0, 8).attribute = mesh.at(0, 9).attribute = open;
  place(mesh);
  // Actors beyond the top, the right and the corner between them (whose clamped points the
  // floor lookup finds in the centre cell first) stop on its edges; one inside is followed.
  struct Case {
    s32 x, z;
  };
  for (const Case c : {Case{250, 300}, Case{120, 350}, Case{280, 180}}) {
    ActorRecord a = actor(0);
    a.place(c.x, 0, c.z);
    set_actor(0, a);
    step();
    const Vec t = view().target_goal;
    // One unit of slack on each side allows for rounding where the point is clamped to an edge.
    EXPECT_GE(t.x, fixed(99)) << c.x << " " << c.z;
    EXPECT_LE(t.x, fixed(151)) << c.x << " " << c.z;
    EXPECT_GE(t.z, fixed(169)) << c.x << " " << c.z;
    EXPECT_LE(t.z, fixed(201)) << c.x << " " << c.z;
  }
  ActorRecord a = actor(0);
  a.place(130, 0, 180);
  set_actor(0, a);
  step();
  // Inside the rectangle x and z are the actor's own, and the target stands 32 above its feet, as
  // y grows downward.
  EXPECT_EQ(view().target_goal, at_whole(130, -32, 180));
}

// On-screen branches.

class OnScreen : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    edit_view([](ViewRecord& v) { v.scaled_world = Matrix{}; });
    // The plane of 512 matches the depth that show_at uses.
    call(kSetGeometry, {512});
  }
  // Puts actor 1's origin at screen point (x, y).
  void show_at(s32 x, s32 y) {
    DescriptorRecord d = descriptor(1);
    // With the depth equal to the plane the projection neither enlarges nor shrinks, so the offset
    // from the centre (160, 112) is the offset on the screen.
    d.transform.t[0] = x - 160;
    d.transform.t[1] = y - 112;
    d.transform.t[2] = 512;
    set_descriptor(1, d);
  }
};

TEST_F(OnScreen, TheBranchesTestTheScreenAndTheScreenLessAMargin) {
  struct Case {
    const char* routine;
    s32 x, y;
    bool on;
  };
  constexpr const char* kOn = "field_event_branch_unless_on_screen";
  constexpr const char* kWell = "field_event_branch_unless_well_on_screen";
  // Both edges are exclusive. On the 320 x 224 screen an x of 0 is off and 1 to 319 are on; the
  // stricter branch takes 32 off each side, so 33 to 287 and 33 to 191 pass.
  for (const Case& c :
       {Case{kOn, 0, 100, false}, Case{kOn, 319, 223, true}, Case{kOn, 1, 1, true},
        Case{kOn, 320, 100, false}, Case{kOn, 100, 224, false}, Case{kOn, -5, 100, false},
        Case{kWell, 32, 100, false}, Case{kWell, 33, 33, true}, Case{kWell, 287, 191, true},
        Case{kWell, 288, 100, false}, Case{kWell, 100, 192, false}}) {
    show_at(c.x, c.y);
    const Outcome o = command(c.routine, {O::actor(1), O::half(0x1234)});
    // On screen the script goes on past the operands; off screen it jumps to the absolute pc
    // 0x1234. Both ways yield.
    EXPECT_EQ(o.pc, c.on ? after(c.routine, 4) : 0x1234) << c.routine << " " << c.x << " " << c.y;
    EXPECT_TRUE(o.yielded);
    EXPECT_EQ(o.budget_raise, 0);
  }
}

TEST_F(OnScreen, DuringACutOrWithNoActorTheBranchGoesOnWithoutYielding) {
  constexpr const char* kOn = "field_event_branch_unless_on_screen";
  // The actor is put off screen, so without the cut the branch would be taken.
  show_at(0, 0);
  set(L::kCameraCutTimer, 2);
  expect_done(command(kOn, {O::actor(1), O::half(0x1234)}), kOn, 4);
  set(L::kCameraCutTimer, 0);
  // Slot 2 and the leader's slot are both empty here, so there is no actor to test.
  expect_done(command(kOn, {O::actor(O::party_slot(2)), O::half(0x1234)}), kOn, 4);
  // An empty slot stands for the leader.
  set(L::kModePartyActors, 1);
  const Outcome o = command(kOn, {O::actor(O::party_slot(2)), O::half(0x1234)});
  // The leader is now actor 1, still at (0, 0), so the test runs and the jump is taken.
  EXPECT_EQ(o.pc, 0x1234);
}

}  // namespace
}  // namespace field_view_commands_test
}  // namespace field_view_test
