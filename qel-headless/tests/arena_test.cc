// The battling mode on the synthetic disc through the shipped game program, the real runtime and
// the real GPU device: the debug request's arranged bout (two kit fighters, the computer against
// the idle first pad) drawn at its round start and mid-fight against goldens, with the same
// memory at its checkpoints on a second run, and played on until a round ends and the replay
// state begins; a match to two won rounds through each replay and victory scene back to the
// field; states and an input log replaying the bout and the replay alike; the tutorial's lessons
// back to the field; a match the pad wins to the winner screen; the story's bout through its
// ending; and, with the field's start
// byte asking for the menus, the title screen, the select screen and the round start they lead
// to, and on through three rounds to the winner screen, alike on a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "arena/bout.h"
#include "arena/global_addresses.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/memory/hash.h"
#include "qel_disc/known_discs.h"
#include "qel_headless/control.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/golden_picture.h"

namespace qel_headless::testing {
namespace {

namespace fs = std::filesystem;
namespace g = game_globals;

const fs::path kDiscs = QEL_SYNTHETIC_DISC_DIR;
constexpr std::uint32_t kArenaMode = 4, kFieldMode = 1;
// The arena's mode states the run passes: the bout, then the replay a round's end asks for.
constexpr std::uint32_t kStateBout = 1, kStateReplay = 4, kStateTutorial = 7;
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
    const auto asked =
        answer_line(*booted->game.session, R"({"cmd":"debug","request":{"tool":"battling"}})");
    ASSERT_TRUE(asked);
    ASSERT_FALSE(asked->contains("error")) << qel_core::json::write_compact(*asked);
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
    return console_memory::word(runtime().memory(), address);
  }
  // A field by the inspection schema's path, as the command layer reads it.
  std::int64_t inspect(const std::string& path) {
    const auto read =
        answer_line(*booted->game.session, R"({"cmd":"inspect","path":")" + path + "\"}");
    if (!read || !read->is_number_integer()) {
      ADD_FAILURE() << path << ": " << (read ? qel_core::json::write_compact(*read) : "no reply");
      return -1;
    }
    if (const auto* u = read->get_ptr<const std::uint64_t*>()) return static_cast<std::int64_t>(*u);
    return *read->get_ptr<const std::int64_t*>();
  }
  // One frame through the command layer; its stop message, if it stopped the game.
  std::optional<std::string> frame() {
    const auto ran = answer_line(*booted->game.session, R"({"cmd":"frames","count":1})");
    ++frames;
    if (ran && ran->contains("error")) return *(*ran)["error"].get_ptr<const std::string*>();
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
  for (std::size_t k = 0; k < kBoutShots.size(); ++k)
    expect_golden(kBoutShots[k], runs[0].pictures[k]);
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
    SCOPED_TRACE(::testing::Message()
                 << "models " << int(pair.first) << " and " << int(pair.second));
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
    EXPECT_FALSE(stopped) << *stopped;
    EXPECT_EQ(word(g::arena_mode_state), kStateReplay) << "after " << frames << " frames";
    EXPECT_EQ(inspect("arena_first_actor.model_id"), pair.first);
    EXPECT_EQ(inspect("arena_second_actor.model_id"), pair.second);
    std::uint32_t winners = 0;
    for (const std::string actor : {"arena_first_actor", "arena_second_actor"}) {
      const std::int64_t won = inspect(actor + ".unkF2"), hp = inspect(actor + ".hp");
      EXPECT_TRUE((won == 1 && hp > 0) || (won == 0 && hp == 0))
          << actor << " " << won << " " << hp;
      winners += won == 1 ? 1 : 0;
    }
    EXPECT_EQ(winners, 1u);
  }
}

// A match to two won rounds (the field's fifth byte): after each round its replay and the
// victory scene, then the next round, and after the second the arena is left. The replay and the
// victory drawn against goldens, the memory alike on a second run at every checkpoint.
constexpr std::uint32_t kStateVictory = 8;
constexpr std::array<Shot, 2> kMatchShots{{{2290, "arena_replay"}, {2850, "arena_victory"}}};
constexpr std::array<std::uint64_t, 7> kMatchCheckpoints{1000, 2290, 2850, 3500, 5200, 5700, 5800};
constexpr std::uint64_t kMatchLeftBy = 6200;

