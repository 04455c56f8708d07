// The art menu inside the translated module, beside an empty call into it: its opening with the
// list texture's forty-eight uploads and the leave (a one-time cost), and a run of sixty-four
// browsing passes that each redraw the selection (aim 2% of the console's 16.7 ms frame, 333 us
// a pass), the work between the frame waits, which return at once here.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>

#include "battle/global_addresses.h"
#include "battle_menus_ids.h"
#include "mode/global_addresses.h"
#include "qel_game/native.h"
#include "qel_testkit/bench_call.h"
#include "qel_testkit/console_memory.h"

namespace {

using namespace battle_menus_test;
using u32 = std::uint32_t;

constexpr u32 kNothing = 0xFFFF;
constexpr u32 kUi = game_globals::battle_ui, kGraphics = game_globals::battle_graphics,
              kTurnState = game_globals::battle_turn_state;
constexpr u32 kSkills = game_globals::game_data + 0x16C0,
              kPartyCharacterIds = game_globals::battle_party_character_ids;
constexpr u32 kWork = game_globals::battle_area + 36408, kEp = 80;
constexpr u32 kFlagBits = game_globals::battle_flag_bits,
              kDigitImages = game_globals::battle_digit_text_images;
constexpr u32 kPasses = 64;

struct Quiet final : qel_core::module::ImportHandler {
  qel_core::module::ImportResult import(const qel_core::module::ImportCall&,
                                        qel_core::memory::GameMemory&) override {
    return qel_core::module::ImportResult::done();
  }
};

// Character 1 in slot 0 with all sixteen arts, so every pass shows a figure and a description.
struct Menu {
  Menu() {
    module.set_handler(&quiet);
    m = module.memory().base();
    std::memset(m + kArgs, 0, 0x60000);
    console_memory::set_word(m, kUi, kUiBlock);
    console_memory::set_word(m, kGraphics, kGraphicsBlock);
    console_memory::set_word(m, kTurnState, kTurnStateBlock);
    for (u32 n = 0; n < 16; ++n) console_memory::set_half(m, kFlagBits + 2 * n, 1u << n);
    for (u32 d = 0; d < 10; ++d) console_memory::set_word(m, kDigitImages + 4 * d, kDigitImageBase);
    m[kPartyCharacterIds] = 1;
    console_memory::set_half(m, kSkills + 32 + 2, 0xFFFF);
    console_memory::set_half(m, kWork + kEp, 99);
    console_memory::set_word(m, kFrameLimit, 0xFFFFFFFF);
  }
  void run(u32 keys) {
    for (u32 k = 0; k < keys; ++k) m[kKeys + 1 + k] = k % 2 == 0 ? 0 : 2;  // right, left
    m[kKeys] = 8;
    console_memory::set_word(m, kKeyCount, keys + 1);
    console_memory::set_word(m, kKeysUsed, 0);
    console_memory::set_word(m, kFramesRun, 0);
    console_memory::set_word(m, kLog, 0);
    console_memory::set_word(m, kArgs, 0);
    qel_testkit::bench_call(module, kRunArtMenu);
  }
  Quiet quiet;
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  std::uint8_t* m = nullptr;
};

void BM_EmptyCall(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) qel_testkit::bench_call(menu.module, kNothing);
}
BENCHMARK(BM_EmptyCall);

void BM_ArtMenuOpening(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) menu.run(0);
}
BENCHMARK(BM_ArtMenuOpening);

// Opening and sixty-four passes; the opening's share comes off by the figure above.
void BM_ArtMenuOpeningAndPasses(benchmark::State& state) {
  Menu menu;
  for (auto _ : state) menu.run(kPasses);
  state.counters["calls_logged"] = console_memory::word(menu.m, kLog);
  state.counters["passes"] = kPasses;
  state.counters["aim_s_per_pass"] = 16.7e-3 * 0.02;
}
BENCHMARK(BM_ArtMenuOpeningAndPasses);

}  // namespace

BENCHMARK_MAIN();
