// The effect modules inside the translated module, beside an empty call into it: one battle
// frame of a held band swept across the screen, a scrolling band, the waving strips of a 64-row
// part and 200 debris pieces, their updates and their draws (aim: 333 us, 2% of the console's
// 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>

#include "battle_effect_modules_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "sprite/global_addresses.h"

namespace {

using namespace battle_effect_modules_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;

constexpr u32 kSpriteOt = game_globals::sprite_ot, kOt = 0x80100000, kQueue = 0x80110000;
constexpr u32 kQueueNextFree = game_globals::sprite_queue_next_free,
              kQueueBlockEnd = game_globals::sprite_queue_block_end;
constexpr u32 kViewMatrix = game_globals::sprite_view_matrix;
constexpr u32 kSprites = 0x80030000, kSpriteBytes = 0x400;  // a sprite, its renderer and parts
constexpr u32 kObject = 0x80150000, kPieces = 0x80160000, kPackets = 0x80170000;
constexpr u32 kPieceCount = 200, kPacketBytes = 52, kPrimitiveBytes = 36;
constexpr u32 kQueueBytes = 0x10000;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u32 hold = 0, scroll = 0, spin = 0, debris = 0;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    ready = qel_testkit::geometry_tables::install(memory).has_value() && call(kHeapInit, {}) &&
            call(kClearLists, {}) && call(kInitGeom, {}) && call(kSetGeomOffset, {160, 120}) &&
            call(kSetGeomScreen, {256}) && effects() && frame() && drew_everything();
  }
  bool frame() {
    set(kQueueNextFree, kQueue);
    return call(kBattleFrame, {hold, scroll, spin, debris}).has_value();
  }
  // The held band swept twelve copies, the scrolling band sixteen, the strips fifteen.
  bool drew_everything() {
    const auto next = module.memory().read_u32(kQueueNextFree);
    return next && *next - kQueue == (12 + 16 + 15) * 40;
  }
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  void set(u32 a, u32 v) { (void)module.memory().write_u32(a, v); }
  void set16(u32 a, u16 v) { (void)module.memory().write_u16(a, v); }
  void set8(u32 a, u8 v) { (void)module.memory().write_u8(a, v); }

  void identity(u32 m, u32 z) {
    for (u32 k = 0; k < 32; k += 4) set(m + k, 0);
    for (u32 k = 0; k < 3; ++k) set16(m + 8 * k, 4096);
    set(m + 28, z);
  }
  // A sprite standing at the origin with one part of w x h on its feet.
  u32 sprite(u32 n, u8 w, u8 h) {
    const u32 s = kSprites + kSpriteBytes * n, parts = s + 0x300;
    for (u32 k = 0; k < kSpriteBytes; k += 4) set(s + k, 0);
    set(s + 24, 0x8000);     // speed: the scrolling band runs; nothing moves the sprites
    set(s + 32, s + 0x200);  // renderer
    identity(s + 0x200 + 12, 0);
    set(s + 0x200 + 48, parts);
    set(s + 64, 1u << 2);  // one part
    set16(parts, static_cast<u16>(-w / 2));
    set16(parts + 2, static_cast<u16>(-h));
    set8(parts + 6, w);
    set8(parts + 7, h);
    set(parts + 16, 0x2C808080);
    return s;
  }
  u32 task(u32 size, u32 update, u32 draw) {
    const auto t = call(kAllocTwoNode, {size, 0, update, draw, 0});
    return t ? *t : 0;
  }
  bool effects() {
    set(kSpriteOt, kOt);
    for (u32 i = 0; i < 4096; ++i) set(kOt + 4 * i, 0x00FFFFFF);
    set(kQueueBlockEnd, kQueue + kQueueBytes);
    identity(kViewMatrix, 256);
    identity(kDrawMatrix, 256);
    hold = task(76, 0x801FC0EC, 0x801FC508);
    scroll = task(92, 0x801FC0EC, 0x801FC5C4);
    spin = task(84, 0x801FC000, 0x801FC020);
    debris = task(116, 0x801FC0CC, 0x801FC1A8);
    if (hold == 0 || scroll == 0 || spin == 0 || debris == 0) return false;
    set(hold + 72, sprite(0, 32, 16));
    set(scroll + 88, sprite(1, 24, 16));
    set(spin + 56, sprite(2, 48, 64));
    set(spin + 60, 6);
    set(spin + 68, 200);
    set(spin + 80, 64);
    identity(debris + 56, 0);
    set(debris + 88, kPieceCount);
    set(debris + 92, 0x7FFFFFFF);
    set(debris + 100, kPackets);
    set(debris + 104, kPackets + kPieceCount * kPacketBytes);
    set(debris + 108, kObject);
    set(debris + 112, kPieces);
    set(kObject + 16, 0x20);
    for (u32 i = 0; i < kPieceCount; ++i) {
      const u32 prim = kObject + 0x20 + kPrimitiveBytes * i, p = kPieces + 84 * i;
      set(prim, (12u) | (8u << 8) | (0x3Cu << 24));  // a textured, shaded quad
      for (u32 k = 0; k < 84; k += 4) set(p + k, 0);
      set(p + 8, 0x00050003);
      set(p + 16, ((i % 20) * 12 - 120) << 16);
      set(p + 20, ((i / 20) * 10 - 50) << 16);
      set(p + 32, 0x40);  // a drift that stays on the screen for the run
      for (u32 k = 0; k < 4; ++k) {
        set16(p + 52 + 8 * k, static_cast<u16>((k & 1) * 6));
        set16(p + 54 + 8 * k, static_cast<u16>((k >> 1) * 6));
      }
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
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kNothing, {}));
}
BENCHMARK(BM_EmptyCall);

void BM_BandsStripsAndTwoHundredDebrisPiecesAFrame(benchmark::State& state) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the world could not be set up");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(world.frame());
}
BENCHMARK(BM_BandsStripsAndTwoHundredDebrisPiecesAFrame);

}  // namespace

BENCHMARK_MAIN();
