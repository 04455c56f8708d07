// One world-map frame of the effects layers in the translated module: 512 billboards over four
// visible blocks and 256 live particles (their update with the emitters and their drawing), aim
// under 1 ms together (3 % of the console's world-map frame of two vertical blanks, 33.4 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

#include "worldmap/global_addresses.h"
#include "worldmap_effects_fixture.h"

namespace worldmap_effects_test {
namespace {

constexpr double kConsoleFrameUs = 33400;
constexpr u32 kFrames = 20;
constexpr u32 kLists = 0x80130000;

void fill(EffectsWorld& w) {
  w.call(kAllocSlots);
  w.call(kAllocQuads);
  w.set_screen();
  w.set_camera();
  w.set(kBlocksX, 10);
  w.set(kBlocksZ, 10);
  // The window's first four blocks shown, 128 points each, spread before the camera.
  for (u32 k = 0; k < 25; ++k)
    w.set_half(game_globals::worldmap_terrain_visible_blocks + 2 * k, k < 4 ? 0 : 0xFFFF);
  for (u32 k = 0; k < 81; ++k)
    w.set_half(game_globals::worldmap_terrain_grid + 2 * k, static_cast<u16>(k));
  std::map<std::uint8_t, std::vector<kit::BillboardPoint>> blocks;
  for (u32 b = 0; b < 4; ++b)
    for (s32 k = 0; k < 128; ++k)
      blocks[static_cast<std::uint8_t>(b)].push_back(
          {static_cast<s16>(40 * (k % 16) - 320), static_cast<s16>(20 * (k / 16)),
           static_cast<s16>(-600 - 400 * static_cast<s32>(b))});
  const auto lists = kit::billboard_lists(blocks);
  w.put(kLists, lists.data(), lists.size());
  w.set(game_globals::worldmap_billboard_lists, kLists);
  w.call(kResolveLists);
  // A full pool of long-lived particles, and emitters that find no free slot.
  for (u32 k = 0; k < kSlots; ++k) {
    Particle p{};
    p.emitter = static_cast<s16>(k), p.life = 30000, p.shape = static_cast<s16>(1 + k % 9);
    p.position[0] = (static_cast<s32>(k % 16) * 30 - 240) * 4096;
    p.position[1] = (static_cast<s32>(k / 16) * 10 - 80) * 4096;
    p.position[2] = -800 * 4096;
    p.scale_x = p.scale_y = 4096, p.options = k & 1, p.angle = static_cast<s16>(16 * k);
    w.set_particle(k, p);
  }
  for (u32 n = 0; n < 64; ++n) {
    Emitter e;
    e.max_particles = 100, e.life = 50, e.shape = 1, e.flags = 0x8C;
    w.set_emitter(n, e);
  }
}

void BM_EffectsFrame(benchmark::State& state) {
  EffectsWorld w;
  if (const auto failed = w.start()) return state.SkipWithError(failed->c_str());
  fill(w);
  w.clear_ot();
  w.call(kBenchFrames, 1);
  state.counters["billboards"] = w.word(game_globals::worldmap_billboard_quad_count);
  state.counters["particles"] =
      static_cast<double>(w.linked().size()) - w.word(game_globals::worldmap_billboard_quad_count);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    w.clear_ot();
    w.call(kBenchFrames, kFrames);
  }
  if (w.failure) return state.SkipWithError(w.failure->c_str());
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  const double us = took.count() / (static_cast<double>(state.iterations()) * kFrames);
  state.counters["us_a_frame"] = us;
  state.counters["share_of_console_frame"] = us / kConsoleFrameUs;
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace worldmap_effects_test
