// The battle sprite commands inside the translated module, beside an empty call into it: one
// battle frame of 24 sprites whose scripts issue five commands each (a turn of the velocity, a
// homing step, an axis velocity, a turn of the renderer and a sound of the sprite's own, named
// to the host) before a frame command (aim: 167 us, 1% of the console's 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>

#include "battle_sprite_commands_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/sprite_script.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "sprite/global_addresses.h"

namespace {

using namespace battle_sprite_commands_test;
using u32 = std::uint32_t;

constexpr u32 kInBattle = game_globals::sprite_in_battle, kScripts = 0x80021000,
              kSprites = 0x80030000;
constexpr u32 kList = 0x8002F000, kRenderers = 0x80034000, kVoice = 0x8002FF00;
constexpr u32 kSpriteCount = 24, kSpriteBytes = 180, kRendererBytes = 84;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    const auto overlay = qel_testkit::battle::BattleOverlay::load();
    ready = overlay && overlay->install(memory).has_value() &&
            qel_testkit::geometry_tables::install(memory).has_value() &&
            qel_testkit::battle::install_sprite_command_lengths(memory).has_value() &&
            call(kHeapInit, {}) && call(kClearLists, {}) && call(kInitGeom, {}) && sprites() &&
            every_sprite_sounds();
  }
  // A frame's run reaches every sprite's sound command: the scripts really issue their commands.
  bool every_sprite_sounds() {
    if (!call(kRunSprites, {kList, kSpriteCount})) return false;
    const auto n = module.memory().read_u32(kLogCount);
    return n && *n == kSpriteCount;
  }
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    (void)memory.write_u32(kLogCount, 0);
    return qel_testkit::bench_call(module, entry);
  }
  void set(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  void set16(u32 a, std::uint16_t v) { (void)module.memory().write_u16(a, v); }

  bool sprites() {
    auto memory = module.memory();
    (void)memory.write_u8(kInBattle, 1);
    set16(kVoice + 20, 3);
    qel_testkit::battle::SpriteScript script(kScripts);
    const auto top = script.label();
    script.place(top)
        .op(0xC3, {13, 4})
        .op(0xC3, {64, 8})
        .op(0xC3, {41, 1})
        .op(0xC3, {73, 2})
        .op(0xC3, {79, 7})
        .frame(0x40)
        .jump(0xE1, top);
    if (!script.write(memory)) return false;
    for (u32 n = 0; n < kSpriteCount; ++n) {
      const u32 s = kSprites + kSpriteBytes * n, r = kRenderers + kRendererBytes * n;
      for (u32 k = 0; k < kSpriteBytes; k += 4) set(s + k, 0);
      for (u32 k = 0; k < kRendererBytes; k += 4) set(r + k, 0);
      set(s + 32, r);
      set(s + 80, kVoice);
      set(s + 172, 256u << 7);
      (void)memory.write_u8(s + 140, 16);
      set16(s + 44, 4096);
      set16(s + 130, 256);
      set(s + 100, kScripts);
      set(s + 0, (n * 40) << 16);
      set(s + 12, 0x20000);
      set(s + 20, 0x8000);
      set16(s + 160, static_cast<std::uint16_t>(500 - n * 20));
      set16(s + 164, static_cast<std::uint16_t>(n * 10));
      set(kList + 4 * n, s);
    }
    return true;
  }
};

void BM_EmptyCall(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kNothingEntry, {}));
}
BENCHMARK(BM_EmptyCall);

void BM_TwentyFourSpritesFiveCommandsEach(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kRunSprites, {kList, kSpriteCount}));
}
BENCHMARK(BM_TwentyFourSpritesFiveCommandsEach);

}  // namespace

BENCHMARK_MAIN();
