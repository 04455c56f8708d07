// The scene-script interpreter command by command on the duel's two fighters, the routines that
// start scripts, scenes and the tutorial, the settle on the stage floor, and scripts that hold no
// end where the frame stops.
#include "arena_scene_fixture.h"

namespace arena_scene_test {
namespace {

namespace op = arena;

// Both fighters' full health here. The health and scene tests expect a restore to reach exactly
// this value; the stage test lays its own limits over it.
constexpr s16 kMaxHp = 400;

// Each test lays a script with start(), which returns the script's address, and runs one frame of
// it with run(). A command that holds the script leaves pc() on its opcode; one that is done
// leaves it past its operands, so the offsets from the start count bytes consumed.
class SceneScript : public SceneOn<Rounds> {
 protected:
  // The distance of 512 lies inside the range where closing in, backing off and getting clear all
  // still drive, so a distance command holds unless a test sets another distance.
  void SetUp() override {
    SceneOn<Rounds>::SetUp();
    set(g::arena_bout_pair_flat_distance, 512);
    set_half(kActor + actor::max_hp, kMaxHp);
    set_half(kOther + actor::max_hp, kMaxHp);
  }
  s32 message() const { return sword(g::arena_scene_message_number); }
};

// The first frame only loads the count, so the holding frames show 3, 2 and 1, and the fourth run
// is the one that moves on.
TEST_F(SceneScript, ACountedWaitOfThreeGoesOnInTheThirdFrameAfterLoading) {
  const u32 s = start({op::kOpWait, 3, op::kOpMessage, 7, op::kOpEnd});
  const std::vector<s32> timers = {3, 2, 1};
  for (const s32 t : timers) {
    run();
    EXPECT_EQ(sword(g::arena_scene_wait_timer), t);
    EXPECT_EQ(pc(), s);
    EXPECT_EQ(message(), 0);
  }
  // The count falls from 1 to 0 and the script goes on at once: two bytes of wait and two of
  // message put it on the end byte at s + 4.
  run();
  EXPECT_EQ(sword(g::arena_scene_wait_timer), 0);
  EXPECT_EQ(message(), 7) << "the next command runs in the same frame";
  EXPECT_EQ(pc(), s + 4);
}

// Zero is not a wait of no frames; the script stays on the command. 300 frames are more than a
// byte's 256 values, so a count wrapping from 0 to 255 and running down would be caught too.
TEST_F(SceneScript, ACountOfZeroNeverEnds) {
  const u32 s = start({op::kOpWait, 0, op::kOpMessage, 7, op::kOpEnd});
  for (u32 f = 0; f < 300; ++f) run();
  EXPECT_EQ(pc(), s);
  EXPECT_EQ(message(), 0);
}

TEST_F(SceneScript, TheCommandCommandsQueueOnTheSceneFighter) {
  struct Case {
    u8 op;
    u8 command;
  };
  for (const Case c : {Case{op::kOpAttack, 1},
                       {op::kOpOtherAttack, 2},
                       {op::kOpJump, 4},
                       {op::kOpSpecial, 3},
                       {op::kOpBackDash, 5},
                       {op::kOpBackDashToo, 5}}) {
    // The fighter chosen by the script's first byte takes the command, so every command is tried
    // on both sides and the other fighter's ring must stay empty.
    for (const u32 side : {0u, 1u}) {
      for (const u32 a : kActors) {
        // Each pass starts from empty rings with the head at 0, so a queued command lands in the
        // first slot, where the check reads it. Without this the entries of the passes before
        // would still count.
        set_byte(a + actor::input_count, 0);
        set_byte(a + actor::input_head, 0);
      }
      const u32 s =
          start({side == 0 ? op::kOpFirstFighter : op::kOpSecondFighter, c.op, op::kOpEnd});
      run();
      EXPECT_EQ(pc(), s + 2);
      const u32 a = kActors[side];
      EXPECT_EQ(byte(a + actor::input_count), 1u) << int(c.op);
      EXPECT_EQ(byte(a + actor::inputs), c.command) << int(c.op);
      EXPECT_EQ(byte(kActors[1 - side] + actor::input_count), 0u);
      EXPECT_EQ(word(g::arena_scene_actor), a) << "the choice lasts beyond the frame";
    }
  }
}

TEST_F(SceneScript, ClearInputsEmptiesTheRing) {
  // Both commands are queued and dropped within one frame, so the ring holds something when the
  // clearing command reaches it.
  start({op::kOpFirstFighter, op::kOpAttack, op::kOpJump, op::kOpClearInputs, op::kOpEnd});
  run();
  EXPECT_EQ(byte(kActor + actor::input_count), 0u);
  EXPECT_EQ(byte(kActor + actor::input_head), 0u);
}

// The distance commands: whether each advances at a distance, and the drive it gives when not.
TEST_F(SceneScript, DistanceCommandsAdvanceOrDrive) {
  struct Case {
    u8 op;
    s32 distance;
    bool advances;
    s32 heading;
  };
  // Each pair of cases stands on either side of one limit: closing in is done at 255 and below,
  // backing off from 1025, getting clear from 2049. Heading 0 drives toward the opponent, 2048
  // half a turn away from it.
  for (const Case c : {Case{op::kOpCloseIn, 255, true, 0},
                       {op::kOpCloseIn, 256, false, 0},
                       {op::kOpBackOff, 1024, false, 2048},
                       {op::kOpBackOff, 1025, true, 0},
                       {op::kOpGetClear, 2048, false, 2048},
                       {op::kOpGetClear, 2049, true, 0}}) {
    set(g::arena_bout_pair_flat_distance, static_cast<u32>(c.distance));
    set(g::arena_bout_pair_heading, 777);
    // A value other than zero, so that the zero expected after a driving frame must have been
    // written by the command.
    set_half(kActor + actor::unkCE, 99);
    const u32 s = start({c.op, op::kOpMessage, 9, op::kOpEnd});
    set(g::arena_scene_message_number, 0);
    run();
    const std::string what = std::to_string(c.op) + " at " + std::to_string(c.distance);
    // An advancing command takes one byte and the message two, all in the same frame, so the
    // script stands on its end at s + 3; otherwise it is still on its first byte.
    EXPECT_EQ(pc(), c.advances ? s + 3 : s) << what;
    EXPECT_EQ(message(), c.advances ? 9 : 0) << what;
    EXPECT_EQ(state(kActor), c.advances ? 0 : 240) << what;
    if (!c.advances) {
      // The pair's heading of 777 does not show up here: the angle is relative to the line between
      // the fighters.
      EXPECT_EQ(sword(kActor + actor::target_angle), c.heading) << what;
      EXPECT_EQ(shalf(kActor + actor::unkCE), 0) << what;
    }
  }
}

TEST_F(SceneScript, GettingClearOfTheFarRegionDrivesFullAwayFromItsCorner) {
  // In the far region by position: the bearing from the centre picks 3072 below 513, else 2048.
  set(g::arena_bout_pair_heading, 100);
  struct Case {
    s32 x, z, heading;
  };
  // The drive angle is relative to the pair's heading, so the heading of 100 is taken off the
  // chosen direction: 3072 gives 2972 and 2048 gives 1948.
  for (const Case c : {Case{17000, 20000, 3072 - 100}, {20000, 16300, 2048 - 100}}) {
    vec(kActor + actor::pos, c.x, 0, c.z);
    const u32 s = start({op::kOpGetClear, op::kOpEnd});
    run();
    // The set-up's distance of 512 is far short of clear, so the command holds while it drives.
    EXPECT_EQ(pc(), s);
    // 255 is the full drive; the distance commands elsewhere and the circling ones use 240.
    EXPECT_EQ(state(kActor), 255);
    EXPECT_EQ(sword(kActor + actor::target_angle), c.heading) << c.x << "," << c.z;
  }
}

TEST_F(SceneScript, CirclingDrivesWhileItCountsAndTheDashHoldsItsBit) {
  struct Case {
    u8 op;
    s32 heading;
    bool dash;
  };
  // A quarter turn to either side of the opponent, -1024 or 1024, moves the fighter round it. The
  // flags are cleared for each case, so the dash bit can only come from the command under test.
  for (const Case c : {Case{op::kOpCircleLeft, -1024, false},
                       {op::kOpCircleRight, 1024, false},
                       {op::kOpDashCircle, -1024, true}}) {
    set(kActor + actor::flags, 0);
    const u32 s = start({c.op, 2, op::kOpEnd});
    for (u32 f = 0; f < 2; ++f) {
      run();
      EXPECT_EQ(pc(), s);
      EXPECT_EQ(state(kActor), 240);
      EXPECT_EQ(sword(kActor + actor::target_angle), c.heading);
      EXPECT_EQ((word(kActor + actor::flags) & kDashHeld) != 0, c.dash);
    }
    // A count of 2 drives for two frames; the third run finds it used up, steps over the opcode
    // and its count, and leaves the fighter undriven.
    run();
    EXPECT_EQ(pc(), s + 2);
    EXPECT_EQ(state(kActor), 0) << "the drive lasts only while the command runs";
  }
}

TEST_F(SceneScript, WindowAndMarkerAndViewCommands) {
  set(g::arena_scene_marker_x, 5);
  const u32 s = start({op::kOpMessage, 12, op::kOpEndWindowWait, op::kOpMarker, 70, 33,
                       op::kOpViewMode, 4, op::kOpEffectPhase, 11, op::kOpEnd});
  run();
  // None of these commands waits, so one frame takes them all: 2 bytes of message, 1 for the
  // window's wait, 3 of marker, 2 of view mode and 2 of effect phase make 10.
  EXPECT_EQ(pc(), s + 10);
  EXPECT_EQ(message(), 12);
  ASSERT_EQ(bout_log(kEndWait).size(), 1u);
  EXPECT_EQ(bout_log(kEndWait)[0].a, g::arena_scene_message_window);
  // The marker's x operand is doubled, 70 to 140, which lets one byte reach across a screen wider
  // than 255; y is taken as it stands.
  EXPECT_EQ(sword(g::arena_scene_marker_target_x), 140);
  EXPECT_EQ(sword(g::arena_scene_marker_target_y), 33);
  EXPECT_EQ(sword(g::arena_scene_marker_x), 5) << "the tutorial frame eases it there";
  EXPECT_EQ(byte(g::arena_scene_marker_shown), 1u);
  EXPECT_EQ(sword(g::arena_camera_view_mode), 4);
  EXPECT_EQ(sword(g::arena_scene_effect_phase), 11);
  start({op::kOpHideMarker, op::kOpEnd});
  run();
  // Hiding puts the marker and its target on the same point, the middle of a 320 by 218 picture,
  // so no easing is left over.
  EXPECT_EQ(sword(g::arena_scene_marker_x), 160);
  EXPECT_EQ(sword(g::arena_scene_marker_y), 109);
  EXPECT_EQ(sword(g::arena_scene_marker_target_x), 160);
  EXPECT_EQ(sword(g::arena_scene_marker_target_y), 109);
  EXPECT_EQ(byte(g::arena_scene_marker_shown), 0u);
}

TEST_F(SceneScript, ConfirmEndsAPageButGoesOnOnlyAfterTheLastPage) {
  const u32 s = start({op::kOpConfirm, op::kOpMessage, 9, op::kOpEnd});
  // No wait, or a wait without the button: nothing.
  run();
  set(kWindowWait, 2);
  run();
  // Neither frame ended a wait: the first had no wait to end, the second a page's wait but no
  // button.
  EXPECT_EQ(bout_log(kEndWait).size(), 0u);
  // A page's wait with the button: ended, and the command stays.
  press(kConfirmButton);
  run();
  EXPECT_EQ(bout_log(kEndWait).size(), 1u);
  // A wait of 2 means more pages follow, so the same command must still be there to take the next
  // press.
  EXPECT_EQ(pc(), s);
  // The last page's: ended, and the script goes on in the same frame.
  set(kWindowWait, 1);
  run();
  // The log is not cleared between the runs, so this counts the page's wait and the last page's
  // together.
  EXPECT_EQ(bout_log(kEndWait).size(), 2u);
  EXPECT_EQ(pc(), s + 3);
  EXPECT_EQ(message(), 9);
}

TEST_F(SceneScript, ConfirmPageIgnoresTheLastPageAndReturnsAfterAdvancing) {
  const u32 s = start({op::kOpConfirmPage, op::kOpMessage, 9, op::kOpEnd});
  // The button stays pressed for all the runs below; only the window's wait changes.
  press(kConfirmButton);
  set(kWindowWait, 1);
  run();
  EXPECT_EQ(bout_log(kEndWait).size(), 0u);
  EXPECT_EQ(pc(), s);
  // Restarting the script brings it back to the command for each wait. Both 2 and 3 count as a
  // page's wait, unlike the 1 refused above.
  for (const u8 wait : {2, 3}) {
    start({op::kOpConfirmPage, op::kOpMessage, 9, op::kOpEnd});
    set(g::arena_scene_message_number, 0);
    set(kWindowWait, wait);
    run();
    // Here the script moves on by one byte but gives up the rest of the frame, where the other
    // confirm command runs straight on into the message.
    EXPECT_EQ(pc(), s + 1);
    EXPECT_EQ(message(), 0) << "the next command waits for the next frame";
    run();
    EXPECT_EQ(message(), 9);
  }
  EXPECT_EQ(bout_log(kEndWait).size(), 2u);
}

TEST_F(SceneScript, HealthChargeAndGuardCommands) {
  set_half(kActor + actor::hp, 10);
  set_half(kOther + actor::hp, 20);
  // The operand of the health commands names the fighter, 0 the first and 1 the second. The charge
  // operand counts in sixteens: 9 gives 144.
  start({op::kOpFullHealth, 0, op::kOpLastHealth, 1, op::kOpCharge, 9, op::kOpEnd});
  run();
  EXPECT_EQ(shalf(kActor + actor::hp), kMaxHp);
  EXPECT_EQ(shalf(kOther + actor::hp), 1);
  EXPECT_EQ(shalf(kActor + actor::charge), 144);
  start({op::kOpLastHealth, 0, op::kOpFullHealth, 1, op::kOpEnd});
  run();
  EXPECT_EQ(shalf(kActor + actor::hp), 1);
  EXPECT_EQ(shalf(kOther + actor::hp), kMaxHp);

  // Bits 3 to 5 hold the raise count. Bits 2 and 6 on either side of it are set so that a mask one
  // bit too wide would show.
  const u32 kept = kOnGround | 1u << 6 | 1u << 2;
  set(kActor + actor::flags, kept | 7u << 3);
  start({op::kOpGuard, 1, op::kOpEnd});
  run();
  // Raising the guard adds its bit and leaves the count of 7 alone; only lowering it clears both.
  EXPECT_EQ(word(kActor + actor::flags), kept | 7u << 3 | kGuardHeld);
  start({op::kOpGuard, 0, op::kOpEnd});
  run();
  EXPECT_EQ(word(kActor + actor::flags), kept) << "the guard and its raise count cleared";
}

TEST_F(SceneScript, TheChargeHoldFollowsARiseAndNeverLetsTheChargeDrop) {
  set_half(kActor + actor::charge, 50);
  start({op::kOpChargeHold, 6, op::kOpEnd});
  run();
  // The operand counts in sixteens, so 6 gives a hold of 96.
  EXPECT_EQ(shalf(g::arena_scene_charge_hold), 96);
  EXPECT_EQ(shalf(kActor + actor::charge), 50) << "the hold applies from the next frame";
  // The script already stands on its end byte, yet the hold goes on working each frame: it lifts a
  // charge of 50 to 96, follows one of 200 upward, then brings 10 back to 200.
  run();
  EXPECT_EQ(shalf(kActor + actor::charge), 96);
  set_half(kActor + actor::charge, 200);
  run();
  EXPECT_EQ(shalf(g::arena_scene_charge_hold), 200);
  set_half(kActor + actor::charge, 10);
  run();
  EXPECT_EQ(shalf(kActor + actor::charge), 200);
  EXPECT_EQ(shalf(kOther + actor::charge), 0) << "only the scene fighter's";
}

TEST_F(SceneScript, LeavingSetsTheLeaveStateAndClosesTheChoiceWindow) {
  start({op::kOpLeave, op::kOpEnd});
  run();
  ASSERT_EQ(bout_log(kSetState).size(), 1u);
  EXPECT_EQ(bout_log(kSetState)[0].a, 3u);
  ASSERT_EQ(bout_log(kWindowClose).size(), 1u);
  EXPECT_EQ(bout_log(kWindowClose)[0].a, g::arena_scene_choice_window);
}

TEST_F(SceneScript, StageCommands) {
  set(g::arena_mode_music_seq, 0x4D0D);
  // The two stage operands run in one frame, and the logs check their effects together: the
  // current music sequence and the sound effects are each stopped once.
  start({op::kOpStage, 0, op::kOpStage, 4, op::kOpEnd});
  run();
  ASSERT_EQ(bout_log(kStopSeq).size(), 1u);
  EXPECT_EQ(bout_log(kStopSeq)[0].a, 0x4D0Du);
  EXPECT_EQ(bout_log(kStopEffects).size(), 1u);
  // The camera rises by the pair's distance, up being negative, but no further than 1536: 1000
  // gives -1000, while 5000 stops at -1536.
  for (const auto& [distance, y] : {std::pair{1000, -1000}, {1536, -1536}, {5000, -1536}}) {
    set(g::arena_bout_pair_flat_distance, static_cast<u32>(distance));
    start({op::kOpStage, 3, op::kOpEnd});
    run();
    EXPECT_EQ(sword(g::arena_camera_position + 4), y);
  }
  // Settling the first: the message says whose health share is ahead (MIPS division).
  struct Case {
    s16 first_hp, first_max, second_hp, second_max;
    s32 message;
  };
  // Message 67 needs the first fighter strictly ahead; a tie or a lead of the second gives 68. The
  // last case needs shares finer than whole numbers: 1/3 and 0/1 would both divide to 0 and look
  // like a tie.
  for (const Case c : {Case{150, 300, 149, 300, 67},
                       {150, 300, 150, 300, 68},
                       {100, 200, 151, 300, 68},
                       {1, 3, 0, 1, 67}}) {
    set_half(kActor + actor::hp, c.first_hp);
    set_half(kActor + actor::max_hp, c.first_max);
    set_half(kOther + actor::hp, c.second_hp);
    set_half(kOther + actor::max_hp, c.second_max);
    set(kActor + actor::floor_y, 77);
    start({op::kOpStage, 1, op::kOpEnd});
    run();
    EXPECT_EQ(message(), c.message) << c.first_hp << "/" << c.first_max;
    EXPECT_EQ(sword(kActor + actor::floor_y), 0) << "settled";
  }
  set(kOther + actor::floor_y, 77);
  // Operand 2 settles the second fighter, as 1 did the first; the floor height of 77 becoming 0
  // shows that it ran.
  start({op::kOpStage, 2, op::kOpEnd});
  run();
  EXPECT_EQ(sword(kOther + actor::floor_y), 0);
}

TEST_F(SceneScript, MovingThePairPutsItsMidpointOnASpotOrKeepsIt) {
  struct Case {
    u8 p;
    s32 x, z;  // where the midpoint goes
  };
  // Operands 0 to 3 name fixed spots. The other two cases, 4 and 255, keep the pair's own
  // midpoint.
  for (const Case c : {Case{0, 16384, 16384},
                       {1, 24576, 24576},
                       {2, 8192, 8192},
                       {3, 16384, 9216},
                       {4, 16001, 16200},
                       {255, 16001, 16200}}) {
    // Each case expects the ground to be cleared exactly once, so the calls of the case before
    // must go.
    clear_bout_log();
    vec(kActor + actor::pos, 16000, -40, 16000);
    vec(kOther + actor::pos, 16003, -90, 16401);  // midpoint (16001, 16200), truncated
    vec(g::arena_camera_position, 100, -5, 200);
    start({op::kOpMovePair, c.p, op::kOpEnd});
    run();
    // Both fighters and the camera move by the same amount, so their places relative to each other
    // stay. For spot 0 that is 383 and 184: the first fighter goes from (16000, 16000) to (16383,
    // 16184).
    const s32 dx = c.x - 16001, dz = c.z - 16200;
    EXPECT_EQ(vec(kActor + actor::pos), (std::array<s32, 3>{16000 + dx, 0, 16000 + dz}))
        << int(c.p);
    EXPECT_EQ(vec(kOther + actor::pos), (std::array<s32, 3>{16003 + dx, 0, 16401 + dz}));
    // The heights do not follow the shift: the fighters go to 0 and the camera to -768, even when
    // the midpoint stays where it was.
    EXPECT_EQ(vec(g::arena_camera_position), (std::array<s32, 3>{100 + dx, -768, 200 + dz}));
    EXPECT_EQ(bout_log(kClearGround).size(), 1u);
  }
}

TEST_F(SceneScript, StartingAScriptStopsBothDrivesAndDashesAndTheCount) {
  for (const u32 a : kActors) {
    set(a + actor::state, 240);
    set(a + actor::flags, kDashHeld | kOnGround);
  }
  set(g::arena_scene_wait_timer, 5);
  const u32 s = start({op::kOpEnd});
  EXPECT_EQ(pc(), s);
  // A count left by the script before could otherwise pass for that of the new script's first
  // wait.
  EXPECT_EQ(sword(g::arena_scene_wait_timer), 0);
  for (const u32 a : kActors) {
    EXPECT_EQ(state(a), 0);
    EXPECT_EQ(word(a + actor::flags), kOnGround);
  }
}

TEST_F(SceneScript, EachFrameStartsWithTheSceneFighterUndriven) {
  set(kActor + actor::state, 240);
  set(kOther + actor::state, 240);
  // Starting a script stops both drives itself, so they are set again after it; only then does the
  // run show that a frame stops the scene fighter's alone, by default the first.
  start({op::kOpEnd});
  set(kActor + actor::state, 240);
  set(kOther + actor::state, 240);
  run();
  EXPECT_EQ(state(kActor), 0);
  EXPECT_EQ(state(kOther), 240);
}

TEST_F(SceneScript, EnteringASceneStartsItsScriptAndRestoresHealth) {
  const auto scenes = kit::tutorial_scene_addresses();
  // Scene 0 differs from the other two tried here: it opens the choice, sets other values in the
  // message window and plays sound 55.
  for (const s32 k : {0, 3, 9}) {
    clear_log();
    set_half(kActor + actor::hp, 5);
    set_half(kOther + actor::hp, 6);
    // The marker, the hold and the health are left in a used state first, so that each reset below
    // has something to undo.
    set_byte(g::arena_scene_marker_shown, 1);
    set(g::arena_scene_marker_x, 1);
    set(g::arena_scene_marker_target_y, 2);
    set_half(g::arena_scene_charge_hold, 96);
    call(kEnter, {static_cast<u32>(k)});
    EXPECT_EQ(pc(), scenes[static_cast<u32>(k)]);
    EXPECT_EQ(byte(g::arena_scene_choice_open), k == 0 ? 1u : 0u);
    const u32 w = g::arena_scene_message_window;
    EXPECT_EQ(shalf(w + 6), k == 0 ? 180 : 154);
    EXPECT_EQ(shalf(w + 12), k == 0 ? 2 : 4);
    const auto sounds = calls(kEffectSound);
    EXPECT_EQ(sounds.size(), k == 0 ? 1u : 0u);
    if (k == 0) {
      EXPECT_EQ(sounds[0].words[0], 55u);
    }
    EXPECT_EQ(sword(g::arena_scene_marker_x), 160);
    EXPECT_EQ(sword(g::arena_scene_marker_target_y), 109);
    EXPECT_EQ(shalf(g::arena_scene_charge_hold), 0);
    EXPECT_EQ(shalf(kActor + actor::hp), kMaxHp);
    EXPECT_EQ(shalf(kOther + actor::hp), kMaxHp);
  }
}

TEST_F(SceneScript, StartingTheTutorialOpensTheMenuAndEntersTheOpening) {
  // The values laid here differ from those expected afterwards, so a setting the start leaves
  // alone would fail its check.
  set_byte(kComputerFirst, 1);
  set_byte(kComputerSecond, 1);
  set_byte(g::arena_bout_rubber_band, 1);
  set_byte(g::arena_scene_choice_cursor, 5);
  set(g::arena_camera_view_mode, 3);
  set(g::arena_scene_effect_phase, 3);
  set(g::arena_menu_caption_texts, 0x80070000);
  call(kStartTutorial);
  EXPECT_EQ(byte(kComputerFirst), 0u);
  EXPECT_EQ(byte(kComputerSecond), 0u);
  ASSERT_EQ(bout_log(kSetState).size(), 1u);
  EXPECT_EQ(bout_log(kSetState)[0].a, 7u);
  EXPECT_EQ(sword(g::arena_mode_match_kind), 5);
  EXPECT_EQ(byte(g::arena_bout_rubber_band), 0u);
  const auto opened = bout_log(kWindowOpen);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].a, g::arena_scene_choice_window);
  EXPECT_EQ(opened[0].b, 320u);
  EXPECT_EQ(opened[0].c, 162u);
  const auto text = bout_log(kTextEntry);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].a, 0x80070000u);
  EXPECT_EQ(text[0].b, 66u);
  const auto queued = bout_log(kQueueMessage);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].a, g::arena_scene_choice_window);
  // The text queued is the one looked up: with four bytes an entry, number 66 lies 264 bytes into
  // the table.
  EXPECT_EQ(queued[0].b, 0x80070000u + 4 * 66);
  EXPECT_EQ(byte(g::arena_scene_choice_window + 0x68), 30u);
  EXPECT_EQ(byte(g::arena_scene_choice_cursor), 0u);
  EXPECT_EQ(sword(g::arena_camera_view_mode), 0);
  EXPECT_EQ(sword(g::arena_scene_effect_phase), 0);
  // The opening is scene 9, entered after the menu is set up, which is why the choice is not open
  // at the end.
  EXPECT_EQ(pc(), kit::tutorial_scene_addresses()[9]) << "the opening scene follows at once";
  EXPECT_EQ(byte(g::arena_scene_choice_open), 0u);
}

