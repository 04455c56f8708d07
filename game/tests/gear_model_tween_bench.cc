// Node tweens inside the translated module: one run of a script that starts, 100 times, a
// tween with the subtree flag on the root of a 20-node model (21 records each time; aim: 167 µs,
// 1% of the console's 16.7 ms frame, shown as frame_share), beside the same loop over a command
// that only adds to a field, and an empty call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <optional>

#include "qel_game/native.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/gear_model_ids.h"

namespace {

using namespace gear_model_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
namespace kit = qel_testkit::gear_model;
namespace models_kit = qel_testkit::models;

constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kActors = 0x801E8670, kTweenPool = 0x801E86A8;
constexpr u32 kNodes = 4, kScriptPc = 16, kNodeBytes = 124;
constexpr u32 kScript = 0x80012000;
constexpr u16 kModelNodes = 20;
constexpr double kConsoleFrame = 1.0 / 59.94;

models_kit::Model triangle() {
  models_kit::Model m;
  m.vertices = {{0, 0, 0}, {40, 0, 0}, {0, 40, 0}};
  models_kit::Primitive p;
  p.indices = {0, 1, 2, 0};
  p.aux = {0x40, 0x80, 0xC0, 0x20};
  m.groups.push_back({models_kit::kF3, {p}});
  return m;
}

// 100 passes over one command, then a park.
kit::Bytes loop_of(bool tweens) {
  kit::Assembler a;
  a.label("loop").op(48, 100, {0});
  if (tweens) {
    a.op(29, 0, {kit::Assembler::pair(0x80, 2), kit::Assembler::pair(1, 0), 0, 0, 0, 100, 200, 300, 30});
  } else {
    a.op(86, 0, {1});
  }
  a.op(49, 0, {"loop"}).op(0);
  return a.bytes();
}

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u32 actor = 0;
  bool ready = false;

  explicit World(bool tweens) {
    module.set_handler(&imports);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory) || !models_kit::install_primitive_types(memory)) return;
    if (!call(kHeapInit, {}) || !call(kInit, {64})) return;
    // A tree of 20 nodes: node 1 on the root (set below), node k under node k / 2.
    kit::ModelFile m;
    m.models = {triangle()};
    m.nodes.push_back({0, kit::kNone});
    for (u16 k = 2; k <= kModelNodes; ++k) m.nodes.push_back({k % 3 ? kit::kNone : u16{0}, static_cast<u16>(k / 2 - 1)});
    const kit::Bytes script = kit::build_script_file({{kit::Bytes(4, 0)}, {kit::Bytes{0, 0}}, {}}).bytes;
    const auto s = place(script), f = place(kit::build_model_file(m).bytes);
    if (!s || !f || !call(kCreate, {0, *s, *f, 576, 256, 252, 0}) || !call(kHeapFree, {*f})) return;
    actor = memory.read_u32(kActors).value_or(0);
    const u32 nodes = memory.read_u32(actor + kNodes).value_or(0);
    if (memory.read_u16(nodes + 10).value_or(0) != kModelNodes + 1) return;
    ready = memory.write_u32(nodes + kNodeBytes, nodes).has_value() && memory.write(kScript, loop_of(tweens)).has_value();
  }
  std::optional<u32> place(const kit::Bytes& bytes) {
    const auto block = call(kHeapAlloc, {static_cast<u32>(bytes.size()), 0});
    if (!block || !module.memory().write(*block, bytes)) return std::nullopt;
    return block;
  }
  std::optional<u32> call(u32 entry_number, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    (void)memory.write_u32(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry_number);
    if (!result) return std::nullopt;
    return *result;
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
  state.counters["frame_share"] = spent.count() / static_cast<double>(state.iterations()) / kConsoleFrame;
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
