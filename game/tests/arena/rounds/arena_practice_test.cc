// The practice commands' timings: command 0 every second frame, the guard's 61 and 31 frames,
// the bursts every 11 and 31 frames, the approach and keep-away stops, the player's control,
// and the battle commands at their own level whatever the setting.
#include "arena_rounds_fixture.h"

namespace arena_rounds_test {
namespace {

// Drives the second fighter through the practice commands one frame at a time. A test writes the
// command byte, calls the practice step, then reads that fighter's brain, flags and input count,
// which carry over from step to step. Tests with several cases call SetUp again so that each
// starts from a new round.
class Practice : public Rounds {
 protected:
  void SetUp() override {
    Rounds::SetUp();
    round_start();
    // 0xFF matches no command used here, so a test's first step sees a changed command and makes
    // the fresh start.
    set_byte(g::arena_brain_last_command, 0xFF);
    set(g::arena_bout_pair_flat_distance, 1000);
  }
  void command(u8 c) { set_byte(kCommand, c); }
  // The frames, of n steps, on which the command acted (its timer re-armed to `armed`).
  std::vector<u32> acting_frames(u32 n, s32 armed) {
    // The timer is read after the step, so `armed` must be the value the command has just written;
    // a lower one would also match while counting down.
    std::vector<u32> out;
    for (u32 f = 0; f < n; ++f) {
      set_byte(OTHER(input_count), 0);
      call(kPracticeStep);
      if (shalf(brain(1, brain::timer)) == armed) out.push_back(f);
    }
    return out;
  }
  // Frame 0 is included: period 11 over 100 frames gives 0, 11, 22 up to 99.
  static std::vector<u32> every(u32 period, u32 n) {
    std::vector<u32> out;
    for (u32 f = 0; f < n; f += period) out.push_back(f);
    return out;
  }
};

TEST_F(Practice, CommandZeroActsEverySecondFrameAndKeepsTheFighterStanding) {
  command(0);
  set(OTHER(state), 100);
  EXPECT_EQ(acting_frames(10, 1), every(2, 10));
  EXPECT_EQ(sword(OTHER(state)), 0);
  EXPECT_EQ(byte(kComputerSecond), 1u);
}

TEST_F(Practice, GuardHeldFor61FramesAndDroppedFor31) {
  command(1);
  std::vector<bool> guard;
  for (u32 f = 0; f < 200; ++f) {
    call(kPracticeStep);
    guard.push_back((flags(kOther) & kGuardHeld) != 0);
  }
  for (u32 f = 0; f < 200; ++f) {
    // One cycle is 61 + 31 = 92 frames: held on 0 to 60, dropped on 61 to 91, held again from 92.
    const bool on = f % 92 < 61;
    EXPECT_EQ(guard[f], on) << "frame " << f;
  }
}

TEST_F(Practice, BurstsEvery11And31Frames) {
  // The timer is armed one below the period: 10 for a burst every 11 frames.
  for (const auto& [c, period, armed] : {std::tuple{u8{3}, 11u, 10}, {u8{4}, 31u, 30}}) {
    SetUp();
    command(c);
    std::vector<u32> queued;
    for (u32 f = 0; f < 100; ++f) {
      // Cleared before each step, so a nonzero count afterwards means a burst was queued on this
      // very frame.
      set_byte(OTHER(input_count), 0);
      call(kPracticeStep);
      const u32 n = byte(OTHER(input_count));
      if (n != 0) {
        queued.push_back(f);
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 3u);
        EXPECT_EQ(shalf(brain(1, brain::timer)), armed);
      }
    }
    EXPECT_EQ(queued, every(period, 100)) << int(c);
  }
}

TEST_F(Practice, ApproachAndKeepAwayStopAtTheirDistances) {
  struct Case {
    u8 c;
    s32 distance;
    bool drives;
  } cases[] = {{8, 256, true}, {8, 255, false}, {9, 2048, true}, {9, 2049, false}};
  // Each pair straddles a limit: command 8 still drives at 256, command 9 still at 2048.
  for (const auto& k : cases) {
    SetUp();
    command(k.c);
    set(g::arena_bout_pair_flat_distance, static_cast<u32>(k.distance));
    set(OTHER(accel), 16);
    for (u32 f = 0; f < 20; ++f) call(kPracticeStep);
    EXPECT_EQ(shalf(brain(1, brain::unkC)), k.drives ? 255 : 0) << int(k.c) << " " << k.distance;
    EXPECT_EQ(sword(OTHER(state)) > 0, k.drives);
    if (!k.drives) {
      EXPECT_EQ(shalf(brain(1, brain::timer)), 1);
    }
    const s32 h = shalf(brain(1, brain::unkA));
    if (k.drives && k.c == 8) {
      EXPECT_TRUE(h >= -768 && h <= 767) << h;
    }
    // The same spread as the approach, turned by half a turn: 2048 - 768 = 1280 and 2048 + 767 =
    // 2815.
    if (k.drives && k.c == 9) {
      EXPECT_TRUE(h >= 1280 && h <= 2815) << h;
    }
  }
}

TEST_F(Practice, CommandTwoHandsTheFighterToItsPadEveryFrame) {
  command(2);
  set(OTHER(state), 90);
  call(kPracticeStep);
  EXPECT_EQ(byte(kComputerSecond), 0u);
  EXPECT_EQ(sword(OTHER(state)), 0);  // the fresh start; no steering follows
  set(OTHER(state), 90);
  call(kPracticeStep);
  EXPECT_EQ(sword(OTHER(state)), 90);
  command(0);
  call(kPracticeStep);
  EXPECT_EQ(byte(kComputerSecond), 1u);
}

TEST_F(Practice, BattleCommandsRunTheBrainAtTheirOwnLevel) {
  set_flags(kOnGround | kSecondSide | kComputer, kOther);
  for (const u8 c : {11, 12, 13}) {
    const u8 level = c - 11;
    SetUp();
    set_flags(kOnGround | kSecondSide | kComputer, kOther);
    command(c);
    // With the command already current, the step makes no fresh start, which a plain brain update
    // would not reproduce.
    set_byte(g::arena_brain_last_command, c);
    set_byte(kComputerSecond, 1);
    set_byte(kLevel, 2 - level);  // whatever the setting holds
    std::vector<u8> start(memory + 0x80000000, memory + 0x80200000);
    call(kPracticeStep);
    EXPECT_EQ(byte(brain(1, brain::unkF)), level);
    const std::uint64_t practised = bout_hash();
    const u32 seed = word(g::system_rand_seed);
    // The same frame as a plain brain update at that level.
    std::memcpy(memory + 0x80000000, start.data(), start.size());
    set_byte(kLevel, level);
    call(kBrainUpdate, {kOther});
    // Put back before hashing, so the setting byte is the same as in the practised run.
    set_byte(kLevel, 2 - level);
    EXPECT_EQ(bout_hash(), practised) << int(c);
    // Equal seeds show that both runs made the same draws.
    EXPECT_EQ(word(g::system_rand_seed), seed);
  }
}

}  // namespace
}  // namespace arena_rounds_test
