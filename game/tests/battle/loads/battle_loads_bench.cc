// The install of a command file of 16 parts inside the translated module: a sound-effect bank
// and twelve sprite effect resources after the three parts of the slot's sprite, each resolved or
// added and polled; against the console's 16.7 ms battle frame, with an aim of 1/100 of it
// (167 us). The bank is taken off the driver's list again between runs, outside the timing.
// Beside it an empty call into the module.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "battle_loads_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/loads.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/test_entry.h"

namespace {

using namespace battle_loads_test;
using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;
namespace kit = qel_testkit::battle;
namespace sound = qel_testkit::sound;

constexpr double kConsoleFrame = 16.7e-3;
constexpr double kAim = kConsoleFrame / 100;
constexpr u32 kNothing = 0xFFFF;  // no entry: returns at once
constexpr u32 kSpriteParts = 12;
constexpr u32 kMostResumes = 1000;

kit::CommandFile file_of_16_parts() {
  std::vector<Bytes> parts = {Bytes(12, 0xC0), Bytes(12, 0xC1), Bytes(12, 0xC2)};
  parts.push_back(sound::write_effect_bank({.id = 0x2B, .effects = {sound::Effect{}}}).bytes);
  for (u32 k = 0; k < kSpriteParts; ++k) parts.push_back(kit::sprite_resource(0));
  return kit::command_file(parts);
}

struct Battle {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  kit::CommandFile file = file_of_16_parts();
  u32 block = 0;

  Battle() { module.set_handler(&imports); }
  std::optional<u32> call(u32 entry, u32 a = 0) {
    // A poll that yields suspends the call: it goes on at once, as the host's next run would.
    const auto r = qel_testkit::call_test_resumed(module, entry, a, 0, 0, kMostResumes, [] {});
    if (!r) {
      error = r.error().message();
      return std::nullopt;
    }
    return *r;
  }
  std::string error;
  bool set_up() {
    if (!call(kBenchStart)) return false;
    const auto taken = call(kHeapAlloc, static_cast<u32>(file.bytes.size()));
    if (!taken || *taken == 0) return false;
    block = *taken;
    auto memory = module.memory();
    return memory.write(block, file.bytes).has_value();
  }
};

void run(benchmark::State& state, bool install) {
  Battle battle;
  if (!battle.set_up()) {
    state.SkipWithError("the module did not set up");
    return;
  }
  const u32 bank = battle.block + battle.file.offsets[3];
  std::chrono::duration<double> took{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = battle.call(install ? kInstallParts : kNothing, battle.block);
    took += std::chrono::steady_clock::now() - start;
    if (!result || (install && *result != bank)) {
      state.SkipWithError(("the install did not run to its end: " + battle.error + " " +
                           std::to_string(result.value_or(0)))
                              .c_str());
      return;
    }
    state.PauseTiming();
    if (install && !battle.call(kDriverRemoveEffectBank, bank)) {
      state.SkipWithError("the bank did not come off the list");
      return;
    }
    state.ResumeTiming();
  }
  const double each = took.count() / double(state.iterations());
  state.counters["us_per_call"] = each * 1e6;
  state.counters["share_of_console_frame"] = each / kConsoleFrame;
  if (install) state.counters["share_of_aim"] = each / kAim;
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_InstallCommandFileParts(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_InstallCommandFileParts);
BENCHMARK_MAIN();
