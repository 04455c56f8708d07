// Costs at the module boundary: a yield's suspend and resume at several call depths, one import
// call, and import round trips through the runtime's services to the devices and back.
#include <benchmark/benchmark.h>

#include "qel_core/devices/card.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/runtime/runtime.h"
#include "qel_game/native.h"
#include "qel_testkit/fibers.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using qel_core::module::ImportCall;
using qel_core::module::ImportHandler;
using qel_core::module::ImportResult;

constexpr std::uint32_t kImportLoop = 104;
constexpr std::uint32_t kYieldAtDepth = 105;
constexpr std::uint32_t kImportRoundTrips = 111;
constexpr std::uint32_t kRoundTrips = 0x8000001C;

// The cheapest possible handler, so the figures are the boundary's own.
class Answering final : public ImportHandler {
 public:
  ImportResult import(const ImportCall& call, qel_core::memory::GameMemory&) override {
    return call.name == "yield" ? ImportResult::suspend() : ImportResult::done(1);
  }
};

void BM_YieldRoundTrip(benchmark::State& state) {
  auto module = qel_game::native::NativeModule::create();
  Answering handler;
  module.set_handler(&handler);
  qel_testkit::Fibers fibers(module);
  const auto depth = static_cast<std::uint32_t>(state.range(0));
  fibers.step(0, kYieldAtDepth, depth);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fibers.step(0));
  }
}
BENCHMARK(BM_YieldRoundTrip)->Arg(1)->Arg(16)->Arg(64);

void BM_ImportCall(benchmark::State& state) {
  auto module = qel_game::native::NativeModule::create();
  Answering handler;
  module.set_handler(&handler);
  constexpr std::uint32_t kCalls = 100000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(module.run(kImportLoop, kCalls));
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ImportCall);

// One import from the game program through the runtime's services to the device (or the host's
// own answer) and back, as the game makes it: gpu_status, cd_poll_now, mdec_status, rcnt_read
// and poll_now, by the benchmark's argument.
void BM_ImportRoundTrip(benchmark::State& state) {
  namespace devices = qel_core::devices;
  using qel_game::native::NativeModule;
  qel_core::runtime::Devices all;
  all.gpu = std::make_unique<devices::gpu::Gpu>();
  all.cd = std::make_unique<devices::cd::Cd>();
  all.mdec = std::make_unique<devices::mdec::Mdec>();
  all.spu = std::make_unique<devices::spu::Spu>();
  all.card = std::make_unique<devices::card::Card>();
  qel_core::runtime::Runtime<NativeModule> runtime(NativeModule::create(), std::move(all));
  constexpr std::uint32_t kCalls = 10000;
  if (!runtime.memory().write_u32(kRoundTrips, kCalls)) state.SkipWithError("no memory");
  const auto which = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    if (!runtime.module().run(kImportRoundTrips, which)) {
      state.SkipWithError(runtime.services().pending_error.value_or("the module trapped").c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ImportRoundTrip)->DenseRange(0, 4);

}  // namespace