// The settle: on level ground only the heights and the floor kind change; beside a rise the
// fighter steps away from it until nothing around stands 64 above.
class Settle : public SceneScript {
 protected:
  // The heights are given per cell in the file's units and come out twelve times as large once
  // loaded, with up negative: -20 stands for a floor at -240.
  void floor(const kit::StageFloor& f) {
    const auto grid = kit::loaded_height_grid(f);
    std::memcpy(memory + kGrid, grid.data(), grid.size());
  }
};

TEST_F(Settle, OnLevelGroundOnlyTheHeightsAndTheFloorKindChange) {
  kit::StageFloor f;
  f.height = [](auto, auto) { return std::int16_t{-20}; };
  f.kind = [](auto, auto) { return std::uint8_t{2}; };
  floor(f);
  // Bits 29 and 30 hold the floor kind, which goes from 1 to 2. Bit 31 next to them and the lower
  // bits are set to show that they survive.
  const u32 flags = kOnGround | 1u << 29 | 1u << 31 | 1u << 5;
  set(kActor + actor::flags, flags);
  vec(kActor + actor::pos, 16100, -500, 16300);
  set(kActor + actor::floor_y, 5);
  call(kSettle, {kActor});
  EXPECT_EQ(vec(kActor + actor::pos), (std::array<s32, 3>{16100, -240, 16300}));
  EXPECT_EQ(sword(kActor + actor::floor_y), -240);
  EXPECT_EQ(word(kActor + actor::flags), (flags & ~(3u << 29)) | 2u << 29);
}

