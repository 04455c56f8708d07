// The field frame's camera phase: modes and their counters, the heading control, the follow
// target over the camera layer, the eye goal and its floor, the scripted moves, the blends, the
// easing, the cut, the shake and the view matrices.
#include <array>

#include "field_view_fixture.h"

namespace field_view_test {
namespace field_view_frame_test {
namespace {

constexpr u16 kL1 = 0x04, kR1 = 0x08;
constexpr s16 kFrozenMode = 3;  // no goals, no heading control

class CameraFrame : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    place_open_floor(20, 20);
    set_pad(0);
  }
  void set_pad(u16 held) { set_half(L::kPadPort0Held, held); }
  // Mode 3 keeps the goals as the test sets them.
  void freeze_goals(const Vec& eye_goal, const Vec& target_goal) {
    edit_view([&](ViewRecord& v) {
      v.mode = kFrozenMode;
      v.eye_goal = eye_goal;
      v.target_goal = target_goal;
    });
  }
  void place_actor(u32 i, s32 x, s32 y, s32 z) {
    ActorRecord a = actor(i);
    a.place(x, y, z);
    set_actor(i, a);
  }
  void set_octant_bits(const std::array<u8, 8>& bits) {
    for (u32 k = 0; k < 8; ++k) set_byte(FieldOverlay::kCameraOctantBits + k, bits[k]);
  }
};

// Heading control.

TEST_F(CameraFrame, L1AndR1TogetherTurnLeft) {
  set_pad(kL1 | kR1);
  step();
  const ViewRecord v = view();
  EXPECT_EQ(v.heading, 1536u);
  EXPECT_EQ(v.heading_velocity, -0x400000);
  EXPECT_EQ(v.heading_steps, 7);
  EXPECT_EQ(v.heading_angles.y, 2048 - 64);
}

TEST_F(CameraFrame, HoldingAShoulderButtonTurnsAnOctantEveryEightFrames) {
  set_pad(kR1);
  steps(8);
  EXPECT_EQ(view().heading_angles.y, 2560);
  EXPECT_EQ(view().heading_steps, 0);
  step();
  EXPECT_EQ(view().heading, 3072u);
  steps(7);
  EXPECT_EQ(view().heading_angles.y, 3072);
}

TEST_F(CameraFrame, TheHoldBitStopsTheShoulderButtonsButNotTheOctantLogic) {
  edit_view([](ViewRecord& v) { v.flags = 0x8000; });
  set_pad(kL1);
  step();
  EXPECT_EQ(view().heading, 2048u);
  EXPECT_EQ(view().heading_steps, 0);
  // Octant 4 (heading 2048) is one the camera may not rest in: it is pushed on.
  edit_view([](ViewRecord& v) { v.heading_blocks[0] = FieldOverlay::camera_octant_bit(4); });
  step();
  EXPECT_EQ(view().heading, 2560u);
  EXPECT_EQ(view().heading_steps, 7);
}

TEST_F(CameraFrame, APushOutGoesOnInTheDirectionOfTheLastTurn) {
  struct Case {
    s32 velocity;
    u32 heading;
    s32 new_velocity;
  };
  for (const Case c : {Case{0x400000, 2560, 0x400000}, Case{-0x400000, 1536, -0x400000},
                       Case{0x800000, 2560, 0x400000}, Case{0, 2560, 0x400000}}) {
    edit_view([&](ViewRecord& v) {
      v.heading = 2048;
      v.heading_angles.y = 2048;
      v.heading_steps = 0;
      v.heading_velocity = c.velocity;
      v.heading_blocks[0] = FieldOverlay::camera_octant_bit(4);
    });
    step();
    EXPECT_EQ(view().heading, c.heading) << c.velocity;
    EXPECT_EQ(view().heading_velocity, c.new_velocity) << c.velocity;
    EXPECT_EQ(view().heading_steps, 7);
  }
}

TEST_F(CameraFrame, AnOctantItMayNotTurnIntoTurnsTheCameraTowardTheNearerOpenOne) {
  struct Case {
    std::initializer_list<u32> closed;
    u32 heading;
  };
  // From octant 4: 5 closed and 3 open turns back; 3 closed and 5 open forward; both open (a
  // tie) forward; 5 and 3 closed (a tie at two) forward; 5, 6 and 7 closed back.
  for (const Case& c : {Case{{4, 5}, 1536}, Case{{4, 3}, 2560}, Case{{4}, 2560},
                        Case{{4, 5, 3}, 2560}, Case{{4, 5, 6, 7}, 1536}}) {
    u8 mask = 0;
    for (const u32 k : c.closed) mask |= FieldOverlay::camera_octant_bit(k);
    edit_view([&](ViewRecord& v) {
      v.heading = 2048;
      v.heading_angles.y = 2048;
      v.heading_steps = 0;
      v.heading_blocks[1] = mask;
    });
    step();
    EXPECT_EQ(view().heading, c.heading) << int(mask);
    EXPECT_EQ(view().heading_steps, 7);
  }
}

TEST_F(CameraFrame, WithEveryOctantClosedTheCameraTurnsForwardEveryEightFrames) {
  set_octant_bits({1, 1, 1, 1, 1, 1, 1, 1});  // one mask for all: 0xFF would switch it off
  edit_view([](ViewRecord& v) { v.heading_blocks[1] = 1; });
  steps(8);
  EXPECT_EQ(view().heading, 2560u);
  EXPECT_EQ(view().heading_angles.y, 2560);
  step();
  EXPECT_EQ(view().heading, 3072u);
}

TEST_F(CameraFrame, AShoulderTurnIntoAClosedNeighbourIsRefused) {
  edit_view([](ViewRecord& v) { v.heading_blocks[1] = FieldOverlay::camera_octant_bit(3); });
  set_pad(kL1);
  step();
  EXPECT_EQ(view().heading, 2048u);
  set_pad(kR1);
  step();
  EXPECT_EQ(view().heading, 2560u);
}

TEST_F(CameraFrame, AMaskOf0xFFSwitchesTheOctantLogicAndThePlayerOffButNotARunningTurn) {
  for (u32 which = 0; which < 2; ++which) {
    edit_view([&](ViewRecord& v) {
      v.heading = 2560;
      v.heading_high = 0x8000000;
      v.heading_velocity = 0x400000;
      v.heading_steps = 8;
      v.heading_blocks[which] = 0xFF;
      v.heading_blocks[1 - which] = 0;
    });
    set_pad(kL1);
    steps(8);
    const ViewRecord v = view();
    EXPECT_EQ(v.heading, 2560u) << which;
    EXPECT_EQ(v.heading_angles.y, 2560) << which;
    step();
    EXPECT_EQ(view().heading_steps, 0) << which;
  }
}

// Modes.

TEST_F(CameraFrame, ReturningFromAScriptedShotEndsOnThe65thFrame) {
  // Chase divisors so large that neither point comes within 128 units of its goal.
  place_actor(0, 1000, 0, 1000);
  edit_view([](ViewRecord& v) {
    v.mode = 2;
    v.target_a = v.target_b = 100000;
  });
  steps(64);
  EXPECT_EQ(view().mode, 2);
  EXPECT_EQ(sword(L::kCameraReleaseFrames), 64);
  step();
  EXPECT_EQ(view().mode, 0);
}

TEST_F(CameraFrame, ReturningEndsAtOnceWithBothPointsWithin128UnitsOfTheirGoals) {
  place_actor(0, 500, 0, 500);
  step();  // the goals follow the actor
  const ViewRecord goals = view();
  edit_view([&](ViewRecord& v) {
    v.mode = 2;
    v.eye = goals.eye_goal;
    v.target = goals.target_goal;
    v.target.x -= fixed(127);
  });
  step();
  EXPECT_EQ(view().mode, 0);
  edit_view([&](ViewRecord& v) {
    v.mode = 2;
    v.target = goals.target_goal;
    v.target.x -= fixed(200);
    v.target_a = 100000;
  });
  step();
  EXPECT_EQ(view().mode, 2);
}

TEST_F(CameraFrame, TheFollowModeBringsTheChaseDivisorsDownTo8EveryFourthFrame) {
  struct Case {
    s32 start, after_one, after_five;
  };
  for (const Case c :
       {Case{8, 8, 8}, Case{9, 7, 8}, Case{10, 8, 8}, Case{3, 8, 8}, Case{20, 18, 16}}) {
    set(L::kCameraSettleFrames, 0);
    edit_view([&](ViewRecord& v) { v.target_a = v.target_b = c.start; });
    step();
    EXPECT_EQ(view().target_a, c.after_one) << c.start;
    steps(3);
    EXPECT_EQ(view().target_b, c.after_one) << c.start;
    step();
    EXPECT_EQ(view().target_a, c.after_five) << c.start;
    EXPECT_EQ(view().target_b, c.after_five) << c.start;
  }
}

TEST_F(CameraFrame, TheScriptedModeResetsBothCountersAndOtherModesFreezeTheGoals) {
  set(L::kCameraSettleFrames, 7);
  set(L::kCameraReleaseFrames, 9);
  edit_view([](ViewRecord& v) { v.mode = 1; });
  step();
  EXPECT_EQ(sword(L::kCameraSettleFrames), 0);
  EXPECT_EQ(sword(L::kCameraReleaseFrames), 0);
  place_actor(0, 300, 0, 300);
  freeze_goals(at_whole(1, 2, 3), at_whole(4, 5, 6));
  edit_view([](ViewRecord& v) { v.heading_steps = 3; });
  step();
  const ViewRecord v = view();
  EXPECT_EQ(v.eye_goal, at_whole(1, 2, 3));
  EXPECT_EQ(v.target_goal, at_whole(4, 5, 6));
  EXPECT_EQ(v.heading_steps, 3);
}

// The follow target.

class CameraFollow : public CameraFrame {
 protected:
  // A floor of 8 x 2 cells; the camera may not enter the columns from `closed_from` on, whose
  // attribute has the other bits of byte 2 set.
  void place_strip(u32 closed_from) {
    place_grid(
        64, 8, 2, [=](u32 t) { return (t / 2) % 8 < closed_from; }, 0, 0x007F0000);
  }
  Vec target_goal() { return view().target_goal; }
};

TEST_F(CameraFollow, AnActorInBoundsOnAnOpenFloorIsFollowed32UnitsAbove) {
  set_bounds(0, 1000, 1000, -1000);
  ActorRecord a = actor(0);
  a.position[0] = fixed(300) + 0x1234;
  a.position[1] = fixed(-20) + 0x8000;
  a.position[2] = fixed(400) + 0xFF;
  set_actor(0, a);
  set(L::kCameraTargetAtEdge, 1);
  step();
  EXPECT_EQ(target_goal(), (Vec{fixed(300) + 0x1234, fixed(-52) + 0x8000, fixed(400) + 0xFF, 0}));
  EXPECT_EQ(sword(L::kCameraTargetAtEdge), 0);
}

TEST_F(CameraFollow, TheCameraActorIsTheOneFollowed) {
  set_bounds(0, 1000, 1000, -1000);
  place_actor(2, 100, 0, 200);
  set_half(L::kWorkCameraActor, 2);
  step();
  EXPECT_EQ(target_goal(), at_whole(100, -32, 200));
}

TEST_F(CameraFollow, BeyondTheXMaximumTheTargetStopsOnTheFirstClosedEdge) {
  place_strip(6);  // closed from x = 384
  set_bounds(0, 128, 200, -128);
  ActorRecord a = actor(0);
  a.place(450, 10, 40);
  a.ground_y = 7;
  set_actor(0, a);
  step();
  EXPECT_EQ(target_goal(), at_whole(384, 7, 40));
  EXPECT_EQ(sword(L::kCameraTargetAtEdge), 1);
  // The edge height stays while the target is held there, and follows again once it reaches
  // the actor.
  a.place(460, 30, 40);
  a.ground_y = 25;
  set_actor(0, a);
  step();
  EXPECT_EQ(target_goal(), at_whole(384, 7, 40));
  a.place(150, 30, 40);
  set_actor(0, a);
  step();
  EXPECT_EQ(target_goal(), at_whole(150, -2, 40));
  EXPECT_EQ(sword(L::kCameraTargetAtEdge), 0);
}

TEST_F(CameraFollow, WithTheHeightFollowingTheTargetOnAnEdgeStays32UnitsAboveTheActor) {
  place_strip(6);
  set_byte(L::kWorkCameraFloorFixed, 1);
  set_bounds(0, 128, 200, -128);
  place_actor(0, 450, 10, 40);
  step();
  EXPECT_EQ(target_goal(), at_whole(384, -22, 40));
  EXPECT_EQ(sword(L::kCameraTargetAtEdge), 0);
}

TEST_F(CameraFollow, TheZExtentIsStoredNegated) {
  // Rows of z 0 to 64 closed, the bounds' z from 100 to 200: an actor at z 30 is clamped to
  // z 100 and its target stops on the closed row's edge at z 64.
  place_grid(64, 4, 4, [](u32 t) { return t >= 8; });
  set_bounds(0, 200, 256, -100);
  place_actor(0, 90, 0, 30);
  step();
  EXPECT_EQ(target_goal().x, fixed(90));
  EXPECT_NEAR(target_goal().z, fixed(64), fixed(1));  // the kit's unit vectors are not exact
}

TEST_F(CameraFollow, AWalkStopsOnThe240thCrossing) {
  // One row of 130 open cells of 8 units: from the clamped point at the strip's start the walk
  // toward an actor at its far end crosses, along z = 3, each cell's diagonal (at x = 8m + 5)
  // and its far side (x = 8m + 8), and stops on its 240th crossing, the side at x = 960.
  place_grid(8, 130, 1, [](u32) { return true; });
  set_bounds(0, 8, 2, -8);
  place_actor(0, 1036, 0, 3);
  step();
  EXPECT_NEAR(target_goal().x, fixed(960), fixed(1));
  EXPECT_EQ(target_goal().z, fixed(3));
  // With the actor a few cells nearer the walk reaches it.
  place_actor(0, 900, 0, 3);
  step();
  EXPECT_EQ(target_goal(), at_whole(900, -32, 3));
}

// The eye goal.

TEST_F(CameraFrame, TheEyeGoalStandsOffTheTargetByElevationDistanceAndHeading) {
  set_bounds(0, 1000, 1000, -1000);
  edit_view([](ViewRecord& v) {
    v.heading_angles.y = 0;
    v.heading = 0;
  });
  place_actor(0, 600, -500, 600);
  step();
  const ViewRecord v = view();
  // Elevation 30 (angle 3413, 30 degrees below level), projection 512 and distance 4096 put the
  // eye 512 units up and 887 along -z; the heading 0 turns the offset half a turn.
  EXPECT_EQ(v.target_goal, at_whole(600, -532, 600));
  EXPECT_EQ(v.eye_goal.y, fixed(-532 - 512));
  EXPECT_EQ(v.eye_goal.x, fixed(600));
  EXPECT_NEAR(v.eye_goal.z, fixed(600 + 887), 0x10000);
}

TEST_F(CameraFrame, TheEyeGoalIsKeptAboveTheCameraFloorUnlessTheClampIsOff) {
  place_open_floor(30, 30, -1000);
  set_bounds(0, 1000, 1000, -1000);
  place_actor(0, 600, 32, 1000);  // the eye stands off toward -z, over the floor
  step();
  EXPECT_EQ(view().eye_goal.y, fixed(-1000));
  edit_view([](ViewRecord& v) { v.flags = 0x4000; });
  step();
  EXPECT_EQ(view().eye_goal.y, fixed(-512));
}

TEST_F(CameraFrame, TheDistanceAndElevationBlendsRunTheirFramesAndClearTheirBits) {
  edit_view([](ViewRecord& v) {
    v.flags = 0x10009;
    v.steps = 2;
    v.start = fixed(4096);
    v.step = fixed(-100);
    v.elevation_steps = 3;
    v.elevation_value = fixed(30);
    v.elevation_step = fixed(5);
  });
  step();
  EXPECT_EQ(view().distance, 3996);
  EXPECT_EQ(view().elevation, 35);
  step();
  EXPECT_EQ(view().distance, 3896);
  EXPECT_EQ(view().flags, 0x0008u);  // stored back as 16 bits
  step();
  EXPECT_EQ(view().elevation, 45);
  EXPECT_EQ(view().flags, 0u);
  // A distance blend whose count is already 0 gets 0xFFFF and no step.
  edit_view([](ViewRecord& v) {
    v.flags = 0x1;
    v.steps = 0;
  });
  step();
  EXPECT_EQ(view().steps, -1);
  EXPECT_EQ(view().distance, 3896);
}

// The scripted moves.

TEST_F(CameraFrame, AScriptedMoveOfNFramesEndsAfterNStepsAndClearsItsBit) {
  edit_view([](ViewRecord& v) {
    v.mode = 1;
    v.scripted = 3;
    v.target_steps = 3;
    v.target_step = {fixed(1), fixed(2), -fixed(3), 0};
    v.scripted_target = at_whole(10, 10, 10);
    v.eye_steps = 2;
    v.eye_step[0] = 0x8000;
    v.scripted_eye[0] = fixed(50);
  });
  steps(2);
  EXPECT_EQ(view().scripted, 1);
  EXPECT_EQ(view().eye_goal.x, fixed(51));
  step();
  ViewRecord v = view();
  EXPECT_EQ(v.scripted, 0);
  EXPECT_EQ(v.target_steps, 0);
  EXPECT_EQ(v.target_goal, at_whole(13, 16, 1));
  step();
  EXPECT_EQ(view().target_goal, at_whole(13, 16, 1));
}

TEST_F(CameraFrame, AScriptedMoveWhoseCountIsAlready0TakesItsPointAndCounts0xFFFF) {
  edit_view([](ViewRecord& v) {
    v.mode = 1;
    v.scripted = 1;
    v.target_steps = 0;
    v.target_step = at_whole(1, 1, 1);
    v.scripted_target = at_whole(7, 8, 9);
  });
  step();
  const ViewRecord v = view();
  EXPECT_EQ(v.target_goal, at_whole(7, 8, 9));
  EXPECT_EQ(v.target_steps, -1);
  EXPECT_EQ(v.scripted, 1);
}

// Projection blend, cut, easing, shake and matrices.

TEST_F(CameraFrame, AProjectionBlendAddsItsStepsAndClearsItsBitTheFrameAfter) {
  edit_view([](ViewRecord& v) {
    v.flags = 0x10;
    v.projection_steps = 4;
    v.projection_value = fixed(512);
    v.projection_step = fixed(25);
  });
  steps(4);
  EXPECT_EQ(view().projection, 612);
  EXPECT_EQ(view().flags, 0x10u);
  step();
  EXPECT_EQ(view().flags, 0u);
  EXPECT_EQ(view().projection, 612);
}

TEST_F(CameraFrame, EasingMovesAQuarterOfTheWayUntilFewerThanFourUnitsRemain) {
  freeze_goals(at_whole(100, 0, 0), at_whole(0, 0, 0));
  edit_view([](ViewRecord& v) { v.target_b = 4; });
  step();
  EXPECT_EQ(view().eye.x, fixed(25));
  step();
  EXPECT_EQ(view().eye.x, fixed(43) + 0xC000);  // 18.75 more
  steps(20);
  const s32 stopped = view().eye.x;
  EXPECT_LT(fixed(100) - stopped, fixed(4));
  EXPECT_GE(fixed(100) - stopped, fixed(3));
  step();
  EXPECT_EQ(view().eye.x, stopped);
}

TEST_F(CameraFrame, AValueWithItsGoalsIntegerPartDoesNotMove) {
  freeze_goals({fixed(5) + 0xFF00, fixed(-3) + 0x10, 0, 0}, at_whole(0, 0, 0));
  edit_view([](ViewRecord& v) {
    v.eye = {fixed(5) + 0x100, fixed(-3) + 0xFFF0, 0, 0};
    v.target_b = 1;
  });
  step();
  EXPECT_EQ(view().eye, (Vec{fixed(5) + 0x100, fixed(-3) + 0xFFF0, 0, 0}));
}

TEST_F(CameraFrame, ACutCounterOf3SnapsForThreeFramesAndLeavesTheDivisorsAt1) {
  set(L::kWorkCameraCounter, 3);
  freeze_goals(at_whole(10, 20, 30), at_whole(40, 50, 60));
  edit_view([](ViewRecord& v) { v.target_a = v.target_b = 8; });
  step();
  ViewRecord v = view();
  EXPECT_EQ(v.eye, at_whole(10, 20, 30));
  EXPECT_EQ(v.target, at_whole(40, 50, 60));
  EXPECT_EQ(counter(), 2);
  steps(2);
  EXPECT_EQ(counter(), 0);
  edit_view([](ViewRecord& v) { v.eye_goal = at_whole(110, 20, 30); });
  step();
  v = view();
  EXPECT_EQ(v.target_a, 1);
  EXPECT_EQ(v.target_b, 1);
  EXPECT_EQ(v.eye, at_whole(110, 20, 30));
}

// The rand of the game's C library from the seed the fixture sets.
struct Rand {
  u32 seed = 1;
  s32 next() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<s32>((seed >> 16) & 0x7FFF);
  }
};

