// The turn-and-move commands, run by the script interpreter: a speed already in the model kept,
// the planar arrival, steering headings without bit 15 and the end facing with it (or without,
// for limit 0), the angle form's budget, the forced absolute mode, and the move toward the
// controlled actor named by index or by party slot.
#include "field_actor_moves_fixture.h"

namespace field_actor_commands_test {
namespace field_actor_turn_move_test {
namespace {

constexpr u32 kMotionPending = 0x400000;
constexpr u32 kTowardControlled = 0x200000;
constexpr u32 kKeepAnimation = 0x2000000;
constexpr u32 kJumpRequested = 0x800;
// This is a bit of the actor's flags word. It equals kFacingOnly in value, but that one belongs to
// a heading.
constexpr u32 kHeadingLocked = 0x8000;
constexpr u32 kDoubleSpeed = 0x2000;
constexpr u32 kWorkControlled = L::kWork + 0x1F4;

std::vector<O> point(s32 x, s32 z) {
  return {O::selected_immediate(x), O::selected_immediate(z), O::flag_byte()};
}
// The limit goes after the flag byte and adds two bytes, so the limited point forms are 8 long
// instead of 6.
std::vector<O> limited(std::vector<O> operands, s32 limit) {
  operands.push_back(O::immediate(limit));
  return operands;
}

class TurnMove : public MoveTest {
 protected:
  // The values are markers: 600 shows that no steering took place, 1234 that the locked heading
  // was used, and the 9s that velocity and held height were left alone.
  void SetUp() override {
    MoveTest::SetUp();
    edit_actor(0, [](ActorRecord& a) {
      a.heading = a.heading_goal = 600;
      a.locked_heading = 1234;
      a.flags = 0;
      a.velocity[0] = a.held_height = 9;
    });
  }
  // Steering yields with pc still at 0, so the same instruction runs again next time, and it
  // writes heading and goal alike.
  void expect_steering(const Outcome& o, s16 heading, const std::string& what) {
    EXPECT_EQ(o.pc, 0) << what;
    EXPECT_TRUE(o.yielded) << what;
    EXPECT_EQ(actor(0).heading, heading) << what;
    EXPECT_EQ(actor(0).heading_goal, heading) << what;
  }
  // A finished move does not yield, so the run can go on to the next instruction, and the slot
  // must be idle again.
  void expect_finished(const Outcome& o, std::string_view routine, u16 length, s16 heading,
                       const std::string& what) {
    EXPECT_EQ(o.pc, after(routine, length)) << what;
    EXPECT_FALSE(o.yielded) << what;
    EXPECT_EQ(move_mode(), 0u) << what;
    EXPECT_EQ(value(), kNoLimit) << what;
    EXPECT_EQ(actor(0).heading, heading) << what;
    EXPECT_EQ(actor(0).heading_goal, heading) << what;
  }
};

// Pairs of rows straddle the tolerance: at 0x20000 the shift gives 4, plus 1 is 5, so x 5 ends and
// x 6 steers. A zero speed becomes 0x40000. The doubling bit gives 0x80000 whatever the model
// held, so 2.0 becomes 8.0, not 4.0.
TEST_F(TurnMove, AModelSpeedIsKeptUnlessZeroOrDoubledAndTheToleranceFollowsIt) {
  struct Case {
    s32 speed;
    bool doubled;
    s32 x;
    s32 kept;
    bool steering;
  };
  // Tolerance |speed >> 15| + 1: 5 for 2.0, 9 for 4.0, 17 for 8.0.
  const std::vector<Case> cases = {
      {0x20000, false, 6, 0x20000, true}, {0x20000, false, 5, 0x20000, false},
      {0, false, 10, 0x40000, true},      {0, false, 9, 0x40000, false},
      {0x20000, true, 18, 0x80000, true}, {0x20000, true, 17, 0x80000, false},
  };
  for (const Case& c : cases) {
    const std::string what = "speed " + std::to_string(c.speed) + " to x " + std::to_string(c.x) +
                             (c.doubled ? " doubled" : "");
    // Every row writes the speed anew, because the command stores its choice in the sprite and the
    // next row would otherwise inherit it.
    SpriteRecord s = sprite(0);
    s.speed = c.speed;
    set_sprite(0, s);
    edit_actor(0, [&](ActorRecord& a) {
      a.layer_flags = c.doubled ? kDoubleSpeed : 0;
      a.heading = a.heading_goal = 600;
    });
    const Outcome o = command("field_event_turn_move_to", point(c.x, 0));
    EXPECT_EQ(sprite(0).speed, c.kept) << what;
    if (c.steering) {
      expect_steering(o, 0, what);
    } else {
      expect_finished(o, "field_event_turn_move_to", 6, facing_only(600), what);
    }
    // The pending bit is set even when the move ends in its first run.
    EXPECT_NE(actor(0).flags & kMotionPending, 0u) << what;
  }
}

// The actor's height of 500 plays no part in the arrival. Position words carry 16 fraction bits,
// hence the comparison with 500 << 16.
TEST_F(TurnMove, OnlyThePlaneCountsAndNothingButTheHeadingsIsWritten) {
  stand(0, 30, 500, 40);
  expect_finished(command("field_event_turn_move_to", point(30, 40)), "field_event_turn_move_to", 6,
                  facing_only(600), "at its own x and z");
  const Outcome o = command("field_event_turn_move_to", point(30, 140));
  expect_steering(o, 3072, "toward +z");
  const ActorRecord a = actor(0);
  EXPECT_EQ(a.position[1], 500 << 16);
  EXPECT_EQ(a.velocity[0], 9);
  EXPECT_EQ(a.held_height, 9);
}

TEST_F(TurnMove, TheEndFacesTheGoalOrTheLockWithBit15OrTheDestinationForLimitZero) {
  struct Case {
    u32 limit;
    bool locked;
    s16 end;
  };
  // With limit 1 the move steers once and its second run ends it, facing the goal or the locked
  // heading. With limit 0 it ends in the first run, turned to the destination without bit 15, and
  // the lock has no effect.
  for (const Case& c : {Case{1, false, facing_only(3072)}, Case{1, true, facing_only(1234)},
                        Case{0, false, 3072}, Case{0, true, 3072}}) {
    const std::string what = "limit " + std::to_string(c.limit) + (c.locked ? " locked" : "");
    set_slot(0, kNoLimit, 0);
    edit_actor(0, [&](ActorRecord& a) {
      a.heading = a.heading_goal = 600;
      a.flags = c.locked ? kHeadingLocked : 0;
    });
    auto a = ScriptAssembler(overlay());
    a.op("field_event_turn_move_to_limited", limited(point(0, 100), static_cast<s32>(c.limit)));
    load(a);
    // The actor stays 100 units from the point throughout, so it is the spent budget that ends the
    // move, not arrival.
    if (c.limit == 1) expect_steering(again(), 3072, what);
    expect_finished(again(), "field_event_turn_move_to_limited", 8, c.end, what);
  }
}

TEST_F(TurnMove, TheAngleFormSteersForItsLimitAlongTheAngleThenStands) {
  for (const bool locked : {false, true}) {
    set_slot(0, kNoLimit, 0);
    stand(0, 10, 0, 20);
    edit_actor(0, [&](ActorRecord& a) { a.flags = locked ? kHeadingLocked : 0; });
    auto a = ScriptAssembler(overlay());
    a.op("field_event_turn_move_angle", {O::immediate(512), O::immediate(3)});
    load(a);
    for (u32 run = 1; run <= 3; ++run) {
      expect_steering(again(), 512, "run " + std::to_string(run));
      EXPECT_EQ(move_mode(), 3u);
      // The first run loads the limit and already spends one, so the value reads 2, 1, 0 over the
      // three runs.
      EXPECT_EQ(value(), 3 - run);
      // The point 4,096 units away stays put while the actor walks.
      stand(0, 10 + 100 * static_cast<s32>(run), 0, 20 - 100 * static_cast<s32>(run));
    }
    // In this mode target holds the place where the move began, not where it is heading.
    EXPECT_EQ((std::array{actor(0).target[0], actor(0).target[2]}), (std::array{10, 20}));
    // The last stand leaves the actor about 424 units from its start, far short of 4,096, so the
    // fourth run ends on the empty budget.
    expect_finished(again(), "field_event_turn_move_angle", 5,
                    locked ? facing_only(1234) : facing_only(512), locked ? "locked" : "free");
  }
}

TEST_F(TurnMove, TheAbsoluteFormsForceTheAbsoluteModeAndTheRelativeFormsKeepTheirStart) {
  // A slot left in the relative mode with a far start: the absolute form aims at its point.
  set_slot(0, kNoLimit, 1);
  // If the relative mode were kept, the point would become (1100, 1000) and the heading would not
  // be 0.
  edit_actor(0, [](ActorRecord& a) { a.target[0] = a.target[2] = 1000; });
  expect_steering(command("field_event_turn_move_to", point(100, 0)), 0, "absolute");
  EXPECT_EQ(move_mode(), 0u);
  stand(0, 10, 0, 20);
  auto a = ScriptAssembler(overlay());
  a.op("field_event_turn_move_by_limited", limited(point(0, -100), 9));
  load(a);
  expect_steering(again(), 1024, "by");
  // The destination is fixed at (10, 20 - 100) = (10, -80). Here 20 units remain, and at z -75
  // just 5, which ends the move; measured from the current place instead, it would stay 100 units
  // ahead forever.
  stand(0, 10, 0, -60);
  expect_steering(again(), 1024, "by, later");
  EXPECT_EQ(move_mode(), 1u);
  EXPECT_EQ((std::array{actor(0).target[0], actor(0).target[1], actor(0).target[2]}),
            (std::array{10, 0, 20}));
  stand(0, 10, 0, -75);
  expect_finished(again(), "field_event_turn_move_by_limited", 8, facing_only(1024), "arrived");
}

TEST_F(TurnMove, SteeringTowardTheControlledActorByItsIndexMarksTheActorUntilTheEnd) {
  set(kWorkControlled, 1);
  set_party(0, 1);
  stand(1, 200, 0, 0);
  struct Case {
    s32 byte;
    bool marked;
  };
  // Both bytes lead to actor 1, the controlled one, but naming it by party slot must not set the
  // mark.
  for (const Case& c : {Case{1, true}, Case{O::party_slot(0), false}}) {
    const std::string what = "byte " + std::to_string(c.byte);
    stand(1, 200, 0, 0);
    // These two bits are set beforehand so that the final check, which wants the pending bit
    // alone, proves they were cleared.
    edit_actor(0, [](ActorRecord& a) { a.flags = kKeepAnimation | kJumpRequested; });
    expect_steering(command("field_event_turn_move_to_actor", {O::actor(c.byte)}), 0, what);
    EXPECT_EQ(actor(0).flags & kTowardControlled, c.marked ? kTowardControlled : 0u) << what;
    EXPECT_EQ(move_mode(), 2u) << what;
    // Tolerance 8, margin 32: within 41 the move ends and clears the three bits.
    stand(1, 0, 0, 41);
    // Actor 1 now lies along +z, yet the end faces 0: the finishing run keeps the heading of the
    // last steering run.
    expect_finished(command("field_event_turn_move_to_actor", {O::actor(c.byte)}),
                    "field_event_turn_move_to_actor", 2, facing_only(0), what);
    EXPECT_EQ(actor(0).flags, kMotionPending) << what;
  }
}

// No destination exists, so the heading stays 600 without bit 15 and the flags stay 0; unlike an
// immediate arrival, not even the pending bit is set.
TEST_F(TurnMove, AMoveTowardAnEmptyPartySlotEndsAtOnceWithoutSteering) {
  for (const auto& [routine, operands, length] :
       {std::tuple{"field_event_turn_move_to_actor", std::vector<O>{O::actor(O::party_slot(2))}, 2},
        std::tuple{"field_event_turn_move_to_actor_limited",
                   std::vector<O>{O::actor(O::party_slot(2)), O::immediate(4)}, 4}}) {
    expect_finished(command(routine, operands), routine, static_cast<u16>(length), 600, routine);
    EXPECT_EQ(actor(0).flags, 0u) << routine;
  }
}

TEST_F(TurnMove, TheLimitedMoveTowardAnActorCountsItsBudget) {
  stand(1, 300, 0, 0);
  auto a = ScriptAssembler(overlay());
  a.op("field_event_turn_move_to_actor_limited", {O::actor(1), O::immediate(2)});
  load(a);
  expect_steering(again(), 0, "run 1");
  expect_steering(again(), 0, "run 2");
  // Actor 1 is still 300 units away, so the third run ends because the budget of 2 is spent.
  expect_finished(again(), "field_event_turn_move_to_actor_limited", 4, facing_only(0), "run 3");
}

}  // namespace
}  // namespace field_actor_turn_move_test
}  // namespace field_actor_commands_test
