// The battling mode on the synthetic disc through the shipped game program, the real runtime and
// the real GPU device: the debug request's arranged bout (two kit fighters, the computer against
// the idle first pad) drawn at its round start and mid-fight against goldens, with the same
// memory at its checkpoints on a second run, and played on until a round ends and the replay
// state begins; and, with the field's start byte asking for the menus, the title screen, the
// select screen and the round start they lead to, alike on a second run.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arena/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/memory/hash.h"
#include "qel_disc/known_discs.h"
#include "qel_headless/control.h"
#include "qel_testkit/golden_picture.h"

namespace qel_headless::testing {
namespace {

namespace fs = std::filesystem;
namespace g = game_globals;

const fs::path kDiscs = QEL_SYNTHETIC_DISC_DIR;
constexpr std::uint32_t kArenaMode = 4;
// The arena's mode states the run passes: the bout, then the replay a round's end asks for.
constexpr std::uint32_t kStateBout = 1, kStateReplay = 4;
// The frame by which boot has loaded the executable, whose data the start byte lies in, and the
// mode has not yet read it.
constexpr std::uint64_t kBeforeArenaFrame = 100;
constexpr std::uint64_t kMostFrames = 6000;

struct Shot {
  std::uint64_t frame;
  const char* golden;
};
// The countdown's first banner over the two fighters, then the fight under way.
constexpr std::array<Shot, 2> kBoutShots{{{300, "arena_round_start"}, {700, "arena_mid_bout"}}};
constexpr std::array<std::uint64_t, 4> kCheckpoints{280, 450, 700, 1000};

class Arena : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  }
  void SetUp() override { boot(); }
  void boot() {
    booted.reset();
    frames = 0;
    // The build's stub list, so that a stand-in's stop names its routine.
    auto made = qel_game::boot::boot(kDiscs / "tessalune.cue", {.stub_list = QEL_STUB_LIST_FILE});
    ASSERT_TRUE(made) << made.error();
    booted.emplace(std::move(*made));
    const auto asked = answer_line(*booted->game.session, R"({"cmd":"debug","request":{"tool":"battling"}})");
    ASSERT_TRUE(asked);
    ASSERT_FALSE(asked->contains("error")) << asked->dump();
  }
  qel_game::boot::GameRuntime& runtime() { return booted->game.runtime(); }
  qel_testkit::golden::Picture shown() {
    auto& gpu = static_cast<qel_core::devices::gpu::Gpu&>(*runtime().services().devices.gpu);
    auto p = gpu.display_rgba8();
    return {p.width, p.height, std::move(p.pixels)};
  }
  std::uint64_t ram_digest() {
    const auto ram = runtime().memory().bytes(0x80000000, 0x200000);
    return ram ? qel_core::fnv1a64(*ram) : 0;
  }
  std::uint32_t word(std::uint32_t address) {
    return runtime().memory().read_u32(address).value_or(0xFFFFFFFF);
  }
  // A field by the inspection schema's path, as the command layer reads it.
  std::int64_t inspect(const std::string& path) {
    const auto read = answer_line(*booted->game.session, R"({"cmd":"inspect","path":")" + path + "\"}");
    if (!read || !read->is_number_integer()) {
      ADD_FAILURE() << path << ": " << (read ? read->dump() : "no reply");
      return -1;
    }
    return read->get<std::int64_t>();
  }
  // One frame through the command layer; its stop message, if it stopped the game.
  std::optional<std::string> frame() {
    const auto ran = answer_line(*booted->game.session, R"({"cmd":"frames","count":1})");
    ++frames;
    if (ran && ran->contains("error")) return (*ran)["error"].get<std::string>();
    return std::nullopt;
  }
  void run_to(std::uint64_t until) {
    while (frames < until) {
      const auto stopped = frame();
      ASSERT_FALSE(stopped) << "frame " << frames << ": " << *stopped;
    }
  }
  void expect_golden(const Shot& s, const qel_testkit::golden::Picture& p) {
    const auto matched = qel_testkit::golden::match(
        p, fs::path(QEL_ARENA_GOLDEN_DIR) / (std::string(s.golden) + ".png"), ::testing::TempDir());
    EXPECT_TRUE(matched) << s.golden << ": " << matched.error();
  }

  std::optional<qel_game::boot::Booted> booted;
  std::uint64_t frames = 0;
};

struct BoutRun {
  std::vector<qel_testkit::golden::Picture> pictures;
  std::vector<std::uint64_t> ram;
};

