// The actors' shake, swing, stop and sync commands, run as steps of the script interpreter: the
// drawn model slid out and back or swung open and shut, the shared out state, the stops and the
// position sync.
#include "field_actor_commands_fixture.h"

namespace field_actor_commands_test {
namespace {

// kModelOut is a bit of the actor's flags and outlasts the command; kUnderWay is a bit of its
// state and is set only while a shake runs.
constexpr u32 kModelOut = 0x100000;
constexpr u32 kUnderWay = 0x20;

class Shake : public ActorCommandTest {
 protected:
  void SetUp() override {
    ActorCommandTest::SetUp();
    edit_actor(0, [](ActorRecord& a) {
      a.position[0] = fixed(40);
      a.position[1] = fixed(-8);
      a.position[2] = fixed(25);
    });
    edit_descriptor(0, [](DescriptorRecord& d) {
      d.matrix.t[0] = 40;
      d.matrix.t[1] = -8;
      d.matrix.t[2] = 25;
    });
    set(L::kCurrentEventDescriptor, field.descriptor(0));
  }
  // Runs the loaded command until it advances; gives the runs it took.
  u32 runs_until_done(u32 limit = 300) {
    // A pc of 0 means the command stays and is run again. The run that started it is not counted,
    // and a result of 0 means the limit ran out, which no test expects.
    for (u32 n = 1; n <= limit; ++n) {
      if (again().pc != 0) return n;
    }
    return 0;
  }
  std::array<s32, 3> drawn() {
    const DescriptorRecord d = descriptor(0);
    return {d.matrix.t[0], d.matrix.t[1], d.matrix.t[2]};
  }
  Outcome shake(const char* routine, s32 step, s32 frames, s32 direction) {
    return command(routine, {O::immediate(step), O::immediate(frames), O::immediate(direction)});
  }
};

TEST_F(Shake, AShakeOutSlidesTheDrawnModelAndABackShakeReturnsIt) {
  // 5 frames give four steps of 32 / 16 = 2 units, so the model moves 8 units in x, from 40 to 48.
  const Outcome first = shake("field_event_shake_actor", 32, 5, 1024);
  EXPECT_EQ(first.pc, 0);  // the start run stays
  EXPECT_FALSE(first.yielded);
  EXPECT_EQ(calls(), (std::vector<Call>{{kCallPlayEffect, 8, 3, 0}}));
  EXPECT_EQ(actor(0).state & kUnderWay, kUnderWay);
  EXPECT_EQ(runs_until_done(), 5u);  // four steps, then the run that ends it
  EXPECT_EQ(drawn(), (std::array{48, -8, 25}));
  const ActorRecord a = actor(0);
  EXPECT_EQ(a.flags & kModelOut, kModelOut);
  EXPECT_EQ(a.state & kUnderWay, 0u);
  // The step is back at 0 when the command ends, ready for the next shake to start afresh.
  EXPECT_EQ(a.shake_step, 0);
  EXPECT_EQ(a.position[0], fixed(40)) << "the actor itself never moves";
  // Out already: the shake is skipped.
  const Outcome skipped = shake("field_event_shake_actor", 32, 5, 1024);
  EXPECT_EQ(skipped.pc, after("field_event_shake_actor", 7));
  EXPECT_EQ(drawn(), (std::array{48, -8, 25}));
  // The same operands undo the slide: the back shake runs the other way, from 48 to 40.
  shake("field_event_shake_actor_back", 32, 5, 1024);
  EXPECT_EQ(runs_until_done(), 5u);
  EXPECT_EQ(drawn(), (std::array{40, -8, 25}));
  EXPECT_EQ(actor(0).flags & kModelOut, 0u);
  // In again: the back shake is skipped.
  EXPECT_EQ(shake("field_event_shake_actor_back", 32, 5, 1024).pc,
            after("field_event_shake_actor_back", 7));
}

TEST_F(Shake, TheShakeDirectionIsRelativeToTheModelsTurnOrVertical) {
  struct Case {
    s16 turn;
    s32 step, frames, direction;
    std::array<s32, 3> drawn;
  };
  // Each step moves step / 16 units along the angle, or step / 4096 units up or down.
  for (const Case& c :
       {Case{1024, 32, 3, 1024, {40, -8, 21}}, Case{0, 32, 3, 2048, {40, -8, 21}},
        Case{0, 4096, 4, 0x1000, {40, -11, 25}}, Case{0, 4096, 4, 0x1001, {40, -5, 25}}}) {
    // The out mark of the case before has to go, or this shake would be skipped.
    edit_actor(0, [](ActorRecord& a) { a.flags = 0; });
    edit_descriptor(0, [&](DescriptorRecord& d) {
      d.rotation[1] = c.turn;
      d.matrix.t[0] = 40;
      d.matrix.t[1] = -8;
      d.matrix.t[2] = 25;
    });
    shake("field_event_shake_actor", c.step, c.frames, c.direction);
    runs_until_done();
    EXPECT_EQ(drawn(), c.drawn) << c.turn << " " << c.direction;
  }
}

TEST_F(Shake, OneFrameEndsAtOnceAndLongShakesEndAfter255Steps) {
  shake("field_event_shake_actor", 16, 1, 1024);
  // One frame leaves no step to take, yet the command still marks the model as out.
  EXPECT_EQ(runs_until_done(), 1u);
  EXPECT_EQ(drawn(), (std::array{40, -8, 25}));
  EXPECT_EQ(actor(0).flags & kModelOut, kModelOut);
  edit_actor(0, [](ActorRecord& a) { a.flags = 0; });
  shake("field_event_shake_actor", 16, 1000, 1024);
  // 1000 frames are cut to 255 steps of one unit, and one more run ends the command.
  EXPECT_EQ(runs_until_done(), 256u);
  EXPECT_EQ(drawn()[0], 40 + 255);
}

TEST_F(Shake, ASwingTurnsTheModel960AndBack) {
  edit_descriptor(0, [](DescriptorRecord& d) { d.rotation[1] = 100; });
  // Byte 1 swings towards smaller angles and byte 0 towards larger ones; the close takes the same
  // byte and returns to 100. The angle is not wrapped, so 100 - 960 stays -860.
  for (const auto& [b, open, shut] :
       {std::tuple{1, 100 - 960, 100}, std::tuple{0, 100 + 960, 100}}) {
    const Outcome start = command("field_event_swing_open", {O::byte(b)});
    EXPECT_EQ(start.pc, 0);
    EXPECT_EQ(runs_until_done(), 31u);
    EXPECT_EQ(descriptor(0).rotation[1], open) << b;
    EXPECT_EQ(actor(0).flags & kModelOut, kModelOut);
    // Open again: skipped, the rotation unchanged.
    EXPECT_EQ(command("field_event_swing_open", {O::byte(b)}).pc,
              after("field_event_swing_open", 2));
    EXPECT_EQ(descriptor(0).rotation[1], open);
    command("field_event_swing_close", {O::byte(b)});
    EXPECT_EQ(runs_until_done(), 31u);
    EXPECT_EQ(descriptor(0).rotation[1], shut) << b;
    EXPECT_EQ(actor(0).flags & kModelOut, 0u);
  }
  // Never opened: the close is skipped.
  set(kCalls, 0);
  EXPECT_EQ(command("field_event_swing_close", {O::byte(0)}).pc,
            after("field_event_swing_close", 2));
  EXPECT_EQ(descriptor(0).rotation[1], 100);
  // The skipped close makes none of the recorded calls, so no effect is played for it.
  EXPECT_TRUE(calls().empty());
}

TEST_F(Shake, AnOpenDoorSkipsTheShake) {
  // Swing and shake share the kModelOut mark, so either one leaves the model out for the other.
  command("field_event_swing_open", {O::byte(0)});
  runs_until_done();
  EXPECT_EQ(shake("field_event_shake_actor", 32, 5, 1024).pc, after("field_event_shake_actor", 7));
  EXPECT_EQ(drawn(), (std::array{40, -8, 25}));
}

TEST_F(Shake, StopEndsTheMotionAndYieldsStopHoldStays) {
  for (const auto& [routine, length] :
       {std::pair{"field_event_stop", 1}, std::pair{"field_event_stop_hold", 0}}) {
    edit_actor(0, [](ActorRecord& a) {
      for (u32 k = 0; k < 3; ++k) a.velocity[k] = a.last_step[k] = 5;
      a.heading = 0x123;
      a.heading_goal = 0x456;
    });
    SpriteRecord s = sprite(0);
    s.speed = s.speed_x = s.speed_y = s.speed_z = 7;
    set_sprite(0, s);
    expect_done(command(routine), routine, static_cast<u16>(length), true);
    const ActorRecord a = actor(0);
    EXPECT_EQ((std::array{a.velocity[0], a.velocity[1], a.velocity[2], a.last_step[0],
                          a.last_step[1], a.last_step[2]}),
              (std::array{0, 0, 0, 0, 0, 0}));
    // The old goal 0x456 is dropped: heading and goal both become the current heading with the top
    // bit set.
    EXPECT_EQ(a.heading, static_cast<s16>(0x8123));
    EXPECT_EQ(a.heading_goal, static_cast<s16>(0x8123));
    s = sprite(0);
    // The sprite's speed along y is kept while the others are cleared, so a stop does not end
    // vertical motion.
    EXPECT_EQ((std::array{s.speed, s.speed_x, s.speed_z, s.speed_y}), (std::array{0, 0, 0, 7}));
  }
}

TEST_F(Shake, StopHideStopsAndHidesTheNamedActorAndClosesTheRunnersWindow) {
  edit_actor(2, [](ActorRecord& a) {
    a.velocity[0] = a.last_step[2] = 5;
    a.heading = 0x10;
    a.flags = 0x80;
  });
  set(kOwnWindow, 1);
  // This is the second window record, the one kOwnWindow names; 3 is just a non-zero value to see
  // cleared.
  set_half(kWindows + kWindowSize + kWindowCleared, 3);
  expect_done(command("field_event_stop_hide_actor", {O::actor(2)}), "field_event_stop_hide_actor",
              2);
  const ActorRecord a = actor(2);
  EXPECT_EQ(a.velocity[0], 0);
  EXPECT_EQ(a.last_step[2], 0);
  // Bit 0 is added to the flags and the 0x80 already there is kept.
  EXPECT_EQ(a.flags, 0x81u);
  EXPECT_EQ(a.heading, static_cast<s16>(0x8010));
  EXPECT_EQ(a.heading_goal, static_cast<s16>(0x8010));
  EXPECT_EQ(half(kWindows + kWindowSize + kWindowCleared), 0);
  // Party slot 2 empty: only pc moves.
  set_half(kWindows + kWindowSize + kWindowCleared, 3);
  const ActorRecord before = actor(0);
  expect_done(command("field_event_stop_hide_actor", {O::actor(O::party_slot(2))}),
              "field_event_stop_hide_actor", 2);
  EXPECT_EQ(actor(0).flags, before.flags);
  EXPECT_EQ(half(kWindows + kWindowSize + kWindowCleared), 3);
}

TEST_F(Shake, SyncCopiesThePositionIntoTheDescriptorAndSprite) {
  edit_actor(0, [](ActorRecord& a) {
    // The half unit separates the two forms: the descriptor gets -3, the whole part rounded down,
    // while the sprite gets the full fixed-point value.
    a.position[0] = fixed(-3) + 0x8000;
    a.position[1] = fixed(-20);
    a.position[2] = fixed(70000 & 0x7FFF);
    a.heading = 0x222;
  });
  SpriteRecord s = sprite(0);
  s.speed_y = 9;
  s.speed_x = 4;
  set_sprite(0, s);
  make_current(0, 0);
  call(kSyncPosition);
  const ActorRecord a = actor(0);
  const DescriptorRecord d = descriptor(0);
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(d.matrix.t[k], a.position[k] >> 16) << k;
    EXPECT_EQ(d.transform.t[k], a.position[k] >> 16) << k;
  }
  s = sprite(0);
  EXPECT_EQ((std::array{s.x, s.y, s.z}), (std::array{a.position[0], a.position[1], a.position[2]}));
  // The reverse of a stop: the sync clears the speed along y and leaves the one along x, and the
  // heading gets no top bit.
  EXPECT_EQ(s.speed_y, 0);
  EXPECT_EQ(s.speed_x, 4);
  EXPECT_EQ(s.ground, -20);
  EXPECT_EQ(a.ground_y, -20);
  EXPECT_EQ(a.heading, 0x222);
}

}  // namespace
}  // namespace field_actor_commands_test
