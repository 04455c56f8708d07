// Unpacking a mode overlay: the game's unpacker inside the translated test module, beside a
// plain native loop over the same stream, in bytes of output per second. A 400 KiB overlay
// should unpack within one console frame (about 24 MB/s; the aim is 50). And a dispatch into a
// mode with that overlay against one whose size word is past its room.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "mode/global_addresses.h"
#include "mode_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/gpu_recorder.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/scripted_imports.h"
#include "runtime/global_addresses.h"
#include "system/global_addresses.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSource = 0x80100000;
constexpr std::uint32_t kOverlayArea = game_globals::mode_overlay_area;
constexpr std::size_t kOverlaySize = 400 * 1024;
constexpr std::uint32_t kVblankCount = game_globals::runtime_vblank_count;

// Code-like words: a small vocabulary of instructions with varying low halves.
Bytes overlay() {
  std::mt19937 random(27);
  std::vector<std::uint32_t> vocabulary(96);
  for (auto& w : vocabulary) w = random();
  Bytes out;
  while (out.size() < kOverlaySize) {
    std::uint32_t w = vocabulary[random() % vocabulary.size()];
    if (random() % 2) w = (w & 0xFFFF0000) | (random() & 0xFFFF);
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return out;
}

const Bytes& packed() {
  static const Bytes stream = qel_testkit::lzss::pack(overlay());
  return stream;
}

// The format's own loop over host memory, as the baseline.
void unpack_native(const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t size;
  std::memcpy(&size, in, 4);
  in += 4;
  std::uint8_t* const end = out + size;
  while (out != end) {
    const unsigned flags = *in++;
    for (unsigned bit = 0; bit < 8; bit++) {
      if ((flags >> bit & 1) == 0) {
        *out++ = *in++;
        continue;
      }
      const unsigned distance = in[0] | (in[1] & 0x0F) << 8;
      for (unsigned n = (in[1] >> 4) + 3u; n != 0; n--, out++) *out = *(out - distance);
      in += 2;
    }
  }
}

void BM_UnpackOverlayTranslated(benchmark::State& state) {
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  module.set_handler(&imports);
  if (!module.memory().write(kSource, packed())) state.SkipWithError("stream does not fit");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        qel_testkit::call_test(module, mode_test::kUnpackLzss, kSource, kOverlayArea));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOverlaySize));
}
BENCHMARK(BM_UnpackOverlayTranslated)->Unit(benchmark::kMillisecond);

void BM_UnpackOverlayNative(benchmark::State& state) {
  Bytes out(kOverlaySize + 32);
  for (auto _ : state) {
    unpack_native(packed().data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOverlaySize));
}
BENCHMARK(BM_UnpackOverlayNative)->Unit(benchmark::kMillisecond);

// A mode dispatched into with the same overlay (argument 0), and with its size word past the end
// of RAM (1), which ends on the fatal screen before anything is unpacked; each run stops at its
// first wait past the unpack or at the screen's first frame.
void BM_DispatchIntoAnOverlay(benchmark::State& state) {
  using namespace mode_test;
  constexpr std::uint32_t kMode = 3;
  constexpr std::uint32_t kFile = 12;
  constexpr std::uint32_t kAreaEnd = kOverlayArea + 0x70000;  // room for the 400 KiB overlay
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  qel_testkit::GpuRecorder gpu;
  gpu.install(imports);
  int waits = 0;
  // Each wait passes a vertical blank, until the run is cut off.
  imports.on("yield", [&](const auto&, auto& memory) {
    if (++waits > 4) return qel_core::module::ImportResult::suspend();
    (void)memory.write_u32(kVblankCount, memory.read_u32(kVblankCount).value() + 1);
    return qel_core::module::ImportResult::done();
  });
  module.set_handler(&imports);
  auto memory = module.memory();
  Bytes stream = packed();
  if (state.range(0) == 1) {
    for (int i = 0; i < 4; i++) stream[i] = static_cast<std::uint8_t>(1'639'697 >> (8 * i));
  }
  const auto put = [&](std::uint32_t address, std::uint32_t value) {
    if (!memory.write_u32(address, value)) std::abort();
  };
  if (!memory.write(kSource, stream)) std::abort();
  put(kDiscTable + 8 * kFile, kSource);
  put(kDiscTable + 8 * kFile + 4, static_cast<std::uint32_t>(stream.size()));
  put(game_globals::mode_overlay_files + 4 * kMode, kFile);
  for (std::uint32_t k = 0; k < 4; k++) {
    const std::uint32_t entry[] = {kRecordingEntries | 0x1234, kAreaEnd - 0x100, kAreaEnd, 1};
    put(game_globals::mode_table + 16 * kMode + 4 * k, entry[k]);
  }
  put(0x80010000, 1);  // the screen shows its text, not the disc's red
  put(game_globals::console_char_output, kRecordingChar);
  const std::uint32_t stack = module.stack_pointer();
  for (auto _ : state) {
    waits = 0;
    imports.clear();
    put(kOutputCount, 0);
    put(game_globals::mode_overlay_block_mode, 0xFFFFFFFF);  // no overlay block loaded ahead
    put(game_globals::mode_next_mode, kMode);
    memory.base()[0x10000FC0] = 1;  // at the bottom of a fresh stack
    benchmark::DoNotOptimize(qel_testkit::bench_call(module, kHeapInit, 0));
    benchmark::DoNotOptimize(qel_testkit::bench_call(module, kDispatch, 0));
    if (module.async_state() == qel_core::module::AsyncState::Unwinding) module.stop_unwind();
    module.set_stack_pointer(stack);
  }
}
BENCHMARK(BM_DispatchIntoAnOverlay)
    ->ArgName("oversized")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
