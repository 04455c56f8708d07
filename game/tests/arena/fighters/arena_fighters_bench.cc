// The fighters' set-up and drawing on the landed heap and model system. The set-up of a 20-part
// kit fighter from its file (its aim: measured), timed with the file's copy from pristine bytes
// and the tree's freeing it needs to repeat, beside the copy and the freeing of a fighter set up
// once (so the set-up's own share reads as the difference); and both kit fighters' trees drawn
// into a table with their ground shadows on a flat kit stage, and without (the drawing's aim:
// 5% of a console frame, 833 us), beside an empty entry.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "arena/global_addresses.h"
#include "arena_fighters_ids.h"
#include "field/global_addresses.h"
#include "models/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "system/global_addresses.h"

namespace {

using namespace arena_fighters_test;
using u32 = std::uint32_t;
namespace kit = qel_testkit::arena;

constexpr u32 kActors[2] = {game_globals::arena_first_actor, game_globals::arena_second_actor};
constexpr u32 kOt = 0x80070000, kOtEntries = 2048;

struct Arena {
  Arena() {
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    if (!qel_testkit::geometry_tables::install(ram) ||
        !qel_testkit::models::install_primitive_types(ram))
      std::abort();
    hosted.attach(imports);
    console_memory::set_half(memory, game_globals::gpu_max_width, 1024);
    console_memory::set_half(memory, game_globals::gpu_max_height, 512);
    call(kHeapInit);
    call(kHeapAlloc, {0x800A2000 - 0x8006FB00, 0});  // the overlay's area
    call(kSetScreen, {160, 120, 256});
    set(game_globals::model_screen_x_limit, 320);
    set(game_globals::model_screen_y_limit, 240u << 16);
    set(game_globals::field_model_ot_depth_shift, 2);
    set(game_globals::arena_select_roster_rules, 0x80090000);
    for (u32 k = 0; k < 49 * 32; k += 4) set(0x80090000 + k, 0);
    set(game_globals::arena_display_layer_ot, kOt);
    set(game_globals::gpu_ot_end, 0xFFFFFF);  // the graphics library's end packet
  }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  // A file in a heap block and its pristine copy beside it.
  std::pair<u32, u32> place(const kit::FighterLayout& l) {
    const u32 n = static_cast<u32>(l.bytes.size());
    const u32 file = call(kHeapAlloc, {n, 0}), pristine = call(kHeapAlloc, {n, 0});
    std::memcpy(memory + file, l.bytes.data(), n);
    std::memcpy(memory + pristine, l.bytes.data(), n);
    return {file, pristine};
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  std::uint8_t* memory = nullptr;
};

void BM_SetUpTwentyPartFighter(benchmark::State& state) {
  Arena a;
  const kit::FighterLayout l = kit::build_fighter_file(kit::kit_fighter(5, 20), 0x80030000);
  const auto [file, pristine] = a.place(l);
  const u32 n = static_cast<u32>(l.bytes.size());
  a.memory[kActors[0] + 0x909] = 5;
  for (auto _ : state) a.call(kSetUpAndFree, {kActors[0], file, pristine, n, 0});
}
BENCHMARK(BM_SetUpTwentyPartFighter)->Unit(benchmark::kMicrosecond);

void BM_DrawBothKitFighters(benchmark::State& state) {
  const bool shadows = state.range(0) != 0;
  Arena a;
  const auto grid = kit::loaded_height_grid({});
  const u32 g = a.call(kHeapAlloc, {static_cast<u32>(grid.size()), 0});
  std::memcpy(a.memory + g, grid.data(), grid.size());
  a.set(game_globals::arena_stage_height_grid, g);
  const u32 view = a.call(kHeapAlloc, {32, 0});
  for (u32 k = 0; k < 32; k += 4) a.set(view + k, 0);
  console_memory::set_half(a.memory, view, 4096);
  console_memory::set_half(a.memory, view + 8, 4096);
  console_memory::set_half(a.memory, view + 16, 4096);
  a.set(view + 24, 300);
  a.set(view + 28, 1800);
  for (u32 s = 0; s < 2; s++) {
    const kit::FighterLayout l =
        kit::build_fighter_file(kit::kit_fighter(4 + 3 * s, 8 + 2 * s), 0x80030000);
    const u32 file = a.place(l).first;
    a.memory[kActors[s] + 0x909] = static_cast<std::uint8_t>(4 + 3 * s);
    a.call(kInit, {kActors[s], file, s});
    a.set(kActors[s] + 0, static_cast<u32>(s == 0 ? -260 : 280));
    a.call(kPlace, {kActors[s]});
    // The anchors over the fighter's spot; the shadow quads as the round reset leaves them.
    a.set(kActors[s] + 0x92C, static_cast<u32>(s == 0 ? -260 : 280));
    a.set(kActors[s] + 0x930, static_cast<u32>(-900));
    a.set(kActors[s] + 0x93C, static_cast<u32>(s == 0 ? -260 : 280));
    for (u32 b = 0; b < 2; b++) a.set(kActors[s] + 0x1604 + 40 * b, 9u << 24);
    // The camera 1,800 in front of the top node.
    const u32 top = console_memory::word(a.memory, kActors[s] + 0x60);
    a.set(top + 12 + 28, 1800);
  }
  for (auto _ : state) a.call(kDrawBoth, {kOt, kOtEntries, shadows ? view : 0});
}
BENCHMARK(BM_DrawBothKitFighters)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_EmptyEntry(benchmark::State& state) {
  Arena a;
  for (auto _ : state) a.call(0);
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
