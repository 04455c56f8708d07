// The move commands, run by the script interpreter: the speed from the motion divisor and the
// doubling bit, the step toward the destination and the height target, the three-dimensional
// arrival within the tolerance (and the margin of a move toward an actor), the frame budget,
// the end facing with and without the heading lock, and the destinations of each form.
#include <cmath>

#include "field_actor_moves_fixture.h"

namespace field_actor_commands_test {
namespace field_actor_move_test {
namespace {

// Set in flags by a run that leaves the actor moving and cleared by the run that ends the move,
// whereas kMotionPending is set by both.
constexpr u32 kHeightHeld = 0x40000;
constexpr u32 kMotionPending = 0x400000;
constexpr u32 kHeadingLocked = 0x8000;
// This bit is read from layer_flags, while the three above are in flags.
constexpr u32 kDoubleSpeed = 0x2000;
// Speeds are 16.16 fixed point. The divisors tried here agree with 0x4000000 / divisor: 256 gives
// 0x40000, 128 gives 0x80000 (8.0) and 4096 gives 0x4000 (0.25).
constexpr s32 kStep = 0x40000;  // divisor 256: 4.0 a frame

// The operands of the absolute and relative forms: X, Z, their flags byte, Y, all immediate.
std::vector<O> point(s32 x, s32 y, s32 z) {
  return {O::half(x), O::half(z), O::byte(0xE0), O::half(y)};
}
std::vector<O> limited(std::vector<O> operands, s32 limit) {
  operands.push_back(O::immediate(limit));
  return operands;
}

class Move : public MoveTest {
 protected:
  // A move that goes on keeps pc at its own start, 0 here, and yields, so the same command runs
  // again in the next frame. This holds for scripts that begin with the move.
  void expect_moving(const Outcome& o, const std::string& what) {
    EXPECT_EQ(o.pc, 0) << what;
    EXPECT_TRUE(o.yielded) << what;
    EXPECT_NE(actor(0).flags & kHeightHeld, 0u) << what;
  }
  // The ending run does not yield, so the script continues at once. It also puts the move's mode
  // back to 0 and its counter back to kNoLimit, which lets the next move start afresh.
  void expect_finished(const Outcome& o, std::string_view routine, u16 length,
                       const std::string& what) {
    EXPECT_EQ(o.pc, after(routine, length)) << what;
    EXPECT_FALSE(o.yielded) << what;
    EXPECT_EQ(move_mode(), 0u) << what;
    EXPECT_EQ(value(), kNoLimit) << what;
  }
  std::array<s32, 3> velocity() {
    const ActorRecord a = actor(0);
    return {a.velocity[0], a.velocity[1], a.velocity[2]};
  }
};

TEST_F(Move, TheSpeedIsTheDivisorsQuotientAndTheStepPointsAtTheDestination) {
  struct Case {
    u16 divisor;
    bool doubled;
    s32 x, y, z;
    s32 speed;
    s16 heading;
    s16 held_height;
  };
  const std::vector<Case> cases = {
      {256, false, 100, 0, 0, kStep, facing_only(0), 0},
      {256, true, 100, 0, 0, 2 * kStep, facing_only(0), 0},
      {128, false, 0, 0, 100, 2 * kStep, facing_only(3072), 0},
      {256, false, -100, 0, 0, kStep, facing_only(2048), 0},
      // Straight down or up: no planar step, the height target moves by the step (the shift
      // rounds down).
      {256, false, 0, 100, 0, kStep, 77, 4},
      {256, false, 0, -100, 0, kStep, 77, -5},
      // A zero divisor gives the console's quotient: speed -1, a fraction of a step away.
      {0, false, 100, 0, 0, -1, facing_only(2048), 0},
  };
  for (const Case& c : cases) {
    const std::string what = "divisor " + std::to_string(c.divisor) + " to (" +
                             std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                             std::to_string(c.z) + ")" + (c.doubled ? " doubled" : "");
    // The 77 is a heading that no planar case produces, so the two vertical rows can show that a
    // move without a planar step leaves both headings alone.
    edit_actor(0, [&](ActorRecord& a) {
      a.motion_divisor = c.divisor;
      a.layer_flags = c.doubled ? kDoubleSpeed : 0;
      a.heading = a.heading_goal = 77;
      a.flags = 0;
    });
    const Outcome o = command("field_event_move_to", point(c.x, c.y, c.z));
    EXPECT_EQ(sprite(0).speed, c.speed) << what;
    const auto step = step_toward({0, 0, 0}, {c.x, c.y, c.z}, c.speed);
    // The expected Y velocity is 0 even for a vertical move, because height goes through
    // held_height instead.
    EXPECT_EQ(velocity(), (std::array{step[0], 0, step[2]})) << what;
    // The zero divisor's speed of -1 is left out, since a length cannot be negative. Its sign
    // reverses the step, which is why that row heads for 2048 although the destination lies along
    // +x.
    if (c.speed > 0) {
      const double length = std::hypot(step[0], step[1], step[2]);
      EXPECT_NEAR(length, c.speed, c.speed / 100.0) << what << ": a step of the speed's length";
    }
    const ActorRecord a = actor(0);
    EXPECT_EQ(a.heading, c.heading) << what;
    EXPECT_EQ(a.heading_goal, c.heading) << what;
    // The vertical step is slightly more than 4.0 units, so rounding down gives 4 on the way down
    // but -5 on the way up.
    EXPECT_EQ(a.held_height, c.held_height) << what;
    EXPECT_EQ(a.flags, kHeightHeld | kMotionPending) << what;
    EXPECT_EQ(a.position[0], 0) << what << ": the command moves nothing itself";
    expect_moving(o, what);
    // A moving run takes one from the counter even when the move has no limit.
    EXPECT_EQ(value(), kNoLimit - 1) << what;
  }
}

TEST_F(Move, TheMoveEndsWithinTheToleranceOfTheThreeDimensionalDistance) {
  // Divisor 256: the tolerance is |8| and the move ends once the distance is 9 or less.
  struct Case {
    s32 x, y, z;
    bool moving;
  };
  // The distance counts in whole units: (7, 7, 0) is 9.9 away, counts as 9 and ends the move,
  // while (8, 7, 0) is 10.6 away and goes on. The rows along Y show that height counts like the
  // other axes.
  const std::vector<Case> cases = {
      {10, 0, 0, true}, {9, 0, 0, false}, {0, 0, -9, false},
      {0, 10, 0, true}, {0, 0, 0, false},  // on the destination itself
      {0, 9, 0, false}, {7, 7, 0, false}, {8, 7, 0, true},
  };
  for (const Case& c : cases) {
    const std::string what = "to (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                             std::to_string(c.z) + ")";
    edit_actor(0, [](ActorRecord& a) { a.flags = 0; });
    const Outcome o = command("field_event_move_to", point(c.x, c.y, c.z));
    if (c.moving) {
      expect_moving(o, what);
    } else {
      expect_finished(o, "field_event_move_to", 8, what);
      EXPECT_EQ(actor(0).flags & kHeightHeld, 0u) << what << ": no height held on the end";
      EXPECT_NE(actor(0).flags & kMotionPending, 0u) << what;
    }
  }
}

// A move that ends by arriving faces the goal heading, or locked_heading when the lock bit is set.
// One that ends because its limit is 0 keeps the heading of the step it just planned, 3072 for +z,
// and the lock does not change that.
TEST_F(Move, TheEndFacesTheGoalOrTheLockedHeadingAndLimitZeroFacesTheStep) {
  struct Case {
    const char* routine;
    std::vector<O> operands;
    u16 length;
    bool locked;
    s16 heading;
  };
  // A destination 5 units along +z ends the move on its first run.
  const std::vector<Case> cases = {
      {"field_event_move_to", point(0, 0, 5), 8, false, facing_only(600)},
      {"field_event_move_to", point(0, 0, 5), 8, true, facing_only(1234)},
      {"field_event_move_to_limited", limited(point(0, 0, 5), 3), 10, true, facing_only(1234)},
      {"field_event_move_to_limited", limited(point(0, 0, 100), 0), 10, false, facing_only(3072)},
      {"field_event_move_to_limited", limited(point(0, 0, 100), 0), 10, true, facing_only(3072)},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.routine) + (c.locked ? " locked" : "");
    edit_actor(0, [&](ActorRecord& a) {
      a.heading = a.heading_goal = 600;
      a.locked_heading = 1234;
      a.flags = c.locked ? kHeadingLocked : 0;
    });
    expect_finished(command(c.routine, c.operands), c.routine, c.length, what);
    EXPECT_EQ(actor(0).heading, c.heading) << what;
    EXPECT_EQ(actor(0).heading_goal, c.heading) << what;
    const auto step = step_toward({0, 0, 0}, {0, 0, c.operands[1].value}, kStep);
    EXPECT_EQ(velocity(), (std::array{0, 0, step[2]})) << what << ": the step stays";
  }
}

TEST_F(Move, AStepBelowOneUnitOnBothAxesLeavesTheHeadings) {
  // Divisor 4096: 0.25 a frame. Toward +x and +z the halves stay 0; toward -x the negative
  // component counts as a turn.
  struct Case {
    s32 x, z;
    bool turns;
  };
  // The upper half of a step of 0.25 is 0, but that of -0.25 is -1, because the shift rounds down.
  // So (-100, 0) counts as a planar step and turns the actor, while the two positive rows do not.
  for (const Case& c : {Case{100, 100, false}, Case{1, 1, false}, Case{-100, 0, true}}) {
    const std::string what = "to (" + std::to_string(c.x) + ", " + std::to_string(c.z) + ")";
    edit_actor(0, [](ActorRecord& a) {
      a.motion_divisor = 4096;
      a.heading = a.heading_goal = 77;
    });
    command("field_event_move_to", point(c.x, 0, c.z));
    EXPECT_EQ(actor(0).heading, c.turns ? facing_only(2048) : 77) << what;
    EXPECT_EQ(actor(0).heading_goal, c.turns ? facing_only(2048) : 77) << what;
  }
}

TEST_F(Move, ALimitedMoveTakesAtMostItsLimitOfMovingRuns) {
  auto a = ScriptAssembler(overlay());
  a.op("field_event_move_to_limited", limited(point(500, 0, 0), 3));
  load(a);
  for (u32 run = 1; run <= 3; ++run) {
    expect_moving(again(), "run " + std::to_string(run));
    // The counter goes 2, 1, 0 over the three moving runs. The fourth run finds 0 and ends the
    // move, although the destination is still far away.
    EXPECT_EQ(value(), 3 - run) << run;
  }
  expect_finished(again(), "field_event_move_to_limited", 10, "run 4");
}

TEST_F(Move, TheRelativeAndAngleFormsKeepTheirStartForTheWholeMove) {
  struct Case {
    const char* routine;
    std::vector<O> operands;
    u32 mode;
    std::array<s32, 3> destination;
  };
  const auto angle = [](s32 a) {
    return std::vector<O>{O::immediate(a), O::half(-3), O::immediate(9), O::byte(0x80)};
  };
  // From (10, 0, 20); angle 0 aims 32 units along +x, angle 1024 32 units along -z.
  const std::vector<Case> cases = {
      {"field_event_move_by", point(100, 0, 0), 1, {110, 0, 20}},
      {"field_event_move_by_limited", limited(point(0, 6, -100), 9), 1, {10, 6, -80}},
      {"field_event_move_angle", angle(0), 3, {42, -3, 20}},
      {"field_event_move_angle", angle(1024), 3, {10, -3, -12}},
      {"field_event_move_angle", angle(4096 + 1024), 3, {10, -3, -12}},
  };
  for (const Case& c : cases) {
    const std::string what = c.routine;
    // The moves in this table are left unfinished, so the slot has to be reset or the next case
    // would carry on the previous one.
    set_slot(0, kNoLimit, 0);
    stand(0, 10, 0, 20);
    // 555 is overwritten by the first run, which stores the start position in target for these
    // forms.
    edit_actor(0, [](ActorRecord& a) { a.target[0] = a.target[1] = a.target[2] = 555; });
    auto a = ScriptAssembler(overlay());
    a.op(c.routine, c.operands);
    load(a);
    expect_moving(again(), what);
    EXPECT_EQ(move_mode(), c.mode) << what;
    auto step = step_toward({10, 0, 20}, c.destination, kStep);
    EXPECT_EQ(velocity(), (std::array{step[0], 0, step[2]})) << what;
    // Halfway there, the destination stays where the first run put it.
    const std::array<s32, 3> halfway = {(10 + c.destination[0]) / 2, 0,
                                        (20 + c.destination[2]) / 2};
    stand(0, halfway[0], halfway[1], halfway[2]);
    expect_moving(again(), what + " again");
    // Target holds the start and not the destination, which is worked out from it on each run. For
    // the first row that is 10 + 100 = 110 throughout; measured from the halfway point 60 it would
    // have moved on to 160.
    EXPECT_EQ((std::array{actor(0).target[0], actor(0).target[1], actor(0).target[2]}),
              (std::array{10, 0, 20}))
        << what;
    step = step_toward(halfway, c.destination, kStep);
    EXPECT_EQ(velocity(), (std::array{step[0], 0, step[2]})) << what;
  }
}

TEST_F(Move, TheAngleFormsDestinationLies32UnitsFromItsStart) {
  // From (10, 0, 20) along +x to (42, -3, 20): at 33 the distance is 9 and the move ends.
  auto a = ScriptAssembler(overlay());
  a.op("field_event_move_angle", {O::immediate(0), O::half(-3), O::immediate(50), O::byte(0x80)});
  load(a);
  stand(0, 10, 0, 20);
  // This first run records the start (10, 0, 20). It must come before the actor is put elsewhere,
  // or the 32 units would be measured from the new place.
  again();
  for (const auto& [x, moving] : {std::pair{30, true}, std::pair{33, false}}) {
    stand(0, x, -3, 20);
    const Outcome o = again();
    EXPECT_EQ(o.yielded, moving) << x;
  }
}

TEST_F(Move, AMoveTowardAnActorFollowsItUntilWithinTheMarginOfBothRadii) {
  // Tolerance 8, margin |16 + 16| = 32: the move ends at a distance of 41 or less.
  auto a = ScriptAssembler(overlay());
  a.op("field_event_move_to_actor", {O::actor(1), O::half(0), O::byte(0x80)});
  load(a);
  struct Case {
    s32 x, z;
    bool moving;
  };
  // Actor 0 stays at the origin, since the command itself moves nothing, so the other actor's
  // offset is the distance: 43 goes on and 41 ends. The ending case comes last because it advances
  // pc past the move.
  for (const Case& c :
       {Case{100, 0, true}, Case{0, 100, true}, Case{0, 43, true}, Case{-41, 0, false}}) {
    const std::string what = "other at (" + std::to_string(c.x) + ", " + std::to_string(c.z) + ")";
    stand(1, c.x, 0, c.z);
    const Outcome o = again();
    // Here target is the other actor's position, written again on each run, and not the start as
    // in the relative and angle forms.
    EXPECT_EQ((std::array{actor(0).target[0], actor(0).target[1], actor(0).target[2]}),
              (std::array{c.x, 0, c.z}))
        << what;
    const auto step = step_toward({0, 0, 0}, {c.x, 0, c.z}, kStep);
    EXPECT_EQ(velocity(), (std::array{step[0], 0, step[2]})) << what;
    if (c.moving) {
      expect_moving(o, what);
      EXPECT_EQ(move_mode(), 2u) << what;
    } else {
      expect_finished(o, "field_event_move_to_actor", 5, what);
    }
  }
}

TEST_F(Move, AMoveTowardAnEmptyPartySlotEndsAtOnceWritingOnlyTheSpeed) {
  for (const char* routine : {"field_event_move_to_actor", "field_event_move_to_actor_limited"}) {
    std::vector<O> operands = {O::actor(O::party_slot(0)), O::half(0), O::byte(0x80)};
    // The limit operand adds 2 to the length, hence 7 against 5.
    const bool is_limited = std::string_view(routine).ends_with("limited");
    if (is_limited) operands.push_back(O::immediate(5));
    edit_actor(0, [](ActorRecord& a) {
      a.flags = 0;
      a.velocity[0] = a.target[0] = 7;
    });
    expect_finished(command(routine, operands), routine, is_limited ? 7 : 5, routine);
    EXPECT_EQ(actor(0).velocity[0], 7) << routine;
    EXPECT_EQ(actor(0).target[0], 7) << routine;
    // Even kMotionPending stays clear, unlike at an ordinary arrival. The speed is written all the
    // same, so it is set whether or not the operand names an actor.
    EXPECT_EQ(actor(0).flags, 0u) << routine;
    EXPECT_EQ(sprite(0).speed, kStep) << routine;
  }
}

}  // namespace
}  // namespace field_actor_move_test
}  // namespace field_actor_commands_test
