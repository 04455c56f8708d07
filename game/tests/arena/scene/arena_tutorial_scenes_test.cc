// The kit's tutorial scenes and story ending run to their ends with the kit's fighters set up
// from their files: the tutorial's order of frames (the script, then the bout), each frame ended
// by the task's yield, and a player who reads each message's two pages and presses the button
// every few frames. The same runs twice give the same arena memory frame by frame.
#include "arena_scene_fixture.h"

namespace arena_scene_test {
namespace {

class TutorialScenes : public SceneOn<KitRounds> {
 protected:
  void SetUp() override {
    SceneOn<KitRounds>::SetUp();
    tutorial_bout();
  }
  u32 pair_distance() const { return word(g::arena_bout_pair_flat_distance); }
};

TEST_F(TutorialScenes, EveryLessonRunsToItsEndThroughTheTasksYields) {
  const auto ends = kit::tutorial_scene_addresses();
  for (const u32 seed : {0x2718u, 0x1u, 0xBEEFu}) {
    SetUp();
    set(g::system_rand_seed, seed);
    for (u32 k = 0; k < arena::kSceneCount; ++k) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", scene " + std::to_string(k));
      clear_bout_log();
      const Run r = run_scene(k);
      ASSERT_TRUE(r.frames.has_value());
      ASSERT_NE(*r.frames, 0xFFFFFFFFu)
          << "the fighters " << pair_distance() << " apart, the script still at "
          << word(g::arena_scene_script_pc) - ends[k];
      EXPECT_EQ(yields + 1, *r.frames) << "one yield a frame";
      EXPECT_EQ(word(g::arena_scene_script_pc), ends[k] + kit::tutorial_scene(k).size() - 1);
      switch (k) {
        case 1:
          EXPECT_LE(pair_distance(), 255u) << "closed in";
          break;
        case 4:
          EXPECT_GE(pair_distance(), 1025u) << "backed off";
          break;
        case 6:
          EXPECT_GT(pair_distance(), 2048u) << "got clear";
          break;
        case 7:
          EXPECT_EQ(shalf(kActor + actor::hp), shalf(kActor + actor::max_hp));
          EXPECT_EQ(shalf(kOther + actor::hp), shalf(kOther + actor::max_hp));
          EXPECT_EQ(shalf(g::arena_scene_charge_hold), 0);
          break;
        case 8:
          ASSERT_EQ(bout_log(arena_rounds_test::kSetState).size(), 1u);
          EXPECT_EQ(bout_log(arena_rounds_test::kSetState)[0].a, 3u);
          EXPECT_EQ(bout_log(kWindowClose).size(), 1u);
          break;
        case 9:
          EXPECT_EQ(sword(g::arena_scene_message_number), 50);
          EXPECT_EQ(sword(g::arena_camera_view_mode), 0);
          break;
        default:
          break;
      }
    }
  }
}

TEST_F(TutorialScenes, TheStoryEndingRunsItsPhasesToTheFadeAndTheExit) {
  const Run r = run_scene(kStoryEndingRun);
  ASSERT_TRUE(r.frames.has_value());
  ASSERT_NE(*r.frames, 0xFFFFFFFFu);
  EXPECT_EQ(sword(g::arena_scene_effect_phase), 4);
  EXPECT_EQ(shalf(kActor + actor::hp), 1) << "the flash phase took the first fighter's health";
  EXPECT_EQ(bout_log(kStopSeq).size(), 1u);
  EXPECT_EQ(bout_log(arena_rounds_test::kModeExit).size(), 0u);
  // The fade then rises to its end and leaves the arena with the faded-out outcome.
  clear_bout_log();
  for (u32 f = 0; f < 200 && bout_log(arena_rounds_test::kModeExit).empty(); ++f) call(kBoutUpdate);
  EXPECT_EQ(bout_log(arena_rounds_test::kModeExit).size(), 1u);
  EXPECT_EQ(byte(g::mode_arena_bout_outcome), arena::kOutcomeFadedOut);
}

TEST_F(TutorialScenes, TheSameLessonTwiceGivesTheSameFrames) {
  const Run first = run_scene(7);
  SetUp();
  const Run second = run_scene(7);
  ASSERT_TRUE(first.frames.has_value());
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.hashes, second.hashes);
}

}  // namespace
}  // namespace arena_scene_test
