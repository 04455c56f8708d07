// Player control in the running field: the game program booted through the real runtime runs
// the kit map's player-control scene. Pad input given to the runtime's pad walks the controlled
// actor along the d-pad table's heading relative to the camera up to another actor; the talk
// button while facing it runs that actor's entry 2 from the next frame; walking into the touch
// target runs its entry 3; standing on the short raft carries the player with it; and with random
// battles on, the battle is requested at the step the encounter table gives.
#include <gtest/gtest.h>

#include "field/global_addresses.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace {

// Game pad bits and the raw bits the runtime's pad gives for them (bytes swapped).
constexpr std::uint16_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
constexpr std::uint16_t kTalk = 0x0020;
constexpr std::uint16_t raw(std::uint16_t game) {
  return static_cast<std::uint16_t>(game << 8 | game >> 8);
}

constexpr u32 kViewAngle = game_globals::field_view + 268;    // s16
constexpr u32 kPadHeld = game_globals::field_pad_port0_held;  // u16
constexpr u32 kActorFlags = 0;
constexpr u32 kActorRidden = 116;  // u8
constexpr u32 kActorSlots = 140;
constexpr u32 kControlledFlag = 0x4000;
// The encounter window and the battle it requests.
constexpr u32 kWork = game_globals::field_work;
constexpr u32 kEncounterWindow = kWork + 0x21C, kEncounterPeriod = kWork + 0x220;
constexpr u32 kEncounterCount = kWork + 0x224, kEncounterSteps = kWork + 0x228;
constexpr u32 kEncountersEnabled = game_globals::field_encounters_enabled;        // u8
constexpr u32 kWeights = game_globals::field_formation_encounter_weights;         // u8[16]
constexpr u32 kSelectedFormation = game_globals::field_formation_selected_index;  // u8
constexpr u32 kBattleNotRequested = game_globals::field_battle_not_requested;
constexpr u32 kEncounterBattlePending = game_globals::field_encounter_battle_pending;
constexpr u32 kFrameLimit = 120;  // field frames a walk may take

// The kit overlay's d-pad entries: right +x, up +z, left -x and down -z at the camera's yaw 0.
struct Direction {
  std::uint16_t button;
  u32 entry;
};
constexpr Direction kDirections[] = {{kRight, 13}, {kUp, 14}, {kLeft, 7}, {kDown, 11}};

std::int32_t whole(u32 fixed) { return static_cast<std::int32_t>(fixed) >> 16; }

class FieldControlRun : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    ASSERT_EQ(static_cast<std::int16_t>(run.word(kViewAngle)), 0) << "the camera's yaw";
    // Past the fade-in, the player control loop runs.
    for (u32 f = 0; f < 40; ++f) frame();
    ASSERT_NE(run.word(run.actor(kPlayer) + kActorFlags) & kControlledFlag, 0u);
  }
  void frame() {
    auto ran = run.run_field_frames(1);
    ASSERT_TRUE(ran) << ran.error();
  }
  void hold(std::uint16_t game) { run.runtime().services().pads.ports[0].buttons = raw(game); }
  std::int32_t x(u32 actor) { return whole(run.word(run.actor(actor) + kActorPosition)); }
  std::int32_t y(u32 actor) { return whole(run.word(run.actor(actor) + kActorPosition + 4)); }
  std::int32_t z(u32 actor) { return whole(run.word(run.actor(actor) + kActorPosition + 8)); }
  std::int16_t heading(u32 actor) {
    return static_cast<std::int16_t>(run.word(run.actor(actor) + kActorHeading));
  }
  u32 ridden() { return run.word(run.actor(kPlayer) + kActorRidden) & 0xFF; }
  bool queued(u32 actor, u32 entry) {
    for (u32 k = 0; k < 8; ++k) {
      if (((run.word(run.actor(actor) + kActorSlots + 8 * k) >> 24) & 0xFF) == entry) return true;
    }
    return false;
  }
  // Walks the player in a direction until it stops (or `until` holds); gives the frames walked.
  template <class Until>
  u32 walk(const Direction& d, Until&& until) {
    hold(d.button);
    std::int32_t last_x = x(kPlayer), last_z = z(kPlayer);
    for (u32 f = 1; f <= kFrameLimit; ++f) {
      frame();
      if (HasFatalFailure()) return f;
      EXPECT_EQ(run.word(kPadHeld) & 0xFFFF, d.button);
      const std::int16_t h = heading(kPlayer);
      EXPECT_EQ(h,
                (dpad_heading(d.entry) - static_cast<std::int16_t>(run.word(kViewAngle))) & 0xFFF)
          << "frame " << f;
      if (until()) return f;
      if (x(kPlayer) == last_x && z(kPlayer) == last_z && f > 2) return f;
      last_x = x(kPlayer);
      last_z = z(kPlayer);
    }
    return kFrameLimit;
  }

  FieldRun run{Scene::kPlayerControl};
};

