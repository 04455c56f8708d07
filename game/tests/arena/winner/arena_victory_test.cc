// The victory scene: its first frame at timer 149 opening it (the winner's closing rule from its
// header, the captions hidden), the banner by the round's winner and the kind of
// match (the second computer's from the overlay), the end after 150 frames, the skip, and the
// debug switch's repeat.
#include "arena_winner_fixture.h"

namespace arena_winner_test {
namespace {

class Victory : public WinnerWorld {};

TEST_F(Victory, TheBannerNamesTheOutcomeByWinnerAndKind) {
  struct Case {
    u32 winner;
    s32 kind;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0, 2, {"1PLAYER VICTORY"}},
      {0, 3, {"COM1 VICTORY"}},
      {0, 1, {"YOU WERE VICTORIOUS"}},
      {0, 6, {}},
      {1, 2, {"2PLAYER VICTORY"}},
      {1, 3, {qel_testkit::arena::second_computer_banner()}},
      {1, 1, {"YOU WERE DEFEATED", "     BY " + qel_testkit::arena::gear_name(kModels[1])}},
      {1, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.winner << " " << c.kind);
    enter_victory(c.winner, c.kind);
    mode_frame();
    const auto lines = linked_lines();
    ASSERT_EQ(linked_texts(), c.lines);
    for (u32 k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k].y, 160 + 20 * static_cast<s32>(k));
  }
}

// A name from the disc longer than a line holds is cut, never formatted past its buffer.
TEST_F(Victory, ALongGearNameIsCutToTwentyFourCharacters) {
  const std::string name(300, 'N');
  set(g::arena_select_gears + 12 * kModels[1] + 8, text(name));
  enter_victory(1, 1);
  mode_frame();
  EXPECT_EQ(linked_texts(),
            (std::vector<std::string>{"YOU WERE DEFEATED", "     BY " + name.substr(0, 24)}));
}

TEST_F(Victory, TheFirstFrameTakesTheWinnersClosingRuleFromItsHeader) {
  struct Case {
    u32 winner;
    s16 loops;
    u8 kind;
    s8 next;
  };
  for (const Case c :
       {Case{0, 1, 1, 16}, Case{0, 0, 2, -1}, Case{1, 5, 1, 16}, Case{1, 0, 2, -1}}) {
    SCOPED_TRACE(testing::Message() << c.winner << " " << c.loops);
    // The other fighter's header says the opposite: only the winner's is read.
    set_half(word(kActors[c.winner] + actor::header) + header::pose_loops,
             static_cast<u16>(c.loops));
    set_half(word(kActors[1 - c.winner] + actor::header) + header::pose_loops, c.loops ? 0 : 1);
    enter_victory(c.winner, 1);
    set(kCalls, 0);
    mode_frame();
    EXPECT_EQ(byte(g::arena_actor_anim_rules + 32), c.kind);
    EXPECT_EQ(static_cast<s8>(byte(g::arena_actor_anim_rules + 33)), c.next);
    EXPECT_EQ(calls(), std::vector<u32>{kHideCaptions});
    set(kCalls, 0);
    mode_frame();
    EXPECT_TRUE(calls().empty()) << "only the first frame opens the scene";
  }
}

TEST_F(Victory, TheSceneEndsAfter150FramesOrWhenSkipped) {
  enter_victory(0, 1);
  for (u32 f = 0; f < 149; ++f) mode_frame();
  EXPECT_EQ(next_state(), kStateVictory);
  EXPECT_EQ(timer(), 0);
  mode_frame();
  EXPECT_EQ(next_state(), kStateDecision);

  enter_victory(1, 2);
  for (u32 f = 0; f < 30; ++f) mode_frame();
  mode_frame({kPadCircle, 0, 0, 0});
  EXPECT_EQ(next_state(), kStateDecision);
}

// The camera turning round the winner stays at least the victory height above the floor.
TEST_F(Victory, TheCameraStaysTheVictoryHeightAboveTheFloor) {
  for (const s16 height : {100, 700}) {
    SCOPED_TRACE(height);
    set_half(word(kOther + actor::header) + header::victory_height, static_cast<u16>(height));
    enter_victory(1, 2);
    set(g::arena_camera_position + 4, 5000);  // far below the floor
    mode_frame();
    // The floor's plane division rounds by the height it is measured from: a unit either way.
    const s32 floor = static_cast<s32>(call(kGroundUnderCamera));
    EXPECT_NEAR(sword(g::arena_camera_position + 4), floor - height, 1);
  }
}

// With the overlay's debug switch on, the scene starts over at its end (every match kind but
// computer against computer) until the player skips it.
TEST_F(Victory, TheDebugSwitchRepeatsTheSceneUntilSkipped) {
  for (const s32 kind : {1, 2, 3}) {
    SCOPED_TRACE(kind);
    enter_victory(0, kind);
    set(g::arena_debug_enabled, 1);
    for (u32 f = 0; f < 150; ++f) mode_frame();
    if (kind == 3) {
      EXPECT_EQ(next_state(), kStateDecision);
      continue;
    }
    EXPECT_EQ(next_state(), kStateVictory);
    EXPECT_EQ(timer(), 149);
    for (u32 f = 0; f < 150; ++f) mode_frame();
    EXPECT_EQ(next_state(), kStateVictory) << "again";
    mode_frame({kPadCircle, 0, 0, 0});
    EXPECT_EQ(next_state(), kStateDecision);
  }
}

}  // namespace
}  // namespace arena_winner_test
