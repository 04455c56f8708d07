// A fighter's command ring and action step on the suite's synthetic moves: the ring's limit and
// wraps, combos through the transition table (an empty ring, the air, a state without a move),
// the special, the jump, the back dash, the guard, the paid dash, and the hit reactions with
// their heights and knock-down rules.
#include "arena_fighting_fixture.h"

namespace arena_fighting_test {
namespace {

constexpr u32 kRing = FIELD(inputs), kHead = FIELD(input_head), kTail = FIELD(input_tail),
              kCount = FIELD(input_count), kCombo = FIELD(unk9C3);

class ArenaActions : public Fighting {
 protected:
  void SetUp() override {
    Fighting::SetUp();
    // States 0 -> 1 -> 2 -> 3 on command 1; command 2 from 1 to 4, which has no move; other
    // states back to 1.
    std::array<u8, 30> t{};
    for (u32 s = 0; s < 15; ++s) t[2 * s] = t[2 * s + 1] = 1;
    t[0] = 1, t[2] = 2, t[4] = 3, t[3] = 4;
    transitions(t);
    slot(0, 1, 3, 0);
    slot(0, 2, 5, 1);
    slot(0, 3, 7, 0);
    slot(0, 4, 0, 0);
    move_list(0, 50, {100, 80, 60, 0}, 30);
    set_byte(g::arena_settings + 3, 1);  // the first side's vibration on
  }
  void queue(u32 command, u32 a = kActor) { call(kQueueInput, {a, command}); }
  void step(u32 a = kActor) { call(kUpdateAction, {a}); }
  u32 anim() const { return byte(FIELD(anim)); }
  u32 vibration() const { return half(pad::kActuators + 4); }
  // The fighter's move ends: the animation system marks it finished.
  void finish() { set_flags(flags() | kAnimFinished); }
};

TEST_F(ArenaActions, TheRingHoldsThirtyTwoAndItsCountersWrapAt256) {
  set_byte(kHead, 250);
  set_byte(kTail, 250);
  for (u32 i = 0; i < 33; ++i) queue(6 + i);
  EXPECT_EQ(byte(kCount), 32u);
  EXPECT_EQ(byte(kHead), (250u + 32) % 256);  // the 33rd dropped
  EXPECT_EQ(byte(kRing + 250 % 32), 6u);
  EXPECT_EQ(byte(kRing + 31), 6u + 5);
  EXPECT_EQ(byte(kRing + 0), 6u + 6);             // the slot wraps at 32
  EXPECT_EQ(byte(kRing + (250 + 31) % 32), 37u);  // the 32nd
  // A step takes the oldest (6: nothing) and the counters wrap past 255.
  for (u32 i = 0; i < 6; ++i) {
    finish();
    step();
  }
  EXPECT_EQ(byte(kTail), 0u);
  EXPECT_EQ(byte(kCount), 26u);
  queue(1);  // room again
  EXPECT_EQ(byte(kCount), 27u);
  call(kClearInputs, {kActor});
  EXPECT_EQ(bytes(kHead, 4), (std::vector<u8>{0, 0, 0, 0}));
}

TEST_F(ArenaActions, AComboMoveStartsWithItsStrengthAndContinuesOnlyWhenQueuedInTime) {
  queue(1);
  step();
  EXPECT_EQ(byte(kCombo), 1u);
  EXPECT_EQ(anim(), 18u + 3);
  EXPECT_EQ(byte(FIELD(unk4E)), 255u);
  EXPECT_EQ(byte(FIELD(unkC5)), 2u);
  EXPECT_EQ(flags() & (kAttackStarted | kBusy), kAttackStarted | kBusy);
  EXPECT_EQ(word(FIELD(unk84)), kMoveSlots + 4);
  EXPECT_EQ(sword(FIELD(unk644)), 50);  // 50 x 100%
  // While the move plays, the next attack waits in the ring.
  queue(1);
  step();
  EXPECT_EQ(byte(kCount), 1u);
  EXPECT_EQ(flags() & kAttackStarted, 0u);
  finish();
  step();
  EXPECT_EQ(byte(kCombo), 2u);
  EXPECT_EQ(anim(), 18u + 5);
  EXPECT_EQ(sword(FIELD(unk644)), 40);  // 50 x 80%
  EXPECT_EQ(sword(FIELD(unk44)), 64);   // the lunging move's impulse
  // The move ends with nothing queued: the combo is over.
  finish();
  step();
  EXPECT_EQ(byte(kCombo), 0u);
  EXPECT_EQ(anim(), 0u);
}

TEST_F(ArenaActions, AnAttackInTheAirAdvancesTheComboWithoutAMove) {
  set_byte(FIELD(unkC4), 2);
  queue(1);
  step();
  EXPECT_EQ(byte(kCombo), 1u);
  EXPECT_EQ(byte(FIELD(unkC5)), 0u);
  EXPECT_EQ(anim(), 2u);  // the air's animation
  step();
  EXPECT_EQ(byte(kCombo), 0u);
}

TEST_F(ArenaActions, AStateWithoutAMoveLocksTheCombosOutFor15Frames) {
  queue(1);
  step();
  finish();
  queue(2);
  queue(1);
  step();
  EXPECT_EQ(byte(kCombo), 0u);  // the ring cleared
  EXPECT_EQ(byte(kCount), 0u);
  EXPECT_EQ(shalf(FIELD(unk914)), 15);
  EXPECT_EQ(anim(), 0u);
  // Queued while locked out, attacks are cleared away each frame.
  queue(1);
  step();
  EXPECT_EQ(byte(kCount), 0u);
  EXPECT_EQ(byte(kCombo), 0u);
  EXPECT_EQ(byte(FIELD(unkC5)), 0u);
}

TEST_F(ArenaActions, TheSpecialNeedsAStrengthAModelOtherThan41AndNoLockOut) {
  struct Case {
    u8 strength, model, airborne;
    s16 lock_out;
    u32 anim;
  };
  for (const Case c : {Case{30, 7, 0, 0, 3}, Case{30, 7, 2, 0, 4}, Case{0, 7, 0, 0, 0},
                       Case{30, 41, 0, 0, 0}, Case{30, 7, 0, 3, 0}}) {
    SetUp();
    set_byte(kMoveList + 24, c.strength);
    set_byte(FIELD(model_id), c.model);
    set_byte(FIELD(unkC4), c.airborne);
    set_half(FIELD(unk914), static_cast<u32>(c.lock_out));
    queue(3);
    step();
    EXPECT_EQ(anim(), c.anim == 0 ? (c.airborne != 0 ? 2u : 0u) : c.anim)
        << int(c.strength) << " " << int(c.model);
    EXPECT_EQ(byte(FIELD(unkC5)), c.anim == 0 ? 0u : 2u);
    EXPECT_EQ(sword(FIELD(unk44)), c.anim == 3 ? 64 : 0);  // it lunges, on the ground
  }
}

TEST_F(ArenaActions, TheJumpLeavesOnlyTheGroundAndNotWhileDown) {
  queue(4);
  step();
  EXPECT_EQ(sword(FIELD(velocity) + 4), -140);
  EXPECT_EQ(byte(FIELD(unkC4)), 2u);
  const auto c = calls();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].tag, kSparkle);
  EXPECT_EQ(c[0].words, (std::vector<u32>{kCentre, 0, kCentre, 9}));
  EXPECT_EQ(c[1].tag, kStopCommandSound);
  EXPECT_EQ(c[2].tag, kCommandSound);
  EXPECT_EQ(c[2].words, (std::vector<u32>{kActor, 10, kCentre, 0, kCentre, 2}));
  queue(4);
  step();
  EXPECT_EQ(sword(FIELD(velocity) + 4), -140);  // in the air: nothing
  // Down: the command is taken and the step ends there.
  SetUp();
  set_half(FIELD(unkCA), 5);
  set_byte(FIELD(unk52), 9);
  queue(4);
  step();
  EXPECT_EQ(byte(kCount), 0u);
  EXPECT_EQ(sword(FIELD(velocity) + 4), 0);
  EXPECT_EQ(byte(FIELD(unk52)), 9u);  // the step's later work not done
}

