// Both fighters' frame of the bout on the kit's flat stage: openings, motion with a forward
// speed, the steps, separation of two overlapping fighters, the poses with an animation of 20
// keys blending, both fighters' anchors from their parts, and the trails' ageing (aim: 2% of a
// console frame, 333 us), beside an empty entry for the call's own cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "arena/global_addresses.h"
#include "arena_motion_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace arena_motion_test;
using u32 = std::uint32_t;
namespace g = game_globals;
namespace kit = qel_testkit::arena;

constexpr u32 kActors[2] = {g::arena_first_actor, g::arena_second_actor};
constexpr u32 kKeys = 20;
constexpr u32 kWorldT = 96;  // Node.world's translation

struct Bout {
  Bout() {
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram)) std::abort();
    const auto grid = kit::loaded_height_grid({});
    std::memcpy(memory + kGrid, grid.data(), grid.size());
    set(g::arena_stage_height_grid, kGrid);
    call(kFixedTables);
    set(g::arena_mode_anim_speed, 256);
    set(g::arena_bout_pair_flat_distance, 60);
    set(g::arena_bout_pair_heading, 1024);
    for (u32 side = 0; side < 2; ++side) fighter(side);
  }
  // A fighter standing by the other, walking, with one looping animation of 20 constant keys.
  void fighter(u32 side) {
    const u32 a = kActors[side], base = 0x80020000 + 0x1000 * side;
    const u32 node = base, skeleton = base + 0x100, player = base + 0x200, anim = base + 0x300,
              keys = base + 0x400, pairs = base + 0x600, header = base + 0x700;
    const int x = 16000 + 40 * static_cast<int>(side);
    for (u32 v : {0x000u, 0x06Cu, 0x93Cu}) {  // pos, start, home
      set(a + v, static_cast<u32>(x));
      set(a + v + 4, 0);
      set(a + v + 8, 16256);
    }
    set(a + 0x92C, static_cast<u32>(x));
    set(a + 0x930, static_cast<u32>(-100 - 10 * static_cast<int>(side)));
    set(a + 0x934, 16256);
    set(a + 0x040, 8);                      // forward speed
    set(a + 0x0D0, 1u << 18 | side << 27);  // on the ground
    set(a + 0x0D8, kActors[1 - side]);      // opponent
    set(a + 0x8FC, header);
    memory[header + 3] = 60;
    set(a + 0x05C, node);
    set(node + 4, skeleton);
    // The anchors' parts: feet parts 1 and 2 at the fighter, the core part 0 a little lower than
    // the top it lifts to (the tops set above), so the spans keep differing for the separation.
    const u32 parts = base + 0x780, core = base + 0x900, feet = base + 0xA00;
    set(skeleton + 4, parts);
    set(parts, core);
    set(parts + 4, feet);
    set(parts + 8, feet);
    set(core + kWorldT + 4, static_cast<u32>(-44 - 10 * static_cast<int>(side)));
    memory[header + 1] = 1;
    memory[header + 2] = 2;
    set(skeleton + 8, player);
    set(player, anim);
    set(player + 4, keys);
    console_memory::set_half(memory, anim, 40);
    console_memory::set_half(memory, anim + 4, kKeys);
    for (u32 k = 0; k < kKeys; ++k) {
      set(keys + 8 * k, base + 0x800 + 2 * k);
      console_memory::set_half(memory, keys + 8 * k + 4, 100 * k);
    }
    set(a + 0x07C, pairs);
    memory[pairs] = 4;
    memory[pairs + 1] = 16;
    memory[g::arena_actor_anim_rules] = 1;  // a loop
    memory[g::arena_actor_anim_rules + 1] = 0xFF;
    console_memory::set_half(memory, a + 0x15F4, 256);
    set(a + 0x15CC, a + 0x9CC);
    memory[a + 0x04E] = 0xEE;  // no animation started yet
  }
  void set(u32 address, u32 v) { console_memory::set_word(memory, address, v); }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kLog, 0);
    return qel_testkit::bench_call(module, entry);
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::uint8_t* memory = nullptr;
};

void BM_BothFightersFrame(benchmark::State& state) {
  Bout b;
  // The frame does its work: both fighters walk and are pushed apart, both poses step a frame.
  b.call(kFrame);
  const auto x = [&](u32 side) {
    return static_cast<int>(console_memory::word(b.memory, kActors[side]));
  };
  const auto stepped = [&](u32 side) { return b.memory[kActors[side] + 0x9CC + 9]; };
  const auto anchored = [&](u32 side) {
    const u32 a = kActors[side];
    return console_memory::word(b.memory, a + 0x93C) == console_memory::word(b.memory, a) &&
           static_cast<int>(console_memory::word(b.memory, a + 0x930)) ==
               -100 - 10 * static_cast<int>(side);
  };
  if (x(1) - x(0) <= 40 || stepped(0) != 1 || stepped(1) != 1 || !anchored(0) || !anchored(1)) {
    state.SkipWithError("the frame did not move, separate, animate and anchor the fighters");
    return;
  }
  for (auto _ : state) {
    // The fighters walk back to where they stood, feet and all, so every pass moves and separates
    // them alike.
    for (u32 side = 0; side < 2; ++side) {
      for (const u32 at : {0x000u, 0x93Cu}) {
        b.set(kActors[side] + at, 16000 + 40 * side);
        b.set(kActors[side] + at + 8, 16256);
      }
    }
    b.call(kFrame);
  }
}
BENCHMARK(BM_BothFightersFrame);

void BM_EmptyEntry(benchmark::State& state) {
  Bout b;
  for (auto _ : state) b.call(kNothing);
}
BENCHMARK(BM_EmptyEntry);

}  // namespace

BENCHMARK_MAIN();
