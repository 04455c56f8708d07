// The three party actors' frame inside the translated module, beside an empty call into it:
// the leader walking over level terrain with both members following (aim: 20 us a frame).
#include <benchmark/benchmark.h>

#include "mode/global_addresses.h"
#include "worldmap_party_bench_world.h"
#include "worldmap_party_ids.h"

namespace {

using namespace worldmap_party_test;
using namespace worldmap_party_bench;

constexpr u32 kVars = game_globals::game_data + 6448, kReturn = game_globals::game_data + 6176;
constexpr u32 kStates = 0x80061000;

struct World : LevelBlockWorld {
  World() {
    lay_out({kit::party_tables().runs(), kit::PartyState{}.runs()}, 0, 1);
    auto memory = module.memory();
    (void)memory.write_u16(kVars, 1000);
    (void)memory.write_u16(kVars + 2, 1000);
    (void)memory.write_u16(kReturn, 1000);
    (void)memory.write_u16(kReturn + 2, 1000);
    ready = ready && call(kLeaderStart, 1) && call(kSecondStart, 2) && call(kThirdStart, 3);
    write_pads();
  }
  bool frames() {
    write32(kArgs, kFrames);
    write32(kArgs + 4, kPads);
    write32(kArgs + 8, kStates);
    qel_testkit::bench_call(module, kRunFrames);
    return true;
  }
};

World& world() {
  static World w;
  return w;
}

void BM_EmptyCall(benchmark::State& state) { time_empty_calls(state, world()); }
BENCHMARK(BM_EmptyCall);

// 100 frames a call: the leader, both members, the gear doubles, the toggle and the encounter
// step; the time per frame is a hundredth.
void BM_PartyFrames(benchmark::State& state) {
  World& w = world();
  time_frames(state, w, [&] { return w.frames(); });
}
BENCHMARK(BM_PartyFrames);

}  // namespace

BENCHMARK_MAIN();
