// Player control: the gates of an open choice and script control, the random-encounter steps
// with the host's rule and the weighted roll, both jump rules and the still-floor jump, the d-pad
// heading relative to the camera, and the commands that choose the controlled actor and the
// d-pad table and store a party character.
#include "field_control_fixture.h"

namespace field_control_test {
namespace {

// Direction bits fill the top four bits of the pad halfword, and the heading tables are indexed by
// those bits inverted: up (0x1000) reads entry 14, left (0x8000) entry 7, all four entry 0 and
// none entry 15.
constexpr u16 kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
constexpr u16 kJump = 0x0080;
constexpr s16 kViewYaw = 100;
constexpr u32 kMap = 0x1234;

// The synthetic d-pad tables: entry k of the first is 200k + 7, of the second 200k + 9; entry
// 15 of each is negative (no movement).
s16 heading_entry(u32 table, u32 k) {
  // The two negatives differ so that a test can tell which table was read, and 0x8123 would show
  // any masking to 12 bits.
  if (k == 15) return static_cast<s16>(table == 0 ? -1 : 0x8123);
  return static_cast<s16>(200 * k + (table == 0 ? 7 : 9));
}

// Sets every encounter gate open and makes two step entries live, so that each test closes one
// gate or changes one number and reads the effect of a single frame.
class PlayerControlTest : public FieldControlTest {
 protected:
  // The base SetUp has to run first: it zeroes the FieldWork block, which holds the encounter
  // window, period, count and step entries written below.
  void SetUp() override {
    FieldControlTest::SetUp();
    for (u32 k = 0; k < 16; ++k) {
      set_half(kDpadHeadings + 2 * k, u(heading_entry(0, k)));
      set_half(kDpadAltHeadings + 2 * k, u(heading_entry(1, k)));
    }
    set_half(kViewAngle, kViewYaw);
    set(L::kModeFieldMapId, 0x5000 | kMap);
    set_byte(kEncountersEnabled, 1);
    set(kWorkEncounterPeriod, 50);
    set(kWorkEncounterWindow, 40);
    set(kWorkEncounterCount, 2);
    // 0xFFFF marks a spent entry. All 32 are spent first, then the two that the count covers get 5
    // and 9 steps.
    for (u32 i = 0; i < 32; ++i) set_half(kWorkEncounterSteps + 2 * i, 0xFFFF);
    set_half(kWorkEncounterSteps, 5);
    set_half(kWorkEncounterSteps + 2, 9);
    set(kFieldStandalone, 1);
    // The host's answer 1 counts every step; 0 counts none and 2 only those on even dialogue
    // ticks.
    imports.answer("random_battles", 1);
    load_command("field_event_request_player_control");
  }
  // Both pad halfwords keep their value over later frames until written again or until SetUp
  // clears them.
  void hold(u16 buttons) { set_half(kPadHeld, buttons); }
  void press(u16 buttons) { set_half(kPadPressed, buttons); }
  // One frame of player control by the runner: the pc it left.
  u16 frame() { return step(); }
  s16 heading() { return actor(runner).heading; }
  u16 steps_entry(u32 i) const { return half(kWorkEncounterSteps + 2 * i); }
  // Fills entries from 0 and makes the count match. Entries past the list keep their old values:
  // after {1}, entry 1 still holds SetUp's 9, but lies beyond the count.
  void set_steps(std::initializer_list<u16> entries) {
    u32 i = 0;
    for (u16 e : entries) set_half(kWorkEncounterSteps + 2 * i++, e);
    set(kWorkEncounterCount, static_cast<u32>(entries.size()));
  }
  // Clears all 16 weights first, since SetUp does not, so the total is the sum of the listed ones
  // alone.
  void set_weights(std::initializer_list<std::pair<u32, u8>> weights) {
    for (u32 k = 0; k < 16; ++k) set_byte(kWeights + k, 0);
    for (const auto& [k, w] : weights) set_byte(kWeights + k, w);
  }
  bool jump_requested() { return (actor(runner).flags & 0x800) != 0; }
  // The flag outlives the frame, and an actor that still has it is refused another jump, so tests
  // clear it between frames.
  void clear_jump() {
    edit_actor(runner, [](ActorRecord& a) { a.flags &= ~0x800u; });
  }
};

TEST_F(PlayerControlTest, TheDpadTurnsIntoAHeadingRelativeToTheCamera) {
  struct Case {
    u16 held;
    u32 table;
    u32 entry;
  };
  const Case cases[] = {{kUp, 0, 14},          {kRight, 0, 13},       {kDown, 0, 11},
                        {kLeft, 0, 7},         {kUp | kRight, 0, 12}, {0xF000, 0, 0},
                        {kUp | 0x00FF, 0, 14}, {kLeft, 1, 7},         {kDown | kLeft, 1, 3}};
  for (const Case& c : cases) {
    hold(c.held);
    set_byte(kWorkDpadTable, c.table);
    EXPECT_EQ(frame(), after("field_event_request_player_control", 1));
    // Up gives 2807 - 100 = 2707. All four directions give 7 - 100 = -93, which the mask wraps to
    // 4003.
    EXPECT_EQ(heading(), (heading_entry(c.table, c.entry) - kViewYaw) & 0xFFF) << c.held;
    EXPECT_EQ(word(L::kPlayerControlPolled), 1u);
  }
}

TEST_F(PlayerControlTest, WithNoDirectionHeldEntry15StandsUnchangedAndNoStepIsCounted) {
  for (u32 table : {0u, 1u}) {
    set_byte(kWorkDpadTable, table);
    // Every bit but the four directions is held, so the index is 15 and other buttons cannot pass
    // for movement.
    hold(0x0FFF);
    frame();
    // Neither the camera yaw nor the 12-bit mask is applied to a negative entry.
    EXPECT_EQ(heading(), heading_entry(table, 15));
  }
  EXPECT_EQ(sword(kWorkEncounterWindow), 40);
  EXPECT_EQ(steps_entry(0), 5);
  // The host's rule is not even asked for when no direction is held.
  EXPECT_EQ(imports.count("random_battles"), 0u);
}

TEST_F(PlayerControlTest, AnActorOtherThanTheControlledOneOnlyAdvances) {
  runner = 1;
  for (u32 preserve : {0u, 1u}) {
    edit_actor(1, [](ActorRecord& a) {
      a.flags = 0;
      a.heading = 77;
    });
    // With the preserve byte at 0 the command sets flag 0x01000000 on the actor; with 1 it leaves
    // the flags alone.
    set_byte(kWorkPreserveMotion, preserve);
    hold(kUp);
    EXPECT_EQ(frame(), after("field_event_request_player_control", 1));
    EXPECT_EQ(actor(1).flags, preserve == 0 ? 0x01000000u : 0u);
    EXPECT_EQ(heading(), 77);
  }
  EXPECT_EQ(word(L::kPlayerControlPolled), 0u);
}

TEST_F(PlayerControlTest, AnOpenChoiceOrScriptControlTakesTheFrameAway) {
  for (u32 gate = 0; gate < 5; ++gate) {
    // Runs again for each gate so that the window opened in the previous pass is closed and only
    // one gate acts.
    SetUp();
    if (gate < 4) {
      // 0xFFFF means no choice is open, so 0 opens one in this window. Gates 0 to 3 try the four
      // windows, gate 4 script control.
      set_half(kWindows + kWindowSize * gate + kWindowChoiceStatus, 0);
    } else {
      set_half(L::kWorkEncounterInhibition, 0xFFFF);
    }
    hold(kUp | kJump);
    press(kJump);
    EXPECT_EQ(frame(), after("field_event_request_player_control", 1)) << gate;
    EXPECT_EQ(heading(), static_cast<s16>(0x8000)) << gate;
    EXPECT_FALSE(jump_requested()) << gate;
    EXPECT_EQ(sword(kWorkEncounterWindow), 40) << gate;
    EXPECT_EQ(word(L::kPlayerControlPolled), 0u) << gate;
  }
}

TEST_F(PlayerControlTest, AHeldDirectionCountsAStepOnTheWindowAndEveryLiveEntry) {
  hold(kRight);
  frame();
  EXPECT_EQ(sword(kWorkEncounterWindow), 39);
  EXPECT_EQ(steps_entry(0), 4);
  EXPECT_EQ(steps_entry(1), 8);
  EXPECT_EQ(steps_entry(2), 0xFFFF);
  ASSERT_EQ(imports.count("random_battles"), 1u);
  // The host gets only the low 12 bits of the map id: the cell holds 0x5234 and the argument is
  // 0x234.
  EXPECT_EQ(imports.calls().back().args.at(0), kMap & 0xFFF);
  EXPECT_TRUE(calls({kCallDrawSteps}).empty());
  // The window's last step draws a new one.
  set(kWorkEncounterWindow, 1);
  // The window goes from 1 to 0 here, which calls for the draw; the previous frame, from 40 to 39,
  // made none.
  frame();
  EXPECT_EQ(calls({kCallDrawSteps}).size(), 1u);
}

TEST_F(PlayerControlTest, TheHostOrTheFieldCanKeepAStepFromCounting) {
  struct Case {
    const char* what;
    u32 address, value, width;
  };
  // Each row closes one gate. The three request cells are inverted, 0 meaning requested, and the
  // width matters because the encounter switch is a single byte.
  const Case cases[] = {{"battle requested", L::kBattleNotRequested, 0, 4},
                        {"world map exit requested", L::kWorldmapExitNotRequested, 0, 4},
                        {"map change requested", L::kMapChangeNotRequested, 0, 4},
                        {"music loading", kMusicLoadPending, 0xFFFFFFFF, 4},
                        {"no period", kWorkEncounterPeriod, 0, 4},
                        {"music streaming", kMusicStreamRunning, 1, 4},
                        {"encounters off", kEncountersEnabled, 0, 1}};
  for (const Case& c : cases) {
    SetUp();
    if (c.width == 4)
      set(c.address, c.value);
    else
      set_byte(c.address, c.value);
    hold(kUp);
    frame();
    EXPECT_EQ(sword(kWorkEncounterWindow), 40) << c.what;
    EXPECT_EQ(steps_entry(0), 5) << c.what;
    // Control itself still ran; only the step was not counted.
    EXPECT_EQ(word(L::kPlayerControlPolled), 1u) << c.what;
  }
  // Random battles off on this map: the host's rule 0.
  SetUp();
  // Must follow SetUp, which answers 1.
  imports.answer("random_battles", 0);
  hold(kUp);
  frame();
  EXPECT_EQ(sword(kWorkEncounterWindow), 40);
}

TEST_F(PlayerControlTest, AtTheHalfRateOnlyEvenDialogueTicksCount) {
  imports.answer("random_battles", 2);
  hold(kLeft);
  for (u32 tick = 0; tick < 10; ++tick) {
    set(kTickCount, 7 + tick);
    frame();
  }
  // Ticks 7 to 16 hold five even ones (8, 10, 12, 14 and 16), so 40 falls to 35.
  EXPECT_EQ(sword(kWorkEncounterWindow), 35);
}

TEST_F(PlayerControlTest, TheFirstEntryToReachZeroRollsAndALaterOneIsSpentWithoutARoll) {
  set_steps({1, 1});
  set_weights({{0, 1}});
  // The largest draw: 32767 * 2 >> 15 = 1, enough to pick the only weighted slot.
  set_rand({32767});
  hold(kUp);
  frame();
  EXPECT_EQ(steps_entry(0), 0xFFFF);
  EXPECT_EQ(steps_entry(1), 0);
  EXPECT_EQ(calls({kCallRand}).size(), 1u);
  set(L::kBattleNotRequested, static_cast<u32>(-1));  // the battle's request taken away again
  // Steps count again only because the request was withdrawn; a pending battle would have stopped
  // the decrement that takes entry 1 from 0 to 0xFFFF.
  frame();
  EXPECT_EQ(steps_entry(1), 0xFFFF);
  EXPECT_EQ(calls({kCallRand}).size(), 1u) << "spent in the decrement, not rolled";
}

TEST_F(PlayerControlTest, TheRollPicksTheHighestWeightedSlotBelowTheDraw) {
  // Weights 2 in slot 3 and 5 in slot 7: T = 7, the draw d = rand * 8 >> 15.
  const s32 picked[8] = {-1, 3, 3, 7, 7, 7, 7, 7};
  // The pick is the last weighted slot whose preceding weights add up to less than d. Slot 3 has 0
  // before it, so it needs d of 1 or more; slot 7 has 2 before it, so it needs 3 or more. A draw
  // of 0 picks nothing.
  for (s32 d = 0; d < 8; ++d) {
    SetUp();
    set_steps({1});
    set_weights({{3, 2}, {7, 5}});
    for (u32 k = 0; k < 16; ++k) set_half(kWorkEncounterMusic + 2 * k, 40 + k);
    // 99 lies outside the 16 slots, so it survives only if no formation was stored.
    set_byte(kSelectedFormation, 99);
    set_byte(kBattleStandalone, 1);
    set(kFieldStandalone, 0);
    // (4096d + 100) * 8 = 32768d + 800, and the shift by 15 leaves exactly d.
    set_rand({d * 4096 + 100});
    hold(kDown);
    frame();
    EXPECT_EQ(steps_entry(0), 0xFFFF) << d;
    // A roll that picks nothing still spends its entry, but requests no battle and loads no
    // overlay.
    if (picked[d] < 0) {
      EXPECT_EQ(byte(kSelectedFormation), 99) << d;
      EXPECT_EQ(sword(L::kBattleNotRequested), -1) << d;
      EXPECT_EQ(word(kEncounterBattlePending), 0u) << d;
      EXPECT_TRUE(calls({kCallLoadOverlay}).empty()) << d;
      continue;
    }
    EXPECT_EQ(byte(kSelectedFormation), picked[d]) << d;
    EXPECT_EQ(byte(kBattleStandalone), 0) << d;
    EXPECT_EQ(shalf(kWorkBattleMusic), 40 + picked[d]) << d;
    EXPECT_EQ(word(L::kBattleNotRequested), 0u) << d;
    EXPECT_EQ(word(kEncounterBattlePending), 1u) << d;
    EXPECT_EQ(calls({kCallLoadOverlay}), (std::vector<Call>{{kCallLoadOverlay, 2, 0, 0, 0}})) << d;
  }
}

TEST_F(PlayerControlTest, AStandaloneFieldReadsNoBattleOverlayAheadAndAMonitorStopsThePickedRoll) {
  set_steps({1});
  set_weights({{5, 1}});
  set_rand({32767});
  hold(kUp);
  frame();
  EXPECT_EQ(byte(kSelectedFormation), 5);
  EXPECT_TRUE(calls({kCallLoadOverlay}).empty());
  EXPECT_EQ(imports.count("missing"), 0u);

  SetUp();
  set_steps({1});
  set_weights({{5, 1}});
  set_rand({32767});
  set(L::kMonitorAbsent, 0);
  hold(kUp);
  // Does by hand what step() does, without its yield and batch cells, and drops the call's result:
  // the outcome is read from the import log and memory.
  make_current(runner, 0);
  set(kPollCount, 0);
  (void)qel_testkit::call_test(module, kStep);
  ASSERT_EQ(imports.count("missing"), 1u);
  EXPECT_EQ(imports.calls().back().args.at(0), 3u);
  EXPECT_EQ(byte(kSelectedFormation), 5) << "the roll's request is made first";
}

TEST_F(PlayerControlTest, APressStartsAJumpUnlessRefused) {
  struct Case {
    const char* what;
    u32 flags, floor, menu;
    bool jumps;
  };
  // Flag 0x4000 marks the controlled actor, 0x800 a jump and 0x1000 the air. Flag 0x200 refuses
  // the jump with floor bit 0x08 but not with 0x10.
  const Case cases[] = {{"plain", 0x4000, 0, 255, true},
                        {"already jumping", 0x4800, 0, 255, false},
                        {"in the air", 0x5000, 0, 255, false},
                        {"still floor", 0x4000, 0x00400000, 255, false},
                        {"menu requested", 0x4000, 0, 3, false},
                        {"blocked by the floor", 0x4200, 0x08, 255, false},
                        {"another floor class", 0x4200, 0x10, 255, true}};
  for (const Case& c : cases) {
    SetUp();
    edit_actor(runner, [&](ActorRecord& a) {
      a.flags = c.flags;
      a.floor_attribute = c.floor;
      a.last_position[0] = 1;  // moving: no still-floor count
    });
    set(kMenuRequest, c.menu);
    set(kMovementHistoryIndices, 321);
    press(kJump);
    frame();
    EXPECT_EQ((actor(runner).flags & 0x800) != 0, c.jumps || (c.flags & 0x800) != 0) << c.what;
    // Tells a new jump from an old one: the "already jumping" row keeps flag 0x800 too, but its
    // start index stays 0 instead of taking 321.
    EXPECT_EQ(word(kJumpStartHistoryIndex), c.jumps ? 321u : 0u) << c.what;
  }
}

TEST_F(PlayerControlTest, TheRepeatDelayRuleJumpsAgainOnlyAfterTheDelay) {
  set_half(L::kWorkJumpMode, 1);
  set_half(kWorkRepeatDelay, 10);
  press(kJump);
  frame();
  EXPECT_TRUE(jump_requested());
  EXPECT_EQ(actor(runner).current_animation, 255);
  // The jump loads the delay of 10 and the same frame counts it down to 9.
  EXPECT_EQ(shalf(kWorkRepeatRemaining), 9);
  for (s16 f = 1; f < 10; ++f) {
    clear_jump();
    frame();
    EXPECT_FALSE(jump_requested()) << f;
    // Reaches 0 at f = 9, a frame that still refuses, so the next jump comes ten frames after the
    // first.
    EXPECT_EQ(shalf(kWorkRepeatRemaining), 9 - f) << f;
  }
  clear_jump();
  frame();
  EXPECT_TRUE(jump_requested()) << "frame 10";
  // Frames without a press count the delay down too; a refused press leaves it.
  clear_jump();
  press(0);
  frame();
  EXPECT_EQ(shalf(kWorkRepeatRemaining), 8);
  // Starting from 0 leaves the menu request as the only reason to refuse; a jump would have
  // reloaded the delay.
  set_half(kWorkRepeatRemaining, 0);
  set(kMenuRequest, 4);
  press(kJump);
  frame();
  EXPECT_FALSE(jump_requested());
  EXPECT_EQ(shalf(kWorkRepeatRemaining), 0);
}

TEST_F(PlayerControlTest, HoldingJumpOnAStillFloorJumpsAfter33StillFrames) {
  edit_actor(runner, [](ActorRecord& a) { a.floor_attribute = 0x00400000; });
  // Held, not pressed: a press on this floor is refused, and only the count of still frames leads
  // to a jump.
  hold(kJump);
  for (u32 f = 1; f <= 32; ++f) {
    frame();
    ASSERT_FALSE(jump_requested()) << f;
    EXPECT_EQ(shalf(kStuckFrames), static_cast<s16>(f));
  }
  frame();
  EXPECT_TRUE(jump_requested()) << "frame 33";
  // The count stops at 32 and is not reset by the jump, which is why each later still frame jumps
  // at once.
  EXPECT_EQ(shalf(kStuckFrames), 32);
  clear_jump();
  frame();
  EXPECT_TRUE(jump_requested()) << "every later still frame";
  // A moving frame neither counts nor jumps, and does not reset the count.
  clear_jump();
  // A last position that differs from the present one is what makes the frame a moving one.
  edit_actor(runner, [](ActorRecord& a) { a.last_position[2] = 5; });
  frame();
  EXPECT_FALSE(jump_requested());
  EXPECT_EQ(shalf(kStuckFrames), 32);
  // Another floor does.
  edit_actor(runner, [](ActorRecord& a) { a.floor_attribute = 0; });
  hold(0);
  frame();
  EXPECT_EQ(shalf(kStuckFrames), 0);
}

TEST_F(PlayerControlTest, TheLoopingFormStaysOnItselfAndEndsTheTurn) {
  load_command("field_event_loop_player_control");
  hold(kUp);
  // Guards against a command that jumps back to itself and never gives up its turn, which would
  // hang the test.
  ASSERT_TRUE(qel_testkit::ends_within([&] { frame(); }));
  EXPECT_EQ(frame(), 0);
  EXPECT_TRUE(yielded());
  EXPECT_EQ(heading(), (heading_entry(0, 14) - kViewYaw) & 0xFFF);
  // One step below 40, although frame() is written twice: the run inside ends_within is expected
  // to leave no count here.
  EXPECT_EQ(sword(kWorkEncounterWindow), 39);
}

TEST_F(PlayerControlTest, SettingTheControlledActorLeavesExactlyOneWithTheControlFlag) {
  for (u32 i = 0; i < kActorCount; ++i) {
    // All actors start with both 0x4000 and 0x01000000 so that the command has to clear them; 0x20
    // is there to show that other flags survive.
    edit_actor(i, [](ActorRecord& a) { a.flags = 0x01004000 | 0x20; });
  }
  // Makes actor 1 the leader. The followers' idle cell becomes 1 when control goes to actor 2 and
  // 0 when it returns to actor 1.
  set_party(0, 1);
  load_command("field_event_set_controlled", {O::actor(2)});
  EXPECT_EQ(step(), after("field_event_set_controlled", 2));
  for (u32 i = 0; i < kActorCount; ++i) {
    EXPECT_EQ(actor(i).flags, i == 2 ? 0x4020u : 0x20u) << i;
  }
  EXPECT_EQ(word(L::kWorkControlled), 2u);
  EXPECT_EQ(half(L::kWorkCameraActor), 2u);
  EXPECT_EQ(shalf(kWorkFollowersIdle), 1);
  load_command("field_event_set_controlled", {O::actor(1)});
  step();
  EXPECT_EQ(word(L::kWorkControlled), 1u);
  EXPECT_EQ(shalf(kWorkFollowersIdle), 0) << "the leader's actor";
  // An empty party slot changes nothing.
  load_command("field_event_set_controlled", {O::actor(O::party_slot(2))});
  // The pc still moves past the whole command, so the script goes on.
  EXPECT_EQ(step(), after("field_event_set_controlled", 2));
  EXPECT_EQ(word(L::kWorkControlled), 1u);
  EXPECT_EQ(actor(1).flags, 0x4020u);
}

TEST_F(PlayerControlTest, TheDpadTableAndThePartyCharacterStores) {
  load_command("field_event_set_dpad_table", {O::byte(3)});
  EXPECT_EQ(step(), after("field_event_set_dpad_table", 2));
  EXPECT_EQ(byte(kWorkDpadTable), 3);
  edit_actor(2, [](ActorRecord& a) { a.party_character = 6; });
  edit_actor(1, [](ActorRecord& a) { a.party_character = -3; });
  set(L::kWorkControlled, 2);
  // The runner differs from the controlled actor 2, so the two store commands must give different
  // characters, 6 and -3.
  runner = 1;
  load_command("field_event_store_controlled_character", {O::variable(40)});
  EXPECT_EQ(step(), after("field_event_store_controlled_character", 3));
  EXPECT_EQ(variable(40), 6);
  load_command("field_event_store_own_character", {O::variable(41)});
  EXPECT_EQ(step(), after("field_event_store_own_character", 3));
  // The character keeps its sign: the variable's halfword holds 0xFFFD, which reads back as -3.
  EXPECT_EQ(variable(41), -3);
}

}  // namespace
}  // namespace field_control_test