TEST_F(CameraFrame, AShakeGrowsByItsStepsAndPushesOnlyPositive) {
  freeze_goals(at_whole(0, 0, 0), at_whole(0, 0, 100));
  edit_view([](ViewRecord& v) {
    v.shake = 1;
    v.shake_time = 2;
    v.shake_amplitude[0] = fixed(2);
    v.shake_amplitude[1] = fixed(-1);
    v.shake_amplitude[2] = fixed(3);
    v.shake_step[0] = fixed(1);
    v.shake_step[2] = -fixed(4);
  });
  Rand r;
  step();
  const ViewRecord v = view();
  EXPECT_EQ(v.shake_offset, (Vec{3 * r.next(), 0, 0, 0}));  // y and z: -1 x rand is negative
  EXPECT_EQ(v.shake_amplitude[0], fixed(3));
  EXPECT_EQ(v.shake_amplitude[1], 0);  // cleared by their negative pushes
  EXPECT_EQ(v.shake_amplitude[2], 0);
  EXPECT_EQ(v.shake_time, 1);
}

TEST_F(CameraFrame, AShakeThatHasRunOutStopsWhenAskedTo) {
  freeze_goals(at_whole(0, 0, 0), at_whole(0, 0, 100));
  edit_view([](ViewRecord& v) {
    v.shake = 1;
    v.shake_time = 0;
    v.shake_stop = 1;
    v.shake_amplitude[1] = fixed(5);
    v.shake_offset = at_whole(1, 1, 1);
  });
  step();
  const ViewRecord v = view();
  EXPECT_EQ(v.shake, 0);
  EXPECT_EQ(v.shake_stop, 0);
  EXPECT_EQ(v.shake_amplitude[1], 0);
  EXPECT_EQ(v.shake_offset, (Vec{}));
}

