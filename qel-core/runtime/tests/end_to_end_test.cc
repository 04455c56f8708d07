// The runtime hosting the translated runtime test module over the native module boundary.
#include <gtest/gtest.h>

#include "fakes.h"
#include "qel_core/runtime/runtime.h"
#include "qel_game/native.h"
#include "qel_testkit/console_memory.h"

namespace qel_core::runtime {
namespace {

using clock::kFrameCycles;
using qel_game::native::NativeModule;

// The test module and these tests share the words below: the scenario goes in before the first
// frame, and the tests read the counts back afterwards.
constexpr std::uint32_t kScenario = 0x80000000;
constexpr std::uint32_t kLoops = 0x80000004;
constexpr std::uint32_t kVblanks = 0x80000008;
constexpr std::uint32_t kSoundTicks = 0x8000000C;
constexpr std::uint32_t kStarts = 0x80000010;
constexpr std::uint32_t kLastStart = 0x80000014;
constexpr std::uint32_t kTaskLoops = 0x80000018;
constexpr std::uint32_t kCounterSeen = 0x8000001C;
constexpr std::uint32_t kPadBuffer = 0x80000100;

enum Scenario : std::uint32_t {
  kWait = 0,
  kSoundTick = 1,
  kRestart = 2,
  kArena = 3,
  kMissing = 4,
  kPads = 5
};

struct Game {
  // The scenario has to be in memory before the first run_frame, because that call already enters
  // the game.
  explicit Game(Scenario scenario) : runtime(NativeModule::create()) {
    EXPECT_TRUE(runtime.memory().write_u32(kScenario, scenario));
  }
  FrameReport frame() {
    auto report = runtime.run_frame();
    EXPECT_TRUE(report) << (report ? "" : report.error().message());
    // On a stop the failure is recorded and an empty report returned, so the test runs on to its
    // other checks.
    return report.value_or(FrameReport{});
  }
  std::uint32_t cell(std::uint32_t address) {
    return console_memory::word(runtime.memory(), address);
  }
  std::uint64_t cycles() { return runtime.services().clock.cycles; }

  Runtime<NativeModule> runtime;
};

TEST(EndToEnd, WaitingGameRunsFrameAfterFrameOnTheVerticalBlank) {
  Game game(kWait);
  EXPECT_EQ(game.runtime.initial_stack_pointer, memory::kInitialStackPointer);
  game.frame();
  EXPECT_EQ(game.cycles(), kFrameCycles);
  for (std::uint64_t n = 2; n <= 6; n++) {
    const FrameReport report = game.frame();
    EXPECT_EQ(report.fiber_entries, 1u);
    EXPECT_EQ(report.interrupts, 1u);
    EXPECT_EQ(game.cycles(), n * kFrameCycles);
  }
  EXPECT_EQ(game.runtime.frames, 6u);
  EXPECT_EQ(game.cell(kStarts), 1u);
  // The blank that ends a frame is delivered at the start of the next one, so six frames give five
  // blanks and five loops.
  EXPECT_EQ(game.cell(kLoops), 5u);
  EXPECT_EQ(game.cell(kVblanks), 5u);
}

TEST(EndToEnd, SoundTickKeepsItsPaceAndFasterPlayKeepsTheFrames) {
  struct Case {
    std::uint32_t speed;
    std::uint32_t ticks;  // the tick on the tenth boundary comes after it
  };
  // Ten frames last 5,644,800 cycles. Speed 1 has a tick every 141,120 cycles, 40 in all; speed 4
  // has one every 564,480, 10 in all. The last falls on the final boundary and is left for the
  // next frame, hence 39 and 9.
  for (const Case& c : {Case{1, 39}, Case{4, 9}}) {
    Game game(kSoundTick);
    ASSERT_TRUE(game.runtime.services().set_playback_speed(c.speed));
    for (std::uint64_t n = 1; n <= 10; n++) {
      game.frame();
      EXPECT_EQ(game.cycles(), n * kFrameCycles);
    }
    EXPECT_EQ(game.cell(kSoundTicks), c.ticks) << c.speed;
    EXPECT_EQ(game.cell(kCounterSeen), 0u);
  }
}

TEST(EndToEnd, RestartStartsTheGameAgainWithinTheFrame) {
  Game game(kRestart);
  const FrameReport report = game.frame();
  EXPECT_EQ(report.restarts, (std::vector<Restart>{{1, 77}}));
  EXPECT_EQ(report.fiber_entries, 2u);
  EXPECT_EQ(game.cell(kStarts), 2u);
  // The start word holds the start kind in its upper half and the argument in its lower half.
  EXPECT_EQ(game.cell(kLastStart), (1u << 16) | 77u);
  game.frame();
  EXPECT_EQ(game.cell(kLoops), 1u);
}

TEST(EndToEnd, ArenaTaskRunsOnItsOwnFiberEachFrame) {
  Game game(kArena);
  for (int i = 0; i < 4; i++) game.frame();
  EXPECT_EQ(game.cell(kTaskLoops), 4u);
  EXPECT_EQ(game.cell(kLoops), 3u);
  EXPECT_EQ(game.runtime.fibers[1].kind, Fiber::Kind::Suspended);
}

TEST(EndToEnd, MissingRoutineStopsTheGameWithItsName) {
  Game game(kMissing);
  const auto report = game.runtime.run_frame();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message(),
            "host stopped the game: called stub #5, which the port does not define");
}

TEST(EndToEnd, PadsReachTheReceiveBuffersAtTheVerticalBlank) {
  Game game(kPads);
  game.runtime.services().pads.ports[0].buttons = 0x0008;
  game.frame();
  // The first frame lets the game set up its buffers; the blank on its boundary fills them as the
  // second frame begins.
  game.frame();
  std::vector<std::uint8_t> buffers(68);
  ASSERT_TRUE(game.runtime.memory().read(kPadBuffer, buffers));
  std::vector<std::uint8_t> want(68, 0);
  want[1] = 0x41;
  // Buttons are stored inverted, low byte first: 0x0008 becomes 0xFFF7. The second port's buffer
  // begins at byte 34.
  want[2] = 0xF7;
  want[3] = 0xFF;
  want[34] = 0xFF;
  EXPECT_EQ(buffers, want);
}

TEST(EndToEnd, ResetStartsTheGameFromItsBootAgain) {
  Game game(kArena);
  for (int i = 0; i < 3; i++) game.frame();
  game.runtime.reset();
  game.frame();
  // Memory survives this reset, so the counts go on from the three earlier frames: a second start,
  // of kind 2, and a fourth task loop.
  EXPECT_EQ(game.cell(kStarts), 2u);
  EXPECT_EQ(game.cell(kLastStart), 2u << 16);
  EXPECT_EQ(game.cell(kTaskLoops), 4u);
}

}  // namespace
}  // namespace qel_core::runtime