TEST_F(Arena, TheArrangedBoutDrawsItsRoundStartAndFightAlikeOnASecondRun) {
  std::vector<BoutRun> runs(2);
  for (BoutRun& run : runs) {
    if (&run != &runs[0]) boot();
    for (std::uint64_t f = 1; f <= kCheckpoints.back(); ++f) {
      run_to(f);
      if (HasFatalFailure()) return;
      for (const Shot& s : kBoutShots) {
        if (s.frame == f) run.pictures.push_back(shown());
      }
      for (const std::uint64_t c : kCheckpoints) {
        if (c == f) run.ram.push_back(ram_digest());
      }
    }
    EXPECT_EQ(runtime().services().game_mode(), kArenaMode);
    EXPECT_EQ(word(g::arena_mode_state), kStateBout);
  }
  for (std::size_t k = 0; k < kBoutShots.size(); ++k) expect_golden(kBoutShots[k], runs[0].pictures[k]);
  EXPECT_EQ(runs[1].ram, runs[0].ram);
  for (std::size_t k = 0; k < kBoutShots.size(); ++k)
    EXPECT_EQ(qel_testkit::golden::differing_pixels(runs[0].pictures[k], runs[1].pictures[k]), 0u);
}

// Arranged pairs by model id: the debug request's own, model 13 with its extra part, the
// models of other kinds (2, 3 and 4) and with their own command sounds, the last two ids.
struct Pair {
  std::uint8_t first, second;
};
constexpr std::array<Pair, 5> kPairs{{{0, 0}, {13, 12}, {9, 27}, {36, 38}, {48, 47}}};

TEST_F(Arena, EachArrangedPairFightsUntilARoundIsWonAndTheReplayBegins) {
  for (const Pair& pair : kPairs) {
    SCOPED_TRACE(::testing::Message() << "models " << int(pair.first) << " and " << int(pair.second));
    if (&pair != &kPairs[0]) boot();
    run_to(kBeforeArenaFrame);
    // The field's bytes: start byte 0 and entry kind 0, an arranged bout of the computer
    // against the first pad.
    const std::vector<std::uint8_t> parameters{0, 0, pair.first, pair.second, 0, 0};
    ASSERT_TRUE(runtime().memory().write(g::mode_arena_task_parameters, parameters));
    std::optional<std::string> stopped;
    bool fought = false;
    while (frames < kMostFrames && word(g::arena_mode_state) != kStateReplay) {
      stopped = frame();
      if (stopped) break;
      fought = fought || word(g::arena_mode_state) == kStateBout;
    }
    EXPECT_TRUE(fought);
    // The replay's frame may not be in the program yet: then it stops the game, and nothing
    // else may have.
    if (stopped) EXPECT_NE(stopped->find("arena_mode_replay_frame"), std::string::npos) << *stopped;
    EXPECT_EQ(word(g::arena_mode_state), kStateReplay) << "after " << frames << " frames";
    EXPECT_EQ(inspect("arena_first_actor.model_id"), pair.first);
    EXPECT_EQ(inspect("arena_second_actor.model_id"), pair.second);
    std::uint32_t winners = 0;
    for (const std::string actor : {"arena_first_actor", "arena_second_actor"}) {
      const std::int64_t won = inspect(actor + ".unkF2"), hp = inspect(actor + ".hp");
      EXPECT_TRUE((won == 1 && hp > 0) || (won == 0 && hp == 0)) << actor << " " << won << " " << hp;
      winners += won == 1 ? 1 : 0;
    }
    EXPECT_EQ(winners, 1u);
  }
}

// The menus' way to a bout: Cross on the title's "BONUS BATTLING", on its "START" (the select
// screen), then on each side's pick.
constexpr std::array<std::uint64_t, 4> kCrossFrames{400, 460, 520, 580};
constexpr std::array<Shot, 3> kMenuShots{
    {{400, "arena_title"}, {515, "arena_select"}, {640, "arena_menus_round_start"}}};

TEST_F(Arena, TheMenusLeadFromTheTitleThroughTheSelectScreenToARoundStartAlikeTwice) {
  std::vector<BoutRun> runs(2);
  for (BoutRun& run : runs) {
    if (&run != &runs[0]) boot();
    run_to(kBeforeArenaFrame);
    ASSERT_TRUE(runtime().memory().write(g::mode_arena_task_parameters, std::vector<std::uint8_t>{1}));
    for (std::uint64_t f = kBeforeArenaFrame + 1; f <= kMenuShots.back().frame; ++f) {
      run_to(f);
      if (HasFatalFailure()) return;
      for (const Shot& s : kMenuShots) {
        if (s.frame != f) continue;
        run.pictures.push_back(shown());
        run.ram.push_back(ram_digest());
      }
      if (f == kMenuShots[1].frame) EXPECT_EQ(word(g::arena_mode_state), 0u) << "no bout yet";
      for (const std::uint64_t c : kCrossFrames) {
        if (c != f) continue;
        const auto pressed =
            answer_line(*booted->game.session, R"({"cmd":"press","port":0,"buttons":["cross"],"frames":4})");
        ASSERT_TRUE(pressed && !pressed->contains("error"));
      }
    }
    EXPECT_EQ(runtime().services().game_mode(), kArenaMode);
    EXPECT_EQ(word(g::arena_mode_state), kStateBout);
  }
  for (std::size_t k = 0; k < kMenuShots.size(); ++k) expect_golden(kMenuShots[k], runs[0].pictures[k]);
  EXPECT_EQ(runs[1].ram, runs[0].ram);
}

}  // namespace
}  // namespace qel_headless::testing
