// The kit's two fighters loaded from their files, set up and reset by the round start: the
// reset takes the set-up's header (model scale, speeds), its move list's chances and its
// hierarchy root, and the countdown then runs its banners over the set-up fighters, the same
// twice over. (The whole bouts of these fighters are the replay tests'.)
#include "arena_kit_fixture.h"

namespace arena_rounds_test {
namespace {

using KitRound = KitRounds;

TEST_F(KitRound, TheResetReadsTheSetUpFightersAndTheCountdownRuns) {
  std::vector<std::uint64_t> first_run;
  for (u32 run = 0; run < 2; ++run) {
    if (run == 1) SetUp();
    set(g::system_rand_seed, 0x4321);
    // The reset, not the set-up, leaves the model's scale.
    for (const u32 a : kActors) {
      const u32 skeleton = word(word(a + actor::node) + kNodeData);
      for (u32 k = 0; k < 3; ++k) set_half(skeleton + 16 + 2 * k, 1);
    }
    call(kRoundStart);
    set(g::arena_bout_countdown_timer, 90);
    for (const u32 side : {0u, 1u}) {
      const u32 a = kActors[side];
      const u32 skeleton = word(word(a + actor::node) + kNodeData);
      for (u32 k = 0; k < 3; ++k) EXPECT_EQ(half(skeleton + 16 + 2 * k), 3000u + 500 * side);
      EXPECT_EQ(shalf(a + actor::unk15F4), 256);
      EXPECT_EQ(shalf(a + actor::unk15F0), 56);
      EXPECT_EQ(word(a + actor_more::brain), kBrains[side]);
      for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(word(kBrains[side] + brain::unk10 + 4 * c), 50 + 10 * c + side);
      }
      EXPECT_EQ(shalf(a + actor::hp), 300);
    }
    std::string seen;
    std::vector<std::uint64_t> hashes;
    for (u32 f = 0; f < 60; ++f) {
      set(kBoutLog, 0);
      set_byte(kBanners, 0);
      call(kHarnessFrame);
      std::string b;
      for (u32 i = 0; memory[kBanners + i] != 0; ++i) b += char(memory[kBanners + i]);
      if (seen.empty() || seen.rfind(b) != seen.size() - b.size()) seen += b;
      std::uint64_t h = 1469598103934665603ull;
      for (u32 i = kArenaGlobalsFirst; i < kArenaGlobalsEnd; ++i)
        h = (h ^ memory[i]) * 1099511628211ull;
      hashes.push_back(h);
    }
    EXPECT_EQ(seen, "ROUND 1|READY|");
    EXPECT_EQ(sword(g::arena_bout_countdown_timer), 30);
    EXPECT_EQ(byte(g::arena_actor_pose_ring_index), 60u);
    // The fighters stood where the round start put them, and their poses say so.
    EXPECT_EQ(sword(kActor + actor::pos), 16000);
    EXPECT_EQ(sword(kOther + actor::pos), 16512);
    EXPECT_EQ(shalf(kOther + actor_more::ring + 12 * 59), 16512);
    if (run == 0) first_run = hashes;
    if (run == 1) {
      EXPECT_EQ(hashes, first_run);
    }
  }
}

}  // namespace
}  // namespace arena_rounds_test
