// The battle sprites inside the translated module, beside an empty call into it: a frame of 24
// battle sprite tasks, each running ten opcodes of its script, moving with the ground refresh
// and drawn through the camera's view (aim: 500 us, 3% of the console's 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>

#include "battle/global_addresses.h"
#include "battle_sprites_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/sprite_script.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "sprite/global_addresses.h"

namespace {

using namespace battle_sprites_test;
using u32 = std::uint32_t;

constexpr u32 kInBattle = game_globals::sprite_in_battle, kSpriteOt = game_globals::sprite_ot,
              kOt = 0x80040000;
// The 3x3 rotation starts at this address as 16-bit numbers, with the 32-bit translation 20 bytes
// in, so the word at +28 set below is its z.
constexpr u32 kViewMatrix = game_globals::battle_camera + 32, kScripts = 0x80021000;
// The renderer follows the sprite's 180 bytes directly: 56 + 180 = 236.
constexpr u32 kSpriteInBlock = 56, kRendererInBlock = 236;
constexpr u32 kSpriteCount = 24;

// The module holds a pointer to `imports`, so both live in the one World a benchmark keeps on its
// stack. A failed step only leaves `ready` false, and the benchmarks check it before they time
// anything.
struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    const auto overlay = qel_testkit::battle::BattleOverlay::load();
    // The chain stops at the first step that fails. call() yields an optional, so an entry
    // answering 0 still counts as a success. The heap and the task lists have to be ready before
    // sprites(), which allocates its tasks from them.
    ready = overlay && overlay->install(memory).has_value() &&
            qel_testkit::geometry_tables::install(memory).has_value() &&
            qel_testkit::battle::install_sprite_command_lengths(memory).has_value() &&
            call(kHeapInit, {}) && call(kClearLists, {}) && call(kInitGeom, {}) &&
            call(kSetGeomOffset, {160, 120}) && call(kSetGeomScreen, {256}) && sprites();
  }
  // The arguments travel through module memory at kArgs, which has room for eight words. An empty
  // result means the call itself failed.
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  void set(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  void set16(u32 a, std::uint16_t v) { (void)module.memory().write_u16(a, v); }

  // Sprites spread over a sloped ground, each with a script of ten continuing opcodes and a
  // one-frame command, looping; they jump toward their targets and land.
  bool sprites() {
    auto memory = module.memory();
    (void)memory.write_u8(kInBattle, 1);
    set(kSpriteOt, kOt);
    set(kGroundHeight, 20);
    set(kGroundSlope, 16);
    // 4096 is 1.0 in the geometry library's fixed point, so the three diagonal elements make a
    // view without rotation.
    set16(kViewMatrix, 4096);
    set16(kViewMatrix + 8, 4096);
    set16(kViewMatrix + 16, 4096);
    set(kViewMatrix + 28, 2000);
    qel_testkit::battle::SpriteScript script(kScripts);
    const auto top = script.label();
    // Nine opcodes here and the jump back make the ten. The frame command between them ends a
    // tick, so a later tick starts with the jump.
    script.place(top).op(0x9F).op(0x87).op(0x88).op(0x9F).op(0xE8, {0x01, 0x80});
    script.op(0x9F).op(0x86).op(0x9F).op(0x9F).frame(0x40).jump(0xE1, top);
    if (!script.write(memory)) return false;
    for (u32 n = 0; n < kSpriteCount; ++n) {
      const auto task = call(kMakeTask, {0});
      // A task of 0 means the heap had no block left; writing sprite fields from address 56 on
      // would follow.
      if (!task || *task == 0) return false;
      const u32 s = *task + kSpriteInBlock;
      // The clearing has to come before the fields below, which lie inside these 180 bytes.
      for (u32 k = 0; k < 180; k += 4) set(s + k, 0);
      set(s + 32, *task + kRendererInBlock);
      set(s + 172, 256u << 7);
      (void)memory.write_u8(s + 140, 16);
      set16(s + 44, 4096);
      set(s + 108, *task);
      set(s + 100, kScripts);
      set16(s + 158, 1);
      set(s + 0, (n * 40) << 16);
      set(s + 8, (n % 5 * 30) << 16);
      set(s + 24, 0x20000);
      set(s + 28, 0x3000);
      // Positions rise by 40 a sprite while targets fall by 20: sprite 0 stands at 0 with its
      // target at 500, sprite 23 at 920 with its target at 40.
      set16(s + 160, static_cast<std::uint16_t>(500 - n * 20));
    }
    return true;
  }
};

// The baseline builds the same World, so the difference from the other benchmark is the work of
// the sprites and not the cost of entering the module.
void BM_EmptyCall(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kNothingEntry, {}));
}
BENCHMARK(BM_EmptyCall);

// One iteration is one frame, the draw list and then the main list. Nothing is reset between
// iterations: the sprites carry their state on, and the looping script keeps the opcodes coming.
void BM_TwentyFourSpritesAFrame(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.call(kRunDrawList, {}));
    benchmark::DoNotOptimize(world.call(kRunMainList, {}));
  }
}
BENCHMARK(BM_TwentyFourSpritesAFrame);

}  // namespace

BENCHMARK_MAIN();