TEST_F(Settle, BesideARiseTheFighterStepsAwayFromIt) {
  // A wall of cells 40 high (480 loaded) from column 64 on: the fighter at x 16000 (column 62)
  // probes 192 to the +x side and finds it.
  kit::StageFloor f;
  f.height = [](auto c, auto) { return std::int16_t(c >= 64 ? -40 : 0); };
  floor(f);
  vec(kActor + actor::pos, 16000, 0, 16300);
  call(kSettle, {kActor});
  // Heights blend between columns 256 apart. The probe at 16192 is a quarter of the way from
  // column 63 to 64, so it finds 120 of the wall's 480, over the limit of 64. After one step the
  // probe reaches only 16000, where the floor is level.
  EXPECT_EQ(vec(kActor + actor::pos), (std::array<s32, 3>{16000 - 192, 0, 16300}));
  EXPECT_EQ(sword(kActor + actor::floor_y), 0);
}

TEST_F(Settle, OnASteadySlopeTheTwentiethMoveEndsTheSettle) {
  // Ground rising toward +x everywhere: every pass finds the rise, so the fighter steps 20 times
  // toward -x, and its height stays the one found before the last step.
  kit::StageFloor f;
  // The loaded ground rises 240 a column, so a probe 192 away finds a rise of 180 at every place,
  // and only the limit on moves can stop the steps.
  f.height = [](auto c, auto) { return std::int16_t(-20 * int(c)); };
  floor(f);
  vec(kActor + actor::pos, 25600, 0, 16300);
  call(kSettle, {kActor});
  const auto p = vec(kActor + actor::pos);
  EXPECT_EQ(p[0], 25600 - 20 * 192);
  EXPECT_EQ(p[2], 16300);
  // The floor height belongs to the last place: x 21760 is column 85, and 85 times 240 is 20400.
  // The fighter's own height is from one step earlier, x 21952, where the ground stands 180
  // higher. The margin of 2 allows for rounding.
  EXPECT_NEAR(sword(kActor + actor::floor_y), -20400, 2);
  EXPECT_NEAR(p[1], -20400 - 180, 2) << "the height under the nineteenth place";
}

