// Node tweens inside the translated module: one run of a script that starts, 100 times, a
// tween with the subtree flag on the root of a 20-node model (21 records each time; aim: 167 µs,
// 1% of the console's 16.7 ms frame, shown as frame_share), beside the same loop over a command
// that only adds to a field, and an empty call.
#include <benchmark/benchmark.h>

#include <chrono>

#include "gear_model/global_addresses.h"
#include "gear_model_bench_module.h"

namespace {

using namespace gear_model_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
namespace kit = qel_testkit::gear_model;

constexpr u32 kActors = game_globals::gear_model_actors,
              kTweenPool = game_globals::gear_model_tween_pool;
constexpr u32 kNodes = 4, kScriptPc = 16, kNodeBytes = 124;
constexpr u32 kScript = 0x80012000;
constexpr u16 kModelNodes = 20;
constexpr double kConsoleFrame = 1.0 / 59.94;

// 100 passes over one command, then a park.
kit::Bytes loop_of(bool tweens) {
  kit::Assembler a;
  a.label("loop").op(48, 100, {0});
  if (tweens) {
    a.op(29, 0,
         {kit::Assembler::pair(0x80, 2), kit::Assembler::pair(1, 0), 0, 0, 0, 100, 200, 300, 30});
  } else {
    a.op(86, 0, {1});
  }
  a.op(49, 0, {"loop"}).op(0);
  return a.bytes();
}

struct World : BenchModule {
  u32 actor = 0;
  bool ready = false;

  explicit World(bool tweens) {
    if (!start()) return;
    // A tree of 20 nodes: node 1 on the root (set below), node k under node k / 2.
    kit::ModelFile m;
    m.models = {bench_triangle()};
    m.nodes.push_back({0, kit::kNone});
    for (u16 k = 2; k <= kModelNodes; ++k)
      m.nodes.push_back({k % 3 ? kit::kNone : u16{0}, static_cast<u16>(k / 2 - 1)});
    const kit::Bytes script =
        kit::build_script_file({{kit::Bytes(4, 0)}, {kit::Bytes{0, 0}}, {}}).bytes;
    const auto s = place(script), f = place(kit::build_model_file(m).bytes);
    if (!s || !f || !call(kCreate, {0, *s, *f, 576, 256, 252, 0}) || !call(kHeapFree, {*f})) return;
    auto memory = module.memory();
    actor = memory.read_u32(kActors).value_or(0);
    const u32 nodes = memory.read_u32(actor + kNodes).value_or(0);
    if (memory.read_u16(nodes + 10).value_or(0) != kModelNodes + 1) return;
    ready = memory.write_u32(nodes + kNodeBytes, nodes).has_value() &&
            memory.write(kScript, loop_of(tweens)).has_value();
  }
  std::optional<u32> run() {
    (void)module.memory().write_u32(actor + kScriptPc, kScript);
    return call(kRun, {actor, kTweenPool, 0, 1});
  }
};

void run_loop(benchmark::State& state, bool tweens) {
  World world(tweens);
  if (!world.ready) return state.SkipWithError("the actor did not set up");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(world.run());
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  // One run's time as a share of a console frame.
  state.counters["frame_share"] =
      spent.count() / static_cast<double>(state.iterations()) / kConsoleFrame;
}

void bench_subtree_tween_on_root_100_times(benchmark::State& state) { run_loop(state, true); }
void bench_field_add_100_times(benchmark::State& state) { run_loop(state, false); }

void bench_empty_call(benchmark::State& state) {
  World world(true);
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kHeapCoalesce, {}));
}

}  // namespace

BENCHMARK(bench_subtree_tween_on_root_100_times)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_field_add_100_times)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_empty_call)->Unit(benchmark::kMicrosecond);
