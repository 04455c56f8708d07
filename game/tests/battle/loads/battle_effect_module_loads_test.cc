// The effect modules read from the disc: the drive brings a module's image to its area, and the
// dispatch sends the addresses the modules share to the resident module's routines, so a task
// keeps its words while what they reach changes with the module the drive read last; a callback
// whose module is no longer resident stops the game.
#include <string>

#include "battle/global_addresses.h"
#include "battle_loads_fixture.h"

namespace battle_loads_test {
namespace battle_effect_module_loads_test {
namespace {

constexpr u32 kModuleArea = game_globals::battle_module_area;
constexpr u32 kModuleBytes = 0x800;
constexpr u32 kSharedUpdate = 0x801FC000;  // the spinning strips' update, or the tiles'
constexpr u32 kSpinDraw = 0x801FC020;      // the spinning strips' only
constexpr u32 kPressed2 = game_globals::battle_area + 35934;
// The task block: the tiles count their frames at 56; the strips' phase at 76 runs by 80.
constexpr u32 kTaskBytes = 84, kFrame = 56, kPhase = 76, kPhaseSpeed = 80;
constexpr u8 kSpinModule = 1, kTilesModule = 2;  // files 3 and 4

Bytes module_bytes(const char* overlay) {
  auto m = kit::BattleOverlay::effect_module(overlay, kModuleBytes);
  EXPECT_TRUE(m) << m.error();
  return m ? m->bytes : Bytes{};
}

class EffectModuleLoads : public BattleLoads {
 protected:
  // A disc with the strips' and the tiles' modules, both modules' digests known, none resident.
  void boot_modules() {
    kit::BattleFiles files;
    files.effect_modules = {{kSpinModule, module_bytes("module_spin")},
                            {kTilesModule, module_bytes("module_tiles")}};
    boot(files);
    if (HasFatalFailure()) return;
    for (const char* overlay : {"module_spin", "module_tiles"}) {
      auto m = kit::BattleOverlay::effect_module(overlay, kModuleBytes);
      ASSERT_TRUE(m) << m.error();
      ASSERT_TRUE(kit::BattleOverlay::install_digests(memory(), m->digests));
    }
    set_half(kPressed2, 0);
  }
  void load(u8 module, const char* overlay) {
    const u32 reads = reads_of(kit::kModuleDirectory, module + 2u);
    set_byte(kit::kRequestedBattleModule, module);
    command(kLoadModule);
    ASSERT_EQ(bytes(kModuleArea, kModuleBytes), module_bytes(overlay));
    ASSERT_EQ(reads_of(kit::kModuleDirectory, module + 2u), reads + 1);  // through the drive
  }
  // A task whose update is the shared address and whose draw is the strips'.
  u32 task() {
    const u32 t = command(kAllocTwoNode, {kTaskBytes, 0, kSharedUpdate, kSpinDraw, 0});
    EXPECT_NE(t, 0u);
    set(t + kFrame, 0);
    set(t + kPhase, 0x300);
    set(t + kPhaseSpeed, 64);
    return t;
  }
};

// The load's own battle frames run the task lists while the area is written, so no module task
// lives across a load; each module's task has the same words.
TEST_F(EffectModuleLoads, TheSharedAddressReachesTheRoutineOfTheModuleTheDriveReadLast) {
  boot_modules();
  if (HasFatalFailure()) return;
  struct Step {
    u8 module;
    const char* overlay;
    u32 frame, phase;  // after two runs of the main list
  };
  for (const Step& step :
       {Step{kSpinModule, "module_spin", 0, 0x380}, Step{kTilesModule, "module_tiles", 2, 0x300},
        Step{kSpinModule, "module_spin", 0, 0x380}}) {
    SCOPED_TRACE(step.overlay);
    load(step.module, step.overlay);
    if (HasFatalFailure()) return;
    const u32 t = task();
    command(kRunMainList);
    command(kRunMainList);
    EXPECT_EQ(word(t + kFrame), step.frame);
    EXPECT_EQ(word(t + kPhase), step.phase);
    command(kEndTwoNode, {t});
  }
}

TEST_F(EffectModuleLoads, ACallbackOfAModuleNotResidentStopsTheGameWithTheUnmappedCall) {
  boot_modules();
  if (HasFatalFailure()) return;
  load(kSpinModule, "module_spin");
  command(kEndTwoNode, {task()});
  load(kTilesModule, "module_tiles");
  if (HasFatalFailure()) return;
  const u32 t = task();
  command(kRunMainList);
  ASSERT_EQ(word(t + kFrame), 1u);  // its update is the tiles' now
  set(kCommand, kRunDrawList);
  std::string stop;
  for (u32 n = 0; n < 60 && stop.empty(); ++n) {
    const auto report = runtime().run_frame();
    if (!report) stop = report.error().message();
  }
  EXPECT_NE(stop.find("indirect call to 0x801fc020"), std::string::npos) << stop;
  EXPECT_NE(stop.find("found no loaded function"), std::string::npos) << stop;
  EXPECT_NE(stop.find("module_spin"), std::string::npos) << stop;
}

}  // namespace
}  // namespace battle_effect_module_loads_test
}  // namespace battle_loads_test
