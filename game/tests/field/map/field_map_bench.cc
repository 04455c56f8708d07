// Loading the largest kit map from its read-ahead bundle inside the translated module, with the
// real GPU device taking the uploads, beside an empty call into the module. The disc's read of
// the bundle is not in it (the mode kernel reads ahead before the loader runs), nor are the
// routines of subsystems not built yet (the module's doubles). The console's field frame is
// 33.4 ms; the aim is one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "field/global_addresses.h"
#include "field_map_entries.h"
#include "field_map_host.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/field/overlay.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/hosted_gpu.h"
#include "qel_testkit/scripted_imports.h"
#include "system/global_addresses.h"
#include "tests/field/shared/host/field_suite_setup.h"

namespace {

using namespace field_map_test;
namespace K = qel_testkit::field;

constexpr double kFieldFrame = 33.4e-3;
constexpr std::uint32_t kReadAheadBlock = game_globals::mode_read_ahead_block;
constexpr std::uint32_t kGameCurrentData = game_globals::game_current_data;
constexpr std::uint32_t kGameData = game_globals::game_data;
constexpr std::uint32_t kDescriptorCount = game_globals::field_view + 652;

// 32 sprite slots with their images, 8 image runs of four 64 x 64 16-bit TIMs (256 KiB of
// pixels), 64 model descriptors over 16 groups, a 4-layer walk mesh of 2,048 triangles and a
// 512-byte encounter set; no actors, whose sprites would be doubles.
K::MapContents largest_map() {
  K::MapContents m;
  for (std::uint16_t k = 0; k < 32; ++k) {
    m.slots[k] = {static_cast<std::uint16_t>(512 + 16 * (k % 8)),
                  static_cast<std::uint16_t>(256 + 64 * (k / 8)), 0, 0};
    m.sprite_image_entries.push_back(K::Bytes(1024, static_cast<std::uint8_t>(k)));
  }
  for (std::uint16_t r = 0; r < 8; ++r) {
    std::vector<K::TimImage> run;
    for (std::uint16_t i = 0; i < 4; ++i) {
      K::TimImage t;
      t.x = static_cast<std::uint16_t>(64 * i);
      t.y = static_cast<std::uint16_t>(32 * (r % 8));
      t.width = 64;
      t.height = 64;
      t.pixels.resize(64 * 64);
      for (std::size_t p = 0; p < t.pixels.size(); ++p)
        t.pixels[p] = static_cast<std::uint16_t>(p * 7 + r);
      run.push_back(std::move(t));
    }
    m.image_runs.push_back(std::move(run));
  }
  for (std::uint16_t g = 0; g < 16; ++g) {
    K::Bytes group(16 + 56, 0);
    const std::uint32_t packets = 1024;
    std::memcpy(&group[16 + 52], &packets, 4);
    m.geometry_groups.push_back(group);
  }
  for (std::uint16_t d = 0; d < 64; ++d) {
    m.descriptors.push_back(
        {static_cast<std::uint16_t>(d % 4 == 0 ? 0x2000 : 0x0004),
         {0, static_cast<std::uint16_t>(64 * d), 0},
         {static_cast<std::uint16_t>(d * 10), 0, static_cast<std::uint16_t>(d * 5)},
         static_cast<std::uint16_t>(d % 16)});
  }
  K::WalkMesh mesh(4);
  for (std::uint32_t l = 0; l < 4; ++l)
    mesh.grid(l, -512, -512, 32, 32, 8, static_cast<std::int16_t>(-50 * l));
  m.walk_mesh = mesh;
  m.encounter_set = K::Bytes(512, 3);
  m.message_table = K::Bytes(8192, 0x20);
  m.sprite_sets = {K::Bytes(4096, 0)};
  K::EventPackageBuilder events(0);
  m.event_package = events.build().value_or(K::Bytes{});
  return m;
}

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::HostedGpu hosted;
  K::Bytes bundle;
  bool ready = false;

  World() {
    module.set_handler(&imports);
    host_gpu(imports, hosted);
    auto ram = module.memory();
    if (!qel_testkit::fresh_call(module, kInitDigests)) return;
    if (!qel_testkit::geometry_tables::install(ram)) return;
    const auto overlay = K::FieldOverlay::load();
    if (!overlay || !overlay->install(ram)) return;
    (void)ram.write_u16(game_globals::gpu_max_width, 1024);
    (void)ram.write_u16(game_globals::gpu_max_height, 512);
    auto built = K::map_bundle(largest_map());
    if (!built) return;
    bundle = std::move(*built);
    ready = true;
  }

  // A fresh heap with the bundle read ahead into it, as the mode kernel leaves it.
  bool read_ahead() {
    auto ram = module.memory();
    if (!qel_testkit::fresh_call(module, kHeapInit)) return false;
    field_suite::set_field_globals(ram.base(), 0x80044000);
    (void)ram.write_u32(kGameCurrentData, kGameData);
    (void)ram.write_u32(kArguments, static_cast<std::uint32_t>(bundle.size()));
    (void)ram.write_u32(kArguments + 4, 1);
    const auto block = qel_testkit::fresh_call(module, kAlloc);
    if (!block) return false;
    std::memcpy(ram.base() + *block, bundle.data(), bundle.size());
    (void)ram.write_u32(kReadAheadBlock, *block);
    (void)ram.write_u32(kCalls, 0);
    return true;
  }
};

void run(benchmark::State& state, bool load) {
  World world;
  if (!world.ready) {
    state.SkipWithError("the kit map did not build");
    return;
  }
  std::chrono::duration<double> took{};
  for (auto _ : state) {
    state.PauseTiming();
    if (!world.read_ahead()) {
      state.SkipWithError("the bundle was not read ahead");
      return;
    }
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(qel_testkit::bench_call(world.module, load ? kLoad : kSync));
    took += std::chrono::steady_clock::now() - start;
  }
  if (load && world.module.memory().read_u32(kDescriptorCount).value_or(0) != 64) {
    state.SkipWithError("the map did not load");
    return;
  }
  // The call's time as a share of one console field frame.
  state.counters["share_of_frame"] = took.count() / double(state.iterations()) / kFieldFrame;
  state.counters["bundle_bytes"] = double(world.bundle.size());
}

void BM_EmptyCall(benchmark::State& s) { run(s, false); }
void BM_LoadLargestKitMap(benchmark::State& s) { run(s, true); }

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_LoadLargestKitMap)->Unit(benchmark::kMillisecond);

}  // namespace
