// Formula 0 with its attack, defence and element routines for one target, through the formula
// table and its dispatch row inside the translated module, beside an empty call into it;
// against the console's 16.7 ms frame, with an aim of 1/10,000 of it (1.67 us); and a whole
// action against eight targets.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_combat_ids.h"
#include "qel_game/native.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace battle_combat_test;
using u32 = std::uint32_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kWork = game_globals::battle_area + 36408, kRecordBytes = 368, kCommand = 0x80183000;

struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

// A party attacker on foot against an enemy: a physical command with an element the enemy is
// weak to, rolled hit, lucky-blow draw and spread.
struct Fight {
  Fight() {
    module.set_handler(&quiet);
    auto ram = module.memory();
    if (const auto overlay = qel_testkit::battle::BattleOverlay::load())
      (void)overlay->install(ram);
    std::uint8_t* m = ram.base();
    console_memory::set_word(m, game_globals::battle_work_ptr, kWork);
    console_memory::set_word(m, game_globals::battle_current_command, kCommand);
    console_memory::set_word(m, game_globals::battle_attacker_record, kWork);
    console_memory::set_word(m, game_globals::battle_target_record, kWork + 3 * kRecordBytes);
    console_memory::set_word(m, game_globals::battle_attacker_gear, kWork + 164);
    console_memory::set_word(m, game_globals::battle_target_gear, kWork + 3 * kRecordBytes + 164);
    m[game_globals::battle_attacker_slot] = 0, m[game_globals::battle_target_slot] = 3;
    m[kWork + 88] = 120;                                                 // attack
    m[kWork + 94] = 90;                                                  // hit rate
    m[kWork + 3 * kRecordBytes + 45] = 30;                               // body defence
    console_memory::set_half(m, kWork + 3 * kRecordBytes + 56, 0x0010);  // weakness
    m[kCommand + 17] = 20;                                               // power
    m[kCommand + 34] = 0x10;                                             // element
    m[kCommand + 16] = 0x80;                                             // the first entry's share
  }
  void call(u32 entry) {
    std::uint8_t* m = module.memory().base();
    console_memory::set_word(m, kArgs, 0);
    qel_testkit::bench_call(module, entry);
  }
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  Quiet quiet;
};

void BM_EmptyCall(benchmark::State& state) {
  Fight f;
  for (auto _ : state) f.call(kNothing);
}
BENCHMARK(BM_EmptyCall);

void BM_Formula0OneTarget(benchmark::State& state) {
  Fight f;
  for (auto _ : state) f.call(kFormula);
}
BENCHMARK(BM_Formula0OneTarget);

// A whole action of the party's slot 0 on foot: a formula-0 command against the eight enemy
// slots, through the walk, the after-effects and the bookkeeping (aim: 1/1000 of the frame,
// 16.7 us).
void BM_ResolveActionEightTargets(benchmark::State& state) {
  Fight f;
  std::uint8_t* m = f.module.memory().base();
  constexpr u32 kFootCommand = kWork + 4184 + 40;  // slot 0, command 1
  m[kFootCommand + 17] = 20;
  m[kFootCommand + 34] = 0x10;
  for (u32 s = 3; s < 11; ++s) {
    m[kWork + s * kRecordBytes + 45] = 30;
    console_memory::set_half(m, kWork + s * kRecordBytes + 76, 900);  // HP
  }
  m[kWork + 24513] = 0, m[kWork + 24514] = 1;
  console_memory::set_half(m, kWork + 24492, 0x07F8);
  for (auto _ : state) f.call(kResolveAction);
}
BENCHMARK(BM_ResolveActionEightTargets);

// A battle action list of 32 attacks of an enemy on the three party members, each committed and
// resolved, its results gathered into the turn's events, without frames; the events and the
// members' hit points are put back between lists (aim: 1/200 of the frame, 83.5 us).
void BM_ExecuteList32Attacks(benchmark::State& state) {
  Fight f;
  std::uint8_t* m = f.module.memory().base();
  constexpr u32 kEnemy = 3, kTurnState = 0x80184000, kList = game_globals::battle_action_list;
  constexpr u32 kEnemyCommand = kWork + 13784 + 40;  // enemy command 1
  console_memory::set_word(m, game_globals::battle_turn_state, kTurnState);
  std::memset(m + kTurnState, 0, 760);
  m[kEnemyCommand + 17] = 20;
  m[kEnemyCommand + 34] = 0x10;
  m[kWork + kEnemy * kRecordBytes + 88] = 120;
  m[kWork + kEnemy * kRecordBytes + 94] = 90;
  for (u32 s = 0; s < 4; ++s)
    m[game_globals::battle_turn_queue + s] = 1;  // present in the turn queue
  for (u32 s = 0; s < 3; ++s) {
    m[kWork + s * kRecordBytes + 45] = 30;
    console_memory::set_half(m, kWork + s * kRecordBytes + 76, 9999);  // HP
    console_memory::set_half(m, kWork + s * kRecordBytes + 78, 9999);
  }
  for (u32 i = 0; i < 32; ++i) {
    const u32 e = kList + 8 * i;
    m[e] = 1, m[e + 1] = 1, m[e + 2] = 20, m[e + 3] = 0;
    console_memory::set_half(m, e + 4, 0);
    console_memory::set_half(m, e + 6, 0x0007);
  }
  std::vector<std::uint8_t> records(m + kWork, m + kWork + 3 * kRecordBytes);
  console_memory::set_word(m, kArgs, kEnemy);
  // One list first: it must run to its end and hit the members.
  if (!qel_testkit::call_test(f.module, kExecuteList) || m[kTurnState + 730] != 31 ||
      console_memory::half(m, kWork + 76) == 9999) {
    state.SkipWithError("the list did not run through its attacks");
    return;
  }
  for (auto _ : state) {
    m[kTurnState + 730] = 0;
    std::memcpy(m + kWork, records.data(), records.size());
    qel_testkit::bench_call(f.module, kExecuteList);
  }
}
BENCHMARK(BM_ExecuteList32Attacks);

}  // namespace

BENCHMARK_MAIN();