TEST_F(CameraFrame, OutsideACutTheViewLagsOneFrameAndDuringOneItUsesThisFrames) {
  const auto lookat = [&](const Vec& eye, const Vec& target) {
    set_vec(kScratch, eye);
    set_vec(kScratch + 0x10, target);
    call(kBuildLookat, {kScratch + 0x20, kScratch, kScratch + 0x10});
    return record<Matrix>(kScratch + 0x20);
  };
  const auto same = [](const Matrix& a, const Matrix& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0 && a.t[0] == b.t[0] && a.t[1] == b.t[1] &&
           a.t[2] == b.t[2];
  };
  freeze_goals(at_whole(0, 0, 0), at_whole(100, 0, 0));
  edit_view([](ViewRecord& v) {
    v.eye = v.eye_goal;
    v.target = v.target_goal;
  });
  Matrix marker;
  marker.t[0] = 77;
  set_record(L::kCameraNextView, marker);
  step();
  EXPECT_TRUE(same(view().previous_view, marker));
  const Matrix now = lookat(at_whole(0, 0, 0), at_whole(100, 0, 0));
  EXPECT_TRUE(same(record<Matrix>(L::kCameraNextView), now));
  set(L::kCameraCutTimer, 1);
  edit_view([](ViewRecord& v) { v.target = v.target_goal = at_whole(0, 0, 100); });
  step();
  const Matrix cut = lookat(at_whole(0, 0, 0), at_whole(0, 0, 100));
  EXPECT_TRUE(same(view().previous_view, cut));
  EXPECT_TRUE(same(record<Matrix>(L::kCameraNextView), cut));
}

