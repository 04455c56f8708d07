// The straight walk and the wander commands, run by the script interpreter frame by frame: the
// plan (frame count, equal steps, the unreduced heading), one step a frame with the drawable in
// step, the final placement on the frame after the last step, the budget of the limited form,
// the animations with and without the override or the keep bit, and the wander's 16th runs.
#include "field_actor_moves_fixture.h"

namespace field_actor_commands_test {
namespace field_actor_walk_test {
namespace {

constexpr u32 kPlaced = 0x10000;
constexpr u32 kKeepAnimation = 0x2000000;
constexpr s32 kStep = 0x40000;

// The start form (X at 2, Z at 4, Y at 6, all immediate) and the continuation of each command.
std::vector<O> start(s32 x, s32 y, s32 z) {
  return {O::byte(0), O::half(x), O::half(z), O::half(y), O::byte(0xE0)};
}

class Walk : public MoveTest {
 protected:
  // A walk to (x, y, z), then a yield; limit < 0 for the plain command.
  void load_walk(s32 x, s32 y, s32 z, s32 limit = -1) {
    auto a = ScriptAssembler(overlay());
    if (limit < 0) {
      a.op("field_event_walk", start(x, y, z));
      a.op("field_event_walk", {O::byte(1)});
    } else {
      a.op("field_event_walk_limited", start(x, y, z));
      a.op("field_event_walk_limited", {O::byte(1), O::immediate(limit)});
    }
    a.op("field_event_yield");
    load(a);
    make_current(runner, 0);
  }
  std::array<s32, 3> last_step() {
    const ActorRecord a = actor(0);
    return {a.last_step[0], a.last_step[1], a.last_step[2]};
  }
  // The drawable follows the position: the translation in whole units, the sprite in 16.16.
  void expect_drawn_at_position(const std::string& what) {
    const ActorRecord a = actor(0);
    const DescriptorRecord d = descriptor(0);
    const SpriteRecord s = sprite(0);
    EXPECT_EQ((std::array{d.matrix.t[0], d.matrix.t[1], d.matrix.t[2]}),
              (std::array{a.whole(0), a.whole(1), a.whole(2)}))
        << what;
    EXPECT_EQ((std::array{s.x, s.y, s.z}), position()) << what;
  }
  static constexpr u16 kAfterPair = 11, kAfterLimitedPair = 13;
};

// The walk mesh's lengths come from the geometry unit's table root, which the kit's tables make
// 99 for a length of 100 and 100 for (100, 0, 7): that walk is the distance 100.
TEST_F(Walk, DistanceHundredAtDivisor256TakesTwentyFiveStepsAndPlacesOnTheTwentySixthFrame) {
  constexpr s32 kStepZ = (7 << 16) / 25;
  load_walk(100, 0, 7);
  const Outcome first = frame();
  EXPECT_EQ(first.pc, 9) << "the start form passes on to the continuation in the same frame";
  EXPECT_TRUE(first.yielded);
  EXPECT_EQ(actor(0).walk_frames, 24);
  EXPECT_EQ((std::array{actor(0).target[0], actor(0).target[1], actor(0).target[2]}),
            (std::array{kStep, 0, kStepZ}));
  EXPECT_EQ(actor(0).heading, 0);
  EXPECT_EQ(actor(0).heading_goal, 0);
  for (s32 f = 2; f <= 25; ++f) {
    const Outcome o = frame();
    EXPECT_EQ(o.pc, 9) << f;
    EXPECT_TRUE(o.yielded) << f;
    EXPECT_EQ(position(), (std::array{f * kStep, 0, f * kStepZ})) << f;
    EXPECT_EQ(last_step(), (std::array{kStep, 0, kStepZ})) << f;
    expect_drawn_at_position("frame " + std::to_string(f));
  }
  EXPECT_EQ(actor(0).walk_frames, 0);
  const Outcome end = frame();
  EXPECT_EQ(end.pc, kAfterPair + 1) << "the yield after the pair ran in the same frame";
  EXPECT_EQ(position(), (std::array{100 << 16, 0, 7 << 16}));
  EXPECT_EQ(last_step(), (std::array{0, 0, (7 << 16) - 25 * kStepZ}));
  EXPECT_EQ(actor(0).walk_frames, 0xFFFF);
  EXPECT_EQ(value(), kNoLimit);
  EXPECT_NE(actor(0).flags & kPlaced, 0u);
  expect_drawn_at_position("the end");
  // The walking animation at the start, the idle one (0 after a reset) at the end.
  EXPECT_EQ(animations(), (std::vector<u32>{1, 0}));
}

TEST_F(Walk, TheFinalPlacementMakesUpTheStepsRemainderAndRecordsIt) {
  // Divisor 341: 3.003 a frame, so 10 units take 3 steps of 218,453 (short of 10.0 by 1).
  edit_actor(0, [](ActorRecord& a) { a.motion_divisor = 341; });
  load_walk(10, 0, 0);
  frame();
  EXPECT_EQ(actor(0).walk_frames, 2);
  EXPECT_EQ(actor(0).target[0], 218453);
  frame();
  frame();
  EXPECT_EQ(position(), (std::array{3 * 218453, 0, 0}));
  EXPECT_EQ(frame().pc, kAfterPair + 1);
  EXPECT_EQ(position(), (std::array{10 << 16, 0, 0}));
  EXPECT_EQ(last_step(), (std::array{1, 0, 0}));
}

TEST_F(Walk, PlansForEdgePointsAndDivisors) {
  struct Case {
    const char* what;
    u16 divisor;
    s32 x, y, z;
    u16 frames_after_first;  // walk_frames after frame 1 (0xFFFF: placed in frame 1)
    s16 heading;             // 77: left as it was
    u16 pc_after_first;
  };
  const std::vector<Case> cases = {
      // Distance 0: one zero step, then the end.
      {"distance 0", 256, 0, 0, 0, 0, 77, 9},
      {"straight above", 256, 0, -40, 0, 9, 77, 9},
      // Along +z the unreduced heading is -1024 (bit 15 set), not 3072.
      {"along +z", 256, 7, 0, 100, 24, -1024, 9},
      // Steps below one unit on x and z, the point off the actor's x: ratan2(0, 0) is 0.
      {"sub-unit step", 4096, 1, 100, 7, 99, 0, 9},
      // A zero divisor: minus the distance frames, so the first continuation places at once.
      // (The kit's root of 100 squared is 99.)
      {"zero divisor", 0, 100, 0, 0, static_cast<u16>(-100), -2048, kAfterPair + 1},
  };
  for (const Case& c : cases) {
    stand(0, 0, 0, 0);
    edit_actor(0, [&](ActorRecord& a) {
      a.motion_divisor = c.divisor;
      a.heading = a.heading_goal = 77;
    });
    load_walk(c.x, c.y, c.z);
    const Outcome o = frame();
    EXPECT_EQ(o.pc, c.pc_after_first) << c.what;
    EXPECT_EQ(actor(0).walk_frames, c.frames_after_first) << c.what;
    EXPECT_EQ(actor(0).heading, c.heading) << c.what;
    EXPECT_EQ(actor(0).heading_goal, c.heading) << c.what;
    if (o.pc == 9) {
      for (u32 f = 0; f < 200 && pc(runner) == 9; ++f) frame();
    }
    EXPECT_EQ(position(), (std::array{c.x << 16, c.y << 16, c.z << 16})) << c.what;
  }
}

TEST_F(Walk, ANegativeHeadingStopsTheSpritesPlanarSpeed) {
  SpriteRecord s = sprite(0);
  s.speed_x = s.speed_z = 0x1234000;
  set_sprite(0, s);
  load_walk(0, 0, 100);
  frame();
  EXPECT_EQ(sprite(0).speed_x, 0);
  EXPECT_EQ(sprite(0).speed_z, 0);
  // Along -z the heading 1024 walks the sprite's planar speed along it.
  stand(0, 0, 0, 0);
  load_walk(0, 0, -100);
  frame();
  EXPECT_EQ(actor(0).heading, 1024);
  EXPECT_EQ(sprite(0).speed_x, 0);
  EXPECT_LT(sprite(0).speed_z, 0);
}

TEST_F(Walk, TheOverrideIsStartedOnceAndTheKeepBitStartsNothing) {
  struct Case {
    s16 override_animation;
    u32 flags;
    std::vector<u32> started;
    s16 current;
  };
  for (const Case& c :
       {Case{5, 0, {5}, 5}, Case{255, kKeepAnimation, {}, 3}, Case{255, 0, {1, 7}, 7}}) {
    const std::string what = "override " + std::to_string(c.override_animation);
    clear_calls();
    stand(0, 0, 0, 0);
    edit_actor(0, [&](ActorRecord& a) {
      a.animation_override = c.override_animation;
      a.flags = c.flags;
      a.current_animation = 3;
      a.idle_animation = 7;
    });
    load_walk(8, 0, 0);
    for (u32 f = 0; f < 3; ++f) frame();
    EXPECT_EQ(pc(runner), kAfterPair + 1) << what;
    EXPECT_EQ(animations(), c.started) << what;
    EXPECT_EQ(actor(0).current_animation, c.current) << what;
  }
}

TEST_F(Walk, TheLimitedWalkEndsWhereTheActorStandsWhenItsBudgetRunsOut) {
  struct Case {
    s32 limit;
    s32 steps;
    s32 last_step;
  };
  for (const Case& c : {Case{3, 3, kStep}, Case{0, 0, 0}}) {
    const std::string what = "limit " + std::to_string(c.limit);
    stand(0, 0, 0, 0);
    edit_actor(0, [](ActorRecord& a) { a.last_step[0] = a.last_step[1] = a.last_step[2] = 0; });
    load_walk(100, 0, 7, c.limit);
    for (s32 f = 0; f < c.steps; ++f) EXPECT_EQ(frame().pc, 9) << what;
    const Outcome end = frame();
    EXPECT_EQ(end.pc, kAfterLimitedPair + 1) << what;
    EXPECT_EQ(position()[0], c.steps * kStep) << what;
    EXPECT_EQ(last_step()[0], c.last_step) << what;
    EXPECT_EQ(value(), kNoLimit) << what;
    EXPECT_EQ(actor(0).walk_frames, static_cast<u16>(24 - c.steps)) << what;
    EXPECT_EQ(actor(0).heading, 0) << what;
  }
}

TEST_F(Walk, WanderTurnsAnEighthOnEverySixteenthRunOnly) {
  struct Case {
    bool pause;
    s32 rand;
    s16 sixteenth;  // the heading of the 16th run
    s16 goal_after;
  };
  const s16 goal = 1000;
  const std::vector<Case> cases = {
      {false, 2, goal + 0x200, goal},
      {false, 3, (goal + 0xE00) & 0xFFF, goal},
      {true, 0x40, goal + 0x200, goal},
      {true, 0x41, (goal + 0xE00) & 0xFFF, goal},
      {true, 0x10, facing_only(goal), facing_only(goal)},
      {true, 0x21, facing_only(goal), facing_only(goal)},
  };
  for (const Case& c : cases) {
    const std::string what =
        std::string(c.pause ? "pause" : "wander") + " rand " + std::to_string(c.rand);
    clear_calls();
    set_rand({c.rand});
    edit_actor(0, [&](ActorRecord& a) {
      a.walk_frames = 0;
      a.heading = 5;
      a.heading_goal = goal;
    });
    auto a = ScriptAssembler(overlay());
    a.op(c.pause ? "field_event_wander_pause" : "field_event_wander");
    load(a);
    for (u32 run = 1; run <= 17; ++run) {
      const Outcome o = again();
      EXPECT_EQ(o.pc, after(c.pause ? "field_event_wander_pause" : "field_event_wander", 1));
      EXPECT_TRUE(o.yielded);
      const s16 expected = run == 16 ? c.sixteenth : run < 16 ? goal : c.goal_after;
      EXPECT_EQ(actor(0).heading, expected) << what << " run " << run;
    }
    EXPECT_EQ(actor(0).heading_goal, c.goal_after) << what;
    EXPECT_EQ(count_of(kCallRand), 1u) << what;
  }
}

TEST_F(Walk, WanderKeepsTheGoalsBit15OnItsRunsAndDropsItOnTheTurn) {
  set_rand({2});
  edit_actor(0, [](ActorRecord& a) {
    a.walk_frames = 14;
    a.heading_goal = facing_only(1000);
  });
  auto a = ScriptAssembler(overlay());
  a.op("field_event_wander");
  load(a);
  again();
  EXPECT_EQ(actor(0).heading, facing_only(1000));
  again();
  EXPECT_EQ(actor(0).heading, 1000 + 0x200);
}

}  // namespace
}  // namespace field_actor_walk_test
}  // namespace field_actor_commands_test
