// The effect script inside the translated module: ten actors each running 200 control
// instructions in one pass of their runs (aim: 167 µs, 1% of the console's 16.7 ms frame),
// beside the same ten actors running 200 words without an instruction each, and an empty call.
#include <benchmark/benchmark.h>

#include <cstring>

#include "gear_model/global_addresses.h"
#include "gear_model_bench_module.h"

namespace {

using namespace gear_model_test;
using u32 = std::uint32_t;
using u8 = std::uint8_t;
namespace kit = qel_testkit::gear_model;

constexpr u32 kActors = game_globals::gear_model_actors,
              kTweenPool = game_globals::gear_model_tween_pool;
constexpr u32 kActorBytes = 308, kNodeBytes = 124, kNodes = 4, kIndex = 32, kGroupBlock = 168;
constexpr u32 kScriptFile = 172, kTrailCount = 268, kSurfaceCount = 269, kImageAnimCount = 270;
constexpr u32 kOwnsBank = 98;

// Entry 1: the mark taken, a loop of 100 passes over one instruction (or 200 words without one),
// then the jump that yields back to the start.
kit::Bytes entry(bool control) {
  kit::Assembler a;
  a.label("top").op(111, 1);
  if (control) {
    a.label("loop").op(48, 100, {0}).op(109, 1).op(49, 0, {"loop"});
  } else {
    for (int k = 0; k < 200; ++k) a.op(2);
  }
  a.op(112, 0, {"top"});
  return a.bytes();
}

struct World : BenchModule {
  bool ready = false;

  explicit World(bool control) {
    if (!start()) return;
    kit::ModelFile m;
    m.models = {bench_triangle()};
    m.nodes = {{0, kit::kNone}, {kit::kNone, 0}, {0, 1}};
    const kit::Bytes model = kit::build_model_file(m).bytes;
    for (u32 slot = 0; slot < 8; ++slot) {
      const kit::Bytes script =
          kit::build_script_file({{kit::Bytes(4, 0)}, {kit::Bytes{0, 0}, entry(control)}, {}})
              .bytes;
      const auto s = place(script), f = place(model);
      if (!s || !f || !call(kCreate, {slot, *s, *f, 576, 256, 252, 0}) || !call(kHeapFree, {*f}))
        return;
    }
    for (u32 slot = 8; slot < 10; ++slot) {
      if (!detached_copy(slot)) return;
    }
    for (u32 slot = 0; slot < 10; ++slot) {
      if (!call(kSelectAndCall, {slot, 1, 1})) return;
    }
    ready = true;
  }
  // A copy of actor 0 in the slot, as the detach command makes one.
  bool detached_copy(u32 slot) {
    auto memory = module.memory();
    std::uint8_t* base = memory.base();
    const u32 source = memory.read_u32(kActors).value_or(0);
    const u32 nodes = memory.read_u32(source + kNodes).value_or(0);
    const u32 count = memory.read_u16(nodes + 10).value_or(0);
    const auto copy = call(kHeapAlloc, {kActorBytes, 1});
    const auto block = call(kHeapAlloc, {kNodeBytes * count, 1});
    if (!copy || !block) return false;
    std::memcpy(base + *copy, base + source, kActorBytes);
    std::memcpy(base + *block, base + nodes, kNodeBytes * count);
    for (u32 k = 0; k < count; ++k) {
      const u32 parent = memory.read_u32(*block + kNodeBytes * k).value_or(0);
      if (parent != 0) (void)memory.write_u32(*block + kNodeBytes * k, parent - nodes + *block);
    }
    (void)memory.write_u32(*copy + kNodes, *block);
    (void)memory.write_u32(*copy + kGroupBlock, 0);
    (void)memory.write_u32(*copy + kScriptFile, 0);
    for (const u32 field : {kOwnsBank, kTrailCount, kSurfaceCount, kImageAnimCount})
      (void)memory.write_u8(*copy + field, 0);
    (void)memory.write_u8(*copy + kIndex, static_cast<u8>(slot));
    return memory.write_u32(kActors + 4 * slot, *copy).has_value();
  }
};

void run_ten_actors(benchmark::State& state, bool control) {
  World world(control);
  if (!world.ready) return state.SkipWithError("the actors did not set up");
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kRunSlots, {kTweenPool, 0, 1}));
  state.counters["instructions"] =
      benchmark::Counter(10.0 * 203, benchmark::Counter::kIsIterationInvariantRate);
}

void bench_ten_actors_control(benchmark::State& state) { run_ten_actors(state, true); }
void bench_ten_actors_skipped_words(benchmark::State& state) { run_ten_actors(state, false); }

void bench_empty_call(benchmark::State& state) {
  World world(true);
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kHeapCoalesce, {}));
}

}  // namespace

BENCHMARK(bench_ten_actors_control)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_ten_actors_skipped_words)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_empty_call)->Unit(benchmark::kMicrosecond);
