// The battle frame test module booted by the real runtime with the GPU device: its boot loops on
// battle frames as the battle mode does, the late HUD's double linking one quad into entry 1.
// Frames keep the console's pace, the two buffers draw and show in turn, the quad is on screen,
// and a tick that waits out two blanks is caught up in the frame after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "battle_frame_ids.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/runtime/clock.h"
#include "qel_core/runtime/runtime.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/battle/start.h"
#include "qel_testkit/console_memory.h"
#include "qel_toolkit_testkit/golden.h"

namespace battle_frame_test {
namespace battle_frame_runtime_test {
namespace {

using qel_core::devices::gpu::Gpu;
using qel_game::native::NativeModule;
namespace kit = qel_testkit::battle;
using u32 = std::uint32_t;

constexpr u32 kClear = 0x00302010;  // the frame buffers' clear colour, as 0x00BBGGRR
constexpr std::uint64_t kFrameCycles = qel_core::clock::kFrameCycles;

struct BattleRun {
  BattleRun() : runtime(NativeModule::create(), devices()) {
    auto& m = runtime.memory();
    const auto prepared = kit::prepare_battle(m, {0x10, 0x20, 0x30});
    EXPECT_TRUE(prepared) << (prepared ? "" : prepared.error());
    EXPECT_TRUE(m.write_u8(kit::kFrameMode, 2));
    EXPECT_TRUE(m.write_u32(kLinkQuad, 1));
  }
  qel_core::runtime::Devices devices() {
    qel_core::runtime::Devices d;
    auto owned = std::make_unique<Gpu>();
    gpu = owned.get();
    d.gpu = std::move(owned);
    return d;
  }
  bool frame() {
    const auto report = runtime.run_frame();
    EXPECT_TRUE(report) << (report ? "" : report.error().message());
    return report.has_value();
  }
  u32 word(u32 address) { return console_memory::word(runtime.memory(), address); }
  u32 pixel(u32 x, u32 y) {
    const std::uint16_t p = gpu->vram()[y * 1024 + x];
    return (p & 31) << 3 | ((p >> 5) & 31) << 11 | ((p >> 10) & 31) << 19;
  }

  Gpu* gpu = nullptr;
  qel_core::runtime::Runtime<NativeModule> runtime;
};

TEST(BattleFrameRuntime, SixHundredFramesKeepThePaceAndDrawBothBuffersInTurn) {
  BattleRun run;
  for (u32 frame = 1; frame <= 600; ++frame) {
    ASSERT_TRUE(run.frame()) << frame;
    // Host frame n presents battle frame n - 1, which built buffer n % 2 and shows it:
    // buffer 0 shows y 224, buffer 1 y 0.
    if (frame > 1) {
      ASSERT_EQ(run.gpu->display_start().second, frame % 2 == 0 ? 224u : 0u) << frame;
    }
  }
  // One battle frame a host frame: sixty an emulated second, none caught up.
  EXPECT_EQ(run.runtime.services().clock.cycles, 600 * kFrameCycles);
  EXPECT_EQ(run.word(kFramesTicked), 600u);
  EXPECT_EQ(run.word(kCatchUpTicks), 0u);
  for (u32 frame = 0; frame < 600; ++frame) {
    EXPECT_EQ(run.word(kCatchUpSeen + 4 * frame), 0u) << frame;
  }
  // The quad in both buffers' areas, the clear colour around it.
  for (const u32 top : {0u, 224u}) {
    EXPECT_EQ(run.pixel(kQuadLeft + 1, top + kQuadTop + 1), 0xF8u) << top;
    EXPECT_EQ(run.pixel(kQuadLeft + kQuadSize - 1, top + kQuadTop + kQuadSize - 1), 0xF8u) << top;
    EXPECT_EQ(run.pixel(kQuadLeft - 1, top + kQuadTop), kClear) << top;
    EXPECT_EQ(run.pixel(10, top + 200), kClear) << top;
  }
  const auto shown = run.gpu->display_rgba8();
  const qel_toolkit::Frame picture{shown.width, shown.height, shown.pixels};
  const auto matched = qel_toolkit_testkit::match_golden(
      picture, std::filesystem::path(QEL_BATTLE_GOLDEN_DIR) / "battle_frame_quad.png",
      ::testing::TempDir(), {.channel = 0, .differing = 0});
  EXPECT_TRUE(matched) << (matched ? "" : matched.error().message);
}

// A tick that waits out two blanks every tenth frame: the frame after it runs the tick three
// times, and the battle keeps one frame a blank otherwise.
TEST(BattleFrameRuntime, ATickBurningTwoBlanksIsCaughtUpInTheNextFrame) {
  BattleRun run;
  ASSERT_TRUE(run.runtime.memory().write_u32(kBurnEvery, 10));
  ASSERT_TRUE(run.runtime.memory().write_u32(kBurnBlanks, 2));
  constexpr u32 kHostFrames = 240;
  for (u32 frame = 0; frame < kHostFrames; ++frame) ASSERT_TRUE(run.frame()) << frame;
  // Ten battle frames take twelve blanks: nine of one and the burning one of three.
  const u32 frames = run.word(kFramesTicked);
  EXPECT_EQ(frames, kHostFrames / 12 * 10);
  for (u32 frame = 0; frame < frames; ++frame) {
    const u32 after_burning = frame % 10 == 0 && frame != 0;
    EXPECT_EQ(run.word(kCatchUpSeen + 4 * frame), after_burning ? 2u : 0u) << frame;
  }
  EXPECT_EQ(run.word(kCatchUpTicks), 2 * (frames / 10 - (frames % 10 == 0 ? 1 : 0)));
}

}  // namespace
}  // namespace battle_frame_runtime_test
}  // namespace battle_frame_test