TEST_F(ArenaActions, TheBackDashAsksForTheGroundNearnessAndAFreshBackwardStick) {
  struct Case {
    s32 distance;
    u8 action;
    u32 own, other;
    u8 kind;
    bool queued;
  };
  const u32 ice = 1u << 29;
  for (const Case c :
       {Case{512, 0, kOnGround, kOnGround, 0, true}, Case{513, 0, kOnGround, kOnGround, 0, false},
        Case{100, 4, kOnGround, kOnGround, 0, false}, Case{100, 0, 0, kOnGround, 0, false},
        Case{100, 0, kOnGround | kStickBack, kOnGround, 0, false},
        Case{100, 0, kOnGround, 0, 0, false}, Case{100, 0, kOnGround | ice, kOnGround, 0, false},
        Case{100, 0, kOnGround | ice, kOnGround, 2, true}}) {
    SetUp();
    set(g::arena_bout_pair_flat_distance, static_cast<u32>(c.distance));
    set_byte(FIELD(unkC5), c.action);
    set_flags(c.own);
    set_flags(c.other | kSecondSide, kOther);
    set_byte(FIELD(kind), c.kind);
    queue(1);
    set_byte(kCombo, 3);
    call(kQueueBackDash, {kActor});
    EXPECT_EQ(byte(kCount), 1u) << c.distance;
    EXPECT_EQ(byte(kRing + (c.queued ? 0 : 0)), c.queued ? 5u : 1u) << c.distance;
    EXPECT_EQ(byte(kCombo), c.queued ? 0u : 3u);
  }
  // Taken, it plays animation 15, sound 14 and holds the action for 6 frames.
  SetUp();
  queue(5);
  step();
  EXPECT_EQ(anim(), 15u);
  EXPECT_EQ(byte(FIELD(unkC3)), 6u);
  EXPECT_EQ(byte(FIELD(unkC5)), 4u);
  EXPECT_NE(flags() & kSkidding, 0u);
  ASSERT_EQ(calls(kCommandSound).size(), 1u);
  EXPECT_EQ(calls(kCommandSound)[0].words[1], 14u);
}