TEST_F(Arena, AMatchToTwoRoundsShowsEachReplayAndVictoryThenLeavesAlikeTwice) {
  std::vector<BoutRun> runs(2);
  for (BoutRun& run : runs) {
    if (&run != &runs[0]) boot();
    run_to(kBeforeArenaFrame);
    ASSERT_TRUE(runtime().memory().write(g::mode_arena_task_parameters,
                                         std::vector<std::uint8_t>{0, 0, 0, 0, 2, 0}));
    std::vector<std::uint32_t> states;
    for (std::uint64_t f = kBeforeArenaFrame + 1; f <= kMatchLeftBy; ++f) {
      run_to(f);
      if (HasFatalFailure()) return;
      if (runtime().services().game_mode() != kArenaMode) {
        if (!states.empty()) break;
        continue;
      }
      const std::uint32_t state = word(g::arena_mode_state);
      if (states.empty() || states.back() != state) states.push_back(state);
      for (const Shot& s : kMatchShots) {
        if (s.frame == f) run.pictures.push_back(shown());
      }
      for (const std::uint64_t c : kMatchCheckpoints) {
        if (c == f) run.ram.push_back(ram_digest());
      }
    }
    // The set-up, then two rounds each with its replay and victory, the decision and the leaving.
    const std::vector<std::uint32_t> expected{0,          kStateBout,   kStateReplay, kStateVictory,
                                              kStateBout, kStateReplay, kStateVictory};
    ASSERT_GE(states.size(), expected.size());
    EXPECT_EQ(std::vector<std::uint32_t>(states.begin(), states.begin() + expected.size()),
              expected);
    EXPECT_EQ(inspect("arena_second_actor.unkF2"), 2) << "the computer won both rounds";
    EXPECT_EQ(runtime().services().game_mode(), kFieldMode) << "after " << frames << " frames";
    ASSERT_EQ(run.pictures.size(), kMatchShots.size());
    ASSERT_EQ(run.ram.size(), kMatchCheckpoints.size());
  }
  for (std::size_t k = 0; k < kMatchShots.size(); ++k)
    expect_golden(kMatchShots[k], runs[0].pictures[k]);
  EXPECT_EQ(runs[1].ram, runs[0].ram);
}

// The arena entered a second time in the same run: once the match has left for the field, the
// battling mode asked for again loads, sets up and fights its bout anew.
TEST_F(Arena, ASecondEntryAfterTheFieldSetsUpAndFightsAgain) {
  const std::vector<std::uint8_t> match{0, 0, 0, 0, 2, 0};
  run_to(kBeforeArenaFrame);
  ASSERT_TRUE(runtime().memory().write(g::mode_arena_task_parameters, match));
  bool entered = false;
  while (frames < kMatchLeftBy) {
    run_to(frames + 1);
    if (HasFatalFailure()) return;
    if (runtime().services().game_mode() == kArenaMode) {
      entered = true;
    } else if (entered) {
      break;
    }
  }
  ASSERT_EQ(runtime().services().game_mode(), kFieldMode) << "after " << frames << " frames";
  const auto asked =
      answer_line(*booted->game.session, R"({"cmd":"debug","request":{"tool":"battling"}})");
  ASSERT_TRUE(asked);
  ASSERT_FALSE(asked->contains("error")) << qel_core::json::write_compact(*asked);
  ASSERT_TRUE(runtime().memory().write(g::mode_arena_task_parameters, match));
  const std::uint64_t left = frames;
  std::uint64_t bout_from = 0;
  while (frames < left + kMostFrames && !bout_from) {
    run_to(frames + 1);
    if (HasFatalFailure()) return;
    if (runtime().services().game_mode() == kArenaMode && word(g::arena_mode_state) == kStateBout)
      bout_from = frames;
  }
  ASSERT_NE(bout_from, 0u) << "no second bout within " << kMostFrames << " frames";
  // A bout under way: both fighters stand at their full health, then the fight takes some.
  const std::int64_t full = inspect("arena_first_actor.hp") + inspect("arena_second_actor.hp");
  run_to(bout_from + 1500);
  if (HasFatalFailure()) return;
  EXPECT_EQ(runtime().services().game_mode(), kArenaMode);
  EXPECT_LT(inspect("arena_first_actor.hp") + inspect("arena_second_actor.hp"), full);
}

