// The objects' steps under the real battle frame: the nine kinds' looping track fires its events
// on the same steps, with the same calls, as the objects' own frame entry gives them, while the
// frame's own measure of the blanks it overran sets the pace.
#include <gtest/gtest.h>

#include "qel_testkit/battle/start.h"
#include "qel_testkit/hosted_gpu.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/battle/frame/battle_frame_ids.h"
#include "tests/battle/objects_frame/battle_objects_frame_track.h"

namespace battle_objects_frame_test {
namespace {

namespace frame = battle_frame_test;
namespace kit = qel_testkit::battle;

constexpr u32 kVblankCount = game_globals::runtime_vblank_count;
constexpr u32 kVsyncBaseCount = game_globals::gpu_vsync_base_count;
constexpr u32 kYieldVsync = 1;

class ObjectsInFrame : public ::testing::Test, public ObjectsFrameWorld {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start()) << trap;
    hosted.attach(imports);
    // A wait for the vertical blank ends at the next one.
    imports.on("yield", [this](const auto& call, auto& ram) {
      hosted.run_due_events(ram);
      if (call.arg(0) == kYieldVsync) set(kVblankCount, word(kVblankCount) + 1);
      return qel_core::module::ImportResult::done();
    });
    auto ram = module.memory();
    const auto prepared = kit::prepare_battle(ram, {16, 32, 48});
    ASSERT_TRUE(prepared) << prepared.error();
    set(kVblankCount, 1000);
    set(kVsyncBaseCount, 1000);
  }
  void run_frame() {
    const auto r = run(frame::kRunFrame);
    ASSERT_TRUE(r.has_value()) << trap;
  }
  qel_testkit::HostedGpu hosted;
};

// Frame f's pace is what frame f - 1 overran: its own tick waits out that many blanks. The
// battle's own results display runs here, and with no menu open kind 6 calls nothing.
TEST_F(ObjectsInFrame, AllNineKindsFireOnTheirStepsOverThreeHundredBattleFrames) {
  const u32 o = make_event_object(*this);
  set(kFrameTicks, nine_kinds_ticks(0));
  set(frame::kBurnEvery, 1);
  run_nine_kinds_track(
      *this, o,
      [this](u32 f) {
        ASSERT_EQ(word(kFrameTicks), nine_kinds_ticks(f)) << "frame " << f;
        set(frame::kBurnBlanks, nine_kinds_ticks(f + 1));
        run_frame();
      },
      true);
}

}  // namespace
}  // namespace battle_objects_frame_test
