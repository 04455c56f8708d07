// Costs at the module boundary: a yield's suspend and resume at several call depths, and one
// import call.
#include <benchmark/benchmark.h>

#include "qel_game/native.h"
#include "qel_testkit/fibers.h"
#include "qel_testkit/scripted_imports.h"

namespace {

using qel_core::module::ImportCall;
using qel_core::module::ImportHandler;
using qel_core::module::ImportResult;

constexpr std::uint32_t kImportLoop = 104;
constexpr std::uint32_t kYieldAtDepth = 105;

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

}  // namespace