// A state taken mid-bout and one mid-replay, loaded again, run on to the same memory and pictures
// as the frames first played from them; and a bout recorded as an input log (presses on the first
// pad) and replayed from the state the recording began at gives the same frames and outcome.
TEST_F(Arena, StatesAndAnInputLogPlayTheBoutAndReplayAlike) {
  run_to(kBeforeArenaFrame);
  ASSERT_TRUE(runtime().memory().write(g::mode_arena_task_parameters,
                                       std::vector<std::uint8_t>{0, 0, 0, 0, 2, 0}));
  const auto command = [&](const std::string& line) {
    const auto reply = answer_line(*booted->game.session, line);
    EXPECT_TRUE(reply && !reply->contains("error"))
        << line << ": " << (reply ? qel_core::json::write_compact(*reply) : "");
    return reply ? *reply : qel_core::json::Value{};
  };
  const auto play = [&](std::uint64_t count, const std::function<void(std::uint64_t)>& before) {
    std::vector<std::uint64_t> digests;
    for (std::uint64_t k = 0; k < count; ++k) {
      if (before) before(k);
      const auto stopped = frame();
      EXPECT_FALSE(stopped) << *stopped;
      if (stopped) break;
      digests.push_back(qel_core::fnv1a64(shown().rgba) ^ ram_digest());
    }
    return digests;
  };
  const auto restores_alike = [&](const char* where) {
    command(R"({"cmd":"snapshot","name":"here"})");
    const auto once = play(90, nullptr);
    command(R"({"cmd":"restore","name":"here"})");
    const auto again = play(90, nullptr);
    EXPECT_EQ(once, again) << where;
  };
  run_to(600);
  ASSERT_EQ(word(g::arena_mode_state), kStateBout);
  restores_alike("mid-bout");
  // The pad's presses: moves and a guard through the fight to its round's end.
  const auto presses = [&](std::uint64_t k) {
    static constexpr const char* kButtons[] = {"square", "triangle", "left", "cross", "r1"};
    if (k % 37 == 3)
      command(std::string(R"({"cmd":"press","port":0,"buttons":[")") + kButtons[k / 37 % 5] +
              R"("],"frames":4})");
  };
  command(R"({"cmd":"snapshot","name":"start"})");
  command(R"({"cmd":"record"})");
  const auto recorded = play(2000, presses);
  const std::int64_t first_hp = inspect("arena_first_actor.hp"),
                     second_hp = inspect("arena_second_actor.hp");
  qel_core::json::Value log = command(R"({"cmd":"stop_recording"})");
  ASSERT_TRUE(log.contains("changes"));
  EXPECT_GT(log["changes"].size(), 20u);
  command(R"({"cmd":"restore","name":"start"})");
  log["cmd"] = "replay";
  command(qel_core::json::write_compact(log));
  const auto replayed = play(2000, nullptr);
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(inspect("arena_first_actor.hp"), first_hp);
  EXPECT_EQ(inspect("arena_second_actor.hp"), second_hp);
  while (frames < kMostFrames && word(g::arena_mode_state) != kStateReplay) {
    const auto stopped = frame();
    ASSERT_FALSE(stopped) << *stopped;
  }
  ASSERT_EQ(word(g::arena_mode_state), kStateReplay);
  run_to(frames + 100);
  restores_alike("mid-replay");
}

// A match the first pad wins (Square every 14 frames beats the kit's computer two rounds to
// none): after the second round's replay and victory the winner screen, 640 wide, against its
// golden; a state taken on it runs on alike; Cross closes it and the arena leaves for the field.
// The frame the winner screen opens and the memory there alike on a second run.
constexpr std::uint32_t kStateWinner = 6;
constexpr std::uint64_t kWinnerShotFrame = 5200;
constexpr std::uint64_t kAttackEvery = 14;
constexpr Shot kWinnerShot{kWinnerShotFrame, "arena_winner"};

