// The stage clock's shares of a host frame, on made-up times: each stretch between marks to its
// stage, a GPU import's time to the device's drawing, the time the game is suspended to the host,
// an interrupt's to its kind, a frame run inside another's tail leaving the tail pending, and a
// mark out of order counted.
#include "battle_stage_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace battle_stage_clock {
namespace {

struct FakeClock {
  static inline double t = 0;
  static double now() { return t; }
};

// The runtime behind the clock: each import takes `busy` of the fake clock's time; yields
// suspend.
struct FakeRuntime final : qel_core::module::ImportHandler {
  double busy = 0;
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory&) override {
    FakeClock::t += busy;
    return call.name == "yield" ? qel_core::module::ImportResult::suspend()
                                : qel_core::module::ImportResult::done();
  }
};

// One step of a made-up host frame, at a time of the fake clock.
struct Step {
  double at;
  enum Kind { Mark, Interrupt, InterruptEnd, Import } kind;
  std::uint32_t value = 0;  // the mark, or the interrupt's kind
  const char* name = "";    // the import's
  double busy = 0;          // the import's own time
};

struct Case {
  const char* what;
  std::uint32_t depth;  // battle frames open when the clock takes over
  std::vector<Step> steps;
  double end;
  std::vector<std::pair<unsigned, double>> shares;  // every other share is 0
  std::uint32_t unordered = 0;
};

Step mark(double at, std::uint32_t m) { return {at, Step::Mark, m}; }
Step import(double at, const char* name, double busy = 0) {
  return {at, Step::Import, 0, name, busy};
}

// A whole battle frame's marks from its start, one time unit apart from `at`.
std::vector<Step> whole_frame(double at) {
  std::vector<Step> steps;
  for (std::uint32_t m = 0; m < marks::kCount; ++m) steps.push_back(mark(at + m, m));
  return steps;
}

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back({"stages in order, the device's drawing and a yield",
               1,
               {mark(10, marks::kVerticalBlank), import(12, "gpu_dma", 5),
                mark(20, marks::kPresent), mark(21, marks::kModule), mark(25, marks::kTail),
                mark(26, marks::kFrameEnd), mark(30, marks::kFrameStart), mark(33, marks::kCamera),
                import(40, "yield"), mark(44, marks::kStage)},
               50,
               {{kHost, 10 + 4 + 6},
                {marks::kPresent, 2 + 3},
                {kRasteriser, 5},
                {marks::kModule, 1},
                {marks::kTail, 4},
                {marks::kFrameEnd, 1},
                {marks::kFrameStart, 4},
                {marks::kCamera, 3},
                {marks::kStage, 7}}});
  // Another import's own time is its stage's.
  c.push_back(
      {"a sound import inside the HUD",
       1,
       {mark(1, marks::kVerticalBlank), mark(2, marks::kPresent), mark(3, marks::kModule),
        mark(4, marks::kTail), mark(5, marks::kFrameEnd), mark(6, marks::kFrameStart),
        mark(7, marks::kCamera), mark(8, marks::kStage), mark(9, marks::kObjects),
        mark(10, marks::kObjectDraw), mark(11, marks::kEffectSprites), mark(12, marks::kDrawList),
        mark(13, marks::kMainList), import(15, "spu_write_io", 3), mark(20, marks::kHud)},
       20,
       {{kHost, 1},
        {marks::kPresent, 1},
        {marks::kModule, 1},
        {marks::kTail, 1},
        {marks::kFrameEnd, 1},
        {marks::kFrameStart, 1},
        {marks::kCamera, 1},
        {marks::kStage, 1},
        {marks::kObjects, 1},
        {marks::kObjectDraw, 1},
        {marks::kEffectSprites, 1},
        {marks::kDrawList, 1},
        {marks::kMainList, 1},
        {marks::kHud, 7}}});
  c.push_back(
      {"interrupts while the game waits",
       1,
       {{4, Step::Interrupt, 5},
        {7, Step::InterruptEnd},
        {9, Step::Interrupt, 0},
        {10, Step::InterruptEnd},
        {11, Step::Interrupt, 3},
        {13, Step::InterruptEnd},
        mark(15, marks::kVerticalBlank)},
       16,
       {{kHost, 4 + 2 + 1 + 2 + 1}, {kSoundTick, 3}, {kBlankInterrupt, 1}, {kOtherInterrupts, 2}}});
  {
    // The outer frame waits in its blank; after it, a frame run inside its tail: the tail's time
    // around the inner frame stays the tail's, the inner frame's stretches are its stages.
    Case nested{"a frame inside the tail",
                1,
                {mark(1, marks::kVerticalBlank), mark(2, marks::kPresent), mark(3, marks::kModule)},
                0,
                {}};
    for (const Step& s : whole_frame(10)) nested.steps.push_back(s);  // 10 to 25
    nested.steps.push_back(mark(30, marks::kTail));
    nested.steps.push_back(mark(31, marks::kFrameEnd));
    nested.end = 31;
    // The outer's, then the inner's; the tail's before, inside and after the inner frame.
    nested.shares = {{kHost, 1},
                     {marks::kPresent, 1 + 1},
                     {marks::kModule, 1 + 1},
                     {marks::kTail, 7 + 1 + 5},
                     {marks::kFrameEnd, 1 + 1}};
    for (std::uint32_t m = marks::kCamera; m < marks::kPresent; ++m) {
      nested.shares.push_back({m, 1});
    }
    c.push_back(nested);
  }
  // Counted, and followed: the HUD's mark where the present's was due, then the present's
  // where the tick's was.
  c.push_back({"marks out of order",
               1,
               {mark(1, marks::kVerticalBlank), mark(2, marks::kHud), mark(3, marks::kPresent)},
               3,
               {{kHost, 1}, {marks::kPresent, 1}, {marks::kTick, 1}},
               2});
  c.push_back({"taken over outside any frame",
               0,
               {mark(2, marks::kTail), mark(4, marks::kFrameStart), mark(5, marks::kCamera)},
               5,
               {{kHost, 2}, {marks::kFrameStart, 2}, {marks::kCamera, 1}},
               1});
  return c;
}

