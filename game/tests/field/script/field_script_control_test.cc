// Control flow: jumps and the jump table, calls and returns on the four-deep stack, the zone
// tests, yields, timed waits and the debug print.
#include "field_script_fixture.h"

namespace field_script_test {
namespace field_script_control_test {
namespace {

// Checks where an actor's pc, call stack and slot end up after control-flow instructions. Scripts
// are assembled with labels, loaded with their entry points and started in one of two ways: `run`
// executes one actor from a given pc under a given budget, and `frame` goes through slot choice
// and saves the pc into the slot. Small budgets stop a run right after the instruction under test.
// The Zones fixture adds two zones and a helper that encodes both the landing place and the budget
// cost in one pc.
TEST_F(FieldScript, JumpsSetThePc) {
  auto a = script();
  a.label("code").op("field_event_jump", {O::label("far")}).raw(std::vector<u8>(40, 0));
  a.label("far").op("field_event_yield");
  load(a, {{0, 1, "code"}});
  run(0, 0, 1);
  EXPECT_EQ(pc(0), a.pc_of("far").value());
}

// The new pc is table + 3 * (n + 1), with n signed. So 0 moves by 3 and 2 by 9, -1 lands on the
// table itself and -4 goes back 9.
TEST_F(FieldScript, TheJumpTableContinuesAtTheNthInstructionAfterIt) {
  struct Case {
    O n;
    s32 variable;
    s32 moved;  // from the table instruction
  };
  const Case cases[] = {
      {O::immediate(0), 0, 3}, {O::immediate(2), 0, 9},  {O::variable(7), 1, 6},
      {O::variable(7), -1, 0}, {O::variable(7), -4, -9},
  };
  for (const auto& c : cases) {
    auto a = script();
    // The 30 bytes in front leave room for the backward case, which lands at 30 - 9 = 21.
    a.raw(std::vector<u8>(30, 0)).label("table").op("field_event_jump_table", {c.n});
    load(a, {{0, 1, "table"}});
    set_variable(7, static_cast<u16>(c.variable));
    run(0, 30, 1);
    EXPECT_EQ(static_cast<s32>(pc(0)) - 30, c.moved) << c.variable;
  }
}

// The long call carries an extra halfword, so the saved return pc has to follow the length of the
// calling instruction. Both calls share one subroutine, which shows that the return goes by the
// stack.
TEST_F(FieldScript, CallsReturnPastThemselves) {
  auto a = script();
  a.label("short").op("field_event_call", {O::label("sub")}).label("after_short");
  a.op("field_event_yield");
  a.label("long")
      .op("field_event_call_long", {O::label("sub"), O::half(0xFFFF)})
      .label("after_long");
  a.op("field_event_yield");
  a.label("sub").op("field_event_nop_0f").op("field_event_return");
  load(a, {{0, 1, "short"}});
  for (const char* from : {"short", "long"}) {
    run(0, a.pc_of(from).value(), 1);
    EXPECT_EQ(pc(0), a.pc_of("sub").value());
    EXPECT_EQ(call_depth(0), 1u);
    // Two instructions are the subroutine's nop and its return, so the run stops on the label
    // after the call.
    run(0, pc(0), 2);
    EXPECT_EQ(pc(0), a.pc_of(std::string("after_") + from).value()) << from;
    EXPECT_EQ(call_depth(0), 0u);
  }
}

// The calls are 3 bytes long and each targets the next instruction, so they sit at 0, 3, 6, 9 and
// 12. Four of them push 3, 6, 9 and 12; the fifth finds no room and leaves the pc at 12.
TEST_F(FieldScript, FourCallsNestAndTheFifthYieldsOnItselfUntilTheStackHasRoom) {
  auto a = script();
  a.label("code");
  for (int i = 0; i < 5; ++i)
    a.op("field_event_call", {O::label("next" + std::to_string(i))})
        .label("next" + std::to_string(i));
  a.op("field_event_yield");
  load(a, {{0, 1, "code"}});
  for (const bool monitor : {true, false}) {
    set(kConsoleCount, 0);
    set(L::kMonitorAbsent, monitor ? 0 : 1);
    set(actor(2) + L::kActorState, 0xFFFFFE3F);  // depth 0, the other bits set
    run(2, 0, 8);
    EXPECT_EQ(pc(2), 12);
    EXPECT_EQ(call_depth(2), 4u);
    // The depth is a three-bit field at bits 6 to 8. Depth 4 adds 0x100 to 0xFFFFFE3F, which gives
    // 0xFFFFFF3F with the other bits untouched.
    EXPECT_EQ(word(actor(2) + L::kActorState), 0xFFFFFF3Fu);
    for (u32 d = 0; d < 4; ++d) EXPECT_EQ(half(actor(2) + L::kActorCallStack + 2 * d), 3 * d + 3);
    EXPECT_EQ(word(L::kEventYieldRequested), 1u);
    EXPECT_EQ(console(), monitor ? "STACKERR ACT=2\n" : "");
    // The refused call yields, so a budget of 8 still makes one attempt, and one message, per run.
    run(2, pc(2), 8);  // retried, and reported again
    EXPECT_EQ(pc(2), 12);
    EXPECT_EQ(console(), monitor ? "STACKERR ACT=2\nSTACKERR ACT=2\n" : "");
  }
}

TEST_F(FieldScript, ADepthPastFourFromABrokenStateCountsAsAFullStack) {
  auto a = script();
  a.label("code").op("field_event_call", {O::label("code")});
  load(a, {{0, 1, "code"}});
  // Both values fit the three-bit depth field but lie above the four entries of the stack, so a
  // test for exactly 4 would let them through.
  for (const u32 depth : {5u, 7u}) {
    set(actor(2) + L::kActorState, depth << L::kActorCallDepthShift);
    set(actor(2) + L::kActorWindowLayout, 0x12345678);
    run(2, 0, 8);
    EXPECT_EQ(call_depth(2), depth);
    EXPECT_EQ(word(actor(2) + L::kActorWindowLayout), 0x12345678u);  // no push past the stack
    EXPECT_EQ(word(L::kEventYieldRequested), 1u);
  }
}

// A return with nothing to return to frees the slot: its priority becomes 15 and its tag 255. The
// pc stays on the return.
TEST_F(FieldScript, ReturnAtDepthZeroEndsTheSlotAndASetUpRun) {
  auto a = script();
  a.label("setup").op("field_event_yield").op("field_event_return").op("field_event_yield");
  load(a, {{0, 0, "setup"}});
  set_byte(actor(0) + L::kActorSlot, 3);
  set_slot(0, 3, Slot::running(0, 2, 9));
  set(L::kEventRunsPerFrame, 0);
  set(L::kMonitorAbsent, 0);
  // With yields not ending the run, it passes the yield at 0 and stops on the return at 1; the
  // yield at 2 is not reached.
  run(0, 0, 0xFFFF, false);
  EXPECT_EQ(pc(0), 1);
  EXPECT_EQ(slot(0, 3).priority(), 15u);
  EXPECT_EQ(slot(0, 3).tag, 255);
  EXPECT_EQ(slot(0, 3).resume_pc, 0);  // the frame stores the pc, not the instruction
  EXPECT_EQ(word(L::kEventYieldEndsRun), 1u);
  EXPECT_EQ(console(), "STACKERR ACT=0\n");
}

class Zones : public FieldScript {
 protected:
  void SetUp() override {
    FieldScript::SetUp();
    // A square from (0, 0) to (10, 10) in x and z, floor y 100, wound so that inside is 0 or more.
    set_zone(2, {{{0, 100, 0}, {10, 100, 0}, {10, 100, 10}, {0, 100, 10}}});
    // The same square wound the other way.
    set_zone(3, {{{0, 100, 0}, {0, 100, 10}, {10, 100, 10}, {10, 100, 0}}});
    // The height forms subtract this 30 from the player's y.
    set_half(actor(5) + L::kActorHeight, 30);
  }
  // Runs one zone instruction of actor 1 with the player (actor 5) at the point, under a
  // budget of one: where it lands is a yield, which runs too when the step was free.
  u16 zone(const char* routine, u32 z, s32 x, s32 y, s32 zc) {
    auto a = script();
    // The zone instruction is 4 bytes at 20, its yield follows at 24, 20 bytes of filler take 25
    // to 44, and the target's yield is at 45.
    a.raw(std::vector<u8>(20, 0)).label("test");
    a.op(routine, {O::byte(static_cast<s32>(z)), O::label("target")}).op("field_event_yield");
    a.raw(std::vector<u8>(20, 0)).label("target").op("field_event_yield");
    load(a, {{0, 1, "test"}});
    place_player(5, x, y, zc);
    run(1, 20, 1);
    return pc(1);
  }
  // Where a zone instruction lands: on the next instruction or the target, with the step
  // counted against the budget or free of it.
  static constexpr u16 kNext = 24;
  // A step that costs the budget of one stops the run on the yield; a free step leaves room for
  // the yield, which moves the pc one byte further. Hence 24 or 25, and 45 or 46.
  static constexpr u16 kNextFree = 25;
  static constexpr u16 kTarget = 45;
  static constexpr u16 kTargetFree = 46;
};

// A point on an edge or a corner counts as inside. In the reversed zone the centre, an edge point
// and a corner are all outside, so the winding matters to whoever defines a zone. The player's y
// is 0 with the floor at 100, which the plain form ignores.
TEST_F(Zones, PointsOnTheEdgeAreInsideAndTheOtherWindingHasNoInside) {
  struct Case {
    u32 z;
    s32 x, zc;
    bool inside;
  };
  const Case cases[] = {
      {2, 5, 5, true},   {2, 0, 5, true},    {2, 10, 10, true},  {2, 5, 0, true},
      {2, 11, 5, false}, {2, 5, -1, false},  {2, -1, -1, false}, {3, 5, 5, false},
      {3, 0, 5, false},  {3, 10, 10, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zone("field_event_branch_unless_in_zone", c.z, c.x, 0, c.zc),
              c.inside ? kNext : kTargetFree)
        << c.z << " at " << c.x << ", " << c.zc;
  }
}

TEST_F(Zones, TheHeightFormsNeedTheFloorBetweenTheActorsFeetAndHead) {
  // Inside when floor < y and y - height < floor: y from 101 to 129 with height 30.
  struct Case {
    s32 y;
    bool inside;
  };
  // Both limits are strict. At 129 the subtraction gives 99, below the floor of 100; at 130 it
  // gives 100 and fails. At 100 the floor is not below y.
  for (const auto& c :
       {Case{101, true}, Case{129, true}, Case{100, false}, Case{130, false}, Case{50, false}}) {
    EXPECT_EQ(zone("field_event_branch_unless_in_zone_height", 2, 5, c.y, 5),
              c.inside ? kNext : kTargetFree)
        << c.y;
    // The plain form accepts the same points, so the failures above come from the height alone.
    EXPECT_EQ(zone("field_event_branch_unless_in_zone", 2, 5, c.y, 5), kNext) << c.y;
  }
}

// For the branches, staying inside costs an instruction and jumping is free. For the calls, the
// call made inside costs one and stepping past it is free.
TEST_F(Zones, TheBranchAndTheSkippedCallAreFreeOfTheBudget) {
  struct Case {
    const char* routine;
    bool inside;
    u16 pc;
    u32 depth;
  };
  const Case cases[] = {
      {"field_event_branch_unless_in_zone", true, kNext, 0},
      {"field_event_branch_unless_in_zone", false, kTargetFree, 0},
      {"field_event_call_in_zone", true, kTarget, 1},
      {"field_event_call_in_zone", false, kNextFree, 0},
      {"field_event_call_in_zone_height", true, kTarget, 1},
      {"field_event_call_in_zone_height", false, kNextFree, 0},
      {"field_event_branch_unless_in_zone_height", true, kNext, 0},
      {"field_event_branch_unless_in_zone_height", false, kTargetFree, 0},
  };
  for (const auto& c : cases) {
    set(actor(1) + L::kActorState, 0);
    // A y of 110 meets the height condition too (80 < 100 < 110), so x alone decides: 5 is inside
    // and 50 outside.
    EXPECT_EQ(zone(c.routine, 2, c.inside ? 5 : 50, 110, 5), c.pc) << c.routine << " " << c.inside;
    EXPECT_EQ(call_depth(1), c.depth) << c.routine << " " << c.inside;
    if (c.depth != 0) {
      // The saved return pc is 24, just past the 4-byte call.
      EXPECT_EQ(half(actor(1) + L::kActorCallStack), kNext);
    }
  }
}

// The point is inside, yet the full stack sends the script on to the next instruction at no cost.
// A plain call in this state would yield on itself and print STACKERR to the monitor.
TEST_F(Zones, AZoneCallWithAFullStackActsAsOutsideWithoutAWord) {
  set(L::kMonitorAbsent, 0);
  set(actor(1) + L::kActorState, 4u << L::kActorCallDepthShift);
  EXPECT_EQ(zone("field_event_call_in_zone", 2, 5, 110, 5), kNextFree);
  EXPECT_EQ(call_depth(1), 4u);
  EXPECT_EQ(console(), "");
}

TEST_F(FieldScript, ABranchOutsideItsZoneLeavesTheRunItsEightInstructions) {
  set_zone(0, {{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}});
  auto a = script();
  a.label("code").op("field_event_branch_unless_in_zone", {O::byte(0), O::label("nops")});
  a.label("nops");
  for (int i = 0; i < 20; ++i) a.op("field_event_nop_0f");
  load(a, {{0, 1, "code"}}, {}, 1);
  // Both outcomes lead to pc 4, so the count of nops shows the cost alone. Outside, the free
  // branch leaves eight nops and the pc at 12; inside, it leaves seven and the pc at 11.
  for (const auto& [x, nops] : {std::pair{50, 8}, std::pair{5, 7}}) {
    place_player(0, x, 0, 5);
    // A cleared slot makes the frame start again from the entry.
    set_slot(0, 0, Slot{});
    frame();
    EXPECT_EQ(slot(0, 0).resume_pc, 4 + nops) << x;
  }
}

// A wait of 3 holds the script for four frames, with the countdown at 3, 2, 1 and 0. A wait of 0
// still costs one frame.
TEST_F(FieldScript, ATimedWaitRunsNPlusOneTimesAndEndsEachRun) {
  struct Case {
    O n;
    std::vector<u8> countdowns;  // after each frame until it advances
  };
  const Case cases[] = {
      {O::immediate(3), {3, 2, 1, 0}},
      {O::immediate(0), {0}},
      {O::variable(4), {2, 1, 0}},  // the low byte of 0x0102
  };
  for (const auto& c : cases) {
    auto a = script();
    a.label("code").op("field_event_wait_countdown", {c.n}).label("next").op("field_event_yield");
    a.label("after").op("field_event_jump", {O::label("after")});
    load(a, {{0, 1, "code"}}, {}, 1);
    set_variable(4, 0x0102);
    set_slot(0, 0, Slot{});
    for (std::size_t f = 0; f < c.countdowns.size(); ++f) {
      frame();
      EXPECT_EQ(slot(0, 0).countdown, c.countdowns[f]) << f;
      // The last frame saves pc 3, the yield after the wait, and not 4: the wait ends its run even
      // when the countdown is finished.
      EXPECT_EQ(slot(0, 0).resume_pc, f + 1 < c.countdowns.size() ? 0 : 3) << f;
    }
    frame();
    EXPECT_EQ(slot(0, 0).resume_pc, a.pc_of("after").value());
  }
}

TEST_F(FieldScript, SmallInstructionsStepOverThemselves) {
  struct Case {
    const char* routine;
    std::vector<O> operands;
    u16 length;
    bool yields;
  };
  // The extended instruction is prefix 1 + opcode 1 + operand 2 = 4 bytes. Of the four, the yield
  // alone sets the request flag.
  const Case cases[] = {
      {"field_event_skip_2", {O::half(0x1234)}, 4, false},  // extended: its prefix counts
      {"field_event_nop_0f", {}, 1, false},
      {"field_event_yield", {}, 1, true},
      {"field_event_debug_print", {O::variable(5)}, 3, false},
  };
  for (const auto& c : cases) {
    auto a = script();
    a.label("code").op(c.routine, c.operands);
    load(a, {{0, 1, "code"}});
    run(0, 0, 1);
    EXPECT_EQ(pc(0), c.length) << c.routine;
    EXPECT_EQ(word(L::kEventYieldRequested), c.yields ? 1u : 0u) << c.routine;
  }
}

// The variable is sign-extended before printing, so 0xFFFE shows as fffffffe and -2. Without a
// monitor nothing is printed.
TEST_F(FieldScript, TheDebugPrintShowsTheVariableOnlyToAMonitor) {
  auto a = script();
  a.label("code").op("field_event_debug_print", {O::variable(5)});
  load(a, {{0, 1, "code"}});
  set_variable(5, static_cast<u16>(-2));
  run(0, 0, 1);
  EXPECT_EQ(console(), "");
  set(L::kMonitorAbsent, 0);
  run(0, 0, 1);
  EXPECT_EQ(console(), "DEB=fffffffeh -2 \n");
  EXPECT_EQ(pc(0), 3);
}

}  // namespace
}  // namespace field_script_control_test
}  // namespace field_script_test
