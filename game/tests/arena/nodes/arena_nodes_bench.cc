// Stepping every animation player of a 20-part fighter by one frame with a blend of 3: each
// player drives the three angles and three offsets of every part from its key streams. Beside
// it, the same count of empty calls into the module, for the cost of entering it. The aim: all
// players within 1% of a console frame (167 us).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "arena_nodes_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using namespace arena_nodes_test;
using u32 = std::uint32_t;

constexpr u32 kParts = 20;
constexpr u32 kChannels = 6;  // angles x, y, z and offsets x, y, z
constexpr u32 kPlayers = 24;
constexpr u32 kLength = 60;
constexpr u32 kFields = 0x80040000;
constexpr u32 kPlayerArray = 0x80041000;
constexpr u32 kBlocks = 0x80042000;
constexpr u32 kKeys = 0x80080000;

struct Fighter {
  Fighter() {
    module.set_handler(&imports);
    auto m = module.memory();
    std::mt19937 random(5);
    u32 keys = kKeys, block = kBlocks;
    const u32 tracks = kParts * kChannels;
    for (u32 p = 0; p < kPlayers; p++) {
      const u32 animation = keys;
      put(m, animation, kLength);
      put(m, animation + 4, tracks << 16);
      keys += 8;
      const u32 player = kPlayerArray + 20 * p;
      put(m, player, animation);
      put(m, player + 4, block);
      put(m, player + 8, block);
      for (u32 t = 0; t < tracks; t++, block += 20) {
        put(m, block, keys);
        put(m, block + 4, keys);
        put(m, block + 8, kFields + 2 * t);
        put(m, block + 12, 0);
        put(m, block + 16, (t % kChannels < 3 ? 1u : 0u) << 16);
        for (u32 f = 0; f < kLength; f++)
          m.base()[keys++] = static_cast<std::uint8_t>(random() & 0x7F);
      }
    }
  }
  static void put(qel_game::native::RawMemory& m, u32 address, u32 value) {
    if (!m.write_u32(address, value)) std::abort();
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
};

void BM_StepAllPlayersBlend3(benchmark::State& state) {
  Fighter f;
  for (auto _ : state) {
    qel_testkit::bench_call(f.module, kStepAll, kPlayerArray, kPlayers, 3);
  }
  state.counters["players"] = kPlayers;
}
BENCHMARK(BM_StepAllPlayersBlend3)->Unit(benchmark::kMicrosecond);

void BM_EmptyEntry(benchmark::State& state) {
  Fighter f;
  for (auto _ : state) {
    qel_testkit::bench_call(f.module, kStepAll, kPlayerArray, 0, 3);
  }
}
BENCHMARK(BM_EmptyEntry)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