TEST_F(ArenaActions, HoldingTheGuardRaisesItOverTwoFramesThenGuards) {
  set_flags(flags() | kGuardHeld);
  for (const u32 frame : {0u, 1u, 2u}) {
    step();
    EXPECT_EQ(anim(), 17u);
    EXPECT_EQ(guard_raises(flags()), frame == 0 ? 1u : 2u);
    EXPECT_EQ(flags() & kGuarding, frame == 2 ? kGuarding : 0u) << frame;  // the third guards
  }
  set_flags(flags() & ~kGuardHeld);
  step();
  EXPECT_EQ(flags() & kGuarding, 0u);  // cleared every frame, set again only while raised
  EXPECT_EQ(anim(), 0u);
}

TEST_F(ArenaActions, TheDashDoublesTheDriveAndCostsChargeUntilItCannotBePaid) {
  set_byte(FIELD(unkC4), 1);
  set(FIELD(state), 100);
  set_half(FIELD(unk15F0), 64);  // 100 x 64 x 4096 >> 16 = 400
  set_byte(g::arena_camera_ease_divisor, 4);
  set_flags(flags() | kDashHeld);
  step();
  EXPECT_EQ(sword(FIELD(unk40)), 800);
  EXPECT_EQ(byte(FIELD(unk52)), 200u);  // 100 x 4096 / 4096, doubled
  EXPECT_EQ(shalf(FIELD(charge)), 32);
  EXPECT_EQ(byte(g::arena_camera_ease_divisor), 1);
  // At the ceiling with 1 HP left the dash cannot be paid: off until the button is released.
  set_half(FIELD(charge), 4096);
  set_half(FIELD(hp), 1);
  step();
  EXPECT_EQ(sword(FIELD(unk40)), 400);
  EXPECT_EQ(flags() & kDashHeld, 0u);
  EXPECT_NE(word(FIELD(unkD4)) & 0x40, 0u);
  set_half(FIELD(hp), 300);
  set_half(FIELD(charge), 0);
  set_flags(flags() | kDashHeld);  // still held
  step();
  EXPECT_EQ(sword(FIELD(unk40)), 400);
  EXPECT_EQ(shalf(FIELD(charge)), 0);
  set_flags(flags() & ~kDashHeld);  // released
  step();
  EXPECT_EQ(word(FIELD(unkD4)) & 0x40, 0u);
  set_flags(flags() | kDashHeld);
  step();
  EXPECT_EQ(sword(FIELD(unk40)), 800);
  // Slow drives do not dash.
  set(FIELD(state), 12);  // 48
  set_half(FIELD(charge), 0);
  step();
  EXPECT_EQ(sword(FIELD(unk40)), 48);
  EXPECT_EQ(shalf(FIELD(charge)), 0);
}

