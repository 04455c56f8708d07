// The battle objects' lives inside the translated module, beside an empty call into it: a frame
// of 32 objects each running 30 continuing commands and a motion step before a waiting one
// (aim: 333 us, 2% of the console's 16.7 ms frame), the same frame with 30 of the commands from
// 42 to 117, and an object of 20 parts with two children
// built from files and freed (a load-time cost).
#include <benchmark/benchmark.h>

#include <optional>

#include "battle/global_addresses.h"
#include "battle_object_life_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/object_files.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/scripted_imports.h"
#include "system/global_addresses.h"
#include "tests/battle/shared/host/battle_object_models.h"

namespace {

using namespace battle_object_life_test;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using Bytes = std::vector<std::uint8_t>;
namespace gear_kit = qel_testkit::gear_model;
namespace models_kit = qel_testkit::models;
using qel_testkit::battle::EffectScript;

constexpr u32 kPool = game_globals::battle_effect_pool,
              kSceneDataPointer = game_globals::mode_battle_scene_data, kSceneData = 0x80020000;
constexpr u32 kFileList = game_globals::battle_object_file_list, kScript = 0x80022400;
constexpr u32 kAnyRunning = 0x100;

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    hosted.attach(imports);
    auto memory = module.memory();
    ready = qel_testkit::geometry_tables::install(memory).has_value() &&
            models_kit::install_primitive_types(memory).has_value() &&
            call(kHeapInit, {}).has_value() && call(kCreatePool, {kPool, 64}).has_value();
    (void)memory.write_u16(game_globals::gpu_max_width, 1024);
    (void)memory.write_u16(game_globals::gpu_max_height, 512);
    (void)memory.write_u16(kSceneData + 836, 4096);
    (void)memory.write_u32(kSceneDataPointer, kSceneData);
  }
  std::optional<u32> call(u32 entry, std::initializer_list<u32> args) {
    auto memory = module.memory();
    u32 i = 0;
    for (const u32 a : args) (void)memory.write_u32(kArgs + 4 * i++, a);
    return qel_testkit::bench_call(module, entry);
  }
  std::optional<u32> place(const Bytes& b) {
    const auto block = call(kHeapAlloc, {static_cast<u32>(b.size())});
    if (!block || !module.memory().write(*block, b)) return std::nullopt;
    return block;
  }
};

Bytes model(u32 parts) {
  gear_kit::ModelFile f;
  f.models = {battle_object_models::triangle(40)};
  for (u32 k = 0; k < parts; k++)
    f.nodes.push_back({0, static_cast<u16>(k % 4 == 0 ? gear_kit::kNone : k - 1)});
  return gear_kit::build_model_file(f).bytes;
}

Bytes scripts() {
  gear_kit::ScriptFile f;
  f.animations = {Bytes(4, 0)};
  f.entries = {EffectScript().op(32).bytes()};
  return gear_kit::build_script_file(f).bytes;
}

void bench_empty_call(benchmark::State& state) {
  World world;
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kHeapQuiet, {0}));
}

// 32 objects sharing one model, each with its own script file; false when they could not be made.
bool make_objects(World& world) {
  if (!world.ready) return false;
  const auto m = world.place(model(4));
  if (!m) return false;
  for (u32 slot = 0; slot < 32; slot++) {
    const auto s = world.place(scripts());
    if (!s || !world.call(kCreateObject, {slot, slot == 0 ? 0u : 3u, *s, *m, 0, 0, 0}))
      return false;
  }
  return true;
}

void bench_frame_of_scripts(benchmark::State& state) {
  World world;
  if (!make_objects(world)) return state.SkipWithError("the objects could not be made");
  EffectScript s;
  for (int k = 0; k < 6; k++) s.op(12).op(30, 1).op(36, 1).op(31).op(33, 5);
  s.op(32);
  if (!world.module.memory().write(kScript, s.bytes())) return state.SkipWithError("no room");
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kBenchFrame, {kScript, kAnyRunning}));
}

// The same frame with 30 commands from 42 to 117: target points, turns at once, approach
// speeds, placements on the radius sphere, radii, jumps not taken and single values.
void bench_frame_of_later_commands(benchmark::State& state) {
  World world;
  if (!make_objects(world)) return state.SkipWithError("the objects could not be made");
  EffectScript s;
  for (int k = 0; k < 3; k++) {
    s.op(80, 0, {100, 20, 300}).op(67, 1).op(79, 8).op(74, 251).op(84, 0, {50});
    s.op(86, 0, {5}).op(92, 0, {4}).op(117, 0, {4}).op(69, 0, {1, 2, 3}).op(111, 1);
  }
  s.op(32);
  if (!world.module.memory().write(kScript, s.bytes())) return state.SkipWithError("no room");
  for (auto _ : state) benchmark::DoNotOptimize(world.call(kBenchFrame, {kScript, kAnyRunning}));
}

void bench_build_from_files(benchmark::State& state) {
  World world;
  if (!world.ready) return state.SkipWithError("the world did not set up");
  const Bytes parent = model(20), script = scripts();
  const Bytes child = qel_testkit::battle::child_file({{}, {}}, scripts(), model(3));
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = world.call(kHeapAlloc, {24});
    const auto m = world.place(parent), s = world.place(script), c = world.place(child);
    if (!list || !m || !s || !c) return state.SkipWithError("no room");
    (void)world.module.memory().write_u32(*list + 4, *m);
    (void)world.module.memory().write_u32(*list + 12, *s);
    (void)world.module.memory().write_u32(*list + 20, *c);
    (void)world.module.memory().write_u32(kFileList, *list);
    state.ResumeTiming();
    world.call(kCreateFromFiles, {0, 0, 0, 0});
    state.PauseTiming();
    world.call(kFreeObject, {0});
    state.ResumeTiming();
  }
}

BENCHMARK(bench_empty_call);
BENCHMARK(bench_frame_of_scripts)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_frame_of_later_commands)->Unit(benchmark::kMicrosecond);
BENCHMARK(bench_build_from_files)->Unit(benchmark::kMicrosecond);

}  // namespace
