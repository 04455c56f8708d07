// One game frame of 64 sprites inside the translated module, each turning to the other side of
// its facing method (so its script restarts and replays) and ticking its script, beside an empty
// call into the module. The console's frame is 16.7 ms; the aim is 2% of it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "sprite_entries.h"

namespace {

using namespace sprite_test;

constexpr std::uint32_t kSprites = 64, kStride = 0x200, kFirst = 0x80030000;
constexpr std::uint32_t kResource = 0x80020000;
constexpr double kFrameAim = 16.7e-3 * 0.02;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory)) return;
    if (!qel_testkit::sprite::install_command_lengths(memory)) return;
    if (!qel_testkit::call_test(module, kHeapInit)) return;
    qel_testkit::sprite::AnimationResource r;
    std::vector<std::vector<std::uint16_t>> tables(3, std::vector<std::uint16_t>(8, 1));
    // Method 1: frames of the facing table with their delays, a held frame, and the restart
    // that loops the animation.
    r.animations = {{1, tables, {0x12, 0x10, 0x31, 0x11, 0x82}}};
    r.frames.assign(2, qel_testkit::sprite::Frame{0x01, {0xC1, 0x00, 1, 2}});
    if (!r.place(memory, kResource)) return;
    for (std::uint32_t i = 0; i < kSprites; ++i) {
      const std::uint32_t s = kFirst + i * kStride;
      if (!memory.write_u16(s + 130, 8192)) return;
      const std::uint32_t args[] = {s, kResource, 0, 480, 512, 0};
      for (std::uint32_t a = 0; a < 6; ++a) (void)memory.write_u32(kArguments + 4 * a, args[a]);
      if (!qel_testkit::call_test(module, kConstruct)) return;
    }
    ready = true;
  }
};

void run(benchmark::State& state, bool frame) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the sprites did not set up");
    return;
  }
  auto memory = world.module.memory();
  std::uint32_t turn = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    (void)memory.write_u32(0x10000FC8, 0);  // no yield to the host
    if (!frame) {
      benchmark::DoNotOptimize(qel_testkit::bench_call(world.module, kNothing));
      continue;
    }
    const std::uint32_t args[] = {kFirst, kSprites, kStride, (turn++ & 1) * 2048};
    for (std::uint32_t a = 0; a < 4; ++a) (void)memory.write_u32(kArguments + 4 * a, args[a]);
    const auto ran = qel_testkit::call_test(world.module, kFrame);
    const auto cleared = qel_testkit::call_test(world.module, kClearPendingList);
    if (!ran || !cleared || world.module.async_state() != qel_core::module::AsyncState::Normal) {
      state.SkipWithError("the frame did not run to its end");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The call's time as a share of the aim (1 = the whole 2% of a frame).
  state.counters["share_of_aim"] = took.count() / double(state.iterations()) / kFrameAim;
}

void BM_EmptyCall(benchmark::State& s) { run(s, false); }
void BM_Frame64SpritesTurning(benchmark::State& s) { run(s, true); }

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_Frame64SpritesTurning);

}  // namespace