TEST_F(CameraFrame, TheScaledWorldIsTheViewTimesTheWorldTranslatedToTheAnchorAndScaled) {
  set(L::kCameraCutTimer, 1);
  freeze_goals(at_whole(0, 0, 0), at_whole(0, 0, 100));
  edit_view([](ViewRecord& v) {
    v.eye = v.eye_goal;
    v.target = v.target_goal;
    v.anchor = {10, 20, 30, 0};
    v.orbit_angles = {0, 1024, 0, 0};
  });
  step();
  const ViewRecord v = view();
  // The orbit turns the view a quarter turn about y; the world is not turned.
  EXPECT_EQ(v.orbit.m[0][2], 4096);
  EXPECT_EQ(v.orbit.m[2][0], -4096);
  EXPECT_EQ(v.previous_view.m[0][0], 0);
  EXPECT_NE(v.previous_view.m[0][2], 0);
  for (u32 i = 0; i < 3; ++i) {
    for (u32 j = 0; j < 3; ++j) {
      EXPECT_EQ(v.scaled_world.m[i][j], (v.previous_view.m[i][j] * 0x3000) >> 12) << i << j;
    }
  }
  // The anchor (10, 20, 30) turned by the view: x from z, z from -x.
  EXPECT_EQ(v.scaled_world.t[0], (v.previous_view.m[0][2] * 30) >> 12);
  EXPECT_EQ(v.scaled_world.t[1], (v.previous_view.m[1][1] * 20) >> 12);
  EXPECT_EQ(v.scaled_world.t[2], (v.previous_view.m[2][0] * 10) >> 12);
  EXPECT_EQ(v.world_matrix.m[1][1], 4096);
}

