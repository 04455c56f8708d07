// The replay frame: the pose rings played back from where the round began, a full-length
// replay's first poses marked and its orbit seeded, a short one carrying on the orbit it found;
// the caption blinking; the skip from the player's pad entering the victory scene as its natural
// end does, at the scene's timer of 149.
#include <cstdlib>

#include "arena_winner_fixture.h"

namespace arena_winner_test {
namespace {

class Replay : public WinnerWorld {
 protected:
  // A fight of `frames` frames handed to the replay.
  void replay_after(u32 frames) {
    fight(frames);
    set(g::arena_bout_frame_count, frames);
    set(g::arena_mode_frame_counter, 0);
    set_state(kStateReplay);
  }
  u32 ring(u32 side, u32 i) const {
    return kActors[side] + actor_more::ring + kPoseBytes * (i & 255);
  }
};

TEST_F(Replay, AShortRoundReplaysFromItsStartWithoutReseedingTheOrbit) {
  replay_after(60);
  EXPECT_EQ(timer(), 58);
  const u32 start = byte(g::arena_actor_pose_ring_index);
  set(g::arena_camera_orbit_angle, 1000);
  set(g::arena_camera_orbit_speed, 7);
  const u16 flags = half(ring(0, start + 1) + 6);
  mode_frame();
  for (const u32 side : {0u, 1u}) {
    EXPECT_EQ(word(kActors[side] + actor::pose), ring(side, start)) << side;
    EXPECT_EQ(word(kActors[side] + actor::move), ring(side, start + 1)) << side;
  }
  EXPECT_EQ(byte(g::arena_actor_pose_ring_index), (start + 1) & 255);
  EXPECT_EQ(half(ring(0, start + 1) + 6), flags) << "the pose is not marked as started";
  EXPECT_EQ(sword(g::arena_camera_orbit_angle), 1000);
  EXPECT_EQ(sword(g::arena_camera_orbit_speed), 7);
  EXPECT_EQ(timer(), 57);
  EXPECT_EQ(sword(g::arena_stage_narrow_fan), 1) << "the camera orbits";
}

TEST_F(Replay, AFullLengthReplayMarksItsFirstPosesAndSeedsTheOrbit) {
  replay_after(300);
  EXPECT_EQ(timer(), 255);
  const u32 start = byte(g::arena_actor_pose_ring_index);
  set(g::arena_camera_orbit_angle, 1000);
  set(g::arena_camera_orbit_speed, 7);
  mode_frame();
  for (const u32 side : {0u, 1u}) {
    const u32 m = ring(side, start + 1);
    EXPECT_TRUE(half(m + 6) & 0x1000) << side;
    EXPECT_EQ(byte(m + 9), 1u) << side;
    EXPECT_EQ(byte(m + 10), 1u) << side;
  }
  const s32 speed = sword(g::arena_camera_orbit_speed);
  EXPECT_GE(std::abs(speed), 4);
  EXPECT_LE(std::abs(speed), 15);
  EXPECT_NE(sword(g::arena_camera_orbit_angle), 1000);
  EXPECT_EQ(timer(), 254);
}

TEST_F(Replay, TheCaptionBlinksEveryEightFrames) {
  replay_after(60);
  for (u32 f = 1; f <= 16; ++f) {
    mode_frame();
    const bool shown = (f & 8) != 0;
    const auto lines = linked_lines();
    ASSERT_EQ(lines.size(), shown ? 1u : 0u) << f;
    if (shown) {
      EXPECT_EQ(lines[0].text, "REPLAY");
      EXPECT_EQ(lines[0].x, 16);
      EXPECT_EQ(lines[0].y, 16);
    }
  }
}

TEST_F(Replay, TheDirectionButtonsTurnTheOrbit) {
  struct Case {
    u16 held;
    s32 turn;
  };
  for (const Case c : {Case{kPadLeft, 32}, Case{kPadRight, -32}, Case{kPadLeft | kPadRight, 0}}) {
    SCOPED_TRACE(c.held);
    replay_after(60);
    set(g::arena_camera_orbit_angle, 1000);
    mode_frame({0, c.held, 0, 0});
    EXPECT_EQ(sword(g::arena_camera_orbit_angle), 1000 + c.turn);
  }
}

// Skipping at any frame, from the player's pad, hands the victory scene the timer its natural
// end hands it, and the scene's first frame opens it.
TEST_F(Replay, ASkipEntersTheVictorySceneAtTimer149) {
  struct Case {
    u32 frames_before;
    u8 human_side;
    PadState skip;
  };
  const Case cases[] = {{0, 0, {kPadCircle, 0, 0, 0}},
                        {5, 0, {kPadCircle, 0, 0, 0}},
                        {57, 0, {kPadCircle, 0, 0, 0}},
                        {20, 1, {0, 0, kPadCircle, 0}},
                        {58, 0, {}}};  // the natural end: the timer's last frame
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames_before);
    replay_after(60);
    set_byte(g::arena_menu_pad_port, c.human_side);
    for (u32 f = 0; f < c.frames_before; ++f) mode_frame();
    ASSERT_EQ(next_state(), kStateReplay);
    mode_frame(c.skip);
    EXPECT_EQ(next_state(), kStateVictory);
    EXPECT_EQ(timer(), 149);
    set_byte(g::arena_actor_anim_rules + 32, 0);
    set(kCalls, 0);
    mode_frame();
    EXPECT_NE(byte(g::arena_actor_anim_rules + 32), 0u) << "the scene's first frame opened it";
    EXPECT_EQ(calls(), std::vector<u32>{kHideCaptions});
    EXPECT_EQ(timer(), 148);
  }
}

TEST_F(Replay, ThePadThePlayerIsNotOnDoesNotSkip) {
  replay_after(60);
  set_byte(g::arena_menu_pad_port, 1);
  mode_frame({kPadCircle, 0, 0, 0});
  EXPECT_EQ(next_state(), kStateReplay);
  set_byte(g::arena_menu_pad_port, 0);
  mode_frame({0, 0, kPadCircle, 0});
  EXPECT_EQ(next_state(), kStateReplay);
}

}  // namespace
}  // namespace arena_winner_test
