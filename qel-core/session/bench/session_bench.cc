// Save-state and rewind costs of a realistic image: 2 MiB of RAM mostly in use, the GPU's full
// 1 MiB of video memory and the full 512 KiB of sound RAM; and the frames after a load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "qel_core/devices/card.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/rewind.h"
#include "qel_core/session/state.h"
#include "qel_game/native.h"

namespace {

using namespace qel_core;
using qel_game::native::NativeModule;
using Game = runtime::Runtime<NativeModule>;

// The GPU's video memory as bytes, to fill and to change.
std::span<std::uint8_t> video_memory(runtime::GpuPort& gpu) {
  auto pixels = static_cast<devices::gpu::Gpu&>(gpu).core().pixels.pixels_mut();
  return {reinterpret_cast<std::uint8_t*>(pixels.data()), pixels.size_bytes()};
}

void fill(std::span<std::uint8_t> bytes, std::mt19937& random, int zero_percent) {
  for (std::size_t page = 0; page < bytes.size(); page += 4096) {
    const bool zero = static_cast<int>(random() % 100) < zero_percent;
    for (std::size_t i = page; i < std::min(bytes.size(), page + 4096); i += 4) {
      const std::uint32_t v = zero ? 0 : random() & 0x00FF00FF;
      std::memcpy(bytes.data() + i, &v, std::min<std::size_t>(4, bytes.size() - i));
    }
  }
}

Game realistic(std::uint32_t seed) {
  runtime::Devices devices;
  auto gpu = std::make_unique<devices::gpu::Gpu>();
  std::mt19937 random(seed);
  fill(video_memory(*gpu), random, 10);
  devices.gpu = std::move(gpu);
  auto spu = std::make_unique<devices::spu::Spu>();
  std::vector<std::uint8_t> sound(512 * 1024);
  fill(sound, random, 10);
  spu->core().write16(qel_spu::kTransferAddress, 0);
  spu->core().dma_write(sound);
  devices.spu = std::move(spu);
  devices.card = std::make_unique<devices::card::Card>();
  Game game(NativeModule::create(), std::move(devices));
  for (int k = 0; k < 3; k++) {
    if (!game.run_frame()) std::abort();
  }
  memory::GameMemory& m = game.memory();
  fill(*m.bytes(memory::kRamBase, memory::kRamSize), random, 15);
  fill(*m.bytes(memory::kModuleDataBase + 0x100000, 0x100000), random, 50);
  fill(*m.bytes(memory::kScratchpadBase, memory::kScratchpadSize), random, 0);
  return game;
}

snapshot::DeviceKinds kinds() { return snapshot::standard_kinds(); }

// Changes the fraction of the in-use RAM pages.
void touch(Game& game, double fraction, std::mt19937& random) {
  const std::size_t pages = memory::kRamSize / 4096;
  const auto changed = static_cast<std::size_t>(static_cast<double>(pages) * fraction);
  auto ram = *game.memory().bytes(memory::kRamBase, memory::kRamSize);
  for (std::size_t k = 0; k < changed; k++) ram[(random() % pages) * 4096 + 8] += 1;
}

void BM_Snapshot(benchmark::State& state) {
  Game game = realistic(1);
  std::size_t size = 0;
  for (auto _ : state) {
    auto sealed = snapshot::snapshot(game);
    if (!sealed) std::abort();
    size = sealed->size();
    benchmark::DoNotOptimize(sealed->data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

// Each restore puts back a state that differs from the running one everywhere it is in use.
void BM_Restore(benchmark::State& state) {
  Game game = realistic(1);
  const auto a = *snapshot::snapshot(game);
  std::mt19937 random(2);
  fill(*game.memory().bytes(memory::kRamBase, memory::kRamSize), random, 15);
  video_memory(*game.services().devices.gpu)[5] ^= 1;
  const auto b = *snapshot::snapshot(game);
  const snapshot::DeviceKinds k = kinds();
  bool which = false;
  for (auto _ : state) {
    if (!snapshot::restore(game, k, which ? a : b)) std::abort();
    which = !which;
  }
  state.counters["bytes"] = static_cast<double>(a.size());
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond);

// Thirty frames after a load: a state as the game leaves it (argument 0) against one whose root
// counter 0 interrupts at every cycle (1), both written by the state writer; the second stops
// with the frame loop's words within its first frame.
void BM_FramesAfterALoad(benchmark::State& state) {
  const bool storm = state.range(0) == 1;
  Game game = realistic(3);
  if (storm) {
    game.services().clock.set_counter(0, 1, clock::kCounterInterruptMode);
    game.services().clock.start_counter(0);
  }
  const auto sealed = snapshot::snapshot(game);
  if (!sealed) std::abort();
  const auto k = kinds();
  std::uint64_t frames = 0;
  for (auto _ : state) {
    if (!snapshot::restore(game, k, *sealed)) std::abort();
    for (int n = 0; n < 30; n++) {
      if (!game.run_frame()) break;
      frames += 1;
    }
  }
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FramesAfterALoad)->ArgName("storm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RewindCapture(benchmark::State& state) {
  const double fraction = static_cast<double>(state.range(0)) / 100.0;
  Game game = realistic(1);
  rewind::Rewind history;
  if (history.configure(rewind::kMaxBudget, 1, 3600, {})) std::abort();
  std::mt19937 random(3);
  std::uint64_t frame = 0;
  if (!history.capture(game, frame, {})) std::abort();
  const std::uint64_t first = history.bytes();
  std::uint64_t added = 0;
  std::uint64_t captures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    touch(game, fraction, random);
    frame += 1;
    const std::uint64_t before = history.bytes();
    state.ResumeTiming();
    if (!history.capture(game, frame, {})) std::abort();
    state.PauseTiming();
    added += history.bytes() - before;
    captures += 1;
    state.ResumeTiming();
  }
  state.counters["bytes_per_checkpoint"] =
      static_cast<double>(added) / static_cast<double>(captures);
  state.counters["first_checkpoint_bytes"] = static_cast<double>(first);
}
BENCHMARK(BM_RewindCapture)->Arg(1)->Arg(10)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