TEST_F(FieldControlRun, ThePadWalksThePlayerUpToAnActorAndTheTalkButtonRunsItsEntryTwo) {
  const std::int32_t z0 = z(kPlayer);
  const u32 frames = walk(kDirections[0], [] { return false; });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(frames, 3u);
  EXPECT_EQ(z(kPlayer), z0) << "straight along +x";
  // It stopped short of the talk target, their radii apart.
  const std::int32_t gap = kTalkTargetPlace[0] - x(kPlayer);
  EXPECT_GE(gap, 32);
  EXPECT_LT(gap, 48);
  EXPECT_EQ(x(kTalkTarget), kTalkTargetPlace[0]) << "the talk target cannot be pushed";
  // Facing it, the talk button queues entry 2, which runs from the next frame on.
  hold(0);
  frame();
  EXPECT_EQ(run.variable(kTalks), 0);
  hold(kTalk);
  frame();
  EXPECT_TRUE(queued(kTalkTarget, 2));
  EXPECT_EQ(run.variable(kTalks), 0);
  hold(0);
  frame();
  EXPECT_EQ(run.variable(kTalks), 1);
  EXPECT_FALSE(queued(kTalkTarget, 2));
  for (u32 f = 0; f < 5; ++f) frame();
  EXPECT_EQ(run.variable(kTalks), 1) << "one press, one talk";
  EXPECT_EQ(run.variable(kTouches), 0);
}

TEST_F(FieldControlRun, TurnedAwayTheTalkButtonTalksToNobody) {
  walk(kDirections[0], [] { return false; });
  ASSERT_FALSE(HasFatalFailure());
  // One frame toward -x turns the player round; it faces away.
  hold(kLeft);
  frame();
  hold(kTalk);
  frame();
  hold(0);
  frame();
  frame();
  EXPECT_EQ(run.variable(kTalks), 0);
}

TEST_F(FieldControlRun, WalkingIntoTheTouchTargetRunsItsEntryThree) {
  walk(kDirections[1], [&] { return run.variable(kTouches) != 0; });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(run.variable(kTouches), 1);
  // The touch came within its reach: the player's radius and 8 more from the target's radius.
  EXPECT_LT(kTouchTargetPlace[1] - z(kPlayer), 40 + 8);
  EXPECT_EQ(run.variable(kTalks), 0);
}

TEST_F(FieldControlRun, StandingOnTheRaftCarriesThePlayer) {
  walk(kDirections[2], [&] { return ridden() == kRaft; });
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(ridden(), kRaft);
  hold(0);
  frame();
  EXPECT_EQ(y(kPlayer), -kRaftHeight) << "on the raft's top";
  // The raft sets off toward +z; the player, holding nothing, goes with it.
  auto set = run.runtime().memory().write_u16(run.actor(kRaft) + kActorHeading, 3072);
  ASSERT_TRUE(set);
  const std::int32_t raft_z = z(kRaft), player_z = z(kPlayer), player_x = x(kPlayer);
  for (u32 f = 0; f < 10; ++f) frame();
  const std::int32_t moved = z(kRaft) - raft_z;
  EXPECT_GT(moved, 40);
  EXPECT_NEAR(z(kPlayer) - player_z, moved, 8);
  EXPECT_NEAR(x(kPlayer), player_x, 2);
  EXPECT_EQ(ridden(), kRaft);
  EXPECT_LT(heading(kPlayer), 0) << "no direction held";
}

TEST_F(FieldControlRun, WithRandomBattlesOnTheBattleComesAtTheTablesStep) {
  auto& memory = run.runtime().memory();
  for (const auto& [address, v] :
       {std::pair{kEncounterWindow, 100u}, std::pair{kEncounterPeriod, 100u},
        std::pair{kEncounterCount, 1u}}) {
    ASSERT_TRUE(memory.write_u32(address, v));
  }
  ASSERT_TRUE(memory.write_u16(kEncounterSteps, 6));
  ASSERT_TRUE(memory.write_u8(kEncountersEnabled, 1));
  for (u32 k = 0; k < 16; ++k) ASSERT_TRUE(memory.write_u8(kWeights + k, k == 2 ? 255 : 0));
  ASSERT_NE(run.word(kBattleNotRequested), 0u);
  // Frames without a direction count nothing.
  for (u32 f = 0; f < 3; ++f) frame();
  EXPECT_EQ(run.word(kEncounterWindow), 100u);
  hold(kDown);
  u32 requested_at = 0;
  for (u32 f = 1; f <= 8 && requested_at == 0; ++f) {
    frame();
    if (HasFatalFailure()) return;
    if (run.word(kBattleNotRequested) == 0) requested_at = f;
  }
  EXPECT_EQ(requested_at, 6u);
  EXPECT_EQ(run.word(kSelectedFormation) & 0xFF, 2u);
  EXPECT_EQ(run.word(kEncounterBattlePending), 1u);
  EXPECT_EQ(run.word(kEncounterSteps) & 0xFFFF, 0xFFFFu) << "spent";
  EXPECT_EQ(run.word(kEncounterWindow), 94u);
}

}  // namespace
}  // namespace field_run