TEST(BattleStageClockTest, SharesAHostFrameOutByStageDeviceHostAndInterrupt) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    FakeRuntime runtime;
    StageClock<FakeClock> clock(runtime);
    std::array<std::uint8_t, 4> ram{};
    qel_core::memory::RawMemory memory(ram.data(), ram.size());
    FakeClock::t = 0;
    clock.resume_inside(c.depth);
    clock.begin_frame();
    for (const Step& s : c.steps) {
      FakeClock::t = s.at;
      std::uint32_t word = 0;
      switch (s.kind) {
        case Step::Mark:
          word = marks::kBase + s.value;
          break;
        case Step::Interrupt:
          word = marks::kBase + marks::kInterrupt + s.value;
          break;
        case Step::InterruptEnd:
          word = marks::kBase + marks::kInterruptEnd;
          break;
        case Step::Import:
          break;
      }
      const std::uint32_t args[] = {word};
      runtime.busy = s.busy;
      (void)clock.import({s.kind == Step::Import ? s.name : "debug_break", args}, memory);
    }
    FakeClock::t = c.end;
    const Frame f = clock.end_frame();
    std::array<double, kShares> expected{};
    for (const auto& [share, seconds] : c.shares) expected[share] = seconds;
    for (unsigned s = 0; s < kShares; ++s) {
      EXPECT_DOUBLE_EQ(f.seconds[s], expected[s]) << kShareNames[s];
    }
    EXPECT_DOUBLE_EQ(f.wall, c.end);
    EXPECT_EQ(f.unordered, c.unordered);
    double game = 0;
    for (unsigned s = 0; s < kShares; ++s) game += game_work(s) ? expected[s] : 0;
    EXPECT_DOUBLE_EQ(f.game(), game);
  }
}

}  // namespace
}  // namespace battle_stage_clock