TEST_F(ArenaActions, HitsReactByHeightAndRepeatAtTheSameHeightOnce) {
  struct Hit {
    s32 from_y;
    u32 anim, height;
  };
  // The two-thirds line of an axis from 0 up to -300 lies at -200.
  for (const Hit h : {Hit{-201, 6, 1}, Hit{-250, 7, 0}, Hit{-260, 6, 1}, Hit{-200, 5, 2},
                      Hit{0, 7, 0}, Hit{-10, 5, 2}}) {
    vec(FIELD(hit_from), kCentre, h.from_y, kCentre + 200);
    set(FIELD(unk100), 1);  // kind 0
    set_half(FIELD(unkF0), 0);
    step();
    EXPECT_EQ(anim(), h.anim) << h.from_y;
    EXPECT_EQ(hit_height(flags()), h.height) << h.from_y;
    EXPECT_NE(flags() & kBusy, 0u);
    EXPECT_EQ(vibration(), 4u);
  }
}

TEST_F(ArenaActions, AGuardingFighterOnlyFeelsTheHit) {
  set_flags(flags() | kGuarding);
  vec(FIELD(hit_from), kCentre, -250, kCentre + 200);
  set(FIELD(unk100), 4);  // a knock-down kind
  step();
  EXPECT_EQ(anim(), 0u);
  EXPECT_EQ(vec(FIELD(push)), (std::array<s32, 3>{0, 0, 0}));
  EXPECT_EQ(byte(FIELD(unkC4)), 0u);
  EXPECT_EQ(vibration(), 2u);
  EXPECT_EQ(shalf(FIELD(unkF0)), 1);
}

TEST_F(ArenaActions, KnockDownsComeFromKind3TheFourthHitOrAnOpenWindow) {
  struct Case {
    u32 kind;
    s16 chain, window;
    bool down;
    u32 vibration;
    s32 rise;  // velocity.vy after the push
  };
  for (const Case c :
       {Case{0, 0, 0, false, 4, -30}, Case{1, 0, 0, false, 4, 0}, Case{4, 2, 37, false, 4, -30},
        Case{0, 3, 0, true, 15, -130}, Case{7, 0, 38, true, 15, -130}, Case{3, 0, 0, true, 4, -128},
        Case{2, 5, 40, false, 4, -100}}) {
    SetUp();
    vec(FIELD(hit_from), kCentre, -10, kCentre + 200);  // from behind: pushed toward -z
    set(FIELD(unk100), c.kind + 1);
    set_half(FIELD(unkF0), static_cast<u32>(c.chain));
    set_half(FIELD(unk916), static_cast<u32>(c.window));
    step();
    EXPECT_EQ(byte(FIELD(unkC4)) == 4, c.down) << c.kind << " " << c.chain << " " << c.window;
    EXPECT_EQ(vibration(), c.vibration) << c.kind;
    EXPECT_EQ(sword(FIELD(velocity) + 4), c.rise) << c.kind;
    EXPECT_LT(sword(FIELD(push) + 8), 0) << c.kind;
    if (c.down) {
      EXPECT_EQ(anim(), 8u);
      EXPECT_EQ(shalf(FIELD(unkCA)), 60);
      // A chain knock-down leaves no stun or window behind.
      EXPECT_EQ(sword(FIELD(unkE8)), c.kind == 3 ? 40 : 0);
      EXPECT_EQ(shalf(FIELD(unk916)), c.kind == 3 ? 40 : 0);
    }
  }
}

TEST_F(ArenaActions, AHitWhileLyingPlaysAnimation12AndPushesNothing) {
  set_half(FIELD(unkCA), 30);
  set_byte(FIELD(anim), 9);
  set_byte(FIELD(unkC4), 4);
  vec(FIELD(hit_from), kCentre, -10, kCentre + 200);
  set(FIELD(unk100), 1);
  step();
  EXPECT_EQ(anim(), 12u);
  EXPECT_EQ(byte(FIELD(unk4E)), 255u);
  EXPECT_EQ(vec(FIELD(push)), (std::array<s32, 3>{0, 0, 0}));
  EXPECT_EQ(vibration(), 4u);
  // Down but not in the lying animation: no height, yet pushed.
  set_byte(FIELD(anim), 8);
  step();
  EXPECT_EQ(anim(), 8u);
  EXPECT_LT(sword(FIELD(push) + 8), 0);
}

TEST_F(ArenaActions, StunnedOrKnockedOutFightersTakeNoCommands) {
  set(FIELD(unkE8), 3);
  queue(1);
  step();
  EXPECT_EQ(byte(kCount), 0u);
  EXPECT_EQ(anim(), 0u);
  SetUp();
  set_byte(FIELD(unkC4), 5);
  queue(1);
  set(FIELD(unk100), 1);
  step();
  EXPECT_EQ(byte(kCount), 1u);
  EXPECT_EQ(shalf(FIELD(unkF0)), 0);
}

}  // namespace
}  // namespace arena_fighting_test
