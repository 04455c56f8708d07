/*
 * Drives the step queue of a debug operation against a scripted game, without a real one. A test
 * fills the fake's fields, queues steps with operation(), and calls run_steps() for the work
 * before a game frame and count_down() for the frame itself; frame() does both in that order.
 * Results are read from two places: the Debug value, which holds the remaining steps, message and
 * frame budget, and the fake's logs of writes, stored bytes and pad words.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qel_core/debug/debug.h"

namespace qel_core::debug {
namespace {

// A game held in maps: globals by path, the menu work-area pointer and the bytes stored.
struct ScriptedGame final : StepDoor {
  // The transparent std::less<> lets find() take a string_view without building a std::string
  // first.
  std::map<std::string, json::Value, std::less<>> values;
  // Looked up before anything else by both read() and write(), so a path listed here fails even if
  // it also has a value, and a failed write leaves no entry in `writes`.
  std::map<std::string, std::string, std::less<>> failing;
  // A log only: a write doesn't change `values`, so a later WaitValue on the same path still sees
  // what the test put there.
  std::vector<std::pair<std::string, std::int64_t>> writes;
  std::expected<std::uint32_t, std::string> menu_pointer = 0;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> stored;
  std::optional<std::uint32_t> mode;
  std::uint32_t pad_reads = 0;
  std::vector<std::uint16_t> pad_words;

  std::expected<json::Value, std::string> read(std::string_view path) override {
    if (const auto f = failing.find(path); f != failing.end()) return std::unexpected(f->second);
    const auto v = values.find(path);
    if (v == values.end()) return std::unexpected("no global named " + std::string(path));
    return v->second;
  }
  std::optional<std::string> write(std::string_view path, std::int64_t value) override {
    if (const auto f = failing.find(path); f != failing.end()) return f->second;
    writes.emplace_back(path, value);
    return std::nullopt;
  }
  std::expected<std::uint32_t, std::string> menu_work_area() override { return menu_pointer; }
  std::optional<std::string> store_byte(std::uint32_t address, std::uint8_t value) override {
    stored.emplace_back(address, value);
    return std::nullopt;
  }
  std::optional<std::uint32_t> current_mode() override { return mode; }
  std::uint32_t pad_reads_last_frame() override { return pad_reads; }
  void set_pad_word(std::uint16_t buttons) override { pad_words.push_back(buttons); }
};

Debug operation(std::deque<Step> steps) {
  return {std::move(steps), std::string(kStarting), kFrameBudget, 0};
}

// One host frame: the steps, then a completed game frame. The failure text, if any.
std::optional<std::string> frame(Debug& d, ScriptedGame& game) {
  // The order matters: steps run before the frame they prepare, and count_down() then charges that
  // frame to the budget and to a Delay at the front.
  auto failed = run_steps(d, game);
  count_down(d);
  return failed;
}

TEST(DebugSteps, AWaitedValueIsComparedAsASigned64BitInteger) {
  struct Case {
    json::Value held;
    std::int64_t wanted;
    bool done;
  };
  // A mismatch is no error, the step just goes on waiting. 4294967295 and -1 share their low 32
  // bits but must differ, and 2^63 must not wrap round to INT64_MIN. The float 1.0 and the string
  // "1" don't match the integer 1 either.
  const std::vector<Case> cases = {
      {json::Value(-1), -1, true},
      {json::Value(std::uint64_t{4294967295}), -1, false},
      {json::Value(-1), 4294967295, false},
      {json::Value(std::uint64_t{4294967295}), 4294967295, true},
      {json::Value(std::uint64_t{1} << 63), INT64_MIN, false},
      {json::Value(1.0), 1, false},
      {json::Value("1"), 1, false},
  };
  for (const Case& c : cases) {
    ScriptedGame game;
    game.values["x"] = c.held;
    Debug d = operation({WaitValue{"x", c.wanted}});
    EXPECT_EQ(run_steps(d, game), std::nullopt);
    EXPECT_EQ(!d.running(), c.done) << json::write_compact(c.held) << " " << c.wanted;
    EXPECT_EQ(d.message, c.done ? kStarted : kStarting);
  }
}

TEST(DebugSteps, DoneStepsRunOnInTheSameFrameUntilOneWaits) {
  ScriptedGame game;
  game.values["kind"] = 1;
  Debug d = operation({WaitValue{"kind", 1}, Write{"a", -5}, Hold{8}, WaitMode{3}, Write{"b", 1}});
  EXPECT_EQ(frame(d, game), std::nullopt);
  EXPECT_EQ(game.writes, (std::vector<std::pair<std::string, std::int64_t>>{{"a", -5}}));
  // One run sets the pad twice: first with the buttons held so far, 0, then with 8 as soon as the
  // Hold step is done.
  EXPECT_EQ(game.pad_words, (std::vector<std::uint16_t>{0, 8}));
  EXPECT_EQ(d.buttons, 8u);
  ASSERT_EQ(d.steps.size(), 2u);
  EXPECT_EQ(d.steps.front(), Step(WaitMode{3}));
  // The held buttons replace the pad word every frame while steps remain.
  game.mode = 2;
  EXPECT_EQ(frame(d, game), std::nullopt);
  EXPECT_EQ(game.pad_words.back(), 8u);
  game.mode = 3;
  EXPECT_EQ(frame(d, game), std::nullopt);
  EXPECT_FALSE(d.running());
  EXPECT_EQ(d.message, "Debug test started.");
  EXPECT_EQ(d.frames_left, kFrameBudget - 2) << "the last frame ran with an empty queue";
  const std::size_t words = game.pad_words.size();
  EXPECT_EQ(frame(d, game), std::nullopt);
  EXPECT_EQ(game.pad_words.size(), words) << "an idle operation leaves the pad alone";
}

TEST(DebugSteps, ADelayLetsItsFramesPassAndAPadReadIsAwaited) {
  ScriptedGame game;
  Debug d = operation({Delay{4}, Write{"after", 1}, WaitPadRead{}, Write{"read", 1}});
  for (int k = 0; k < 4; k++) {
    ASSERT_EQ(frame(d, game), std::nullopt);
    EXPECT_TRUE(game.writes.empty()) << "game frame " << k + 1;
  }
  // Each of the four count_down() calls took one from the delay. The spent step stays at the front
  // until the next run_steps() removes it.
  EXPECT_EQ(d.steps.front(), Step(Delay{0}));
  EXPECT_EQ(run_steps(d, game), std::nullopt);
  EXPECT_EQ(game.writes.size(), 1u) << "the next step runs before the fifth game frame";
  EXPECT_EQ(d.steps.front(), Step(WaitPadRead{}));
  // Completes the frame begun by the bare run_steps() above, so runs and frames stay paired.
  count_down(d);
  game.pad_reads = 1;
  EXPECT_EQ(frame(d, game), std::nullopt);
  EXPECT_EQ(game.writes.size(), 2u);
}

TEST(DebugSteps, AnOperationStillWaitingAfter6000FramesFails) {
  ScriptedGame game;
  Debug d = operation({WaitMode{9}});
  for (std::uint32_t k = 0; k < kFrameBudget; k++) ASSERT_EQ(frame(d, game), std::nullopt) << k;
  EXPECT_EQ(d.frames_left, 0u);
  // Using up the budget is not itself the failure; it is reported by the next run, if steps still
  // remain.
  EXPECT_EQ(run_steps(d, game), "The debug operation did not finish within 6000 frames.");
}

TEST(DebugSteps, TheMenuCommandNeedsAValidWorkArea) {
  struct Case {
    std::expected<std::uint32_t, std::string> pointer;
    std::optional<std::string> failure;
    bool stored;
  };
  // Zero means no work area yet, so the step waits. Other values must lie in range: 0x801FE168 is
  // accepted and the very next address refused. The command byte goes 805 bytes past the pointer,
  // so for 0x801FE168 it lands at 0x801FE48D.
  const std::vector<Case> cases = {
      {0u, std::nullopt, false},
      {0x80000000u, std::nullopt, true},
      {0x801FE168u, std::nullopt, true},
      {0x801FE169u, "The menu work area is invalid.", false},
      {0x00001000u, "The menu work area is invalid.", false},
      {0xFFFFFFFFu, "The menu work area is invalid.", false},
      {std::unexpected(std::string("No game schema loaded.")), "No game schema loaded.", false},
  };
  for (const Case& c : cases) {
    ScriptedGame game;
    game.menu_pointer = c.pointer;
    Debug d = operation({MenuCommand{3}});
    EXPECT_EQ(run_steps(d, game), c.failure);
    // Must stop the test on a mismatch, since stored[0] is read below.
    ASSERT_EQ(game.stored.size(), c.stored ? 1u : 0u);
    if (c.stored) {
      EXPECT_EQ(game.stored[0], std::make_pair(*c.pointer + 805, std::uint8_t{3}));
      EXPECT_FALSE(d.running());
    }
    if (!c.failure && !c.stored) {
      EXPECT_TRUE(d.running()) << "a pointer of 0 waits";
    }
  }
}

TEST(DebugSteps, PathAndMemoryErrorsEndTheOperationWithTheirText) {
  ScriptedGame game;
  game.failing["bad"] = "game memory access 0x90000000+0x4 is out of bounds";
  // Runs the failure once through read() and once through write(). The second step would log a
  // write if the queue went on after the error.
  for (Step step : {Step(WaitValue{"bad", 1}), Step(Write{"bad", 1})}) {
    Debug d = operation({step, Write{"never", 1}});
    EXPECT_EQ(run_steps(d, game), "game memory access 0x90000000+0x4 is out of bounds");
  }
  EXPECT_TRUE(game.writes.empty());
}

}  // namespace
}  // namespace qel_core::debug
