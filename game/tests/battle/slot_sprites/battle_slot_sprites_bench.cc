// The slot sprites inside the translated module, beside an empty call into it: one settling pass
// over eleven slots that all rest, then the main and draw lists with eleven object followers,
// each running a script step and taking its object's place, height and depth (aim: 83 us, 0.5%
// of the console's 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>

#include "battle/global_addresses.h"
#include "battle_slot_sprites_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "sprite/global_addresses.h"

namespace {

using namespace battle_slot_sprites_test;
using u32 = std::uint32_t;

constexpr u32 kObjects = game_globals::battle_objects, kObjectBlocks = 0x80032000,
              kSprites = game_globals::battle_area + 35980;
constexpr u32 kSlots = game_globals::battle_area + 4,
              kCameraMatrix = game_globals::battle_camera + 32,
              kPaused = game_globals::sprite_battle_sprites_paused;
constexpr u32 kSlotCount = 11, kScripted = 6;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    const auto overlay = qel_testkit::battle::BattleOverlay::load();
    ready = overlay && overlay->install(memory).has_value() &&
            qel_testkit::geometry_tables::install(memory).has_value() && call(kHeapInit, {}) &&
            call(kClearLists, {}) && call(kInitGeom, {}) && call(kSetGeomOffset, {160, 120}) &&
            call(kSetGeomScreen, {256}) && followers();
  }
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  void set(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  void set16(u32 a, std::uint16_t v) { (void)module.memory().write_u16(a, v); }

  // A battle object in every slot, the odd ones gear slots, whose followers run no script (a gear
  // slot rests once its script ends); the others' scripts run for ever (a countdown the tick
  // double takes long to count down).
  bool followers() {
    auto memory = module.memory();
    (void)memory.write_u8(kPaused, 0);
    set16(kCameraMatrix, 4096);
    set16(kCameraMatrix + 8, 4096);
    set16(kCameraMatrix + 16, 4096);
    set(kCameraMatrix + 28, 2000);
    for (u32 s = 0; s < kSlotCount; ++s) {
      const u32 o = kObjectBlocks + 0x800 * s;
      for (u32 k = 0; k < 0x800; k += 4) set(o + k, 0);
      const u32 h = o + 300;
      set(o + 4, h);
      set16(h + 10, 1);
      set(h + 92, 100 * s);
      set(h + 100, 40 * s);
      set(kObjects + 4 * s, o);
      set16(kHeights + 2 * s, static_cast<std::uint16_t>(50 + s));
      for (u32 k = 0; k < 28; k += 4) set(kSlots + 28 * s + k, 0);
      (void)memory.write_u8(kSlots + 28 * s + 4, s % 2);
      if (!call(kFollowerCreate, {s})) return false;
      const auto sprite = memory.read_u32(kSprites + 4 * s);
      if (!sprite || *sprite == 0) return false;
      if (s % 2 == 0) {
        set(*sprite + 100, 0x80030000);
        set16(*sprite + 158, 0xFFFF);
      }
    }
    // One pass as a check: every scripted follower ticked once, no frame ran.
    set(kLogCount, 0);
    if (!call(kSettleAndRunLists, {})) return false;
    return memory.read_u32(kLogCount).value_or(0) == kScripted;
  }
};

World& world() {
  static World w;
  return w;
}

void BM_EmptyCall(benchmark::State& state) {
  World& w = world();
  if (!w.ready) {
    state.SkipWithError("world not set up");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(w.call(0, {}));
}
BENCHMARK(BM_EmptyCall);

void BM_SettleAndElevenFollowers(benchmark::State& state) {
  World& w = world();
  if (!w.ready) {
    state.SkipWithError("world not set up");
    return;
  }
  for (auto _ : state) {
    w.set(kLogCount, 0);
    benchmark::DoNotOptimize(w.call(kSettleAndRunLists, {}));
  }
}
BENCHMARK(BM_SettleAndElevenFollowers);

}  // namespace

BENCHMARK_MAIN();
