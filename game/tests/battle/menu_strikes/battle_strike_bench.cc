// One strike pass of the party attack page inside the translated module, without its frame
// wait: the 1-point press that makes the chain 1, 1 (a learned pattern), its name and hint rows,
// and the attack step with its commit and the resolution of formula 4 through the formula
// table's dispatch row; against the console's 16.7 ms frame, with an aim of 1/200 of it
// (83.5 us). Beside it an empty call into the module.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "battle/global_addresses.h"
#include "battle_strike_bench_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace battle_strike_bench;
using u32 = std::uint32_t;

constexpr double kConsoleFrame = 16.7e-3;
constexpr double kAim = kConsoleFrame / 200;
constexpr u32 kNothing = 0xFFFF;
constexpr u32 kMember = 0, kEnemy = 4, kCharacter = 2;
constexpr u32 kWork = game_globals::battle_area + 36408, kRecordBytes = 368, kHp = 76;
constexpr u32 kPartyCommands = kWork + 4184, kCommandBytes = 40;
constexpr u32 kTurnState = game_globals::battle_turn_state, kUi = game_globals::battle_ui,
              kHudListsPointer = game_globals::battle_hud_primitive_lists;
constexpr u32 kHudLists = 0x80190000, kWorkPointer = game_globals::battle_work_ptr,
              kTurnQueue = game_globals::battle_turn_queue;
constexpr u32 kEvents = game_globals::battle_area + 312, kEventBytes = 72;
constexpr u32 kPartyCharacterIds = game_globals::battle_party_character_ids,
              kSkills = game_globals::game_data + 0x16C0;
constexpr u32 kApproachDone = game_globals::battle_attack_approach_done;
constexpr u32 kChainSteps = 716, kApLeft = 724, kApMax = 725, kChainLength = 726;
constexpr u32 kEventCursor = 730, kStepCommand = 732, kMenuState = 733, kAttackDone = 737;
constexpr u32 kDeathblowPending = 740, kAttackCursor = 744, kCursorLocked = 745;
constexpr u32 kTargetSlot = 64 * kMember + 60;
constexpr std::uint8_t kKey1 = 6;

struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

// Member 0 after a first 1-point strike on enemy 4: the chain 1, 4 of 5 AP left, the learned
// finishing move 2 of the pattern 1, 1; the next step's command (8) is formula 4.
struct Fight {
  Fight() {
    module.set_handler(&quiet);
    auto ram = module.memory();
    if (const auto overlay = qel_testkit::battle::BattleOverlay::load())
      (void)overlay->install(ram);
    m = ram.base();
    console_memory::set_word(m, kWorkPointer, kWork);
    console_memory::set_word(m, kTurnState, kTurnStateBlock);
    console_memory::set_word(m, kUi, kUiBlock);
    console_memory::set_word(m, kHudListsPointer, kHudLists);
    for (u32 s = 0; s < 11; ++s) m[kTurnQueue + s] = 1;
    m[kPartyCharacterIds + kMember] = kCharacter;
    m[kWork + kRecordBytes * kMember + 86] = kCharacter;
    console_memory::set_half(m, kSkills + 32 * kCharacter, 1u << 2);
    const u32 command = kPartyCommands + kCommandBytes * 8;
    m[command + 22] = 4;    // formula: the target's hit points divided by the power
    m[command + 17] = 3;    // power
    m[command + 24] = 1;    // chance source
    m[command + 28] = 100;  // chance
    m[kApproachDone] = 1;
    turn(kMenuState) = 5;
    turn(kApMax) = 5;
    turn(kAttackCursor) = kEnemy;
    turn(kCursorLocked) = 1;
    turn(kTargetSlot) = kEnemy;
    reset();
  }
  std::uint8_t& turn(u32 field) { return m[kTurnStateBlock + field]; }
  void reset() {
    std::memset(m + kTurnStateBlock + kChainSteps, 255, 7);
    turn(kChainSteps) = 2;
    turn(kChainLength) = 1;
    turn(kApLeft) = 4;
    turn(kStepCommand) = 3;
    turn(kEventCursor) = 0;
    turn(kAttackDone) = 0;
    turn(kDeathblowPending) = 0;
    for (u32 e = 0; e < 32; ++e) m[kEvents + kEventBytes * e + 71] = 255;
    console_memory::set_half(m, kWork + kRecordBytes * kEnemy + kHp, 900);
  }
  u32 call(u32 entry) { return qel_testkit::bench_call(module, entry, kMember, kKey1, 0); }
  std::uint16_t hp() const { return console_memory::half(m, kWork + kRecordBytes * kEnemy + kHp); }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  Quiet quiet;
  std::uint8_t* m = nullptr;
};

void run(benchmark::State& state, bool strike) {
  Fight f;
  std::chrono::duration<double> took{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const u32 left = f.call(strike ? kPartyPass : kNothing);
    took += std::chrono::steady_clock::now() - start;
    if (strike && (left != 3 || f.hp() != 900 - 300)) {
      state.SkipWithError("the strike did not run to its end");
      return;
    }
    f.reset();
  }
  const double each = took.count() / double(state.iterations());
  state.counters["us_per_call"] = each * 1e6;
  state.counters["share_of_console_frame"] = each / kConsoleFrame;
  if (strike) state.counters["share_of_aim"] = each / kAim;
}

void BM_EmptyCall(benchmark::State& state) { run(state, false); }
void BM_PartyStrikePass(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_EmptyCall);
BENCHMARK(BM_PartyStrikePass);
BENCHMARK_MAIN();