TEST_F(Arena, AMatchThePadWinsEndsOnTheWinnerScreenAlikeTwice) {
  std::vector<BoutRun> runs(2);
  std::vector<std::uint64_t> opened;
  for (BoutRun& run : runs) {
    if (&run != &runs[0]) boot();
    run_to(kBeforeArenaFrame);
    ASSERT_TRUE(runtime().memory().write(g::mode_arena_task_parameters,
                                         std::vector<std::uint8_t>{0, 0, 0, 0, 2, 0}));
    const auto press = [&](const char* button) {
      const auto pressed = answer_line(
          *booted->game.session,
          std::string(R"({"cmd":"press","port":0,"buttons":[")") + button + R"("],"frames":4})");
      ASSERT_TRUE(pressed && !pressed->contains("error"));
    };
    std::uint64_t winner_from = 0;
    while (frames < kWinnerShot.frame) {
      if (winner_from == 0 && (frames - kBeforeArenaFrame) % kAttackEvery == 0) press("square");
      run_to(frames + 1);
      if (HasFatalFailure()) return;
      if (winner_from == 0 && word(g::arena_mode_state) == kStateWinner) {
        winner_from = frames;
        run.ram.push_back(ram_digest());
      }
    }
    ASSERT_NE(winner_from, 0u) << "no winner screen by frame " << frames;
    opened.push_back(winner_from);
    EXPECT_EQ(inspect("arena_first_actor.unkF2"), 2);
    EXPECT_EQ(inspect("arena_second_actor.unkF2"), 0);
    run.pictures.push_back(shown());
    EXPECT_EQ(run.pictures.back().width, 640u) << "the winner screen is 640 wide";
    run.ram.push_back(ram_digest());
    if (&run != &runs[0]) continue;
    // A state on the winner screen plays on alike.
    const auto play = [&] {
      std::vector<std::uint64_t> digests;
      for (int k = 0; k < 90; ++k) {
        run_to(frames + 1);
        digests.push_back(qel_core::fnv1a64(shown().rgba) ^ ram_digest());
      }
      return digests;
    };
    const std::uint64_t at = frames;
    auto state = answer_line(*booted->game.session, R"({"cmd":"snapshot","name":"winner"})");
    ASSERT_TRUE(state && !state->contains("error"));
    const auto once = play();
    auto restored = answer_line(*booted->game.session, R"({"cmd":"restore","name":"winner"})");
    ASSERT_TRUE(restored && !restored->contains("error"));
    frames = at;
    EXPECT_EQ(play(), once);
    EXPECT_EQ(word(g::arena_mode_state), kStateWinner);
    // Cross closes it, and the arranged match is over.
    press("cross");
    for (std::uint64_t k = 0; k < 600 && runtime().services().game_mode() == kArenaMode; ++k) {
      run_to(frames + 1);
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(runtime().services().game_mode(), kFieldMode) << "after " << frames << " frames";
  }
  EXPECT_EQ(opened[1], opened[0]);
  expect_golden(kWinnerShot, runs[0].pictures[0]);
  EXPECT_EQ(runs[1].ram, runs[0].ram);
}

// The tutorial (the field's entry kind 2): its opening, then from the menu of lessons each in
// turn (Down to the next line, Cross to pick it, Cross through its messages) showing its own
// last message (the kit's lesson k ends on message 41 + k) and coming back to the menu, until the
// last line's lesson leaves the arena for the field; alike on a second run at each lesson's start.
constexpr std::uint64_t kMostLessonFrames = 1500;
constexpr std::int32_t kChoiceMessage = 40, kLessons = 8;

TEST_F(Arena, TheTutorialsLessonsEachShowTheirMessageAndTheLastLeavesAlikeTwice) {
  std::vector<std::vector<std::uint64_t>> runs(2);
  for (auto& run : runs) {
    if (&run != &runs[0]) boot();
    run_to(kBeforeArenaFrame);
    ASSERT_TRUE(runtime().memory().write(g::mode_arena_task_parameters,
                                         std::vector<std::uint8_t>{0, 2, 0, 0, 0, 0}));
    const auto press = [&](const char* button) {
      const auto pressed = answer_line(
          *booted->game.session,
          std::string(R"({"cmd":"press","port":0,"buttons":[")") + button + R"("],"frames":4})");
      ASSERT_TRUE(pressed && !pressed->contains("error"));
    };
    const auto choice_open = [&] {
      return runtime().services().game_mode() == kArenaMode &&
             inspect("arena_scene_choice_open") == 1;
    };
    // The opening's messages, read with Cross, lead to the menu.
    for (std::uint64_t k = 0; k < kMostLessonFrames && !choice_open(); ++k) {
      if (k % 40 == 39) press("cross");
      run_to(frames + 1);
      if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(choice_open()) << "after " << frames << " frames";
    EXPECT_EQ(word(g::arena_mode_state), kStateTutorial);
    for (std::int32_t lesson = 1; lesson <= kLessons; ++lesson) {
      SCOPED_TRACE(::testing::Message() << "lesson " << lesson);
      // Down until the cursor is on the lesson's line (the menu may not take the first press at
      // once).
      run_to(frames + 20);
      for (int tries = 0; tries < 5 && inspect("arena_scene_choice_cursor") != lesson - 1;
           ++tries) {
        run_to(frames + 20);
        press("down");
        run_to(frames + 20);
      }
      if (HasFatalFailure()) return;
      ASSERT_EQ(inspect("arena_scene_choice_cursor"), lesson - 1);
      run.push_back(ram_digest());
      press("cross");
      run_to(frames + 20);
      if (HasFatalFailure()) return;
      bool shown = false;
      for (std::uint64_t k = 0;
           k < kMostLessonFrames && runtime().services().game_mode() == kArenaMode; ++k) {
        shown = shown || inspect("arena_scene_message_number") == kChoiceMessage + 1 + lesson;
        if (choice_open()) break;
        if (k % 40 == 39) press("cross");
        run_to(frames + 1);
        if (HasFatalFailure()) return;
      }
      EXPECT_TRUE(shown) << "its last message " << kChoiceMessage + 1 + lesson;
      if (lesson < kLessons) {
        ASSERT_TRUE(choice_open()) << "back at the menu after " << frames;
      }
    }
    EXPECT_EQ(runtime().services().game_mode(), kFieldMode) << "after " << frames << " frames";
  }
  EXPECT_EQ(runs[1], runs[0]);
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
    ASSERT_TRUE(
        runtime().memory().write(g::mode_arena_task_parameters, std::vector<std::uint8_t>{1}));
    for (std::uint64_t f = kBeforeArenaFrame + 1; f <= kMenuShots.back().frame; ++f) {
      run_to(f);
      if (HasFatalFailure()) return;
      for (const Shot& s : kMenuShots) {
        if (s.frame != f) continue;
        run.pictures.push_back(shown());
        run.ram.push_back(ram_digest());
      }
      if (f == kMenuShots[1].frame) {
        EXPECT_EQ(word(g::arena_mode_state), 0u) << "no bout yet";
      }
      for (const std::uint64_t c : kCrossFrames) {
        if (c != f) continue;
        const auto pressed = answer_line(
            *booted->game.session, R"({"cmd":"press","port":0,"buttons":["cross"],"frames":4})");
        ASSERT_TRUE(pressed && !pressed->contains("error"));
      }
    }
    EXPECT_EQ(runtime().services().game_mode(), kArenaMode);
    EXPECT_EQ(word(g::arena_mode_state), kStateBout);
  }
  for (std::size_t k = 0; k < kMenuShots.size(); ++k)
    expect_golden(kMenuShots[k], runs[0].pictures[k]);
  EXPECT_EQ(runs[1].ram, runs[0].ram);
}

// The menus' way on to a match's end: the same presses to the round start, then Square every 20
// frames, which loses the first round to the computer and wins the next two; each round's replay
// and victory scene, then the winner screen (640 wide). The memory at each change of state alike
// on a second run.
constexpr std::uint64_t kMenusAttackFrom = 600, kMenusAttackEvery = 20, kMenusMostFrames = 9000;

TEST_F(Arena, TheMenusPlayThreeRoundsWithReplaysAndVictoriesToTheWinnerScreenAlikeTwice) {
  std::vector<std::vector<std::uint64_t>> runs(2);
  for (auto& run : runs) {
    if (&run != &runs[0]) boot();
    run_to(kBeforeArenaFrame);
    ASSERT_TRUE(
        runtime().memory().write(g::mode_arena_task_parameters, std::vector<std::uint8_t>{1}));
    std::vector<std::uint32_t> states;
    while (frames < kMenusMostFrames && word(g::arena_mode_state) != kStateWinner) {
      const bool cross =
          std::find(kCrossFrames.begin(), kCrossFrames.end(), frames) != kCrossFrames.end();
      const bool square = frames >= kMenusAttackFrom && frames % kMenusAttackEvery == 0;
      if (cross || square) {
        const auto pressed = answer_line(*booted->game.session,
                                         std::string(R"({"cmd":"press","port":0,"buttons":[")") +
                                             (cross ? "cross" : "square") + R"("],"frames":4})");
        ASSERT_TRUE(pressed && !pressed->contains("error"));
      }
      run_to(frames + 1);
      if (HasFatalFailure()) return;
      if (frames <= kCrossFrames.back()) continue;  // the title and select screens
      const std::uint32_t state = word(g::arena_mode_state);
      if (states.empty() || states.back() != state) {
        states.push_back(state);
        run.push_back(ram_digest());
      }
    }
    // Three rounds, each with its replay and victory scene (a decision between), then the winner.
    std::vector<std::uint32_t> rounds;
    for (const std::uint32_t st : states) {
      if (st != 2 && st != 0) rounds.push_back(st);
    }
    const std::vector<std::uint32_t> expected{
        kStateBout,    kStateReplay, kStateVictory, kStateBout,    kStateReplay,
        kStateVictory, kStateBout,   kStateReplay,  kStateVictory, kStateWinner};
    EXPECT_EQ(rounds, expected) << "after " << frames << " frames";
    EXPECT_EQ(inspect("arena_first_actor.unkF2"), 2);
    EXPECT_EQ(inspect("arena_second_actor.unkF2"), 1);
    run_to(frames + 60);
    EXPECT_EQ(shown().width, 640u);
    run.push_back(ram_digest());
  }
  EXPECT_EQ(runs[1], runs[0]);
}

// The story's bout (start byte 2, the story's fighter as the second): once a fighter's health
// falls far enough the story ending's script takes over, its messages read with Cross, through
// its phases to the fade, which leaves the arena with the faded-out outcome for the field.
constexpr std::uint8_t kStoryStart = 2, kStoryFighter = 5;
constexpr std::uint64_t kStoryMostFrames = 9000, kStoryCrossEvery = 40;

TEST_F(Arena, TheStorysBoutPlaysItsEndingToTheFadeBackToTheFieldAlikeTwice) {
  std::vector<std::vector<std::uint64_t>> runs(2);
  for (auto& run : runs) {
    if (&run != &runs[0]) boot();
    run_to(kBeforeArenaFrame);
    ASSERT_TRUE(runtime().memory().write(
        g::mode_arena_task_parameters,
        std::vector<std::uint8_t>{kStoryStart, 0, 0, kStoryFighter, 2, 0}));
    bool entered = false, ending = false;
    std::vector<std::int64_t> phases;
    while (frames < kStoryMostFrames) {
      const bool in_arena = runtime().services().game_mode() == kArenaMode;
      if (entered && !in_arena) break;
      entered = entered || in_arena;
      if (in_arena && runtime().memory().read_u8(g::arena_bout_scene_running).value_or(0) == 1) {
        if (!ending) run.push_back(ram_digest());
        ending = true;
        const std::int64_t phase = inspect("arena_scene_effect_phase");
        if (phases.empty() || phases.back() != phase) phases.push_back(phase);
        if (frames % kStoryCrossEvery == 0) {
          const auto pressed = answer_line(
              *booted->game.session, R"({"cmd":"press","port":0,"buttons":["cross"],"frames":4})");
          ASSERT_TRUE(pressed && !pressed->contains("error"));
        }
      }
      run_to(frames + 1);
      if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(ending) << "the story ending never began";
    // The kit's ending opens on the script's phase 11 and ends on phase 4, the fade.
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), 11);
    EXPECT_EQ(phases.back(), 4);
    EXPECT_EQ(runtime().services().game_mode(), kFieldMode) << "after " << frames << " frames";
    EXPECT_EQ(runtime().memory().read_u8(g::mode_arena_bout_outcome).value_or(0),
              arena::kOutcomeFadedOut);
    run.push_back(frames);
    run.push_back(ram_digest());
  }
  EXPECT_EQ(runs[1], runs[0]);
}

}  // namespace
}  // namespace qel_headless::testing