TEST_F(CameraFrame, TheViewAnglesAndPitchAreMeasuredFromThePointsBeforeTheyMove) {
  freeze_goals(at_whole(0, 0, 0), at_whole(0, 0, 100));
  edit_view([](ViewRecord& v) {
    v.eye = at_whole(0, 0, 0);
    v.target = at_whole(100, -100, 0);
  });
  step();
  const ViewRecord v = view();
  EXPECT_EQ(v.view_angle, -1024);
  EXPECT_EQ(v.angle, 0);
  // ratan2(100, -100), the target 45 degrees up, with the kit's roots and arctangents.
  EXPECT_NEAR(sword(L::kCameraPitch), 1536, 8);
}

TEST_F(CameraFrame, TheSpriteViewMatrixIsTheRotationOfTheSpriteAngles) {
  set(L::kWorkSpriteAngles, 1024 << 16);  // vy a quarter turn
  Matrix stale;
  stale.t[0] = 5;
  set_record(L::kSpriteViewMatrix, stale);
  step();
  const Matrix m = record<Matrix>(L::kSpriteViewMatrix);
  EXPECT_EQ(m.m[0][2], 4096);
  EXPECT_EQ(m.m[2][0], -4096);
  EXPECT_EQ(m.t[0], 0);
}

TEST_F(CameraFrame, WithADebugMonitorAttachedTheCpuTimeMarkStopsTheGame) {
  set(L::kMonitorAbsent, 0);
  set(kPollCount, 0);
  EXPECT_FALSE(qel_testkit::call_test(module, kCameraStep).has_value());
  ASSERT_TRUE(imports.message.has_value());
  EXPECT_EQ(*imports.message, "test stop at missing " + std::to_string(0xF000 + 3303))
      << "the monitor's routine, a kernel stand-in";
}

}  // namespace
}  // namespace field_view_frame_test
}  // namespace field_view_test
