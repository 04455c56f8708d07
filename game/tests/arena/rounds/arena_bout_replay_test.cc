// Whole bouts of the kit's two fighters in the harness (set up from their files, the round
// start, then the bout update and the view each frame):
// computer against computer at each level runs to its outcome twice with the same memory every
// frame, and another seed gives another bout; a player against the computer, with the pads the
// harness logs per frame, replayed from the log gives the same outcome and memory every frame;
// and a practice bout replays likewise for each command.
#include <random>

#include "arena_kit_fixture.h"

namespace arena_rounds_test {
namespace {

constexpr u32 kFrameLimit = 9000;

struct BoutRun {
  std::vector<std::uint64_t> hashes;
  std::vector<PadState> pads;
  u32 outcome = 0, state = 0, frames = 0;
};

class BoutReplay : public KitRounds {
 protected:
  // A bout from the round start to the mode state its end asks for (or `limit` frames); pads
  // from `log` when it has them, else drawn for port 0 from `pad_seed` when that is non-zero.
  BoutRun bout(s32 match, u8 level, u32 seed, u32 pad_seed, const std::vector<PadState>& log,
               u32 limit = kFrameLimit) {
    SetUp();
    set(g::arena_mode_match_kind, static_cast<u32>(match));
    set_byte(kLevel, level);
    set_byte(kComputerFirst, match == 3 ? 1 : 0);
    set_byte(kComputerSecond, 1);
    set_byte(kCommand, practice_command);
    set(g::system_rand_seed, seed);
    round_start();
    // Short rounds: 80 hit points of the reset's 300, so that the suite's moves end a bout in
    // a few thousand frames.
    for (const u32 a : kActors) {
      for (const u32 f : {actor::hp, actor::max_hp, actor::unkB8}) set_half(a + f, 80);
    }
    std::mt19937 rng(pad_seed);
    std::uniform_int_distribution<int> p(0, 99);
    BoutRun run;
    for (u32 f = 0; f < limit; ++f) {
      PadState s{0, 0, 0, 0};
      if (f < log.size()) {
        s = log[f];
      } else if (pad_seed != 0) {
        const int r = p(rng);
        const u16 way = (f / 40) % 3 == 0 ? 0x1000 : (f / 40) % 3 == 1 ? 0x3000 : 0;
        s.held0 = static_cast<u16>(way | (r < 20 ? 0x04 : 0));
        s.pressed0 = static_cast<u16>(r >= 90 ? 0x20 : r >= 80 ? 0x10 : r >= 78 ? 0x08 : 0);
        s.held0 |= s.pressed0;
      }
      run.pads.push_back(s);
      pads({s});
      clear_bout_log();
      call(kHarnessFrame);
      const auto views = bout_log(kView);
      EXPECT_EQ(views.size(), 1u);
      if (!views.empty()) {
        EXPECT_EQ(views[0].a, word(kHarnessRig));
      }
      run.hashes.push_back(bout_hash());
      const auto states = bout_log(kSetState);
      if (!states.empty()) {
        run.state = states[0].a;
        run.outcome = byte(g::mode_arena_bout_outcome);
        run.frames = f + 1;
        break;
      }
    }
    return run;
  }
  u8 practice_command = 0;
};

void expect_same(const BoutRun& a, const BoutRun& b, const char* what) {
  ASSERT_EQ(a.hashes.size(), b.hashes.size()) << what;
  for (u32 f = 0; f < a.hashes.size(); ++f)
    ASSERT_EQ(a.hashes[f], b.hashes[f]) << what << " frame " << f;
  EXPECT_EQ(a.outcome, b.outcome) << what;
}

TEST_F(BoutReplay, ComputerAgainstComputerAtEachLevelRepeatsAndSeedsDiffer) {
  for (const u8 level : {0, 1, 2}) {
    const BoutRun a = bout(3, level, 0x1234, 0, {});
    const BoutRun again = bout(3, level, 0x1234, 0, {});
    expect_same(a, again, "level");
    EXPECT_NE(a.frames, 0u) << "level " << int(level) << " ran out without a knock-out";
    EXPECT_TRUE(a.state == 2 || a.state == 4);
    const BoutRun other = bout(3, level, 0xBEEF, 0, {});
    EXPECT_NE(other.hashes, a.hashes);
    std::printf("level %d: %u frames to state %u, outcome %u; other seed %u frames, outcome %u\n",
                level, a.frames, a.state, a.outcome, other.frames, other.outcome);
  }
}

TEST_F(BoutReplay, PlayerAgainstComputerReplaysFromItsPadLog) {
  for (const u32 pad_seed : {11u, 2024u}) {
    const BoutRun played = bout(1, 1, 0x5151, pad_seed, {});
    ASSERT_NE(played.frames, 0u) << pad_seed;
    const BoutRun replayed = bout(1, 1, 0x5151, 0, played.pads);
    expect_same(played, replayed, "replay");
    EXPECT_NE(played.outcome, 0u);
    std::printf("pads %u: %u frames, outcome %u\n", pad_seed, played.frames, played.outcome);
  }
}

TEST_F(BoutReplay, PracticeReplaysForEachCommand) {
  for (u8 c = 0; c < 14; ++c) {
    practice_command = c;
    const BoutRun played = bout(4, 0, 0x77, 7, {}, 600);
    const BoutRun replayed = bout(4, 0, 0x77, 0, played.pads, 600);
    expect_same(played, replayed, "practice");
  }
}

}  // namespace
}  // namespace arena_rounds_test
