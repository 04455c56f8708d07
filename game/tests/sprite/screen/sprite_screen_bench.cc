// One field frame of sprites inside the translated module: 48 sprites of 8 parts (the field's
// 384 part primitives), each built from a pixel-cell frame, drawn with its shadow and its
// uploads run; beside an empty call into the module. The runtime's own services answer the
// imports, as in the shipped program: the real GPU device behind the uploads and the
// presentation store keeping the sprites' records. The console's frame is 16.7 ms; the aim is
// 3% of it (0.5 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "qel_core/devices/gpu.h"
#include "qel_core/runtime/services.h"
#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/test_entry.h"
#include "sprite_screen_entries.h"
#include "system/global_addresses.h"
#include "tests/shared/host/services_call.h"

namespace {

using namespace sprite_screen_test;
using u32 = std::uint32_t;
using u8 = std::uint8_t;

constexpr u32 kSprites = 48, kParts = 8;
constexpr u32 kResource = 0x80020000, kTable = 0x80030000, kList = 0x80036000;
constexpr u32 kMatrix = 0x80043000, kOt = 0x80044000;
constexpr u32 kQueueBytes = 40960;  // parts and shadows, 768 primitives, and the uploads
constexpr double kFrameAim = 16.7e-3 * 0.03;

void put16(std::vector<u8>& t, std::size_t at, u32 v) {
  t[at] = static_cast<u8>(v);
  t[at + 1] = static_cast<u8>(v >> 8);
}

// Two pixel-cell frames of eight parts in two rows of four, one 16 x 16 4-bit cell each; the
// frame's first part moves group 5.
std::vector<u8> frame_table() {
  std::vector<u8> t(6, 0);
  put16(t, 0, 2 | kParts << 9);
  std::vector<std::size_t> refs;
  for (u32 f = 1; f <= 2; ++f) {
    while (t.size() % 4 != 0) t.push_back(0);
    put16(t, 2 * f, static_cast<u32>(t.size()));
    t.insert(t.end(), {kParts, 16, 0, 48, 16, 32});
    refs.push_back(t.size());
    for (u32 k = 0; k < kParts; ++k) t.insert(t.end(), {0, 0, 0, 0});
    t.insert(t.end(), {0xE5, 2, 1});
    for (u32 k = 0; k < kParts; ++k) {
      t.insert(t.end(), {static_cast<u8>(k & 3), static_cast<u8>(16 * (k % 4) - 32),
                         static_cast<u8>(16 * (k / 4) - 32)});
    }
  }
  while (t.size() % 4 != 0) t.push_back(0);
  const std::size_t cell = t.size();
  t.insert(t.end(), {16, 16, 0, 0});
  for (u32 i = 0; i < 128; ++i) t.push_back(static_cast<u8>(0x11 * (1 + i % 7)));
  for (const std::size_t r : refs) {
    for (u32 k = 0; k < kParts; ++k) {
      put16(t, r + 4 * k, static_cast<u32>(cell / 4));
      put16(t, r + 4 * k + 2, 4 * (k % 4) | (16 * (k / 4)) << 5);
    }
  }
  return t;
}

struct World {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_core::runtime::Services services;
  bool ready = false;

  bool call(u32 entry, std::initializer_list<u32> args = {}, u32* result = nullptr) {
    return services_call::call(module, services, kArguments, entry, args, result);
  }

  World() {
    services.devices.gpu = std::make_unique<qel_core::devices::gpu::Gpu>();
    services.presentation.enabled = true;
    module.set_handler(&services);
    auto memory = module.memory();
    if (!qel_testkit::geometry_tables::install(memory)) return;
    if (!qel_testkit::sprite::install_command_lengths(memory)) return;
    (void)memory.write_u16(game_globals::gpu_max_width, 1024);
    (void)memory.write_u16(game_globals::gpu_max_height, 512);
    (void)memory.write_u32(game_globals::gpu_ot_end, 0x00FFFFFF);
    if (!call(kInitDigests) || !call(kHeapInit)) return;
    qel_testkit::sprite::AnimationResource r;
    r.animations.push_back({0, {{1}}, {0x80}});
    r.frames.push_back({0, {}});
    r.part_count = kParts;
    if (!r.place(memory, kResource)) return;
    if (!memory.write(kTable, frame_table())) return;
    // Rows (1, 0, 0), (0, 1, 1), (0, 0, 1): the view looks down on the ground a little.
    const u32 matrix[8] = {4096, 0, 4096 | 4096u << 16, 0, 4096, 0, 0, 400};
    for (u32 w = 0; w < 8; ++w) (void)memory.write_u32(kMatrix + 4 * w, matrix[w]);
    if (!call(kGpuStart, {160, 120, 256}) || !call(kSetViewMatrix, {kMatrix}) ||
        !call(kSetOt, {kOt}) || !call(kClearOt, {kOt, 4096}) ||
        !call(kAllocQueues, {kQueueBytes})) {
      return;
    }
    for (u32 i = 0; i < kSprites; ++i) {
      u32 sprite = 0;
      if (!call(kCreate, {kResource, 0, 480, 512, 0}, &sprite)) return;
      const u32 image = memory.read_u32(sprite + 36).value_or(0);
      (void)memory.write_u32(image, kTable);
      (void)memory.write_u32(sprite + 0, (i % 8) * 40 << 16);
      (void)memory.write_u32(sprite + 8, (i / 8) * 40 << 16);
      (void)memory.write_u32(sprite + 60, memory.read_u32(sprite + 60).value_or(0) | 4);
      (void)memory.write_u32(kList + 4 * i, sprite);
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
  u32 n = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    world.services.presentation.end_frame();  // as at each vertical blank
    if (!frame) {
      benchmark::DoNotOptimize(world.call(kNothing));
      continue;
    }
    if (!world.call(kFrame, {kList, kSprites, kOt, n++}) || !world.call(kClearOt, {kOt, 4096})) {
      state.SkipWithError("the frame did not run to its end");
      return;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The call's time as a share of the aim (1 = the whole 3% of a frame).
  state.counters["share_of_aim"] = took.count() / double(state.iterations()) / kFrameAim;
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_SpriteFrame(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_SpriteFrame);
BENCHMARK_MAIN();
