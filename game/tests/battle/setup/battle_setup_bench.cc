// Set-up phases 1, 2 and 3 inside the translated module on the sample battle's data, and one
// burst frame of the loading transition (its 560 pieces waved, lit, projected and linked, the
// buffers swapped), each against the 33.4 ms transition frame it runs in, with an aim of 1/20
// of it (1.67 ms); beside them an empty call into the module. Phase 0 reads the disc and is left
// to the suite. The blocks a run allocates are freed between runs, outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>

#include "battle/global_addresses.h"
#include "battle_setup_ids.h"
#include "dialogue/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/battle/transitions.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "qel_testkit/text_tables.h"

namespace {

using namespace battle_setup_test;
using u32 = std::uint32_t;
using Bytes = std::vector<std::uint8_t>;
namespace kit = qel_testkit::battle;

constexpr double kTransitionFrame = 33.4e-3;
constexpr double kAim = kTransitionFrame / 20;
constexpr u32 kNothing = 0xFFFF;
constexpr u32 kMostResumes = 1000;
constexpr u32 kSystemResources = game_globals::text_system_resources;
constexpr u32 kGraphicsPointer = game_globals::battle_graphics,
              kUiPointer = game_globals::battle_ui,
              kTurnStatePointer = game_globals::battle_turn_state;

struct Battle {
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  std::string error;

  Battle() { module.set_handler(&imports); }
  std::optional<u32> call(u32 entry, u32 a = 0, u32 b = 0) {
    const auto r = qel_testkit::call_test_resumed(module, entry, a, b, 0, kMostResumes, [] {});
    if (!r) {
      error = r.error().message();
      return std::nullopt;
    }
    return *r;
  }
  // A heap block holding the bytes (cleared to the size when none are given).
  std::optional<u32> block(const Bytes& bytes) {
    const auto b = call(battle_loads_test::kHeapAlloc, static_cast<u32>(bytes.size()), 0);
    if (!b || *b == 0 || !module.memory().write(*b, bytes)) return std::nullopt;
    return *b;
  }
  bool point(u32 pointer, const Bytes& bytes, u32 offset = 0) {
    const auto b = block(bytes);
    return b && module.memory().write_u32(pointer, *b + offset).has_value();
  }
  // What phases 1 to 3 find: the state, the enemy and scene files, the HUD's blocks, the glyph
  // sheet, the digits' system text and phase 0's roster.
  bool set_up() {
    if (!call(kBenchStart)) return false;
    auto battle = kit::read_battle_description(R"({"party": [{"character": 1}, {"character": 2,
        "in_gear": true}, {"character": 4}], "characters": [{"number": 2, "gear": 5}],
        "enemies": [{"script": "00", "data": "00"}], "formation": [{"enemy": 0}, {"enemy": 0}]})");
    if (!battle) return false;
    const auto files = battle->files();
    const auto entries = battle->archive.entries();
    auto state_memory = module.memory();
    if (!files || !entries || !battle->put_state(state_memory)) return false;
    std::vector<Bytes> digits;
    for (u32 d = 0; d < 10; ++d) digits.push_back(Bytes{static_cast<std::uint8_t>('0' + d), 0});
    const Bytes text =
        qel_testkit::text::system_text({{18, qel_testkit::text::resource_table(0, digits)}});
    auto memory = module.memory();
    const Bytes ids = {1, 2, 4};
    return point(kit::kEnemyDataFile, files->battles.begin()->second.data) &&
           point(kit::kSceneFilePointer, files->stage_files.back(), kit::kSceneInStageFile) &&
           point(kGraphicsPointer, Bytes(41652, 0)) && point(kUiPointer, Bytes(268, 0)) &&
           point(kTurnStatePointer, Bytes(760, 0)) && point(kit::kGlyphTable, (*entries)[0]) &&
           point(kSystemResources, text) && memory.write(kit::kPartyCharacterIds, ids).has_value();
  }
  // The blocks phases 2 and 3 took.
  bool free_taken(u32 phase) {
    auto memory = module.memory();
    if (phase == 2)
      return call(kFreeBlock, memory.read_u32(kit::kDirectionArrows).value_or(0)).has_value();
    if (phase != 3) return true;
    for (u32 d = 0; d < 10; ++d) {
      if (!call(kFreeBlock, memory.read_u32(kit::kDigitTextImages + 4 * d).value_or(0)))
        return false;
    }
    return true;
  }
};

void run(benchmark::State& state, u32 phase) {
  Battle battle;
  if (!battle.set_up()) {
    state.SkipWithError(("the module did not set up: " + battle.error).c_str());
    return;
  }
  std::chrono::duration<double> took{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = phase == kNothing ? battle.call(kNothing) : battle.call(kRunPhase, phase);
    took += std::chrono::steady_clock::now() - start;
    if (!result) {
      state.SkipWithError(("the phase did not run to its end: " + battle.error).c_str());
      return;
    }
    state.PauseTiming();
    if (!battle.free_taken(phase)) {
      state.SkipWithError("the phase's blocks were not freed");
      return;
    }
    state.ResumeTiming();
  }
  const double each = took.count() / double(state.iterations());
  state.counters["us_per_call"] = each * 1e6;
  state.counters["share_of_transition_frame"] = each / kTransitionFrame;
  if (phase != kNothing) state.counters["share_of_aim"] = each / kAim;
}

// One burst frame after another on one sheet (pattern 0): each frame does the same work.
void BM_BurstFrame(benchmark::State& state) {
  Battle battle;
  auto memory = battle.module.memory();
  if (!battle.call(kBenchStart) ||
      !kit::put_transition_triangles(memory, kit::standard_transition_triangles())) {
    state.SkipWithError(("the module did not set up: " + battle.error).c_str());
    return;
  }
  const auto block = battle.call(kStartPieces, 0);
  if (!block) {
    state.SkipWithError(("no burst block: " + battle.error).c_str());
    return;
  }
  std::chrono::duration<double> took{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = battle.call(kPiecesFrame, 0, *block);
    took += std::chrono::steady_clock::now() - start;
    if (!result) {
      state.SkipWithError(("the frame did not run to its end: " + battle.error).c_str());
      return;
    }
  }
  const double each = took.count() / double(state.iterations());
  state.counters["us_per_call"] = each * 1e6;
  state.counters["share_of_transition_frame"] = each / kTransitionFrame;
  state.counters["share_of_aim"] = each / kAim;
}

void BM_EmptyCall(benchmark::State& state) { run(state, kNothing); }
void BM_PhaseOne(benchmark::State& state) { run(state, 1); }
void BM_PhaseTwo(benchmark::State& state) { run(state, 2); }
void BM_PhaseThree(benchmark::State& state) { run(state, 3); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_PhaseOne);
BENCHMARK(BM_PhaseTwo);
BENCHMARK(BM_PhaseThree);
BENCHMARK(BM_BurstFrame);
BENCHMARK_MAIN();
