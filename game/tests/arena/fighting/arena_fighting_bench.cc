// Both fighters' shots, hit tests, status and actions with eight live shots and 16 live trails
// each, on the kit's flat stage (aim: 2% of a console frame, 333 us), beside an empty entry for
// the call's own cost. Each pass the shots fly across the opponent's body line at its middle
// height and the trails sweep at body height beside it: near enough to be measured across, too
// far to hit; nothing is spent.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "arena/global_addresses.h"
#include "arena_fighting_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace arena_fighting_test;
using u32 = std::uint32_t;
using s32 = std::int32_t;
namespace g = game_globals;
namespace kit = qel_testkit::arena;

constexpr u32 kActors[2] = {g::arena_first_actor, g::arena_second_actor};
constexpr s32 kCentre = 16256;
constexpr s32 kShotSpeed = 100, kShotY = -150;  // the body's axis runs from 0 up to -300

s32 z_of(u32 side) { return kCentre + 300 * static_cast<s32>(side); }

struct Bout {
  Bout() {
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) std::abort();
    const auto grid = kit::loaded_height_grid({});
    std::memcpy(memory + kGrid, grid.data(), grid.size());
    set(g::arena_stage_height_grid, kGrid);
    for (u32 side = 0; side < 2; ++side) fighter(side);
  }
  void vec(u32 at, s32 x, s32 y, s32 z) {
    set(at, static_cast<u32>(x));
    set(at + 4, static_cast<u32>(y));
    set(at + 8, static_cast<u32>(z));
  }
  void fighter(u32 side) {
    const u32 a = kActors[side], world = 0x80020000 + 0x1000 * side;
    const s32 z = z_of(side);
    vec(a + actor::pos, kCentre, 0, z);
    vec(a + actor::home, kCentre, 0, z);
    vec(a + actor::unk92C, kCentre, -300, z);
    vec(a + actor::core, kCentre, -150, z);
    set(a + actor::flags, 1u << 18 | side << 27);
    set(a + actor::opponent, kActors[1 - side]);
    set(a + actor::header, world);
    memory[world + kHeaderRadius] = 40;
    set(a + actor::move_slots, world + 0x100);
    set(a + actor::moves, world + 0x200);
    console_memory::set_half(memory, a + actor::hp, 300);
    console_memory::set_half(memory, a + actor::max_hp, 300);
    console_memory::set_half(memory, a + actor::unkB8, 300);
    // The shots fly straight along +x at 100 a frame, 45 to 80 beside the opponent (its radius
    // is 40).
    for (u32 k = 0; k < 8; ++k) {
      const u32 s = a + actor::shots + kShotSize * k;
      console_memory::set_half(memory, s + shot::dir, 4096);
      memory[s + shot::active] = 1;
      memory[s + shot::look] = 1;
      memory[s + shot::speed] = static_cast<std::uint8_t>(kShotSpeed);
    }
    // The trails pass the opponent 200 and 300 away, across its body's line.
    const s32 zo = z_of(1 - side);
    for (u32 k = 0; k < 16; ++k) {
      const u32 t = a + actor::trails + kTrailSize * k;
      const s32 x = kCentre - 100 + 5 * static_cast<s32>(k);
      vec(t + trail::a_prev, x, -150, zo + 200);
      vec(t + trail::a, x + 200, -150, zo + 200);
      vec(t + trail::b_prev, x, -100, zo + 300);
      vec(t + trail::b, x + 200, -100, zo + 300);
      memory[t + trail::state] = 1;
      memory[t + trail::unk47] = 20;
    }
  }
  // Each pass: the shots back before the opponent's body line with their lives again, and the
  // same sweep of every trail.
  void rearm() {
    for (u32 side = 0; side < 2; ++side) {
      const s32 zo = z_of(1 - side);
      for (u32 k = 0; k < 8; ++k) {
        const u32 s = kActors[side] + actor::shots + kShotSize * k;
        vec(s + shot::pos, kCentre - kShotSpeed / 2, kShotY, zo + 45 + 5 * static_cast<s32>(k));
        console_memory::set_half(memory, s + shot::life, 100);
      }
    }
  }
  // Every shot still live, across the body line from where it was, at the height the crossing
  // test runs for.
  bool crossed(u32 s) const {
    const auto at = [&](u32 offset) {
      return static_cast<s32>(console_memory::word(memory, s + offset));
    };
    return memory[s + shot::active] == 1 && at(shot::prev) < kCentre && at(shot::pos) > kCentre &&
           at(shot::pos + 4) == kShotY;
  }
  bool intact() const {
    for (const u32 a : kActors) {
      for (u32 k = 0; k < 8; ++k) {
        if (!crossed(a + actor::shots + kShotSize * k)) return false;
      }
      for (u32 k = 0; k < 16; ++k) {
        if (memory[a + actor::trails + kTrailSize * k + trail::state] != 1) return false;
      }
      if (console_memory::word(memory, a + actor::nearest_dist) >= 65536) return false;
    }
    return true;
  }
  void set(u32 address, u32 v) { console_memory::set_word(memory, address, v); }
  u32 call(u32 entry) {
    set(kLog, 0);
    return qel_testkit::bench_call(module, entry);
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::uint8_t* memory = nullptr;
};

void BM_BothFightersShotsHitsStatusActions(benchmark::State& state) {
  Bout b;
  b.rearm();
  b.call(kFightersStep);
  if (!b.intact()) {
    state.SkipWithError("the step spent a shot or a trail, or a shot crossed no body line");
    return;
  }
  for (auto _ : state) {
    b.rearm();
    b.call(kFightersStep);
  }
  if (!b.intact()) state.SkipWithError("a pass spent a shot or a trail, or crossed no body line");
}
BENCHMARK(BM_BothFightersShotsHitsStatusActions);

void BM_EmptyEntry(benchmark::State& state) {
  Bout b;
  for (auto _ : state) b.call(kNothing);
}
BENCHMARK(BM_EmptyEntry);

}  // namespace

BENCHMARK_MAIN();