// Scripts without an end where the frame stops: nothing runs past an opcode with no command,
// and a long run of commands that never wait hands the frame back to the host on the way.
TEST_F(SceneScript, OpcodesWithoutACommandStopTheScriptWhereItStands) {
  for (const u8 op : {u8{16}, u8{17}, u8{35}, u8{255}}) {
    const u32 s = start({op::kOpMessage, 3, op, op::kOpMessage, 9, op::kOpEnd});
    set(g::arena_scene_message_number, 0);
    for (u32 f = 0; f < 3; ++f) run();
    // The script stands on the unknown opcode itself, not past it, and stays there in later
    // frames, so the second message never shows.
    EXPECT_EQ(pc(), s + 2) << int(op);
    EXPECT_EQ(message(), 3) << int(op);
  }
}

TEST_F(SceneScript, ALongRunWithoutAWaitYieldsToTheHostAndEnds) {
  // Each of these commands is one byte and none waits, so a single frame would have to run them
  // all; the number is large enough for the interpreter to hand control back on the way.
  constexpr u32 kCommands = 70000;
  Script s(kCommands, op::kOpFirstFighter);
  s.push_back(op::kOpMessage);
  s.push_back(9);
  s.push_back(op::kOpEnd);
  const u32 at = start(s);
  // The run is resumed after each yield until the script's frame is complete, and the script must
  // come out as if it had never been broken off: past every command and the message, on its end
  // byte.
  const auto r = run_resumed(kRunScript, {}, 10);
  ASSERT_TRUE(r.has_value()) << "it ends";
  EXPECT_GE(yields, 1u) << "the polls gave the host its frame";
  EXPECT_EQ(pc(), at + kCommands + 2);
  EXPECT_EQ(message(), 9);
}

}  // namespace
}  // namespace arena_scene_test
